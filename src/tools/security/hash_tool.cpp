/*
 * Hashes one chosen file in a worker and compares the digests with an expected hash. A press of
 * the button or a dropped file leads to calculate(), which checks the path, drops the results of
 * earlier work and starts the worker; its fingerprint then goes to the output and into `shown`.
 * The verdict is worked out again from `shown` and the expected field whenever one of them
 * changes. `expected_source` separates a hash read from a checksum file, which may be replaced or
 * cleared, from one the user typed, which is kept.
 */
#include "tools/security/hash_tool.h"

#include "common/paths.h"
#include "tools/security/fingerprint.h"
#include "tools/security/hash_check.h"
#include "ui/dialogs.h"
#include "ui/file_drop.h"
#include "ui/history_record.h"
#include "ui/keyboard.h"
#include "ui/long_work.h"
#include "ui/path_field.h"
#include "ui/worker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using fingerprint::Fingerprint;

// The order of construction matters. The folder buttons come before the output, since the tab
// order needs `save_sums_button`; the check controls and the folder works come after it, because
// both place themselves relative to the output. The `expected` and `verdict` widgets must exist
// before enter_presses() and report_to() receive them.
HashTool::HashTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Empreinte de fichier (SHA-256 / MD5)"))
{
    file_field = new PathField(PathField::Kind::File,
                               {.object_name = QStringLiteral("path"),
                                .chooser_name = QStringLiteral("choose"),
                                .pad_y = 9,
                                .font = theme::font(theme::UI_FAMILY, 10)},
                               container);
    path = file_field->edit();
    QPushButton *choose_button = file_field->chooser();
    content->addWidget(file_field);
    // A file picked with the chooser has its checksum looked up at once, before any calculation,
    // so the expected hash is already visible when the user presses the button.
    connect(file_field, &PathField::chosen, this, [this](const QString &picked) {
        fill_expected_from_checksum(paths::field_path(picked));
    });

    content->addSpacing(16);
    auto *actions = new QWidget(container);
    auto *actions_layout = bare_row(actions, 0);
    QPushButton *calculate_button = button(
        QStringLiteral("Calculer"), [this] { calculate(); }, actions);
    // build_folder_controls() finds the button by this name, so it must be set before that call.
    calculate_button->setObjectName(QStringLiteral("calculate"));
    actions_layout->addWidget(calculate_button);
    build_folder_controls(actions, actions_layout);
    content->addWidget(actions);
    content->addSpacing(16);

    output = text_area(QStringLiteral("output"), QStringLiteral("Résultat de l’empreinte"),
                       theme::font(theme::MONO_FAMILY, 10));
    output->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    output->setWordWrapMode(QTextOption::WordWrap);
    content->addWidget(output, 1);
    setTabOrder(save_sums_button, output);

    setTabOrder(path, choose_button);
    setTabOrder(choose_button, calculate_button);
    build_check_controls();

    keyboard::tab_leaves(output);
    keyboard::enter_presses({path, expected}, calculate_button);

    long_work = new LongWork(this, calculate_button, output);
    long_work->report_to({output, verdict}, nullptr, output);
    build_folder_works();
    accept_file_drops();
}

void HashTool::accept_file_drops()
{
    auto idle = [this] { return !long_work->running(); };
    // On the field, the field takes the file itself; elsewhere in the window, it is given to it.
    auto *drop = new FileDrop(this, FileDrop::Kind::File, 1, 1);
    drop->watch(output);
    drop->set_accepting(idle);
    // Setting the text fires textChanged, which drops the old fingerprint before the new
    // calculation starts. If the same path is dropped again the signal stays silent, and
    // calculate() does that clearing itself.
    connect(drop, &FileDrop::dropped, this, [this](const QStringList &paths) {
        path->setText(paths.front());
        calculate();
    });
    file_field->drop()->set_accepting(idle);
    connect(file_field, &PathField::dropped, this, [this] { calculate(); });
}

void HashTool::show_progress(const task::Control &control)
{
    const QString text =
        task::progress_text(QStringLiteral("Calcul en cours…"), control.snapshot());
    // Setting the same text again would still reset the cursor, the selection and the scroll
    // position, so an unchanged progress text is left alone.
    if (output->toPlainText() != text)
        output->setPlainText(text);
}

void HashTool::choose()
{
    file_field->choose();
}

