/*
 * Lets the user pick two files and compares them on a worker, telling the outcome in one line and
 * the progress in another. compare() takes the paths from the two fields and hands copies of them
 * to long_work, whose callbacks write to the labels again. The same long_work also decides whether
 * a drop is accepted, so the fields take no dropped files during a comparison. The constructor
 * must therefore build the fields and labels before the parts that use them.
 */
#include "tools/files/compare/compare_tool.h"

#include "common/digest.h"
#include "common/paths.h"
#include "tools/files/compare/file_compare.h"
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
#include <QPushButton>
#include <QVBoxLayout>

CompareTool::CompareTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Comparer deux fichiers"), QStringLiteral("760x470"))
{
    QWidget *previous = nullptr;
    // `previous` is captured by reference so that each row links to the one before. The Tab order
    // becomes edit A, chooser A, edit B, chooser B, then the compare button.
    auto add_row = [this, &previous](const QString &text, const QString &name,
                                     const QString &accessible) {
        // The field holds one path but its drop takes up to two, so that a pair dropped on it can
        // fill both fields.
        auto *line = new PathField(
            PathField::Kind::File,
            {.caption = text,
             .object_name = name,
             .accessible_name = accessible,
             .chooser_name = QStringLiteral("choose_") + name,
             .chooser_accessible = QStringLiteral("Choisir le fichier ") + name.toUpper(),
             .drop_maximum = 2},
            container);
        line->row()->setContentsMargins(0, 6, 0, 6);
        content->addWidget(line);
        // The first row has nothing before it to link from.
        if (previous)
            setTabOrder(previous, line->edit());
        setTabOrder(line->edit(), line->chooser());
        previous = line->chooser();
        return line;
    };
    field_a = add_row(QStringLiteral("Fichier A"), QStringLiteral("a"),
                      QStringLiteral("Chemin du fichier A"));
    field_b = add_row(QStringLiteral("Fichier B"), QStringLiteral("b"),
                      QStringLiteral("Chemin du fichier B"));
    a = field_a->edit();
    b = field_b->edit();

    content->addSpacing(18);
    QPushButton *compare_button = button(QStringLiteral("Comparer"), [this] { compare(); });
    compare_button->setObjectName(QStringLiteral("compare"));
    content->addWidget(compare_button, 0, Qt::AlignHCenter);
    content->addSpacing(18);
    setTabOrder(previous, compare_button);

    LabelOptions verdict;
    verdict.font = theme::font(theme::TITLE_FAMILY, 14);
    verdict.alignment = Qt::AlignCenter;
    result = label(QString(), container, verdict);
    result->setObjectName(QStringLiteral("result"));
    content->addWidget(result);
    // Sets `status`, which must exist before it is passed to LongWork below.
    add_status_line();
    content->addStretch(1);

    keyboard::enter_presses({a, b}, compare_button);
    long_work = new LongWork(this, compare_button, status);
    // The verdict is a line of text: the focus stays where the comparison was started.
    long_work->report_to({result}, status, nullptr);
    accept_file_drops();
}

void CompareTool::add_status_line()
{
    LabelOptions muted = LabelOptions::muted();
    muted.alignment = Qt::AlignCenter;
    status = label(QString(), container, muted);
    status->setObjectName(QStringLiteral("status"));
    content->addSpacing(10);
    content->addWidget(status);
}

void CompareTool::accept_file_drops()
{
    // Reads long_work at each call, not once here. A drop during a comparison would otherwise
    // leave the coming verdict beside another pair.
    auto idle = [this] { return !long_work->running(); };
    auto *drop = new FileDrop(this, FileDrop::Kind::File, 2, 2);
    for (FileDrop *each : {drop, field_a->drop(), field_b->drop()}) {
        each->set_accepting(idle);
        // One path is the field's own; two fill both fields, wherever they were dropped.
        connect(each, &FileDrop::dropped, this, [this](const QStringList &paths) {
            // The first path goes to A and the second to B; with any other count this handler
            // leaves both fields alone.
            if (paths.size() == 2) {
                a->setText(paths[0]);
                b->setText(paths[1]);
            }
        });
    }
}

void CompareTool::show_verdict(bool identical)
{
    result->setText(identical ? QStringLiteral("FICHIERS IDENTIQUES")
                              : QStringLiteral("FICHIERS DIFFÉRENTS"));
    // Starting from the label's own palette changes the text colour alone and keeps its other
    // roles.
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, identical ? theme::SUCCESS : theme::DANGER);
    result->setPalette(palette);
}

void CompareTool::choose(QLineEdit *field)
{
    (field == b ? field_b : field_a)->choose();
}

// Static, so the worker can call it without reaching into a window that may have closed.
std::string CompareTool::digest(const std::filesystem::path &file, const task::Control *control)
{
    // Before `::` the language looks up only namespaces and types, so this names the namespace and
    // not the method of the same name.
    return digest::sha256_file(file, control);
}

void CompareTool::compare()
{
    // The button that starts the work also stops it: a press that cancels a running comparison
    // must not start another.
    if (long_work->cancel())
        return;
    const auto file_a = paths::field_path(a->text());
    const auto file_b = paths::field_path(b->text());
    // Pipes and devices are refused here: reading one would hang the whole interface.
    if (!paths::is_regular_file(file_a) || !paths::is_regular_file(file_b)) {
        dialogs::error(this, QStringLiteral("Sélectionne deux fichiers valides."));
        return;
    }
    // The last verdict was about the files named then: it goes as this comparison starts, so
    // neither a stop nor a failure leaves it beside another pair.
    result->clear();
    const QString lead = QStringLiteral("Analyse en cours…");
    status->setText(lead);
    // Built now, from the names compared, because the fields may be edited before the history
    // entry is written, for example "a.txt / b.txt".
    const QString detail = paths::display(file_a.filename()) + QStringLiteral(" / ") +
                           paths::display(file_b.filename());
    long_work->start(Worker<files::Verdict>{
        .work =
            [file_a, file_b](const task::Control &control) {
                // The same control goes to the comparison and to the digest, so a stop also
                // reaches a file being hashed.
                return files::compare_files(
                    file_a, file_b,
                    [&control](const std::filesystem::path &file) {
                        return CompareTool::digest(file, &control);
                    },
                    &control);
            },
        .done =
            [this](const files::Verdict &verdict) {
                status->clear();
                show_verdict(verdict == files::Verdict::Identical);
            },
        // On the worker, so that a comparison finished after its window closed is recorded.
        .after_post =
            [detail](const files::Verdict &) {
                // Captures only the text, never `this`, since the window may be gone by then.
                record_history(QStringLiteral("Comparaison"), detail);
            },
        .failed = [this](const QString &) { status->clear(); },
        .stopped = [this] { status->setText(LongWork::stopped_text()); },
        .progress =
            [this, lead](const task::Control &control) {
                status->setText(task::progress_text(lead, control.snapshot()));
            },
    });
}
