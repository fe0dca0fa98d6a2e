#include "ui/theme.h"

#include <QApplication>
#include <QFontDatabase>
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

namespace {

// Where the Windows fonts are missing (other systems, Wine), the system's first fallback is
// often wider or a serif face: names of the same width class or narrower stand in for them,
// so that the card texts keep their room.
void install_fallbacks()
{
    const QStringList families = QFontDatabase::families();
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                           QStringLiteral("Tahoma"), QStringLiteral("Noto Sans"),
                           QStringLiteral("DejaVu Sans")};
    for (const QString &family : {UI_FAMILY, TITLE_FAMILY, SYMBOL_FAMILY}) {
        if (!families.contains(family))
            QFont::insertSubstitutions(family, sans);
    }
    if (!families.contains(MONO_FAMILY))
        QFont::insertSubstitutions(MONO_FAMILY, {QStringLiteral("Liberation Mono"),
                                                 QStringLiteral("Courier New"),
                                                 QStringLiteral("DejaVu Sans Mono")});
}

} // namespace

void apply(QApplication &app)
{
    install_fallbacks();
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
