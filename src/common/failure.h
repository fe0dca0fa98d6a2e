#pragma once

#include "platform/os.h"
#include "platform/system_message.h"

#include <QString>

#include <exception>
#include <functional>

// The one way a failure becomes the text the user reads ("Erreur : {description}") and the line
// the program's log keeps.
namespace failure {

// "Erreur : {description}", the text of every error message box.
QString error_text(const QString &description);

// The system's text for a Windows error code (platform::windows_message, or a test's).
using SystemMessages = std::function<QString(int code)>;

// A text of the C++ library or of the program: UTF-8 when it is valid UTF-8, else the
// system's 8-bit encoding (the ANSI code page on Windows).
QString library_text(const char *text);

// The failure's description: "mémoire insuffisante" for a lack of memory; on Windows, for an
// error carrying a Windows error code (std::system_error, std::filesystem::filesystem_error),
// the system's text for that code from `messages`, followed by the paths concerned in
// brackets; else what() as library_text; "erreur inattendue" for anything else.
QString describe(const std::exception_ptr &failure, platform::Os os = platform::current_os(),
                 const SystemMessages &messages = platform::windows_message);

// Logs "{where}: {description}" as a Qt warning.
void log(const char *where, const std::exception_ptr &failure = std::current_exception());

} // namespace failure
