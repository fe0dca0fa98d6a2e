/*
 * Draws the disk space of one folder as nested rectangles and lets the mouse and keyboard choose,
 * open and leave them. The map widget holds a shared tree, the index of the folder shown and a
 * cached list of cells; a new tree, folder or size rebuilds that list, and painting, hit testing
 * and key moves read it. A cursor is an index into the cells and goes stale with each rebuild,
 * while the chosen file is a tree node and survives zooming. The surrounding widget rebuilds its
 * header, legend and empty page when the map signals that a level was shown.
 */
#include "tools/files/space/disk_map_view.h"

#include "common/shown_name.h"
#include "common/task_control.h"
#include "platform/os.h"
#include "ui/theme.h"
#include "ui/tool_window.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using files::MapCell;
using files::SizeTree;

// The map's fills and the legend's swatches both take their colour here, so they match. A value
// outside the listed cases falls through to the colour of Other.
QColor theme::family_color(files::Family family)
{
    switch (family) {
    case files::Family::Images:
        return MAP_IMAGES;
    case files::Family::Videos:
        return MAP_VIDEOS;
    case files::Family::Audio:
        return MAP_AUDIO;
    case files::Family::Archives:
        return MAP_ARCHIVES;
    case files::Family::Documents:
        return MAP_DOCUMENTS;
    case files::Family::Code:
        return MAP_CODE;
    case files::Family::Programs:
        return MAP_PROGRAMS;
    case files::Family::Other:
        break;
    }
    return MAP_OTHER;
}

