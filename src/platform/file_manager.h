#pragma once

#include "platform/os.h"
#include "platform/process.h"
#include "platform/system_programs.h"

#include <filesystem>

namespace platform {

// The command that shows a file in the system's file manager: explorer (from the Windows folder)
// with the file selected on Windows, open -R on macOS, xdg-open on its folder elsewhere. A path
// that the program could read as an option (a relative "-x") is given a leading "./" so that it
// stays a path.
Arguments reveal_command(const std::filesystem::path &file, Os os = current_os(),
                         const SystemFolders &folders = system_folders());

} // namespace platform
