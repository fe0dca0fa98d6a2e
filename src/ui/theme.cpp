#include "ui/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <thread>

#ifndef _WIN32
#include <dlfcn.h>
#endif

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

// The system's font configuration read ahead on a thread of its own; joined before the fonts
// are first asked for, and at the latest when the program ends.
struct FontReader
{
    std::thread thread;
    ~FontReader()
    {
        if (thread.joinable())
            thread.join();
    }
};

FontReader &font_reader()
{
    static FontReader reader;
    return reader;
}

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

// The keyboard focus of a check button and the current row of a list or table: a solid frame
// where the base style draws a faint one.
class FocusStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // Buttons keep their own ring (their style sheet's border).
        const bool marked = qobject_cast<const QCheckBox *>(widget) ||
                            qobject_cast<const QAbstractItemView *>(widget);
        if (element != PE_FrameFocusRect || !marked) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // On a selected row, ACCENT would vanish into the selection.
        const bool row = qobject_cast<const QAbstractItemView *>(widget) != nullptr;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(row ? TEXT : ACCENT, 1));
        painter->setBrush(Qt::NoBrush);
        const QRect outer = option->rect.adjusted(0, 0, -1, -1);
        painter->drawRect(outer);
        painter->drawRect(outer.adjusted(1, 1, -1, -1));
        painter->restore();
    }
};

} // namespace

QPalette palette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, BG);
    palette.setColor(QPalette::WindowText, TEXT);
    palette.setColor(QPalette::Base, PANEL2);
    palette.setColor(QPalette::AlternateBase, PANEL);
    palette.setColor(QPalette::Text, TEXT);
    palette.setColor(QPalette::Button, PANEL2);
    palette.setColor(QPalette::ButtonText, TEXT);
    palette.setColor(QPalette::BrightText, WHITE);
    palette.setColor(QPalette::Highlight, ACCENT);
    palette.setColor(QPalette::HighlightedText, WHITE);
    palette.setColor(QPalette::Link, ACCENT);
    palette.setColor(QPalette::ToolTipBase, PANEL);
    palette.setColor(QPalette::ToolTipText, TEXT);
    palette.setColor(QPalette::PlaceholderText, MUTED);
    // Shading from just above the button colour down to black. The style etches a disabled
    // text with Light one pixel lower right: a light colour there makes it look bolder than an
    // enabled one.
    palette.setColor(QPalette::Light, QColor(0x34, 0x38, 0x42));
    palette.setColor(QPalette::Midlight, QColor(0x2B, 0x2F, 0x37));
    palette.setColor(QPalette::Mid, QColor(0x19, 0x1B, 0x20));
    palette.setColor(QPalette::Dark, QColor(0x0B, 0x0C, 0x0E));
    palette.setColor(QPalette::Shadow, QColor(0x00, 0x00, 0x00));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, DISABLED_TEXT);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, PANEL2);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, DISABLED_TEXT);
    return palette;
}

void prepare_fonts()
{
#ifndef _WIN32
    // Where Qt takes its fonts from fontconfig, its library is already loaded with Qt's own.
    // Reading its configuration and its font caches is most of the cost of the first text
    // measured: done here while the application connects to the display, it is ready by then.
    // Nothing else asks fontconfig for anything until apply() has joined the thread.
    using Init = int (*)();
    auto *init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (init && !font_reader().thread.joinable())
        font_reader().thread = std::thread(init);
#endif
}

void apply(QApplication &app)
{
    if (font_reader().thread.joinable())
        font_reader().thread.join();
    install_fallbacks();
    app.setStyle(new FocusStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    app.setPalette(palette());
    app.setFont(font(UI_FAMILY, 10));
}

void field_colours(QWidget *field)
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

void style_field(QWidget *field)
{
    field_colours(field);
    focus_ring(field);
}

void focus_ring(QWidget *field)
{
    // The field's own class as selector: the rule reaches neither its viewport nor its children.
    field->setStyleSheet(
        QStringLiteral("%1 { border: %2px solid %3; } %1:focus { border-color: %4; }")
            .arg(QString::fromLatin1(field->metaObject()->className()))
            .arg(RING_WIDTH)
            .arg(css(PANEL2), css(ACCENT)));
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