void HashTool::calculate()
{
    // The running calculation is cancelled first, which makes a second press a stop. Otherwise
    // busy() refuses to start while a folder or a list is being worked on, as they write to the
    // same output.
    if (long_work->cancel() || busy())
        return;
    const auto file = paths::field_path(path->text()); // "" is the working directory
    // A pipe or a device is no regular file: reading it could block the worker for ever.
    if (!paths::is_regular_file(file)) {
        dialogs::error(this, QStringLiteral("Fichier introuvable."));
        return;
    }
    output->setPlainText(QStringLiteral("Calcul en cours…"));
    // Both are forgotten before the expected hash is filled: filling it fires textChanged and so
    // show_verdict(), which would otherwise judge the new hash against the previous file's digest.
    forget_folder_results();
    forget_fingerprint();
    fill_expected_from_checksum(file);
    long_work->start(Worker<Fingerprint>{
        .work =
            [file](const task::Control &control) {
                // The worker uses its own copy of the path, so later edits of the field cannot
                // change which file is read.
                return fingerprint::fingerprint(file, &control);
            },
        .done =
            [this, file](const Fingerprint &result) {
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
        .failed = [this](const QString &) { output->clear(); },
        .stopped = [this] { output->setPlainText(LongWork::stopped_text()); },
        .progress = [this](const task::Control &control) { show_progress(control); },
    });
}

void HashTool::build_check_controls()
{
    auto *row = new QWidget(container);
    auto *row_layout = bare_row(row);
    expected_label = label(QStringLiteral("Empreinte attendue"), row);
    expected_label->setObjectName(QStringLiteral("expected_label"));
    expected = entry(QStringLiteral("expected"), QStringLiteral("Empreinte attendue"), 6, row,
                     theme::font(theme::MONO_FAMILY, 10));
    expected_label->setBuddy(expected);
    row_layout->addWidget(expected_label);
    row_layout->addSpacing(10);
    row_layout->addWidget(expected, 1);
    content->addSpacing(10);
    content->addWidget(row);

    // The verdict on the left; on the right, under the field, where the hash was read.
    auto *verdict_row = new QWidget(container);
    auto *verdict_layout = bare_row(verdict_row);
    verdict = label(QString(), verdict_row,
                    {std::nullopt, std::nullopt, theme::font(theme::TITLE_FAMILY, 14)});
    verdict->setObjectName(QStringLiteral("verdict"));
    LabelOptions muted = LabelOptions::muted();
    expected_note = label(QString(), verdict_row, muted);
    expected_note->setObjectName(QStringLiteral("expected_source"));
    verdict_layout->addWidget(verdict, 1);
    verdict_layout->addWidget(expected_note, 0, Qt::AlignTop);
    verdict_row->setContentsMargins(0, 6, 0, 0);
    content->addWidget(verdict_row);

    // textChanged also fires when the program sets the text, textEdited only when the user does. A
    // hash filled in from a checksum file therefore updates the verdict without losing its source.
    connect(expected, &QLineEdit::textChanged, this, [this] { show_verdict(); });
    // Typed by the user: the hash no longer comes from a checksum file.
    connect(expected, &QLineEdit::textEdited, this, [this] { set_expected_source(QString()); });
    // Another file: the work on the previous one stops, and neither its fingerprint nor a hash
    // read for it applies any more.
    connect(path, &QLineEdit::textChanged, this, [this] {
        long_work->cancel();
        forget_fingerprint();
        // A hash typed by the user survives a change of file; only one read from a checksum file
        // is cleared.
        if (!expected_source.isEmpty()) {
            set_expected_source(QString());
            expected->clear();
        }
    });
    setTabOrder(output, expected);
}

// A typed hash is left as it is. Otherwise a checksum found for the file replaces the field's
// content, and when none is found a hash left from an earlier file is removed. Emptying the field
// by hand also empties the source, so the next lookup may fill it again.
void HashTool::fill_expected_from_checksum(const std::filesystem::path &file)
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
    expected->setText(QString::fromStdString(found->expected.hex));
    // A SHA-256 has 64 digits and may not fit in the field; the cursor at the start keeps its
    // beginning in view.
    expected->setCursorPosition(0);
    set_expected_source(found->source);
}

void HashTool::set_expected_source(const QString &source)
{
    expected_source = source;
    expected_note->setText(source.isEmpty() ? QString()
                                            : QStringLiteral("Lue dans %1").arg(source));
}

void HashTool::remember_fingerprint(const Fingerprint &result)
{
    shown = result;
    show_verdict();
}

void HashTool::forget_fingerprint()
{
    shown.reset();
    show_verdict();
}

void HashTool::show_verdict()
{
    // Null digests stand for "nothing calculated yet", since this also runs while the user types
    // and after a fingerprint is forgotten.
    const auto outcome = hash_check::check(expected->text(), shown ? &shown->sha256 : nullptr,
                                           shown ? &shown->md5 : nullptr);
    // Anything that is neither a match nor a mismatch takes the warning colour.
    const QColor color = outcome.verdict == hash_check::Verdict::Match      ? theme::SUCCESS
                         : outcome.verdict == hash_check::Verdict::Mismatch ? theme::DANGER
                                                                            : theme::WARNING;
    QPalette palette = verdict->palette();
    palette.setColor(QPalette::WindowText, color);
    verdict->setPalette(palette);
    verdict->setText(hash_check::verdict_text(outcome));
}
