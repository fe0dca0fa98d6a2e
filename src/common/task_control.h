#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

// What a long work shares with the window that started it: a stop flag that the window sets and
// the work's read loops check between blocks and entries, and counters that the work raises and
// the window reads about every 100 ms. Relaxed atomics throughout: a check costs one load, a
// count one addition, and no other memory is ordered by them.
namespace task {

// Thrown by a read loop or a walk whose work was asked to stop; it leaves no result behind, and
// every file the work had open is closed on its way out.
class Stopped final : public std::exception
{
public:
    const char *what() const noexcept override { return "stopped"; }
};

// How far a work is, as the window reads it.
struct Snapshot
{
    std::uint64_t files = 0;                  // entries examined by a walk
    std::uint64_t bytes = 0;                  // bytes read
    std::optional<std::uint64_t> total_bytes; // set once known
};

class Control
{
public:
    Control() = default;
    Control(const Control &) = delete;
    Control &operator=(const Control &) = delete;

    // Any thread.
    void stop() noexcept { stop_.store(true, std::memory_order_relaxed); }
    bool stop_requested() const noexcept { return stop_.load(std::memory_order_relaxed); }
    void check() const
    {
        if (stop_requested())
            throw Stopped();
    }

    // The work's side.
    void add_files(std::uint64_t count) const noexcept
    {
        files_.fetch_add(count, std::memory_order_relaxed);
        observe();
    }
    void add_bytes(std::uint64_t count) const noexcept
    {
        bytes_.fetch_add(count, std::memory_order_relaxed);
        observe();
    }
    void set_total_bytes(std::uint64_t total) const noexcept
    {
        total_.store(std::int64_t(total), std::memory_order_relaxed);
    }

    // The window's side.
    Snapshot snapshot() const noexcept;

    // Called by the work each time it counts, on the work's thread: tests hold a work mid-way
    // here. Set it while no work runs; an empty function removes it.
    static void set_observer(std::function<void(const Control &)> observer);

private:
    void observe() const noexcept;

    std::atomic<bool> stop_{false};
    mutable std::atomic<std::uint64_t> files_{0};
    mutable std::atomic<std::uint64_t> bytes_{0};
    mutable std::atomic<std::int64_t> total_{-1};
};

// "1.2 Go": o, Ko, Mo, Go, To by steps of 1024, one decimal past bytes (the nearest tenth, an
// exact tie to the even digit), a full stop as decimal point as everywhere in the program. The
// one size text of the program: progress lines, the folder comparison's table, the map and its
// legend. A unit holds up to 1023.99…: 1,048,560 bytes read "1024.0 Ko".
QString size_text(std::uint64_t bytes);

// What the status line says while a work runs, after its own lead text ("Analyse en cours…"):
// bytes read of the total with a percentage once the total is known ("Analyse en cours… 1.2 Go
// sur 4.0 Go (30 %)"), else the entries examined ("Analyse en cours… 120 fichier(s)
// examiné(s)"), else the lead text alone.
QString progress_text(const QString &lead, const Snapshot &snapshot);

} // namespace task
