/*
 * Runs the batch rename window against real folders and checks what lies on disk, what was asked
 * or reported and what the history recorded. Each test fills a fresh folder, opens the window,
 * sets the fields and presses buttons by object name. Test files contain their original name, so a
 * listing shows which file ended up under which name, not merely which names exist. Failures are
 * staged by replacing the rename function handed to the tool, which counts calls and refuses
 * chosen ones. The undo tests first carry out a batch, then disturb the folder, the fields or the
 * renames before asking for the old names back.
 */
#include "tools/files/rename/rename_tool.h"

#include "store/app_paths.h"
#include "store/history.h"
#include "test_support.h"
#include "ui/number_field.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <utility>

namespace fs = std::filesystem;
using dialogs::Kind;

using test_support::child;
using test_support::entries;
using test_support::history;
using test_support::make_files;

// Every test works on `folder` and on the window opened last. Questions are answered by the test
// bed: yes, unless a test queues another answer in `dialogs.answers`.
class TestRenameTool : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    void init();

    void window_layout();
    void preview_lists_the_plan();
    void choose_previews_at_once();
    void fields_wait_for_a_preview();
    void start_values_data();
    void start_values();
    void rename_data();
    void rename();
    void empty_field_is_the_working_directory();
    void answer_no_renames_nothing();
    void stops_before_renaming_data();
    void stops_before_renaming();
    void conflict_renames_nothing();
    void second_run_records_again();
    void failure_in_phase_data();
    void failure_in_phase();
    void failed_history_append();
    void file_that_cannot_go_back_is_named();
    void names_too_long_are_refused();
    void undo_data();
    void undo();
    void undo_answer_no();
    void undo_file_moved_away_data();
    void undo_file_moved_away();
    void undo_conflict_appearing();
    void undo_withdrawn_while_asked();
    void undo_failure_in_phase_data();
    void undo_failure_in_phase();
    void undo_ends_with_a_folder_change();

private:
    // The argument replaces what the tool uses of the outside world, above all the function that
    // renames one file. Left out, the tool works with its own.
    RenameTool *open(RenameTool::Outside outside = {});
    QStringList lines() const;

    // The folder's last part is what the history entries quote, so its name, space included,
    // appears in the expected details.
    fs::path folder;
    // Set by `open`, which has to run before `lines` or any button press. A later `open` would
    // make it point to the newer window.
    RenameTool *tool = nullptr;
};

// Qt Test calls this before each test function and again before each data row, so no row sees
// files left by another.
void TestRenameTool::init()
{
    // The base must go first: it prepares `bed_`, whose directory the next line needs.
    WindowTest::init();
    folder = bed_->dir / "Vacances 2024";
    fs::create_directory(folder);
}

// The window is really shown because several tests ask whether the undo button or its note is
// visible, and a child of a window that was not shown never is. A missing exposure gives a warning
// and the test goes on.
RenameTool *TestRenameTool::open(RenameTool::Outside outside)
{
    tool = new RenameTool(&bed_->master, std::move(outside));
    tool->show();
    if (!QTest::qWaitForWindowExposed(tool))
        qWarning("the window was not exposed");
    return tool;
}

// Reads the rows from the model and not from the screen, so rows scrolled out of view count as
// well.
QStringList TestRenameTool::lines() const
{
    QStringList list;
    const QAbstractItemModel *model = child<QListView>(tool, "preview")->model();
    for (int row = 0; row < model->rowCount(); ++row)
        list.append(model->index(row, 0).data().toString());
    return list;
}

