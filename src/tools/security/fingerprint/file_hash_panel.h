#pragma once

#include "tools/security/fingerprint/fingerprint.h"
#include "tools/security/fingerprint/hash_panel.h"

#include <QList>
#include <QObject>

#include <filesystem>
#include <optional>

class LongWork;
class PathField;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class ToolWindow;

// The fingerprint of one file: its path row, "Calculer", and the check of the result against
// an expected hash, typed or read from a checksum file beside the file. Its controls sit in the
// rows the window shares with the other panels, above and below the output, so the panel is a
// part of the window rather than a widget of its own.
class FileHashPanel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileHashPanel)

public:
    explicit FileHashPanel(ToolWindow *tool);

    // The panel's rows, built where the window puts them; each gives back its controls in tab
    // order.
    QList<QWidget *> add_path_row(QBoxLayout *layout);
    QWidget *add_button(QBoxLayout *row);
    QWidget *add_check_rows(QBoxLayout *layout);
    // Once the output exists: the work behind "Calculer", and file drops.
    void attach(const HashPanelShare &shared);

    void choose();
    // While a calculation runs, its button reads "Annuler" and this stops it.
    void calculate();

    bool running() const;
    void forget_fingerprint();

private:
    // Fills the expected hash from a checksum file beside `file`, unless the user typed one.
    void fill_expected_from_checksum(const std::filesystem::path &file);
    void set_expected_source(const QString &source);
    // The fingerprint shown in the output, which the verdict compares with.
    void remember_fingerprint(const fingerprint::Fingerprint &result);
    void show_verdict();
    // One file dropped anywhere on the window fills the field and is calculated at once.
    void accept_file_drops();

    ToolWindow *window;
    HashPanelShare share;
    PathField *file_field = nullptr;
    QLineEdit *path = nullptr;
    QPushButton *calculate_button = nullptr;
    QLineEdit *expected = nullptr;
    QLabel *verdict = nullptr;
    QLabel *expected_note = nullptr; // "Lue dans {checksum file}" when the hash came from one
    LongWork *long_work = nullptr;

    std::optional<fingerprint::Fingerprint> shown;
    QString expected_source; // the checksum file's name when the hash came from one
};
