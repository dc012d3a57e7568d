#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace mivo::connector
{

// The service log: stderr (the journal when run as a service), or a file rotated by size
// (file, file.1 .. file.N) so a flood of requests cannot fill the disk.
class Log final
{
public:
    static Log &instance();

    // Switches to a file; throws std::runtime_error when it cannot be opened.
    void toFile(const std::string &path, std::size_t maxBytes, unsigned keep);
    // One whole line (with its '\n'), never interleaved with another.
    void write(std::string_view line);

private:
    Log() = default;
    void rotate();

    std::mutex m_mutex;
    int m_fd = 2;
    std::string m_path;
    std::size_t m_maxBytes = 0;
    std::size_t m_size = 0;
    unsigned m_keep = 0;
};

} // namespace mivo::connector
