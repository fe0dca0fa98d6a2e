#include "tools/files/rename_tool.h"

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

namespace fs = std::filesystem;
using dialogs::Kind;

namespace {

fs::path native(const QByteArray &name)
{
    return fs::path(test_support::native_name(name));
}

// Every file holds its own first name, so that it can be followed through its renames.
void make_files(const fs::path &folder, const QList<QByteArray> &names)
{
    for (const auto &name : names)
        test_support::write_file(folder / native(name), name);
}

// The folder's entries, name → content ("<folder>" for a folder).
QMap<QByteArray, QByteArray> entries(const fs::path &folder)
{
    QMap<QByteArray, QByteArray> found;
    for (const auto &entry : fs::directory_iterator(folder)) {
        const QByteArray name = test_support::name_bytes(entry.path().filename().native());
        found[name] =
            entry.is_directory() ? QByteArray("<folder>") : test_support::read_file(entry.path());
    }
    return found;
}

QList<std::pair<QString, QString>> history()
{
    QList<std::pair<QString, QString>> list;
    for (const auto &entry : load_history())
        list.append({QString::fromStdString(entry.value("outil", "")),
                     QString::fromStdString(entry.value("detail", ""))});
    return list;
}

} // namespace

class TestRenameTool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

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

private:
    RenameTool *open();
    QStringList lines() const;
    void click(const char *name);

    std::unique_ptr<test_support::TempData> data;
    std::unique_ptr<QTemporaryDir> dir;
    fs::path folder;
    std::unique_ptr<QWidget> master;
    RenameTool *tool = nullptr;
};

void TestRenameTool::init()
{
    data = std::make_unique<test_support::TempData>();
    dir = std::make_unique<QTemporaryDir>();
    folder = test_support::folder_path(*dir) / "Vacances 2024";
    fs::create_directory(folder);
    master = std::make_unique<QWidget>();
}

void TestRenameTool::cleanup()
{
    tool = nullptr;
    master.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored); // QTemporaryDir cannot remove names that are not UTF-8
    dir.reset();
    data.reset();
}

RenameTool *TestRenameTool::open()
{
    tool = new RenameTool(master.get());
    tool->show();
    if (!QTest::qWaitForWindowExposed(tool))
        qWarning("the window was not exposed");
    return tool;
}

QStringList TestRenameTool::lines() const
{
    QStringList list;
    const QAbstractItemModel *model = tool->preview->model();
    for (int row = 0; row < model->rowCount(); ++row)
        list.append(model->index(row, 0).data().toString());
    return list;
}

void TestRenameTool::click(const char *name)
{
    auto *button = tool->findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestRenameTool::window_layout()
{
    open();
    QCOMPARE(tool->windowTitle(), QStringLiteral("Renommage de fichiers par lot — Tavrendo"));
    QCOMPARE(tool->size(), QSize(820, 590));
    QCOMPARE(tool->findChild<QLabel *>("heading")->text(),
             QStringLiteral("Renommage de fichiers par lot"));

    auto *folder_field = tool->findChild<QLineEdit *>("folder");
    auto *prefix_field = tool->findChild<QLineEdit *>("prefix");
    auto *start_field = tool->findChild<WholeNumberField *>("start");
    auto *list = tool->findChild<QListView *>("preview");
    QVERIFY(folder_field && prefix_field && start_field && list);
    QCOMPARE(folder_field->text(), QString());
    QCOMPARE(prefix_field->text(), QStringLiteral("Fichier_"));
    QCOMPARE(start_field->text(), QStringLiteral("1"));
    QCOMPARE(start_field->minimum(), std::int64_t(0));
    QCOMPARE(start_field->maximum(), std::int64_t(99999));
    QCOMPARE(list->model()->rowCount(), 0);
    QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    for (QWidget *field :
         {static_cast<QWidget *>(folder_field), static_cast<QWidget *>(prefix_field),
          static_cast<QWidget *>(start_field), static_cast<QWidget *>(list)})
        QVERIFY2(!field->accessibleName().isEmpty(), qPrintable(field->objectName()));
    QCOMPARE(tool->findChild<QPushButton *>("choose")->text(), QStringLiteral("Choisir"));
    QCOMPARE(tool->findChild<QPushButton *>("show_preview")->text(), QStringLiteral("Aperçu"));
    QCOMPARE(tool->findChild<QPushButton *>("rename")->text(), QStringLiteral("Renommer"));

    // Tab order follows the reading order.
    QStringList chain;
    QWidget *widget = folder_field;
    for (int i = 0; i < 7; ++i) {
        chain.append(widget->objectName());
        do
            widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || widget->objectName().isEmpty() ||
               widget->objectName().startsWith(QStringLiteral("qt_")));
    }
    QCOMPARE(chain, (QStringList{"folder", "choose", "prefix", "start", "preview", "show_preview",
                                 "rename"}));
}

