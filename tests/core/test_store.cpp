/*
 * Exercises the data store: the JSON layout of the favourites and the history, how both are read
 * and written, and what becomes of damaged, oversized or leftover files. A test typically plants
 * bytes in the data folder, goes through the public load, save, add or set calls, then checks both
 * the reloaded values and the bytes or file names left on disk. Each test starts from init(), and
 * a function ending in _data supplies the rows for the test of the same name. Hooks that replace
 * the read observer or the lock file opener are global to the store, so the tests that install one
 * put the default back through a scope guard.
 */
#include "fixtures.h"
#include "platform/system_message.h"
#include "store/app_paths.h"
#include "store/data_file.h"
#include "store/favorites.h"
#include "store/history.h"
#include "store_fixture.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::read_lines;
using test_support::write_file;

namespace {

// Builds the bytes of a history file, newest first, in the store's own layout. Only the first
// entry takes first_detail; the others are numbered by position, so history_of(300, "first old")
// holds "first old", "old 1", up to "old 299", and a test can tell from a detail which entry ended
// up where.
QByteArray history_of(int count, const char *first_detail = "old")
{
    store::Json array = store::Json::array();
    for (int i = 0; i < count; ++i) {
        store::Json entry = store::Json::object();
        entry["date"] = "01/01/2025 00:00:00";
        entry["outil"] = "Texte";
        entry["detail"] = i == 0 ? std::string(first_detail) : "old " + std::to_string(i);
        array.push_back(entry);
    }
    return QByteArray::fromStdString(store::layout(array));
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Qt Test runs this before each test function and again before each data row. The temporary
    // folder is a member shared by them all, so the reset has to happen here: tests such as
    // missing_files_read_as_empty count on finding no data file.
    void init()
    {
        test_support::fresh_store(dir);
        if (QTest::currentTestFailed())
            return;
    }

    void paths_derive_from_root()
    {
        QCOMPARE(DATA_DIR, ROOT / "data");
        QCOMPARE(HISTORY_FILE, ROOT / "data" / "historique.json");
        QCOMPARE(FAVORITES_FILE, ROOT / "data" / "favoris.json");
        QVERIFY(fs::is_directory(DATA_DIR));
        QCOMPARE(create_data_dir(), std::nullopt); // an existing folder is fine
    }

    void data_dir_failure_is_reported()
    {
        // A plain file takes the folder's name, so creating the folder has to fail whatever the
        // rights of the user running the test.
        fs::remove_all(DATA_DIR);
        write_file(DATA_DIR, "not a folder");
        const auto error = create_data_dir();
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
    }

    void favorites_layout_data()
    {
        // The enum travels through the table as an int, which Qt already knows as a metatype; the
        // test casts it back.
        QTest::addColumn<int>("line_end");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("LF") << int(store::LineEnd::Lf)
                            << QByteArray("[\n  \"hash\",\n  \"password\"\n]");
        QTest::addRow("CR LF") << int(store::LineEnd::CrLf)
                               << QByteArray("[\r\n  \"hash\",\r\n  \"password\"\r\n]");
    }

    void favorites_layout()
    {
        QFETCH(int, line_end);
        QFETCH(QByteArray, bytes);
        const store::Json array = {"hash", "password"};
        QCOMPARE(QByteArray::fromStdString(store::layout(array, store::LineEnd(line_end))), bytes);
    }

    // Input order and duplicates do not reach the file: text, hash, text is stored as hash, text.
    // An empty list is written as the two bytes of an empty array, with no line break inside.
    void favorites_are_saved_sorted_once_each()
    {
        save_favorites({QStringLiteral("text"), QStringLiteral("hash"), QStringLiteral("text")});
        QCOMPARE(read_lines(FAVORITES_FILE), QByteArray("[\n  \"hash\",\n  \"text\"\n]"));
        save_favorites({});
        QCOMPARE(read_file(FAVORITES_FILE), QByteArray("[]"));
    }

    void favorites_read_strings_once_in_file_order()
    {
        // The number, the null and the object are skipped without rejecting the file, and the
        // second "text" is dropped. "nope" stays, because loading does not know the list of tools;
        // known_favorites does that filtering.
        write_file(FAVORITES_FILE, "[\"text\", 5, \"nope\", \"hash\", \"text\", null, {\"a\": 1}]");
        QCOMPARE(load_favorites(), (QStringList{QStringLiteral("text"), QStringLiteral("nope"),
                                                QStringLiteral("hash")}));
    }

    void unknown_favorites_are_dropped()
    {
        const QStringList tools{QStringLiteral("hash"), QStringLiteral("text"),
                                QStringLiteral("ping")};
        // The result follows the order of the favourites, not that of the tools: text comes before
        // hash although the tools list hash first.
        QCOMPARE(
            known_favorites(
                {QStringLiteral("text"), QStringLiteral("nope"), QStringLiteral("hash")}, tools),
            (QStringList{QStringLiteral("text"), QStringLiteral("hash")}));
        QCOMPARE(known_favorites({QStringLiteral("gone")}, tools), QStringList());
        QCOMPARE(known_favorites({}, tools), QStringList());
    }

    void history_layout_data()
    {
        QTest::addColumn<int>("line_end");
        QTest::addColumn<QByteArray>("newline");
        QTest::addRow("LF") << int(store::LineEnd::Lf) << QByteArray("\n");
        QTest::addRow("CR LF") << int(store::LineEnd::CrLf) << QByteArray("\r\n");
    }

    void history_layout()
    {
        QFETCH(int, line_end);
        QFETCH(QByteArray, newline);
        // The keys are inserted as date, outil, detail and must be written in that order.
        // Alphabetical sorting would put detail before outil and fail the comparison.
        store::Json first = store::Json::object();
        first["date"] = "05/03/2025 14:07:09";
        first["outil"] = "Texte";
        first["detail"] = "Transformation appliquée";
        store::Json second = store::Json::object();
        second["date"] = "05/03/2025 14:02:41";
        second["outil"] = "Empreinte";
        second["detail"] = "rapport.pdf";
        // Joining puts the row's newline between the lines only, so the expected text also
        // requires that nothing follows the closing bracket.
        const QList<QByteArray> lines{"[",
                                      "  {",
                                      "    \"date\": \"05/03/2025 14:07:09\",",
                                      "    \"outil\": \"Texte\",",
                                      "    \"detail\": \"Transformation appliquée\"",
                                      "  },",
                                      "  {",
                                      "    \"date\": \"05/03/2025 14:02:41\",",
                                      "    \"outil\": \"Empreinte\",",
                                      "    \"detail\": \"rapport.pdf\"",
                                      "  }",
                                      "]"};
        QCOMPARE(QByteArray::fromStdString(
                     store::layout(store::Json::array({first, second}), store::LineEnd(line_end))),
                 lines.join(newline));
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QByteArray>("written");
        QTest::addRow("accents as themselves")
            << QStringLiteral("été à Noël.pdf") << QByteArray("été à Noël.pdf");
        QTest::addRow("quotation mark and backslash")
            << QStringLiteral("a\"b\\c") << QByteArray("a\\\"b\\\\c");
        QTest::addRow("line feed, tab, return")
            << QStringLiteral("a\nb\tc\rd") << QByteArray("a\\nb\\tc\\rd");
        QTest::addRow("other controls in lower-case hex")
            << QStringLiteral("a") + QChar(0x01) + QChar(0x1F) << QByteArray("a\\u0001\\u001f");
        QTest::addRow("slash and DEL unescaped")
            << QStringLiteral("a/b\x7f") << QByteArray("a/b\x7f");
    }

    void escapes()
    {
        QFETCH(QString, detail);
        QFETCH(QByteArray, written);
        add_history(QStringLiteral("Empreinte"), detail);
        const QByteArray bytes = read_lines(HISTORY_FILE);
        // The pattern runs on to the closing brace and bracket, so it also checks that detail is
        // the last key of the entry and that the entry ends the array.
        QVERIFY2(bytes.contains("    \"detail\": \"" + written + "\"\n  }\n]"), bytes.constData());
        QVERIFY(!bytes.endsWith('\n'));
        // Reading the entry back must undo the escaping and return the original text.
        QCOMPARE(load_history().front()["detail"].get<std::string>(), detail.toStdString());
    }

    // The rows fail at different stages: the first four are not acceptable JSON text, although the
    // one with a byte-order mark holds a good array after it, while the last four parse but are
    // not arrays.
    void unusable_files_read_as_empty_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("empty file") << QByteArray();
        QTest::addRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[\"hash\"]");
        QTest::addRow("invalid UTF-8") << QByteArray("[\"ha\xFFsh\"]");
        QTest::addRow("invalid JSON") << QByteArray("[\"hash\",");
        QTest::addRow("object") << QByteArray("{\"hash\": 1}");
        QTest::addRow("string") << QByteArray("\"hash\"");
        QTest::addRow("number") << QByteArray("42");
        QTest::addRow("null") << QByteArray("null");
    }

