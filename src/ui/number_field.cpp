/*
 * The field keeps no number of its own: the text in the line edit is the single state, and
 * reading, stepping and arrow enabling each parse it afresh through value(). Range checks happen
 * in stepBy() and stepEnabled(), while set_value() and set_text() write what they are given. A
 * caller that needs a value within the range has to compare it with minimum() and maximum()
 * itself.
 */
#include "ui/number_field.h"

#include "common/whole_number.h"
#include "ui/theme.h"

#include <QLineEdit>

#include <algorithm>

WholeNumberField::WholeNumberField(std::int64_t minimum, std::int64_t maximum, std::int64_t initial,
                                   QWidget *parent)
    : QAbstractSpinBox(parent), min_(minimum), max_(maximum)
{
    setFrame(false);
    setWrapping(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    theme::style_field(this);
    // A rule on the spin box itself would redraw its arrows; the ring goes round the number.
    setStyleSheet(QString());
    theme::focus_ring(lineEdit());
    set_value(initial);
}

std::optional<std::int64_t> WholeNumberField::value() const
{
    return parse_whole_number(text());
}

// The value is not clamped: with a range of 1 to 10, set_value(50) shows 50 and value() returns
// 50.
void WholeNumberField::set_value(std::int64_t value)
{
    set_text(QString::number(value));
}

void WholeNumberField::set_text(const QString &text)
{
    lineEdit()->setText(text);
    // The arrows' state comes from the text through stepEnabled(), so the whole spin box is
    // repainted, not the line edit alone.
    update();
}

void WholeNumberField::set_width_chars(int characters)
{
    const int text_width = fontMetrics().horizontalAdvance(QLatin1Char('0')) * characters;
    setFixedWidth(text_width + 28); // room for the arrows
}

void WholeNumberField::stepBy(int steps)
{
    const auto current = value();
    std::int64_t next = 0;
    // With a range of 1 to 10, an unreadable text steps to 1 and 50 steps to 10 whatever the
    // direction; from 10, a step up stays at 10 and a step down gives 9.
    if (!current)
        next = min_;
    else if (*current < min_ || *current > max_)
        next = std::clamp(*current, min_, max_); // back to the nearest end first
    else
        next = std::clamp<std::int64_t>(*current + steps, min_, max_);
    set_value(next);
    lineEdit()->selectAll();
}

QValidator::State WholeNumberField::validate(QString &, int &) const
{
    return QValidator::Acceptable; // the field reads the text only when an action needs it
}

void WholeNumberField::fixup(QString &) const
{
}

QAbstractSpinBox::StepEnabled WholeNumberField::stepEnabled() const
{
    const auto current = value();
    // Both arrows stay active here because either one brings the text back into the range.
    if (!current || *current < min_ || *current > max_)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (*current < max_)
        enabled |= StepUpEnabled;
    if (*current > min_)
        enabled |= StepDownEnabled;
    return enabled;
}
