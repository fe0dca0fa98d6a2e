/*
 * Shows one row per maintenance command, each with a title, a description and a "Lancer" button.
 * The rows come from maintenance::commands(), and each button passes its row's arguments to
 * launch(), which checks the system, asks for confirmation, starts the process and then records
 * it.
 */
#include "tools/system/maintenance_tool.h"

#include "platform/process.h"
#include "tools/system/maintenance.h"
#include "ui/dialogs.h"
#include "ui/history_record.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Uses the current system, the default in Outside.
MaintenanceTool::MaintenanceTool(QWidget *master) : MaintenanceTool(master, Outside{})
{
}

MaintenanceTool::MaintenanceTool(QWidget *master, Outside outside)
    : ToolWindow(master, QStringLiteral("Maintenance Windows"), QStringLiteral("760x520")),
      os(outside.os)
{
    LabelOptions intro = LabelOptions::muted();
    intro.wrap_length = 690;
    QLabel *explanation =
        label(QStringLiteral("Ces commandes utilisent les outils intégrés à Windows. "
                             "Une confirmation est demandée avant chaque lancement."),
              nullptr, intro);
    // No alignment flag: a wrapped label given one falls back to a narrow guess of its width.
    content->addWidget(explanation);
    content->addSpacing(18);

    QWidget *previous = nullptr;
    int index = 0;
    for (const maintenance::Command &command : maintenance::commands()) {
        auto *row = new QWidget(container);
        // Numbered from 1: the first row is "row1", and its button below, using the same index,
        // "launch1".
        row->setObjectName(QStringLiteral("row%1").arg(++index));
        QPalette palette = row->palette();
        palette.setColor(QPalette::Window, theme::PANEL);
        row->setPalette(palette);
        // A plain child widget does not paint its palette's background by default; without this
        // the panel colour would not show.
        row->setAutoFillBackground(true);
        auto *row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(0, 0, 12, 0);
        row_layout->setSpacing(0);

        auto *text = new QWidget(row);
        auto *text_layout = new QVBoxLayout(text);
        text_layout->setContentsMargins(12, 10, 12, 10);
        text_layout->setSpacing(0);
        LabelOptions title_options;
        title_options.background = theme::PANEL;
        title_options.font = theme::font(theme::TITLE_FAMILY, 10);
        text_layout->addWidget(label(command.title, text, title_options), 0, Qt::AlignLeft);
        LabelOptions description_options = LabelOptions::muted();
        description_options.background = theme::PANEL;
        text_layout->addWidget(label(command.description, text, description_options), 0,
                               Qt::AlignLeft);
        // The text takes the spare width, which pushes the buttons to the right edge whatever the
        // length of the titles.
        row_layout->addWidget(text, 1);
        row_layout->addSpacing(12);

        QPushButton *start = button(
            QStringLiteral("Lancer"),
            [this, arguments = command.arguments, title = command.title] {
                launch(arguments, title);
            },
            row, theme::WARNING);
        start->setObjectName(QStringLiteral("launch%1").arg(index));
        start->setAccessibleName(QStringLiteral("Lancer : %1").arg(command.title));
        start->setAccessibleDescription(command.title);
        row_layout->addWidget(start);

        content->addSpacing(5);
        content->addWidget(row);
        content->addSpacing(5);
        // Links each button to the one before it, so Tab goes down the rows; the first has nothing
        // to link to.
        if (previous)
            setTabOrder(previous, start);
        previous = start;
    }
    content->addStretch(1);
}

void MaintenanceTool::launch(const QStringList &cmd, const QString &title)
{
    // Checked before the question, so that nobody is asked to confirm a command that cannot run
    // here.
    if (os != platform::Os::Windows) {
        dialogs::info(this, maintenance::UNAVAILABLE_TEXT);
        return;
    }
    if (!dialogs::ask_yes_no(this, maintenance::question_text(title)))
        return;
    // A value here is the system's error message; no value means the start succeeded. What is
    // started is PowerShell, which then asks for elevation, so success says nothing about the
    // command's own outcome.
    if (const auto failure =
            platform::processes().start_detached(maintenance::launch_arguments(cmd))) {
        dialogs::error(this, maintenance::start_failure_text(*failure));
        return;
    }
    // Reached after a confirmed and successful start: a refusal or a failure leaves no entry.
    record_history(QStringLiteral("Maintenance"), title);
}