namespace {

// Whole pixels, neighbours sharing their edges.
QRect snapped(const QRectF &rect)
{
    // Each edge is rounded on its own and the size is taken from the rounded edges. A cell from
    // 10.4 to 20.6 covers 10 to 21, 11 pixels wide, and a neighbour starting at 20.6 starts at 21;
    // rounding the widths instead would leave gaps or overlaps.
    const int left = int(std::floor(rect.left() + 0.5));
    const int top = int(std::floor(rect.top() + 0.5));
    const int right = int(std::floor(rect.right() + 0.5));
    const int bottom = int(std::floor(rect.bottom() + 0.5));
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

// ---- the painted map --------------------------------------------------------------------------

DiskMapView::DiskMapView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("map"));
    setAccessibleName(QStringLiteral("Carte des tailles"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // widget itself, even without a tree.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 80);
}

// Node numbers belong to one tree, so the chosen file is dropped before the new root is shown. A
// null tree takes the same path: the cells end up empty and levelShown still goes out, which lets
// the header and legend clear themselves.
void DiskMapView::set_tree(std::shared_ptr<const SizeTree> tree)
{
    tree_ = std::move(tree);
    chosen_ = SizeTree::NONE;
    show_folder(SizeTree::ROOT);
}

// The cursor is reset first because it indexes the old cells. The signal comes last, so that
// listeners calling shown() or cells() find the new level. chosen_ is left alone: its outline
// comes back when its file is visible again.
void DiskMapView::show_folder(std::uint32_t folder)
{
    shown_ = folder;
    cursor_ = -1;
    lay_out();
    emit levelShown();
}

bool DiskMapView::go_up()
{
    if (!tree_ || shown_ == SizeTree::ROOT)
        return false;
    // Kept before show_folder, which overwrites shown_ and sets the cursor to -1. If the folder
    // has no rectangle in its parent's map, the cursor stays at -1.
    const std::uint32_t left = shown_;
    show_folder(tree_->node(shown_).parent);
    // The cursor lands on the folder just left.
    for (int i = 0; i < int(cells_.size()); ++i)
        if (cells_[std::size_t(i)].depth == 0 && cells_[std::size_t(i)].node == left)
            cursor_ = i;
    update();
    return true;
}

// Leaves the cells empty when there is no tree or the folder index is out of range. It emits
// nothing, since a resize also comes through here without a change of folder.
void DiskMapView::lay_out()
{
    cells_.clear();
    if (tree_ && shown_ < tree_->count()) {
        files::MapMetrics metrics;
        // Must stay equal to the height used in label_strip, or names would not fit the band
        // reserved for them.
        metrics.header = fontMetrics().height() + 2;
        cells_ = files::lay_out_map(*tree_, shown_, QRectF(rect()), metrics);
    }
    // Keeps the index within the new list: with 5 cells a cursor of 7 becomes 4, and with none it
    // becomes -1. The cell it then points to may be another one, which is why resizeEvent searches
    // again by node.
    cursor_ = std::min(cursor_, int(cells_.size()) - 1);
    update();
}

void DiskMapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new size can change the number and order of the cells, so the cursor is carried across by
    // node, not by index. It is read before lay_out discards the old cells, and becomes -1 if that
    // node has no top-level cell any more.
    const std::uint32_t on = cursor_ >= 0 ? cells_[std::size_t(cursor_)].node : SizeTree::NONE;
    lay_out();
    cursor_ = -1;
    for (int i = 0; i < int(cells_.size()) && on != SizeTree::NONE; ++i)
        if (cells_[std::size_t(i)].depth == 0 && cells_[std::size_t(i)].node == on)
            cursor_ = i;
}

// QRectF::contains counts the border as inside, so on an edge shared by two neighbours the later
// cell wins.
int DiskMapView::cell_at(const QPointF &point) const
{
    // Children come after their folder: the last rectangle holding the point is the deepest.
    for (int i = int(cells_.size()) - 1; i >= 0; --i)
        if (cells_[std::size_t(i)].rect.contains(point))
            return i;
    return -1;
}

// Needs a tree: tree_ is dereferenced unchecked, and the callers here test it first.
QString DiskMapView::path_text(std::uint32_t node) const
{
    QString text = shown::name(tree_->path(node));
    if (platform::current_os() == platform::Os::Windows)
        text.replace(u'/', u'\\');
    return text;
}

QString DiskMapView::describe(int cell) const
{
    if (!tree_ || cell < 0 || cell >= int(cells_.size()))
        return {};
    // The gathered case is tested first because such a cell stands for several files and its node
    // is the folder holding them, so a path and size taken from the node would describe the
    // folder.
    const MapCell &on = cells_[std::size_t(cell)];
    if (on.gathered)
        return QStringLiteral("%1 petits fichiers — %2")
            .arg(on.gathered_files)
            .arg(task::size_text(on.gathered_bytes));
    return path_text(on.node) + u'\n' + task::size_text(tree_->node(on.node).size);
}

QString DiskMapView::label(int cell) const
{
    if (!tree_ || cell < 0 || cell >= int(cells_.size()) || !cells_[std::size_t(cell)].header)
        return {};
    const std::uint32_t node = cells_[std::size_t(cell)].node;
    const QFontMetrics metrics = fontMetrics();
    const int width = label_strip(cells_[std::size_t(cell)]).width();
    const QString name =
        shown::name(std::filesystem::path(std::filesystem::path::string_type(tree_->name(node))));
    // The name gives way before the size; where even the size has no room, the name alone is
    // shortened. Each name keeps its own direction: a right-to-left name does not carry the size
    // to its left.
    const QString size = QStringLiteral("  ") + task::size_text(tree_->node(node).size);
    // With a strip of 120 pixels and a size text of 50, the name gets 70. If "MMM…" measures 40,
    // that is enough and both are shown; with a size text of 90 only 30 remain, so the size is
    // dropped and the name may use the full 120.
    const int room = width - metrics.horizontalAdvance(size);
    if (room >= metrics.horizontalAdvance(QStringLiteral("MMM…")))
        return shown::isolated(metrics.elidedText(name, Qt::ElideRight, room)) + size;
    return shown::isolated(metrics.elidedText(name, Qt::ElideRight, width));
}

QRect DiskMapView::label_strip(const MapCell &cell) const
{
    const QRect box = snapped(cell.rect);
    // Four pixels are kept free on each side: a box at 10 that is 100 wide gives a strip at 14, 92
    // wide. label measures against this same width, so the text it returns fits what paintEvent
    // draws.
    return QRect(box.left() + 4, box.top() + 1, box.width() - 8, fontMetrics().height() + 2);
}

// Relies on cells being listed with a folder ahead of its contents. For depths 0, 1, 2, 0, 1, cell
// 2 leads back to cell 0 and cell 4 to cell 3.
int DiskMapView::top_cell_of(int cell) const
{
    if (cell < 0)
        return -1;
    // The folder holding a rectangle comes before it, one level up.
    for (int i = cell; i >= 0; --i)
        if (cells_[std::size_t(i)].depth == 0)
            return i;
    return -1;
}

bool DiskMapView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int cell = cell_at(help->pos());
        if (cell < 0) {
            QToolTip::hideText();
            // An ignored help event is passed on by Qt to the parent widget, which may have a
            // tooltip of its own.
            event->ignore();
        } else {
            // The rectangle makes Qt hide the tip once the pointer leaves the cell.
            QToolTip::showText(help->globalPos(), describe(cell), this,
                               snapped(cells_[std::size_t(cell)].rect));
        }
        return true;
    }
    return QWidget::event(event);
}