// Fixes what a user meets on opening: texts, start values, limits, names for assistive technology
// and the order of the Tab key.
void TestRenameTool::window_layout()
{
    open();
    QCOMPARE(tool->windowTitle(), QStringLiteral("Renommage de fichiers par lot — Tavrendo"));
    QCOMPARE(tool->size(), QSize(820, 590));
    QCOMPARE(tool->findChild<QLabel *>(QStringLiteral("heading"))->text(),
             QStringLiteral("Renommage de fichiers par lot"));

    auto *folder_field = tool->findChild<QLineEdit *>(QStringLiteral("folder"));
    auto *prefix_field = tool->findChild<QLineEdit *>(QStringLiteral("prefix"));
    auto *start_field = tool->findChild<WholeNumberField *>(QStringLiteral("start"));
    auto *list = tool->findChild<QListView *>(QStringLiteral("preview"));
    // Stops here if a widget is missing or renamed, before the lines below follow a null pointer.
    QVERIFY(folder_field && prefix_field && start_field && list);
    QCOMPARE(folder_field->text(), QString());
    QCOMPARE(prefix_field->text(), QStringLiteral("Fichier_"));
    QCOMPARE(start_field->text(), QStringLiteral("1"));
    QCOMPARE(start_field->minimum(), std::int64_t(0));
    // These limits bind the arrows. A typed number may lie outside them, as the rows of
    // `start_values_data` show with -3 and 250000.
    QCOMPARE(start_field->maximum(), std::int64_t(99999));
    QCOMPARE(list->model()->rowCount(), 0);
    QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    for (QWidget *field :
         {static_cast<QWidget *>(folder_field), static_cast<QWidget *>(prefix_field),
          static_cast<QWidget *>(start_field), static_cast<QWidget *>(list)})
        QVERIFY2(!field->accessibleName().isEmpty(), qPrintable(field->objectName()));
    QCOMPARE(tool->findChild<QPushButton *>(QStringLiteral("choose"))->text(),
             QStringLiteral("Choisir"));
    QCOMPARE(tool->findChild<QPushButton *>(QStringLiteral("show_preview"))->text(),
             QStringLiteral("Aperçu"));
    QCOMPARE(tool->findChild<QPushButton *>(QStringLiteral("rename"))->text(),
             QStringLiteral("Renommer"));

    // Tab order follows the reading order.
    QStringList chain;
    QWidget *widget = folder_field;
    // Seven names are collected, one for each control expected below. A control added between two
    // of these shifts the list and makes the comparison fail.
    for (int i = 0; i < 7; ++i) {
        chain.append(widget->objectName());
        // The focus chain also runs through labels, unnamed widgets and Qt's own inner parts,
        // whose names begin with "qt_". These are passed over, so that what remains is the order
        // of the tool's own controls.
        do
            widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty() ||
               widget->objectName().startsWith(QStringLiteral("qt_")));
    }
    QCOMPARE(chain, (QStringList{QStringLiteral("folder"), QStringLiteral("choose"),
                                 QStringLiteral("prefix"), QStringLiteral("start"),
                                 QStringLiteral("preview"), QStringLiteral("show_preview"),
                                 QStringLiteral("rename")}));
}

void TestRenameTool::preview_lists_the_plan()
{
#ifdef _WIN32 // the name reaches Windows as UTF-16, the byte already replaced
    const QString odd_line = QStringLiteral("\uFFFD.TXT  →  Fichier_004.txt");
#else // shown as the byte it is
    const QString odd_line = QStringLiteral("\\xFF.TXT  →  Fichier_004.txt");
#endif
    // One file for each rule: a capital extension becomes small in the new name, a leading dot
    // counts as part of the name and not as an extension, and a name that is not valid UTF-8 still
    // gets a readable line. The subfolder made next must not appear in the plan.
    make_files(folder, {"photo.JPG", "b.txt", ".hidden", "\xff.TXT"});
    fs::create_directory(folder / "sub");
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::native_text(folder.native()));
    test_support::click(tool, "show_preview");
    QCOMPARE(lines(), (QStringList{QStringLiteral(".hidden  →  Fichier_001"),
                                   QStringLiteral("b.txt  →  Fichier_002.txt"),
                                   QStringLiteral("photo.JPG  →  Fichier_003.jpg"), odd_line}));
    QVERIFY(bed_->dialogs.calls.empty());
    // Five entries are the four files and the subfolder.
    QCOMPARE(entries(folder).size(), 5); // a preview renames nothing
    // "Renommer" carries out that plan, of four files.
    bed_->dialogs.answers = {false};
    test_support::click(tool, "rename");
    QCOMPARE(bed_->dialogs.texts(), QStringList{QStringLiteral("Renommer 4 fichiers ?")});
    QCOMPARE(entries(folder).size(), 5);
}

// Choosing a folder is the one change of field that lists at once. The bed has a single path to
// give, so the second press finds none and counts as a cancelled dialog.
void TestRenameTool::choose_previews_at_once()
{
    make_files(folder, {"a.txt"});
    const QString path = test_support::native_text(folder.native());
    bed_->dialogs.paths = {path};
    open();
    test_support::click(tool, "choose");
    QCOMPARE(child<QLineEdit>(tool, "folder")->text(), path);
    QCOMPARE(lines(), QStringList{QStringLiteral("a.txt  →  Fichier_001.txt")});

    // Cancelled: the field and the list stay as they were.
    test_support::click(tool, "choose");
    QCOMPARE(bed_->dialogs.count(Kind::ChooseFolder), 2);
    QCOMPARE(bed_->dialogs.calls.back().owner.data(), tool);
    QCOMPARE(child<QLineEdit>(tool, "folder")->text(), path);
    QCOMPARE(lines(), QStringList{QStringLiteral("a.txt  →  Fichier_001.txt")});
}

// Typing alters the plan's ingredients, not the list on screen; it stays as shown until asked for
// again. The X goes to the end of the default prefix, so that the second preview reads "Fichier_X"
// followed by 005.
void TestRenameTool::fields_wait_for_a_preview()
{
    make_files(folder, {"a.txt"});
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::native_text(folder.native()));
    test_support::click(tool, "show_preview");
    QTest::keyClicks(child<QLineEdit>(tool, "prefix"), QStringLiteral("X"));
    child<WholeNumberField>(tool, "start")->set_text(QStringLiteral("5"));
    QCOMPARE(lines(), QStringList{QStringLiteral("a.txt  →  Fichier_001.txt")});
    test_support::click(tool, "show_preview");
    QCOMPARE(lines(), QStringList{QStringLiteral("a.txt  →  Fichier_X005.txt")});
}

