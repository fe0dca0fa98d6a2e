#include "tools/system/maintenance.h"

namespace maintenance {

const std::array<Command, 4> &commands()
{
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
    for (const QString &argument : arguments)
        parts.append(argument.contains(u' ') ? u'"' + argument + u'"' : argument);
    return parts.join(u' ');
}

QStringList powershell_arguments(const QStringList &arguments)
{
    // The command line sits inside a single-quoted PowerShell string; the fixed table holds no
    // single quote that could end it.
    return {QStringLiteral("powershell"), QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
            QStringLiteral("Start-Process cmd -Verb RunAs -ArgumentList '/k %1'")
                .arg(command_line(arguments))};
}

platform::Arguments launch_arguments(const QStringList &arguments)
{
    platform::Arguments native;
    for (const QString &argument : powershell_arguments(arguments))
        native.push_back(platform::native_arg(argument));
    return native;
}

QString start_failure_text(const QString &system_message)
{
    return QStringLiteral("Impossible de lancer la commande :\n%1").arg(system_message);
}

} // namespace maintenance
