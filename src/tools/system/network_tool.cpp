#include "tools/system/network_tool.h"

#include "ui/dialogs.h"
#include "ui/history_record.h"
#include "ui/keyboard.h"
#include "ui/worker.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

NetworkTool::NetworkTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Test réseau (Ping)"), QStringLiteral("760x520"))
{
    auto *row = new QWidget(container);
    auto *row_layout = bare_row(row);

    host = entry(QStringLiteral("host"), QStringLiteral("Hôte à tester"), 9, row,
                 theme::font(theme::UI_FAMILY, 11));
    host->setText(DEFAULT_HOST);
    row_layout->addWidget(host, 1);
    row_layout->addSpacing(10);

    test_button = button(
        QStringLiteral("Tester"), [this] { run(); }, row);
    test_button->setObjectName(QStringLiteral("test"));
    keyboard::enter_presses({host}, test_button);
    row_layout->addWidget(test_button);
    content->addWidget(row);

    output = text_area(QStringLiteral("output"), QStringLiteral("Résultat du test"),
                       theme::font(theme::MONO_FAMILY, 10));
    output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->addSpacing(15);
    keyboard::tab_leaves(output);
    content->addWidget(output, 1);

    setTabOrder(host, test_button);
    setTabOrder(test_button, output);
}

void NetworkTool::run()
{
    const QString target = host->text().trimmed();
    if (target.isEmpty())
        return;
    // A host read as an option would change what ping does: refused before anything starts.
    if (const auto prefix = ping::option_prefix(target, os)) {
        dialogs::warning(this, ping::refused_text(*prefix));
        return;
    }
    output->setPlainText(QStringLiteral("Test en cours…"));
    const bool from_keyboard = keyboard::key_started(test_button);
    run_worker(
        this, Worker<QString>{
                  .work = [target, os = os, limit = limit](
                              const task::Control &) { return work(target, os, limit); },
                  .done =
                      [this, from_keyboard](const QString &result) {
                          output->setPlainText(result);
                          keyboard::announce(output);
                          if (from_keyboard)
                              output->setFocus(Qt::OtherFocusReason);
                      },
                  .after_post =
                      [target](const QString &) { record_history(QStringLiteral("Ping"), target); },
                  .failed = [this](const QString &) { output->clear(); },
              });
}

QString NetworkTool::work(const QString &host, platform::Os os, std::chrono::milliseconds limit)
{
    return ping::test_host(host, os, limit);
}
