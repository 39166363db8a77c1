// The fuzzers' own temporary folder, where each input is written as a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>

namespace sorrelby {

/// A folder of the fuzzer's own in TMPDIR, made once per process and removed at its exit: the
/// readers take paths, so each input is written to a file there first.
inline const std::string& fuzzFolder()
{
    struct Folder {
        std::string path;
        Folder()
        {
            const char* tmp = std::getenv("TMPDIR");
            path = std::string(tmp && *tmp ? tmp : "/tmp") + "/sorrelby-fuzz-XXXXXX";
            if (!::mkdtemp(path.data()))
                throw std::runtime_error("cannot make a folder for the fuzzer in " + path);
            path += '/';
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

/// Replaces path with the input's bytes.
inline void writeInput(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path);
    for (std::size_t done = 0; done < size;) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace sorrelby
