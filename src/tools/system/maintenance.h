#pragma once

#include "platform/process.h"
#include "platform/system_programs.h"

#include <QString>
#include <QStringList>

#include <array>

// The fixed maintenance commands and how the elevated console that runs them is started.
namespace maintenance {

struct Command
{
    QString title;
    QStringList arguments; // the program, then its arguments
    QString description;
};

// In the order of the window's rows. No user text ever reaches these commands.
const std::array<Command, 4> &commands();

inline const QString UNAVAILABLE_TEXT =
    QStringLiteral("Cet outil est disponible uniquement sous Windows.");

// "Lancer : {title} ?", a blank line, then the warning about the administrator window.
QString question_text(const QString &title);

// The arguments joined with spaces, each one that holds a space wrapped in double quotes.
QString command_line(const QStringList &arguments);

// The row's arguments with its program ("sfc", "DISM", "chkdsk", "winget") as the full path the
// system starts (platform::program_path).
QStringList resolved(const QStringList &arguments, const platform::SystemFolders &folders);

// "{powershell}" "-NoProfile" "-Command"
// "Start-Process '{cmd}' -Verb RunAs -ArgumentList '/k {command line}'", every program by its
// full path (a single quote in a path doubled, as PowerShell reads it).
QStringList powershell_arguments(const QStringList &arguments,
                                 const platform::SystemFolders &folders);
// The same, as the process seam takes them.
platform::Arguments
launch_arguments(const QStringList &arguments,
                 const platform::SystemFolders &folders = platform::system_folders());

QString start_failure_text(const QString &system_message);

} // namespace maintenance