    void unusable_files_read_as_empty()
    {
        // The same bytes go into both files, since the two loaders must agree on what counts as
        // unusable.
        QFETCH(QByteArray, bytes);
        write_file(FAVORITES_FILE, bytes);
        write_file(HISTORY_FILE, bytes);
        QVERIFY(load_favorites().isEmpty());
        QVERIFY(load_history().empty());
    }

    void missing_files_read_as_empty()
    {
        QVERIFY(load_favorites().isEmpty());
        QVERIFY(load_history().empty());
    }

    void addition_puts_the_newest_first()
    {
        add_history(QStringLiteral("Texte"), QStringLiteral("un"));
        add_history(QStringLiteral("Ping"), QStringLiteral("deux"));
        const auto history = load_history();
        QCOMPARE(history.size(), size_t(2));
        QCOMPARE(history[0]["outil"].get<std::string>(), std::string("Ping"));
        QCOMPARE(history[1]["detail"].get<std::string>(), std::string("un"));
        // The first key in iteration order must be date, which shows that insertion order survives
        // the trip through the file.
        const store::Json &entry = history[0];
        QCOMPARE(QString::fromStdString(entry.begin().key()), QStringLiteral("date"));
        QVERIFY(QDateTime::fromString(QString::fromStdString(entry["date"].get<std::string>()),
                                      QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                    .isValid());
    }

    void history_keeps_the_250_newest_data()
    {
        QTest::addColumn<int>("before");
        QTest::addRow("250 plus one") << 250;
        QTest::addRow("hand-edited 300") << 300;
    }

    // With 250 entries before, the addition makes 251 and one falls off; with 300 it makes 301 and
    // 51 fall off. Either way index 0 is the new entry, index 1 is "first old", index 2 is "old
    // 1", and so index 249 is "old 248".
    void history_keeps_the_250_newest()
    {
        QFETCH(int, before);
        write_file(HISTORY_FILE, history_of(before, "first old"));
        QCOMPARE(load_history().size(), size_t(before)); // reading never shortens
        add_history(QStringLiteral("Texte"), QStringLiteral("new"));
        const auto history = load_history();
        QCOMPARE(history.size(), size_t(250));
        QCOMPARE(history[0]["detail"].get<std::string>(), std::string("new"));
        QCOMPARE(history[1]["detail"].get<std::string>(), std::string("first old"));
        QCOMPARE(history[249]["detail"].get<std::string>(), std::string("old 248"));
    }

    void elements_are_written_back_unchanged()
    {
        // A mix no addition would produce: unexpected keys in non-alphabetical order, a bare
        // string, a number and a nested object. An addition must carry them all along, as they
        // belong to the user.
        const QByteArray hand_edited =
            "[{\"zeta\": 1, \"alpha\": [true, null], \"date\": \"x\"}, \"loose text\", 7, "
            "{\"outil\": {\"nested\": \"é\"}}]";
        write_file(HISTORY_FILE, hand_edited);
        add_history(QStringLiteral("Texte"), QStringLiteral("new"));
        auto history = load_history();
        QCOMPARE(history.size(), size_t(5));
        // Without the new entry, the four hand-written elements must remain. Comparing the dumps
        // rather than the values makes key order count too, zeta before alpha.
        history.erase(history.begin());
        QCOMPARE(store::Json(history).dump(), store::Json::parse(hand_edited.toStdString()).dump());
        QVERIFY(
            read_lines(HISTORY_FILE)
                .contains(
                    "  {\n    \"zeta\": 1,\n    \"alpha\": [\n      true,\n      null\n    ],"));
    }

    void nesting_is_bounded_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        // Wraps inner in the given number of arrays, so depth is exactly the nesting level of the
        // result.
        const auto nested = [](int depth, const QByteArray &inner) {
            return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
        };
        QTest::addRow("at the limit") << nested(store::MAX_JSON_DEPTH, "\"hash\"") << true;
        QTest::addRow("one level deeper") << nested(store::MAX_JSON_DEPTH + 1, "\"hash\"") << false;
        // One array around MAX_JSON_DEPTH objects makes MAX_JSON_DEPTH + 1 levels. A count of
        // square brackets alone would see one level and let it through.
        QTest::addRow("objects count too")
            << QByteArray("[" + QByteArray("{\"a\":").repeated(store::MAX_JSON_DEPTH) + "1" +
                          QByteArray("}").repeated(store::MAX_JSON_DEPTH) + "]")
            << false;
        QTest::addRow("200,000 arrays") << nested(200000, "") << false;
        // The real depth is 1. Brackets within a string do not nest, and the escaped quotation
        // mark must not be taken for the end of that string, or the brace after it would be
        // counted.
        QTest::addRow("brackets inside a string")
            << QByteArray("[\"" + QByteArray(100000, '[') + "\\\"{\"]") << true;
    }

