// Fuzz test of the connector's multipart parser.
//
// Input layout: one byte n, then min(n, 70) bytes of boundary, then the body.
// Built normally it is its own driver: it replays the corpus, checks random well-formed
// bodies round-trip, and mutates inputs for the given number of seconds (fixed seed).
// Built with -DMIVO_LIBFUZZER=ON under clang it is a libFuzzer target instead.
#include "multipart.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using mivo::connector::MultipartPart;

namespace
{

[[noreturn]] void fault(const char *what, std::string_view input)
{
    std::fprintf(stderr, "FAIL: %s (input of %zu bytes)\n", what, input.size());
    // The input goes to multipart-crash.bin in the working directory, where it can be replayed
    // through runOne. abort then stops a plain run and a libFuzzer run alike.
    std::ofstream("multipart-crash.bin", std::ios::binary)
        .write(input.data(), std::streamsize(input.size()));
    std::abort();
}

void check(bool ok, const char *what, std::string_view input)
{
    if (!ok)
        fault(what, input);
}

// These counters feed only the summary line printed by main.
std::size_t g_parsed = 0;
std::size_t g_refused = 0;

void runOne(std::string_view input)
{
    if (input.empty())
        return;
    // The length byte is capped at 70. For example, "\x03abcBODY" gives the boundary "abc" and the
    // body "BODY", and 0xFF reads as 70.
    const std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(input[0]), 70);
    const std::string_view boundary = input.substr(1, n);
    // substr throws when its start is past the end, so the start is clamped. For "\x05ab", the
    // boundary is "ab" and the body is empty.
    const std::string_view body = input.substr(std::min(input.size(), 1 + n));

    std::string fromHeader;
    // multipartBoundary is only run on a quoted header and on the body's first 200 bytes to see
    // whether it crashes. Its results are ignored.
    const std::string type = "multipart/form-data; boundary=\"" + std::string(boundary) + "\"";
    (void)mivo::connector::multipartBoundary(type, fromHeader);
    (void)mivo::connector::multipartBoundary(body.substr(0, 200), fromHeader);

