/*
 * Drives the launcher window with clicks, keys, wheel turns and resizes, then checks what it shows
 * against what lies on disk. Files a test needs are laid down first, because the launcher reads
 * and may rewrite the favourites while it is being constructed; the App comes next, then the
 * input, then the checks. Small helpers find the widgets by object name and turn the card grid
 * into plain lists, so the tests compare titles, identifiers and column counts. The tests rely on
 * starting without favourites or history left by the one before. Windows opened along the way are
 * deleted after each test.
 */
#include "app/app.h"
#include "app/history_tool.h"
#include "app/tool_card.h"
#include "app/tool_catalogue.h"
#include "store/app_paths.h"
#include "store/data_file.h"
#include "store/favorites.h"
#include "store/history.h"
#include "test_support.h"
#include "tools/security/password/password_tool.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

using test_support::child;
using test_support::read_file;
using test_support::write_file;

namespace {

QLineEdit *search_of(const QWidget *launcher)
{
    return child<QLineEdit>(launcher, "search");
}

// The titles come in the grid's item order, the order the launcher added the cards in. The cast to
// a grid is unchecked, so the layout of "inner" must stay a QGridLayout. Items that are no card,
// such as the message label of an empty view, are passed over: an empty view gives an empty list.
QStringList card_titles(const App &app)
{
    QStringList titles;
    auto *grid = static_cast<QGridLayout *>(child<QWidget>(&app, "inner")->layout());
    for (int i = 0; i < grid->count(); ++i)
        if (auto *card = qobject_cast<ToolCard *>(grid->itemAt(i)->widget()))
            titles.append(card->findChild<QLabel *>(QStringLiteral("title"))->text());
    return titles;
}

// Gives null when the tool has no card in the current view, and some tests use that to check that
// a card has gone. Look a card up again after anything that may render the grid anew: a pointer
// taken earlier may then be stale.
ToolCard *card(const App &app, const QString &id)
{
    return child<QWidget>(&app, "inner")
        ->findChild<ToolCard *>(QStringLiteral("card_") + id, Qt::FindDirectChildrenOnly);
}

// The buttons of the category bar, in their order.
QList<QPushButton *> category_buttons(const App &app)
{
    return child<QFrame>(&app, "category_bar")
        ->findChildren<QPushButton *>(QStringLiteral("category"), Qt::FindDirectChildrenOnly);
}

// Matches the button's whole visible text, star included, so the favourites are asked for as "★
// Favoris". Null comes back for a text no button carries.
QPushButton *category_button(const App &app, const QString &category)
{
    for (QPushButton *button : category_buttons(app))
        if (button->text() == category)
            return button;
    return nullptr;
}

// The category shown: its button is the one checked.
QString active_category(const App &app)
{
    QStringList checked;
    for (QPushButton *button : category_buttons(app))
        if (button->isChecked())
            checked.append(button->text());
    // Exactly one checked button gives its name. Otherwise the names are joined: two checked
    // buttons read "Tous + Texte" and none reads as an empty text, so a comparison with one
    // category fails and its message shows what was checked.
    return checked.size() == 1 ? checked.front() : checked.join(QStringLiteral(" + "));
}

// The star and the "Ouvrir" button of a card.
QPushButton *star_of(QWidget *card)
{
    // The card must not be null; callers that are not sure of it check it before.
    return card->findChild<QPushButton *>(QStringLiteral("star"));
}

// The tools whose card shows a lit star, in the favourites file's order.
QStringList lit_stars(const App &app)
{
    QStringList lit;
    for (auto *shown : child<QWidget>(&app, "inner")
                           ->findChildren<ToolCard *>(QString(), Qt::FindDirectChildrenOnly))
        if (star_of(shown)->text() == QStringLiteral("★"))
            lit.append(shown->objectName().remove(QStringLiteral("card_")));
    // The cards are met in catalogue order, so the identifiers are sorted to allow a direct
    // comparison with the file: password and maintenance come out as maintenance, password.
    lit.sort();
    return lit;
}

// How many columns the cards are laid out in.
int card_columns(const App &app)
{
    // Counts columns by the highest one holding a card, not by what the launcher intends. A view
    // with fewer cards than columns therefore gives the smaller number: two favourites in a
    // four-column layout count as 2. No card at all gives 0.
    auto *grid = static_cast<QGridLayout *>(child<QWidget>(&app, "inner")->layout());
    int columns = 0;
    for (int i = 0; i < grid->count(); ++i)
        if (qobject_cast<ToolCard *>(grid->itemAt(i)->widget())) {
            int row = -1, column = -1, rows = 0, spanned = 0;
            grid->getItemPosition(i, &row, &column, &rows, &spanned);
            columns = std::max(columns, column + 1);
        }
    return columns;
}

// The tools of the launcher, in card order.
std::vector<ToolDescriptor> catalogue()
{
    // The tests read only the descriptions of the tools here, their id, title and description, and
    // open nothing through this list.
    return tool_catalogue(nullptr);
}

QPushButton *open_of(QWidget *card)
{
    return card->findChild<QPushButton *>(QStringLiteral("open"));
}

// A favourites array of `count` distinct names of no tool (12 bytes each), after `first`, padded
// with spaces to `size` bytes when given.
QByteArray many_names(const QByteArray &first, int count, qsizetype size = 0)
{
    // The comma goes before each name except the first element of the array. With an empty `first`
    // and 100,000 names the result is 1 + 11 + 99,999 × 12 + 1 = 1,200,001 bytes. With "text" in
    // front and 80,000 names it is 960,008 bytes before padding.
    QByteArray array = "[" + first;
    for (int i = 0; i < count; ++i)
        array += (i == 0 && first.isEmpty() ? "\"" : ",\"") +
                 QByteArray::number(i).rightJustified(9, '0') + '"';
    array += ']';
    // The spaces go in right after the opening bracket, where JSON allows them, so the array keeps
    // its meaning and only its size changes. An array already longer than `size` is left as it is.
    if (size > array.size())
        array.insert(1, QByteArray(size - array.size(), ' '));
    return array;
}

// The history window's list.
QTreeWidget *tree_of(HistoryTool &tool)
{
    return tool.findChild<QTreeWidget *>(QStringLiteral("tree"));
}

// Shows the launcher, active, and waits for the focus on the checked "Tous" it opens on.
bool show_focused_on_all(App &app)
{
    // The steps go in this order because a window has to be exposed before it can be made active,
    // and only an active window gives a widget the application's focus. False means that one of
    // the two waits ran out, so callers wrap the call in QVERIFY.
    app.show();
    if (!QTest::qWaitForWindowExposed(&app))
        return false;
    app.activateWindow();
    return QTest::qWaitFor(
        [&app] {
            return QApplication::focusWidget() == category_button(app, QStringLiteral("Tous"));
        },
        test_support::WORKER_WAIT);
}

// Only visible windows of the asked type count: one that was closed but not yet deleted, or built
// and not shown, is left out. The pointers are borrowed and hold only until the window is deleted.
template <class Window> QList<Window *> open_windows()
{
    QList<Window *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            found.append(window);
    return found;
}

// Sends the event to the native window's handle and not to a widget, so Qt itself looks for the
// widget under the point and passes the event on through its parents, as with a real wheel. `at`
// is in the window's own coordinates. A positive delta turns the wheel away from the user, and 120
// is one notch.
void turn_wheel(QWidget *window, QPoint at, int delta)
{
    QWindow *handle = window->windowHandle();
    // A window has no handle until it has been shown or given one. A failing QVERIFY leaves only
    // this helper: the test is marked as failed, yet the caller goes on to its next line.
    QVERIFY(handle);
    QWheelEvent event(QPointF(at), QPointF(window->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(handle, &event);
}

// Shows the launcher at its smallest size, where the cards do not all fit.
QScrollBar *show_scrollable(App &app)
{
    app.resize(850, 600);
    app.show();
    if (!QTest::qWaitForWindowExposed(&app))
        return nullptr;
    QScrollBar *bar = child<CardArea>(&app, "canvas")->verticalScrollBar();
    // The scroll range is known only once the layout has run for the new size, hence the wait.
    // Null means the window was never exposed or all the cards fitted, and callers check for it
    // before they use the bar.
    return QTest::qWaitFor([bar] { return bar->maximum() > 0; }) ? bar : nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, in the order they are declared; a slot whose name ends
// in _data supplies the rows of the test it is named after. The base class provides `bed_`,
// through which the tests queue answers for dialogs and read back which dialogs were asked for.
class TestLauncher : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    // Runs after each test and after each data row. By then an App declared in the test has been
    // destroyed along with the windows it owns as their parent, so the loop deals with what is
    // left. `bed_->master` is spared.
    void cleanup()
    {
        // The windows the launcher opened, before their workers end.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget != &bed_->master)
                delete widget;
        // Called by name because this slot takes the place of the base's cleanup, which would
        // otherwise not run for these tests.
        WindowTest::cleanup();
    }

    void first_start_writes_empty_favourites()
    {
        App app;
        // The App is not shown yet: constructing it is enough to write the favourites, while the
        // history file is not created by a mere start.
        QCOMPARE(read_file(FAVORITES_FILE), QByteArray("[]"));
        QVERIFY(!std::filesystem::exists(HISTORY_FILE));
        QCOMPARE(app.windowTitle(), QStringLiteral("Tavrendo — Version 1.3"));
        QCOMPARE(active_category(app), QStringLiteral("Tous"));
        QCOMPARE(
            child<QLabel>(&app, "footer")->text(),
            QStringLiteral("Données locales : %1").arg(QString::fromStdString(DATA_DIR.string())));
        QVERIFY(DATA_DIR.is_absolute());
        QCOMPARE(app.minimumSize(), QSize(850, 600));
        // isHidden() tells whether the label itself was hidden. isVisible() would prove nothing
        // here, since it is false for every child of a window that has not been shown.
        QVERIFY(child<QLabel>(&app, "notice")->isHidden());
    }

    // Once the launcher is on screen, the footer's folder can be selected and copied; it looks
    // the same before and after.
    void footer_becomes_selectable_unchanged()
    {
        const test_support::ProgramTheme program_theme; // for this test only
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QLabel *footer = child<QLabel>(&app, "footer");
        // Taken before finish_start(), which is called by hand here, so that the two images differ
        // only if making the text selectable changed the drawing.
        const QImage before = footer->grab().toImage();
        app.finish_start();
        QCOMPARE(footer->textInteractionFlags(), Qt::TextSelectableByMouse);
        QCOMPARE(footer->grab().toImage(), before);
        // A double click selects the word under the pointer. It lands a quarter of the way across,
        // within the left part of the label where the text is expected.
        QTest::mouseDClick(footer, Qt::LeftButton, {},
                           QPoint(footer->width() / 4, footer->height() / 2));
        QVERIFY(footer->hasSelectedText());
    }

    // Run again on a 1920×1080 screen at 150 %, where 1120×760 does not fit.
    void launcher_fits_its_screen()
    {
        App app;
        const QRect available = app.screen()->availableGeometry();
        // The same function as the launcher's own placement gives the expected size, so this part
        // only proves that its result is applied. The literal sizes further down check the result
        // itself.
        const WindowPlacement expected = fit_window(QSize(1120, 760), QSize(850, 600), available);
        QCOMPARE(app.size(), expected.size);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        // The window's size is grown by the room for its frame, so that the title bar and the
        // borders must fit on the screen too, not just the contents.
        QVERIFY(available.contains(QRect(app.pos(), app.size().grownBy(WINDOW_DECORATION))));
        if (available.height() < 800) { // the footer stays on the screen
            // For the second run, 1920×1080 at 150 % gives 1280×720 logical pixels. If all of it
            // is available, the height is 720 − 33 = 687 and the left edge is at (1280 − 1122) / 2
            // = 79, with the window at the very top.
            QCOMPARE(app.size(), QSize(1120, available.height() - 33));
            QCOMPARE(app.pos(), QPoint((available.width() - 1122) / 2, 0));
        } else {
            QCOMPARE(app.size(), QSize(1120, 760));
        }
    }

    void categories_in_order()
    {
        App app;
        const QStringList expected{QStringLiteral("Tous"),
                                   QStringLiteral("★ Favoris"),
                                   QStringLiteral("Sécurité et contrôle"),
                                   QStringLiteral("Fichiers et dossiers"),
                                   QStringLiteral("Texte"),
                                   QStringLiteral("Réseau et système"),
                                   QStringLiteral("Maintenance Windows")};
        // The list the launcher reports and the buttons it really made are compared separately, so
        // a category without its button, or a button out of order, is caught.
        QCOMPARE(app.categories(), expected);
        QStringList buttons;
        for (QPushButton *button : category_buttons(app))
            buttons.append(button->text());
        QCOMPARE(buttons, expected);
    }

    void favourites_upkeep_at_start_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("rewritten");
        QTest::addColumn<QStringList>("lit");
        QTest::addColumn<bool>("set_aside"); // the file as it was, kept under another name
        // Valid JSON that is not an array counts as unreadable: the file is kept aside and a new
        // empty list takes its place.
        QTest::addRow("object") << QByteArray("{\"hash\": true}") << QByteArray("[]")
                                << QStringList() << true;
        // An array with bad elements is repaired and not set aside. The second "hash", the unknown
        // "nope" and the number 3 are dropped, which leaves one identifier.
        QTest::addRow("duplicate, unknown, number")
            << QByteArray("[\"hash\", \"nope\", 3, \"hash\"]") << QByteArray("[\n  \"hash\"\n]")
            << QStringList{QStringLiteral("hash")} << false;
        // The array after the mark would parse on its own. The file is still refused as a whole,
        // so "hash" is not lit.
        QTest::addRow("byte-order mark")
            << QByteArray("\xEF\xBB\xBF[\"hash\"]") << QByteArray("[]") << QStringList() << true;
        // The byte C3 opens a two-byte sequence in UTF-8 and must be followed by a continuation
        // byte. Here an "s" follows, so the text is not valid.
        QTest::addRow("invalid UTF-8")
            << QByteArray("[\"h\xC3sh\"]") << QByteArray("[]") << QStringList() << true;
        // An empty file holds nothing worth keeping, so it is replaced by an empty array without a
        // copy being set aside.
        QTest::addRow("empty") << QByteArray() << QByteArray("[]") << QStringList() << false;
        // Set aside unread, however it would parse.
        QTest::addRow("100,000 names, past 1 MiB")
            << many_names("", 100000) << QByteArray("[]") << QStringList() << true;
        // Padded to exactly the limit, which is still accepted: the whole file is read, the 80,000
        // unknown names are dropped and "text" stays.
        QTest::addRow("80,000 names, 1 MiB")
            << many_names("\"text\"", 80000, qsizetype(FAVORITES_MAX_BYTES))
            << QByteArray("[\n  \"text\"\n]") << QStringList{QStringLiteral("text")} << false;
    }

    void favourites_upkeep_at_start()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, rewritten);
        QFETCH(QStringList, lit);
        QFETCH(bool, set_aside);
        write_file(FAVORITES_FILE, file);
        QList<quint64> readings; // the bytes of each reading of the file
        // Records the size of each reading of the favourites and ignores other files. The lambda
        // holds a reference to `readings`, so the observer must not outlive this function.
        store::set_read_observer(
            [&readings](const std::filesystem::path &read, std::uint64_t bytes) {
                if (read == FAVORITES_FILE)
                    readings.push_back(bytes);
            });
        std::optional<App> started;
        {
            // The guard takes the observer away at the end of the block, even if the constructor
            // throws. The App sits in an optional declared outside the block so that it lives on
            // after the guard has run.
            const auto unobserved = qScopeGuard([] { store::set_read_observer({}); });
            started.emplace();
        }
        App &app = *started;
        // One reading, and none of a file past the limit.
        const quint64 size = file.size() > qsizetype(FAVORITES_MAX_BYTES) ? 0 : file.size();
        // Compares the whole list, so a second reading at start fails as surely as a wrong size. A
        // file over the limit has to show up as one reading of 0 bytes; one exactly at the limit
        // is not over it and is read in full.
        QCOMPARE(readings, QList<quint64>{size});
        QCOMPARE(test_support::lf_lines(read_file(FAVORITES_FILE)), rewritten);
        QCOMPARE(lit_stars(app), lit);
        QStringList aside;
        for (const auto &item : std::filesystem::directory_iterator(DATA_DIR)) {
            const QString name = QString::fromStdString(item.path().filename().string());
            if (name.startsWith(QStringLiteral("favoris-illisible-"))) {
                aside.append(name);
                // The copy set aside must hold the same bytes as the original, so the user can
                // still recover what was in it.
                QCOMPARE(read_file(item.path()), file);
            }
        }
        QCOMPARE(aside.size(), set_aside ? 1 : 0);
        if (set_aside)
            QVERIFY2(QRegularExpression(QStringLiteral("^favoris-illisible-\\d{8}-\\d{6}\\.json$"))
                         .match(aside.front())
                         .hasMatch(),
                     qPrintable(aside.front()));
        // Goes through every tool and not only the lit ones, so a star lit by mistake on another
        // card is caught.
        for (const ToolDescriptor &tool : catalogue())
            QCOMPARE(star_of(card(app, tool.id))->text(),
                     lit.contains(tool.id) ? QStringLiteral("★") : QStringLiteral("☆"));
        if (!lit.isEmpty()) {
            // The lit rows have one favourite each, so turning it off must leave an empty array.
            // This also shows that the list stays usable after the repair.
            QTest::mouseClick(star_of(card(app, lit[0])), Qt::LeftButton);
            QCOMPARE(read_file(FAVORITES_FILE), QByteArray("[]"));
            QCOMPARE(star_of(card(app, lit[0]))->text(), QStringLiteral("☆"));
        }
    }

