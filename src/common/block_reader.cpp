#include "common/block_reader.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include "common/long_paths.h"

#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace blocks {

namespace {

[[noreturn]] void fail(int error)
{
    throw std::system_error(error, std::generic_category());
}

#ifdef _WIN32
[[noreturn]] void fail_windows(DWORD error)
{
    throw std::system_error(int(error), std::system_category());
}
#endif

} // namespace

Reader::Reader(const fs::path::value_type *file, Until until, int folder)
{
#ifndef _WIN32
    // O_NONBLOCK: opening a pipe with no writer must not wait; it is refused just below.
    // The flag has no effect on the reads of a regular file, so it stays set.
    fd_ = ::openat(folder < 0 ? AT_FDCWD : folder, file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        fail(errno);
    struct stat status;
    const int refused = ::fstat(fd_, &status) != 0 ? errno : S_ISREG(status.st_mode) ? 0 : EINVAL;
    if (refused) {
        ::close(fd_); // the destructor of a half-built reader does not run
        fail(refused);
    }
    if (until == Until::SizeAtOpen)
        left_ = std::uint64_t(status.st_size);
#ifdef POSIX_FADV_SEQUENTIAL
    if (std::uint64_t(status.st_size) > BLOCK_SIZE)
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
#else
    (void)folder;
    // Shared with writers and deleters, as the system's own tools open files.
    const HANDLE handle =
        CreateFileW(paths::system_path(fs::path(file)).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        fail_windows(GetLastError());
    // Only a file on a disk: a folder opens too (refused here), a pipe or a device would block
    // or never end.
    BY_HANDLE_FILE_INFORMATION information;
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK &&
                         GetFileInformationByHandle(handle, &information) &&
                         !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!regular) {
        CloseHandle(handle);
        fail(EINVAL);
    }
    handle_ = handle;
    if (until == Until::SizeAtOpen)
        left_ = (std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
#endif
}

Reader::~Reader()
{
#ifndef _WIN32
    if (fd_ >= 0)
        ::close(fd_);
#else
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
#endif
}

std::size_t Reader::read(std::span<char> buffer)
{
    std::size_t filled = 0;
#ifndef _WIN32
    while (!ended_ && filled < buffer.size()) {
        const ssize_t n = ::read(fd_, buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0) {
            ended_ = true; // asked again, the file is not read again
            break;
        }
        filled += std::size_t(n);
        if (left_ != NO_LIMIT) {
            left_ -= std::min<std::uint64_t>(left_, std::uint64_t(n));
            ended_ = left_ == 0;
        }
    }
#else
    while (!ended_ && filled < buffer.size()) {
        const DWORD wanted = DWORD(std::min<std::size_t>(buffer.size() - filled, 1u << 30));
        DWORD n = 0;
        if (!ReadFile(static_cast<HANDLE>(handle_), buffer.data() + filled, wanted, &n, nullptr))
            fail_windows(GetLastError());
        if (n == 0) {
            ended_ = true;
            break;
        }
        filled += n;
        if (left_ != NO_LIMIT) {
            left_ -= std::min<std::uint64_t>(left_, n);
            ended_ = left_ == 0;
        }
    }
#endif
    return filled;
}

void for_each_block(const fs::path &file, std::span<char> buffer,
                    const std::function<void(const char *, std::size_t)> &consume,
                    const task::Control *control)
{
    Reader reader(file.c_str());
    if (!control) {
        while (const std::size_t n = reader.read(buffer))
            consume(buffer.data(), n);
        return;
    }
    for (;;) {
        control->check();
        const std::size_t n = reader.read(buffer);
        if (n == 0)
            break;
        consume(buffer.data(), n);
        control->add_bytes(n);
    }
}

} // namespace blocks