// Cells are painted in list order, so a folder's background goes down before its contents. The
// outlines of the chosen file and of the cursor follow in later passes, where no fill can cover
// them.
void DiskMapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::PANEL2);
    if (!tree_)
        return;
    const QBrush folder_brush(theme::MAP_FOLDER);
    QBrush family_brushes[files::FAMILY_COUNT];
    QBrush hatch_brushes[files::FAMILY_COUNT];
    for (int f = 0; f < files::FAMILY_COUNT; ++f) {
        family_brushes[f] = QBrush(theme::family_color(files::Family(f)));
        hatch_brushes[f] =
            QBrush(theme::family_color(files::Family(f)).darker(135), Qt::BDiagPattern);
    }
    for (int i = 0; i < int(cells_.size()); ++i) {
        const MapCell &cell = cells_[std::size_t(i)];
        const QRect box = snapped(cell.rect);
        if (!cell.folder) {
            // One pixel of the folder shows between neighbouring files.
            const QRect inside = box.adjusted(0, 0, -1, -1);
            painter.fillRect(inside, family_brushes[int(cell.family)]);
            // Many small files read as a hatched area, not as one large file.
            if (cell.gathered)
                painter.fillRect(inside, hatch_brushes[int(cell.family)]);
            continue;
        }
        painter.fillRect(box, folder_brush);
        painter.setPen(theme::MAP_FRAME);
        // A one-pixel pen makes drawRect cover one pixel more than the given width and height, so
        // the rectangle is reduced by one to keep the frame inside the box.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        if (cell.header) {
            painter.setPen(theme::TEXT);
            painter.drawText(label_strip(cell), Qt::AlignLeft | Qt::AlignVCenter, label(i));
        }
    }
    painter.setBrush(Qt::NoBrush);
    for (const MapCell &cell : cells_) {
        if (!cell.folder && cell.node == chosen_) {
            painter.setPen(QPen(theme::WHITE, 1));
            // Two pixels less, since the file's fill already stops one short of its box: in a box
            // 20 wide the fill covers columns 0 to 18, and so does this outline.
            painter.drawRect(snapped(cell.rect).adjusted(0, 0, -2, -2));
        }
    }
    if (cursor_ >= 0) {
        // The ring stays visible without focus, only muted. QWidget repaints on focus changes by
        // default, so the colour follows.
        QPen ring(hasFocus() ? theme::ACCENT : theme::MUTED, theme::RING_WIDTH);
        ring.setJoinStyle(Qt::MiterJoin);
        painter.setPen(ring);
        painter.drawRect(snapped(cells_[std::size_t(cursor_)].rect).adjusted(1, 1, -2, -2));
    }
}

// The cursor moves to the top-level child even when the click lands deeper, while the chosen file
// is the exact one hit. Clicking a folder or a gathered area moves the cursor but keeps the
// earlier chosen file; a click outside the cells changes nothing.
void DiskMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int cell = cell_at(event->position());
    if (cell < 0)
        return;
    cursor_ = top_cell_of(cell);
    const MapCell &hit = cells_[std::size_t(cell)];
    if (!hit.folder && !hit.gathered) {
        chosen_ = hit.node;
        emit fileChosen(hit.node);
    }
    update();
}

// Qt delivers an ordinary press before the double click, so a file has already been chosen through
// mousePressEvent when it is revealed.
void DiskMapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    open_cell(cell_at(event->position()));
}

