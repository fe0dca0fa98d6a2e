#pragma once

#include "platform/os.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The one way the program starts other programs: an argument list, never a shell. Tests put
// their own runner in place to see the exact arguments and to feed outputs or failures.
// Not QProcess: it takes its arguments as QString, which loses a POSIX path that is not UTF-8.
namespace platform {

// Native text: bytes on POSIX systems, so a path that is not UTF-8 reaches the program intact.
using Arguments = std::vector<NativeString>;

NativeString native_arg(const QString &text);
inline NativeString native_arg(const std::filesystem::path &path)
{
    return path.native();
}

struct RunResult
{
    enum class Outcome { Finished, FailedToStart, TimedOut };
    Outcome outcome = Outcome::Finished;
    QString error;      // the system's description when the program did not start
    QByteArray out;     // standard output, at most OUTPUT_LIMIT bytes
    QByteArray err;     // standard error, likewise
    int exit_code = -1; // -1 when the program did not end by itself
};

// Each captured stream keeps at most this many bytes; the rest is read and dropped, so a
// program that floods its output neither blocks nor grows our memory.
inline constexpr qsizetype OUTPUT_LIMIT = 4 * 1024 * 1024;

// A program that runs until it ends by itself or this object is destroyed. Destroying it kills
// the program's process group and waits for it, so nothing is left behind.
class LineStream
{
public:
    virtual ~LineStream() = default;
};

struct StreamHandlers
{
    // Each line of the standard output as it arrives, without its line end (a reader thread).
    std::function<void(const QByteArray &line)> line;
    // Once, when the program ended by itself or could not start: the system's description of a
    // start failure, else what the program wrote on its standard error (maybe empty).
    std::function<void(const QString &message)> ended;
};

class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    // Runs and waits at most `limit`; the program is killed when the limit expires.
    virtual RunResult run(const Arguments &arguments, std::chrono::milliseconds limit) = 0;
    // Starts and leaves it alone; the system's description of the failure when it cannot start.
    virtual std::optional<QString> start_detached(const Arguments &arguments) = 0;
    // Starts a program whose output is read line by line as it comes, with `environment`
    // ("NAME=value") added to ours. The handlers run on a reader thread, never after the
    // stream is destroyed. A runner that cannot do this reports it through `ended`.
    virtual std::unique_ptr<LineStream> stream(const Arguments &arguments,
                                               const std::vector<QByteArray> &environment,
                                               StreamHandlers handlers);
};

// The command line a Windows program receives for these arguments, read back exactly by
// CommandLineToArgvW and the C runtime: the first (the program) only quoted when it holds a
// blank, since it is read without escapes; every other one quoted when it is empty or holds a
// blank or a double quote, with the backslashes before a quote and before the closing quote
// doubled. The one after an argument ending in a comma is always quoted: explorer reads
// "/select," and the path after it as one option, split at every comma outside quotes.
QString windows_command_line(const QStringList &arguments);

// The runner in use: the system's own unless a test installed another.
ProcessRunner &processes();
// Installs a runner (not owned); nullptr restores the system's.
void set_processes(ProcessRunner *runner);

} // namespace platform
