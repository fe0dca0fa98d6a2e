#pragma once

#include "platform/os.h"
#include "platform/process.h"
#include "platform/system_programs.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// The network test: the system's ping, four echo requests, its text output or a failure text.
namespace ping {

inline constexpr std::chrono::milliseconds LIMIT{20000};
inline constexpr int COUNT = 4;

// `program` "-n" "4" host on Windows, `program` "-c" "4" host elsewhere; the host is one
// argument.
platform::Arguments arguments(const QString &host, platform::Os os,
                              const platform::NativeString &program);

// The character that makes `ping` read the host as an option ('-' everywhere, '/' too on
// Windows), or a Unicode dash or slash that may reach it as one, when the host begins with it.
std::optional<QChar> option_prefix(const QString &host, platform::Os os);
// The warning shown instead of starting such a test.
QString refused_text(QChar prefix);

// Code page 850, every byte to one character.
QString decode_cp850(const QByteArray &bytes);
// UTF-8, each undecodable byte run as U+FFFD.
QString decode_utf8(const QByteArray &bytes);
// CR LF and a lone CR each become one LF.
QString fold_line_ends(QString text);
// Captured output as shown: CP850 on Windows, UTF-8 elsewhere, line ends folded.
QString decode_output(const QByteArray &bytes, platform::Os os);

QString start_failure_text(const QString &system_message);
QString timeout_text();

// What the output area shows for a finished, failed or stopped run: the standard output, or
// the standard error when the output is empty, or the failure's description.
QString result_text(const platform::RunResult &run, platform::Os os);

// The worker's body: runs the system's ping by its full path ("{system folder}\PING.EXE",
// "/usr/bin/ping"), never the first "ping" in PATH, through the process seam, and returns the
// result text. The limit is a parameter so tests can stop a slow program early.
QString test_host(const QString &host, platform::Os os, std::chrono::milliseconds limit = LIMIT);
// The same with another program in the system's place (tests).
QString test_host(const QString &host, platform::Os os, std::chrono::milliseconds limit,
                  const platform::NativeString &program);

} // namespace ping
