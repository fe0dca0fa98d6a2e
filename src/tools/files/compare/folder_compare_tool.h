#pragma once

#include "platform/os.h"
#include "tools/files/compare/folder_compare_engine.h"
#include "ui/tool_window.h"

#include <QAbstractTableModel>
#include <QTreeView>

#include <functional>
#include <vector>

class LongWork;
class PathField;
class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class UnlistedLine;
namespace task {
class Control;
}

// The result table's rows: the comparison rows that the filter lets through, by their position
// in the full list, so a shown row always leads back to its comparison row.
class FolderCompareModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderCompareModel)

public:
    enum Column { Etat, Chemin, TailleA, TailleB, DateA, DateB, COLUMN_COUNT };
    // The row's identifier: its position in the full list, in decimal.
    static constexpr int IdentifierRole = Qt::UserRole;

    explicit FolderCompareModel(QObject *parent = nullptr);

    // Shows `rows` (not owned; they outlive the model's use of them), identical ones hidden
    // when `only_differences`.
    void fill(const std::vector<folder_compare::ComparisonRow> *rows, bool only_differences);
    // Position in the full list of the shown row `row`.
    int position(int row) const;
    QString identifier(int row) const;
    static QString tag(folder_compare::RowState state);
    static QColor tag_color(folder_compare::RowState state);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const std::vector<folder_compare::ComparisonRow> *rows_ = nullptr;
    std::vector<int> shown_;
};

// A double-click anywhere in the view, its empty part included, asks for the selected row; a
// press on the empty part keeps the selection (Qt's view would clear it).
class FolderCompareView final : public QTreeView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderCompareView)

public:
    explicit FolderCompareView(QWidget *parent = nullptr);

    // The path column widens with the view but never below this; under it the table scrolls.
    static constexpr int PATH_MIN_WIDTH = 200;
    // The path column stretches while the other columns leave it PATH_MIN_WIDTH, else keeps
    // that width.
    void keep_path_readable();

signals:
    void double_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
};

// The folder comparison window: two folders, "Comparer", the differences-only filter, the
// status line and the coloured result table.
class FolderCompareTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderCompareTool)

public:
    // What the window takes from outside; tests pass the other systems.
    struct Outside
    {
        platform::Os os = platform::current_os(); // whose file manager reveals a file
    };

    explicit FolderCompareTool(QWidget *master);
    FolderCompareTool(QWidget *master, Outside outside);
    ~FolderCompareTool() override;

    void choose(QLineEdit *field);
    // While a comparison runs, its button reads "Annuler" and this stops it.
    void compare();
    void done(folder_compare::Comparison &comparison, const QString &typed_a,
              const QString &typed_b);
    void refresh_tree();
    void open_selected_location(QEvent *event = nullptr);
    // Saves the rows the table shows as CSV, through the system's save chooser.
    void export_rows();

    static std::string digest(const std::filesystem::path &file)
    {
        return folder_compare::digest(file);
    }
    static QString format_size(std::optional<std::uint64_t> bytes)
    {
        return folder_compare::format_size(bytes);
    }
    static QString format_date(std::optional<double> seconds)
    {
        return folder_compare::format_date(seconds);
    }

private:
    const platform::Os os;
    std::vector<folder_compare::ComparisonRow> results;
    QLineEdit *folder_a = nullptr;
    QLineEdit *folder_b = nullptr;
    QCheckBox *only_differences = nullptr;
    QPushButton *compare_button = nullptr;
    QLabel *status = nullptr;
    UnlistedLine *unlisted = nullptr; // under the status: the folders that could not be listed
    FolderCompareView *tree = nullptr;
    FolderCompareModel *model = nullptr;
    QPushButton *export_button = nullptr; // enabled while the table shows rows

    void build_folder_rows(QWidget *choose_buttons[2]);
    void build_actions();
    void build_tree();
    void build_hints();
    void build_export_button(QHBoxLayout *row);
    void follow_rows_for_export();
    // A folder dropped on either folder field fills that field.
    void accept_folder_drops();
    // A stopped comparison leaves the rows of the one before it, as they were.
    void restore_after_stop(const std::vector<std::filesystem::path> &kept_unlisted);

    PathField *field_a = nullptr;
    PathField *field_b = nullptr;
    LongWork *long_work = nullptr;
    std::vector<folder_compare::ComparisonRow> kept_results;
};