void TestRenameTool::start_values_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    // The sign takes one of the three places: -3 is written -03, and the count goes up towards
    // zero.
    QTest::addRow("negative") << QStringLiteral("-3")
                              << QStringList{QStringLiteral("a  →  Fichier_-03"),
                                             QStringLiteral("b  →  Fichier_-02"),
                                             QStringLiteral("c  →  Fichier_-01")};
    QTest::addRow("fraction cut") << QStringLiteral(" 7.9 ")
                                  << QStringList{QStringLiteral("a  →  Fichier_007"),
                                                 QStringLiteral("b  →  Fichier_008"),
                                                 QStringLiteral("c  →  Fichier_009")};
    QTest::addRow("beyond the arrows") << QStringLiteral("250000")
                                       << QStringList{QStringLiteral("a  →  Fichier_250000"),
                                                      QStringLiteral("b  →  Fichier_250001"),
                                                      QStringLiteral("c  →  Fichier_250002")};
    // Numbers share the width of the longest one, with three as the least. The third file reaches
    // 1 followed by 18 zeros, which is 19 characters, so the first two get a leading zero.
    QTest::addRow("18 digits") << QStringLiteral("999999999999999998")
                               << QStringList{QStringLiteral("a  →  Fichier_0999999999999999998"),
                                              QStringLiteral("b  →  Fichier_0999999999999999999"),
                                              QStringLiteral("c  →  Fichier_1000000000000000000")};
    // One digit more than the longest accepted start. It is treated like a text that is no number:
    // an empty list and no message.
    QTest::addRow("19 digits") << QStringLiteral("1e18") << QStringList();
    QTest::addRow("no number") << QStringLiteral("abc") << QStringList();
}

// Three files are enough to show the counting upwards and the common width. A refused start leaves
// the list empty without a dialog.
void TestRenameTool::start_values()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    make_files(folder, {"a", "b", "c"});
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::native_text(folder.native()));
    child<WholeNumberField>(tool, "start")->set_text(typed);
    test_support::click(tool, "show_preview");
    QCOMPARE(lines(), expected);
    QVERIFY(bed_->dialogs.calls.empty());
}

// The rows are shared with `undo_data`, so a row added here is also renamed and then undone.
void TestRenameTool::rename_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QList<QByteArray>>("new_names"); // the new name of each file, in order
    QTest::addColumn<QString>("typed_suffix");        // after the folder's path in the field
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("detail");

    using L = QList<QByteArray>;
    // The wording keeps its plural for a single file, in the question as in the history.
    QTest::addRow("one file") << L{"photo.JPG"} << L{"Fichier_001.jpg"} << QString()
                              << QStringLiteral("Renommer 1 fichiers ?")
                              << QStringLiteral("1 fichiers dans Vacances 2024");
    // A separator at the end of the typed path must not empty the folder name in the history: the
    // detail still ends with "Vacances 2024".
    QTest::addRow("trailing separator")
        << L{"a.txt", "b.txt", "c.txt"}
        << L{"Fichier_001.txt", "Fichier_002.txt", "Fichier_003.txt"} << QStringLiteral("/")
        << QStringLiteral("Renommer 3 fichiers ?")
        << QStringLiteral("3 fichiers dans Vacances 2024");
    // The second file's new name is the first one's present name (first in the order of
    // every system, letter case counted or not).
    QTest::addRow("onto a name of the plan")
        << L{"Fichier_002.txt", "x.txt"} << L{"Fichier_001.txt", "Fichier_002.txt"} << QString()
        << QStringLiteral("Renommer 2 fichiers ?")
        << QStringLiteral("2 fichiers dans Vacances 2024");
    QTest::addRow("not UTF-8") << L{"\xff\xfe.TXT"} << L{"Fichier_001.txt"} << QString()
                               << QStringLiteral("Renommer 1 fichiers ?")
                               << QStringLiteral("1 fichiers dans Vacances 2024");
}

// Presses "Renommer" without a preview first: the tool makes the plan itself, asks, renames,
// records and lists again.
void TestRenameTool::rename()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(QList<QByteArray>, new_names);
    QFETCH(QString, typed_suffix);
    QFETCH(QString, question);
    QFETCH(QString, detail);

    make_files(folder, names);
    // The subfolder must be neither counted in the question nor renamed, and it has its own place
    // in the expected listing.
    fs::create_directory(folder / "sub");
    open();
    child<QLineEdit>(tool, "folder")
        ->setText(test_support::native_text(folder.native()) + typed_suffix);
    test_support::click(tool, "rename");

    QCOMPARE(bed_->dialogs.texts(), (QStringList{question, QStringLiteral("Renommage terminé.")}));
    QCOMPARE(bed_->dialogs.calls[0].kind, Kind::Question);
    QCOMPARE(bed_->dialogs.calls[1].kind, Kind::Information);
    QCOMPARE(bed_->dialogs.calls[1].owner.data(), tool);

    // Built as new name to original content. Since the whole map is compared, a leftover under
    // some intermediate name would show up as an extra entry.
    QMap<QByteArray, QByteArray> expected{{"sub", "<folder>"}};
    QStringList new_lines;
    for (int i = 0; i < names.size(); ++i) {
        expected[new_names[i]] = names[i];
        const QString name = QString::fromUtf8(new_names[i]);
        // The same name stands on both sides because the new preview starts from files that
        // already carry their planned names.
        new_lines.append(name + QStringLiteral("  →  ") + name);
    }
    QCOMPARE(entries(folder), expected);
    QCOMPARE(history(), (QList<QStringList>{{QStringLiteral("Renommage"), detail}}));
    // The preview runs again and shows every file under its new name.
    QCOMPARE(lines(), new_lines);
}

