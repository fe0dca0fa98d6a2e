/*
 * Runs the hash calculation for one file of the window and judges its result against an expected
 * hash. The row builders create the controls and attach() then adds the background work and the
 * file drops, so the rows must be built first. A calculation goes from calculate() to the worker
 * and comes back through remember_fingerprint(), while show_verdict() works out the verdict again
 * whenever the expected text or the stored fingerprint changes. The field expected_source
 * separates a hash read from a checksum file, which a new path discards, from one the user typed,
 * which it keeps.
 */
#include "tools/security/fingerprint/file_hash_panel.h"

#include "common/paths.h"
#include "tools/security/fingerprint/hash_check.h"
#include "ui/dialogs.h"
#include "ui/file_drop.h"
#include "ui/history_record.h"
#include "ui/keyboard.h"
#include "ui/long_work.h"
#include "ui/path_field.h"
#include "ui/tool_window.h"
#include "ui/worker.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using fingerprint::Fingerprint;

FileHashPanel::FileHashPanel(ToolWindow *tool) : QObject(tool), window(tool)
{
}

// Sets `path`, which add_check_rows() and attach() use, so this row is built before either is
// called. The `chosen` handler also reaches `expected`, hence add_check_rows() must have run
// before the user can pick a file.
QList<QWidget *> FileHashPanel::add_path_row(QBoxLayout *layout)
{
    file_field = new PathField(PathField::Kind::File,
                               {.object_name = QStringLiteral("path"),
                                .chooser_name = QStringLiteral("choose"),
                                .pad_y = 9,
                                .font = theme::font(theme::UI_FAMILY, 10)},
                               layout->parentWidget());
    path = file_field->edit();
    layout->addWidget(file_field);
    connect(file_field, &PathField::chosen, this, [this](const QString &picked) {
        fill_expected_from_checksum(paths::field_path(picked));
    });
    return {path, file_field->chooser()};
}

QWidget *FileHashPanel::add_button(QBoxLayout *row)
{
    calculate_button = window->button(
        QStringLiteral("Calculer"), [this] { calculate(); }, row->parentWidget());
    calculate_button->setObjectName(QStringLiteral("calculate"));
    row->addWidget(calculate_button);
    return calculate_button;
}

// Connects to `path`, so add_path_row() has to come first. The handlers set up at the end keep the
// verdict and the origin of the expected hash in step with both fields.
QWidget *FileHashPanel::add_check_rows(QBoxLayout *layout)
{
    auto *expected_row = new QWidget(layout->parentWidget());
    auto *row_layout = bare_row(expected_row);
    QLabel *expected_label = window->label(QStringLiteral("Empreinte attendue"), expected_row);
    expected_label->setObjectName(QStringLiteral("expected_label"));
    expected = window->entry(QStringLiteral("expected"), QStringLiteral("Empreinte attendue"), 6,
                             expected_row, theme::font(theme::MONO_FAMILY, 10));
    expected_label->setBuddy(expected);
    row_layout->addWidget(expected_label);
    row_layout->addSpacing(10);
    row_layout->addWidget(expected, 1);
    layout->addSpacing(10);
    layout->addWidget(expected_row);

    // The verdict on the left; on the right, under the field, where the hash was read.
    auto *verdict_row = new QWidget(layout->parentWidget());
    auto *verdict_layout = bare_row(verdict_row);
    verdict = window->label(QString(), verdict_row,
                            {std::nullopt, std::nullopt, theme::font(theme::TITLE_FAMILY, 14)});
    verdict->setObjectName(QStringLiteral("verdict"));
    expected_note = window->label(QString(), verdict_row, LabelOptions::muted());
    expected_note->setObjectName(QStringLiteral("expected_source"));
    verdict_layout->addWidget(verdict, 1);
    verdict_layout->addWidget(expected_note, 0, Qt::AlignTop);
    verdict_row->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(verdict_row);

    // textChanged also fires for setText() and clear(), so a hash filled in by the panel refreshes
    // the verdict too. textEdited, used next, fires for the user's own edits alone, which is what
    // keeps a filled-in hash tied to its checksum file.
    connect(expected, &QLineEdit::textChanged, this, [this] { show_verdict(); });
    // Typed by the user: the hash no longer comes from a checksum file.
    connect(expected, &QLineEdit::textEdited, this, [this] { set_expected_source(QString()); });
    // Another file: the work on the previous one stops, and neither its fingerprint nor a hash
    // read for it applies any more.
    connect(path, &QLineEdit::textChanged, this, [this] {
        // long_work is null until attach(), so the path must not change before that call.
        long_work->cancel();
        forget_fingerprint();
        if (!expected_source.isEmpty()) {
            set_expected_source(QString());
            expected->clear();
        }
    });
    return expected;
}

