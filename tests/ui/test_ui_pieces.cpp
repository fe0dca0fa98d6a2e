/*
 * Checks the shared building blocks of the tool windows: window placement, the dark palette,
 * self-drawn buttons and fields, number and path fields, and work run in the background. The
 * drawing tests put a self-drawn widget beside one styled by a style sheet and compare their size
 * hints and grabbed pixels. The worker tests hold the work at a flag where timing matters, then
 * spin the event loop until the posted steps have run. Many tests parent their windows to
 * bed_->master, and those that open choosers or error boxes read them back from bed_->dialogs.
 * Callbacks capture locals by reference, so a test has to wait for its workers before it returns.
 */
#include "common/app_name.h"
#include "store/app_paths.h"
#include "test_support.h"
#include "ui/app_icon.h"
#include "ui/dialogs.h"
#include "ui/file_drop.h"
#include "ui/flat_button.h"
#include "ui/history_record.h"
#include "ui/long_work.h"
#include "ui/number_field.h"
#include "ui/path_field.h"
#include "ui/ring_line_edit.h"
#include "ui/tool_window.h"
#include "ui/worker.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

// Lets dialogs::Kind serve as a data column and be fetched again in path_field. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(dialogs::Kind)

class TestUiPieces : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    void frame_defaults()
    {
        // Lives on the stack although it has a parent: it is destroyed at the end of the function
        // and takes itself off the parent's list of children, so it is not deleted twice.
        ToolWindow window(&bed_->master, QStringLiteral("Outils texte"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Outils texte — Tavrendo"));
        QCOMPARE(window.size(), QSize(760, 560));
        QCOMPARE(window.minimumSize(), QSize(640, 420));
        // It has a parent and is still a window of its own, not a widget drawn inside the master.
        QVERIFY(window.isWindow());
        QCOMPARE(window.parentWidget(), &bed_->master);
        auto *heading = window.findChild<QLabel *>(QStringLiteral("heading"));
        QCOMPARE(heading->text(), QStringLiteral("Outils texte"));
        // The heading stands above the body text.
        QVERIFY(heading->font().pointSizeF() >
                window.label(QStringLiteral("a"))->font().pointSizeF());

        // The third argument gives the size as width x height; without it the window takes the 760
        // × 560 checked above.
        ToolWindow sized(&bed_->master, QStringLiteral("X"), QStringLiteral("1080x690"));
        QCOMPARE(sized.size(), QSize(1080, 690));
        // Asking for less than the minimum is clamped to it, which puts the window at its tightest
        // size before looking for texts that no longer fit.
        sized.resize(100, 100);
        QCOMPARE(sized.size(), QSize(640, 420));
        sized.show();
        QCOMPARE(test_support::cut_texts(&sized), QStringList());
    }

    void fit_window_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("available"); // logical pixels, the taskbar left out
        QTest::addColumn<QSize>("fitted");
        // Without a value, fit_window leaves the place to the system; with one, it is the top left
        // corner of the frame, not of the content.
        QTest::addColumn<std::optional<QPoint>>("position");
        const QSize launcher(1120, 760), launcher_min(850, 600);
        const QSize folders(1080, 690), tool_min(640, 420);
        const QRect at_100(0, 0, 1366, 728); // 1366×768, 100 %%, a 40-pixel taskbar
        // Physical pixels divided by the scale: 1920 × 1080 at 1.5 gives 1280 × 720, and the
        // taskbar takes 72 / 1.5 = 48, leaving 672.
        const QRect at_150(0, 0, 1280, 672); // 1920×1080, 150 %%, a 72-pixel taskbar
        // At a scale of 2 the screen is 1280 × 720 again, but the taskbar takes 24, leaving 696.
        const QRect at_200(0, 0, 1280, 696); // 2560×1440, 200 %%, a 48-pixel taskbar
        const std::optional<QPoint> placed_by_system;
        // The frame adds 2 to the width and 33 to the height. 760 + 33 exceeds 728, so the height
        // drops to 728 - 33 = 695. The frame is then centred across, at (1366 - 1122) / 2 = 122,
        // and starts at the top.
        QTest::addRow("1366x768 100 %%, launcher")
            << launcher << launcher_min << at_100 << QSize(1120, 695)
            << std::optional<QPoint>(QPoint(122, 0));
        // 690 + 33 = 723 still fits in 728, so neither the size nor the place is touched.
        QTest::addRow("1366x768 100 %%, folders")
            << folders << tool_min << at_100 << folders << placed_by_system;
        QTest::addRow("1920x1080 150 %%, launcher")
            << launcher << launcher_min << at_150 << QSize(1120, 639)
            << std::optional<QPoint>(QPoint(79, 0));
        // The same window no longer fits in 672: its height becomes 639, and its left edge (1280 -
        // 1082) / 2 = 99.
        QTest::addRow("1920x1080 150 %%, folders")
            << folders << tool_min << at_150 << QSize(1080, 639)
            << std::optional<QPoint>(QPoint(99, 0));
        QTest::addRow("1920x1080 150 %%, text tool")
            << QSize(800, 620) << tool_min << at_150 << QSize(800, 620) << placed_by_system;
        QTest::addRow("2560x1440 200 %%, launcher")
            << launcher << launcher_min << at_200 << QSize(1120, 663)
            << std::optional<QPoint>(QPoint(79, 0));
        QTest::addRow("2560x1440 200 %%, folders")
            << folders << tool_min << at_200 << QSize(1080, 663)
            << std::optional<QPoint>(QPoint(99, 0));
        // The available area does not start at the origin, so its corner has to be added: 1920 +
        // 99 = 2019 across and 40 down.
        QTest::addRow("second screen, taskbar on top")
            << folders << tool_min << QRect(1920, 40, 1280, 632) << QSize(1080, 599)
            << std::optional<QPoint>(QPoint(2019, 40));
        // Here the width gives way too: 1000 - 2 = 998 and 700 - 33 = 667, which fills the area
        // from its corner.
        QTest::addRow("too narrow as well")
            << launcher << launcher_min << QRect(0, 0, 1000, 700) << QSize(998, 667)
            << std::optional<QPoint>(QPoint(0, 0));
        // The minimum wins over the screen: the window keeps 850 × 600 on 800 × 560 and runs over
        // the right and bottom edges, its top left corner still in view.
        QTest::addRow("smaller than the minimum")
            << launcher << launcher_min << QRect(0, 0, 800, 560) << launcher_min
            << std::optional<QPoint>(QPoint(0, 0));
    }

    void fit_window()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(QRect, available);
        QFETCH(QSize, fitted);
        QFETCH(std::optional<QPoint>, position);
        // The leading :: is needed, since inside the class the plain name means this test slot and
        // not the function under test.
        const WindowPlacement placement = ::fit_window(size, minimum, available);
        QCOMPARE(placement.size, fitted);
        QCOMPARE(placement.frame_position, position);
        // The minimum is left out because a window held at it may be larger than the screen, as in
        // the last row. Elsewhere the size grown by the frame must lie inside the available area.
        if (position && fitted != minimum) // the whole frame on the screen
            QVERIFY(available.contains(QRect(*position, fitted.grownBy(WINDOW_DECORATION))));
    }

    // Run again on a 1920×1080 screen at 150 %%, where the largest tool window does not fit.
    void tool_window_fits_this_screen()
    {
        // The expectation is worked out from the real screen, so the test holds on whatever
        // display it runs on.
        const QRect available = bed_->master.screen()->availableGeometry();
        const QSize specified(1080, 690);
        ToolWindow window(&bed_->master, QStringLiteral("X"), QStringLiteral("1080x690"));
        const WindowPlacement expected = ::fit_window(specified, window.minimumSize(), available);
        QCOMPARE(window.size(), expected.size);
        if (expected.frame_position)
            QCOMPARE(window.pos(), *expected.frame_position);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // height() leaves out the frame, so the title bar and the bottom border are added before
        // comparing with the screen.
        QVERIFY2(window.height() + WINDOW_DECORATION.top() + WINDOW_DECORATION.bottom() <=
                     available.height(),
                 qPrintable(
                     QStringLiteral("%1 high on %2").arg(window.height()).arg(available.height())));
        // An available height under 720 cannot hold the 723 that the window needs with its frame,
        // so it must have shrunk by the same rule as the rows of fit_window.
        if (available.height() < 720) // 150 %: the window had to shrink
            QCOMPARE(window.size(), QSize(1080, available.height() - 33));
    }

    void dark_palette_roles()
    {
        const QPalette palette = theme::palette();
        // QColor's lightness runs from 0 for black to 255 for white; the limits below are on that
        // scale.
        const auto lightness = [&palette](QPalette::ColorGroup group, QPalette::ColorRole role) {
            return palette.color(group, role).lightness();
        };
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            // Shading runs from just above the button colour down to black; none of it is light.
            const int light = lightness(group, QPalette::Light);
            QVERIFY2(light < 80, qPrintable(palette.color(group, QPalette::Light).name()));
            // Together these checks order the shades as Light, Midlight, Button, Mid, Dark,
            // Shadow, from lightest to darkest. Neighbours may be equal. A role left at a bright
            // default in one group would show up as a pale edge on a dark widget.
            QVERIFY(light >= lightness(group, QPalette::Midlight));
            QVERIFY(lightness(group, QPalette::Midlight) >= lightness(group, QPalette::Button));
            QVERIFY(lightness(group, QPalette::Button) >= lightness(group, QPalette::Mid));
            QVERIFY(lightness(group, QPalette::Mid) >= lightness(group, QPalette::Dark));
            QVERIFY(lightness(group, QPalette::Dark) >= lightness(group, QPalette::Shadow));
        }
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            const int enabled = lightness(QPalette::Active, role);
            const int disabled = lightness(QPalette::Disabled, role);
            // Disabled text must sit in a band: more than 40 below the placeholder text, so the
            // two are not confused, and more than 60 above the window background checked below.
            QVERIFY2(disabled < lightness(QPalette::Active, QPalette::PlaceholderText) - 40,
                     qPrintable(palette.color(QPalette::Disabled, role).name()));
            QVERIFY(disabled < enabled);
            // Still readable on the darkest background.
            QVERIFY(disabled > lightness(QPalette::Active, QPalette::Window) + 60);
        }
    }

    // Qt's own menus (a text area's context menu) draw a disabled item with the palette's
    // disabled text and its Light colour: it must carry less ink than an enabled one.
    void disabled_menu_item_reads_dimmer()
    {
        // QWidget::setStyle does not take ownership. The style is declared before the menu so that
        // it is destroyed after it.
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QMenu menu;
        menu.setStyle(fusion.get());
        menu.setPalette(theme::palette());
        menu.setFont(theme::font(theme::UI_FAMILY, 10));
        // Both entries carry the same words, so a difference in ink comes from the colours and the
        // effects of the disabled state, not from the letters.
        QAction *enabled = menu.addAction(QStringLiteral("Tout sélectionner"));
        QAction *disabled = menu.addAction(QStringLiteral("Tout sélectionner"));
        disabled->setEnabled(false);
        const QImage image = menu.grab().toImage();
        // Measures how far the pixels of an entry stand out: the sum of their grey distances from
        // a background sampled near the right end of the row, at mid height. Text in a lighter
        // shade, or a light copy drawn behind it, raises the sum.
        const auto ink = [&image, &menu](QAction *action) {
            const QRect rect = menu.actionGeometry(action);
            const int background = qGray(image.pixel(rect.right() - 2, rect.center().y()));
            qint64 sum = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x)
                    sum += std::abs(qGray(image.pixel(x, y)) - background);
            }
            return sum;
        };
        const qint64 enabled_ink = ink(enabled), disabled_ink = ink(disabled);
        QVERIFY(enabled_ink > 0);
        // In whole numbers, disabled ink must stay under 70 % of enabled ink: for 1000 enabled,
        // 699 passes and 700 fails.
        QVERIFY2(
            disabled_ink * 10 < enabled_ink * 7,
            qPrintable(
                QStringLiteral("ink: enabled %1, disabled %2").arg(enabled_ink).arg(disabled_ink)));
    }

    void label_factory()
    {
        ToolWindow window(&bed_->master, QStringLiteral("X"));
        QLabel *plain = window.label(QStringLiteral("a"));
        // No parent was given, so the label lands in the window's container.
        QCOMPARE(plain->parentWidget(), window.container);
        QCOMPARE(plain->palette().color(QPalette::WindowText), theme::TEXT);
        QCOMPARE(plain->palette().color(QPalette::Window), theme::BG);
        LabelOptions muted;
        muted.color = theme::MUTED;
        // Options that set just a colour must leave the font and the background at their defaults,
        // as the next checks confirm.
        QLabel *secondary = window.label(QStringLiteral("b"), nullptr, muted);
        QCOMPARE(secondary->palette().color(QPalette::WindowText), theme::MUTED);
        QCOMPARE(secondary->palette().color(QPalette::Window), theme::BG);
        QCOMPARE(secondary->font(), plain->font()); // one body text, whatever its colour
    }

    void button_factory()
    {
        ToolWindow window(&bed_->master, QStringLiteral("X"));
        int pressed = 0;
        // The null parent stands for the window's container here, which the next check confirms.
        QPushButton *button = window.button(
            QStringLiteral("Go"), [&] { ++pressed; }, nullptr, theme::PANEL2);
        QCOMPARE(button->parentWidget(), window.container);
        QVERIFY(button->isFlat());
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        window.show();
        // Drawn in the colour asked for, and the same while pressed.
        QCOMPARE(test_support::drawn_background(button), theme::PANEL2);
        const QImage released = button->grab().toImage();
        // setDown() changes the look without emitting pressed or clicked, so the counter below
        // still shows just the real mouse click.
        button->setDown(true);
        QCOMPARE(button->grab().toImage(), released);
        button->setDown(false);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pressed, 1);

        // A handler that throws ends quietly: the event loop goes on.
        QPushButton *failing =
            window.button(QStringLiteral("Fail"), [] { throw std::runtime_error("x"); });
        // A child added to a window already on screen stays hidden until it is shown itself.
        failing->show();
        QTest::mouseClick(failing, Qt::LeftButton);
        // The counter reaching 2 shows that clicks are still delivered after the throw. An
        // exception must not travel up through Qt's event dispatch, so it has to be caught around
        // the handler.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pressed, 2);
    }

    // The flat buttons draw themselves, as the style-sheet rules below would draw them: the
    // same size and the same pixels at rest, pressed, under the pointer, checked, with the
    // keyboard focus and disabled, with a menu or not.
    void flat_button_draws_each_state_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<int>("pad_x");
        QTest::addColumn<int>("pad_y");
        QTest::addColumn<bool>("with_menu");
        QTest::addColumn<bool>("toggle");
        const QFont title = theme::font(theme::TITLE_FAMILY, 10);
        QTest::newRow("card button")
            << QStringLiteral("Ouvrir") << theme::font(theme::TITLE_FAMILY, 9) << 12 << 5 << false
            << false;
        // With no vertical padding, pad_y + 1 is all the height there is for the border, so the
        // reference rules below have to clamp at zero.
        QTest::newRow("star") << QStringLiteral("★") << theme::font(theme::SYMBOL_FAMILY, 16) << 3
                              << 0 << false << false;
        // A lone & is Qt's mark for a mnemonic in button text, so this row checks that the drawn
        // button measures and paints it as the reference does.
        QTest::newRow("mnemonic") << QStringLiteral("Fichiers & dossiers")
                                  << theme::font(theme::TITLE_FAMILY, 9) << 11 << 7 << false
                                  << false;
        QTest::newRow("menu") << QStringLiteral("Plus…") << title << 14 << 8 << true << false;
        QTest::newRow("toggle") << QStringLiteral("Carte") << title << 14 << 8 << false << true;
        // With no text there is nothing to measure, yet the size hint must still agree with Qt's.
        QTest::newRow("no text") << QString() << title << 14 << 8 << false << false;
    }

    void flat_button_draws_each_state()
    {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        QFETCH(int, pad_x);
        QFETCH(int, pad_y);
        QFETCH(bool, with_menu);
        QFETCH(bool, toggle);
        // The last member is the colour while checked; it stays empty unless the row is a toggle.
        FlatLook look{theme::PANEL2, theme::TEXT, theme::PANEL2_PRESSED, theme::WHITE,
                      pad_x,         pad_y,       std::nullopt};
        // Builds the reference look. The first arg() fills %1 to %4 with the colours and the later
        // ones follow in number order, %9 being the ring's width. The border is drawn in the
        // background colour until the focus recolours it, so taking the focus does not shift the
        // text. Border and padding add up to the pad plus 1, unless the clamp at zero is reached.
        QString rules =
            QStringLiteral(
                "QPushButton { background-color: %1; color: %2; border: %9px solid %1;"
                " padding: %5px %6px; }"
                "QPushButton:hover, QPushButton:pressed { background-color: %3; color: %4;"
                " border-color: %3; }"
                "QPushButton:focus { border-color: %8; }QPushButton:disabled { color: %7; }")
                .arg(theme::css(look.background), theme::css(look.color),
                     theme::css(look.pressed_background), theme::css(look.pressed_color))
                .arg(std::max(0, pad_y + 1 - theme::RING_WIDTH))
                .arg(std::max(0, pad_x + 1 - theme::RING_WIDTH))
                .arg(theme::css(theme::MUTED), theme::css(theme::TEXT))
                .arg(theme::RING_WIDTH);
        if (toggle) {
            look.checked_background = theme::ACCENT.darker(140);
            // Added last on purpose: between rules of equal weight the later one wins, so a
            // checked button keeps this background even under the pointer.
            rules += QStringLiteral("QPushButton:checked { background-color: %1; }")
                         .arg(theme::css(*look.checked_background));
        }

        const test_support::ProgramTheme program_theme; // for this test only

        // A pointer that happened to rest on one of the buttons would put it in the hover state
        // during the first grab.
        QCursor::setPos(5000, 5000); // away from the window
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *expected = new QPushButton(text, &window);
        expected->setStyleSheet(rules);
        auto *drawn = new FlatButton(text, &window);
        drawn->set_look(look);
        QMenu menus[2];
        // The cast gives both list elements one type, which the loop over a braced list needs.
        for (QPushButton *button : {expected, static_cast<QPushButton *>(drawn)}) {
            button->setFlat(true);
            button->setFont(font);
            // Keeps the window from handing the focus to the first button when it is shown, which
            // would add a ring to the "at rest" grab.
            button->setFocusPolicy(Qt::NoFocus);
            button->setCheckable(toggle);
            // The comparison serves as the index, 0 for the reference and 1 for the drawn button,
            // so each has its own menu. A button does not own its menu; the array does.
            if (with_menu)
                button->setMenu(&menus[button == drawn]);
            row->addWidget(button);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Compared before the actual sizes because the layout could stretch both buttons alike and
        // hide a difference in the hints.
        QCOMPARE(drawn->sizeHint(), expected->sizeHint());
        QCOMPARE(drawn->size(), expected->size());

        const auto both = [&](const std::function<void(QPushButton *)> &change) {
            change(expected);
            change(drawn);
        };
        // Differences are collected instead of failing at the first, so the final message names
        // the states that went wrong. A QCOMPARE inside the lambda would also return from the
        // lambda alone and let the test run on.
        QStringList differing;
        const auto compare = [&](const char *state) {
            if (drawn->grab().toImage() != expected->grab().toImage())
                differing.append(QLatin1String(state));
        };
        compare("at rest");
        both([](QPushButton *button) { button->setDown(true); });
        compare("pressed");
        both([](QPushButton *button) { button->setDown(false); });
        // The pointer goes over both; the first one it left counts as under it again.
        both([](QPushButton *button) { QTest::mouseMove(button); });
        both([](QPushButton *button) { button->setAttribute(Qt::WA_UnderMouse, true); });
        compare("under the pointer");
        // Checked is compared with and without the pointer, as the two states compete for the
        // background.
        if (toggle) {
            both([](QPushButton *button) { button->setChecked(true); });
            compare("checked, under the pointer");
            both([](QPushButton *button) { button->setAttribute(Qt::WA_UnderMouse, false); });
            compare("checked");
            both([](QPushButton *button) { button->setChecked(false); });
        }
        both([](QPushButton *button) { button->setAttribute(Qt::WA_UnderMouse, false); });

        // The keyboard focus: a Tab press marks the window as driven by the keyboard.
        window.activateWindow();
        // Without an active window, hasFocus() stays false and no focus ring is drawn.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        both([](QPushButton *button) { button->setFocusPolicy(Qt::TabFocus); });
        QTest::keyClick(&window, Qt::Key_Tab);
        expected->setFocus(Qt::TabFocusReason);
        QVERIFY(expected->hasFocus());
        // Two widgets cannot hold the focus at once, so compare() is no use here: the reference is
        // grabbed first, then the focus moves on and the drawn button is grabbed.
        const QImage focused = expected->grab().toImage();
        drawn->setFocus(Qt::TabFocusReason);
        QVERIFY(drawn->hasFocus());
        QCOMPARE(drawn->grab().toImage(), focused);
        // Without this, two buttons that both failed to show the focus would pass as equal. The
        // reference has lost the focus by now, so its new grab must differ.
        QVERIFY(focused != expected->grab().toImage()); // the focus shows

        // The focus is given up first so that the disabled look is compared with no ring on either
        // button.
        drawn->clearFocus();
        both([](QPushButton *button) { button->setEnabled(false); });
        compare("disabled");
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QStringLiteral(", "))));
    }

    // Drawn by hand, a flat button is still a push button to a screen reader and to the
    // keyboard: its text (or the name it is given) is what is heard, a toggle says whether it is
    // checked, and Space and Enter press it.
    void ring_field_draws_as_a_styled_field_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pad_x");
        QTest::addColumn<int>("pad_y");
        // An empty text makes the field show its placeholder, which is drawn in a colour of its
        // own.
        QTest::newRow("placeholder, launcher's padding") << QString() << 6 << 4;
        QTest::newRow("text, launcher's padding") << QStringLiteral("mot de passe") << 6 << 4;
        QTest::newRow("text, no padding") << QStringLiteral("Fichier") << 2 << 2;
    }

    // The self-drawn ring against a field styled by theme::style_field, its style sheet's border
    // in the padding: the same size and the same pixels, with and without the focus.
    void ring_field_draws_as_a_styled_field()
    {
        QFETCH(QString, text);
        QFETCH(int, pad_x);
        QFETCH(int, pad_y);
        const test_support::ProgramTheme program_theme; // for this test only

        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *expected = new QLineEdit(&window);
        expected->setFrame(false);
        const int ring = theme::RING_WIDTH;
        // The style sheet's border already takes the ring's width, so the margins hold what is
        // left of the padding.
        expected->setTextMargins(pad_x - ring, pad_y - ring, pad_x - ring, pad_y - ring);
        theme::style_field(expected);
        auto *drawn = new RingLineEdit(&window);
        drawn->set_padding(pad_x, pad_y);
        for (QLineEdit *field : {expected, static_cast<QLineEdit *>(drawn)}) {
            field->setFont(theme::font(theme::UI_FAMILY, 10));
            field->setPlaceholderText(QStringLiteral("Rechercher un outil…"));
            field->setText(text);
            // setText() leaves the caret at the end; moving it to the start puts it at the same
            // place in both fields and shows the text from its beginning.
            field->setCursorPosition(0);
            // A fixed width keeps the layout from sharing out spare space unevenly, which would
            // spoil the pixel comparison.
            field->setFixedWidth(220);
            // Keeps both fields out of focus for the first comparison; the policy is changed
            // further down, once the window is active.
            field->setFocusPolicy(Qt::NoFocus);
            row->addWidget(field);
        }
        // The styled field is grabbed with an alpha channel, though all its pixels are opaque.
        const auto pixels = [](QLineEdit *field) {
            // QImage treats images of different formats as unequal even when they look the same,
            // so both are brought to one format.
            return field->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(drawn->sizeHint(), expected->sizeHint());
        QCOMPARE(drawn->size(), expected->size());
        QCOMPARE(pixels(drawn), pixels(expected));

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Kept to prove at the end that the focus changes the picture, not just that both fields
        // agree.
        const QImage at_rest = pixels(drawn);
        for (QLineEdit *field : {expected, static_cast<QLineEdit *>(drawn)})
            field->setFocusPolicy(Qt::StrongFocus);
        // Each grabbed as it takes the focus, its caret just shown.
        expected->setFocus(Qt::TabFocusReason);
        QVERIFY(expected->hasFocus());
        const QImage focused = pixels(expected);
        drawn->setFocus(Qt::TabFocusReason);
        QVERIFY(drawn->hasFocus());
        QCOMPARE(pixels(drawn), focused);
        QVERIFY(focused != at_rest); // the focus shows
    }

    void flat_button_is_heard_and_pressed_as_a_button()
    {
        QWidget window;
        int pressed = 0;
        FlatButton *plain = make_button(
            QStringLiteral("Générer"), [&] { ++pressed; }, &window);
        // The colours go in as background and text at rest, then background and text while
        // pressed, followed by the font and the two paddings.
        FlatButton *star =
            make_flat_button(QStringLiteral("☆"), &window, theme::PANEL, theme::MUTED, theme::PANEL,
                             theme::TEXT, theme::font(theme::SYMBOL_FAMILY, 16), 3, 0);
        // Without a name of its own, a screen reader would have just the star glyph to read out.
        star->setAccessibleName(QStringLiteral("Ajouter aux favoris : Mot de passe"));
        star->setCheckable(true);
        auto *row = new QHBoxLayout(&window);
        row->addWidget(plain);
        row->addWidget(star);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Qt keeps and owns this interface, so the test must not delete it. It reads the widget
        // when asked, which is why the same pointer sees later changes.
        QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(plain);
        QCOMPARE(heard->role(), QAccessible::Button);
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("Générer"));
        QAccessibleInterface *heard_star = QAccessible::queryAccessibleInterface(star);
        QCOMPARE(heard_star->text(QAccessible::Name),
                 QStringLiteral("Ajouter aux favoris : Mot de passe"));
        QVERIFY(heard_star->state().checkable);
        QVERIFY(!heard_star->state().checked);

        // Tab reaches the button but a mouse click does not move the focus to it.
        QCOMPARE(plain->focusPolicy(), Qt::TabFocus);
        plain->setFocus(Qt::TabFocusReason);
        QTest::keyClick(plain, Qt::Key_Space);
        QTest::keyClick(plain, Qt::Key_Return);
        // One press for Space and one for Enter.
        QCOMPARE(pressed, 2);
        star->setFocus(Qt::TabFocusReason);
        QTest::keyClick(star, Qt::Key_Space);
        // The state is asked for again after the key, so a toggle that changed without telling its
        // accessible side would be caught.
        QVERIFY(heard_star->state().checked);
    }

    // It stays a QLineEdit for everything but its ring: a screen reader hears an editable text
    // with the name it is given and what it holds; Tab reaches it, the ring shows the focus,
    // keys type into it and Tab leaves it.
    void ring_field_is_heard_and_typed_in()
    {
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        FlatButton *before = make_button(
            QStringLiteral("Avant"), [] {}, &window);
        auto *field = new RingLineEdit(&window);
        field->set_padding(6, 4);
        field->setAccessibleName(QStringLiteral("Rechercher un outil"));
        FlatButton *after = make_button(
            QStringLiteral("Après"), [] {}, &window);
        row->addWidget(before);
        row->addWidget(field);
        row->addWidget(after);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(field);
        QCOMPARE(heard->role(), QAccessible::EditableText);
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("Rechercher un outil"));

        // The corner pixel belongs to the ring, so its colour alone tells whether the focus is
        // shown.
        const auto corner = [field] { return field->grab().toImage().pixelColor(0, 0); };
        QCOMPARE(corner(), theme::PANEL2);
        before->setFocus(Qt::TabFocusReason);
        // Sent to the window, which moves the focus on from the widget that has it; this checks
        // the real Tab order instead of setting the focus on the field directly.
        QTest::keyClick(&window, Qt::Key_Tab);
        QVERIFY(field->hasFocus());
        QCOMPARE(corner(), theme::ACCENT);
        QTest::keyClicks(field, QStringLiteral("mot"));
        QCOMPARE(field->text(), QStringLiteral("mot"));
        // The interface was fetched while the field was empty and must report the text typed
        // since.
        QCOMPARE(heard->text(QAccessible::Value), QStringLiteral("mot"));
        QTest::keyClick(&window, Qt::Key_Tab);
        QVERIFY(after->hasFocus());
        // The ring must go again when the focus leaves.
        QCOMPARE(corner(), theme::PANEL2);
    }

    void number_field_reads_what_is_typed()
    {
        // The arguments are the lowest value, the highest value and the one shown at first.
        WholeNumberField field(1, 100000, 100);
        QCOMPARE(field.value(), std::optional<std::int64_t>(100));
        // Clears the initial 100, which the typed keys would otherwise be added to.
        field.set_text(QString());
        QTest::keyClicks(&field, QStringLiteral(" -2.5e1 "));
        QCOMPARE(field.text(), QStringLiteral(" -2.5e1 ")); // nothing rewritten while typing
        // Spaces and an exponent are accepted: -2.5e1 is the whole number -25. The value comes
        // back although it is below the range of 1 to 100000, as does 250000 above it, so a caller
        // has to check the range itself.
        QCOMPARE(field.value(), std::optional<std::int64_t>(-25));
        field.set_text(QStringLiteral("250000"));
        QCOMPARE(field.value(), std::optional<std::int64_t>(250000));
        field.set_text(QStringLiteral("abc"));
        // Text that is no number gives no value, which is distinct from zero.
        QCOMPARE(field.value(), std::nullopt);
    }

    void number_field_arrows_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        QTest::addRow("up within") << QStringLiteral("5") << int(Qt::Key_Up) << QStringLiteral("6");
        QTest::addRow("stops at top")
            << QStringLiteral("10") << int(Qt::Key_Up) << QStringLiteral("10");
        QTest::addRow("stops at bottom")
            << QStringLiteral("1") << int(Qt::Key_Down) << QStringLiteral("1");
        // From outside the range, an arrow goes to the nearest end whichever way it points: 250
        // becomes 10, not 249.
        QTest::addRow("above range comes back to top")
            << QStringLiteral("250") << int(Qt::Key_Down) << QStringLiteral("10");
        QTest::addRow("below range comes back to bottom")
            << QStringLiteral("-7") << int(Qt::Key_Up) << QStringLiteral("1");
        // The fraction is dropped before stepping: 2.5 counts as 2, and one up gives 3.
        QTest::addRow("fraction steps from its whole part")
            << QStringLiteral("2.5") << int(Qt::Key_Up) << QStringLiteral("3");
        // With no number to step from, even the Up arrow lands on the lowest value.
        QTest::addRow("no number goes to the bottom")
            << QStringLiteral("x") << int(Qt::Key_Up) << QStringLiteral("1");
    }

    void number_field_arrows()
    {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(QString, after);
        // The rows above are written for this range of 1 to 10.
        WholeNumberField field(1, 10, 1);
        field.set_text(start);
        QTest::keyClick(&field, Qt::Key(key));
        QCOMPARE(field.text(), after);
    }

    void worker_posts_to_a_live_window_and_records_after()
    {
        ToolWindow window(&bed_->master, QStringLiteral("X"));
        window.show();
        // Atomic, while shown is a plain int: the test counts on done running on this thread from
        // the event loop, whereas after_post may run on the worker's.
        std::atomic<int> recorded{0};
        int shown = 0;
        run_worker(&window, Worker<int>{
                                .work = [](const task::Control &) { return 42; },
                                .done = [&](const int &value) { shown = value; },
                                .after_post = [&](const int &value) { recorded = value; },
                            });
        // The QTRY macros keep processing events while they wait; a plain blocking wait would
        // never let the posted completion run.
        QTRY_COMPARE_WITH_TIMEOUT(shown, 42, test_support::WORKER_WAIT);
        // Waiting for the second step as well keeps the locals alive until both callbacks have
        // used them.
        QTRY_COMPARE_WITH_TIMEOUT(recorded.load(), 42, test_support::WORKER_WAIT);
    }

    void worker_drops_the_completion_of_a_closed_window()
    {
        // Created with new because closing the window deletes it; an object on the stack would be
        // destroyed twice.
        auto *window = new ToolWindow(&bed_->master, QStringLiteral("X"));
        window->show();
        std::atomic<bool> release{false};
        std::atomic<int> recorded{0};
        bool shown = false;
        run_worker(window, Worker<int>{
                               .work =
                                   [&](const task::Control &) {
                                       // Holds the work until the window has been closed, so that
                                       // its completion is sure to come too late.
                                       while (!release)
                                           std::this_thread::yield();
                                       return 1;
                                   },
                               .done = [&](const int &) { shown = true; },
                               .after_post = [&](const int &value) { recorded = value; },
                           });
        window->close(); // deleted later
        release = true;
        QTRY_COMPARE_WITH_TIMEOUT(recorded.load(), 1,
                                  test_support::WORKER_WAIT); // the history step still runs
        QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
        // Gives a completion still in the queue a last chance to run, so that the check below
        // means it was dropped and not merely late.
        QCoreApplication::processEvents();
        QVERIFY(!shown);
    }

    // The icon, drawn in the accent colour, at every size the systems ask for, on every window.
    void every_window_shows_the_icon()
    {
        app_icon::apply(*qApp);
        const QIcon icon = QApplication::windowIcon();
        const QList<QSize> sizes = icon.availableSizes();
        for (const int size : {16, 20, 24, 32, 40, 48, 64, 256})
            QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        // Looks at the smallest and the largest size, at two points in the middle column. For 16
        // they are (8, 13), which must be the accent colour, and (8, 4), which must be white; for
        // 256 they are (128, 223) and (128, 64).
        for (const int size : {16, 256}) {
            const QImage drawn = icon.pixmap(QSize(size, size)).toImage();
            QCOMPARE(drawn.size(), QSize(size, size));
            QCOMPARE(drawn.pixelColor(size / 2, size - size / 8 - 1).rgb(), theme::ACCENT.rgb());
            QCOMPARE(drawn.pixelColor(size / 2, size / 4).rgb(), theme::WHITE.rgb());
        }
        ToolWindow window(&bed_->master, QStringLiteral("X"));
        QMessageBox box(QMessageBox::Information, APP_NAME, QStringLiteral("x"));
        // Equal cache keys mean the windows share this very icon, not one that merely looks like
        // it. The message box has no parent, so its icon can come from the application alone.
        for (QWidget *shown : {static_cast<QWidget *>(&bed_->master),
                               static_cast<QWidget *>(&window), static_cast<QWidget *>(&box)})
            QCOMPARE(shown->windowIcon().cacheKey(), icon.cacheKey());
    }

    void long_work_endings_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QStringList>("taskbar");
        QTest::addRow("done") << QStringLiteral("done")
                              << QStringList{QStringLiteral("busy"), QStringLiteral("none")};
        // Progress is shown out of 1000, so the 4 of 10 bytes reported by the work below read as
        // 400.
        QTest::addRow("stopped") << QStringLiteral("stopped")
                                 << QStringList{QStringLiteral("busy"),
                                                QStringLiteral("normal 400"),
                                                QStringLiteral("none")};
        QTest::addRow("failed") << QStringLiteral("failed")
                                << QStringList{QStringLiteral("busy"), QStringLiteral("error 1000"),
                                               QStringLiteral("none")};
    }

    // The taskbar button follows a long work: busy until a total is known, then how far it is;
    // red for a moment after a failure, then nothing; nothing once done or stopped. The bar
    // under the status line goes in every case.
    void long_work_endings()
    {
        QFETCH(QString, ending);
        QFETCH(QStringList, taskbar);
        // Declared before the window, so it is listening from the start and outlives the window
        // and its LongWork.
        test_support::TaskbarRecorder shown;
        ToolWindow window(&bed_->master, QStringLiteral("X"));
        auto *button = window.button(QStringLiteral("Lancer"), [] {});
        auto *status = window.label(QString());
        window.content->addWidget(button);
        window.content->addWidget(status);
        LongWork work(&window, button, status);
        auto *bar = window.findChild<QProgressBar *>(QStringLiteral("progress"));
        QVERIFY(bar);
        window.show();
        // The bar must stay hidden until a work starts.
        QVERIFY(!bar->isVisible());

        // Shared instead of captured by reference: if a check fails and the function returns
        // early, the worker may still be reading the flag.
        auto hold = std::make_shared<std::atomic<bool>>(true);
        const auto release = qScopeGuard([hold] { *hold = false; }); // even when a check fails
        work.start(Worker<int>{
            .work = [ending, hold](const task::Control &control) -> int {
                if (ending == u"failed")
                    throw std::runtime_error("lecture impossible");
                if (ending == u"stopped") {
                    control.set_total_bytes(10);
                    control.add_bytes(4);
                    // Goes round until stopped: check() ends the work once a stop has been asked
                    // for. The hold flag is the other way out, for a test that fails before it
                    // gets to cancel().
                    while (*hold) {
                        control.check();
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                }
                return 1;
            },
            .done = [](const int &) {},
        });
        if (ending == u"stopped") {
            // The maximum becomes 1000 once the total is known, so this wait also proves that the
            // work has reached its loop before it is cancelled.
            QTRY_COMPARE_WITH_TIMEOUT(bar->maximum(), 1000, test_support::WORKER_WAIT);
            QCOMPARE(bar->value(), 400);
            QVERIFY(bar->isVisible());
            QCOMPARE(work.cancel(), true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!work.running(), test_support::WORKER_WAIT);
        QVERIFY(!bar->isVisible());
        if (ending == u"failed") // still red right after the failure
            QCOMPARE(shown.states.last(), QStringLiteral("error 1000"));
        // Compares the whole list, so an extra or missing state fails too. The wait is a multiple
        // of the time the error stays red, because the last "none" comes after that time has
        // passed.
        QTRY_COMPARE_WITH_TIMEOUT(shown.states, taskbar, LongWork::ERROR_SHOWN_MS * 4);
        // The recorded reports must name this window, not its master.
        for (const auto &on : shown.windows)
            QCOMPARE(on.data(), static_cast<QWidget *>(&window));
    }

    void worker_failure_ends_visibly_data()
    {
        // Picks what the work throws, as an exception cannot itself be a data column.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        QTest::addRow("exception with a message") << 0 << QStringLiteral("lecture impossible");
        // The user gets a message in French here instead of the library's own text for the
        // exception.
        QTest::addRow("out of memory") << 1 << QStringLiteral("mémoire insuffisante");
        // A thrown int has no message to read, so a fixed text stands for it.
        QTest::addRow("not an exception class") << 2 << QStringLiteral("erreur inattendue");
    }

    // A work that throws posts its failure: the window's own step, then the error box; nothing
    // else runs.
    void worker_failure_ends_visibly()
    {
        QFETCH(int, kind);
        QFETCH(QString, description);
        ToolWindow window(&bed_->master, QStringLiteral("X"));
        window.show();
        bool shown = false;
        bool recorded = false;
        QString failed;
        run_worker(&window, Worker<int>{
                                .work = [kind](const task::Control &) -> int {
                                    if (kind == 0)
                                        throw std::runtime_error("lecture impossible");
                                    if (kind == 1)
                                        throw std::bad_alloc();
                                    throw 7;
                                },
                                .done = [&](const int &) { shown = true; },
                                .after_post = [&](const int &) { recorded = true; },
                                .failed = [&](const QString &text) { failed = text; },
                            });
        QTRY_COMPARE_WITH_TIMEOUT(failed, description, test_support::WORKER_WAIT);
        // The failed step receives the bare description; the error box puts "Erreur : " in front
        // of it.
        QCOMPARE(bed_->dialogs.texts(), QStringList{QStringLiteral("Erreur : ") + description});
        QCOMPARE(bed_->dialogs.calls.front().kind, dialogs::Kind::Error);
        QCOMPARE(bed_->dialogs.calls.front().owner.data(), static_cast<QWidget *>(&window));
        // Once the worker is gone no step of its can still be on its way, so the two checks below
        // are final.
        QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
        QVERIFY(!shown);
        QVERIFY(!recorded);
    }

    // A stop asked while the work runs ends it as stopped, even when the work itself got to
    // its end without looking at the flag; the progress step ticks while it runs.
    void worker_stop_and_progress_data()
    {
        QTest::addColumn<bool>("work_checks");
        // check() ends this work before it returns a value; in the other row it returns 1 after
        // the stop was asked for, and that result must be thrown away.
        QTest::addRow("the work checks the flag") << true;
        QTest::addRow("the work ignores it") << false;
    }

    void worker_stop_and_progress()
    {
        QFETCH(bool, work_checks);
        ToolWindow window(&bed_->master, QStringLiteral("X"));
        window.show();
        std::atomic<bool> release{false};
        bool shown = false, stopped = false;
        std::atomic<bool> recorded{false};
        int ticks = 0;
        // Neither this nor ticks is atomic, since the test expects the progress step to run on its
        // own thread.
        std::uint64_t seen = 0;
        // The control is returned to the caller, who asks for the stop through the same object
        // that the work reads.
        const auto control =
            run_worker(&window, Worker<int>{
                                    .work =
                                        [&, work_checks](const task::Control &control) {
                                            control.add_files(5);
                                            while (!release)
                                                std::this_thread::yield();
                                            if (work_checks)
                                                control.check();
                                            return 1;
                                        },
                                    .done = [&](const int &) { shown = true; },
                                    .after_post = [&](const int &) { recorded = true; },
                                    .stopped = [&] { stopped = true; },
                                    .progress =
                                        [&](const task::Control &control) {
                                            ++ticks;
                                            seen = control.snapshot().files;
                                        },
                                });
        // Seeing the 5 files means the work has started and the progress step has run at least
        // once before the stop is asked for.
        QTRY_COMPARE_WITH_TIMEOUT(seen, std::uint64_t(5), test_support::WORKER_WAIT);
        QVERIFY(!control->stop_requested());
        // The stop has to come before the release: the other way round, the work could finish
        // first and end as done.
        control->stop();
        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(stopped, test_support::WORKER_WAIT);
        QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
        const int ticks_at_end = ticks;
        // A ticker still alive would fire about three times during this wait and change the count.
        QTest::qWait(3 * worker::PROGRESS_INTERVAL_MS); // the ticker went with the work
        QCOMPARE(ticks, ticks_at_end);
        QVERIFY(!shown);
        QVERIFY(!recorded);
    }

    void path_field_data()
    {
        QTest::addColumn<PathField::Kind>("kind");
        QTest::addColumn<dialogs::Kind>("chooser");
        QTest::addColumn<QString>("taken");   // an entry of the kind, in the scratch folder
        QTest::addColumn<QString>("refused"); // one of the other kind
        QTest::addColumn<QString>("field_name");
        QTest::addColumn<QString>("chooser_name");
        QTest::addRow("file") << PathField::Kind::File << dialogs::Kind::OpenFile
                              << QStringLiteral("a.txt") << QStringLiteral("dossier")
                              << QStringLiteral("Chemin du fichier")
                              << QStringLiteral("Choisir le fichier");
        QTest::addRow("folder") << PathField::Kind::Folder << dialogs::Kind::ChooseFolder
                                << QStringLiteral("dossier") << QStringLiteral("a.txt")
                                << QStringLiteral("Dossier")
                                << QStringLiteral("Choisir le dossier");
        // A field for saving takes an existing file like the plain file field; what differs is the
        // chooser it opens.
        QTest::addRow("file to save")
            << PathField::Kind::SaveFile << dialogs::Kind::SaveFile << QStringLiteral("a.txt")
            << QStringLiteral("dossier") << QStringLiteral("Chemin du fichier")
            << QStringLiteral("Choisir le fichier");
    }

    // Typing, choosing and dropping fill the field; only a choice or a drop reports a choice.
    void path_field()
    {
        QFETCH(PathField::Kind, kind);
        QFETCH(dialogs::Kind, chooser);
        QFETCH(QString, taken);
        QFETCH(QString, refused);
        QFETCH(QString, field_name);
        QFETCH(QString, chooser_name);
        const std::filesystem::path &dir = bed_->dir;
        test_support::write_filled(dir / "a.txt", 3);
        std::filesystem::create_directory(dir / "dossier");
        // The expected paths use the platform's separators, because that is the form the field is
        // to show and report.
        auto native = [&dir](const QString &name) {
            return QDir::toNativeSeparators(test_support::path_text(dir / name.toStdString()));
        };

        ToolWindow window(&bed_->master, QStringLiteral("X"));
        // The proposed name matters to the saving kind alone; the chooser of the other kinds must
        // start with no text, as checked further down.
        auto *field =
            new PathField(kind, {.save_name = QStringLiteral("rapport.csv")}, window.container);
        window.content->addWidget(field);
        window.show();
        QCOMPARE(field->edit()->accessibleName(), field_name);
        QCOMPARE(field->chooser()->accessibleName(), chooser_name);
        QCOMPARE(field->chooser()->text(), QStringLiteral("Choisir"));
        QSignalSpy changed(field, &PathField::pathChanged);
        QSignalSpy chosen(field, &PathField::chosen);
        QSignalSpy dropped(field, &PathField::dropped);

        QTest::keyClicks(field->edit(), QStringLiteral("ab"));
        // One signal per key typed.
        QCOMPARE(int(changed.size()), 2);
        QCOMPARE(changed.back().front().toString(), QStringLiteral("ab"));
        QCOMPARE(int(chosen.size()), 0);

        QTest::mouseClick(field->chooser(), Qt::LeftButton);
        // No answer has been queued, so the chooser comes back as cancelled: what was typed must
        // stay and no choice may be reported.
        QCOMPARE(int(bed_->dialogs.calls.size()), 1); // cancelled
        QCOMPARE(bed_->dialogs.calls[0].kind, chooser);
        QCOMPARE(bed_->dialogs.calls[0].owner.data(), static_cast<QWidget *>(&window));
        QCOMPARE(bed_->dialogs.calls[0].text,
                 kind == PathField::Kind::SaveFile ? QStringLiteral("rapport.csv") : QString());
        QCOMPARE(field->path(), QStringLiteral("ab"));
        QCOMPARE(int(chosen.size()), 0);
        // Queues the answer that the next chooser will give.
        bed_->dialogs.paths.push_back(native(taken));
        QTest::mouseClick(field->chooser(), Qt::LeftButton);
        QCOMPARE(field->path(), native(taken));
        QCOMPARE(changed.back().front().toString(), native(taken));
        QCOMPARE(int(chosen.size()), 1);
        QCOMPARE(chosen.back().front().toString(), native(taken));

        field->set_path(QString());
        // An entry of the wrong kind is refused.
        QVERIFY(!test_support::drop(field->edit(), {native(refused)}));
        // So are two entries at once, even when both are of the right kind, since the field holds
        // one path.
        QVERIFY(!test_support::drop(field->edit(), {native(taken), native(taken)}));
        QCOMPARE(field->path(), QString());
        QCOMPARE(int(dropped.size()), 0);
        bool idle = false;
        // The condition is asked again at each drop, so flipping idle below is enough to open the
        // field without setting it anew.
        field->drop()->set_accepting([&idle] { return idle; });
        QVERIFY(!test_support::drop(field->edit(), {native(taken)}));
        QCOMPARE(field->path(), QString());
        idle = true;
        QVERIFY(test_support::drop(field->edit(), {native(taken)}));
        QCOMPARE(field->path(), native(taken));
        QCOMPARE(int(dropped.size()), 1);
        QCOMPARE(dropped.back().front().toString(), native(taken));
        QCOMPARE(int(chosen.size()), 1); // a drop is no pick
        // Still the two choosers opened by clicks: dropping opened none.
        QCOMPARE(int(bed_->dialogs.calls.size()), 2);
    }

    void failures_are_logged()
    {
        // The user sees nothing of these failures; the log keeps a line of each.
        QTest::ignoreMessage(QtWarningMsg, "event handler: handler failed");
        // An expected message is more than silenced: Qt Test fails the function if it does not
        // arrive.
        run_guarded([] { throw std::runtime_error("handler failed"); });

        ToolWindow window(&bed_->master, QStringLiteral("X"));
        window.show();
        QTest::ignoreMessage(QtWarningMsg, "worker: work failed");
        run_worker<int>(&window, Worker<int>{.work = [](const task::Control &) -> int {
                                                 throw std::runtime_error("work failed");
                                             },
                                             .done = [](const int &) {}});
        QTest::ignoreMessage(QtWarningMsg, "worker, after posting: entry failed");
        // The work itself succeeds here; what throws is the step that follows the posting, and the
        // log names that step.
        run_worker<int>(&window, Worker<int>{.work = [](const task::Control &) { return 1; },
                                             .done = [](const int &) {},
                                             .after_post =
                                                 [](const int &) {
                                                     throw std::runtime_error("entry failed");
                                                 }});
        // Both workers must have ended before the function does, or their messages could come
        // after Qt Test has checked for them.
        QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);

        std::filesystem::remove_all(DATA_DIR); // the history cannot be written, even by root
        // Matched by its start alone, because the rest of the line may depend on the system's
        // error text.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^history: .+")));
        // record_history reports the failure through its result instead of throwing.
        QVERIFY(!record_history(QStringLiteral("Texte"), QStringLiteral("x")));
    }

    void store_failure_on_a_worker_reaches_the_ui_thread()
    {
        std::filesystem::remove_all(DATA_DIR); // the history cannot be written, even by root
        QObject receiver;
        QStringList heard;
        bool on_ui_thread = false;
        // The receiver lives on this thread, so a signal emitted on the worker is queued and
        // handled here. It also ends the connection when it is destroyed, before the captured
        // locals go.
        connect(&store_failures(), &StoreFailures::failed, &receiver,
                [&heard, &on_ui_thread](const QString &message) {
                    heard << message;
                    on_ui_thread = QThread::currentThread() == qApp->thread();
                });
        // The history's warning is logged on the worker; matching it against an expected
        // message there runs a regular expression on a thread Qt did not start, which crashes
        // under Wine. A handler of this test's own keeps the line and checks it after the join.
        static QStringList logged;
        // Static because a message handler is a plain function pointer: the lambda cannot capture,
        // so it can reach just static data. Cleared in case of an earlier run.
        logged.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                      const QString &message) { logged << message; });
        // The join comes before the handler is put back and the list is read, so the worker's line
        // lands in the list and the two threads do not touch it at once.
        std::thread([] { record_history(QStringLiteral("Texte"), QStringLiteral("x")); }).join();
        qInstallMessageHandler(previous);
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged.front().startsWith(QStringLiteral("history: ")),
                 qPrintable(logged.front()));
        // The queued signal is delivered once events are processed, which this wait does; right
        // after the join the list would still be empty.
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, test_support::WORKER_WAIT);
        QVERIFY(on_ui_thread);
        QVERIFY(!heard.front().isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc include that follows holds
// the generated code for the class above, defined in this .cpp file.
QTEST_MAIN(TestUiPieces)
#include "test_ui_pieces.moc"
