#include "ui/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace theme {

QFont font(const QString &family, int points)
{
    QFont result(family, points);
    if (family == MONO_FAMILY)
        result.setStyleHint(QFont::Monospace);
    return result;
}

QString css(const QColor &color)
{
    return color.name(QColor::HexRgb).toUpper();
}

void apply(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    palette.setColor(QPalette::Window, BG);
    palette.setColor(QPalette::WindowText, TEXT);
    palette.setColor(QPalette::Base, PANEL2);
    palette.setColor(QPalette::AlternateBase, PANEL);
    palette.setColor(QPalette::Text, TEXT);
    palette.setColor(QPalette::Button, PANEL2);
    palette.setColor(QPalette::ButtonText, TEXT);
    palette.setColor(QPalette::Highlight, ACCENT);
    palette.setColor(QPalette::HighlightedText, WHITE);
    palette.setColor(QPalette::ToolTipBase, PANEL);
    palette.setColor(QPalette::ToolTipText, TEXT);
    palette.setColor(QPalette::PlaceholderText, MUTED);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, MUTED);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, MUTED);
    palette.setColor(QPalette::Disabled, QPalette::Text, MUTED);
    app.setPalette(palette);
    app.setFont(font(UI_FAMILY, 10));
}

void style_field(QWidget *field)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, PANEL2);
    palette.setColor(QPalette::Window, PANEL2);
    palette.setColor(QPalette::Text, TEXT);
    palette.setColor(QPalette::Button, PANEL2);
    palette.setColor(QPalette::ButtonText, TEXT);
    field->setPalette(palette);
    field->setAutoFillBackground(true);
}

void style_check_box(QWidget *box)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, BG);
    palette.setColor(QPalette::WindowText, TEXT);
    palette.setColor(QPalette::Base, PANEL2);
    palette.setColor(QPalette::Text, TEXT);
    box->setPalette(palette);
}

} // namespace theme