void TestRenameTool::preview_lists_the_plan()
{
    make_files(folder, {"photo.JPG", "b.txt", ".hidden", "\xff.TXT"});
    fs::create_directory(folder / "sub");
    test_support::DialogRecorder dialogs;
    open();
    tool->folder->setText(test_support::native_text(folder.native()));
    click("show_preview");
    QCOMPARE(lines(),
             (QStringList{".hidden  →  Fichier_001", "b.txt  →  Fichier_002.txt",
                          "photo.JPG  →  Fichier_003.jpg", "\uFFFD.TXT  →  Fichier_004.txt"}));
    QCOMPARE(tool->mapping.size(), std::size_t(4));
    QVERIFY(dialogs.calls.empty());
    QCOMPARE(entries(folder).size(), 5); // a preview renames nothing
}

void TestRenameTool::choose_previews_at_once()
{
    make_files(folder, {"a.txt"});
    test_support::DialogRecorder dialogs;
    const QString path = test_support::native_text(folder.native());
    dialogs.paths = {path};
    open();
    click("choose");
    QCOMPARE(tool->folder->text(), path);
    QCOMPARE(lines(), QStringList{"a.txt  →  Fichier_001.txt"});

    // Cancelled: the field and the list stay as they were.
    click("choose");
    QCOMPARE(dialogs.count(Kind::ChooseFolder), 2);
    QCOMPARE(dialogs.calls.back().owner.data(), tool);
    QCOMPARE(tool->folder->text(), path);
    QCOMPARE(lines(), QStringList{"a.txt  →  Fichier_001.txt"});
}

void TestRenameTool::fields_wait_for_a_preview()
{
    make_files(folder, {"a.txt"});
    open();
    tool->folder->setText(test_support::native_text(folder.native()));
    click("show_preview");
    QTest::keyClicks(tool->prefix, QStringLiteral("X"));
    tool->start->set_text(QStringLiteral("5"));
    QCOMPARE(lines(), QStringList{"a.txt  →  Fichier_001.txt"});
    click("show_preview");
    QCOMPARE(lines(), QStringList{"a.txt  →  Fichier_X005.txt"});
}

void TestRenameTool::start_values_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("negative") << QStringLiteral("-3")
                              << QStringList{"a  →  Fichier_-03", "b  →  Fichier_-02",
                                             "c  →  Fichier_-01"};
    QTest::addRow("fraction cut") << QStringLiteral(" 7.9 ")
                                  << QStringList{"a  →  Fichier_007", "b  →  Fichier_008",
                                                 "c  →  Fichier_009"};
    QTest::addRow("beyond the arrows")
        << QStringLiteral("250000")
        << QStringList{"a  →  Fichier_250000", "b  →  Fichier_250001", "c  →  Fichier_250002"};
    QTest::addRow("18 digits") << QStringLiteral("999999999999999998")
                               << QStringList{"a  →  Fichier_0999999999999999998",
                                              "b  →  Fichier_0999999999999999999",
                                              "c  →  Fichier_1000000000000000000"};
    QTest::addRow("19 digits") << QStringLiteral("1e18") << QStringList();
    QTest::addRow("no number") << QStringLiteral("abc") << QStringList();
}

void TestRenameTool::start_values()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    make_files(folder, {"a", "b", "c"});
    test_support::DialogRecorder dialogs;
    open();
    tool->folder->setText(test_support::native_text(folder.native()));
    tool->start->set_text(typed);
    click("show_preview");
    QCOMPARE(lines(), expected);
    QVERIFY(dialogs.calls.empty());
}

void TestRenameTool::rename_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QList<QByteArray>>("new_names"); // the new name of each file, in order
    QTest::addColumn<QString>("typed_suffix");        // after the folder's path in the field
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("detail");

    using L = QList<QByteArray>;
    QTest::addRow("one file") << L{"photo.JPG"} << L{"Fichier_001.jpg"} << QString()
                              << QStringLiteral("Renommer 1 fichiers ?")
                              << QStringLiteral("1 fichiers dans Vacances 2024");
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