    // Rendering again (a category, a new column count) writes nothing when the list keeps every
    // identifier; neither does a start whose file already holds what it would write.
    void rendering_writes_only_a_change()
    {
        // The spacing differs from what the launcher writes itself. Finding these exact bytes
        // after the start shows that the content was compared, and the file left alone because
        // nothing in it had to change.
        const QByteArray file = "[ \"hash\", \"text\" ]";
        write_file(FAVORITES_FILE, file);
        App app;
        QCOMPARE(read_file(FAVORITES_FILE), file);
        QCOMPARE(lit_stars(app), (QStringList{QStringLiteral("hash"), QStringLiteral("text")}));
        // With the file gone, any write would create it again. Its absence after each rendering is
        // therefore proof that nothing was written, even if the content would have been the same.
        std::filesystem::remove(FAVORITES_FILE);
        QTest::mouseClick(category_button(app, QStringLiteral("★ Favoris")), Qt::LeftButton);
        // A QPointer becomes null when its card is deleted. With a plain pointer, a new card
        // placed at the old address would look like the old one, and the comparison below would
        // fail for no reason.
        const QPointer<ToolCard> before = card(app, QStringLiteral("hash"));
        app.on_canvas_resize(600); // two columns: the cards are made again
        QVERIFY(card(app, QStringLiteral("hash")) != before.data());
        QVERIFY(!std::filesystem::exists(FAVORITES_FILE));
        // Both favourites still show although their file no longer exists: rendering does not lose
        // the list the launcher holds.
        QCOMPARE(card_titles(app).size(), 2);
        QTest::mouseClick(category_button(app, QStringLiteral("Tous")), Qt::LeftButton);
        QCOMPARE(card_columns(app), 2);
        QVERIFY(!std::filesystem::exists(FAVORITES_FILE));
    }