    std::vector<MultipartPart> parts;
    std::string error;
    const bool ok = mivo::connector::parseMultipart(body, boundary, parts, error);
    if (!ok) {
        ++g_refused;
        // A refusal is allowed, but it must carry a message.
        check(!error.empty(), "refusal without a reason", input);
        return;
    }
    ++g_parsed;
    check(parts.size() <= 16, "more parts than allowed", input);
    // Each part must start at or after the end of the previous one, so the parts cannot overlap
    // and come in body order.
    const char *prev = body.data();
    for (const auto &p : parts) {
        // Every content is a slice of the body, in order, never crossing a delimiter.
        check(p.content.data() >= prev, "part out of order", input);
        check(p.content.data() + p.content.size() <= body.data() + body.size(), "part beyond body",
            input);
        // With an empty boundary the delimiter is just "\r\n--", which ordinary content may hold,
        // so the check is skipped.
        if (!boundary.empty())
            check(p.content.find("\r\n--" + std::string(boundary)) == std::string_view::npos,
                "delimiter inside a part", input);
        prev = p.content.data() + p.content.size();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // libFuzzer treats any return other than 0 as special, so failures are reported only through
    // fault's abort.
    runOne(std::string_view(reinterpret_cast<const char *>(data), size));
    return 0;
}

#ifndef MIVO_LIBFUZZER

namespace
{

using Rng = std::mt19937_64;

std::string randomBytes(Rng &rng, std::size_t n)
{
    std::string s(n, '\0');
    for (auto &c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

// A body as libcurl writes the desktop client's upload, with awkward content around
// the delimiter; it must parse back exactly.
void roundTrip(Rng &rng)
{
    // sizeof - 1 leaves out the terminating NUL. Boundaries are 1 to 70 characters, which matches
    // the cap in runOne.
    static const char kChars[] = "abcXYZ0123456789-_'()+,./:=?";
    std::string boundary;
    const std::size_t blen = 1 + rng() % 70;
    for (std::size_t i = 0; i < blen; ++i)
        boundary += kChars[rng() % (sizeof kChars - 1)];

    struct Expect {
        std::string name, filename, content;
    };
    std::vector<Expect> expected;
    std::string body;
    if (rng() % 4 == 0)
        body += "preamble text\r\n";
    const std::size_t count = 1 + rng() % 4;
    for (std::size_t i = 0; i < count; ++i) {
        Expect e;
        e.name = i == 0 ? "image" : "field" + std::to_string(i);
        e.filename = "F" + std::to_string(rng() % 100000) + ".jpg";
        // Content full of near-delimiters: CRLF, dashes and boundary prefixes.
        const std::size_t pieces = rng() % 8;
        for (std::size_t k = 0; k < pieces; ++k) {
            switch (rng() % 5) {
            case 0:
                // rng() % size keeps the prefix shorter than the boundary, so this piece alone
                // never forms the full delimiter.
                e.content += "\r\n--" + boundary.substr(0, rng() % boundary.size());
                break;
            case 1:
                e.content += "\r\n\r\n";
                break;
            case 2:
                e.content += "--" + boundary;
                break; // without the CRLF it is content
            case 3:
                e.content += "\r\n-";
                break;
            default:
                e.content += randomBytes(rng, rng() % 64);
                break;
            }
        }
        // Pieces may join into the real delimiter, which a sender never puts in content.
        if (e.content.find("\r\n--" + boundary) != std::string::npos)
            e.content.clear();
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + e.name + "\"; filename=\"" + e.filename
            + "\"\r\n";
        body += "Content-Type: multipart/form-data\r\nContent-Transfer-Encoding: binary\r\n\r\n";
        // This CRLF belongs to the next delimiter, not to the content, so the expected content
        // does not include it.
        body += e.content + "\r\n";
        expected.push_back(std::move(e));
    }
    body += "--" + boundary + "--\r\n";
    if (rng() % 4 == 0)
        body += "epilogue";

    // The input is rebuilt in runOne's layout: a length byte (at most 70), the boundary, then the
    // body. A fault file written here therefore replays the same case.
    std::string input(1, static_cast<char>(boundary.size()));
    input += boundary + body;
    std::vector<MultipartPart> parts;
    std::string error;
    if (!mivo::connector::parseMultipart(body, boundary, parts, error))
        fault(("well-formed body refused: " + error).c_str(), input);
    check(parts.size() == expected.size(), "wrong number of parts", input);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        check(parts[i].name == expected[i].name, "wrong part name", input);
        check(parts[i].hasFilename && parts[i].filename == expected[i].filename, "wrong file name",
            input);
        check(parts[i].contentType == "multipart/form-data", "wrong part type", input);
        check(parts[i].content == expected[i].content, "content changed", input);
    }
    std::string fromHeader;
    check(
        mivo::connector::multipartBoundary("multipart/form-data; boundary=" + boundary, fromHeader)
            && fromHeader == boundary,
        "boundary not read from the content type", input);
    // The runOne checks (order, bounds, delimiter) are also applied to this well-formed input.
    runOne(input);
}

std::string mutate(Rng &rng, std::string s, const std::vector<std::string> &corpus)
{
    static const std::string_view kTokens[]
        = { "\r\n", "--", "\r\n\r\n", "\"", ";", "=", ":", "\\", "Content-Disposition: form-data; ",
              "name=\"image\"", "filename=\"a.jpg\"", "Content-Type: ", "\r\n--" };
    // One to six edits per input. at may equal the size, so an insert can append; the cases that
    // replace or erase reduce it modulo the size first.
    const int rounds = 1 + static_cast<int>(rng() % 6);
    for (int r = 0; r < rounds; ++r) {
        const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 7) {
        case 0:
            if (!s.empty())
                s[at % s.size()] = static_cast<char>(rng() & 0xFF);
            break;
        case 1:
            s.insert(at, 1, static_cast<char>(rng() & 0xFF));
            break;
        case 2:
            if (!s.empty())
                s.erase(at % s.size(), rng() % 32);
            break;
        case 3:
            s.insert(at, kTokens[rng() % std::size(kTokens)]);
            break;
        case 4:
            if (!s.empty()) {
                const std::size_t from = rng() % s.size();
                s.insert(at, s.substr(from, rng() % 64));
            }
            break;
        case 5: {
            // Splice: keep s up to at and append a tail of another corpus entry. main never calls
            // this with an empty corpus.
            const auto &other = corpus[rng() % corpus.size()];
            if (!other.empty())
                s = s.substr(0, at) + other.substr(rng() % other.size());
            break;
        }
        default:
            if (!s.empty())
                s.resize(rng() % s.size()); // truncation
            break;
        }
    }
    // Inserts and splices can add up, so each mutated input is capped at 256 KiB.
    if (s.size() > 256 * 1024)
        s.resize(256 * 1024);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_multipart CORPUS_DIR [SECONDS]\n");
        // A missing corpus argument exits with 2, which keeps it apart from the failure code 1
        // used below.
        return 2;
    }
    // Text that atof cannot read gives 0 seconds: the loop below then never runs, and only the
    // corpus is replayed.
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    std::vector<std::string> corpus;
    for (const auto &entry : std::filesystem::directory_iterator(argv[1])) {
        // Every directory entry is read whole, as binary; subdirectories are not descended into.
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "FAIL: empty corpus in %s\n", argv[1]);
        return 1;
    }
    for (const auto &c : corpus)
        runOne(c);

    // The fixed seed gives the same input sequence on every run; how far a run gets depends on the
    // time allowed.
    Rng rng(20240611);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::size_t roundTrips = 0, mutated = 0;
    while (std::chrono::steady_clock::now() < end) {
        // The clock is checked once per batch of 50 round trips and 50 mutated inputs.
        for (int i = 0; i < 50; ++i) {
            roundTrip(rng);
            ++roundTrips;
            runOne(mutate(rng, corpus[rng() % corpus.size()], corpus));
            ++mutated;
        }
    }
    std::printf("multipart fuzz: %zu corpus files, %zu round trips, %zu mutated inputs "
                "(%zu parsed, %zu refused), no fault\n",
        corpus.size(), roundTrips, mutated, g_parsed, g_refused);
    return 0;
}

#endif
