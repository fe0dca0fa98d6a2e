/*
 * Builds a window with two path fields and a compare button, and shows in one coloured line
 * whether the two files match. A path is typed or picked through choose(), and compare() reads
 * both fields afresh at each click. The verdict goes to the result label and then to the history,
 * while a refused or failed comparison leaves both as they were.
 */
#include "tools/files/compare_tool.h"

#include "common/digest.h"
#include "common/paths.h"
#include "tools/files/file_compare.h"
#include "ui/dialogs.h"
#include "ui/history_record.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CompareTool::CompareTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Comparer deux fichiers"), QStringLiteral("760x470"))
{
    QWidget *previous = nullptr;
    // Builds one row and returns its field. `previous` is captured by reference so that each call
    // continues the tab chain where the last one stopped; the lambda is only called inside this
    // constructor, while that local exists.
    auto add_row = [this, &previous](const QString &text, const QString &name,
                                     const QString &accessible) {
        auto *row = new QWidget(container);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 6, 0, 6);
        layout->setSpacing(0);
        QLabel *row_label = label(text, row);
        row_label->setContentsMargins(0, 8, 0, 8);
        layout->addWidget(row_label);
        QLineEdit *field = entry(name, accessible, 8, row);
        layout->addSpacing(10);
        layout->addWidget(field, 1);
        layout->addSpacing(10);
        // The click handler runs long after this call returns, so it takes the field pointer by
        // value.
        QPushButton *choose_button = button(
            QStringLiteral("Choisir"), [this, field] { choose(field); }, row);
        choose_button->setObjectName(QStringLiteral("choose_") + name);
        layout->addWidget(choose_button);
        content->addWidget(row);
        // The first row has nothing before it to link from.
        if (previous)
            setTabOrder(previous, field);
        setTabOrder(field, choose_button);
        previous = choose_button;
        return field;
    };
    a = add_row(QStringLiteral("Fichier A"), QStringLiteral("a"),
                QStringLiteral("Chemin du fichier A"));
    b = add_row(QStringLiteral("Fichier B"), QStringLiteral("b"),
                QStringLiteral("Chemin du fichier B"));

    content->addSpacing(18);
    QPushButton *compare_button = button(QStringLiteral("Comparer"), [this] { compare(); });
    compare_button->setObjectName(QStringLiteral("compare"));
    content->addWidget(compare_button, 0, Qt::AlignHCenter);
    content->addSpacing(18);
    // Closes the chain: field A, its button, field B, its button, then the compare button.
    setTabOrder(previous, compare_button);

    LabelOptions verdict;
    verdict.font = theme::font(theme::TITLE_FAMILY, 14);
    verdict.alignment = Qt::AlignCenter;
    result = label(QString(), container, verdict);
    result->setObjectName(QStringLiteral("result"));
    content->addWidget(result);
    content->addStretch(1);
}

// An empty result from the chooser leaves the field's text untouched.
void CompareTool::choose(QLineEdit *field)
{
    if (const auto picked = dialogs::choose_file(this))
        field->setText(*picked);
}

std::string CompareTool::digest(const std::filesystem::path &file)
{
    // A name before :: is looked up among namespaces and types only, so this reaches the namespace
    // and not the method itself.
    return digest::sha256_file(file);
}

void CompareTool::compare()
{
    const auto file_a = paths::field_path(a->text());
    const auto file_b = paths::field_path(b->text());
    // Pipes and devices are refused here: reading one would hang the whole interface.
    if (!paths::is_regular_file(file_a) || !paths::is_regular_file(file_b)) {
        dialogs::error(this, QStringLiteral("Sélectionne deux fichiers valides."));
        return;
    }
    // Declared outside the try block because the display code below needs it once the comparison
    // has succeeded.
    files::Verdict verdict;
    try {
        verdict = files::compare_files(file_a, file_b, &CompareTool::digest);
    } catch (const std::exception &) {
        return; // a size or a content that cannot be read: the last verdict stays
    }
    const bool identical = verdict == files::Verdict::Identical;
    result->setText(identical ? QStringLiteral("FICHIERS IDENTIQUES")
                              : QStringLiteral("FICHIERS DIFFÉRENTS"));
    // Starts from the label's current palette so that only the text colour changes.
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, identical ? theme::SUCCESS : theme::DANGER);
    result->setPalette(palette);
    // Reached only after a verdict, with the file names alone, as in "x.txt / y.txt".
    record_history(QStringLiteral("Comparaison"), paths::display(file_a.filename()) +
                                                      QStringLiteral(" / ") +
                                                      paths::display(file_b.filename()));
}
