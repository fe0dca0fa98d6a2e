#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QDropEvent;
class QWidget;

// Files and folders dropped from the file manager onto a window or one of its fields. A drag
// whose paths are not all of the wanted kind, or not as many as wanted, is refused while it
// moves over the target, so the cursor says no and nothing is applied; a drag that carries no
// file (plain text) is left to the widget.
class FileDrop final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileDrop)

public:
    enum class Kind { File, Folder };

    FileDrop(QWidget *target, Kind kind, int minimum, int maximum);

    // Whether the window takes a drop now (not while its work runs); unset: always.
    void set_accepting(std::function<bool()> accepting);

    // Also watches `widget` (a field inside the target that would take the drop as text).
    void watch(QWidget *widget);

    // The local paths of a drag when they are `minimum` to `maximum` existing entries of
    // `kind`, else none.
    static QStringList paths_of(const QDropEvent &event, Kind kind, int minimum, int maximum);

signals:
    // The local paths, in native form.
    void dropped(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Kind kind_;
    int minimum_;
    int maximum_;
    std::function<bool()> accepting_;
};