void TestRenameTool::rename()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(QList<QByteArray>, new_names);
    QFETCH(QString, typed_suffix);
    QFETCH(QString, question);
    QFETCH(QString, detail);

    make_files(folder, names);
    fs::create_directory(folder / "sub");
    test_support::DialogRecorder dialogs;
    open();
    tool->folder->setText(test_support::native_text(folder.native()) + typed_suffix);
    click("rename");

    QCOMPARE(dialogs.texts(), (QStringList{question, QStringLiteral("Renommage terminé.")}));
    QCOMPARE(dialogs.calls[0].kind, Kind::Question);
    QCOMPARE(dialogs.calls[1].kind, Kind::Information);
    QCOMPARE(dialogs.calls[1].owner.data(), tool);

    QMap<QByteArray, QByteArray> expected{{"sub", "<folder>"}};
    QStringList new_lines;
    for (int i = 0; i < names.size(); ++i) {
        expected[new_names[i]] = names[i];
        const QString name = QString::fromUtf8(new_names[i]);
        new_lines.append(name + QStringLiteral("  →  ") + name);
    }
    QCOMPARE(entries(folder), expected);
    QCOMPARE(history(),
             (QList<std::pair<QString, QString>>{{QStringLiteral("Renommage"), detail}}));
    // The preview runs again and shows every file under its new name.
    QCOMPARE(lines(), new_lines);
}

void TestRenameTool::empty_field_is_the_working_directory()
{
    make_files(folder, {"a.txt"});
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(test_support::native_text(folder.native())));
    test_support::DialogRecorder dialogs;
    open();
    click("show_preview");
    QCOMPARE(lines(), QStringList{"a.txt  →  Fichier_001.txt"});
    click("rename");
    QDir::setCurrent(before);
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"Fichier_001.txt", "a.txt"}}));
    // The field names no folder, so the detail ends with "dans ".
    QCOMPARE(history(), (QList<std::pair<QString, QString>>{
                            {QStringLiteral("Renommage"), QStringLiteral("1 fichiers dans ")}}));
}

void TestRenameTool::answer_no_renames_nothing()
{
    make_files(folder, {"a.txt"});
    test_support::DialogRecorder dialogs;
    dialogs.answers = {false};
    open();
    tool->folder->setText(test_support::native_text(folder.native()));
    click("rename");
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Renommer 1 fichiers ?")});
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"a.txt", "a.txt"}}));
    QVERIFY(history().isEmpty());
    QCOMPARE(lines(), QStringList{"a.txt  →  Fichier_001.txt"});
}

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
    QTest::addRow("empty folder, no number") << "empty" << fichier << "x" << QStringList();
    QTest::addRow("files, no number") << "files" << fichier << "" << QStringList();
    QTest::addRow("files, start beyond 18 digits")
        << "files" << fichier << "-1e18" << QStringList();
    QTest::addRow("separator, empty folder") << "empty"
                                             << "a/b"
                                             << "1" << nothing;
    QTest::addRow("separator, files") << "files"
                                      << "a/b"
                                      << "1" << QStringList();
}

void TestRenameTool::stops_before_renaming()
{
    QFETCH(QString, place);
    QFETCH(QString, prefix);
    QFETCH(QString, start);
    QFETCH(QStringList, messages);

    fs::path typed = folder;
    if (place == "missing")
        typed = folder / "absent";
    if (place == "files")
        make_files(folder, {"a.txt", "b.txt"});
    if (place == "file") {
        make_files(folder, {"a.txt"});
        typed = folder / "a.txt";
    }
    const auto before = entries(folder);
    test_support::DialogRecorder dialogs;
    open();
    tool->folder->setText(test_support::native_text(typed.native()));
    tool->prefix->setText(prefix);
    tool->start->set_text(start);
    click("rename");
    QCOMPARE(dialogs.texts(), messages);
    if (!messages.isEmpty())
        QCOMPARE(dialogs.calls[0].kind, Kind::Warning);
    QVERIFY(lines().isEmpty());
    QCOMPARE(entries(folder), before);
    QVERIFY(history().isEmpty());
}

