#pragma once

#include "platform/process.h"

namespace platform {

// The system's own runner, from process_posix.cpp or process_windows.cpp: what processes()
// gives while no test has installed another.
ProcessRunner &system_runner();

} // namespace platform