// An empty folder field is taken as the current directory, for the preview and for the renaming
// alike.
void TestRenameTool::empty_field_is_the_working_directory()
{
    make_files(folder, {"a.txt"});
    const QString before = QDir::currentPath();
    // The working directory belongs to the whole process, hence the former path kept above and set
    // again after the presses.
    QVERIFY(QDir::setCurrent(test_support::native_text(folder.native())));
    open();
    test_support::click(tool, "show_preview");
    QCOMPARE(lines(), QStringList{QStringLiteral("a.txt  →  Fichier_001.txt")});
    test_support::click(tool, "rename");
    QDir::setCurrent(before);
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"Fichier_001.txt", "a.txt"}}));
    // The field names no folder, so the detail ends with "dans ".
    QCOMPARE(history(), (QList<QStringList>{
                            {QStringLiteral("Renommage"), QStringLiteral("1 fichiers dans ")}}));
}

// The refusal comes after the plan is made and shown: the list is filled although "Aperçu" was not
// pressed, while disk and history stay untouched.
void TestRenameTool::answer_no_renames_nothing()
{
    make_files(folder, {"a.txt"});
    // Queues a "no" for the next question; with an empty queue the question would be answered yes.
    bed_->dialogs.answers = {false};
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::native_text(folder.native()));
    test_support::click(tool, "rename");
    QCOMPARE(bed_->dialogs.texts(), QStringList{QStringLiteral("Renommer 1 fichiers ?")});
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"a.txt", "a.txt"}}));
    QVERIFY(history().isEmpty());
    QCOMPARE(lines(), QStringList{QStringLiteral("a.txt  →  Fichier_001.txt")});
}

// An empty `messages` means that the press ends without any dialog. The rows differ mainly in
// which check comes first, so they pin the order of the checks as much as their results.
void TestRenameTool::stops_before_renaming_data()
{
    QTest::addColumn<QString>("place"); // "missing", "file", "empty" or "files"
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("messages");

    const QStringList nothing{QStringLiteral("Aucun fichier à renommer.")};
    const QString fichier = QStringLiteral("Fichier_");
    QTest::addRow("missing folder") << "missing" << fichier << "1" << nothing;
    QTest::addRow("a file, not a folder") << "file" << fichier << "1" << nothing;
    QTest::addRow("empty folder") << "empty" << fichier << "1" << nothing;
    // The start value is read only once the folder has been listed.
    QTest::addRow("missing folder, no number") << "missing" << fichier << "x" << nothing;
    // Compare with the row above it: a missing folder stops the tool before the start value is
    // read and gives a warning. An empty folder can be listed, so the bad number is met next and
    // ends the press in silence.
    QTest::addRow("empty folder, no number") << "empty" << fichier << "x" << QStringList();
    QTest::addRow("files, no number") << "files" << fichier << "" << QStringList();
    // Negative numbers have the same limit on digits: this is 1 followed by 18 zeros, 19 digits,
    // behind a minus sign.
    QTest::addRow("files, start beyond 18 digits")
        << "files" << fichier << "-1e18" << QStringList();
    // A separator in the prefix matters once there is a file to give it to. With none, the warning
    // about nothing to rename comes as usual; with files, the next row expects a silent stop.
    QTest::addRow("separator, empty folder") << "empty"
                                             << "a/b"
                                             << "1" << nothing;
    QTest::addRow("separator, files") << "files"
                                      << "a/b"
                                      << "1" << QStringList();
}

// Whatever the reason for stopping, the outcome is the same: an empty list, an unchanged folder
// and no history entry.
void TestRenameTool::stops_before_renaming()
{
    QFETCH(QString, place);
    QFETCH(QString, prefix);
    QFETCH(QString, start);
    QFETCH(QStringList, messages);

    // The "empty" rows need no branch below, since `init` has just made the folder and put nothing
    // in it.
    fs::path typed = folder;
    if (place == QStringLiteral("missing"))
        typed = folder / "absent";
    if (place == QStringLiteral("files"))
        make_files(folder, {"a.txt", "b.txt"});
    if (place == QStringLiteral("file")) {
        make_files(folder, {"a.txt"});
        typed = folder / "a.txt";
    }
    // Taken after the files are made and before the window opens, so that any difference later is
    // the tool's doing.
    const auto before = entries(folder);
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::native_text(typed.native()));
    child<QLineEdit>(tool, "prefix")->setText(prefix);
    child<WholeNumberField>(tool, "start")->set_text(start);
    test_support::click(tool, "rename");
    QCOMPARE(bed_->dialogs.texts(), messages);
    // Rows that expect silence have no dialog to look at, and index 0 would then be out of range.
    if (!messages.isEmpty())
        QCOMPARE(bed_->dialogs.calls[0].kind, Kind::Warning);
    QVERIFY(lines().isEmpty());
    QCOMPARE(entries(folder), before);
    QVERIFY(history().isEmpty());
}