// Uses `path`, `expected` and `calculate_button`, so all three row builders must have run. The
// share is stored first and long_work created before accept_file_drops(), which depends on both.
void FileHashPanel::attach(const HashPanelShare &shared)
{
    share = shared;
    keyboard::enter_presses({path, expected}, calculate_button);
    long_work = new LongWork(window, calculate_button, share.output);
    long_work->report_to({share.output, verdict}, nullptr, share.output);
    accept_file_drops();
}

void FileHashPanel::accept_file_drops()
{
    auto idle = [this] { return !long_work->running(); };
    // On the field, the field takes the file itself; elsewhere in the window, it is given to it.
    auto *drop = new FileDrop(window, FileDrop::Kind::File, 1, 1);
    drop->watch(share.output);
    drop->set_accepting(idle);
    connect(drop, &FileDrop::dropped, this, [this](const QStringList &paths) {
        // Changing the text runs the textChanged handler at once, which drops the old fingerprint;
        // calculate() then reads the new path from the field.
        path->setText(paths.front());
        calculate();
    });
    file_field->drop()->set_accepting(idle);
    connect(file_field, &PathField::dropped, this, [this] { calculate(); });
}

bool FileHashPanel::running() const
{
    return long_work->running();
}

void FileHashPanel::choose()
{
    file_field->choose();
}

void FileHashPanel::calculate()
{
    // The same call starts and stops: when cancel() returns true, or the window is busy, it ends
    // here without starting anything.
    if (long_work->cancel() || share.busy())
        return;
    const auto file = paths::field_path(path->text()); // "" is the working directory
    // A pipe or a device is no regular file: reading it could block the worker for ever.
    if (!paths::is_regular_file(file)) {
        dialogs::error(window, QStringLiteral("Fichier introuvable."));
        return;
    }
    QPlainTextEdit *output = share.output;
    output->setPlainText(QStringLiteral("Calcul en cours…"));
    share.forget_results();
    fill_expected_from_checksum(file);
    // The work holds its own copy of `file`, so the worker's thread reads no widget, and `done`
    // can compare that copy with what the field names by then.
    long_work->start(Worker<Fingerprint>{
        .work =
            [file](const task::Control &control) {
                return fingerprint::fingerprint(file, &control);
            },
        .done =
            [this, output, file](const Fingerprint &result) {
                // Another file named since: this digest judges nothing the window shows.
                if (paths::field_path(path->text()) != file) {
                    output->setPlainText(LongWork::stopped_text());
                    return;
                }
                output->setPlainText(result.text());
                remember_fingerprint(result);
            },
        .after_post =
            [](const Fingerprint &result) {
                record_history(QStringLiteral("Empreinte"), result.name);
            },
        .failed = [output](const QString &) { output->clear(); },
        .stopped = [output] { output->setPlainText(LongWork::stopped_text()); },
        .progress =
            [this](const task::Control &control) {
                share.show_progress(QStringLiteral("Calcul en cours…"), control);
            },
    });
}

// A typed hash is left alone, a checksum that is found replaces the text, and when none is found a
// hash left from an earlier checksum file is removed.
void FileHashPanel::fill_expected_from_checksum(const std::filesystem::path &file)
{
    if (!expected->text().isEmpty() && expected_source.isEmpty())
        return; // typed or pasted by the user
    const auto found = hash_check::find_checksum(file);
    if (!found) {
        if (!expected_source.isEmpty()) {
            set_expected_source(QString());
            expected->clear();
        }
        return;
    }
    // setText() does not emit textEdited, so filling the field does not pass for typing and the
    // source set just after stays in place.
    expected->setText(QString::fromStdString(found->expected.hex));
    expected->setCursorPosition(0);
    set_expected_source(found->source);
}

void FileHashPanel::set_expected_source(const QString &source)
{
    expected_source = source;
    expected_note->setText(source.isEmpty() ? QString()
                                            : QStringLiteral("Lue dans %1").arg(source));
}

void FileHashPanel::remember_fingerprint(const Fingerprint &result)
{
    shown = result;
    show_verdict();
}

void FileHashPanel::forget_fingerprint()
{
    shown.reset();
    show_verdict();
}

void FileHashPanel::show_verdict()
{
    // Without a stored fingerprint both digests go in as null, so the outcome then rests on the
    // expected text alone.
    const auto outcome = hash_check::check(expected->text(), shown ? &shown->sha256 : nullptr,
                                           shown ? &shown->md5 : nullptr);
    // Every outcome other than a match or a mismatch takes the warning colour.
    const QColor color = outcome.verdict == hash_check::Verdict::Match      ? theme::SUCCESS
                         : outcome.verdict == hash_check::Verdict::Mismatch ? theme::DANGER
                                                                            : theme::WARNING;
    QPalette palette = verdict->palette();
    palette.setColor(QPalette::WindowText, color);
    verdict->setPalette(palette);
    verdict->setText(hash_check::verdict_text(outcome));
}
