#include "common/digest.h"

#include "common/block_reader.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace digest {

namespace {

[[noreturn]] void fail(const char *what)
{
    const char *reason = ERR_reason_error_string(ERR_get_error());
    throw std::runtime_error(std::string(what) + (reason ? std::string(": ") + reason : ""));
}

const EVP_MD *fetch(const char *name)
{
    const EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
    if (!md)
        fail(name);
    return md;
}

// Fetched once for the whole process and never released: workers of several windows share them.
const EVP_MD *algorithm(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::Sha256: {
        static const EVP_MD *const md = fetch("SHA256");
        return md;
    }
    case Algorithm::Md5: {
        static const EVP_MD *const md = fetch("MD5");
        return md;
    }
    }
    fail("unknown digest");
}

} // namespace

struct Digest::State
{
    const EVP_MD *md = nullptr;
    EVP_MD_CTX *context = EVP_MD_CTX_new();

    ~State() { EVP_MD_CTX_free(context); }
};

Digest::Digest(Algorithm which) : state_(std::make_unique<State>())
{
    state_->md = algorithm(which);
    if (!state_->context)
        fail("digest context");
}

Digest::~Digest() = default;

void Digest::start()
{
    if (EVP_DigestInit_ex2(state_->context, state_->md, nullptr) != 1)
        fail("digest start");
}

void Digest::update(const char *data, std::size_t size)
{
    if (EVP_DigestUpdate(state_->context, data, size) != 1)
        fail("digest update");
}

std::string Digest::finish()
{
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->context, bytes, &length) != 1)
        fail("digest finish");
    return hex(bytes, length);
}

struct Sha256::State
{
    Digest digest{Algorithm::Sha256};
    std::vector<char> buffer = std::vector<char>(blocks::BLOCK_SIZE);
};

Sha256::Sha256() : state_(std::make_unique<State>())
{
}

Sha256::~Sha256() = default;

std::string Sha256::file(const fs::path &path, const task::Control *control)
{
    Digest &digest = state_->digest;
    digest.start();
    blocks::for_each_block(
        path, state_->buffer,
        [&digest](const char *data, std::size_t size) { digest.update(data, size); }, control);
    return digest.finish();
}

std::string sha256_file(const fs::path &path, const task::Control *control)
{
    // A digester of its own rather than one per thread: worker threads are detached, and a
    // thread-local object's destructor at their exit is not safe with every Windows runtime.
    Sha256 digester;
    return digester.file(path, control);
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

} // namespace digest
