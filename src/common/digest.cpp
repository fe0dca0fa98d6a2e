#include "common/digest.h"

#include "common/block_reader.h"
#include "common/crypto_functions.h"

#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace digest {

namespace {

[[noreturn]] void fail(const crypto::Functions &library, const char *what)
{
    const char *reason = library.ERR_reason_error_string(library.ERR_get_error());
    throw std::runtime_error(std::string(what) + (reason ? std::string(": ") + reason : ""));
}

const EVP_MD *fetch(const char *name)
{
    const crypto::Functions &library = crypto::functions();
    const EVP_MD *md = library.EVP_MD_fetch(nullptr, name, nullptr);
    if (!md)
        fail(library, name);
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
    throw std::invalid_argument("unknown digest");
}

} // namespace

struct Digest::State
{
    // Loaded before anything else of the digest: a library that cannot be loaded fails here.
    const crypto::Functions &library = crypto::functions();
    const EVP_MD *md = nullptr;
    EVP_MD_CTX *context = library.EVP_MD_CTX_new();

    ~State() { library.EVP_MD_CTX_free(context); }
};

Digest::Digest(Algorithm which) : state_(std::make_unique<State>())
{
    if (!state_->context)
        fail(state_->library, "digest context");
    state_->md = algorithm(which);
}

Digest::~Digest() = default;

void Digest::start()
{
    if (state_->library.EVP_DigestInit_ex2(state_->context, state_->md, nullptr) != 1)
        fail(state_->library, "digest start");
}

void Digest::update(const char *data, std::size_t size)
{
    if (state_->library.EVP_DigestUpdate(state_->context, data, size) != 1)
        fail(state_->library, "digest update");
}

std::string Digest::finish()
{
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (state_->library.EVP_DigestFinal_ex(state_->context, bytes, &length) != 1)
        fail(state_->library, "digest finish");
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
