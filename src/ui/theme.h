#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QPalette;
class QWidget;

// The palette and fonts every window shares.
namespace theme {

inline const QColor BG{0x10, 0x11, 0x14};
inline const QColor PANEL{0x18, 0x1A, 0x1F};
inline const QColor PANEL2{0x22, 0x25, 0x2C};
// A PANEL2 button under the pointer or pressed (the launcher's categories).
inline const QColor PANEL2_PRESSED{0x30, 0x34, 0x3D};
inline const QColor TEXT{0xF2, 0xF3, 0xF5};
inline const QColor MUTED{0xAE, 0xB4, 0xBF};
inline const QColor ACCENT{0x2B, 0x8C, 0xBE};
inline const QColor SUCCESS{0x2E, 0x9D, 0x61};
inline const QColor WARNING{0xC9, 0x87, 0x22};
inline const QColor DANGER{0xC9, 0x4B, 0x4B};
inline const QColor WHITE{0xFF, 0xFF, 0xFF};
// Text of a disabled control or menu item: readable on BG and PANEL, clearly dimmer than MUTED.
inline const QColor DISABLED_TEXT{0x6E, 0x74, 0x80};

// The disk map: one colour per family of files (Images, Vidéos, Audio, Archives, Documents,
// Code, Programmes, Autres), each clear on PANEL2 and apart from its neighbours; folders are
// drawn in MAP_FOLDER framed by MAP_FRAME, with their name in TEXT.
inline const QColor MAP_IMAGES{0x4C, 0xA3, 0xDD};
inline const QColor MAP_VIDEOS{0xD6, 0x5F, 0x97};
inline const QColor MAP_AUDIO{0x9B, 0x7F, 0xE3};
inline const QColor MAP_ARCHIVES{0xE0, 0x8C, 0x3C};
inline const QColor MAP_DOCUMENTS{0x4F, 0xB8, 0x7A};
inline const QColor MAP_CODE{0xC9, 0xBE, 0x4E};
inline const QColor MAP_PROGRAMS{0xD0, 0x56, 0x4C};
inline const QColor MAP_OTHER{0x7F, 0x88, 0x96};
inline const QColor MAP_FOLDER{0x2A, 0x2E, 0x36};
inline const QColor MAP_FRAME{0x44, 0x4A, 0x56};

// The width of the focus ring of fields, lists and buttons, in pixels.
inline constexpr int RING_WIDTH = 2;

inline const QString UI_FAMILY = QStringLiteral("Segoe UI");
inline const QString TITLE_FAMILY = QStringLiteral("Segoe UI Semibold");
inline const QString SYMBOL_FAMILY = QStringLiteral("Segoe UI Symbol");
inline const QString MONO_FAMILY = QStringLiteral("Consolas");

// A font of that family and point size; the system's fallback stands in where it is missing.
QFont font(const QString &family, int points);

// The dark palette of the whole application, what Qt's own widgets, dialogs and menus draw with
// included: their bevels and etched disabled texts use the shading colours, kept dark here.
QPalette palette();

// Starts reading the system's font configuration on a second thread, before the application
// exists; apply() waits for it. Does nothing where the system has none to read.
void prepare_fonts();

// Installs the palette, the style it is made for and the fonts.
void apply(QApplication &app);

// Colours of a field, text area or list: PANEL2 background, TEXT text and caret, flat; a ring
// of RING_WIDTH pixels in PANEL2 that turns ACCENT with the focus.
void style_field(QWidget *field);

// The colours alone, for a field that draws its ring itself.
void field_colours(QWidget *field);

// The focus ring alone: RING_WIDTH pixels in PANEL2, ACCENT with the focus.
void focus_ring(QWidget *widget);

// A check button: TEXT on BG, its indicator in PANEL2 with a TEXT check mark.
void style_check_box(QWidget *box);

// "#RRGGBB"
QString css(const QColor &color);

} // namespace theme