// A planned name is held by something outside the plan, here a folder, which the tool does not
// rename and so cannot move out of the way. The first file's new name is free, yet it stays put
// too: one conflict cancels the batch.
void TestRenameTool::conflict_renames_nothing()
{
    make_files(folder, {"a.txt", "b.txt"});
    fs::create_directory(folder / "Fichier_002.txt");
    const auto before = entries(folder);
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::native_text(folder.native()));
    test_support::click(tool, "rename");
    // The conflict is looked for after the question, so both dialogs appear, in this order.
    QCOMPARE(bed_->dialogs.texts(),
             (QStringList{QStringLiteral("Renommer 2 fichiers ?"),
                          QStringLiteral("Conflit de noms détecté. Opération annulée.")}));
    QCOMPARE(bed_->dialogs.calls[1].kind, Kind::Error);
    QCOMPARE(entries(folder), before);
    QVERIFY(history().isEmpty());
}

// On the second run both files already have their planned names. The batch is not cut short for
// that: it asks, reports and records again, which gives two equal entries.
void TestRenameTool::second_run_records_again()
{
    make_files(folder, {"a.txt", "b.txt"});
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::native_text(folder.native()));
    test_support::click(tool, "rename");
    test_support::click(tool, "rename");
    const QString done = QStringLiteral("Renommage terminé.");
    const QString ask = QStringLiteral("Renommer 2 fichiers ?");
    QCOMPARE(bed_->dialogs.texts(), (QStringList{ask, done, ask, done}));
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"Fichier_001.txt", "a.txt"},
                                                            {"Fichier_002.txt", "b.txt"}}));
    const QStringList entry{QStringLiteral("Renommage"),
                            QStringLiteral("2 fichiers dans Vacances 2024")};
    QCOMPARE(history(), (QList<QStringList>{entry, entry}));
}

// Each file is renamed twice, first out of the way and then to its new name, so three files make
// six calls. Call 4, for example, is phase 4 / 3 + 1 = 2, file 4 % 3 = 1.
void TestRenameTool::failure_in_phase_data()
{
    QTest::addColumn<int>("failing_call"); // 0 to 2: phase 1, 3 to 5: phase 2
    for (int call = 0; call < 6; ++call)
        QTest::addRow("phase %d, file %d", call / 3 + 1, call % 3) << call;
}

