#pragma once

#include "ui/tool_window.h"

class LongWork;
class QLabel;
class QLineEdit;
class QListView;
class QStringListModel;
class WholeNumberField;

// The large-file finder: every file under a folder from a size in Mo, largest first.
class LargeFilesTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LargeFilesTool)

public:
    explicit LargeFilesTool(QWidget *master);

    void choose();
    // While a search runs, its button reads "Annuler" and this stops it.
    void scan();

    QLineEdit *folder = nullptr;
    WholeNumberField *limit = nullptr;
    QLabel *status = nullptr;
    QListView *list = nullptr;
    QStringListModel *lines = nullptr; // the list's content, one line per file found

private:
    // A folder dropped on the folder field fills it.
    void accept_folder_drops();

    LongWork *long_work = nullptr;
};
