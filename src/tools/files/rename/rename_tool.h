#pragma once

#include "tools/files/rename/rename_plan.h"
#include "ui/tool_window.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class PathField;
class QFileSystemWatcher;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QListView;
class QStringListModel;
class WholeNumberField;

// The batch renamer: a folder, a prefix and a start number give every file of the folder a
// numbered name; the preview shows the plan, "Renommer" carries it out in two phases.
class RenameTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RenameTool)

public:
    // What the window takes from outside; tests put failures and other systems here.
    struct Outside
    {
        // How the files are renamed and the temporary names drawn.
        rename_plan::Renamer renamer;
        // The system whose name rules apply, and the folder's longest name.
        platform::Os os = platform::current_os();
        rename_plan::NameLimit name_limit = rename_plan::name_limit;
    };

    explicit RenameTool(QWidget *master);
    RenameTool(QWidget *master, Outside outside);

    void choose();
    void show_preview();
    void rename();
    // Puts the files of the last batch of this window back under their names from before.
    void undo();

private:
    const rename_plan::Renamer renamer;
    const platform::Os os;
    const rename_plan::NameLimit name_limit;
    rename_plan::Mapping mapping; // the plan of the last preview

    QLineEdit *folder = nullptr;
    QLineEdit *prefix = nullptr;
    WholeNumberField *start = nullptr;
    QListView *preview = nullptr;
    // Shown while the last batch of this window can be taken back; the note says why it no
    // longer can.
    QPushButton *undo_button = nullptr;
    QLabel *undo_note = nullptr;

    // A folder chosen or dropped on the field is previewed at once.
    PathField *folder_field = nullptr;
    // Rebuilds the plan and the list; false when the preview stopped with a failure.
    bool make_preview();
    // A plan whose names the file system cannot hold is refused before anything moves; true
    // when it was.
    bool refuse_unfit_names(const rename_plan::Mapping &plan);
    // The steps before any rename, for a batch and its undo alike: the user's yes, no conflict,
    // every name one the file system can hold.
    bool confirmed_and_clear(const rename_plan::Mapping &plan, const QString &question);
    // Both phases; on a failure every file is back under its name and the error shown.
    bool carry_out_all_or_nothing(const rename_plan::Mapping &plan);

    QPushButton *build_form();
    void build_buttons(QPushButton **preview_button, QPushButton **rename_button);
    void build_undo_controls(QWidget *buttons, QHBoxLayout *row);
    void remember_batch(const rename_plan::Mapping &plan);
    // Drops the batch and its button; `note` says why, when it is not a change of folder.
    void forget_batch(const QString &note = QString());
    // False (and the batch forgotten) when a file of the batch is no longer where it was left.
    bool batch_in_place();

    struct Batch
    {
        rename_plan::Mapping done; // (name before, name after) for every file
        QString folder_text;       // the folder field as it read
    };
    std::optional<Batch> last_batch;
    std::uint64_t batch_serial = 0; // counts the batches remembered
    // "Annulation impossible : …", naming the batch's file that moved (its first one when the
    // batch was withdrawn for another reason).
    static QString unable_to_undo(const Batch &batch, std::optional<std::size_t> missing);
    QFileSystemWatcher *watcher = nullptr;
    QTimer *recheck = nullptr;

    QStringListModel *lines = nullptr;
};