    // Two copies of the program each star a tool while the other one is open, and one of them
    // renders again in between (a resize to fewer columns, a category): every star stays.
    void two_copies_keep_each_others_stars()
    {
        // This copy starts before any star exists, so the list it loaded is empty. Each later
        // check fails if it writes that old list over what the other copy saved.
        App first;
        first.resize(1120, 760);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        // Runs a separate program to the end and gives its exit code, 0 for success. A real
        // process is used so that the two copies share nothing but the files under ROOT. The
        // identifier to star is followed by those of all the tools. Its error output goes to the
        // log, since the exit code alone says little.
        const auto star_in_second_copy = [&first](const QString &id) {
            QProcess second;
            QStringList arguments{QString::fromStdString(ROOT.string()), QStringLiteral("on"), id};
            for (const ToolDescriptor &tool : catalogue())
                arguments.append(tool.id);
            second.start(QStringLiteral(FAVORITES_COPY), arguments);
            if (!second.waitForFinished(30000) || second.exitCode() != 0)
                qWarning("the second copy failed: %s", second.readAllStandardError().constData());
            return second.exitCode();
        };
        const auto in_file = [] {
            QStringList ids;
            // value_or returns a value of its own, which the loop keeps alive until it ends,
            // although the result of read_json is already gone. A failed reading gives an empty
            // list, so the comparison fails and shows it.
            for (const auto &element :
                 store::read_json(FAVORITES_FILE, FAVORITES_MAX_BYTES).value_or(store::Json()))
                ids.append(QString::fromStdString(element.get<std::string>()));
            return ids;
        };

        QCOMPARE(star_in_second_copy(QStringLiteral("rename")), 0);
        const int columns = card_columns(first);
        first.resize(850, 600);
        // The resize takes effect through the event loop. Waiting for another column count makes
        // sure that the cards were really laid out again before the file is checked.
        QTRY_VERIFY_WITH_TIMEOUT(card_columns(first) != columns, test_support::WORKER_WAIT);
        QTest::mouseClick(category_button(first, QStringLiteral("Fichiers et dossiers")),
                          Qt::LeftButton);
        // The first copy has rendered twice, by resize and by category, without having been told
        // of the new star. The file must still hold it.
        QCOMPARE(in_file(), QStringList{QStringLiteral("rename")});

        QTest::mouseClick(category_button(first, QStringLiteral("Tous")), Qt::LeftButton);
        // The decisive step: the first copy now writes for a reason of its own. It has to add
        // "hash" to what the file holds at this moment, and then show the star of the other copy
        // as well.
        QTest::mouseClick(star_of(card(first, QStringLiteral("hash"))), Qt::LeftButton);
        const QStringList both{QStringLiteral("hash"), QStringLiteral("rename")};
        QCOMPARE(in_file(), both);
        QCOMPARE(lit_stars(first), both);
        QCOMPARE(star_of(card(first, QStringLiteral("rename")))->text(), QStringLiteral("★"));

        QCOMPARE(star_in_second_copy(QStringLiteral("text")), 0);
        first.resize(1120, 760);
        // Back at the first width the count must equal the one noted at the start, so the cards
        // were made once more after the second star from outside.
        QTRY_COMPARE_WITH_TIMEOUT(card_columns(first), columns, test_support::WORKER_WAIT);
        QTest::mouseClick(category_button(first, QStringLiteral("★ Favoris")), Qt::LeftButton);
        const QStringList all{QStringLiteral("hash"), QStringLiteral("rename"),
                              QStringLiteral("text")};
        QCOMPARE(in_file(), all);
        qInfo("copy 1 starred hash, copy 2 starred rename then text, copy 1 was resized twice "
              "and changed category twice; the file holds %s",
              qPrintable(in_file().join(QStringLiteral(", "))));
    }

