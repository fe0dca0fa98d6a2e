// The data files shared by several processes: two copies of the program adding to the history at
// once, a copy holding the lock for good or killed while it holds it, a write cut short by a kill.
#include "store/app_paths.h"
#include "store/data_file.h"
#include "store/history.h"
#include "store_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// The details of the history file, newest first, or nothing when it does not parse as an array
// of entries.
std::optional<QStringList> details_of(const std::string &bytes)
{
    const auto value = store::parse_json(bytes);
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList details;
    for (const auto &entry : *value) {
        if (!entry.is_object() || !entry.contains("detail") || !entry["detail"].is_string())
            return std::nullopt;
        details.append(QString::fromStdString(entry["detail"].get<std::string>()));
    }
    return details;
}

// The history's bytes, or nothing when the file cannot be opened at this instant (on Windows a
// file being replaced refuses to open for a moment).
std::optional<std::string> history_bytes()
{
    std::ifstream in(HISTORY_FILE, std::ios::binary);
    if (!in.is_open())
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::optional<QStringList> details_in_file()
{
    return details_of(history_bytes().value_or(std::string()));
}

// The files of the data folder other than the history itself.
QStringList other_files()
{
    QStringList names;
    for (const auto &item : fs::directory_iterator(DATA_DIR))
        if (item.path() != HISTORY_FILE)
            names.append(QString::fromStdString(item.path().filename().string()));
    return names;
}

void start_writer(QProcess &writer, const QStringList &arguments, const char *first_line)
{
    // Wine, busy with a hundred starts and kills, now and then fails a start: the writer is
    // the tool here, not what is tested, so it is started again.
    for (int attempt = 0; attempt < 3 && writer.state() != QProcess::Running; ++attempt) {
        writer.start(QStringLiteral(HISTORY_WRITER),
                     QStringList{QString::fromStdString(ROOT.string())} + arguments);
        writer.waitForStarted();
    }
    QVERIFY2(writer.state() == QProcess::Running, qPrintable(writer.errorString()));
    QVERIFY(writer.waitForReadyRead(30000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray(first_line));
}

// The entries "label-i" at the head of the details, checked to count down by one without a gap
// from the newest; their number.
int leading_run(const QStringList &details, const QString &label)
{
    int run = 0;
    int last = -1;
    for (const QString &detail : details) {
        if (!detail.startsWith(label + QLatin1Char('-')))
            break;
        const int index = detail.mid(label.size() + 1).toInt();
        if (last >= 0 && index != last - 1)
            return -1;
        last = index;
        ++run;
    }
    return run;
}

} // namespace

class TestStoreProcesses : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void init()
    {
        test_support::fresh_store(dir);
        if (QTest::currentTestFailed())
            return;
        store::set_lock_wait(std::chrono::seconds(10));
    }

    // Two copies each add 500 entries at once: the file ends with the 250 newest, each copy's
    // entries counting down without a gap from its last, and parses at every moment.
    void two_copies_lose_no_entry()
    {
        constexpr int each = 500;
        QProcess first, second;
        start_writer(first, {QStringLiteral("A"), QString::number(each), QStringLiteral("--wait")},
                     "ready");
        start_writer(second, {QStringLiteral("B"), QString::number(each), QStringLiteral("--wait")},
                     "ready");
        first.write("go\n");
        second.write("go\n");
        int reads = 0;
        while (first.state() != QProcess::NotRunning || second.state() != QProcess::NotRunning) {
            if (const auto bytes = history_bytes()) {
                QVERIFY2(details_of(*bytes).has_value(), "the file did not parse while written");
                ++reads;
            }
            first.waitForFinished(1);
            second.waitForFinished(1);
        }
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);

        const auto details = details_in_file();
        QVERIFY(details.has_value());
        QCOMPARE(details->size(), HISTORY_LIMIT);
        // Each copy's entries, in file order, count down by one from its last addition.
        int found = 0;
        for (const QString &label : {QStringLiteral("A"), QStringLiteral("B")}) {
            const QStringList own =
                details->filter(QRegularExpression(QStringLiteral("^%1-\\d+$").arg(label)));
            QVERIFY(!own.isEmpty());
            QCOMPARE(own.first(), QStringLiteral("%1-%2").arg(label).arg(each - 1));
            QCOMPARE(leading_run(own, label), own.size());
            found += int(own.size());
        }
        QCOMPARE(found, HISTORY_LIMIT);
        QVERIFY(other_files().isEmpty());
        qInfo("2 x %d additions: %d entries expected, %d found, %d reads while writing", each,
              HISTORY_LIMIT, found, reads);
    }

    // A copy that keeps the lock makes an addition fail after the bounded wait; once that copy is
    // gone, its lock is taken over.
    void held_lock_waits_then_stale_lock_is_taken_over()
    {
        QProcess holder;
        start_writer(holder, {QStringLiteral("--hold")}, "held");
        QVERIFY(fs::exists(store::lock_file_of(HISTORY_FILE)));
        store::set_lock_wait(std::chrono::milliseconds(300));
        QVERIFY_THROWS_EXCEPTION(store::StoreError,
                                 add_history(QStringLiteral("Texte"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(store::StoreError, clear_history());
        QVERIFY(!fs::exists(HISTORY_FILE));

        holder.kill(); // SIGKILL, TerminateProcess on Windows: the lock file stays behind
        QVERIFY(holder.waitForFinished());
        QVERIFY(fs::exists(store::lock_file_of(HISTORY_FILE)));
        store::set_lock_wait(std::chrono::seconds(10));
        QElapsedTimer taken_over;
        taken_over.start();
        add_history(QStringLiteral("Texte"), QStringLiteral("after"));
        const qint64 elapsed = taken_over.elapsed();
        qInfo("write after the holder was killed: %lld ms", elapsed);
        QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
        QCOMPARE(details_in_file(), QStringList{QStringLiteral("after")});
        QVERIFY(other_files().isEmpty());
    }

    // A writer killed at a random moment leaves the history as it was before the write or after
    // it, never in between, and no other file that a later start would read.
    void killed_writer_leaves_old_or_new_content()
    {
        constexpr int trials = 100;
        // The moments of the kills; TAVRENDO_KILL_SEED replays a run.
        bool given = false;
        const quint32 seed = qEnvironmentVariable("TAVRENDO_KILL_SEED").toUInt(&given);
        const quint32 used = given ? seed : QRandomGenerator::global()->generate();
        qInfo("TAVRENDO_KILL_SEED=%u", used);
        QRandomGenerator moments(used);
        QStringList previous;
        int unchanged = 0;
        int lock_files_left = 0;
        int temporaries_left = 0;
        for (int trial = 0; trial < trials; ++trial) {
            const QString label = QStringLiteral("t%1").arg(trial);
            const QString where = label + QStringLiteral(", TAVRENDO_KILL_SEED=%1").arg(used);
            QProcess writer;
            start_writer(writer, {label, QStringLiteral("0")}, "ready");
            QTest::qSleep(int(moments.bounded(40)));
            writer.kill();
            QVERIFY(writer.waitForFinished());

            const auto details = details_in_file();
            if (!details) {
                QVERIFY2(previous.isEmpty(), qPrintable(where));
                QVERIFY(!fs::exists(HISTORY_FILE));
            } else {
                const int added = leading_run(*details, label);
                QVERIFY2(added >= 0, qPrintable(where));
                QCOMPARE(details->mid(added), previous.mid(0, HISTORY_LIMIT - added));
                unchanged += added == 0;
                previous = *details;
            }
            // Only the killed writer's lock file and the temporary it was about to rename may
            // remain; the next writer takes the lock over and removes the temporary.
            static const QRegularExpression temporary(
                QStringLiteral("^historique\\.json\\.tavrendo-[A-Za-z0-9]{6}\\.tmp$"));
            for (const QString &name : other_files()) {
                if (name == QStringLiteral("historique.json.lock"))
                    ++lock_files_left;
                else if (temporary.match(name).hasMatch())
                    ++temporaries_left;
                else
                    QFAIL(qPrintable(name + QStringLiteral(" after ") + where));
            }
        }
        // The writer adds without a pause: some kill must have cut a write short.
        QVERIFY2(lock_files_left + temporaries_left > 0,
                 qPrintable(
                     QStringLiteral("no kill landed mid-write (TAVRENDO_KILL_SEED=%1)").arg(used)));
        add_history(QStringLiteral("Texte"), QStringLiteral("after"));
        QVERIFY(other_files().isEmpty());
        qInfo("%d kills: %d left the history unchanged, %d after one or more new entries, %d left "
              "a lock file, %d a temporary file",
              trials, unchanged, trials - unchanged, lock_files_left, temporaries_left);
    }
};

QTEST_GUILESS_MAIN(TestStoreProcesses)
#include "test_store_processes.moc"
