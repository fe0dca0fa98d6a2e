// The windows by keyboard alone and as a screen reader hears them: keys, Tab order, announcements.
#include "app/history_tool.h"
#include "platform/file_manager.h"
#include "test_support.h"
#include "tools/files/compare/compare_tool.h"
#include "tools/files/compare/folder_compare_tool.h"
#include "tools/files/rename/rename_tool.h"
#include "tools/files/space/large_files_tool.h"
#include "tools/security/fingerprint/hash_tool.h"
#include "tools/security/password/password_tool.h"
#include "tools/system/maintenance_tool.h"
#include "tools/system/network_tool.h"
#include "tools/system/system_info_tool.h"
#include "tools/text/text_tool.h"
#include "ui/keyboard.h"
#include "ui/number_field.h"
#include "ui/worker.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

using namespace Qt::Literals::StringLiterals;
using test_support::child;

namespace {

// Converts through UTF-8 so that accented words compare equal to the QStringLiteral texts
// elsewhere: the four bytes-and-letters of "Rétablir" in the source become the same QString the
// window shows.
QStringList texts(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

using Opener = std::function<QWidget *(test_support::OpenWindows &)>;

// Packs the choice of a window class into a value that fits a test table column. The window isn't
// created when the row is built: the lambda runs later, in the test body, once the test bed of
// that row exists, and opens the tool through the windows it is handed.
template <class Tool> Opener opener()
{
    return [](test_support::OpenWindows &windows) -> QWidget * { return windows.open<Tool>(); };
}

// A lost focus gives "(nothing)" rather than a crash, so a failed comparison of names shows at
// which step the focus disappeared. A focused widget without an object name gives an empty string,
// which also differs from the expected names.
QString name_of(const QWidget *widget)
{
    return widget ? widget->objectName() : QStringLiteral("(nothing)");
}

// A typing area keeps Tab as a character: the walk leaves it with Ctrl+Tab.
void next_control()
{
    QWidget *focused = QApplication::focusWidget();
    // The cast is null for a widget that isn't a plain text area, and the key is then a bare Tab.
    // An area whose tabChangesFocus() is true also takes the bare Tab, so Ctrl is added just where
    // Tab would be typed as text.
    auto *area = qobject_cast<QPlainTextEdit *>(focused);
    QTest::keyClick(focused, Qt::Key_Tab,
                    area && !area->tabChangesFocus() ? Qt::ControlModifier : Qt::NoModifier);
}

// QApplication::focusWidget() stays null while no window of the application is active, so the
// tests that send keys to the focused widget activate their window first. False means that the
// window did not become active in time; callers wrap it in QVERIFY to stop there.
bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Every accessibility event, by type, with the object it is about.
struct Heard
{
    QAccessible::Event type;
    // A QPointer turns null when its object is destroyed. An old event therefore can't be mistaken
    // for one about a new object that happens to be allocated at the same address.
    QPointer<QObject> object;
};

// The list is reached through a function because QAccessible takes a plain function pointer as its
// handler, which can't carry a captured test object. It is shared by the whole program, and
// cleanup() empties it between tests.
std::vector<Heard> &heard()
{
    static std::vector<Heard> events;
    return events;
}

// The event is valid just for the duration of the call, so its type and object are copied out.
// While this handler is installed Qt gives it the updates in place of the platform's screen reader
// bridge.
void listen(QAccessibleEvent *event)
{
    heard().push_back(Heard{event->type(), event->object()});
}

// Tells whether such an event came at least once since the last cleanup(). It says nothing of how
// many came or in what order, and the object must still be alive to be matched.
bool was_heard(QAccessible::Event type, const QObject *object)
{
    for (const Heard &event : heard())
        if (event.type == type && event.object == object)
            return true;
    return false;
}

} // namespace

// Drives real windows with simulated keys and clicks, while dialogs and started commands are
// caught by the test bed and read back from bed_->dialogs and bed_->fake. Most tests follow one
// path: open a window, activate it, focus a control by object name, send a key to whatever holds
// the focus, then wait for a visible effect. A slot ending in _data fills the table for the slot
// of the same name, which runs once per row with a cleanup() after each. Object names are thus
// part of the contract with the windows: renaming a control breaks its rows here.
class TestKeyboard : public test_support::WindowTest
{
    Q_OBJECT

public:
    // With fake processes, the command that reveals a file is recorded for
    // reveal_from_the_keyboard() to read instead of opening a file manager on the test machine.
    TestKeyboard() : WindowTest(test_support::WindowTestBed::Processes::Fake) {}

private slots:
    // Runs after each test and each data row, also after a failed check, so no test has to undo
    // its own listening.
    void cleanup()
    {
        // The handler goes first, so that events raised while the rest is torn down don't land in
        // the list.
        QAccessible::installUpdateHandler(nullptr);
        // A platform plugin may offer no accessibility layer, hence the null check. Switching it
        // off undoes finished_comparison_is_heard(), which would otherwise leave it on for the
        // following tests.
        if (QPlatformAccessibility *layer =
                QGuiApplicationPrivate::platformIntegration()->accessibility())
            layer->setActive(false);
        heard().clear();
        // QtTest calls just one cleanup(), this one, so the base class's part has to be called by
        // hand. It comes last, when nothing here needs the test bed any more.
        WindowTest::cleanup();
    }

