#include "common/block_reader.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace blocks {

namespace {

[[noreturn]] void fail(int error)
{
    throw std::system_error(error, std::generic_category());
}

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
    (void)until;
    (void)folder;
    std::error_code error;
    if (!fs::is_regular_file(fs::path(file), error))
        fail(error ? error.value() : EINVAL);
    in_.open(fs::path(file), std::ios::binary);
    if (!in_)
        fail(EACCES);
#endif
}

Reader::~Reader()
{
#ifndef _WIN32
    if (fd_ >= 0)
        ::close(fd_);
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
    in_.read(buffer.data(), std::streamsize(buffer.size()));
    if (in_.bad())
        fail(EIO);
    filled = std::size_t(in_.gcount());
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
