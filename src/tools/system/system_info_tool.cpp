/*
 * Shows the system sheet in a text area and puts that area's content on the clipboard on request.
 * The constructor builds the widgets, then calls refresh() to fill the area and record the
 * consultation. copy() reads the area rather than composing the sheet again.
 */
#include "tools/system/system_info_tool.h"

#include "platform/host.h"
#include "store/app_paths.h"
#include "tools/system/system_info.h"
#include "ui/dialogs.h"
#include "ui/history_record.h"
#include "ui/keyboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The area's text character for character: toPlainText() would turn no-break spaces into
// spaces; only the separator Qt puts between blocks is mapped back to a line feed.
QString area_text(const QPlainTextEdit *area)
{
    QString text = area->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

} // namespace

SystemInfoTool::SystemInfoTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Informations système"), QStringLiteral("780x570"))
{
    output = text_area(QStringLiteral("output"), QStringLiteral("Informations système"),
                       theme::font(theme::MONO_FAMILY, 10));
    output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keyboard::ctrl_tab_leaves(output);
    output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->addWidget(output, 1);

    copy_button = button(QStringLiteral("Copier"), [this] { copy(); });
    copy_button->setObjectName(QStringLiteral("copy"));
    content->addSpacing(10);
    content->addWidget(copy_button, 0, Qt::AlignRight);

    setTabOrder(output, copy_button);
    // Has to come after the widgets are built, because refresh() writes straight into `output`.
    run_guarded([this] { refresh(); });
}

void SystemInfoTool::refresh()
{
    const QString sheet = system_info::compose(platform::current_os(), platform::host_facts(), ROOT,
                                               platform::total_physical_memory());
    // Inserting through a cursor keeps the document's undo history, which setPlainText() would
    // clear.
    QTextCursor start(output->document());
    start.movePosition(QTextCursor::Start);
    start.insertText(sheet);
    // Reached only once the sheet is in the area: an exception while composing leaves no history
    // entry.
    record_history(QStringLiteral("Système"), QStringLiteral("Consultation"));
}

void SystemInfoTool::copy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(area_text(output));
    // The clipboard is already filled when the message opens.
    dialogs::info(this, QStringLiteral("Informations copiées."));
}
