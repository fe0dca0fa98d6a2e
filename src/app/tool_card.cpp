#include "app/tool_card.h"

#include "app/app.h"
#include "ui/tool_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A one-line label that gives up width rather than push its neighbours: where the font is
// wider than the one the card was drawn for, its text ends with "…" (the whole text stays
// its text, and shows as its tool tip).
class ElidingLabel : public QLabel
{
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                              foregroundRole());
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        const bool elided = fontMetrics().horizontalAdvance(text()) > contentsRect().width();
        setToolTip(elided ? text() : QString());
    }
};

// A description on a card of fixed size, which gives it its whole width up to the wrap length
// and the height left over: its size is the text wrapped at that width, measured once, so that
// no layout lays the text out again for each width it tries.
class DescriptionLabel final : public QLabel
{
public:
    using QLabel::QLabel;

    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override
    {
        if (!measured_.isValid()) {
            const int width = maximumWidth();
            measured_ = QSize(width, QLabel::heightForWidth(width));
        }
        return measured_;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
            event->type() == QEvent::ContentsRectChange)
            measured_ = QSize();
        QLabel::changeEvent(event);
    }

private:
    mutable QSize measured_;
};

} // namespace

ToolCard::ToolCard(QWidget *master, const QString &tool_id, const QString &title,
                   const QString &description, std::function<void()> command, const QString &accent,
                   bool is_favorite)
    : QFrame(master)
{
    setObjectName(QStringLiteral("card_") + tool_id);
    setFixedSize(App::CARD_WIDTH, App::CARD_HEIGHT);
    // Painted by paintEvent: PANEL inside a one-pixel border, which the content stays within.
    setContentsMargins(1, 1, 1, 1);
    // The arrow keys of the launcher move the focus from card to card; Tab goes through the
    // card's buttons.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(QStringLiteral("%1 — %2").arg(title, description));
    const QColor accent_color(accent);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto *stripe = new QFrame(this);
    stripe->setFixedHeight(5);
    QPalette stripe_palette = stripe->palette();
    stripe_palette.setColor(QPalette::Window, accent_color);
    stripe->setPalette(stripe_palette);
    stripe->setAutoFillBackground(true);
    outer->addWidget(stripe);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(14, 10, 14, 10);
    body->setSpacing(0);
    outer->addLayout(body, 1);

    LabelOptions on_panel;
    on_panel.background = theme::PANEL;
    auto *title_row = new QHBoxLayout;
    title_row->setSpacing(0);
    LabelOptions title_look = on_panel;
    title_look.font = theme::font(theme::TITLE_FAMILY, 12);
    auto *title_label = new ElidingLabel(title, this);
    style_label(title_label, title_look);
    title_label->setObjectName(QStringLiteral("title"));
    title_row->addWidget(title_label, 1);

    const QColor star_color = is_favorite ? QColor(0xF4, 0xC5, 0x42) : theme::MUTED;
    star = make_flat_button(is_favorite ? QStringLiteral("★") : QStringLiteral("☆"), this,
                            theme::PANEL, star_color, theme::PANEL, QColor(0xF4, 0xC5, 0x42),
                            theme::font(theme::SYMBOL_FAMILY, 16), 3, 0);
    star->setObjectName(QStringLiteral("star"));
    star->setAccessibleName((is_favorite ? QStringLiteral("Retirer des favoris : %1")
                                         : QStringLiteral("Ajouter aux favoris : %1"))
                                .arg(title));
    connect(star, &QPushButton::clicked, this, [this, tool_id] { emit toggle_favorite(tool_id); });
    title_row->addWidget(star);
    body->addLayout(title_row);

    LabelOptions description_look = on_panel;
    description_look.color = theme::MUTED;
    description_look.font = theme::font(theme::UI_FAMILY, 9);
    description_look.alignment = Qt::AlignLeft | Qt::AlignTop;
    description_look.wrap_length = 215;
    auto *description_label = new DescriptionLabel(description, this);
    style_label(description_label, description_look);
    description_label->setObjectName(QStringLiteral("description"));
    body->addSpacing(5);
    body->addWidget(description_label, 1);
    body->addSpacing(6);

    open = make_flat_button(QStringLiteral("Ouvrir"), this, accent_color, theme::WHITE,
                            accent_color, theme::WHITE, theme::font(theme::TITLE_FAMILY, 9), 12, 5);
    open->setObjectName(QStringLiteral("open"));
    open->setAccessibleName(QStringLiteral("Ouvrir : %1").arg(title));
    open->setAccessibleDescription(description);
    connect(open, &QPushButton::clicked, this, [command] { run_guarded(command); });
    body->addWidget(open, 0, Qt::AlignRight);
}

void ToolCard::press_star()
{
    star->click();
}

void ToolCard::press_open()
{
    open->click();
}

void ToolCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), hasFocus() ? theme::ACCENT : BORDER);
    painter.fillRect(rect().marginsRemoved(QMargins(1, 1, 1, 1)), theme::PANEL);
}