    // A file nested too deep reads as unusable instead of exhausting the stack of a reader or
    // of the writer that puts its elements back.
    void nesting_is_bounded()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        // The depth check is tested on the raw text first, then through the readers that depend on
        // it.
        QCOMPARE(store::nesting_within(bytes.toStdString()), readable);
        write_file(FAVORITES_FILE, bytes);
        write_file(HISTORY_FILE, bytes);
        QCOMPARE(store::read_json(FAVORITES_FILE, FAVORITES_MAX_BYTES).has_value(), readable);
        // Each readable row is an array with a single top-level element, however deep that element
        // goes, hence 1. After the addition a readable file holds 2 entries, while an unusable one
        // has been replaced and holds only the new entry.
        QCOMPARE(load_history().size(), size_t(readable ? 1 : 0));
        add_history(QStringLiteral("Texte"), QStringLiteral("new"));
        QCOMPARE(load_history().size(), size_t(readable ? 2 : 1));
    }

    void unreadable_history_is_set_aside_before_replacement_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("object") << QByteArray("{\"not\": \"an array\"}");
        QTest::addRow("nested too deep") << QByteArray(store::MAX_JSON_DEPTH + 1, '[') +
                                                QByteArray(store::MAX_JSON_DEPTH + 1, ']');
    }

    // An addition to a history that cannot be read starts a new array, which would destroy the old
    // content. The old file must therefore still exist under another name, byte for byte, once the
    // new one is in place.
    void unreadable_history_is_set_aside_before_replacement()
    {
        QFETCH(QByteArray, bytes);
        write_file(HISTORY_FILE, bytes);
        QVERIFY(load_history().empty());
        add_history(QStringLiteral("Texte"), QStringLiteral("new"));
        const auto history = load_history();
        QCOMPARE(history.size(), size_t(1));
        QCOMPARE(history[0]["detail"].get<std::string>(), std::string("new"));

        // The name contains the time of the addition, so only its fixed start and its extension
        // can be checked. Exactly one such file is expected.
        QStringList aside;
        for (const auto &item : fs::directory_iterator(DATA_DIR))
            if (item.path().filename().string().starts_with("historique-illisible-"))
                aside.append(QString::fromStdString(item.path().filename().string()));
        QCOMPARE(aside.size(), 1);
        QVERIFY(aside[0].endsWith(QStringLiteral(".json")));
        QCOMPARE(read_file(DATA_DIR / aside[0].toStdString()), bytes);
    }

    void oversized_files_are_set_aside_unread_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<quint64>("size");
        QTest::addColumn<quint64>("read"); // the bytes read to decide
        const quint64 history = HISTORY_MAX_BYTES, favorites = FAVORITES_MAX_BYTES;
        // The limit is inclusive: one byte past it gives a reading of 0 bytes, while a file of
        // exactly the limit is read whole and only then found unusable.
        QTest::addRow("history past 64 MiB") << true << history + 1 << quint64(0);
        QTest::addRow("favourites past 1 MiB") << false << favorites + 1 << quint64(0);
        QTest::addRow("favourites of 1 MiB") << false << favorites << favorites;
    }

    // Files of zeros, which take no room: none parses, so each is set aside, but one past the
    // limit is not even read, so that no file makes a reading take more memory than the limit.
    void oversized_files_are_set_aside_unread()
    {
        QFETCH(bool, history);
        QFETCH(quint64, size);
        QFETCH(quint64, read);
        const fs::path file = history ? HISTORY_FILE : FAVORITES_FILE;
        write_file(file, "");
        fs::resize_file(file, size);
        QList<quint64> readings;
        // Readings of other files are ignored. The observer refers to local variables, so it must
        // be removed before they go out of scope.
        store::set_read_observer([&](const fs::path &reading, std::uint64_t bytes) {
            if (reading == file)
                readings.push_back(bytes);
        });
        {
            // The guard has a block of its own so that the observer is gone before the load calls
            // below, whose readings would otherwise be added to the list. It also runs if the
            // write throws.
            const auto unobserved = qScopeGuard([] { store::set_read_observer({}); });
            if (history)
                add_history(QStringLiteral("Texte"), QStringLiteral("new"));
            else
                set_favorite(QStringLiteral("hash"), Star::On, {QStringLiteral("hash")});
        }
        // Exactly one reading is expected per write, and a file skipped for its size still reports
        // one, of 0 bytes.
        QCOMPARE(readings, QList<quint64>{read});
        if (history)
            QCOMPARE(load_history().size(), size_t(1));
        else
            QCOMPARE(load_favorites(), QStringList{QStringLiteral("hash")});
        QStringList aside;
        for (const auto &item : fs::directory_iterator(DATA_DIR)) {
            const QString name = QString::fromStdString(item.path().filename().string());
            if (name.startsWith(history ? QStringLiteral("historique-illisible-")
                                        : QStringLiteral("favoris-illisible-"))) {
                aside.append(name);
                // The file set aside keeps its full size, so it was neither cut nor rewritten on
                // the way.
                QCOMPARE(quint64(fs::file_size(item.path())), size);
            }
        }
        QCOMPARE(aside.size(), 1);
    }

    // A file of zero bytes reads as unusable too, but holds nothing worth keeping. The count
    // covers the whole folder, so it also shows that no lock or temporary file outlives the
    // addition.
    void empty_history_file_is_not_set_aside()
    {
        write_file(HISTORY_FILE, "");
        add_history(QStringLiteral("Texte"), QStringLiteral("new"));
        int files = 0;
        for ([[maybe_unused]] const auto &item : fs::directory_iterator(DATA_DIR))
            ++files;
        QCOMPARE(files, 1);
    }

    // A writer killed between writing its temporary and renaming it leaves the temporary; the
    // next write removes it, and nothing else: a file beside the data files whose name merely
    // extends theirs is the user's.
    void only_our_leftover_temporaries_go_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        // Each of these misses the temporary pattern by one trait: no program marker, no .tmp
        // ending, something after .tmp, five random characters instead of six, or a start that is
        // neither data file's name.
        for (const char *name :
             {"favoris.json.backup", "historique.json.copie1", "historique.json.old001",
              "historique.json.123456", "historique.json.Ab3dE9", "favoris.json.tavrendo-xYz012",
              "historique.json.tavrendo-Ab3dE9.tmp.bak", "historique.json.tavrendo-Ab3dE.tmp",
              "autre.json.tavrendo-Ab3dE9.tmp"})
            QTest::addRow("%s", name) << QString::fromLatin1(name) << true;
        for (const char *name :
             {"historique.json.tavrendo-Ab3dE9.tmp", "favoris.json.tavrendo-xYz012.tmp"})
            QTest::addRow("%s", name) << QString::fromLatin1(name) << false;
    }

    void only_our_leftover_temporaries_go()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        write_file(DATA_DIR / name.toStdString(), "[\"hash\"]");
        // Each round writes both data files, so the leftover of either one meets its own cleanup.
        // The star goes on in the first round and off in the second, which takes set_favorite
        // through both directions.
        for (int write = 0; write < 2; ++write) {
            add_history(QStringLiteral("Texte"), QStringLiteral("x"));
            save_favorites({QStringLiteral("hash")});
            set_favorite(QStringLiteral("text"), write == 0 ? Star::On : Star::Off,
                         {QStringLiteral("hash"), QStringLiteral("text")});
        }
        QStringList names;
        for (const auto &item : fs::directory_iterator(DATA_DIR))
            names.append(QString::fromStdString(item.path().filename().string()));
        // Directory iteration has no specified order, so both lists are sorted before they are
        // compared. Comparing the full listing also catches a lock file or a new temporary left by
        // the writes themselves.
        names.sort();
        QStringList expected{QStringLiteral("favoris.json"), QStringLiteral("historique.json")};
        if (kept)
            expected.append(name);
        expected.sort();
        QCOMPARE(names, expected);
        if (kept)
            QCOMPARE(read_file(DATA_DIR / name.toStdString()), QByteArray("[\"hash\"]"));
    }

    // Year, month and day come first and every part is padded with zeros, so 9:05:07 becomes
    // 090507 and the names sort by time.
    void unreadable_name()
    {
        const QDateTime when(QDate(2025, 3, 5), QTime(9, 5, 7));
        QCOMPARE(unreadable_history_name(when),
                 QStringLiteral("historique-illisible-20250305-090507.json"));
    }

    // Day before month, padded with zeros, on a 24-hour clock. The two values differ in every
    // part, so swapped fields would show.
    void date_text()
    {
        QCOMPARE(history_date_text(QDateTime(QDate(2025, 3, 5), QTime(9, 5, 7))),
                 QStringLiteral("05/03/2025 09:05:07"));
        QCOMPARE(history_date_text(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))),
                 QStringLiteral("31/12/2024 23:59:59"));
    }

    // Eight threads adding 25 entries make 200, which stays under the 250 kept, so a shortfall can
    // only be a lost update and not trimming. Every addition reads, changes and rewrites the whole
    // file, and two that overlapped would drop an entry.
    void concurrent_additions_lose_nothing()
    {
        constexpr int threads = 8;
        constexpr int each = 25;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([t] {
                for (int i = 0; i < each; ++i)
                    add_history(QStringLiteral("Ping"), QStringLiteral("%1-%2").arg(t).arg(i));
            });
        for (auto &worker : workers)
            worker.join();
        const auto history = load_history();
        QCOMPARE(history.size(), size_t(threads * each));
        // Each detail combines thread and index and is unique, so 200 distinct values rule out one
        // entry being written twice in place of another.
        QSet<QString> details;
        for (const auto &entry : history)
            details.insert(QString::fromStdString(entry["detail"].get<std::string>()));
        QCOMPARE(details.size(), threads * each);
    }

    void clearing_writes_two_bytes()
    {
        add_history(QStringLiteral("Texte"), QStringLiteral("x"));
        clear_history();
        QCOMPARE(read_file(HISTORY_FILE), QByteArray("[]"));
    }

    void refused_lock_file_data()
    {
        QTest::addColumn<bool>("lock_file_there");
        QTest::addColumn<int>("refusals"); // before the system's own opening
        QTest::addColumn<int>("tries");
        // The 1000 refusals are more than the write will sit through: it must give up after its
        // second try. In the other row five refusals are followed by a sixth try that reaches the
        // system and succeeds.
        QTest::addRow("no lock file: the folder refuses its creation") << false << 1000 << 2;
        QTest::addRow("a lock file that its holder is deleting") << true << 5 << 6;
    }

    // On Windows a lock file that its holder is deleting refuses every opening for a moment, and
    // is waited for; a folder that refuses to create it fails the write at once.
    void refused_lock_file()
    {
        QFETCH(bool, lock_file_there);
        QFETCH(int, refusals);
        QFETCH(int, tries);
        // The presence of the lock file is what separates the two cases: the same access error is
        // worth waiting out when the file exists, and final when it does not.
        if (lock_file_there)
            write_file(store::lock_file_of(HISTORY_FILE), "");
        int tried = 0;
        // Stands in for the system's opening of the lock file. It counts every try, refuses the
        // first ones with an access error and no valid handle, then passes the call on to the real
        // opener.
        store::set_lock_file_opener([&](const fs::path &lock) {
            if (++tried <= refusals)
                return store::LockFileOpening{-1, store::access_denied_error()};
            return store::open_lock_file(lock);
        });
        // The opener refers to the local counter, so the default must be back before this function
        // returns, including when a check below fails and returns early.
        const auto system_opener = qScopeGuard([] { store::set_lock_file_opener({}); });
        // Stays empty when the addition succeeds, which keeps success distinct from a failure with
        // an empty message.
        std::optional<QString> failure;
        try {
            add_history(QStringLiteral("Texte"), QStringLiteral("new"));
        } catch (const store::StoreError &refused) {
            failure = refused.message();
        }
        QCOMPARE(tried, tries);
        if (lock_file_there) {
            QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
            QCOMPARE(load_history().size(), size_t(1));
        } else {
#ifdef _WIN32
            QCOMPARE(failure.value_or(QString()),
                     QString::fromStdString(std::system_category().message(ERROR_ACCESS_DENIED)));
#else
            QCOMPARE(failure.value_or(QString()),
                     QString::fromStdString(std::generic_category().message(EACCES)));
#endif
            // A write that could not take the lock must not have created the history.
            QVERIFY(!fs::exists(HISTORY_FILE));
        }
    }

    void failed_writes_throw_with_the_system_message_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addRow("history") << true;
        QTest::addRow("favourites") << false;
    }

    void failed_writes_throw_with_the_system_message()
    {
        QFETCH(bool, history);
        // A folder where the file should be: fails for root too.
        fs::create_directory(history ? HISTORY_FILE : FAVORITES_FILE);
        // With something inside, the folder cannot be removed by a plain delete or replaced by a
        // rename, so the write has no way around it.
        fs::create_directory((history ? HISTORY_FILE : FAVORITES_FILE) / "inside");
        try {
            if (history)
                add_history(QStringLiteral("Texte"), QStringLiteral("x"));
            else
                save_favorites({QStringLiteral("hash")});
            // Reached only if no exception came. QFAIL records the failure and returns, so the
            // handler below does not see it.
            QFAIL("the write did not fail");
        } catch (const store::StoreError &refused) {
            // The system's own words for the folder in the way.
#ifdef _WIN32
            QCOMPARE(refused.message(), platform::windows_message(ERROR_ACCESS_DENIED));
#else
            // The message must be the system's text for this error, unaltered, since it is what
            // the exception passes on to its catcher.
            QCOMPARE(refused.message(),
                     QString::fromStdString(std::generic_category().message(EISDIR)));
#endif
        }
        QVERIFY(fs::is_directory(history ? HISTORY_FILE : FAVORITES_FILE / "inside"));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The class is
// declared in a source file, so the moc output included after it is needed for its slots to be
// found.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