    void tab_walk_data();
    void tab_walk();
    void typing_areas_keep_tab_data();
    void typing_areas_keep_tab();
    void enter_in_a_field_data();
    void enter_in_a_field();
    void enter_on_a_focused_button();
    void escape_closes_an_idle_window_data();
    void escape_closes_an_idle_window();
    void names_data();
    void names();
    void finished_comparison_is_heard();
    void keyboard_start_focuses_the_result_data();
    void keyboard_start_focuses_the_result();
    void reveal_from_the_keyboard_data();
    void reveal_from_the_keyboard();
    void destructive_questions_default_to_no();
    void question_box_default_button_data();
    void question_box_default_button();
};

// Each list is a full turn of the window in Tab order, beginning with the control that gets the
// focus first. A control added to a window, or enabled from the start, has to be inserted here at
// its place in the walk.
void TestKeyboard::tab_walk_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QStringList>("order");
    QTest::addRow("password") << opener<PasswordTool>()
                              << texts({"length", "upper", "lower", "digits", "symbols",
                                        "exclude_ambiguous", "result", "generate", "copy"});
    QTest::addRow("fingerprint") << opener<HashTool>()
                                 << texts({"path", "choose", "calculate", "hash_folder",
                                           "verify_list", "output", "expected"});
    QTest::addRow("two files") << opener<CompareTool>()
                               << texts({"a", "choose_a", "b", "choose_b", "compare"});
    // "Exporter…" waits for rows: disabled, it takes no focus.
    QTest::addRow("folders") << opener<FolderCompareTool>()
                             << texts({"folder_a", "choose_a", "folder_b", "choose_b", "compare",
                                       "only_differences", "tree"});
    QTest::addRow("large files") << opener<LargeFilesTool>()
                                 << texts({"folder", "choose", "limit", "scan", "map_toggle",
                                           "list"});
    QTest::addRow("rename") << opener<RenameTool>()
                            << texts({"folder", "choose", "prefix", "start", "preview",
                                      "show_preview", "rename"});
    // The walk starts inside a typing area: next_control() has to send Ctrl+Tab for the first
    // step, then bare Tabs between the buttons.
    QTest::addRow("text") << opener<TextTool>()
                          << texts({"text", "upper", "lower", "title", "clean", "more"});
    QTest::addRow("ping") << opener<NetworkTool>() << texts({"host", "test", "follow", "output"});
    QTest::addRow("system") << opener<SystemInfoTool>() << texts({"output", "copy"});
    QTest::addRow("maintenance") << opener<MaintenanceTool>()
                                 << texts({"launch1", "launch2", "launch3", "launch4"});
    QTest::addRow("history") << opener<HistoryTool>() << texts({"tree", "clear"});
}

