#pragma once
// Runs a libFuzzer target without libFuzzer: replays the files of the folders given and
// then mutates them (and random bytes) with a fixed seed for the given seconds. So every
// test run fuzzes a little with the normal compiler; `./mivo fuzz NAME SECONDS` runs the
// same target under libFuzzer with ASan and UBSan for real.
//   fuzz_NAME [CORPUS_DIR...] [SECONDS]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

#ifndef MIVO_LIBFUZZER
int main(int argc, char **argv)
{
    std::vector<std::string> corpus;
    double seconds = 2;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto &e : std::filesystem::directory_iterator(p)) {
                std::ifstream in(e.path(), std::ios::binary);
                corpus.emplace_back(
                    std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        } else {
            seconds = std::atof(argv[i]);
        }
    }
    for (const auto &c : corpus)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(c.data()), c.size());
    std::mt19937_64 rng(20261215);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::size_t runs = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::string s
            = corpus.empty() || rng() % 8 == 0 ? std::string() : corpus[rng() % corpus.size()];
        const std::size_t edits = 1 + rng() % 8;
        for (std::size_t k = 0; k < edits; ++k) {
            const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
            switch (rng() % 4) {
            case 0: // insert random bytes
                s.insert(at, std::string(1 + rng() % 8, static_cast<char>(rng())));
                break;
            case 1: // flip a byte
                if (!s.empty())
                    s[at % s.size()] = static_cast<char>(rng());
                break;
            case 2: // cut a piece
                if (!s.empty())
                    s.erase(at % s.size(), 1 + rng() % 16);
                break;
            default: // repeat a piece
                if (!s.empty())
                    s.insert(at, s.substr(rng() % s.size(), 1 + rng() % 32));
                break;
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(s.data()), s.size());
        ++runs;
    }
    std::printf("%zu corpus inputs, %zu mutated inputs\n", corpus.size(), runs);
    return 0;
}
#endif
