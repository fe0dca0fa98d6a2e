#include "app/tool_card.h"

#include "app/app.h"
#include "ui/tool_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ToolCard::ToolCard(QWidget *master, const QString &tool_id, const QString &title,
                   const QString &description, std::function<void()> command, const QString &accent,
                   bool is_favorite, std::function<void(const QString &)> toggle_favorite)
    : QFrame(master)
{
    setObjectName(QStringLiteral("card_") + tool_id);
    setFixedSize(App::CARD_WIDTH, App::CARD_HEIGHT);
    setStyleSheet(QStringLiteral("ToolCard { background-color: %1; border: 1px solid #2A2D34; }")
                      .arg(theme::css(theme::PANEL)));
    const QColor accent_color(accent);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto *stripe = new QFrame(this);
    stripe->setFixedHeight(5);
    stripe->setStyleSheet(
        QStringLiteral("background-color: %1; border: none;").arg(theme::css(accent_color)));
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
    QLabel *title_label = make_label(title, this, title_look);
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
    connect(star, &QPushButton::clicked, this,
            [toggle_favorite, tool_id] { run_guarded([&] { toggle_favorite(tool_id); }); });
    title_row->addWidget(star);
    body->addLayout(title_row);

    LabelOptions description_look = on_panel;
    description_look.color = theme::MUTED;
    description_look.font = theme::font(theme::UI_FAMILY, 9);
    description_look.alignment = Qt::AlignLeft | Qt::AlignTop;
    description_look.wrap_length = 215;
    QLabel *description_label = make_label(description, this, description_look);
    description_label->setObjectName(QStringLiteral("description"));
    body->addSpacing(5);
    body->addWidget(description_label, 1);
    body->addSpacing(6);

    open = make_flat_button(QStringLiteral("Ouvrir"), this, accent_color, theme::WHITE,
                            accent_color, theme::WHITE, theme::font(theme::TITLE_FAMILY, 9), 12, 5);
    open->setObjectName(QStringLiteral("open"));
    open->setAccessibleName(QStringLiteral("Ouvrir : %1").arg(title));
    connect(open, &QPushButton::clicked, this, [command] { run_guarded(command); });
    body->addWidget(open, 0, Qt::AlignRight);
}