// From the first control, Tab reaches every control once in reading order, then comes back.
void TestKeyboard::tab_walk()
{
    QFETCH(Opener, open);
    QFETCH(QStringList, order);
    QWidget *window = open(bed_->windows);
    QVERIFY(activate(window));
    // The starting control is looked up by name rather than assumed to hold the focus on opening,
    // so the walk doesn't depend on where a window puts its initial focus.
    auto *first = window->findChild<QWidget *>(order.front());
    QVERIFY(first);
    first->setFocus(Qt::TabFocusReason);
    QStringList walked{name_of(QApplication::focusWidget())};
    // One step per control, the last of which should close the circle. For the history window, the
    // order tree, clear gives two steps and the walk tree, clear, tree. A control that is skipped,
    // visited twice or missing from the table shifts the names and fails the comparison.
    for (qsizetype i = 0; i < order.size(); ++i) {
        next_control();
        walked.append(name_of(QApplication::focusWidget()));
    }
    QCOMPARE(walked, order + QStringList{order.front()});
}

// In the text window the area comes first in the Tab order, so going backwards wraps round to the
// last button, "more". The system window has two controls, and both directions therefore reach
// "copy".
void TestKeyboard::typing_areas_keep_tab_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");
    QTest::addRow("text") << opener<TextTool>() << QStringLiteral("upper")
                          << QStringLiteral("more");
    QTest::addRow("system") << opener<SystemInfoTool>() << QStringLiteral("copy")
                            << QStringLiteral("copy");
}

// Tab types a tab character; Ctrl+Tab and Ctrl+Shift+Tab leave the area both ways.
void TestKeyboard::typing_areas_keep_tab()
{
    QFETCH(Opener, open);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    QWidget *window = open(bed_->windows);
    QVERIFY(activate(window));
    auto *area = window->findChild<QPlainTextEdit *>();
    area->setFocus(Qt::TabFocusReason);
    // The typed character must land at the very beginning, where startsWith() looks for it,
    // whatever text the window already shows.
    area->moveCursor(QTextCursor::Start);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), area);
    QVERIFY(area->toPlainText().startsWith(u'\t'));

    // Ctrl+Tab goes forward. The way back is a plain Shift+Tab because the focus is then on a
    // button, which doesn't take Tab as text.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(name_of(QApplication::focusWidget()), next);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), area);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(name_of(QApplication::focusWidget()), previous);
    // After the first Tab the cursor stands just behind the typed character, so a tab inserted by
    // Ctrl+Tab or Ctrl+Shift+Tab would make two in a row. This proves that leaving the area did
    // not also write into it.
    QVERIFY(!area->toPlainText().startsWith(QStringLiteral("\t\t")));
}

void TestKeyboard::enter_in_a_field_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("heard"); // the message the main action ends with
    const QString no_file = QStringLiteral("Fichier introuvable.");
    const QString two_files = QStringLiteral("Sélectionne deux fichiers valides.");
    const QString two_folders = QStringLiteral("Sélectionne deux dossiers valides.");
    const QString no_folder = QStringLiteral("Dossier introuvable.");
    QTest::addRow("fingerprint, path") << opener<HashTool>() << u"path"_s << no_file;
    QTest::addRow("fingerprint, expected") << opener<HashTool>() << u"expected"_s << no_file;
    QTest::addRow("two files, A") << opener<CompareTool>() << u"a"_s << two_files;
    QTest::addRow("two files, B") << opener<CompareTool>() << u"b"_s << two_files;
    QTest::addRow("folders, A") << opener<FolderCompareTool>() << u"folder_a"_s << two_folders;
    QTest::addRow("folders, B") << opener<FolderCompareTool>() << u"folder_b"_s << two_folders;
    QTest::addRow("large files, folder") << opener<LargeFilesTool>() << u"folder"_s << no_folder;
    QTest::addRow("large files, minimum") << opener<LargeFilesTool>() << u"limit"_s << no_folder;
    // An empty message marks the windows whose main action isn't recognised by a dialog text. For
    // these rows enter_in_a_field() replaces the test of success with one of its own.
    QTest::addRow("ping, host") << opener<NetworkTool>() << u"host"_s << QString();
    QTest::addRow("password, length") << opener<PasswordTool>() << u"length"_s << QString();
    QTest::addRow("password, result") << opener<PasswordTool>() << u"result"_s << QString();
    QTest::addRow("rename, folder") << opener<RenameTool>() << u"folder"_s << QString();
    QTest::addRow("rename, prefix") << opener<RenameTool>() << u"prefix"_s << QString();
    QTest::addRow("rename, start") << opener<RenameTool>() << u"start"_s << QString();
}