// Breaks the batch at each of its six steps in turn and expects the same result each time: the
// folder as it was, no history entry and no undo on offer.
void TestRenameTool::failure_in_phase()
{
    QFETCH(int, failing_call);

    make_files(folder, {"a.txt", "b.txt", "c.txt"});
    const auto before = entries(folder);
    int calls = 0;
    RenameTool::Outside failing;
    failing.renamer.rename = [&calls, failing_call](const fs::path &from, const fs::path &to) {
        // Counts every call and refuses a single one without touching the disk. The calls that
        // take the files back come later, have higher numbers and go through to the real rename.
        if (calls++ == failing_call)
            return std::make_error_code(std::errc::permission_denied);
        return rename_plan::exclusive_rename(from, to);
    };
    open(failing);
    child<QLineEdit>(tool, "folder")->setText(test_support::native_text(folder.native()));
    test_support::click(tool, "rename");

    // The question and one error; there is no closing message that the renaming is done.
    QCOMPARE(bed_->dialogs.calls.size(), std::size_t(2));
    QCOMPARE(bed_->dialogs.calls[1].kind, Kind::Error);
    const QString text = bed_->dialogs.calls[1].text;
    QVERIFY2(text.startsWith(QStringLiteral("Erreur : Permission denied : ")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\nAucun fichier n’a été renommé.")), qPrintable(text));
    // All or nothing: every file is back under its own name.
    QCOMPARE(entries(folder), before);
    QVERIFY(history().isEmpty());
    QVERIFY(child<QPushButton>(tool, "undo")->isHidden());
    // The list still shows the plan made before the renaming.
    QCOMPARE(lines(), (QStringList{QStringLiteral("a.txt  →  Fichier_001.txt"),
                                   QStringLiteral("b.txt  →  Fichier_002.txt"),
                                   QStringLiteral("c.txt  →  Fichier_003.txt")}));
}

// Covers the one case where a batch cannot be taken back whole. The message then has to name the
// file left behind and its original name, so that the user can restore it by hand.
void TestRenameTool::file_that_cannot_go_back_is_named()
{
    make_files(folder, {"a.txt", "b.txt"});
    // Phase 2 fails on b; a cannot leave its new name again.
    int calls = 0;
    RenameTool::Outside failing;
    failing.renamer.rename = [&calls](const fs::path &from, const fs::path &to) {
        const int call = calls++;
        // Calls 0 and 1 move both files aside and call 2 gives a its new name. Call 3, b to its
        // new name, fails, and so does call 4, the attempt to take a back. Later calls succeed,
        // which is how b returns to its own name.
        if (call == 3 || call == 4)
            return std::make_error_code(std::errc::permission_denied);
        return rename_plan::exclusive_rename(from, to);
    };
    open(failing);
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(folder));
    test_support::click(tool, "rename");
    QCOMPARE(bed_->dialogs.calls.size(), std::size_t(2));
    const QString text = bed_->dialogs.calls[1].text;
    QVERIFY2(text.endsWith(QStringLiteral(
                 "\nLes autres fichiers ont repris leur nom ; fichier(s) resté(s) sous un autre "
                 "nom :\nFichier_001.txt (nom d’origine : a.txt)")),
             qPrintable(text));
    // The content tells the two apart: a is still under its new name and b is back under its old
    // one.
    QCOMPARE(entries(folder),
             (QMap<QByteArray, QByteArray>{{"Fichier_001.txt", "a.txt"}, {"b.txt", "b.txt"}}));
    QVERIFY(history().isEmpty());
}

// The length is checked for the plan as a whole before the first rename, so there is nothing to
// take back. The counting function proves it: an unchanged folder alone could also be the result
// of a rollback.
void TestRenameTool::names_too_long_are_refused()
{
    make_files(folder, {"a.txt", "b.txt"});
    const auto before = entries(folder);
    int calls = 0;
    RenameTool::Outside counted;
    counted.renamer.rename = [&calls](const fs::path &from, const fs::path &to) {
        ++calls;
        return rename_plan::exclusive_rename(from, to);
    };
    open(counted);
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(folder));
    // 300 characters of prefix, 3 of number and 4 of extension make a name of 307, beyond the 255
    // quoted in the message.
    child<QLineEdit>(tool, "prefix")->setText(QString(300, u'x'));
    test_support::click(tool, "rename");
    QCOMPARE(bed_->dialogs.texts(),
             (QStringList{QStringLiteral("Renommer 2 fichiers ?"),
                          QStringLiteral("Erreur : nom trop long pour le système de fichiers (255 "
                                         "au plus) : ") +
                              QString(300, u'x') + QStringLiteral("001.txt")}));
    QCOMPARE(bed_->dialogs.calls[1].kind, Kind::Error);
    QCOMPARE(calls, 0);
    QCOMPARE(entries(folder), before);
    QVERIFY(history().isEmpty());
}

// Whatever can be renamed must be undoable: the trailing separator, the name taken over from
// another file of the plan and the name that is not UTF-8 all make the way back.
void TestRenameTool::undo_data()
{
    rename_data();
}

// Goes there and back with each row, and compares folder, preview and history with their state
// before the batch.
void TestRenameTool::undo()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(QString, typed_suffix);
    QFETCH(QString, detail);

    make_files(folder, names);
    const auto before = entries(folder);
    open();
    // Nothing has been renamed by this window yet, so there is nothing to take back.
    QVERIFY(child<QPushButton>(tool, "undo")->isHidden());
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(folder) + typed_suffix);
    test_support::click(tool, "show_preview");
    // The plan is kept to compare with the list shown after the undo: the same files under the
    // same names must give the same plan.
    const QStringList planned = lines();
    test_support::click(tool, "rename");
    QVERIFY(child<QPushButton>(tool, "undo")->isVisible());
    QCOMPARE(child<QPushButton>(tool, "undo")->text(), QStringLiteral("Annuler le renommage"));
    // Drops the batch's own dialogs, so that index 0 below is the undo's question.
    bed_->dialogs.calls.clear();

    test_support::click(tool, "undo");
    QCOMPARE(bed_->dialogs.texts(),
             (QStringList{QStringLiteral("Rétablir les %1 noms d'origine ?").arg(names.size()),
                          QStringLiteral("Annulation terminée.")}));
    QCOMPARE(bed_->dialogs.calls[0].kind, Kind::Question);
    QCOMPARE(entries(folder), before);
    // Newest first. The undo adds an entry that quotes the batch's detail; it does not remove the
    // entry of the batch.
    QCOMPARE(history(), (QList<QStringList>{
                            {QStringLiteral("Renommage"), QStringLiteral("Annulation : ") + detail},
                            {QStringLiteral("Renommage"), detail}}));
    // Previewed again: the plan starts from the names given back.
    QCOMPARE(lines(), planned);
    // An undo cannot be undone: once it has succeeded, the button goes away.
    QVERIFY(child<QPushButton>(tool, "undo")->isHidden());
}

// Saying no costs nothing: the files keep their new names, no entry is added and the offer stands
// for a later press.
void TestRenameTool::undo_answer_no()
{
    make_files(folder, {"a.txt"});
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(folder));
    test_support::click(tool, "rename");
    // Queued after the batch, whose own question would otherwise have used up this "no".
    bed_->dialogs.answers = {false};
    test_support::click(tool, "undo");
    QCOMPARE(bed_->dialogs.texts().last(), QStringLiteral("Rétablir les 1 noms d'origine ?"));
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"Fichier_001.txt", "a.txt"}}));
    QVERIFY(child<QPushButton>(tool, "undo")->isVisible());
    QCOMPARE(history().size(), 1);
}

