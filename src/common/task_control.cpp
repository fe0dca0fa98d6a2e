#include "common/task_control.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace task {

namespace {

// The observer lives as long as the program once set: a work may still be calling the previous
// one while a test installs the next.
std::atomic<const std::function<void(const Control &)> *> observer_{nullptr};

} // namespace

void Control::set_observer(std::function<void(const Control &)> observer)
{
    static std::mutex mutex;
    static std::vector<std::unique_ptr<std::function<void(const Control &)>>> kept;
    std::lock_guard lock(mutex);
    if (!observer) {
        observer_.store(nullptr, std::memory_order_release);
        return;
    }
    kept.push_back(std::make_unique<std::function<void(const Control &)>>(std::move(observer)));
    observer_.store(kept.back().get(), std::memory_order_release);
}

void Control::observe() const noexcept
{
    if (const auto *observer = observer_.load(std::memory_order_acquire)) {
        try {
            (*observer)(*this);
        } catch (...) {
        }
    }
}

Snapshot Control::snapshot() const noexcept
{
    Snapshot snapshot;
    snapshot.files = files_.load(std::memory_order_relaxed);
    snapshot.bytes = bytes_.load(std::memory_order_relaxed);
    if (const std::int64_t total = total_.load(std::memory_order_relaxed); total >= 0)
        snapshot.total_bytes = std::uint64_t(total);
    return snapshot;
}

QString size_text(std::uint64_t bytes)
{
    static const char *const units[] = {"o", "Ko", "Mo", "Go", "To"};
    double value = double(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    if (unit == 0)
        return QStringLiteral("%1 o").arg(bytes);
    // to_chars: the nearest tenth of the exact value, an exact tie to the even digit, as the
    // large-file list and the memory line round; QString::number would round a tie up.
    char number[400];
    const auto end =
        std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 1).ptr;
    return QString::fromLatin1(number, end - number) + u' ' + QLatin1String(units[unit]);
}

QString progress_text(const QString &lead, const Snapshot &snapshot)
{
    if (snapshot.total_bytes && *snapshot.total_bytes > 0) {
        const std::uint64_t total = *snapshot.total_bytes;
        // Whole per cent, rounded down: 100 % only once everything is read.
        const auto percent = std::min<std::uint64_t>(
            100, std::uint64_t(std::floor(double(snapshot.bytes) * 100.0 / double(total))));
        return QStringLiteral("%1 %2 sur %3 (%4 %)")
            .arg(lead, size_text(snapshot.bytes), size_text(total), QString::number(percent));
    }
    if (snapshot.files > 0)
        return QStringLiteral("%1 %2 fichier(s) examiné(s)")
            .arg(lead, QString::number(snapshot.files));
    return lead;
}

} // namespace task
