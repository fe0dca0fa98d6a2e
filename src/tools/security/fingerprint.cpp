#include "tools/security/fingerprint.h"

#include "common/paths.h"
#include "tools/files/file_digest.h"

#include <openssl/evp.h>

#include <QStringList>

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace fingerprint {

namespace {

// Fetched once for the whole process and never released: workers of several windows share them.
const EVP_MD *algorithm(const char *name)
{
    const EVP_MD *md = EVP_MD_fetch(nullptr, name, nullptr);
    if (!md)
        throw std::runtime_error(std::string(name) + " unavailable");
    return md;
}

const EVP_MD *sha256_algorithm()
{
    static const EVP_MD *const md = algorithm("SHA256");
    return md;
}

const EVP_MD *md5_algorithm()
{
    static const EVP_MD *const md = algorithm("MD5");
    return md;
}

void start(EVP_MD_CTX *context, const EVP_MD *md)
{
    if (EVP_DigestInit_ex2(context, md, nullptr) != 1)
        throw std::runtime_error("digest unavailable");
}

std::string finish(EVP_MD_CTX *context)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1)
        throw std::runtime_error("digest failed");
    return files::hex(digest, length);
}

// Buffers of the MD5 thread: the reader fills one while that thread hashes another, and the
// spare ones absorb the moments when a busy system leaves one of the two threads waiting.
constexpr std::size_t SLOTS = 8;

} // namespace

struct Fingerprinter::State
{
    EVP_MD_CTX *sha256 = EVP_MD_CTX_new();
    EVP_MD_CTX *md5 = EVP_MD_CTX_new();
    std::vector<char> buffer = std::vector<char>(files::BLOCK_SIZE);
    std::array<std::vector<char>, SLOTS> copies;
    std::array<std::size_t, SLOTS> lengths{};

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t head = 0;   // next slot to fill
    std::size_t tail = 0;   // next slot to hash
    std::size_t filled = 0; // copies waiting for the MD5 thread
    bool ended = false;     // no more blocks (end of file, or the read failed)
    bool abandoned = false; // the read failed or was stopped: the waiting copies are dropped

    State()
    {
        for (auto &copy : copies)
            copy.resize(files::BLOCK_SIZE);
    }
    ~State()
    {
        EVP_MD_CTX_free(sha256);
        EVP_MD_CTX_free(md5);
    }

    void hash_md5_blocks()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return filled > 0 || ended; });
            if (filled == 0 || abandoned)
                return;
            const std::size_t slot = tail;
            lock.unlock();
            EVP_DigestUpdate(md5, copies[slot].data(), lengths[slot]);
            lock.lock();
            tail = (tail + 1) % SLOTS;
            --filled;
            changed.notify_all();
        }
    }

    void hand_over(const char *data, std::size_t size)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return filled < SLOTS; });
        const std::size_t slot = head;
        lock.unlock();
        std::memcpy(copies[slot].data(), data, size);
        lengths[slot] = size;
        lock.lock();
        head = (head + 1) % SLOTS;
        ++filled;
        changed.notify_all();
    }

    void end_blocks(bool abandon = false)
    {
        std::lock_guard lock(mutex);
        ended = true;
        abandoned = abandon;
        changed.notify_all();
    }
};

Fingerprinter::Fingerprinter() : state_(std::make_unique<State>())
{
    if (!state_->sha256 || !state_->md5)
        throw std::runtime_error("digest unavailable");
}

Fingerprinter::~Fingerprinter() = default;

Fingerprint Fingerprinter::file(const fs::path &path, const task::Control *control)
{
    if (control) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        if (!error)
            control->set_total_bytes(size);
    }
    State &state = *state_;
    start(state.sha256, sha256_algorithm());
    start(state.md5, md5_algorithm());
    state.head = state.tail = state.filled = 0;
    state.ended = false;
    state.abandoned = false;

    std::thread md5_thread([&state] { state.hash_md5_blocks(); });
    // Whatever happens to the read, the MD5 thread is told the end and joined before leaving;
    // after a failure or a stop, without hashing the copies still waiting for it.
    struct Join
    {
        State &state;
        std::thread &thread;
        ~Join()
        {
            if (thread.joinable()) {
                state.end_blocks(true);
                thread.join();
            }
        }
    } join{state, md5_thread};

    files::for_each_block(
        path, state.buffer,
        [&state](const char *data, std::size_t size) {
            EVP_DigestUpdate(state.sha256, data, size);
            state.hand_over(data, size);
        },
        control);
    state.end_blocks();
    md5_thread.join();

    Fingerprint result;
    result.name = paths::display(path.filename());
    result.size = fs::file_size(path); // after the reading, as the user sees it now
    result.sha256 = finish(state.sha256);
    result.md5 = finish(state.md5);
    return result;
}

Fingerprint fingerprint(const fs::path &path, const task::Control *control)
{
    Fingerprinter fingerprinter;
    return fingerprinter.file(path, control);
}

QString group_digits(std::uint64_t number)
{
    const QString digits = QString::number(number);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped.append(u',');
        grouped.append(digits[i]);
    }
    return grouped;
}

QString Fingerprint::text() const
{
    return QStringList{QStringLiteral("Fichier : ") + name,
                       QStringLiteral("Taille : %1 octets").arg(group_digits(size)),
                       QString(),
                       QStringLiteral("SHA-256"),
                       QString::fromStdString(sha256),
                       QString(),
                       QStringLiteral("MD5"),
                       QString::fromStdString(md5)}
        .join(u'\n');
}

} // namespace fingerprint
