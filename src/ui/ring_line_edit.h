#pragma once

#include <QLineEdit>

// A one-line field in the colours of theme::style_field (TEXT on PANEL2, flat) with its ring of
// RING_WIDTH pixels, PANEL2 at rest and ACCENT with the focus, drawn by the field itself: the
// launcher's search field looks as the tools' fields do without a style sheet, whose parser and
// rule matching would otherwise load with the launcher.
class RingLineEdit final : public QLineEdit
{
public:
    explicit RingLineEdit(QWidget *parent);

    // The room from the field's edges to its text, the ring's included: `x` on the left and
    // right, `y` above and below. None until it is set.
    void set_padding(int x, int y);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the style adds around a line edit's contents for a frame of its own, which this field
    // does not draw: the ring lies in its text margins.
    QSize style_frame() const;
};
