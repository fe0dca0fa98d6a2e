#pragma once

namespace platform {

// Ends the process with `code` at once: no destructor of a static object and no handler
// registered with atexit runs, so that threads still running cannot meet an object being
// destroyed. Files the program wrote are closed already; nothing else is flushed.
[[noreturn]] void end_process(int code);

} // namespace platform
