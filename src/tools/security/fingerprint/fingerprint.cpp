#include "tools/security/fingerprint/fingerprint.h"

#include "common/block_reader.h"
#include "common/digest.h"
#include "common/paths.h"
#include "common/shown_name.h"

#include <QStringList>

#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace fingerprint {

namespace {

// Buffers of the MD5 thread: the reader fills one while that thread hashes another, and the
// spare ones absorb the moments when a busy system leaves one of the two threads waiting.
constexpr std::size_t SLOTS = 8;

} // namespace

struct Fingerprinter::State
{
    digest::Digest sha256{digest::Algorithm::Sha256};
    digest::Digest md5{digest::Algorithm::Md5};
    std::vector<char> buffer = std::vector<char>(blocks::BLOCK_SIZE);
    std::array<std::vector<char>, SLOTS> copies;
    std::array<std::size_t, SLOTS> lengths{};

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t head = 0;   // next slot to fill
    std::size_t tail = 0;   // next slot to hash
    std::size_t filled = 0; // copies waiting for the MD5 thread
    bool ended = false;     // no more blocks (end of file, or the read failed)
    std::exception_ptr md5_failure;
    bool abandoned = false; // the read failed or was stopped: the waiting copies are dropped

    State()
    {
        for (auto &copy : copies)
            copy.resize(blocks::BLOCK_SIZE);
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
            try {
                if (!md5_failure)
                    md5.update(copies[slot].data(), lengths[slot]);
            } catch (...) {
                md5_failure = std::current_exception(); // raised again once the thread is joined
            }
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
}

Fingerprinter::~Fingerprinter() = default;

Fingerprint Fingerprinter::file(const fs::path &path, const task::Control *control)
{
    if (control) {
        std::error_code error;
        const std::uint64_t size = paths::file_size(path, error);
        if (!error)
            control->set_total_bytes(size);
    }
    State &state = *state_;
    state.sha256.start();
    state.md5.start();
    state.head = state.tail = state.filled = 0;
    state.ended = false;
    state.md5_failure = nullptr;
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

    blocks::for_each_block(
        path, state.buffer,
        [&state](const char *data, std::size_t size) {
            state.sha256.update(data, size);
            state.hand_over(data, size);
        },
        control);
    state.end_blocks();
    md5_thread.join();
    if (state.md5_failure)
        std::rethrow_exception(state.md5_failure);

    Fingerprint result;
    result.name = paths::display(path.filename());
    result.shown_name = shown::name(path.filename());
    result.size = paths::file_size(path); // after the reading, as the user sees it now
    result.sha256 = state.sha256.finish();
    result.md5 = state.md5.finish();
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
    return QStringList{QStringLiteral("Fichier : ") + shown_name,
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
