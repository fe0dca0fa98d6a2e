#pragma once

#include <QColor>
#include <QPushButton>

#include <optional>

// The colours and inner padding of a flat button: its colours at rest, then while the pointer
// is over it or it is pressed; a toggle may keep a colour of its own while checked.
struct FlatLook
{
    QColor background;
    QColor color;
    QColor pressed_background;
    QColor pressed_color;
    int pad_x = 0;
    int pad_y = 0;
    std::optional<QColor> checked_background;

    bool operator==(const FlatLook &) const = default;
};

// A push button that draws itself in one colour, with a ring of RING_WIDTH pixels in its own
// colour that turns TEXT with the keyboard focus; the ring sits inside the padding, so that the
// focus never changes its size. Drawing it here rather than through a style sheet keeps the
// launcher's dozens of buttons from each parsing and matching style rules at start. It stays a
// QPushButton for everything else: a screen reader hears its text (or the accessible name it is
// given), Space presses it, and the factories set its focus policy and Enter.
class FlatButton final : public QPushButton
{
public:
    FlatButton(const QString &text, QWidget *parent);

    const FlatLook &look() const { return look_; }
    void set_look(const FlatLook &look);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // From each edge to the text: the ring, then the padding inside it.
    QMargins insets() const;

    FlatLook look_;
    // The size last measured, for that text and menu; a change of font, style or padding
    // clears it. Layouts ask for it many times over.
    mutable QSize hint_;
    mutable QString hint_text_;
    mutable bool hint_menu_ = false;
};