void DiskMapView::open_cell(int cell)
{
    if (cell < 0)
        return;
    // A copy, not a reference: show_folder rebuilds cells_ and would leave a reference dangling.
    const MapCell hit = cells_[std::size_t(cell)];
    // Must come before the other cases. A gathered cell is not marked as a folder, so it would
    // otherwise reach revealRequested with its folder's node.
    if (hit.gathered) {
        // The small files of a folder grow apart once it fills the map.
        if (hit.node != shown_)
            show_folder(hit.node);
    } else if (hit.folder) {
        show_folder(hit.node);
    } else {
        emit revealRequested(hit.node);
    }
}

// Keys that have no effect here, such as Enter without a cursor or Backspace at the root, go on to
// QWidget, which lets the parent handle them.
void DiskMapView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        return move_cursor(-1, 0);
    case Qt::Key_Right:
        return move_cursor(1, 0);
    case Qt::Key_Up:
        return move_cursor(0, -1);
    case Qt::Key_Down:
        return move_cursor(0, 1);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (cursor_ >= 0)
            return open_cell(cursor_);
        break;
    case Qt::Key_Backspace:
        if (go_up())
            return;
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

// Expects one of dx and dy to be zero. When nothing lies on the requested side the cursor stays
// put, without wrapping round and without a signal.
void DiskMapView::move_cursor(int dx, int dy)
{
    if (cells_.empty())
        return;
    if (cursor_ < 0) {
        cursor_ = 0; // the largest rectangle
    } else {
        // The nearest rectangle of the same level on that side, straight ahead preferred.
        const QRectF from = cells_[std::size_t(cursor_)].rect;
        const QPointF centre = from.center();
        int best = -1;
        double best_score = std::numeric_limits<double>::infinity();
        for (int i = 0; i < int(cells_.size()); ++i) {
            const MapCell &cell = cells_[std::size_t(i)];
            if (cell.depth != 0 || i == cursor_)
                continue;
            const QRectF &to = cell.rect;
            // ahead is the gap in the direction of travel, aside the gap across it. Cells that
            // overlap across have no gap, so the offset of their centres, divided by 1000, only
            // breaks near ties.
            double ahead = 0, aside = 0;
            if (dx != 0) {
                ahead = dx > 0 ? to.left() - from.right() : from.left() - to.right();
                aside = std::max({0.0, to.top() - from.bottom(), from.top() - to.bottom()});
                if (aside == 0)
                    aside = std::abs(to.center().y() - centre.y()) / 1000;
            } else {
                ahead = dy > 0 ? to.top() - from.bottom() : from.top() - to.bottom();
                aside = std::max({0.0, to.left() - from.right(), from.left() - to.right()});
                if (aside == 0)
                    aside = std::abs(to.center().x() - centre.x()) / 1000;
            }
            // Half a pixel of overlap is tolerated, so that rounding in the layout does not rule
            // out a neighbour that touches.
            if (ahead < -0.5)
                continue;
            // Going right from a 100 by 100 cell at the origin, a touching cell spanning y 0 to 40
            // scores 4 × 0.03 = 0.12 and one spanning 40 to 100 scores 0.08, so the second wins.
            // One starting at y 110 has 10 aside and scores 40. Equal scores keep the earlier
            // cell.
            const double score = std::max(0.0, ahead) + 4 * aside;
            if (score < best_score) {
                best_score = score;
                best = i;
            }
        }
        if (best < 0)
            return;
        cursor_ = best;
    }
    // Reaching a file by key chooses it just as a click does, including on the first key press. A
    // folder or a gathered area leaves the chosen file as it was.
    const MapCell &on = cells_[std::size_t(cursor_)];
    if (!on.folder && !on.gathered) {
        chosen_ = on.node;
        emit fileChosen(on.node);
    }
    update();
}

// ---- the map with its header and legend -------------------------------------------------------

