#include "tools/security/hash_tool.h"

#include "common/paths.h"
#include "tools/security/fingerprint.h"
#include "ui/dialogs.h"
#include "ui/file_drop.h"
#include "ui/history_record.h"
#include "ui/long_work.h"
#include "ui/worker.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using fingerprint::Fingerprint;

HashTool::HashTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Empreinte de fichier (SHA-256 / MD5)"))
{
    auto *row = new QWidget(container);
    auto *row_layout = bare_row(row);
    path = entry(QStringLiteral("path"), QStringLiteral("Chemin du fichier"), 9, row,
                 theme::font(theme::UI_FAMILY, 10));
    row_layout->addWidget(path, 1);
    row_layout->addSpacing(10);
    QPushButton *choose_button = button(
        QStringLiteral("Choisir"), [this] { choose(); }, row);
    choose_button->setObjectName(QStringLiteral("choose"));
    row_layout->addWidget(choose_button);
    content->addWidget(row);

    content->addSpacing(16);
    QPushButton *calculate_button = button(QStringLiteral("Calculer"), [this] { calculate(); });
    calculate_button->setObjectName(QStringLiteral("calculate"));
    content->addWidget(calculate_button, 0, Qt::AlignLeft);
    content->addSpacing(16);

    output = text_area(QStringLiteral("output"), QStringLiteral("Résultat de l’empreinte"),
                       theme::font(theme::MONO_FAMILY, 10));
    output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    output->setWordWrapMode(QTextOption::WordWrap);
    content->addWidget(output, 1);

    setTabOrder(path, choose_button);
    setTabOrder(choose_button, calculate_button);
    setTabOrder(calculate_button, output);

    long_work = new LongWork(this, calculate_button);
    accept_file_drops();
}

void HashTool::accept_file_drops()
{
    auto *drop = new FileDrop(
        this, FileDrop::Kind::File, 1, 1, [this] { return !long_work->running(); },
        [this](const QStringList &paths) {
            path->setText(paths.front());
            calculate();
        });
    drop->watch(path);
    drop->watch(output);
}

void HashTool::show_progress(const task::Control &control)
{
    const QString text =
        task::progress_text(QStringLiteral("Calcul en cours…"), control.snapshot());
    if (output->toPlainText() != text)
        output->setPlainText(text);
}

void HashTool::choose()
{
    if (const auto picked = dialogs::choose_file(this))
        path->setText(*picked);
}

void HashTool::calculate()
{
    if (long_work->cancel())
        return;
    const auto file = paths::field_path(path->text()); // "" is the working directory
    // A pipe or a device is no regular file: reading it could block the worker for ever.
    if (!paths::is_regular_file(file)) {
        dialogs::error(this, QStringLiteral("Fichier introuvable."));
        return;
    }
    output->setPlainText(QStringLiteral("Calcul en cours…"));
    long_work->start(Worker<Fingerprint>{
        .work =
            [file](const task::Control &control) {
                return fingerprint::fingerprint(file, &control);
            },
        .done = [this](const Fingerprint &result) { output->setPlainText(result.text()); },
        .after_post =
            [](const Fingerprint &result) {
                record_history(QStringLiteral("Empreinte"), result.name);
            },
        .failed = [this](const QString &) { output->clear(); },
        .stopped = [this] { output->setPlainText(LongWork::stopped_text()); },
        .progress = [this](const task::Control &control) { show_progress(control); },
    });
}