// Enter in any field runs the window's main action, as its button would.
void TestKeyboard::enter_in_a_field()
{
    QFETCH(Opener, open);
    QFETCH(QString, field);
    // Inside this body the name hides the heard() function above, so the recorded accessibility
    // events can't be reached from here.
    QFETCH(QString, heard);
    QWidget *window = open(bed_->windows);
    QVERIFY(activate(window));
    const QString missing = test_support::path_text(bed_->dir / "absent");
    // A path that doesn't exist makes the main action stop at once with a message that can be
    // recognised. Editors inside spin boxes are skipped because they hold numbers, and "result",
    // "prefix" and "expected" because they don't hold a path.
    for (auto *line : window->findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(line->parentWidget()) &&
            line->objectName() != u"result" && line->objectName() != u"prefix" &&
            line->objectName() != u"expected")
            line->setText(missing);
    // By default the action counts as run when its message was shown. The string is captured by
    // value, as is the lambda's access to the test bed through this, so the check can be repeated
    // while waiting.
    std::function<bool()> ran = [this, heard] { return bed_->dialogs.texts().contains(heard); };
    if (auto *ping = qobject_cast<NetworkTool *>(window)) {
        child<QLineEdit>(ping, "host")
            ->setText(QStringLiteral("-n 1 example.org")); // refused before running
        // The host begins like an option and is refused, so a single warning is the sign that
        // Enter reached the action, and no network is needed.
        ran = [this] { return bed_->dialogs.count(dialogs::Kind::Warning) == 1; };
    } else if (auto *password = qobject_cast<PasswordTool *>(window)) {
        // The old text has five characters and the generated password twenty, so the length alone
        // tells whether a new one was made.
        child<QLineEdit>(password, "result")->setText(QStringLiteral("avant"));
        ran = [password] { return child<QLineEdit>(password, "result")->text().size() == 20; };
    } else if (auto *rename = qobject_cast<RenameTool *>(window)) {
        // The folder holds one file, and success is one row in the preview list. This overwrites
        // the missing path that the loop above put into "folder".
        test_support::write_file(bed_->dir / "photos" / "a.jpg", "a");
        child<QLineEdit>(rename, "folder")->setText(test_support::path_text(bed_->dir / "photos"));
        ran = [rename] { return child<QListView>(rename, "preview")->model()->rowCount() == 1; };
    }
    // The condition must be false beforehand, or the wait below would succeed without the key
    // having done anything.
    QVERIFY(!ran());
    auto *target = window->findChild<QWidget *>(field);
    target->setFocus(Qt::TabFocusReason);
    // The key goes to the widget that really has the focus, as a user's would. That need not be
    // the target itself, since a composite field may pass the focus to an inner editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(ran(), test_support::WORKER_WAIT);
    // The action may have started a worker thread. Waiting up to a minute for the last one to end
    // keeps it from running on into the cleanup and the next row.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, 60000);
}

