#include "tools/files/compare/content_compare.h"

#include "common/block_reader.h"

#include <cstring>
#include <string_view>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace files {

using blocks::BLOCK_SIZE;
using blocks::Reader;

ContentCompare::ContentCompare() : buffer_a_(new char[BLOCK_SIZE]), buffer_b_(new char[BLOCK_SIZE])
{
}

ContentCompare::~ContentCompare()
{
#ifndef _WIN32
    for (const Folder *folder : {&folder_a_, &folder_b_})
        if (folder->fd >= 0)
            ::close(folder->fd);
#endif
}

ContentCompare::Result ContentCompare::compare(const fs::path &a, const fs::path &b,
                                               const task::Control *control)
{
    return compare(a.c_str(), b.c_str(), control);
}

// The folder part of `path` opened once for the files that follow in it, so that each file is
// found by its name alone rather than by its whole path; the name, or the whole path when the
// folder cannot be opened (the file's own opening then reports the error).
const fs::path::value_type *ContentCompare::Folder::locate(const fs::path::value_type *path)
{
#ifndef _WIN32
    const char *slash = std::strrchr(path, '/');
    if (!slash)
        return path;
    const std::string_view folder(path, slash == path ? 1 : std::size_t(slash - path));
    if (folder != this->path || fd < 0) {
        if (fd >= 0)
            ::close(fd);
        this->path.assign(folder);
#ifdef O_PATH
        fd = ::open(this->path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
        fd = ::open(this->path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    }
    return fd >= 0 ? slash + 1 : path;
#else
    return path;
#endif
}

ContentCompare::Result ContentCompare::compare(const fs::path::value_type *a,
                                               const fs::path::value_type *b,
                                               const task::Control *control)
{
    try {
        const auto *name_a = folder_a_.locate(a);
        Reader reader_a(name_a, Reader::Until::SizeAtOpen, name_a == a ? -1 : folder_a_.fd);
        const auto *name_b = folder_b_.locate(b);
        Reader reader_b(name_b, Reader::Until::SizeAtOpen, name_b == b ? -1 : folder_b_.fd);
        bool same = true;
        for (;;) {
            if (control)
                control->check();
            const std::size_t n_a = reader_a.read({buffer_a_.get(), BLOCK_SIZE});
            const std::size_t n_b = reader_b.read({buffer_b_.get(), BLOCK_SIZE});
            if (control && n_a + n_b > 0)
                control->add_bytes(n_a + n_b);
            // Both are read to their ends even past a difference: a file that fails further on
            // is unreadable, whatever came before.
            if (same && (n_a != n_b || std::memcmp(buffer_a_.get(), buffer_b_.get(), n_a) != 0))
                same = false;
            if (n_a == 0 && n_b == 0)
                break;
        }
        return same ? Result::Same : Result::Different;
    } catch (const std::system_error &) {
        return Result::Unreadable;
    }
}

} // namespace files
