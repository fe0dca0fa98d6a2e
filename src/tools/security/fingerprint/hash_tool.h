#pragma once

#include "ui/tool_window.h"

class FileHashPanel;
class FolderHashPanel;
class ListCheckPanel;
class QLabel;

// The file fingerprint: one file, its size, its SHA-256 and MD5 digests; beside it, the hashes
// of a whole folder and the check of a checksum list. The three panels share the window's
// output, the line under it, and one work at a time.
class HashTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HashTool)

public:
    explicit HashTool(QWidget *master);

    void choose();
    // While a calculation runs, its button reads "Annuler" and this stops it.
    void calculate();

private:
    bool busy() const;
    // A panel's work starts: what any panel showed no longer applies.
    void forget_results();

    FileHashPanel *file_panel = nullptr;
    FolderHashPanel *folder_panel = nullptr;
    ListCheckPanel *list_panel = nullptr;
    // The verdict of a checked list, in SUCCESS or DANGER; an incomplete folder's, in WARNING.
    QLabel *list_summary = nullptr;
};
