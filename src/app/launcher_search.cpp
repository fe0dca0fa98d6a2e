// The launcher's search across every category, and its keyboard path between the cards.
#include "app/app.h"
#include "app/tool_card.h"
#include "common/unicode_text.h"
#include "ui/flat_button.h"
#include "ui/ring_line_edit.h"
#include "ui/theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>

namespace {

QStringList words_of(const QString &typed)
{
    QStringList words;
    QString word;
    for (const char32_t c : typed.toUcs4()) {
        if (unicode::is_whitespace(c)) {
            if (!word.isEmpty())
                words << unicode::loose_key(std::exchange(word, QString()));
        } else {
            word += QString::fromUcs4(&c, 1);
        }
    }
    if (!word.isEmpty())
        words << unicode::loose_key(word);
    return words;
}

bool matches_search(const ToolDescriptor &tool, const QStringList &words)
{
    // A word never holds a line end, so it cannot match across the two texts.
    const QString searched = unicode::loose_key(tool.title + u'\n' + tool.description);
    return std::all_of(words.begin(), words.end(),
                       [&searched](const QString &word) { return searched.contains(word); });
}

} // namespace

QStringList App::search_words() const
{
    return search ? words_of(search->text()) : QStringList();
}

std::vector<const ToolDescriptor *> App::found_tools(const QStringList &words) const
{
    std::vector<const ToolDescriptor *> found;
    for (const ToolDescriptor &tool : tools)
        if (matches_search(tool, words))
            found.push_back(&tool);
    return found;
}

QString App::empty_cards_text() const
{
    return search_words().isEmpty() ? QStringLiteral("Aucun outil favori pour le moment.")
                                    : QStringLiteral("Aucun outil ne correspond.");
}

void App::add_search_field()
{
    if (!search) {
        auto *field = new RingLineEdit(category_bar);
        field->set_padding(6, 4);
        search = field;
        search->setObjectName(QStringLiteral("search"));
        search->setPlaceholderText(QStringLiteral("Rechercher un outil…"));
        search->setAccessibleName(QStringLiteral("Rechercher un outil"));
        search->setFont(theme::font(theme::UI_FAMILY, 10));
        connect(search, &QLineEdit::textChanged, this, [this] {
            place_search_field();
            canvas->verticalScrollBar()->setValue(0);
            render_tools();
        });
    }
    if (!category_buttons.empty())
        setTabOrder(category_buttons.back().second, search);
    place_search_field();
}

void App::place_search_field()
{
    // The field is placed by hand over the bar's stretch, so that it never takes room from the
    // categories: on a window too narrow for both, it shows over the last categories only while
    // it is in use.
    constexpr int MARGIN = 8, GAP = 12, NARROWEST = 160, WIDEST = 240;
    int categories_end = 0;
    for (const auto &[category, button] : category_buttons)
        categories_end += (category == ALL_CATEGORY ? 8 : 3) + button->sizeHint().width();
    const int room = category_bar->width() - categories_end - GAP - MARGIN;
    const int width = std::clamp(room, NARROWEST, WIDEST);
    const int height = search->sizeHint().height();
    search->setGeometry(category_bar->width() - MARGIN - width,
                        (category_bar->height() - height) / 2, width, height);
    search->raise();
    search->setVisible(room >= NARROWEST || search->hasFocus() || !search->text().isEmpty());
}

void App::watch_search_field(QObject *watched, QEvent *event)
{
    if (!search)
        return;
    const bool resized = watched == category_bar && event->type() == QEvent::Resize;
    const bool focus = watched == search &&
                       (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut);
    if (resized || focus)
        place_search_field();
}

ToolCard *App::card_holding(QWidget *widget) const
{
    for (; widget && widget != inner; widget = widget->parentWidget())
        if (widget->parentWidget() == inner)
            return qobject_cast<ToolCard *>(widget);
    return nullptr;
}

void App::move_card_focus(ToolCard *from, int step)
{
    auto *grid = static_cast<QGridLayout *>(inner->layout());
    std::vector<ToolCard *> cards;
    for (int i = 0; i < grid->count(); ++i)
        if (auto *shown = qobject_cast<ToolCard *>(grid->itemAt(i)->widget()))
            cards.push_back(shown);
    const auto at = std::find(cards.begin(), cards.end(), from);
    const long target = at == cards.end() ? 0 : long(at - cards.begin()) + step;
    if (cards.empty() || target < 0 || target >= long(cards.size()))
        return; // the edge of the grid: the focus stays
    ToolCard *card = cards[std::size_t(target)];
    card->setFocus(Qt::OtherFocusReason);
    canvas->ensureWidgetVisible(card, 0, 0);
}

namespace {

// How far an arrow key moves the focus among the cards of a grid of that many columns; 0 for
// another key.
int grid_step(int key, int columns)
{
    switch (key) {
    case Qt::Key_Left:
        return -1;
    case Qt::Key_Right:
        return 1;
    case Qt::Key_Up:
        return -columns;
    case Qt::Key_Down:
        return columns;
    default:
        return 0;
    }
}

} // namespace

bool App::launcher_key(QObject *watched, QKeyEvent *event)
{
    QWidget *focused = QApplication::focusWidget();
    // Once per key, as the focused widget of this window is given it.
    if (!search || !focused || watched != focused || focused->window() != this)
        return false;
    const auto modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    ToolCard *card = card_holding(focused);

    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        if (search->text().isEmpty())
            return false;
        search->setFocus(Qt::OtherFocusReason);
        search->clear(); // the selected category shows again
        return true;
    }
    if (event->key() == Qt::Key_D && modifiers == Qt::ControlModifier && card) {
        card->press_star();
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        modifiers == Qt::NoModifier && card == focused) {
        if (!event->isAutoRepeat())
            card->press_open();
        return true;
    }
    if (modifiers == Qt::NoModifier && !(event->modifiers() & Qt::ShiftModifier)) {
        const int step = grid_step(event->key(), std::max(1, _last_columns));
        // From a card to its neighbour; from the search field or the category bar, Down goes
        // to the first card. The search field keeps Left and Right for its own text.
        if (step != 0 && card) {
            move_card_focus(card, step);
            return true;
        }
        if (event->key() == Qt::Key_Down && category_bar->isAncestorOf(focused)) {
            move_card_focus(nullptr, 0);
            return true;
        }
    }

    // A letter typed where no field takes text starts a search.
    const bool takes_text =
        qobject_cast<QLineEdit *>(focused) || qobject_cast<QAbstractSpinBox *>(focused) ||
        qobject_cast<QPlainTextEdit *>(focused) || qobject_cast<QTextEdit *>(focused);
    const QString typed = event->text();
    if (!takes_text && modifiers == Qt::NoModifier && !typed.isEmpty() &&
        typed.front().isLetterOrNumber()) {
        search->show();
        search->setFocus(Qt::OtherFocusReason);
        search->end(false);
        search->insert(typed);
        return true;
    }
    return false;
}
