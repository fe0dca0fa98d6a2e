#pragma once

#include <QString>

namespace platform {

// The system's own text for a Windows error code, from FormatMessageW (wide, so accents survive
// whatever the code page); the empty text elsewhere or for an unknown code.
QString windows_message(int code);

} // namespace platform
