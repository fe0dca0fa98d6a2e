#pragma once

#include "platform/os.h"
#include "tools/files/space/large_file_list.h"
#include "tools/files/space/large_files.h"
#include "ui/tool_window.h"

#include <cstdint>
#include <memory>
#include <vector>

class DiskMap;
class LongWork;
class PathField;
class QHBoxLayout;
class QLabel;
class QModelIndex;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class UnlistedLine;
class WholeNumberField;

// The large-file finder: every file under a folder from a size in Mo, largest first.
class LargeFilesTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LargeFilesTool)

public:
    // What the window takes from outside; tests pass the other systems.
    struct Outside
    {
        platform::Os os = platform::current_os(); // whose file manager reveals a file
    };

    explicit LargeFilesTool(QWidget *master);
    LargeFilesTool(QWidget *master, Outside outside);

    void choose();
    // While a search runs, its button reads "Annuler" and this stops it.
    void scan();

    // Saves the list as CSV, through the system's save chooser.
    void export_list();
    // Shows the file of a line in the system's file manager.
    void reveal(const QModelIndex &line);

private:
    const platform::Os os;
    QLineEdit *folder = nullptr;
    WholeNumberField *limit = nullptr;
    QLabel *status = nullptr;
    UnlistedLine *unlisted = nullptr; // under the status: the folders that could not be listed
    QListView *list = nullptr;
    LargeFileList *lines = nullptr;       // the list's content, one line per file found
    QPushButton *export_button = nullptr; // enabled while the list shows files
    // Checked, the map of the last search stands where the list stands.
    QPushButton *map_button = nullptr;
    QStackedWidget *area = nullptr; // the list, or the map
    DiskMap *map = nullptr;

    void build_map(QPushButton *after);
    // Selects the line of a file of the map, when it is listed.
    void select_node(std::uint32_t node);
    void reveal_file(const std::filesystem::path &file);
    void build_export_and_reveal(QHBoxLayout *row);
    // The list and the map of one search, or of none.
    void show_found(std::shared_ptr<const files::SizeTree> tree, std::vector<std::uint32_t> nodes);
    // A folder dropped on the folder field fills it.
    void accept_folder_drops();
    PathField *folder_field = nullptr;

    LongWork *long_work = nullptr;
};
