/*
 * Builds the fingerprint window from three panels that share one output and one summary line. The
 * constructor has the panels add their widgets, then attaches each of them through a
 * HashPanelShare whose callbacks lead back here. Through these a panel can ask whether a work is
 * running in any of the three, and have the results shown so far dropped. The public actions go
 * straight to the file panel.
 */
#include "tools/security/fingerprint/hash_tool.h"

#include "tools/security/fingerprint/file_hash_panel.h"
#include "tools/security/fingerprint/folder_hash_panel.h"
#include "tools/security/fingerprint/hash_panel.h"
#include "tools/security/fingerprint/list_check_panel.h"
#include "ui/keyboard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

HashTool::HashTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Empreinte de fichier (SHA-256 / MD5)")),
      file_panel(new FileHashPanel(this)), folder_panel(new FolderHashPanel(this)),
      list_panel(new ListCheckPanel(this))
{
    // Each panel builds its rows where they go, in reading order: assistive technologies list a
    // window's widgets in the order they were made.
    QList<QWidget *> tab_chain = file_panel->add_path_row(content);
    content->addSpacing(16);
    auto *actions = new QWidget(container);
    auto *actions_layout = bare_row(actions, 0);
    tab_chain << file_panel->add_button(actions_layout)
              << folder_panel->add_hash_button(actions_layout)
              << list_panel->add_button(actions_layout)
              << folder_panel->add_save_button(actions_layout);
    actions_layout->addStretch(1);
    content->addWidget(actions);
    content->addSpacing(16);

    auto *output = text_area(QStringLiteral("output"), QStringLiteral("Résultat de l’empreinte"),
                             theme::font(theme::MONO_FAMILY, 10));
    output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    output->setWordWrapMode(QTextOption::WordWrap);
    content->addWidget(output, 1);
    tab_chain << output << file_panel->add_check_rows(content);
    // Links neighbours pair by pair: for A, B, C it sets A before B, then B before C. The list's
    // order is therefore the Tab order.
    for (qsizetype i = 1; i < tab_chain.size(); ++i)
        setTabOrder(tab_chain[i - 1], tab_chain[i]);
    keyboard::tab_leaves(output);

    // The callbacks look at the members when called, not now. `list_summary` and the list panel's
    // work do not exist yet, so neither callback may run before the constructor has finished.
    HashPanelShare share{
        .output = output,
        .busy = [this] { return busy(); },
        .forget_results = [this] { forget_results(); },
    };
    // Each work's progress bar goes right under the output as the work is attached.
    file_panel->attach(share);

    // The verdict of a checked list, under the output; there only once a list was checked.
    LabelOptions bold;
    bold.font = theme::font(theme::TITLE_FAMILY, 10);
    list_summary = label(QString(), container, bold);
    list_summary->setObjectName(QStringLiteral("list_summary"));
    list_summary->setWordWrap(true);
    list_summary->setContentsMargins(0, 6, 0, 0);
    list_summary->hide();
    // Placed by the output's own index, so the line comes directly under it, ahead of whatever was
    // inserted there before.
    content->insertWidget(content->indexOf(output) + 1, list_summary);
    list_panel->add_signature_note(content, content->indexOf(list_summary) + 1);

    share.summary = list_summary;
    folder_panel->attach(share);
    list_panel->attach(share);
}

void HashTool::choose()
{
    file_panel->choose();
}

void HashTool::calculate()
{
    file_panel->calculate();
}

bool HashTool::busy() const
{
    return file_panel->running() || folder_panel->running() || list_panel->running();
}

void HashTool::forget_results()
{
    folder_panel->forget_hashes();
    list_summary->clear();
    list_summary->hide();
    list_panel->forget_signature();
    file_panel->forget_fingerprint();
}
