#pragma once

#include <QAbstractSpinBox>

#include <cstdint>
#include <optional>

// A whole-number field: the arrows step by 1 within the range and stop at its ends, while the
// user may type anything. A typed value outside the range is read as it stands; a text that
// is no number reads as nothing (the caller's action then stops).
class WholeNumberField final : public QAbstractSpinBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WholeNumberField)

public:
    WholeNumberField(std::int64_t minimum, std::int64_t maximum, std::int64_t initial,
                     QWidget *parent = nullptr);

    // The text read as a number and cut toward zero; nothing when it is no number.
    std::optional<std::int64_t> value() const;
    void set_value(std::int64_t value);
    void set_text(const QString &text);
    // Width for that many characters of the field's font.
    void set_width_chars(int characters);

    std::int64_t minimum() const { return min_; }
    std::int64_t maximum() const { return max_; }

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    std::int64_t min_;
    std::int64_t max_;
};