// The loss can be found in two ways, by the window while it waits or by the check made at the
// press, and both must end in the same state.
void TestRenameTool::undo_file_moved_away_data()
{
    QTest::addColumn<bool>("wait_for_the_window"); // else the button is pressed at once
    QTest::addRow("noticed by the window") << true;
    QTest::addRow("noticed at the press") << false;
}

// One file of the batch missing is enough to withdraw the undo for all three. The other two keep
// their new names; a partial undo is not tried.
void TestRenameTool::undo_file_moved_away()
{
    QFETCH(bool, wait_for_the_window);

    make_files(folder, {"a.txt", "b.txt", "c.txt"});
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(folder));
    test_support::click(tool, "rename");
    QVERIFY(child<QPushButton>(tool, "undo")->isVisible());
    // Moved out by the test itself, behind the tool's back and out of the watched folder.
    fs::rename(folder / "Fichier_002.txt", folder.parent_path() / "ailleurs.txt");
    const QString note = QStringLiteral(
        "Annulation impossible : Fichier_002.txt n’est plus là où le renommage l’a laissé.");
    if (wait_for_the_window) {
        // The wait runs the event loop, which is what lets the notice of the folder's change reach
        // the window.
        QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(tool, "undo")->isHidden(),
                                 test_support::WORKER_WAIT);
    } else {
        // No event loop has run since the file was moved, so the window cannot know yet. The press
        // has to look at the disk itself, before asking anything.
        bed_->dialogs.calls.clear();
        test_support::click(tool, "undo");
        QVERIFY(bed_->dialogs.calls.empty()); // nothing asked
    }
    QVERIFY(child<QPushButton>(tool, "undo")->isHidden());
    QVERIFY(child<QLabel>(tool, "undo_note")->isVisible());
    QCOMPARE(child<QLabel>(tool, "undo_note")->text(), note);
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"Fichier_001.txt", "a.txt"},
                                                            {"Fichier_003.txt", "c.txt"}}));
    QCOMPARE(history().size(), 1);
}

// The folder watcher withdraws the batch while the question is open (a file moved away, then
// back): after "Oui" nothing moves, and the note says why.
void TestRenameTool::undo_withdrawn_while_asked()
{
    make_files(folder, {"a.txt", "b.txt"});
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(folder));
    test_support::click(tool, "rename");
    QVERIFY(child<QPushButton>(tool, "undo")->isVisible());
    bed_->dialogs.calls.clear();
    bool withdrawn = false;
    // The question runs the event loop, as a message box does, and the watcher fires in it.
    dialogs::set_handler([&](const dialogs::Call &call) {
        // This handler takes the place of the bed's own, so it has to log each call itself for the
        // checks on `dialogs` to keep working.
        bed_->dialogs.calls.push_back(call);
        dialogs::Answer answer;
        answer.yes = true;
        if (call.kind == Kind::Question) {
            // Done for the question alone; any other dialog is just logged and answered.
            fs::rename(folder / "Fichier_002.txt", folder.parent_path() / "ailleurs.txt");
            withdrawn = QTest::qWaitFor(
                [this] { return child<QPushButton>(tool, "undo")->isHidden(); }, 30000);
            // Back in place before the answer is given. A look at the disk would now find both
            // files, so what holds the undo back is the withdrawal made in the meantime.
            fs::rename(folder.parent_path() / "ailleurs.txt", folder / "Fichier_002.txt");
        }
        return answer;
    });
    test_support::click(tool, "undo");
    // Makes sure that the wait did not simply run out; otherwise the checks below would be about a
    // case that was never staged.
    QVERIFY(withdrawn);
    // The question is the sole dialog: after "yes" there is neither an error nor a closing
    // message, and the reason stands in the note.
    QCOMPARE(bed_->dialogs.texts(), QStringList{QStringLiteral("Rétablir les 2 noms d'origine ?")});
    QVERIFY(child<QLabel>(tool, "undo_note")->isVisible());
    QCOMPARE(child<QLabel>(tool, "undo_note")->text(),
             QStringLiteral("Annulation impossible : Fichier_002.txt n’est plus là où le "
                            "renommage l’a laissé."));
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"Fichier_001.txt", "a.txt"},
                                                            {"Fichier_002.txt", "b.txt"}}));
    QCOMPARE(history().size(), 1);
}

void TestRenameTool::undo_conflict_appearing()
{
    make_files(folder, {"a.txt", "b.txt"});
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(folder));
    test_support::click(tool, "rename");
    make_files(folder, {"b.txt"}); // another program takes back an old name meanwhile
    // Taken after the intruder is made, so it holds three files: the two renamed ones and the new
    // b.txt.
    const auto before = entries(folder);
    bed_->dialogs.calls.clear();
    test_support::click(tool, "undo");
    QCOMPARE(bed_->dialogs.texts(),
             (QStringList{QStringLiteral("Rétablir les 2 noms d'origine ?"),
                          QStringLiteral("Conflit de noms détecté. Opération annulée.")}));
    QCOMPARE(bed_->dialogs.calls[1].kind, Kind::Error);
    QCOMPARE(entries(folder), before);
    QCOMPARE(history().size(), 1);
}

