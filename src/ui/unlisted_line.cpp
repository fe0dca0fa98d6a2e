/*
 * Builds a one-line summary and a tool tip from a list of folders in show_folders, leaves the
 * whole summary as QLabel's text, and cuts only a copy of it in paintEvent, so that a resize needs
 * no new text.
 */
#include "ui/unlisted_line.h"

#include "common/shown_name.h"
#include "ui/theme.h"
#include "ui/tool_window.h"

#include <QPainter>
#include <QStringList>
#include <QStyle>

namespace {

QString shown_path(std::filesystem::path path)
{
    return shown::name(path.make_preferred());
}

} // namespace

UnlistedLine::UnlistedLine(QWidget *parent) : QLabel(parent)
{
    style_label(this, LabelOptions::muted());
    setObjectName(QStringLiteral("unlisted"));
    hide();
}

void UnlistedLine::show_folders(const std::vector<std::filesystem::path> &folders)
{
    folders_ = folders;
    if (folders.empty()) {
        clear();
        setToolTip(QString());
        hide();
        return;
    }
    QString text = QStringLiteral("%1 dossier(s) illisible(s) ignoré(s) : %2")
                       .arg(folders.size())
                       .arg(shown_path(folders.front()));
    if (folders.size() > 1)
        text += QStringLiteral(" …");
    setText(text);
    QStringList named;
    // With 101 folders the tool tip gets 100 paths, then a line holding only the ellipsis.
    for (std::size_t i = 0; i < folders.size() && i < TOOLTIP_FOLDERS; ++i)
        named << shown_path(folders[i]);
    if (folders.size() > TOOLTIP_FOLDERS)
        named << QStringLiteral("…");
    setToolTip(named.join(u'\n'));
    show();
}

QSize UnlistedLine::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout narrow the line below its text; the height stays QLabel's
    // own.
    return {0, QLabel::minimumSizeHint().height()};
}

void UnlistedLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}