    void starring_writes_sorted_and_keeps_cards()
    {
        App app;
        // "text" is starred before "hash", the reverse of the expected file, so the order found
        // there comes from sorting and not from the clicks.
        QTest::mouseClick(star_of(card(app, QStringLiteral("text"))), Qt::LeftButton);
        QTest::mouseClick(star_of(card(app, QStringLiteral("hash"))), Qt::LeftButton);
        QCOMPARE(test_support::lf_lines(read_file(FAVORITES_FILE)),
                 QByteArray("[\n  \"hash\",\n  \"text\"\n]"));
        QCOMPARE(star_of(card(app, QStringLiteral("hash")))->text(), QStringLiteral("★"));
        // The view still holds all ten tools: starring in "Tous" neither removes a card nor
        // repeats one.
        QCOMPARE(card_titles(app).size(), 10);
    }

    void favourites_view_follows_catalogue_order()
    {
        App app;
        QVERIFY(card(app, QStringLiteral("maintenance")));
        // "maintenance" is starred first and also sorts first by identifier, yet "password" must
        // be shown first. Only the catalogue's order explains that result.
        QTest::mouseClick(star_of(card(app, QStringLiteral("maintenance"))), Qt::LeftButton);
        QTest::mouseClick(star_of(card(app, QStringLiteral("password"))), Qt::LeftButton);
        QTest::mouseClick(category_button(app, QStringLiteral("★ Favoris")), Qt::LeftButton);
        QCOMPARE(active_category(app), QStringLiteral("★ Favoris"));
        QCOMPARE(card_titles(app), (QStringList{QStringLiteral("Mot de passe"),
                                                QStringLiteral("Maintenance Windows")}));

        // Turning a star off in this view removes the card at once; the last one leaves the
        // message.
        QTest::mouseClick(star_of(card(app, QStringLiteral("password"))), Qt::LeftButton);
        QCOMPARE(card_titles(app), QStringList{QStringLiteral("Maintenance Windows")});
        QTest::mouseClick(star_of(card(app, QStringLiteral("maintenance"))), Qt::LeftButton);
        QCOMPARE(card_titles(app), QStringList());
        auto *empty = child<QWidget>(&app, "inner")->findChild<QLabel *>(QStringLiteral("empty"));
        QVERIFY(empty);
        QCOMPARE(empty->text(), QStringLiteral("Aucun outil favori pour le moment."));
    }