// Enter on a focused button presses it, as Space does.
void TestKeyboard::enter_on_a_focused_button()
{
    auto *window = open<CompareTool>();
    QVERIFY(activate(window));
    window->findChild<QPushButton *>(QStringLiteral("choose_b"))->setFocus(Qt::TabFocusReason);
    // The answer of the file dialog has to be queued before the key, because the button opens the
    // dialog within the key event itself.
    bed_->dialogs.paths.push_back(QStringLiteral("/tmp/b.bin"));
    // This is the Enter of the numeric keypad, a different key code from the Key_Return used for
    // the fields. A count of exactly one also catches a press handled twice, by the button and by
    // the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(bed_->dialogs.count(dialogs::Kind::OpenFile), 1);
    QCOMPARE(child<QLineEdit>(window, "b")->text(), QStringLiteral("/tmp/b.bin"));
}

// The rows differ by the kind of widget that holds the focus, because the key reaches that widget
// first and one that kept Escape for itself would leave the window open.
void TestKeyboard::escape_closes_an_idle_window_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("focused");
    QTest::addRow("field") << opener<CompareTool>() << QStringLiteral("a");
    QTest::addRow("spin field") << opener<PasswordTool>() << QStringLiteral("length");
    QTest::addRow("check box") << opener<PasswordTool>() << QStringLiteral("upper");
    QTest::addRow("read-only text area") << opener<NetworkTool>() << QStringLiteral("output");
    QTest::addRow("typing area") << opener<TextTool>() << QStringLiteral("text");
    QTest::addRow("list") << opener<RenameTool>() << QStringLiteral("preview");
    QTest::addRow("table") << opener<FolderCompareTool>() << QStringLiteral("tree");
    QTest::addRow("button") << opener<HistoryTool>() << QStringLiteral("clear");
}

void TestKeyboard::escape_closes_an_idle_window()
{
    QFETCH(Opener, open);
    QFETCH(QString, focused);
    // The pointer becomes null when the window is destroyed, which is what the wait at the end
    // checks. A window that was merely hidden would fail the test.
    QPointer<QWidget> window = open(bed_->windows);
    QVERIFY(activate(window));
    window->findChild<QWidget *>(focused)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!window, test_support::WORKER_WAIT);
}

// The "text" column is what the button shows and "name" what a screen reader says. Two buttons of
// one window may both show "Choisir", as in the comparison windows, and then their names alone
// tell A from B. For the maintenance tasks the first and last rows stand for the four.
void TestKeyboard::names_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addRow("file A") << opener<CompareTool>() << u"choose_a"_s << u"Choisir"_s
                            << u"Choisir le fichier A"_s;
    QTest::addRow("file B") << opener<CompareTool>() << u"choose_b"_s << u"Choisir"_s
                            << u"Choisir le fichier B"_s;
    QTest::addRow("folder A") << opener<FolderCompareTool>() << u"choose_a"_s << u"Choisir"_s
                              << u"Choisir le dossier A"_s;
    QTest::addRow("folder B") << opener<FolderCompareTool>() << u"choose_b"_s << u"Choisir"_s
                              << u"Choisir le dossier B"_s;
    QTest::addRow("folder to scan") << opener<LargeFilesTool>() << u"choose"_s << u"Dossier"_s
                                    << u"Choisir le dossier à analyser"_s;
    QTest::addRow("fingerprint file")
        << opener<HashTool>() << u"choose"_s << u"Choisir"_s << u"Choisir le fichier"_s;
    QTest::addRow("folder to rename")
        << opener<RenameTool>() << u"choose"_s << u"Choisir"_s << u"Choisir le dossier"_s;
    QTest::addRow("first task") << opener<MaintenanceTool>() << u"launch1"_s << u"Lancer"_s
                                << u"Lancer : Vérifier Windows (SFC)"_s;
    QTest::addRow("last task") << opener<MaintenanceTool>() << u"launch4"_s << u"Lancer"_s
                               << u"Lancer : Mettre à jour les applications (Winget)"_s;
}

