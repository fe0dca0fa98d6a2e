/*
 * Lets the user transform a text in place and shows its character and word counts. Each button or
 * menu entry holds a transformation and hands it to apply(), which swaps the document's content,
 * refreshes the counts and records the action. Counting is lazy: a document change only raises
 * `counts_stale`, and update_count() does the work on a key release or after a transformation.
 * eventFilter() sees the area's key events before the area itself does.
 */
#include "tools/text/text_tool.h"

#include "common/unicode_text.h"
#include "tools/text/more_transforms.h"
#include "tools/text/text_transforms.h"
#include "ui/history_record.h"
#include "ui/keyboard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Qt keeps paragraphs apart with U+2029 in the document's raw text.
QString raw_text(const QPlainTextEdit *edit)
{
    return edit->document()->toRawText();
}

} // namespace

TextTool::TextTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Outils texte"), QStringLiteral("800x620"))
{
    text = text_area(QStringLiteral("text"), QStringLiteral("Texte à transformer"),
                     theme::font(theme::UI_FAMILY, 11));
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The area has no scrollbar: the wheel and the keys scroll it. A scrollbar that appears
    // would also make Qt lay out a long paragraph twice, at two widths.
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->installEventFilter(this);
    keyboard::ctrl_tab_leaves(text);
    // Edits, undo and apply() all arrive here. The slot only sets a flag, so a burst of changes
    // costs a single count later.
    connect(text->document(), &QTextDocument::contentsChanged, this,
            [this] { counts_stale = true; });
    content->addWidget(text, 1);

    auto *row = new QWidget(container);
    auto *row_layout = bare_row(row);
    const std::pair<QString, Transformation> actions[] = {
        {QStringLiteral("MAJUSCULES"), ::unicode::to_upper},
        {QStringLiteral("minuscules"), ::unicode::to_lower},
        {QStringLiteral("Titre"), ::unicode::to_title},
        {QStringLiteral("Nettoyer espaces"), ::text::clean_spaces},
    };
    // Runs parallel to `actions`: a new action needs its name at the same index, or the loop below
    // reads past the end.
    const QString names[] = {QStringLiteral("upper"), QStringLiteral("lower"),
                             QStringLiteral("title"), QStringLiteral("clean")};
    // Tab order is chained from the text area through the buttons in their visual order, ending at
    // the menu button.
    QWidget *previous = text;
    for (std::size_t i = 0; i < std::size(actions); ++i) {
        // The lambda needs its own copy, since `actions` is gone once the constructor returns
        // while the button lives on.
        const Transformation transformation = actions[i].second;
        QPushButton *action = button(
            actions[i].first, [this, transformation] { apply(transformation); }, row,
            theme::PANEL2);
        action->setObjectName(names[i]);
        row_layout->addWidget(action);
        row_layout->addSpacing(7);
        setTabOrder(previous, action);
        previous = action;
    }
    QPushButton *more = more_button(row);
    row_layout->addWidget(more);
    setTabOrder(previous, more);
    row_layout->addStretch(1);
    LabelOptions muted = LabelOptions::muted();
    // update_count() has not run yet, so the label starts with a fixed text for an empty area.
    count_label = label(QStringLiteral("0 caractère — 0 mot"), row, muted);
    count_label->setObjectName(QStringLiteral("count_label"));
    row_layout->addWidget(count_label);
    content->addSpacing(12);
    content->addWidget(row);
}

QPushButton *TextTool::more_button(QWidget *row)
{
    // No click handler is given: a QPushButton with a menu opens it by itself when pressed.
    QPushButton *more = button(QStringLiteral("Plus…"), {}, row, theme::PANEL2);
    more->setObjectName(QStringLiteral("more"));
    more->setAccessibleName(QStringLiteral("Plus de transformations"));
    // setMenu() does not take ownership; the parent given here is what destroys the menu along
    // with the button.
    auto *menu = new QMenu(more);
    menu->setObjectName(QStringLiteral("more_menu"));
    const std::pair<QString, Transformation> actions[] = {
        {QStringLiteral("Phrase"), ::text::to_sentence},
        {QStringLiteral("camelCase"), ::text::to_camel},
        {QStringLiteral("snake_case"), ::text::to_snake},
        {QStringLiteral("kebab-case"), ::text::to_kebab},
        {QStringLiteral("Sans accents"), ::unicode::strip_accents},
        {QStringLiteral("Trier les lignes"), ::text::sort_lines},
        {QStringLiteral("Lignes uniques"), ::text::unique_lines},
        {QStringLiteral("Supprimer les lignes vides"), ::text::remove_empty_lines},
    };
    // Each connection copies its transformation, as the array ends with this function. Using
    // `this` as context drops the connections when the window is destroyed.
    for (const auto &[name, transformation] : actions)
        connect(menu->addAction(name), &QAction::triggered, this,
                [this, transformation] { run_guarded([&] { apply(transformation); }); });
    more->setMenu(menu);
    return more;
}

QString TextTool::current_text() const
{
    QString result = raw_text(text);
    // split_lines() and to_sentence() look for "\n"; with U+2029 left in, a text of several
    // paragraphs would be treated as one line.
    result.replace(QChar::ParagraphSeparator, u'\n');
    return result;
}

void TextTool::apply(const Transformation &transformation)
{
    // Computed before the document is touched, so a transformation that throws leaves the text as
    // it was.
    const QString result = transformation(current_text());
    // One edit block on the document, so that the text area's undo takes the whole
    // transformation back in one step (setPlainText would clear the undo history).
    QTextCursor cursor(text->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // insertText() turns each "\n" back into a paragraph break, the reverse of what current_text()
    // does.
    cursor.insertText(result);
    cursor.endEditBlock();
    // The cursor stands after the inserted text, so the caret ends up at the end of the result.
    text->setTextCursor(cursor);
    // Must follow endEditBlock(): the change signal that marks the counts stale is sent when the
    // block closes.
    update_count();
    record_history(QStringLiteral("Texte"), QStringLiteral("Transformation appliquée"));
}

void TextTool::update_count()
{
    // When nothing has changed, the stored counts are simply written to the label again.
    if (counts_stale) {
        // U+2029 and "\n" are both one whitespace character: the raw text counts the same.
        const QString current = raw_text(text);
        characters = ::text::count_characters(current);
        words = ::text::count_words(current);
        counts_stale = false;
    }
    count_label->setText(QStringLiteral("%1 caractères — %2 mots").arg(characters).arg(words));
}

bool TextTool::eventFilter(QObject *watched, QEvent *event)
{
    // By the time the key is released, its press has already changed the document, so the count
    // includes it.
    if (watched == text && event->type() == QEvent::KeyRelease)
        update_count();
    // Ctrl+Y redoes on every system, beside the platform's own redo keys.
    if (watched == text && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The modifiers must be exactly Ctrl: Ctrl+Shift+Y goes on to the area.
        if (key->key() == Qt::Key_Y && key->modifiers() == Qt::ControlModifier) {
            text->redo();
            // Consumes the key press. Where Ctrl+Y is already the platform's redo key, passing it
            // on would redo two steps at once.
            return true;
        }
    }
    // Everything else goes to the base class, key releases included.
    return ToolWindow::eventFilter(watched, event);
}