DiskMap::DiskMap(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *top = new QWidget(this);
    auto *row = bare_row(top);
    where = make_label(QString(), top);
    where->setObjectName(QStringLiteral("map_folder"));
    where->setMinimumWidth(1);
    row->addWidget(where, 1);
    row->addSpacing(8);
    // The lambda reads view when the button is clicked, so it does not matter that view is created
    // further down.
    up = make_button(
        QStringLiteral("Remonter"), [this] { view->go_up(); }, top);
    up->setObjectName(QStringLiteral("map_up"));
    up->setEnabled(false);
    row->addWidget(up);
    column->addWidget(top);

    pages_ = new QStackedWidget(this);
    view = new DiskMapView(pages_);
    pages_->addWidget(view);
    LabelOptions muted;
    muted.color = theme::MUTED;
    muted.background = theme::PANEL2;
    muted.alignment = Qt::AlignCenter;
    empty = make_label(QStringLiteral("Dossier vide."), pages_, muted);
    empty->setObjectName(QStringLiteral("map_empty"));
    pages_->addWidget(empty);
    column->addWidget(pages_, 1);

    // One wrapping line of entries, each a swatch and its text kept together.
    legend = make_label(QString(), this);
    legend->setObjectName(QStringLiteral("map_legend"));
    legend->setTextFormat(Qt::RichText);
    legend->setWordWrap(true);
    column->addWidget(legend);

    connect(view, &DiskMapView::levelShown, this, &DiskMap::refresh);
}

// No direct call to refresh: the view emits levelShown while taking the tree, and that signal runs
// it.
void DiskMap::set_tree(std::shared_ptr<const files::SizeTree> tree)
{
    view->set_tree(std::move(tree));
}

// Also runs with a null tree: the path and legend are emptied, the button is disabled and the
// blank map page stays in front.
void DiskMap::refresh()
{
    const auto &tree = view->tree();
    up->setEnabled(tree && view->shown() != SizeTree::ROOT);
    where->setText(tree ? QStringLiteral("Dossier : ") + view->path_text(view->shown())
                        : QString());
    // Judged by size, not by number of files. A folder with three empty files has size 0 and shows
    // "3 fichier(s) vide(s)" in place of the map, and the legend then leaves that count out.
    const bool nothing = tree && tree->node(view->shown()).size == 0;
    const std::uint64_t empty_files = tree ? tree->totals(view->shown()).empty_files : 0;
    const QString empty_text = QStringLiteral("%1 fichier(s) vide(s)").arg(empty_files);
    // "Dossier vide." is for a folder without a file; empty files are said, and counted.
    empty->setText(empty_files ? empty_text : QStringLiteral("Dossier vide."));
    // The cast gives both branches of the conditional one common pointer type.
    pages_->setCurrentWidget(nothing ? static_cast<QWidget *>(empty) : view);

    QStringList entries;
    if (tree) {
        const auto totals = files::family_totals(*tree, view->shown());
        std::vector<int> order;
        for (int f = 0; f < files::FAMILY_COUNT; ++f)
            if (totals[std::size_t(f)])
                order.push_back(f);
        // Largest total first; the stable sort keeps families with equal totals in enum order.
        std::stable_sort(order.begin(), order.end(), [&totals](int a, int b) {
            return totals[std::size_t(a)] > totals[std::size_t(b)];
        });
        for (const int f : order) {
            const QString text = files::family_name(files::Family(f)) + u' ' +
                                 task::size_text(totals[std::size_t(f)]);
            // The text is escaped before its spaces become &nbsp;, otherwise the ampersands of
            // those entities would be escaped too. Passing both values to one arg call keeps a
            // percent sign in the first from being read as a marker.
            entries.append(QStringLiteral("<span style=\"color: %1\">&#9632;</span>&nbsp;%2")
                               .arg(theme::css(theme::family_color(files::Family(f))),
                                    text.toHtmlEscaped().replace(u' ', QStringLiteral("&nbsp;"))));
        }
        // Files that take no room have no rectangle: the legend says they are there.
        if (empty_files && !nothing)
            entries.append(QString(empty_text).replace(u' ', QStringLiteral("&nbsp;")));
    }
    // The ordinary space ending the separator is where a line may wrap; the spaces inside an entry
    // are non-breaking.
    legend->setText(entries.join(QStringLiteral("&nbsp;&nbsp;&nbsp; ")));
}