// Each control says what it does; what it shows stays as it was.
void TestKeyboard::names()
{
    QFETCH(Opener, open);
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, name);
    QWidget *window = open(bed_->windows);
    auto *button = window->findChild<QPushButton *>(control);
    QVERIFY(button);
    QCOMPARE(button->text(), text);
    // The interface can be queried without switching the accessibility layer on, unlike the events
    // in the next test. Qt keeps it in its own cache, so it isn't deleted here.
    QAccessibleInterface *heard_as = QAccessible::queryAccessibleInterface(button);
    QCOMPARE(heard_as->text(QAccessible::Name), name);
}

// The end of a comparison is announced on its verdict, and on the status line after a stop.
void TestKeyboard::finished_comparison_is_heard()
{
    QAccessible::installUpdateHandler(listen);
    QPlatformAccessibility *layer = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(layer);
    // Qt drops accessibility updates while the layer is inactive, so the handler alone would hear
    // nothing. Both are in place before the window opens.
    layer->setActive(true);
    auto *window = open<CompareTool>();
    test_support::write_file(bed_->dir / "a.txt", "pareil");
    test_support::write_file(bed_->dir / "b.txt", "pareil");
    child<QLineEdit>(window, "a")->setText(test_support::path_text(bed_->dir / "a.txt"));
    child<QLineEdit>(window, "b")->setText(test_support::path_text(bed_->dir / "b.txt"));
    // No alert may have come before the comparison starts, so the one found later belongs to its
    // end.
    QVERIFY(!was_heard(QAccessible::Alert, child<QLabel>(window, "result")));
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("compare")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(window, "result")->text(),
                              QStringLiteral("FICHIERS IDENTIQUES"), test_support::WORKER_WAIT);
    // Checked without waiting: by the time the verdict can be read on the label, both the alert
    // and the change of name must already have been sent.
    QVERIFY(was_heard(QAccessible::Alert, child<QLabel>(window, "result")));
    QVERIFY(was_heard(QAccessible::NameChanged, child<QLabel>(window, "result")));
}

void TestKeyboard::keyboard_start_focuses_the_result_data()
{
    QTest::addColumn<bool>("keyboard");
    QTest::addRow("Enter in a field") << true;
    QTest::addRow("mouse") << false;
}

