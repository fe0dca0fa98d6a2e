/*
 * Tests a host with a single ping run or follows it with repeated probes, shown as a log, a graph
 * and statistics. Both begin with checked_host() and do their slow part in a worker. A following
 * goes from follow() through the name lookup to resolved(), which starts the probe whose signals
 * feed add_probe(), until end_following(). The two share the output area, so `generation`, raised
 * whenever a following starts or ends, lets a late worker result see that it is out of date.
 */
#include "tools/system/network_tool.h"

#include "common/csv_file.h"
#include "common/failure.h"
#include "tools/system/ping_csv.h"
#include "tools/system/ping_graph.h"
#include "ui/dialogs.h"
#include "ui/history_record.h"
#include "ui/keyboard.h"
#include "ui/worker.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// Takes the defaults of Outside for the system, the time limit and the probe seam.
NetworkTool::NetworkTool(QWidget *master) : NetworkTool(master, Outside{})
{
}

NetworkTool::NetworkTool(QWidget *master, Outside outside)
    : ToolWindow(master, QStringLiteral("Test réseau (Ping)"), QStringLiteral("760x520")),
      os(outside.os), limit(outside.limit), seam(std::move(outside.seam))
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
    // Creates the follow and export buttons, which the tab order at the end of this constructor
    // needs.
    build_monitor_buttons(row);
    content->addWidget(row);
    build_monitor_panel();

    output = text_area(QStringLiteral("output"), QStringLiteral("Résultat du test"),
                       theme::font(theme::MONO_FAMILY, 10));
    output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->addSpacing(15);
    keyboard::tab_leaves(output);
    content->addWidget(output, 1);

    setTabOrder(host, test_button);
    setTabOrder(test_button, follow_button);
    setTabOrder(follow_button, export_button);
    setTabOrder(export_button, output);
}

NetworkTool::~NetworkTool()
{
    // Covers a window destroyed without a close event. The check matters: after closeEvent() the
    // following has already ended, and ending it again would record it twice.
    if (is_following)
        end_following();
}

void NetworkTool::closeEvent(QCloseEvent *event)
{
    if (is_following)
        end_following();
    ToolWindow::closeEvent(event);
}

void NetworkTool::build_monitor_buttons(QWidget *row)
{
    // Relies on `row` having a horizontal layout, as bare_row() gives it in the constructor; the
    // cast does not check.
    auto *row_layout = static_cast<QHBoxLayout *>(row->layout());
    follow_button = button(
        QStringLiteral("Suivre"), [this] { follow(); }, row, theme::SUCCESS);
    follow_button->setObjectName(QStringLiteral("follow"));
    // Wide enough for "Arrêter" too, so the row keeps its place when the text changes.
    const QFontMetrics metrics(follow_button->font());
    // Adds the difference between the two texts to the natural width, never less than zero. If
    // "Suivre" measures 40 px, "Arrêter" 46 and the button 70, the minimum becomes 76.
    follow_button->setMinimumWidth(
        follow_button->sizeHint().width() +
        std::max(0, metrics.horizontalAdvance(QStringLiteral("Arrêter")) -
                        metrics.horizontalAdvance(follow_button->text())));
    row_layout->addSpacing(6);
    row_layout->addWidget(follow_button);
    export_button = button(
        QStringLiteral("Exporter…"), [this] { export_probes(); }, row);
    export_button->setObjectName(QStringLiteral("export"));
    // Nothing to export yet: add_probe() enables it with the first probe.
    export_button->setEnabled(false);
    row_layout->addSpacing(6);
    row_layout->addWidget(export_button);
}

void NetworkTool::build_monitor_panel()
{
    monitor_panel = new QWidget(container);
    monitor_panel->setObjectName(QStringLiteral("monitor"));
    auto *layout = new QVBoxLayout(monitor_panel);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(6);
    graph = new PingGraph(monitor_panel);
    graph->setObjectName(QStringLiteral("graph"));
    layout->addWidget(graph);
    LabelOptions muted;
    muted.color = theme::MUTED;
    muted.font = theme::font(theme::UI_FAMILY, 9);
    statistics_label = label(QString(), monitor_panel, muted);
    statistics_label->setObjectName(QStringLiteral("statistics"));
    layout->addWidget(statistics_label);
    // Stays hidden until follow() has something to show in it, so a plain test leaves the room to
    // the output.
    monitor_panel->hide();
    content->addWidget(monitor_panel);
}