    // The launcher opens on the checked "Tous"; Shift+Tab reaches "Historique", Tab the cards.
    void keyboard_order_starts_at_all()
    {
        App app;
        QVERIFY(show_focused_on_all(app));
        // Going back one step and forward again checks the link between the two widgets both ways
        // and puts the focus on "Tous" again for the count that follows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), app.findChild<QWidget *>(QStringLiteral("history")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), category_button(app, QStringLiteral("Tous")));
        // Six steps lead from "Tous" to the last of the seven categories; the seventh leaves the
        // bar. It lands on the search field when that is shown, otherwise on the first card's
        // star.
        for (int i = 0; i < 7; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
#ifndef _WIN32
        QVERIFY(search_of(&app)->isVisible());
#endif
        // Under Wine the wider stand-in fonts leave the field no room at this width: hidden
        // until a letter is typed, it is then out of the Tab order.
        if (search_of(&app)->isVisible()) {
            QCOMPARE(QApplication::focusWidget(), search_of(&app));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), star_of(card(app, QStringLiteral("password"))));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), open_of(card(app, QStringLiteral("password"))));
    }

    // The selected category is the one checked button of the bar, for the eye and for a screen
    // reader; Space on a focused category selects it.
    void selected_category_is_checked()
    {
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.activateWindow();
        // Reads the state through the accessibility interface, which is what a screen reader gets.
        // A button that cannot be checked adds an entry of its own, so it makes the comparison
        // fail instead of passing unseen.
        auto checked = [&app] {
            QStringList names;
            for (QPushButton *button : category_buttons(app)) {
                QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(button);
                if (!button->isCheckable())
                    names.append(QStringLiteral("not checkable: ") + button->text());
                if (heard->state().checked)
                    names.append(heard->text(QAccessible::Name));
            }
            return names;
        };
        QCOMPARE(checked(), QStringList{QStringLiteral("Tous")});
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                  category_button(app, QStringLiteral("Tous")),
                                  test_support::WORKER_WAIT);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(active_category(app), QStringLiteral("★ Favoris"));
        // The spoken name leaves out the star that the visible text carries, so the two are
        // checked against different strings.
        QCOMPARE(checked(), QStringList{QStringLiteral("Favoris")});
        QCOMPARE(category_button(app, QStringLiteral("★ Favoris"))->text(),
                 QStringLiteral("★ Favoris"));
        // Clicking the category already selected must not uncheck it: a plain checkable button
        // would switch off and leave the bar with no selection.
        QTest::mouseClick(category_button(app, QStringLiteral("★ Favoris")), Qt::LeftButton);
        QCOMPARE(checked(), QStringList{QStringLiteral("Favoris")});
        // Selecting from code has to move the check mark just as a click or a key does.
        app.select_category(QStringLiteral("Tous"));
        QCOMPARE(checked(), QStringList{QStringLiteral("Tous")});
    }

    // Each card's "Ouvrir" carries the card's description.
    void open_buttons_carry_the_description()
    {
        App app;
        for (const ToolDescriptor &tool : catalogue()) {
            ToolCard *shown = card(app, tool.id);
            QVERIFY(shown);
            QCOMPARE(open_of(shown)->text(), QStringLiteral("Ouvrir"));
            QCOMPARE(open_of(shown)->accessibleDescription(), tool.description);
            // The card itself is named with title and description together, so it makes sense when
            // the arrows put the focus on it and not on one of its buttons.
            QCOMPARE(QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Name),
                     tool.title + QStringLiteral(" — ") + tool.description);
            QVERIFY(!tool.description.isEmpty());
        }
    }

    // A card's description has the room its text takes wrapped at the card's width, between
    // the title and "Ouvrir", which stays inside the card.
    void descriptions_have_room_above_open()
    {
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        for (const ToolDescriptor &tool : catalogue()) {
            ToolCard *shown = card(app, tool.id);
            auto *description = shown->findChild<QLabel *>(QStringLiteral("description"));
            QVERIFY(description);
#ifndef _WIN32
            // Under Wine the Windows families are stand-ins with wider letters: the text's room
            // is judged on the Linux leg.
            const QRect area = description->contentsRect();
            // Measures the height the text needs when wrapped at the label's inner width. The 2000
            // only leaves ample room downwards, so the height returned depends on the text and not
            // on that limit.
            const int wrapped =
                description->fontMetrics()
                    .boundingRect(area.x(), area.y(), area.width(), 2000,
                                  Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, tool.description)
                    .height();
            QVERIFY2(wrapped <= area.height(), qPrintable(tool.id));
#endif
            // The two rectangles can be compared directly only because the label and the button
            // are placed in the same parent's coordinates.
            QVERIFY2(description->geometry().bottom() < open_of(shown)->geometry().top(),
                     qPrintable(tool.id));
            QVERIFY2(shown->contentsRect().contains(open_of(shown)->geometry()),
                     qPrintable(tool.id));
        }
    }

    void keyboard_star_keeps_the_focus()
    {
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.activateWindow();
        // The star is pressed through this pointer, but looked up again for the checks. The test
        // then holds whether the card was kept or made again, as long as the focus ends on the
        // star now shown.
        QPushButton *star = star_of(card(app, QStringLiteral("text")));
        star->setFocus(Qt::TabFocusReason);
        QTest::keyClick(star, Qt::Key_Space);
        QCOMPARE(lit_stars(app), QStringList{QStringLiteral("text")});
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                  star_of(card(app, QStringLiteral("text"))),
                                  test_support::WORKER_WAIT);

        // In the favourites view the card leaves; the focus goes back to the bar.
        app.select_category(QStringLiteral("★ Favoris"));
        // The widget holding the focus is about to disappear with its card. Without a new place
        // for the focus, a keyboard user would be left with keys that go nowhere.
        star_of(card(app, QStringLiteral("text")))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(star_of(card(app, QStringLiteral("text"))), Qt::Key_Space);
        QVERIFY(!card(app, QStringLiteral("text")));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                  category_button(app, QStringLiteral("★ Favoris")),
                                  test_support::WORKER_WAIT);
    }

    // Every typed word, accents and case aside, in the title or the description, across all
    // categories whichever is selected.
    void search_finds_tools_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("titles");
        // "dos" is in the title of the first tool only; "Fichiers volumineux" can match through
        // nothing but its description. Both are found, in catalogue order.
        QTest::addRow("in title and description")
            << QStringLiteral("Tous") << QStringLiteral("dos")
            << QStringList{QStringLiteral("Comparer deux dossiers"),
                           QStringLiteral("Fichiers volumineux")};
        // "Texte" is selected but the match belongs to another category, so the search looks
        // beyond the selection. Capitals and the missing accent make no difference.
        QTest::addRow("case and accents") << QStringLiteral("Texte") << QStringLiteral("RESEAU")
                                          << QStringList{QStringLiteral("Test réseau")};
        QTest::addRow("accent typed where none is written")
            << QStringLiteral("Tous") << QStringLiteral("RÉPÉRER")
            << QStringList{QStringLiteral("Fichiers volumineux")};
        // The two spaces between the words must not count as an empty word. "copier" is not in the
        // title, so one word is found in the description and the other in the title: both are
        // required, but not in the same place.
        QTest::addRow("every word") << QStringLiteral("★ Favoris") << QStringLiteral("copier  mot")
                                    << QStringList{QStringLiteral("Mot de passe")};
        QTest::addRow("words in any order")
            << QStringLiteral("Tous") << QStringLiteral(" fichiers DEUX ")
            << QStringList{QStringLiteral("Comparer deux fichiers")};
        // Spaces alone make no word, so nothing is searched and the selected category stays on
        // view. The field keeps the spaces typed.
        QTest::addRow("only spaces") << QStringLiteral("Texte") << QStringLiteral("   ")
                                     << QStringList{QStringLiteral("Outils texte")};
        QTest::addRow("nothing") << QStringLiteral("Tous") << QStringLiteral("xyz")
                                 << QStringList();
    }

    void search_finds_tools()
    {
        QFETCH(QString, category);
        QFETCH(QString, typed);
        QFETCH(QStringList, titles);
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QCOMPARE(search_of(&app)->placeholderText(), QStringLiteral("Rechercher un outil…"));
        QTest::mouseClick(category_button(app, category), Qt::LeftButton);
        // Each character is sent as its own key event with its text attached, which lets accented
        // letters through whatever key would produce them. Typing one by one also runs the search
        // after each letter, as for a user.
        for (const QChar c : typed) // letters outside ASCII too
            QTest::sendKeyEvent(QTest::Click, search_of(&app), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        QCOMPARE(search_of(&app)->text(), typed);
        QCOMPARE(card_titles(app), titles);
        auto *empty = child<QWidget>(&app, "inner")->findChild<QLabel *>(QStringLiteral("empty"));
        // One comparison covers both cases: with results there must be no message label, and
        // without any the label must carry the text meant for a search.
        QCOMPARE(empty ? empty->text() : QString(),
                 titles.isEmpty() ? QStringLiteral("Aucun outil ne correspond.") : QString());
        // Searching does not move the selection: the category stays checked while the cards come
        // from all of them, so it can be restored afterwards.
        QCOMPARE(active_category(app), category);
    }

    // Escape empties the field and the selected category shows again, favourites included.
    void escape_restores_the_category()
    {
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QTest::mouseClick(category_button(app, QStringLiteral("★ Favoris")), Qt::LeftButton);
        QTest::keyClicks(search_of(&app), QStringLiteral("mot"));
        // No tool is a favourite here, yet the search finds one from this view. After Escape the
        // empty view comes back with its own message, not the one for a search without result.
        QCOMPARE(card_titles(app), QStringList{QStringLiteral("Mot de passe")});
        QTest::keyClick(search_of(&app), Qt::Key_Escape);
        QCOMPARE(search_of(&app)->text(), QString());
        QCOMPARE(card_titles(app), QStringList());
        QCOMPARE(
            child<QWidget>(&app, "inner")->findChild<QLabel *>(QStringLiteral("empty"))->text(),
            QStringLiteral("Aucun outil favori pour le moment."));
        QCOMPARE(active_category(app), QStringLiteral("★ Favoris"));
    }

    // A letter typed where no field takes it goes to the search: from the category bar, and
    // from a card reached with the arrows.
    void typed_letter_starts_a_search()
    {
        App app;
        QVERIFY(show_focused_on_all(app));
        // The key goes to the category button that has the focus. The letter must not be lost as
        // the focus moves: "d" from here and "os" typed in the field give "dos".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D);
        QCOMPARE(QApplication::focusWidget(), search_of(&app));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("os"));
        QCOMPARE(search_of(&app)->text(), QStringLiteral("dos"));
        QCOMPARE(card_titles(app), (QStringList{QStringLiteral("Comparer deux dossiers"),
                                                QStringLiteral("Fichiers volumineux")}));

        // Down leaves the field for the first card found, which is the folder comparison and not
        // the first tool of the catalogue.
        QTest::keyClick(search_of(&app), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), card(app, QStringLiteral("compare_folders")));
        // The letter is added to the text already there and does not start a new search: "dos"
        // becomes "doss".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S);
        QCOMPARE(QApplication::focusWidget(), search_of(&app));
        QCOMPARE(search_of(&app)->text(), QStringLiteral("doss"));
        QTest::keyClicks(search_of(&app), QStringLiteral("iers"));
        QCOMPARE(card_titles(app), QStringList{QStringLiteral("Comparer deux dossiers")});
    }

    // On a window too narrow for the categories and the field, the field shows only in use.
    void narrow_window_shows_the_field_in_use()
    {
        // Whether the field has room beside the categories at a given width depends on the
        // letters' widths: under Wine the Windows families are wider stand-ins, so this look is
        // judged on the Linux leg, as the other no-text-cut checks are.
        if (platform::current_os() == platform::Os::Windows)
            QSKIP("the widths of Wine's stand-in fonts");
        App app;
        app.resize(850, 600);
        QVERIFY(show_focused_on_all(app));
        // The field is out of sight at this width while the focus is on a category, so the next
        // letter has to show it before it can take the focus.
        QVERIFY(!search_of(&app)->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_M);
        QVERIFY(search_of(&app)->isVisible());
        QCOMPARE(QApplication::focusWidget(), search_of(&app));
        QVERIFY(search_of(&app)->geometry().right() < child<QFrame>(&app, "category_bar")->width());
        QVERIFY(card_titles(app).contains(QStringLiteral("Mot de passe")));
        // Escape empties the field, so all tools show again. The field itself goes only when the
        // focus leaves it, which the next step does.
        QTest::keyClick(search_of(&app), Qt::Key_Escape);
        QCOMPARE(card_titles(app).size(), int(catalogue().size()));
        category_button(app, QStringLiteral("Tous"))->setFocus(Qt::TabFocusReason);
        QVERIFY(!search_of(&app)->isVisible());
        // With enough width the field shows without being in use. The height stays at 600, so only
        // the width can have changed the outcome.
        app.resize(1120, 600);
        QTRY_VERIFY_WITH_TIMEOUT(search_of(&app)->isVisible(), test_support::WORKER_WAIT);
        QCOMPARE(test_support::cut_texts(&app), QStringList());
    }

    // The arrows move among the cards shown, row by row; the focused card is framed in ACCENT.
    void arrows_move_between_cards()
    {
        App app;
        app.resize(1120, 760);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        app.activateWindow();
        // The expected moves hold for four columns only, so the test waits for that layout before
        // it presses a key.
        QTRY_COMPARE_WITH_TIMEOUT(card_columns(app), 4, test_support::WORKER_WAIT);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                  category_button(app, QStringLiteral("Tous")),
                                  test_support::WORKER_WAIT);
        search_of(&app)->setFocus(Qt::TabFocusReason);
        QStringList ids;
        for (const ToolDescriptor &tool : catalogue())
            ids.append(tool.id);
        // Gives the tool's identifier when a card has the focus. For another widget it gives that
        // widget's own name, so a failed comparison tells where the focus went.
        auto focused_id = [] {
            QWidget *focused = QApplication::focusWidget();
            return focused ? focused->objectName().remove(QStringLiteral("card_")) : QString();
        };
        // Each pair is a key and the index of the card expected after it. The ten cards fill rows
        // 0–3, 4–7 and 8–9. From the field, Down enters at 0; Right gives 1, and Down adds 4 for 5
        // and then 9. A further Down finds no row below and stays on 9. Left gives 8, two times Up
        // lead to 4 and 0, and there Up and Left have no effect.
        const std::vector<std::pair<Qt::Key, int>> moves{
            {Qt::Key_Down, 0}, {Qt::Key_Right, 1}, {Qt::Key_Down, 5},  {Qt::Key_Down, 9},
            {Qt::Key_Down, 9}, {Qt::Key_Left, 8},  {Qt::Key_Up, 4},    {Qt::Key_Up, 0},
            {Qt::Key_Up, 0},   {Qt::Key_Left, 0},  {Qt::Key_Right, 1},
        };
        for (const auto &[key, index] : moves) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(focused_id(), ids.at(index));
        }
        // The frame is drawn on the focused card only.
        ToolCard *focused = card(app, ids.at(1));
        // Samples the leftmost pixel at half the card's height, a point on the frame. The same
        // point on another card must have the ordinary colour, which shows that the frame moved
        // with the focus.
        QTRY_COMPARE_WITH_TIMEOUT(focused->grab().toImage().pixelColor(0, App::CARD_HEIGHT / 2),
                                  theme::ACCENT, test_support::WORKER_WAIT);
        QCOMPARE(card(app, ids.at(0))->grab().toImage().pixelColor(0, App::CARD_HEIGHT / 2),
                 QColor(0x2A, 0x2D, 0x34));

        // From a card's own button the arrows go on from that card.
        open_of(card(app, ids.at(2)))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(focused_id(), ids.at(3));
    }

    // Enter opens the focused card's tool; Ctrl+D stars it and the focus stays on it.
    void enter_opens_and_ctrl_d_stars_the_focused_card()
    {
        App app;
        QVERIFY(show_focused_on_all(app));
        search_of(&app)->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(search_of(&app), QStringLiteral("mot"));
        QTest::keyClick(search_of(&app), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), card(app, QStringLiteral("password")));
        // The same key without Ctrl would go to the search field. Here it must reach the card: the
        // star lights, the file changes and the card keeps the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(lit_stars(app), QStringList{QStringLiteral("password")});
        QVERIFY(read_file(FAVORITES_FILE).contains("password"));
        // Looked up anew and waited for, since the star may cause the cards to be made again. The
        // second Ctrl+D below depends on the focus being back on the card.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                  card(app, QStringLiteral("password")), test_support::WORKER_WAIT);
        QCOMPARE(star_of(card(app, QStringLiteral("password")))->text(), QStringLiteral("★"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(lit_stars(app), QStringList());

        // No such window may be open before the key, so the one counted afterwards was opened by
        // Return.
        QVERIFY(open_windows<PasswordTool>().isEmpty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(open_windows<PasswordTool>().size(), 1,
                                  test_support::WORKER_WAIT);
    }

    void empty_favourites_view()
    {
        App app;
        app.select_category(QStringLiteral("★ Favoris"));
        QCOMPARE(card_titles(app), QStringList());
        auto *empty = child<QWidget>(&app, "inner")->findChild<QLabel *>(QStringLiteral("empty"));
        QVERIFY(empty);
        auto *grid = static_cast<QGridLayout *>(child<QWidget>(&app, "inner")->layout());
        int row = -1, column = -1, span_r = 0, span_c = 0;
        grid->getItemPosition(grid->indexOf(empty), &row, &column, &span_r, &span_c);
        // The message takes the first cell of the same grid that otherwise holds the cards. The
        // point is built as column, then row.
        QCOMPARE(QPoint(column, row), QPoint(0, 0));
    }

    void family_views_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("titles");
        QTest::addRow("files") << QStringLiteral("Fichiers et dossiers")
                               << QStringList{QStringLiteral("Comparer deux fichiers"),
                                              QStringLiteral("Comparer deux dossiers"),
                                              QStringLiteral("Renommage par lot"),
                                              QStringLiteral("Fichiers volumineux")};
        QTest::addRow("maintenance") << QStringLiteral("Maintenance Windows")
                                     << QStringList{QStringLiteral("Maintenance Windows")};
        QTest::addRow("security") << QStringLiteral("Sécurité et contrôle")
                                  << QStringList{QStringLiteral("Mot de passe"),
                                                 QStringLiteral("Empreinte de fichier")};
    }

    void family_views()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, titles);
        App app;
        QTest::mouseClick(category_button(app, category), Qt::LeftButton);
        QCOMPARE(card_titles(app), titles);
        // The active category stands out; the others all look alike.
        app.show();
        const QColor active = test_support::drawn_background(category_button(app, category));
        // Empty until the first button that is not selected has been looked at. Its colour then
        // becomes the one the others must match, so the test needs no fixed value from the theme.
        std::optional<QColor> inactive;
        for (QPushButton *button : category_buttons(app)) {
            if (button->text() == category)
                continue;
            const QColor drawn = test_support::drawn_background(button);
            QVERIFY2(drawn != active, qPrintable(button->text()));
            if (!inactive)
                inactive = drawn;
            QCOMPARE(drawn, *inactive);
        }
        // Makes sure that the loop compared something: with the selected button alone the checks
        // above would pass without having run.
        QVERIFY(inactive);
    }

    void column_rule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // Each change of count is tested on both sides. Two columns start at 530 and every further
        // one 260 later, at 790, 1050 and 1310. A width of 1 still gives one column, never zero.
        // Only the first pair spells out its type; the others take it from there.
        for (auto [width, columns] : {std::pair{1, 1},
                                      {529, 1},
                                      {530, 2},
                                      {789, 2},
                                      {790, 3},
                                      {1049, 3},
                                      {1050, 4},
                                      {1070, 4},
                                      {1309, 4},
                                      {1310, 5},
                                      {1569, 5}})
            QTest::addRow("%d px", width) << width << columns;
    }

    void column_rule()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(App::columns_for_width(width), columns);
    }

    void first_rendering_uses_four_columns()
    {
        App app;
        // The window has not been shown, so no real width is known yet and four columns are the
        // starting value.
        QCOMPARE(card_columns(app), 4);
        auto *grid = static_cast<QGridLayout *>(child<QWidget>(&app, "inner")->layout());
        auto position = [&](const QString &id) {
            int row = -1, column = -1, rs = 0, cs = 0;
            grid->getItemPosition(grid->indexOf(card(app, id)), &row, &column, &rs, &cs);
            return QPoint(column, row);
        };
        // The points read column, row. In catalogue order compare_folders has index 3, the end of
        // the first row. system_info has index 8: 8 / 4 = row 2 and the remainder 0 is the column.
        // maintenance follows at index 9.
        QCOMPARE(position(QStringLiteral("password")), QPoint(0, 0));
        QCOMPARE(position(QStringLiteral("compare_folders")), QPoint(3, 0));
        QCOMPARE(position(QStringLiteral("system_info")), QPoint(0, 2));
        QCOMPARE(position(QStringLiteral("maintenance")), QPoint(1, 2));
        QCOMPARE(card(app, QStringLiteral("password"))->size(), QSize(250, 155));
    }

    void resizing_rebuilds_only_on_column_change()
    {
        App app;
        // Calling the handler directly gives exact widths without a shown window. 1060 and 1300
        // both mean four columns, so the card must be the very same object; 1000 means three and
        // has to produce a new one.
        app.on_canvas_resize(1060);
        QPointer<ToolCard> before = card(app, QStringLiteral("hash"));
        app.on_canvas_resize(1300);
        QCOMPARE(card(app, QStringLiteral("hash")), before.data());
        app.on_canvas_resize(1000);
        QCOMPARE(card_columns(app), 3);
        QVERIFY(card(app, QStringLiteral("hash")) != before.data());
    }

    void shown_window_reflows_with_its_width()
    {
        App app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        // The count follows the width of the scroll area's viewport, which is narrower than the
        // window, so the expected value is computed from there.
        QCOMPARE(card_columns(app),
                 App::columns_for_width(child<CardArea>(&app, "canvas")->viewport()->width()));
        app.resize(900, 700);
        QTRY_COMPARE_WITH_TIMEOUT(
            card_columns(app),
            App::columns_for_width(child<CardArea>(&app, "canvas")->viewport()->width()),
            test_support::WORKER_WAIT);
        QCOMPARE(card_columns(app), 3);
        app.resize(700, 700); // below the minimum width
        // A resize below the minimum is held at the minimum width and not refused, so 700 gives
        // 850.
        QCOMPARE(app.width(), 850);
        // At its narrowest, every text still shows whole. Under Wine the Windows families are
        // stand-ins with wider letters, so the look is judged on the Linux leg.
        QTRY_COMPARE_WITH_TIMEOUT(
            card_columns(app),
            App::columns_for_width(child<CardArea>(&app, "canvas")->viewport()->width()),
            test_support::WORKER_WAIT);
#ifndef _WIN32
        QCOMPARE(test_support::cut_texts(&app), QStringList());
#endif
    }

    void wheel_moves_whole_units_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("units");
        QTest::addRow("one notch away scrolls up") << 120 << -1;
        QTest::addRow("three notches toward scroll down") << -360 << 3;
        // Only whole notches count and the rest is cut towards zero, in both directions. Half a
        // notch moves nothing, and −100 also gives 0, where rounding to the nearest would give one
        // unit.
        QTest::addRow("half a notch") << 60 << 0;
        QTest::addRow("less than a notch toward") << -100 << 0;
    }

    void wheel_moves_whole_units()
    {
        QFETCH(int, delta);
        QFETCH(int, units);
        App app;
        QScrollBar *bar = show_scrollable(app);
        QVERIFY(bar);
        const int unit = child<CardArea>(&app, "canvas")->viewport()->height() / 10;
        // Starts two units down so that a step up has room before the top. With a viewport 480
        // high a unit is 48 and the start 96: one notch away ends at 48 and three notches toward
        // the user end at 240.
        bar->setValue(2 * unit);
        // Over a card's label: the event travels through several widgets and counts once.
        QWidget *label = card(app, QStringLiteral("password"))
                             ->findChild<QLabel *>(QStringLiteral("description"));
        // The label's centre is converted to the window's coordinates, because the event is given
        // to the window and finds the label from there.
        turn_wheel(&app, label->mapTo(&app, label->rect().center()), delta);
        QCOMPARE(bar->value(), 2 * unit + units * unit);
    }

    void wheel_stops_at_the_ends()
    {
        App app;
        QScrollBar *bar = show_scrollable(app);
        QVERIFY(bar);
        // The bar is already at the top, so ten notches up must change nothing. The 100 notches
        // down that follow add up to ten viewport heights, and the bar must stop at its maximum.
        turn_wheel(&app, QPoint(400, 400), 1200);
        QCOMPARE(bar->value(), 0);
        turn_wheel(&app, QPoint(400, 400), -120 * 100);
        QCOMPARE(bar->value(), bar->maximum());
    }

    void wheel_over_a_tool_window_scrolls_the_launcher()
    {
        App app;
        QScrollBar *bar = show_scrollable(app);
        QVERIFY(bar);
        // The launcher is the parent and deletes the window with itself, so nothing is deleted
        // here.
        auto *tool = new PasswordTool(&app);
        tool->show();
        QVERIFY(QTest::qWaitForWindowExposed(tool));
        turn_wheel(tool, QPoint(100, 100), -120);
        QCOMPARE(bar->value(), child<CardArea>(&app, "canvas")->viewport()->height() / 10);
    }

    void category_selection_returns_to_top_and_star_keeps_place()
    {
        App app;
        QScrollBar *bar = show_scrollable(app);
        QVERIFY(bar);
        bar->setValue(bar->maximum());
        const int bottom = bar->value();
        QTest::mouseClick(star_of(card(app, QStringLiteral("maintenance"))), Qt::LeftButton);
        // Lets pending layout work run before the position is read. A jump caused by a late update
        // would otherwise go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), bottom);
        // "Tous" is already selected, so it is the click on a category that returns to the top,
        // not a change of category.
        QTest::mouseClick(category_button(app, QStringLiteral("Tous")), Qt::LeftButton);
        QCOMPARE(bar->value(), 0);
    }

    void open_and_history_open_new_windows()
    {
        App app;
        app.show();
        // Clicked twice to show that each click opens a window of its own and does not bring an
        // open one back to the front. The same holds for the history below.
        QTest::mouseClick(open_of(card(app, QStringLiteral("password"))), Qt::LeftButton);
        QTest::mouseClick(open_of(card(app, QStringLiteral("password"))), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(open_windows<PasswordTool>().size(), 2,
                                  test_support::WORKER_WAIT);
        auto *history = app.findChild<QPushButton *>(QStringLiteral("history"));
        QTest::mouseClick(history, Qt::LeftButton);
        QTest::mouseClick(history, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(open_windows<HistoryTool>().size(), 2, test_support::WORKER_WAIT);
        // Having the launcher as parent, the history window is destroyed together with it.
        QCOMPARE(open_windows<HistoryTool>()[0]->parentWidget(), &app);
    }

    void every_card_opens_its_window()
    {
        App app;
        app.show();
        // Windows the user sees: a window's menus are top-level widgets too, hidden until used.
        const auto shown = [] {
            const QWidgetList widgets = QApplication::topLevelWidgets();
            return std::count_if(widgets.begin(), widgets.end(),
                                 [](const QWidget *widget) { return widget->isVisible(); });
        };
        for (const ToolDescriptor &tool : catalogue()) {
            // Counted again for each tool, because the windows opened before stay open. Exactly
            // one more is expected, so a click that opens two windows fails as well.
            const auto before = shown();
            QTest::mouseClick(open_of(card(app, tool.id)), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(shown(), before + 1, test_support::WORKER_WAIT);
        }
    }

    void failed_favourites_write_is_told_once_without_stopping()
    {
        // A directory that is not empty stands under the file's name. It can neither be opened as
        // a file nor be replaced by one, so each attempt to write the favourites fails.
        std::filesystem::create_directories(FAVORITES_FILE / "blocked");
        App app;
        QCOMPARE(card_titles(app).size(), 10);
        QVERIFY(!child<QLabel>(&app, "notice")->isHidden());
        QVERIFY(child<QLabel>(&app, "notice")
                    ->text()
                    .startsWith(QStringLiteral("Impossible d’enregistrer les favoris")));
        const QString first = child<QLabel>(&app, "notice")->text();
        // This click fails to write too. The star is lit all the same, and the notice must read
        // exactly as before, without a second message added to it.
        QTest::mouseClick(star_of(card(app, QStringLiteral("hash"))), Qt::LeftButton);
        QCOMPARE(star_of(card(app, QStringLiteral("hash")))->text(), QStringLiteral("★"));
        QCOMPARE(child<QLabel>(&app, "notice")->text(), first);
        QVERIFY(bed_->dialogs.calls.empty()); // nothing modal at start-up
    }

    void failed_history_write_of_a_tool_is_told_by_the_launcher()
    {
        std::filesystem::create_directories(HISTORY_FILE / "blocked");
        App app;
        app.show();
        // Starting does not touch the history, so the blocked file goes unnoticed until a tool
        // tries to record something.
        QVERIFY(child<QLabel>(&app, "notice")->isHidden());
        QTest::mouseClick(open_of(card(app, QStringLiteral("password"))), Qt::LeftButton);
        // The failure arises in the tool's window, but the notice appears in the launcher, some
        // time after the click.
        QTRY_VERIFY_WITH_TIMEOUT(!child<QLabel>(&app, "notice")->isHidden(),
                                 test_support::WORKER_WAIT);
        QVERIFY(child<QLabel>(&app, "notice")
                    ->text()
                    .startsWith(QStringLiteral("Impossible d’enregistrer les données dans ")));
        QCOMPARE(open_windows<PasswordTool>().size(), 1); // the tool itself carried on
        QVERIFY(bed_->dialogs.calls.empty());
    }

    void history_window_lists_the_file()
    {
        // Three kinds of entry: a complete one, one without a detail and a bare number. Each must
        // get a row, the missing detail as an empty cell and the number as its JSON text.
        write_file(
            HISTORY_FILE,
            "[{\"date\": \"02/01/2025 10:00:00\", \"outil\": \"Ping\", \"detail\": \"1.1.1.1\"},"
            " {\"date\": \"01/01/2025 09:00:00\", \"outil\": \"Texte\"}, 5]");
        App app;
        HistoryTool history(&app);
        QCOMPARE(history.windowTitle(), QStringLiteral("Historique des opérations — Tavrendo"));
        QCOMPARE(tree_of(history)->topLevelItemCount(), 3);
        QCOMPARE(tree_of(history)->headerItem()->text(2), QStringLiteral("Détail"));
        QCOMPARE(tree_of(history)->columnWidth(0), 150);
        QCOMPARE(tree_of(history)->topLevelItem(0)->text(1), QStringLiteral("Ping"));
        QCOMPARE(tree_of(history)->topLevelItem(1)->text(2), QString()); // no detail member
        QCOMPARE(tree_of(history)->topLevelItem(2)->text(2), QStringLiteral("5"));

        add_history(QStringLiteral("Texte"), QStringLiteral("later"));
        QCOMPARE(tree_of(history)->topLevelItemCount(), 3); // does not follow the file
        // A window reads the file once, when it is built, so a second one is needed to see the new
        // entry. It comes first because the newest entries are at the head of the list.
        HistoryTool again(&app);
        QCOMPARE(tree_of(again)->topLevelItemCount(), 4);
        QCOMPARE(tree_of(again)->topLevelItem(0)->text(2), QStringLiteral("later"));
    }

    // A name recorded with a line break or a direction control cannot add a line of its own or
    // turn the row around.
    void history_window_shows_names_escaped()
    {
        add_history(QStringLiteral("Empreinte"), QStringLiteral("a\n✔ ok\rfacture\u202Efdp.exe"));
        App app;
        HistoryTool history(&app);
        // A line break becomes a backslash and a letter, and the direction control becomes its
        // code point in brackets. Ordinary characters such as ✔ stay as they are.
        QCOMPARE(tree_of(history)->topLevelItem(0)->text(2),
                 QStringLiteral("a\\n✔ ok\\rfacture⟨U+202E⟩fdp.exe"));
        QCOMPARE(load_history()[0]["detail"].get<std::string>(),
                 std::string("a\n✔ ok\rfacture\u202Efdp.exe")); // the file keeps the name whole
    }

    // 200,000 nested arrays (400 KB) used to exhaust the stack as the window opened; a
    // member nested as deep as a readable file may be shows as its JSON text.
    void history_window_with_deep_nesting_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rows");
        // Nested far deeper than the reader accepts, so the file counts as unreadable and the
        // window opens with no row.
        QTest::addRow("200,000 levels") << QByteArray(200000, '[') + QByteArray(200000, ']') << 0;
        const int inner = store::MAX_JSON_DEPTH - 2; // the array and the entry take two levels
        QTest::addRow("detail at the limit")
            << "[{\"outil\": \"Texte\", \"detail\": " + QByteArray(inner, '[') +
                   QByteArray(inner, ']') + "}]"
            << 1;
    }
    void history_window_with_deep_nesting()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rows);
        write_file(HISTORY_FILE, bytes);
        App app;
        HistoryTool history(&app);
        QCOMPARE(tree_of(history)->topLevelItemCount(), rows);
        // The text has one opening and one closing bracket for each level of the member, hence
        // twice the number of levels, with nothing cut off.
        if (rows > 0)
            QCOMPARE(tree_of(history)->topLevelItem(0)->text(2).size(),
                     2 * (store::MAX_JSON_DEPTH - 2));
        // Recording must still work afterwards. After the refused file the list starts afresh with
        // this entry alone; after the readable one it grows to two.
        add_history(QStringLiteral("Texte"), QStringLiteral("next"));
        QCOMPARE(load_history().size(), size_t(rows + 1));
    }

    void history_window_shows_300_rows()
    {
        store::Json array = store::Json::array();
        // Pairs that each begin with a text are taken as an object by the JSON library, so every
        // element is an entry with three members and not a list of lists.
        for (int i = 0; i < 300; ++i)
            array.push_back({{"date", "x"}, {"outil", "Texte"}, {"detail", std::to_string(i)}});
        write_file(HISTORY_FILE, QByteArray::fromStdString(array.dump()));
        App app;
        HistoryTool history(&app);
        QCOMPARE(tree_of(history)->topLevelItemCount(), 300);
    }

    void clearing_asks_first_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("file_existed");
        QTest::addRow("no keeps everything") << false << true;
        QTest::addRow("yes empties file and table") << true << true;
        QTest::addRow("yes without a file creates one") << true << false;
    }

    void clearing_asks_first()
    {
        QFETCH(bool, yes);
        QFETCH(bool, file_existed);
        if (file_existed)
            add_history(QStringLiteral("Texte"), QStringLiteral("x"));
        const QByteArray before = read_file(HISTORY_FILE);
        App app;
        HistoryTool history(&app);
        // The answer is queued before the click, because the question is asked and answered while
        // the click is being handled.
        bed_->dialogs.answers.push_back(yes);
        QTest::mouseClick(history.findChild<QPushButton *>(QStringLiteral("clear")),
                          Qt::LeftButton);
        QCOMPARE(bed_->dialogs.calls.size(), size_t(1));
        QCOMPARE(bed_->dialogs.calls[0].kind, dialogs::Kind::Question);
        QCOMPARE(bed_->dialogs.calls[0].text, QStringLiteral("Effacer tout l'historique ?"));
        // The question must belong to the history window and not to the launcher, so that it
        // appears over the window it concerns.
        QCOMPARE(bed_->dialogs.calls[0].owner.data(), &history);
        // After a refusal the file must be the same byte for byte. After a yes it holds an empty
        // array, even where no file existed before.
        QCOMPARE(read_file(HISTORY_FILE), yes ? QByteArray("[]") : before);
        QCOMPARE(tree_of(history)->topLevelItemCount(), yes ? 0 : (file_existed ? 1 : 0));
        if (yes) {
            // The next entry must be alone in the file: entries kept in memory and written back
            // after the clearing would give two.
            add_history(QStringLiteral("Ping"), QStringLiteral("next"));
            QCOMPARE(load_history().size(), size_t(1));
        }
    }

    void failed_clear_keeps_the_rows()
    {
        add_history(QStringLiteral("Texte"), QStringLiteral("x"));
        App app;
        HistoryTool history(&app);
        // The window has already read its entry, so there is a row to lose. Only then does a
        // directory that is not empty take the file's place.
        std::filesystem::remove(HISTORY_FILE);
        std::filesystem::create_directories(HISTORY_FILE / "blocked");
        QTest::mouseClick(history.findChild<QPushButton *>(QStringLiteral("clear")),
                          Qt::LeftButton);
        QCOMPARE(tree_of(history)->topLevelItemCount(), 1);
    }
};

// Supplies the main function, which creates the QApplication these widgets need and runs the
// slots. The generated .moc file is included after it because the class with Q_OBJECT is defined
// in a source file and not in a header.
QTEST_MAIN(TestLauncher)
#include "test_launcher.moc"