// The undo works in two phases like the batch, so three files again give six calls to break.
void TestRenameTool::undo_failure_in_phase_data()
{
    QTest::addColumn<int>("failing_call"); // counted from the first rename of the undo
    for (int call = 0; call < 6; ++call)
        QTest::addRow("phase %d, file %d", call / 3 + 1, call % 3) << call;
}

// Mirrors `failure_in_phase` in the other direction: the state to fall back to is the renamed one.
void TestRenameTool::undo_failure_in_phase()
{
    QFETCH(int, failing_call);

    make_files(folder, {"a.txt", "b.txt", "c.txt"});
    // The batch goes through; its undo fails at `failing_call`.
    bool undoing = false;
    int calls = 0;
    RenameTool::Outside failing;
    failing.renamer.rename = [&undoing, &calls, failing_call](const fs::path &from,
                                                              const fs::path &to) {
        // The order of the two conditions matters: `calls` is increased only while `undoing` is
        // set, so the batch's own renames are not counted and call 0 is the first of the undo.
        if (undoing && calls++ == failing_call)
            return std::make_error_code(std::errc::permission_denied);
        return rename_plan::exclusive_rename(from, to);
    };
    open(failing);
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(folder));
    test_support::click(tool, "rename");
    // The reference is the folder after the batch, not the one with the original names.
    const auto renamed = entries(folder);
    undoing = true;
    bed_->dialogs.calls.clear();
    test_support::click(tool, "undo");
    QCOMPARE(bed_->dialogs.calls.size(), std::size_t(2));
    QCOMPARE(bed_->dialogs.calls[1].kind, Kind::Error);
    QVERIFY2(
        bed_->dialogs.calls[1].text.endsWith(QStringLiteral("\nAucun fichier n’a été renommé.")),
        qPrintable(bed_->dialogs.calls[1].text));
    // Every file keeps the name the batch gave it, and the undo is still offered.
    QCOMPARE(entries(folder), renamed);
    // The one entry is the batch's; a failed undo records nothing.
    QCOMPARE(history().size(), 1);
    QVERIFY(child<QPushButton>(tool, "undo")->isVisible());
}

// The undo belongs to the folder named in the field. Changing the field ends the offer without a
// note, since no file has gone missing, and a later batch gets an undo of its own.
void TestRenameTool::undo_ends_with_a_folder_change()
{
    make_files(folder, {"a.txt"});
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(folder));
    test_support::click(tool, "rename");
    QVERIFY(child<QPushButton>(tool, "undo")->isVisible());
    // The change of text is enough; neither a preview nor a press is needed for the button to go.
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(folder.parent_path()));
    QVERIFY(child<QPushButton>(tool, "undo")->isHidden());
    QVERIFY(child<QLabel>(tool, "undo_note")->isHidden());
    // A second batch is the one offered, never the first.
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(folder));
    child<QLineEdit>(tool, "prefix")->setText(QStringLiteral("X"));
    // Renames Fichier_001.txt to X001.txt, while the content still says a.txt.
    test_support::click(tool, "rename");
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"X001.txt", "a.txt"}}));
    QVERIFY(child<QPushButton>(tool, "undo")->isVisible());
    test_support::click(tool, "undo");
    // One step back and no more: the file gets the name it had before the second batch, not its
    // first name.
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"Fichier_001.txt", "a.txt"}}));
}

// The history is written after the files have been renamed. When that write fails, the error is
// shown, but the renaming stands and is not rolled back.
void TestRenameTool::failed_history_append()
{
    make_files(folder, {"a.txt"});
    fs::remove_all(DATA_DIR); // the history file cannot be written, even by root
    open();
    child<QLineEdit>(tool, "folder")->setText(test_support::native_text(folder.native()));
    test_support::click(tool, "rename");
    QCOMPARE(bed_->dialogs.calls.size(), std::size_t(2));
    QCOMPARE(bed_->dialogs.calls[1].kind, Kind::Error);
    QVERIFY2(bed_->dialogs.calls[1].text.startsWith(QStringLiteral("Erreur : ")),
             qPrintable(bed_->dialogs.calls[1].text));
    // "Erreur : " is 9 characters long, so anything beyond that means a reason follows it.
    QVERIFY(bed_->dialogs.calls[1].text.size() > 9);
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"Fichier_001.txt", "a.txt"}}));
    // No new preview: the list still shows the old name.
    QCOMPARE(lines(), QStringList{QStringLiteral("a.txt  →  Fichier_001.txt")});
}

// Builds a QApplication, which the widgets need, and runs the private slots. The line after it
// brings in what moc generates, because the class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_MAIN(TestRenameTool)
#include "test_rename_tool.moc"