// Started from the keyboard, a comparison hands the focus to its rows once done; started with
// the mouse, it leaves the focus where it was.
void TestKeyboard::keyboard_start_focuses_the_result()
{
    QFETCH(bool, keyboard);
    auto *window = open<FolderCompareTool>();
    // The same name with different contents gives one row, and so something for the focus to land
    // on.
    test_support::write_file(bed_->dir / "A" / "x", "1");
    test_support::write_file(bed_->dir / "B" / "x", "2");
    child<QLineEdit>(window, "folder_a")->setText(test_support::path_text(bed_->dir / "A"));
    child<QLineEdit>(window, "folder_b")->setText(test_support::path_text(bed_->dir / "B"));
    QVERIFY(activate(window));
    // Both rows start from the same place, which the mouse row expects to find unchanged at the
    // end, even though a button was clicked in between.
    child<QLineEdit>(window, "folder_b")->setFocus(Qt::TabFocusReason);
    if (keyboard)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else
        QTest::mouseClick(child<QPushButton>(window, "compare"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(child<FolderCompareModel>(window, "model")->rowCount(), 1,
                              test_support::WORKER_WAIT);
    // The row can appear before the comparison has ended. The button showing "Comparer" again
    // marks the end, and the focus is due to move just then, so checking after the row count alone
    // could be too early.
    QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>(window, "compare")->text(),
                              QStringLiteral("Comparer"), test_support::WORKER_WAIT);
    QCOMPARE(QApplication::focusWidget(),
             keyboard ? static_cast<QWidget *>(child<FolderCompareView>(window, "tree"))
                      : child<QLineEdit>(window, "folder_b"));
}

// Two windows, each with Enter and with a way to the menu. Keys and modifiers travel as int and
// are turned back into Qt types when the key is sent.
void TestKeyboard::reveal_from_the_keyboard_data()
{
    QTest::addColumn<bool>("folders");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addRow("folders, Enter") << true << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::addRow("folders, Shift+F10") << true << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::addRow("large files, Enter") << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::addRow("large files, menu key") << false << int(Qt::Key_Menu) << int(Qt::NoModifier);
}

// Enter on a row reveals its file; the menu key and Shift+F10 offer "Ouvrir l’emplacement".
void TestKeyboard::reveal_from_the_keyboard()
{
    QFETCH(bool, folders);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    test_support::write_file(bed_->dir / "A" / "x", "1");
    // The contents differ, so the folder comparison has a row to show. The large file search is
    // given A alone, and both windows therefore end on the same file, A/x.
    test_support::write_file(bed_->dir / "B" / "x", "22");
    QAbstractItemView *view = nullptr;
    if (folders) {
        auto *window = open<FolderCompareTool>();
        child<QLineEdit>(window, "folder_a")->setText(test_support::path_text(bed_->dir / "A"));
        child<QLineEdit>(window, "folder_b")->setText(test_support::path_text(bed_->dir / "B"));
        QTest::mouseClick(child<QPushButton>(window, "compare"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(child<FolderCompareModel>(window, "model")->rowCount(), 1,
                                  test_support::WORKER_WAIT);
        view = child<FolderCompareView>(window, "tree");
        QCOMPARE(
            window->findChild<QLabel *>(QStringLiteral("hint"))->text(),
            QStringLiteral("Double-clique sur une ligne pour ouvrir l’emplacement du fichier."));
        QVERIFY(window->findChild<QLabel *>(QStringLiteral("keys_hint"))
                    ->text()
                    .contains(QStringLiteral("Entrée")));
    } else {
        auto *window = open<LargeFilesTool>();
        child<QLineEdit>(window, "folder")->setText(test_support::path_text(bed_->dir / "A"));
        // The file has one byte, so it is listed just because the limit is 0: from 1 Mo up, the
        // threshold would be 1048576 bytes or more.
        child<WholeNumberField>(window, "limit")->set_text(QStringLiteral("0"));
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("scan")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(child<LargeFileList>(window, "lines")->rowCount(), 1,
                                  test_support::WORKER_WAIT);
        view = child<QListView>(window, "list");
    }
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, 60000);
    QVERIFY(activate(view->window()));
    view->setFocus(Qt::TabFocusReason);
    // Down makes a row current, as a user would do it. Enter and the menu key act on the current
    // row, and the next check stops the test if there is none.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QVERIFY(view->currentIndex().isValid());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (key == Qt::Key_F10 || key == Qt::Key_Menu) {
        // Asking for the menu must not reveal anything by itself: the command may start when its
        // entry is chosen.
        QVERIFY(bed_->fake->detached().empty());
        QMenu *menu = nullptr;
        // The menu is looked up again at each turn of the wait, since it may not exist yet when
        // the key event returns. The assignment inside the condition keeps the pointer for the
        // lines below.
        QTRY_VERIFY_WITH_TIMEOUT((menu = view->findChild<QMenu *>(QStringLiteral("reveal_menu"))) &&
                                     menu->isVisible(),
                                 test_support::WORKER_WAIT);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().front()->text(), QStringLiteral("Ouvrir l’emplacement"));
        // Triggers the entry directly, without a click, which is why the menu is then closed by
        // hand.
        menu->actions().front()->trigger();
        menu->close();
    }
    // Exactly one command, whichever way was taken. The expected one is built for the system
    // running the test, so the same check holds on every platform.
    QCOMPARE(bed_->fake->detached().size(), std::size_t(1));
    QCOMPARE(bed_->fake->detached().front(),
             platform::reveal_command(bed_->dir / "A" / "x", platform::current_os()));
}

