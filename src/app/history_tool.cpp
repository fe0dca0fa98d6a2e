/*
 * Fills a three-column list once, in the constructor, from the entries load_history() returns, and
 * empties it again when clear() has erased the stored history. Nothing reloads the rows in
 * between, so they stay a snapshot for the life of the window.
 */
#include "app/history_tool.h"

#include "common/shown_name.h"
#include "store/history.h"
#include "ui/dialogs.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A member's text; values that are not text (a hand-edited file) show as their JSON.
QString cell_text(const store::Json &element, const char *key)
{
    // An element that is not an object gives an empty cell, which leaves the caller free to put
    // its whole content in the detail column.
    if (!element.is_object())
        return QString();
    const auto member = element.find(key);
    if (member == element.end())
        return QString();
    if (member->is_string())
        return QString::fromStdString(member->get<std::string>());
    // The indent of -1 keeps nested values on one line: a number 42 shows as 42, a null as null.
    // With the default strict handler, invalid UTF-8 would throw; here it becomes a replacement
    // character.
    return QString::fromStdString(
        member->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace

HistoryTool::HistoryTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Historique des opérations"), QStringLiteral("860x590"))
{
    tree = new QTreeWidget(container);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setAccessibleName(QStringLiteral("Historique des opérations"));
    tree->setColumnCount(3);
    tree->setHeaderLabels(
        {QStringLiteral("Date"), QStringLiteral("Outil"), QStringLiteral("Détail")});
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Otherwise the last column would stretch to the edge and ignore its 480 pixels; the three
    // widths add up to 790.
    tree->header()->setStretchLastSection(false);
    tree->setColumnWidth(0, 150);
    tree->setColumnWidth(1, 160);
    tree->setColumnWidth(2, 480);
    theme::focus_ring(tree);
    content->addWidget(tree, 1);

    QList<QTreeWidgetItem *> rows;
    for (const store::Json &element : load_history()) {
        QString detail = cell_text(element, "detail");
        if (!element.is_object()) // not an entry at all: show what it holds
            detail = QString::fromStdString(
                element.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        rows.append(new QTreeWidgetItem(QStringList{
            cell_text(element, "date"), cell_text(element, "outil"), shown::name(detail)}));
    }
    // The items were created without a parent; from here the tree owns and deletes them.
    tree->addTopLevelItems(rows);

    QPushButton *clear_button = button(
        QStringLiteral("Effacer l'historique"), [this] { clear(); }, container, theme::DANGER);
    clear_button->setObjectName(QStringLiteral("clear"));
    content->addSpacing(10);
    content->addWidget(clear_button, 0, Qt::AlignRight);
}

void HistoryTool::clear()
{
    if (!dialogs::ask_yes_no(this, QStringLiteral("Effacer tout l'historique ?"),
                             dialogs::Default::No))
        return;
    clear_history(); // a failed write ends the handler here: the rows stay
    // Deletes the rows but keeps the column headers.
    tree->clear();
}
