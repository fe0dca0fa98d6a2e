/*
 * Filters the drag events of a target widget, and of further widgets passed to watch, and turns a
 * fitting drop into the dropped signal. The event filter puts the data through paths_of on enter,
 * move and drop alike, so one set of rules judges a drag at each stage. A drag that carries URLs
 * is consumed whether it is taken or refused; one without them goes on to the widget.
 */
#include "ui/file_drop.h"

#include "common/paths.h"
#include "ui/tool_window.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

FileDrop::FileDrop(QWidget *target, Kind kind, int minimum, int maximum)
    : QObject(target), kind_(kind), minimum_(minimum), maximum_(maximum)
{
    watch(target);
}

void FileDrop::set_accepting(std::function<bool()> accepting)
{
    accepting_ = std::move(accepting);
}

void FileDrop::watch(QWidget *widget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
    // Text areas and lists take their drags in their viewport.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
        area->viewport()->setAcceptDrops(true);
        area->viewport()->installEventFilter(this);
    }
}

QStringList FileDrop::paths_of(const QDropEvent &event, Kind kind, int minimum, int maximum)
{
    const QMimeData *data = event.mimeData();
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    // With a minimum and maximum of 1, two dropped files give an empty list, not the first of
    // them.
    if (urls.size() < minimum || urls.size() > maximum)
        return {};
    QStringList paths;
    for (const QUrl &url : urls) {
        const QString local = url.isLocalFile() ? url.toLocalFile() : QString();
        if (local.isEmpty()) // the empty text would name the working directory
            return {};
        const auto path = paths::field_path(local);
        // One missing entry, or one of the other kind, refuses the whole drag.
        if (kind == Kind::File ? !paths::is_regular_file(path) : !paths::is_folder(path))
            return {};
        paths.append(QDir::toNativeSeparators(local));
    }
    return paths;
}

bool FileDrop::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls())
            return false; // plain text: the field's own business
        const QStringList paths = paths_of(*drop, kind_, minimum_, maximum_);
        // A move would let the file manager delete what was dropped: only a copy or a link.
        const Qt::DropAction action = drop->possibleActions() & Qt::CopyAction   ? Qt::CopyAction
                                      : drop->possibleActions() & Qt::LinkAction ? Qt::LinkAction
                                                                                 : Qt::IgnoreAction;
        if (paths.isEmpty() || action == Qt::IgnoreAction || (accepting_ && !accepting_())) {
            drop->ignore();
            // Consumed although refused: passed on, the event could still be taken by a text
            // field, which would insert the URL.
            return true;
        }
        drop->setDropAction(action);
        // Plain accept keeps the action set above; acceptProposedAction would bring back the
        // proposed one, which may be a move.
        drop->accept();
        if (event->type() == QEvent::Drop)
            run_guarded([this, &paths] { emit dropped(paths); });
        return true;
    }
    default:
        return false;
    }
}
