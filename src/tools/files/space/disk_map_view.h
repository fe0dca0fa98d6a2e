#pragma once

#include "tools/files/space/file_kinds.h"
#include "tools/files/space/size_tree.h"
#include "tools/files/space/treemap_layout.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

// The painted map of a folder: its children as rectangles by size, folders framed with their
// contents inside, files in the colour of their family. The rectangles are laid out when the
// folder shown or the size changes, never while painting.
class DiskMapView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiskMapView)

public:
    explicit DiskMapView(QWidget *parent = nullptr);

    // Shows the searched folder of `tree`; none clears the map.
    void set_tree(std::shared_ptr<const files::SizeTree> tree);
    const std::shared_ptr<const files::SizeTree> &tree() const { return tree_; }
    std::uint32_t shown() const { return shown_; }
    // Zooms into a folder of the tree.
    void show_folder(std::uint32_t folder);
    // Back to the folder above, never above the searched one; false when already there.
    bool go_up();

    const std::vector<files::MapCell> &cells() const { return cells_; }
    // The rectangle the arrow keys are on (an index into cells(), a child of the folder shown),
    // or -1.
    int cursor() const { return cursor_; }
    // The deepest rectangle under a point, or -1.
    int cell_at(const QPointF &point) const;
    // "{full path}\n{size}", or "{n} petits fichiers — {size}" for an area of small files.
    QString describe(int cell) const;
    // The name strip of a folder as drawn: its name, shortened to fit, and its size.
    QString label(int cell) const;
    QString path_text(std::uint32_t node) const;

signals:
    // A file clicked, or reached with the arrow keys: a node of tree().
    void fileChosen(std::uint32_t node);
    // A file double-clicked, or opened with Enter.
    void revealRequested(std::uint32_t node);
    // Another folder shown.
    void levelShown();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void lay_out();
    void move_cursor(int dx, int dy);
    // The child of the folder shown that holds `cell`.
    int top_cell_of(int cell) const;
    void open_cell(int cell);
    QRect label_strip(const files::MapCell &cell) const;

    std::shared_ptr<const files::SizeTree> tree_;
    std::uint32_t shown_ = files::SizeTree::ROOT;
    std::vector<files::MapCell> cells_;
    int cursor_ = -1;
    std::uint32_t chosen_ = files::SizeTree::NONE; // the file last clicked
};

// The map with what goes around it: "Dossier : {path}" and "Remonter" above, the families'
// totals below, and "Dossier vide." in the map's place when nothing takes room.
class DiskMap final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiskMap)

public:
    explicit DiskMap(QWidget *parent = nullptr);

    void set_tree(std::shared_ptr<const files::SizeTree> tree);

    QLabel *where = nullptr;
    QPushButton *up = nullptr;
    DiskMapView *view = nullptr;
    QLabel *empty = nullptr;
    // "■ Vidéos 12.4 Go   ■ Images 3.1 Go …", largest first, on as many lines as it needs.
    QLabel *legend = nullptr;

private:
    void refresh();

    QStackedWidget *pages_ = nullptr;
};

namespace theme {
QColor family_color(files::Family family);
}
