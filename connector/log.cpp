/*
 * Keeps one process-wide log behind a mutex. write appends to stderr until toFile swaps in a file.
 * From then on, write counts the bytes it wrote and calls rotate, under the lock it already holds,
 * before a line would pass the size limit.
 */
#include "log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace mivo::connector
{

Log &Log::instance()
{
    static Log log;
    return log;
}

void Log::toFile(const std::string &path, std::size_t maxBytes, unsigned keep)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (fd < 0)
        throw std::runtime_error("cannot open log file " + path);
    // The existing file's size counts toward the limit, because the file is opened for appending.
    struct stat st {
    };
    ::fstat(fd, &st);
    std::lock_guard lock(m_mutex);
    // Descriptor 2 is stderr, which is never closed.
    if (m_fd != 2)
        ::close(m_fd);
    m_fd = fd;
    m_path = path;
    m_maxBytes = maxBytes;
    m_keep = keep;
    m_size = static_cast<std::size_t>(st.st_size);
}

void Log::rotate()
{
    // file.N-1 -> file.N ... file -> file.1; with nothing to keep the file starts over.
    for (unsigned n = m_keep; n > 1; --n)
        std::rename((m_path + "." + std::to_string(n - 1)).c_str(),
            (m_path + "." + std::to_string(n)).c_str());
    if (m_keep > 0)
        std::rename(m_path.c_str(), (m_path + ".1").c_str());
    const int fd = ::open(
        m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (m_keep ? 0 : O_TRUNC), 0640);
    if (fd < 0)
        return; // keep writing to the old file rather than lose the log
    ::close(m_fd);
    m_fd = fd;
    m_size = 0;
}

void Log::write(std::string_view line)
{
    std::lock_guard lock(m_mutex);
    // A limit of 0 turns rotation off. With a limit of 100, a size of 90 and a 20-byte line, the
    // log rotates first, so the line starts the new file.
    if (m_fd != 2 && m_maxBytes && m_size + line.size() > m_maxBytes)
        rotate();
    const ssize_t n = ::write(m_fd, line.data(), line.size());
    if (n > 0)
        m_size += static_cast<std::size_t>(n);
}

} // namespace mivo::connector