void NetworkTool::follow()
{
    // The same button starts and stops: a press while following means "Arrêter".
    if (is_following) {
        end_following();
        return;
    }
    if (host->text().trimmed().isEmpty()) {
        // Said on the monitor's own line; "Tester" stays silent about an empty host.
        statistics_label->setText(QStringLiteral("Saisissez une adresse ou un nom d’hôte."));
        monitor_panel->show();
        return;
    }
    // The empty case was handled above, so no value here means the host was refused and the user
    // already warned.
    const auto checked = checked_host();
    if (!checked)
        return;
    const QString target = *checked;
    is_following = true;
    // Marks this following. If it takes 5 and the user stops before the name is found,
    // end_following() moves on to 6 and the lookup's answer, still carrying 5, is ignored. A test
    // under way goes stale the same way and leaves the output alone.
    const int current = ++generation;
    followed_host = target;
    // The previous probes stay available for export until this point; the export button goes off
    // with them a few lines below.
    followed.clear();
    graph->clear();
    statistics_label->setText(ping_monitor::statistics_text({}));
    monitor_panel->show();
    export_button->setEnabled(false);
    follow_button->setText(QStringLiteral("Arrêter"));
    output->clear();
    // The name is looked up once, off the UI thread; the probes then go to that address.
    run_worker(this,
               Worker<ping_monitor::Resolved>{
                   .work = [target, resolve = seam.resolve](
                               const task::Control &) { return resolve(target); },
                   .done = [this, current](
                               const ping_monitor::Resolved &found) { resolved(current, found); },
                   .failed =
                       [this, current](const QString &) {
                           // A failed lookup ends the following it belongs to, not one started
                           // since.
                           if (current == generation && is_following)
                               end_following();
                       },
               });
}

void NetworkTool::resolved(int current, const ping_monitor::Resolved &target)
{
    // The following may have been stopped, or replaced by another, while the name was being looked
    // up.
    if (current != generation || !is_following)
        return;
    if (!target.error.isEmpty()) {
        append_log(QStringLiteral("Impossible de trouver l’adresse de %1 : %2")
                       .arg(followed_host, target.error));
        // No probe has been stored at this point, so this ends without a history entry.
        end_following();
        return;
    }
    append_log(ping_monitor::first_line(followed_host, target.address));
    // The connections come after the start, so a signal emitted inside start() itself would not be
    // heard.
    running = seam.start(target);
    connect(running.get(), &ping_monitor::PingProbe::answered, this,
            [this](double ms) { add_probe(ms); });
    // A lost probe is passed on as an empty value, so it counts in the statistics and the export
    // like an answered one.
    connect(running.get(), &ping_monitor::PingProbe::lost, this,
            [this] { add_probe(std::nullopt); });
    connect(running.get(), &ping_monitor::PingProbe::ended, this, [this](const QString &why) {
        // The probe is inside its own signal here: it goes at the next turn, heard no more.
        ping_monitor::PingProbe *ended = running.release();
        // After release(), `running` is null and the reset() in end_following() deletes nothing.
        // Left in place, the probe would be destroyed there while still emitting this signal.
        ended->disconnect(this);
        ended->deleteLater();
        append_log(why);
        end_following();
    });
}

void NetworkTool::add_probe(std::optional<double> ms)
{
    const ping_monitor::Probe probe{QDateTime::currentDateTime(), ms};
    followed.push_back(probe);
    graph->add(probe);
    // Computed again from the whole list at each probe, not kept as running totals.
    statistics_label->setText(ping_monitor::statistics_text(ping_monitor::statistics(followed)));
    append_log(ping_monitor::probe_line(probe));
    export_button->setEnabled(true);
}

