/*
 * Builds the launcher's table of tools, pairing each card's texts and colour with a command bound
 * to the tool's window class. No tool window is constructed while the table is built: the owner
 * pointer is stored in each command, and a window is created only when that command runs. The
 * table keeps no state between calls, so each call returns an independent vector.
 */
#include "app/tool_catalogue.h"

#include "tools/files/compare/compare_tool.h"
#include "tools/files/compare/folder_compare_tool.h"
#include "tools/files/rename/rename_tool.h"
#include "tools/files/space/large_files_tool.h"
#include "tools/security/fingerprint/hash_tool.h"
#include "tools/security/password/password_tool.h"
#include "tools/system/maintenance_tool.h"
#include "tools/system/network_tool.h"
#include "tools/system/system_info_tool.h"
#include "tools/text/text_tool.h"

namespace {

// The tool's type is fixed here at compile time and hidden behind std::function, so entries for
// unrelated classes fit in one vector. A Tool needs a constructor that accepts a QWidget pointer,
// and a show().
template <class Tool> std::function<void()> opens(QWidget *master)
{
    // The pointer is captured by value because the command outlives this call; `master` must still
    // exist whenever the command runs. Running it twice gives two windows, as no earlier one is
    // looked up.
    return [master] {
        auto *window = new Tool(master);
        window->show();
    };
}

} // namespace

// Ids must stay distinct: ToolCard puts the id in its object name and sends it with
// toggle_favorite.
std::vector<ToolDescriptor> tool_catalogue(QWidget *master)
{
    // Families used by several tools are named once, so their entries carry exactly the same text.
    const QString security = QStringLiteral("Sécurité et contrôle");
    const QString files = QStringLiteral("Fichiers et dossiers");
    const QString system = QStringLiteral("Réseau et système");
    // Values are matched to ToolDescriptor's fields by position. Five of the six are QString, so
    // swapping two of them still compiles.
    return {
        {QStringLiteral("password"), security, QStringLiteral("Mot de passe"),
         QStringLiteral("Générer et copier un mot de passe robuste."), opens<PasswordTool>(master),
         QStringLiteral("#6A5ACD")},
        {QStringLiteral("hash"), security, QStringLiteral("Empreinte de fichier"),
         QStringLiteral("Calculer SHA-256 et MD5 pour contrôler un fichier."),
         opens<HashTool>(master), QStringLiteral("#2B8CBE")},
        {QStringLiteral("compare_files"), files, QStringLiteral("Comparer deux fichiers"),
         QStringLiteral("Vérifier précisément si deux fichiers sont identiques."),
         opens<CompareTool>(master), QStringLiteral("#27896F")},
        {QStringLiteral("compare_folders"), files, QStringLiteral("Comparer deux dossiers"),
         QStringLiteral("Comparer leur contenu, leurs sous-dossiers et leurs différences."),
         opens<FolderCompareTool>(master), QStringLiteral("#3A9D78")},
        {QStringLiteral("rename"), files, QStringLiteral("Renommage par lot"),
         QStringLiteral("Prévisualiser puis renommer une série de fichiers."),
         opens<RenameTool>(master), QStringLiteral("#C98722")},
        {QStringLiteral("large_files"), files, QStringLiteral("Fichiers volumineux"),
         QStringLiteral("Repérer ce qui occupe beaucoup d'espace dans un dossier."),
         opens<LargeFilesTool>(master), QStringLiteral("#B05C8E")},
        {QStringLiteral("text"), QStringLiteral("Texte"), QStringLiteral("Outils texte"),
         QStringLiteral("Compter, nettoyer et transformer rapidement du texte."),
         opens<TextTool>(master), QStringLiteral("#5F7DB7")},
        {QStringLiteral("network"), system, QStringLiteral("Test réseau"),
         QStringLiteral("Tester une adresse ou un équipement avec Ping."),
         opens<NetworkTool>(master), QStringLiteral("#3B8D99")},
        {QStringLiteral("system_info"), system, QStringLiteral("Informations système"),
         QStringLiteral("Afficher et copier les informations principales du PC."),
         opens<SystemInfoTool>(master), QStringLiteral("#66717E")},
        {QStringLiteral("maintenance"), QStringLiteral("Maintenance Windows"),
         QStringLiteral("Maintenance Windows"),
         QStringLiteral("Lancer SFC, DISM, CHKDSK et Winget avec confirmation."),
         opens<MaintenanceTool>(master), QStringLiteral("#C94B4B")},
    };
}