// Clearing the history, renaming and undoing a rename hold "Non" for Enter; launching a
// maintenance task keeps "Oui".
void TestKeyboard::destructive_questions_default_to_no()
{
    // The answers are used in the order of the questions: no to clearing the history, yes to
    // renaming, yes to undoing. The rename has to be accepted, otherwise there would be nothing to
    // undo and its question would not come up.
    bed_->dialogs.answers = {false, true, true};
    auto *history = open<HistoryTool>();
    QTest::mouseClick(history->findChild<QPushButton *>(QStringLiteral("clear")), Qt::LeftButton);
    auto *rename = open<RenameTool>();
    test_support::write_file(bed_->dir / "photos" / "a.jpg", "a");
    child<QLineEdit>(rename, "folder")->setText(test_support::path_text(bed_->dir / "photos"));
    QTest::mouseClick(rename->findChild<QPushButton *>(QStringLiteral("rename")), Qt::LeftButton);
    // The undo button shows up once the files have been renamed, so its visibility is the signal
    // that the next click can be made.
    QTRY_VERIFY_WITH_TIMEOUT(rename->findChild<QPushButton *>(QStringLiteral("undo"))->isVisible(),
                             test_support::WORKER_WAIT);
    QTest::mouseClick(rename->findChild<QPushButton *>(QStringLiteral("undo")), Qt::LeftButton);
    // The window is told that it runs on Windows, whatever the system of the test machine. The new
    // answer refuses the launch: the question itself is all that is needed.
    auto *maintenance =
        open<MaintenanceTool>(MaintenanceTool::Outside{.os = platform::Os::Windows});
    bed_->dialogs.answers = {false};
    QTest::mouseClick(maintenance->findChild<QPushButton *>(QStringLiteral("launch1")),
                      Qt::LeftButton);

    QStringList questions;
    QList<dialogs::Default> presets;
    for (const dialogs::Call &call : bed_->dialogs.calls)
        if (call.kind == dialogs::Kind::Question) {
            // Keeps the first word, enough to tell the four questions apart without repeating
            // their full wording. A text without a space is kept whole, as left() returns
            // everything for a negative length.
            questions.append(call.text.left(call.text.indexOf(u' ')));
            presets.append(call.preset);
        }
    QCOMPARE(questions, (texts({"Effacer", "Renommer", "Rétablir", "Lancer"})));
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    QCOMPARE(presets, (QList<dialogs::Default>{dialogs::Default::No, dialogs::Default::No,
                                               dialogs::Default::No, dialogs::Default::Yes}));
}

void TestKeyboard::question_box_default_button_data()
{
    QTest::addColumn<dialogs::Default>("preset");
    QTest::addColumn<QString>("default_text");
    QTest::addRow("no") << dialogs::Default::No << QStringLiteral("Non");
    QTest::addRow("yes") << dialogs::Default::Yes << QStringLiteral("Oui");
}

// The real box: Enter answers with its default button.
void TestKeyboard::question_box_default_button()
{
    QFETCH(dialogs::Default, preset);
    QFETCH(QString, default_text);
    bed_->dialogs.stop(); // the real boxes
    QString shown_default;
    // ask_yes_no() doesn't return before the box is answered, so the answer is scheduled
    // beforehand. The timer fires inside the event loop that the box runs.
    QTimer::singleShot(0, this, [&shown_default] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // Without a message box shown_default stays empty, and the comparison below can't match.
        if (!box)
            return;
        // The label is read before Enter, which closes the box. The key is sent to the box and not
        // to a button, so that the box itself has to pick its default.
        shown_default = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    const bool yes = dialogs::ask_yes_no(nullptr, QStringLiteral("Effacer ?"), preset);
    QCOMPARE(shown_default, default_text);
    QCOMPARE(yes, preset == dialogs::Default::Yes);
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
