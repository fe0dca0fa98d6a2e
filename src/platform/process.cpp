/*
 * Holds the two parts of starting programs that do not depend on the system: the choice of runner
 * and the quoting of a Windows command line. The quoting is plain text work, so it runs on any
 * machine.
 */
#include "platform/process.h"

#include "platform/system_runner.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

// Null means the system's runner. Atomic because threads may ask for the runner while another
// installs one.
std::atomic<ProcessRunner *> installed{nullptr};

} // namespace

QString windows_command_line(const QStringList &arguments)
{
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v'; };
    QString line;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments[index];
        if (index > 0)
            line += u' ';
        const bool has_blank = std::any_of(argument.begin(), argument.end(), blank);
        if (index == 0) {
            // The program name ends at the next quote or blank and knows no escapes.
            if (has_blank || argument.isEmpty())
                line += u'"' + argument + u'"';
            else
                line += argument;
            continue;
        }
        const bool after_comma = arguments[index - 1].endsWith(u',');
        if (!argument.isEmpty() && !has_blank && !argument.contains(u'"') && !after_comma) {
            line += argument;
            continue;
        }
        line += u'"';
        // Length of the current run of backslashes, held back until the next character decides:
        // a\"b is written a\\\"b (2 * 1 + 1), while a\b keeps its one.
        qsizetype backslashes = 0;
        for (const QChar c : argument) {
            if (c == u'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes are literal unless a quote follows them.
            if (c == u'"')
                line += QString(backslashes * 2 + 1, u'\\');
            else
                line += QString(backslashes, u'\\');
            backslashes = 0;
            line += c;
        }
        line += QString(backslashes * 2, u'\\');
        line += u'"';
    }
    return line;
}

ProcessRunner &processes()
{
    // Loaded once, so the test and the use see the same pointer.
    ProcessRunner *runner = installed.load();
    return runner ? *runner : system_runner();
}

void set_processes(ProcessRunner *runner)
{
    installed.store(runner);
}

} // namespace platform