// Callers check is_following first. The probes are kept so they can still be exported, which means
// that a second call would record the same following again.
void NetworkTool::end_following()
{
    // Destroys the probe, so no more answers come in; does nothing when the lookup had not
    // finished or the probe ended by itself.
    running.reset();
    is_following = false;
    // Makes a lookup still under way out of date.
    ++generation;
    follow_button->setText(QStringLiteral("Suivre"));
    // A following stopped before its first probe leaves no trace in the history.
    if (!followed.empty())
        record_history(
            QStringLiteral("Ping"),
            ping_monitor::history_detail(followed_host, ping_monitor::statistics(followed)));
}

void NetworkTool::append_log(const QString &line)
{
    output->appendPlainText(line);
}

void NetworkTool::export_probes()
{
    if (followed.empty())
        return;
    // No path means the dialog was cancelled, so nothing is written and no message appears.
    const auto path = dialogs::choose_save_file(this, QStringLiteral("ping.csv"));
    if (!path)
        return;
    // A copy: the probes that come in while the file is written wait for the next export.
    const std::vector<ping_monitor::Probe> rows = followed;
    std::size_t next = 0;
    const auto failure =
        csv::save(*path, ping_monitor::csv_header(), [&rows, &next](QByteArray &out) {
            // csv::save() calls this for one row at a time until it returns false: two probes give
            // true, true, then false. The lambda holds references to `rows` and `next`, which live
            // until save() has returned.
            if (next >= rows.size())
                return false;
            ping_monitor::append_csv_row(out, rows[next++]);
            return true;
        });
    if (failure)
        dialogs::error(this, failure::error_text(*failure));
}

std::optional<QString> NetworkTool::checked_host()
{
    // Spaces around the host are dropped here, so callers must use the returned text and not the
    // field's. An empty host gives no value and no message.
    const QString target = host->text().trimmed();
    if (target.isEmpty())
        return std::nullopt;
    // A host read as an option would change what ping does: refused before anything starts.
    if (const auto prefix = ping::option_prefix(target, os)) {
        dialogs::warning(this, ping::refused_text(*prefix));
        return std::nullopt;
    }
    return target;
}

void NetworkTool::run()
{
    const auto checked = checked_host();
    if (!checked)
        return;
    const QString target = *checked;
    // The output area is the test's from here: a following under way ends first, as "Arrêter"
    // ends it, and one started before the result comes keeps its lines (the test is still
    // recorded).
    if (is_following)
        end_following();
    // Read after end_following(), which raises the counter: read before it, the test would find
    // itself out of date and drop its own result. The test does not raise the counter itself.
    const int current = generation;
    output->setPlainText(QStringLiteral("Test en cours…"));
    // Noted now because the result comes later, when the way the button was pressed can no longer
    // be asked.
    const bool from_keyboard = keyboard::key_started(test_button);
    run_worker(
        this, Worker<QString>{
                  .work = [target, os = os, limit = limit](
                              const task::Control &) { return work(target, os, limit); },
                  .done =
                      [this, from_keyboard, current](const QString &result) {
                          // A following started or ended since then, and the output area is no
                          // longer this test's.
                          if (current != generation)
                              return;
                          output->setPlainText(result);
                          keyboard::announce(output);
                          // Focus moves to the result for a test started from the keyboard; after
                          // a mouse click it stays where it is.
                          if (from_keyboard)
                              output->setFocus(Qt::OtherFocusReason);
                      },
                  .after_post =
                      [target](const QString &) { record_history(QStringLiteral("Ping"), target); },
                  .failed =
                      [this, current](const QString &) {
                          // Removes "Test en cours…", unless a following has taken over the output
                          // and its lines must stay.
                          if (current == generation)
                              output->clear();
                      },
              });
}

// Runs off the UI thread, so it must not touch widgets. It gets the host, system and limit as
// values, and the lambda calling it does not capture the window.
QString NetworkTool::work(const QString &host, platform::Os os, std::chrono::milliseconds limit)
{
    return ping::test_host(host, os, limit);
}
