#include "tools/files/file_digest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#endif

namespace fs = std::filesystem;

namespace files {

namespace {

[[noreturn]] void fail(int error)
{
    throw std::system_error(error, std::generic_category());
}

#ifndef _WIN32
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};
#endif

} // namespace

void for_each_block(const fs::path &file, std::span<char> buffer,
                    const std::function<void(const char *, std::size_t)> &consume)
{
#ifndef _WIN32
    // O_NONBLOCK: opening a pipe with no writer must not wait; it is refused just below.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        fail(errno);
    struct stat status;
    if (::fstat(fd.get(), &status) != 0)
        fail(errno);
    if (!S_ISREG(status.st_mode))
        fail(EINVAL);
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0)
            return;
        consume(buffer.data(), std::size_t(n));
    }
#else
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        fail(error ? error.value() : EINVAL);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        fail(EACCES);
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        if (in.bad())
            fail(EIO);
        if (in.gcount() > 0)
            consume(buffer.data(), std::size_t(in.gcount()));
    }
#endif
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
