#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace mivo::connector
{

// The picture folder. Every access goes through a descriptor of the folder and a
// checked single-component name opened without following symbolic links.
class PictureStore final
{
public:
    explicit PictureStore(const std::string &dir); // creates the folder when missing
    ~PictureStore();
    PictureStore(const PictureStore &) = delete;
    PictureStore &operator=(const PictureStore &) = delete;

    // Writes the bytes to a temporary file in the folder and renames it to `name`,
    // so readers see the old picture or the whole new one. False with a reason.
    bool store(std::string_view name, std::string_view bytes, std::string &error);

    // An open descriptor of a stored regular file, or -1 (bad name, missing, not a file).
    int open(std::string_view name, std::size_t &size) const;

    // A picture opened for serving: descriptor (-1 when there is none), size and type.
    struct Served {
        int fd = -1;
        std::size_t size = 0;
        std::string_view type;
    };
    Served openForServing(std::string_view name) const;

    // Content type from the first bytes, else from the name's extension.
    static std::string_view contentType(std::string_view head, std::string_view name);

private:
    int m_dirFd = -1;
    std::atomic<unsigned> m_counter { 0 };
};

} // namespace mivo::connector
