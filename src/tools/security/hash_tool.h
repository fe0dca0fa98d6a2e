#pragma once

#include "tools/security/fingerprint.h"
#include "tools/security/folder_hash.h"
#include "ui/tool_window.h"

#include <filesystem>
#include <optional>

class LongWork;
class PathField;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QLineEdit;
class QPlainTextEdit;
namespace task {
class Control;
}

// The file fingerprint: one file, its size, its SHA-256 and MD5 digests.
class HashTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HashTool)

public:
    explicit HashTool(QWidget *master);

    void choose();
    // While a calculation runs, its button reads "Annuler" and this stops it.
    void calculate();

    // Whole folders and checksum lists, beside "Calculer".
    void hash_folder();
    void verify_list();
    void save_sums();

private:
    QLineEdit *path = nullptr;
    QPlainTextEdit *output = nullptr;
    // The check against an expected hash, below the result.
    QLineEdit *expected = nullptr;
    QLabel *verdict = nullptr;
    QLabel *expected_note = nullptr; // "Lue dans {checksum file}" when the hash came from one
    // The verdict of a checked list, in SUCCESS or DANGER; an incomplete folder's, in WARNING.
    QLabel *list_summary = nullptr;
    QLabel *list_signature = nullptr; // in MUTED, under the verdict of a clear-signed list

    PathField *file_field = nullptr;
    QLabel *expected_label = nullptr;
    QPushButton *save_sums_button = nullptr;

    void build_folder_controls(QWidget *row, QHBoxLayout *row_layout);
    // The works behind "Dossier…" and "Vérifier une liste…", once the output exists.
    void build_folder_works();
    bool busy() const;
    void forget_folder_results();

    void build_check_controls();
    // Fills the expected hash from a checksum file beside `file`, unless the user typed one.
    void fill_expected_from_checksum(const std::filesystem::path &file);
    void set_expected_source(const QString &source);
    // The fingerprint shown in the output, which the verdict compares with.
    void remember_fingerprint(const fingerprint::Fingerprint &result);
    void forget_fingerprint();
    void show_verdict();
    // One file dropped anywhere on the window fills the field and is calculated at once.
    void accept_file_drops();
    void show_progress(const task::Control &control);

    std::optional<fingerprint::Fingerprint> shown;
    QString expected_source; // the checksum file's name when the hash came from one
    LongWork *long_work = nullptr;
    LongWork *folder_work = nullptr;
    LongWork *list_work = nullptr;
    std::optional<folder_hash::Hashes> folder_hashes; // the hashes shown, until saved or replaced
    std::filesystem::path hashed_folder;
};
