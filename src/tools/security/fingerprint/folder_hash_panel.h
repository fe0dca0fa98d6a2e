#pragma once

#include "tools/security/fingerprint/folder_hash.h"
#include "tools/security/fingerprint/hash_panel.h"

#include <QList>
#include <QObject>

#include <filesystem>
#include <optional>

class LongWork;
class QBoxLayout;
class QPushButton;
class QWidget;
class ToolWindow;

// The SHA-256 of every file of a folder, shown in the output and saved as a SHA256SUMS list. Its
// two buttons sit in the row of "Calculer", on either side of the list check's.
class FolderHashPanel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderHashPanel)

public:
    explicit FolderHashPanel(ToolWindow *tool);

    // "Dossier…" and "Enregistrer SHA256SUMS…", each built where the window puts it and given
    // back for the tab order.
    QWidget *add_hash_button(QBoxLayout *row);
    QWidget *add_save_button(QBoxLayout *row);
    // Once the output exists: the work behind "Dossier…".
    void attach(const HashPanelShare &shared);

    void hash_folder();
    void save_sums();

    bool running() const;
    void forget_hashes();

private:
    ToolWindow *window;
    HashPanelShare share;
    QPushButton *hash_button = nullptr;
    QPushButton *save_sums_button = nullptr;
    LongWork *folder_work = nullptr;

    std::optional<folder_hash::Hashes> folder_hashes; // the hashes shown, until saved or replaced
    std::filesystem::path hashed_folder;
};
