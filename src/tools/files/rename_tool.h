#pragma once

#include "tools/files/rename_plan.h"
#include "ui/tool_window.h"

class QLineEdit;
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
    explicit RenameTool(QWidget *master);

    void choose();
    void show_preview();
    void rename();

    QLineEdit *folder = nullptr;
    QLineEdit *prefix = nullptr;
    WholeNumberField *start = nullptr;
    QListView *preview = nullptr;
    rename_plan::Mapping mapping;

    // How the files are renamed and the temporary names drawn; tests put failures here.
    rename_plan::Renamer renamer;

private:
    // A folder dropped on the folder field fills it and previews at once, as "Choisir" does.
    void accept_folder_drops();
    // Rebuilds the plan and the list; false when the preview stopped with a failure.
    bool make_preview();

    QStringListModel *lines = nullptr;
};
