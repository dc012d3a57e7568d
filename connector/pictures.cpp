/*
 * Keeps uploaded pictures in one folder, held open as a descriptor, and opens them again for
 * serving. store writes to a hidden temporary file, syncs it and renames it over the target, so a
 * concurrent open sees either the old file or the whole new one. open and openForServing check the
 * name first and refuse symbolic links and anything that is not a regular file, and contentType
 * picks the media type. Every file call is relative to m_dirFd, so the folder's path is used only
 * in the constructor.
 */
#include "pictures.h"

#include "text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace mivo::connector
{

namespace
{

// Only `s` is lowered, so `suffix` must already be in lowercase.
bool endsWithNoCase(std::string_view s, std::string_view suffix)
{
    if (s.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = s[s.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

} // namespace

PictureStore::PictureStore(const std::string &dir)
{
    // A folder that already exists (EEXIST) is accepted; any other mkdir failure aborts
    // construction.
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error(
            "cannot create picture folder " + dir + ": " + std::strerror(errno));
    m_dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0)
        throw std::runtime_error("cannot open picture folder " + dir + ": " + std::strerror(errno));
}

PictureStore::~PictureStore()
{
    if (m_dirFd >= 0)
        ::close(m_dirFd);
}

bool PictureStore::store(std::string_view name, std::string_view bytes, std::string &error)
{
    if (!validPictureName(name)) {
        error = "invalid picture name";
        return false;
    }
    // A leading dot keeps the temporary name out of what /pic/ may serve.
    char tmp[64];
    // The process id plus a counter shared by all callers of this store gives each upload its own
    // name, so the two upload threads never write the same file. O_EXCL then makes a leftover with
    // the same name fail rather than be reused.
    std::snprintf(tmp, sizeof tmp, ".upload-%d-%u", static_cast<int>(::getpid()),
        m_counter.fetch_add(1, std::memory_order_relaxed));
    int fd = ::openat(m_dirFd, tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = std::string("cannot create file: ") + std::strerror(errno);
        return false;
    }
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    // write may take fewer bytes than asked, so the loop continues until none are left. EINTR
    // retries; a zero or negative result ends in failure.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data is forced to disk before the rename makes it visible under the real name.
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (!ok)
        error = std::string("cannot write file: ") + std::strerror(errno);
    // close can report a delayed write error. It replaces the message only when nothing failed
    // before.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = std::string("cannot write file: ") + std::strerror(errno);
    }
    std::string target(name);
    if (ok && ::renameat(m_dirFd, tmp, m_dirFd, target.c_str()) != 0) {
        ok = false;
        error = std::string("cannot store file: ") + std::strerror(errno);
    }
    // Every failure path removes the temporary file; after a successful rename it no longer exists
    // under that name.
    if (!ok)
        ::unlinkat(m_dirFd, tmp, 0);
    return ok;
}

int PictureStore::open(std::string_view name, std::size_t &size) const
{
    if (!validPictureName(name))
        return -1;
    std::string n(name);
    // O_NONBLOCK keeps opening a FIFO from hanging. The fstat check below then refuses it, like
    // anything else that is not a regular file.
    int fd = ::openat(m_dirFd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = static_cast<std::size_t>(st.st_size);
    return fd;
}

PictureStore::Served PictureStore::openForServing(std::string_view name) const
{
    Served served;
    served.fd = open(name, served.size);
    if (served.fd < 0)
        return served;
    char head[16];
    // pread at offset 0 leaves the file position at the start for serving. A short or failed read
    // gives a shorter or empty head, so the type falls back to the extension.
    const ssize_t got = ::pread(served.fd, head, sizeof head, 0);
    served.type = contentType(std::string_view(head, got > 0 ? std::size_t(got) : 0), name);
    return served;
}

std::string_view PictureStore::contentType(std::string_view head, std::string_view name)
{
    // A signature in the content wins over the name. For example, PNG data in a file named x.jpg
    // is served as image/png.
    if (head.size() >= 3 && head.substr(0, 3) == "\xFF\xD8\xFF")
        return "image/jpeg";
    if (head.size() >= 8 && head.substr(0, 8) == "\x89PNG\r\n\x1A\n")
        return "image/png";
    if (head.size() >= 6 && (head.substr(0, 6) == "GIF87a" || head.substr(0, 6) == "GIF89a"))
        return "image/gif";
    if (endsWithNoCase(name, ".jpg") || endsWithNoCase(name, ".jpeg"))
        return "image/jpeg";
    if (endsWithNoCase(name, ".png"))
        return "image/png";
    if (endsWithNoCase(name, ".gif"))
        return "image/gif";
    return "application/octet-stream";
}

} // namespace mivo::connector
