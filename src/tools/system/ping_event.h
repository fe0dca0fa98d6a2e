#pragma once

#include <QString>

#include <functional>

namespace ping_monitor {

// What the probes report, on any thread.
struct Event
{
    enum class Kind { Answer, Loss, Ended };
    Kind kind = Kind::Loss;
    double ms = 0;
    QString message; // Ended: why, in the system's words
};
using Report = std::function<void(const Event &)>;

} // namespace ping_monitor