void TestRenameTool::conflict_renames_nothing()
{
    make_files(folder, {"a.txt", "b.txt"});
    fs::create_directory(folder / "Fichier_002.txt");
    const auto before = entries(folder);
    test_support::DialogRecorder dialogs;
    open();
    tool->folder->setText(test_support::native_text(folder.native()));
    click("rename");
    QCOMPARE(dialogs.texts(),
             (QStringList{QStringLiteral("Renommer 2 fichiers ?"),
                          QStringLiteral("Conflit de noms détecté. Opération annulée.")}));
    QCOMPARE(dialogs.calls[1].kind, Kind::Error);
    QCOMPARE(entries(folder), before);
    QVERIFY(history().isEmpty());
}

void TestRenameTool::second_run_records_again()
{
    make_files(folder, {"a.txt", "b.txt"});
    test_support::DialogRecorder dialogs;
    open();
    tool->folder->setText(test_support::native_text(folder.native()));
    click("rename");
    click("rename");
    const QString done = QStringLiteral("Renommage terminé.");
    const QString ask = QStringLiteral("Renommer 2 fichiers ?");
    QCOMPARE(dialogs.texts(), (QStringList{ask, done, ask, done}));
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"Fichier_001.txt", "a.txt"},
                                                            {"Fichier_002.txt", "b.txt"}}));
    const std::pair<QString, QString> entry{QStringLiteral("Renommage"),
                                            QStringLiteral("2 fichiers dans Vacances 2024")};
    QCOMPARE(history(), (QList<std::pair<QString, QString>>{entry, entry}));
}

void TestRenameTool::failure_in_phase_data()
{
    QTest::addColumn<int>("failing_call");
    QTest::addColumn<QList<QByteArray>>("kept"); // names still there, temporary ones aside
    QTest::addRow("phase 1, second file") << 1 << QList<QByteArray>{"b.txt", "c.txt"};
    QTest::addRow("phase 2, second file") << 4 << QList<QByteArray>{"Fichier_001.txt"};
}

void TestRenameTool::failure_in_phase()
{
    QFETCH(int, failing_call);
    QFETCH(QList<QByteArray>, kept);

    make_files(folder, {"a.txt", "b.txt", "c.txt"});
    test_support::DialogRecorder dialogs;
    open();
    tool->folder->setText(test_support::native_text(folder.native()));
    int calls = 0;
    tool->renamer.rename = [&calls, failing_call](const fs::path &from, const fs::path &to) {
        if (calls++ == failing_call)
            return std::make_error_code(std::errc::permission_denied);
        return rename_plan::exclusive_rename(from, to);
    };
    click("rename");

    QCOMPARE(dialogs.calls.size(), std::size_t(2));
    QCOMPARE(dialogs.calls[1].kind, Kind::Error);
    QVERIFY2(dialogs.calls[1].text.startsWith(QStringLiteral("Erreur : Permission denied : ")),
             qPrintable(dialogs.calls[1].text));
    QVERIFY(history().isEmpty());
    // The list still shows the plan made before the renaming.
    QCOMPARE(lines(), (QStringList{"a.txt  →  Fichier_001.txt", "b.txt  →  Fichier_002.txt",
                                   "c.txt  →  Fichier_003.txt"}));
    const auto after = entries(folder);
    QCOMPARE(after.size(), 3);
    for (const auto &name : after.keys())
        QVERIFY2(kept.contains(name) || name.startsWith(".__tavrendo_tmp_"), name.constData());
    for (const auto &name : kept)
        QVERIFY(after.contains(name));
}

void TestRenameTool::failed_history_append()
{
    make_files(folder, {"a.txt"});
    fs::remove_all(DATA_DIR); // the history file cannot be written, even by root
    test_support::DialogRecorder dialogs;
    open();
    tool->folder->setText(test_support::native_text(folder.native()));
    click("rename");
    QCOMPARE(dialogs.calls.size(), std::size_t(2));
    QCOMPARE(dialogs.calls[1].kind, Kind::Error);
    QVERIFY2(dialogs.calls[1].text.startsWith(QStringLiteral("Erreur : ")),
             qPrintable(dialogs.calls[1].text));
    QVERIFY(dialogs.calls[1].text.size() > 9);
    QCOMPARE(entries(folder), (QMap<QByteArray, QByteArray>{{"Fichier_001.txt", "a.txt"}}));
    // No new preview: the list still shows the old name.
    QCOMPARE(lines(), QStringList{"a.txt  →  Fichier_001.txt"});
}

QTEST_MAIN(TestRenameTool)
#include "test_rename_tool.moc"
