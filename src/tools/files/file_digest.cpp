#include "tools/files/file_digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include "common/long_paths.h"

#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace files {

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

// One file opened for reading its blocks. Only a regular file is accepted (links followed):
// a pipe or a device would block or never end.
class Reader
{
public:
    enum class Until { End, SizeAtOpen };

    // `folder`: a descriptor of the folder that `file` is relative to (POSIX systems).
    // Until::SizeAtOpen stops once the size seen at opening is read, which spares the read that
    // would only find the end.
    explicit Reader(const fs::path::value_type *file, Until until = Until::End, int folder = -1)
    {
#ifndef _WIN32
        // O_NONBLOCK: opening a pipe with no writer must not wait; it is refused just below.
        // The flag has no effect on the reads of a regular file, so it stays set.
        fd_ = ::openat(folder < 0 ? AT_FDCWD : folder, file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            fail(errno);
        struct stat status;
        const int refused = ::fstat(fd_, &status) != 0 ? errno
                            : S_ISREG(status.st_mode)  ? 0
                                                       : EINVAL;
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
        handle_ = CreateFileW(paths::system_path(fs::path(file)).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE)
            fail_windows(GetLastError());
        // Only a file on a disk: a folder opens too (refused here), a pipe or a device would
        // block or never end.
        BY_HANDLE_FILE_INFORMATION information;
        const bool regular = GetFileType(handle_) == FILE_TYPE_DISK &&
                             GetFileInformationByHandle(handle_, &information) &&
                             !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        if (!regular) {
            CloseHandle(handle_);
            fail(EINVAL);
        }
        if (until == Until::SizeAtOpen)
            left_ = (std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
#endif
    }
    ~Reader()
    {
#ifndef _WIN32
        if (fd_ >= 0)
            ::close(fd_);
#else
        CloseHandle(handle_);
#endif
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Fills the buffer as far as the file goes; 0 at its end.
    std::size_t read(std::span<char> buffer)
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
            if (!ReadFile(handle_, buffer.data() + filled, wanted, &n, nullptr))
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

private:
#ifndef _WIN32
    static constexpr std::uint64_t NO_LIMIT = ~std::uint64_t(0);
    int fd_ = -1;
    bool ended_ = false;
    std::uint64_t left_ = NO_LIMIT;
#else
    static constexpr std::uint64_t NO_LIMIT = ~std::uint64_t(0);
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool ended_ = false;
    std::uint64_t left_ = NO_LIMIT;
#endif
};

} // namespace

void for_each_block(const fs::path &file, std::span<char> buffer,
                    const std::function<void(const char *, std::size_t)> &consume)
{
    Reader reader(file.c_str());
    while (const std::size_t n = reader.read(buffer))
        consume(buffer.data(), n);
}

ContentCompare::ContentCompare() : buffer_a_(BLOCK_SIZE), buffer_b_(BLOCK_SIZE)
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

ContentCompare::Result ContentCompare::compare(const fs::path &a, const fs::path &b)
{
    return compare(a.c_str(), b.c_str());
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
                                               const fs::path::value_type *b)
{
    try {
        const auto *name_a = folder_a_.locate(a);
        Reader reader_a(name_a, Reader::Until::SizeAtOpen, name_a == a ? -1 : folder_a_.fd);
        const auto *name_b = folder_b_.locate(b);
        Reader reader_b(name_b, Reader::Until::SizeAtOpen, name_b == b ? -1 : folder_b_.fd);
        bool same = true;
        for (;;) {
            const std::size_t n_a = reader_a.read(buffer_a_);
            const std::size_t n_b = reader_b.read(buffer_b_);
            // Both are read to their ends even past a difference: a file that fails further on
            // is unreadable, whatever came before.
            if (same && (n_a != n_b || std::memcmp(buffer_a_.data(), buffer_b_.data(), n_a) != 0))
                same = false;
            if (n_a == 0 && n_b == 0)
                break;
        }
        return same ? Result::Same : Result::Different;
    } catch (const std::system_error &) {
        return Result::Unreadable;
    }
}

std::string hex(const unsigned char *bytes, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

struct Sha256::State
{
    EVP_MD *md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    std::vector<char> buffer = std::vector<char>(BLOCK_SIZE);

    ~State()
    {
        EVP_MD_CTX_free(context);
        EVP_MD_free(md);
    }
};

Sha256::Sha256() : state_(std::make_unique<State>())
{
    if (!state_->md || !state_->context)
        throw std::runtime_error("SHA-256 unavailable");
}

Sha256::~Sha256() = default;

std::string Sha256::file(const fs::path &path)
{
    EVP_MD_CTX *context = state_->context;
    if (EVP_DigestInit_ex2(context, state_->md, nullptr) != 1)
        throw std::runtime_error("SHA-256 unavailable");
    for_each_block(path, state_->buffer, [context](const char *data, std::size_t size) {
        EVP_DigestUpdate(context, data, size);
    });
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    return hex(digest, length);
}

std::string sha256_file(const fs::path &path)
{
    thread_local Sha256 digester;
    return digester.file(path);
}

} // namespace files
