/*
 * Holds the fixed table of maintenance commands and turns one of its rows into the arguments that
 * start it in an elevated console. launch_arguments() converts what powershell_arguments() builds;
 * that in turn uses resolved() for the program's full path, command_line() to join the parts and
 * single_quoted() to wrap them for PowerShell. Nothing here starts a process.
 */
#include "tools/system/maintenance.h"

#include <utility>

namespace maintenance {

const std::array<Command, 4> &commands()
{
    // Built on the first call and kept until the program ends, so callers may hold references to
    // its rows. The first item of each argument list must match a name in resolved() exactly to be
    // given its full path.
    static const std::array<Command, 4> table{{
        {QStringLiteral("Vérifier Windows (SFC)"),
         {QStringLiteral("sfc"), QStringLiteral("/scannow")},
         QStringLiteral("Analyse et répare les fichiers système.")},
        {QStringLiteral("Réparer l'image Windows (DISM)"),
         {QStringLiteral("DISM"), QStringLiteral("/Online"), QStringLiteral("/Cleanup-Image"),
          QStringLiteral("/RestoreHealth")},
         QStringLiteral("Répare l'image utilisée par Windows.")},
        {QStringLiteral("Vérifier le disque C:"),
         {QStringLiteral("chkdsk"), QStringLiteral("C:"), QStringLiteral("/scan")},
         QStringLiteral("Analyse le disque sans redémarrage.")},
        {QStringLiteral("Mettre à jour les applications (Winget)"),
         {QStringLiteral("winget"), QStringLiteral("upgrade"), QStringLiteral("--all")},
         QStringLiteral("Recherche et installe les mises à jour disponibles.")},
    }};
    return table;
}

QString question_text(const QString &title)
{
    return QStringLiteral("Lancer : %1 ?\n\nUne fenêtre administrateur peut s'ouvrir.").arg(title);
}

QString command_line(const QStringList &arguments)
{
    QStringList parts;
    // {"C:\My Tools\a.exe", "/scan"} becomes "C:\My Tools\a.exe" /scan, with the quotes around the
    // path alone. Quotes already inside an argument are not escaped; the table has none.
    for (const QString &argument : arguments)
        parts.append(argument.contains(u' ') ? u'"' + argument + u'"' : argument);
    return parts.join(u' ');
}

namespace {

QString windows_path(platform::Program program, const platform::SystemFolders &folders)
{
    // Asks for the Windows path whatever system this is built for, hence the two conversions
    // below: the native string is wide on Windows and narrow elsewhere.
    const platform::NativeString path =
        platform::program_path(program, platform::Os::Windows, folders);
#ifdef _WIN32
    return QString::fromStdWString(path);
#else
    return QString::fromStdString(path);
#endif
}

// Inside a single-quoted PowerShell string a single quote is written twice: a user folder such
// as "C:\Users\O'Neil" holds one.
QString single_quoted(const QString &text)
{
    // Works on a copy, since replace() changes the string in place. C:\Users\O'Neil comes out as
    // 'C:\Users\O''Neil'.
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

} // namespace

QStringList resolved(const QStringList &arguments, const platform::SystemFolders &folders)
{
    static const std::pair<QString, platform::Program> PROGRAMS[] = {
        {QStringLiteral("sfc"), platform::Program::Sfc},
        {QStringLiteral("DISM"), platform::Program::Dism},
        {QStringLiteral("chkdsk"), platform::Program::Chkdsk},
        {QStringLiteral("winget"), platform::Program::Winget},
    };
    QStringList full = arguments;
    // Replaces the first item alone. The comparison is case-sensitive, an empty list stays empty,
    // and a program not in the list keeps its name.
    for (const auto &[name, program] : PROGRAMS)
        if (!full.isEmpty() && full.first() == name)
            full.first() = windows_path(program, folders);
    return full;
}

QStringList powershell_arguments(const QStringList &arguments,
                                 const platform::SystemFolders &folders)
{
    // Two levels of quoting: command_line() puts double quotes around parts with spaces for the
    // console, then single_quoted() wraps the whole for PowerShell. RunAs asks for elevation, and
    // /k keeps the console open after the command so its output can be read. Both values go into
    // one arg() call, so a "%2" inside the first path is not taken for a placeholder.
    return {windows_path(platform::Program::PowerShell, folders), QStringLiteral("-NoProfile"),
            QStringLiteral("-Command"),
            QStringLiteral("Start-Process %1 -Verb RunAs -ArgumentList %2")
                .arg(single_quoted(windows_path(platform::Program::Cmd, folders)),
                     single_quoted(QStringLiteral("/k ") +
                                   command_line(resolved(arguments, folders))))};
}

platform::Arguments launch_arguments(const QStringList &arguments,
                                     const platform::SystemFolders &folders)
{
    platform::Arguments native;
    for (const QString &argument : powershell_arguments(arguments, folders))
        native.push_back(platform::native_arg(argument));
    return native;
}

QString start_failure_text(const QString &system_message)
{
    return QStringLiteral("Impossible de lancer la commande :\n%1").arg(system_message);
}

} // namespace maintenance
