/*
 * Starts real programs through platform::processes() and checks what comes back: output, exit
 * codes, error texts and the effect of a time limit. The tests using run() or arguments() need the
 * small child program in the same folder as this test, and its first argument chooses what it
 * does. The streaming tests use /bin/sh instead and are left out on Windows. has_ended asks the
 * system about a process number, so that an ended process is proved independently of the runner.
 * The quoting for Windows is compared as plain text on every system; on Windows the system also
 * splits the line again.
 */
#include "platform/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#else
#include <csignal>
#endif

using platform::RunResult;
using Outcome = RunResult::Outcome;

// The system's own runner, on a small program built beside this test.
class TestProcess : public QObject
{
    Q_OBJECT

    static QString child()
    {
#ifdef _WIN32
        const QString name = QStringLiteral("process_child.exe");
#else
        const QString name = QStringLiteral("process_child");
#endif
        // A full path, so that no search along PATH can pick another program of that name.
        return QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + u'/' + name);
    }

    static platform::Arguments arguments(const QStringList &texts)
    {
        // The program itself is element 0; the texts follow it in order.
        platform::Arguments native{platform::native_arg(child())};
        for (const QString &text : texts)
            native.push_back(platform::native_arg(text));
        return native;
    }

    static RunResult run(const QStringList &texts, std::chrono::milliseconds limit)
    {
        return platform::processes().run(arguments(texts), limit);
    }

    // Whether the process runs no more. Killed but not yet reaped by its new parent counts as
    // ended: such a process runs nothing and holds nothing open.
    static bool has_ended(unsigned long pid)
    {
#ifdef _WIN32
        // Waiting needs no more than the SYNCHRONIZE right. A number that can no longer be opened
        // counts as ended.
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
        if (!process)
            return true;
        // A process handle becomes signalled when its process ends. With a wait of 0 this asks for
        // the state and returns at once.
        const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        CloseHandle(process);
        return ended;
#else
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        // The line reads "12 (sh) S ...", and the name may itself contain blanks and brackets, so
        // the last bracket is the one that closes it. Here it is at 6 and the state letter two
        // further on, at 8, which takes at least 9 characters.
        const qsizetype name_end = line.lastIndexOf(')');
        if (name_end < 0 || line.size() < name_end + 3)
            return true;
        const char state = line[name_end + 2];
        return state == 'Z' || state == 'X';
#endif
    }

    // Cleans up after a failed time limit test, so that no sleeping grandchild is left behind.
    static void end_process(unsigned long pid)
    {
#ifdef _WIN32
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(pid))) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
#else
        kill(pid_t(pid), SIGKILL);
#endif
    }

private slots:
#ifndef _WIN32
    // Lines as they come (CR LF and a last line without its end too), our environment with the
    // added variables, and what the program wrote on its error stream when it ended.
    void stream_hands_over_lines()
    {
        struct Seen
        {
            // The callbacks may run on another thread than the test, so both sides take this lock
            // before touching the fields. The callbacks share ownership of the whole record and
            // keep it alive as long as the stream keeps them.
            std::mutex mutex;
            QList<QByteArray> lines;
            std::optional<QString> ended;
        };
        auto seen = std::make_shared<Seen>();
        auto stream = platform::processes().stream(
            {"/bin/sh", "-c",
             "printf 'un\\ndeux\\r\\n'; echo \"$LC_ALL\"; echo oups >&2; printf fin"},
            {QByteArrayLiteral("LC_ALL=C")},
            {.line =
                 [seen](const QByteArray &line) {
                     std::lock_guard lock(seen->mutex);
                     seen->lines << line;
                 },
             .ended =
                 [seen](const QString &message) {
                     std::lock_guard lock(seen->mutex);
                     seen->ended = message;
                 }});
        // Takes the lock afresh for each look. Holding it while QTRY_VERIFY waits would block the
        // very callback being waited for.
        auto ended = [seen] {
            std::lock_guard lock(seen->mutex);
            return seen->ended.has_value();
        };
        QTRY_VERIFY(ended());
        // Once `ended` has been called the lines are read without more waiting, so the unfinished
        // "fin" must have been handed over before it. Declared after the stream, this lock is also
        // released before the stream is destroyed.
        std::lock_guard lock(seen->mutex);
        QCOMPARE(seen->lines, (QList<QByteArray>{"un", "deux", "C", "fin"}));
        QCOMPARE(*seen->ended, QStringLiteral("oups"));
    }

    void stream_reports_a_start_failure()
    {
        // Neither lock nor wait: `ended` must have been called before stream() returns, with the
        // system's own text for the error.
        QString message;
        auto stream =
            platform::processes().stream({"/nonexistent/ping"}, {},
                                         {.line = [](const QByteArray &){},
                                          .ended = [&message](const QString &m) { message = m; }});
        QCOMPARE(message, QString::fromLocal8Bit(std::strerror(ENOENT)));
    }

    // Destroying the stream ends the program at once and reports nothing more.
    void stream_destroyed_ends_the_program()
    {
        // The shell prints its number and then lets sleep take its place by exec, so the number
        // stays that of the running program. Zero means that no line has arrived yet.
        auto pid = std::make_shared<std::atomic<long>>(0);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        auto stream = platform::processes().stream(
            {"/bin/sh", "-c", "echo $$; exec sleep 100"}, {},
            {.line = [pid](const QByteArray &line) { pid->store(line.toLong()); },
             .ended = [ended](const QString &) { ended->store(true); }});
        QTRY_VERIFY(pid->load() > 0);
        // Shows that the program was running, without which the check after the reset would prove
        // nothing.
        QVERIFY(!has_ended(pid->load()));
        QElapsedTimer timer;
        timer.start();
        stream.reset();
        QVERIFY(timer.elapsed() < 2000);
        // Asked once, without polling: when reset() returns, the program must already be dead.
        QVERIFY(has_ended(pid->load()));
        QVERIFY(!ended->load());
    }
#endif

    void windows_command_line_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        const QString program = QStringLiteral("C:\\Program Files\\x\\p.exe");
        // Puts "p" in front, so that the text under test is an ordinary argument; the program's
        // own name follows other rules, shown further down.
        auto row = [&](const char *name, const QString &argument, const QString &quoted) {
            QTest::addRow("%s", name)
                << QStringList{QStringLiteral("p"), argument} << QStringLiteral("p ") + quoted;
        };
        row("plain", QStringLiteral("abc"), QStringLiteral("abc"));
        row("space", QStringLiteral("a b"), QStringLiteral("\"a b\""));
        row("tab", QStringLiteral("a\tb"), QStringLiteral("\"a\tb\""));
        // Without quotes an empty argument would vanish and those after it would move up.
        row("empty", QString(), QStringLiteral("\"\""));
        row("quote", QStringLiteral("a\"b"), QStringLiteral("\"a\\\"b\""));
        // Before a quote the backslashes are doubled and one more escapes the quote itself: 2 * 2
        // + 1 = 5.
        row("backslashes before a quote", QStringLiteral("a\\\\\"b"),
            QStringLiteral("\"a\\\\\\\\\\\"b\""));
        row("backslashes alone stay", QStringLiteral("C:\\a\\b"), QStringLiteral("C:\\a\\b"));
        row("trailing backslash, no blank", QStringLiteral("C:\\a\\"), QStringLiteral("C:\\a\\"));
        // The last backslash would escape the closing quote, so it is doubled. In the row before,
        // no quote follows it and it stays single.
        row("trailing backslash with a blank", QStringLiteral("C:\\a b\\"),
            QStringLiteral("\"C:\\a b\\\\\""));
        row("two trailing backslashes with a blank", QStringLiteral("a b\\\\"),
            QStringLiteral("\"a b\\\\\\\\\""));
        row("only quotes", QStringLiteral("\"\""), QStringLiteral("\"\\\"\\\"\""));
        row("non-ASCII", QStringLiteral("é 漢字 😀"), QStringLiteral("\"é 漢字 😀\""));
        // No shell reads this line, so these signs need neither quotes nor escapes.
        row("shell signs are plain text", QStringLiteral("a&b|c>d%PATH%^"),
            QStringLiteral("a&b|c>d%PATH%^"));
        QTest::addRow("program with a space")
            << QStringList{program, QStringLiteral("x")}
            << QStringLiteral("\"C:\\Program Files\\x\\p.exe\" x");
        // Windows reads the program's name up to the next quote and knows no escapes there, so a
        // doubled backslash would end up in the path.
        QTest::addRow("program with a trailing backslash is not escaped")
            << QStringList{QStringLiteral("C:\\a b\\"), QStringLiteral("x")}
            << QStringLiteral("\"C:\\a b\\\" x");
        // Explorer splits "/select," and what follows at every comma outside quotes.
        QTest::addRow("explorer's selection, always quoted")
            << QStringList{QStringLiteral("C:\\Windows\\explorer.exe"), QStringLiteral("/select,"),
                           QStringLiteral("C:\\d\\a,b.txt")}
            << QStringLiteral("C:\\Windows\\explorer.exe /select, \"C:\\d\\a,b.txt\"");
        // Neither blank nor comma calls for quotes here; the path gets them because it follows
        // "/select,".
        QTest::addRow("explorer's selection without a comma")
            << QStringList{QStringLiteral("explorer.exe"), QStringLiteral("/select,"),
                           QStringLiteral("C:\\d\\a.txt")}
            << QStringLiteral("explorer.exe /select, \"C:\\d\\a.txt\"");
        QTest::addRow("several") << QStringList{QStringLiteral("p"), QString(),
                                                QStringLiteral("a b"), QStringLiteral("c")}
                                 << QStringLiteral("p \"\" \"a b\" c");
    }

    void windows_command_line()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        QCOMPARE(platform::windows_command_line(arguments), line);
#ifdef _WIN32
        // The system's own reading gives every argument back.
        int count = 0;
        const std::wstring wide = line.toStdWString();
        wchar_t **read = CommandLineToArgvW(wide.c_str(), &count);
        QVERIFY(read);
        QStringList back;
        for (int i = 0; i < count; ++i)
            back.append(QString::fromWCharArray(read[i]));
        // CommandLineToArgvW returns the array and its texts as one block, freed by a single
        // LocalFree once the texts are copied.
        LocalFree(read);
        QCOMPARE(back, arguments);
#endif
    }

    void arguments_arrive_exactly_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addRow("blanks and empty")
            << QStringList{QStringLiteral("a b"), QString(), QStringLiteral("\tc")};
        QTest::addRow("quotes and backslashes")
            << QStringList{QStringLiteral("a\"b"), QStringLiteral("C:\\x y\\"),
                           QStringLiteral("\\\\\""), QStringLiteral("\\")};
        QTest::addRow("non-ASCII") << QStringList{QStringLiteral("é"), QStringLiteral("漢字 😀")};
        QTest::addRow("no shell") << QStringList{QStringLiteral("a && echo b"),
                                                 QStringLiteral("$(x) `y` %PATH% | > <")};
    }

    void arguments_arrive_exactly()
    {
        QFETCH(QStringList, texts);
        // The first word tells the child what to do and is not echoed; it writes each of the
        // others with a line feed.
        QStringList sent{QStringLiteral("args")};
        sent += texts;
        const RunResult result = run(sent, std::chrono::seconds(60));
        QCOMPARE(result.outcome, Outcome::Finished);
        QCOMPARE(result.exit_code, 0);
        QString expected;
        for (const QString &text : texts)
            expected += text + u'\n';
        QCOMPARE(QString::fromUtf8(result.out), expected);
    }

    void both_streams_and_the_exit_code()
    {
        const RunResult result =
            run({QStringLiteral("streams"), QStringLiteral("7")}, std::chrono::seconds(60));
        QCOMPARE(result.outcome, Outcome::Finished);
        QCOMPARE(result.out, QByteArray("out"));
        QCOMPARE(result.err, QByteArray("err"));
        QCOMPARE(result.exit_code, 7);
    }

    void a_flood_on_both_streams_is_capped_without_blocking()
    {
        // One mebibyte more than is kept. The runner has to go on reading and throw the surplus
        // away: if it stopped at the limit, the child would hang on a full pipe and never exit
        // with 0.
        const qsizetype total = platform::OUTPUT_LIMIT + 1024 * 1024;
        const RunResult result =
            run({QStringLiteral("flood"), QString::number(total)}, std::chrono::seconds(120));
        QCOMPARE(result.outcome, Outcome::Finished);
        QCOMPARE(result.exit_code, 0);
        QCOMPARE(result.out.size(), platform::OUTPUT_LIMIT);
        QCOMPARE(result.err.size(), platform::OUTPUT_LIMIT);
    }

    void the_time_limit_ends_the_whole_tree()
    {
        // The child starts a grandchild that shares its streams, names it in a file, and both
        // would sleep a minute.
        const QTemporaryDir folder;
        const QString named = QDir::toNativeSeparators(folder.filePath(QStringLiteral("pid")));
        QElapsedTimer timer;
        timer.start();
        const RunResult result =
            run({QStringLiteral("tree"), named}, std::chrono::milliseconds(3000));
        QCOMPARE(result.outcome, Outcome::TimedOut);
        QCOMPARE(result.exit_code, -1);
        // Well below the minute of sleep: a runner that killed just the child would go on waiting
        // for the streams the grandchild holds open. The lower bound of 2900 leaves 100 ms for
        // coarse clocks.
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(timer.elapsed() >= 2900);

        QFile file(named);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bool read = false;
        const unsigned long grandchild = file.readAll().trimmed().toULong(&read);
        QVERIFY2(read && grandchild != 0, "the grandchild did not start");
        // A killed process may take a moment to disappear, hence the polling. The clean-up comes
        // before the check because a failed QVERIFY2 leaves the function.
        const bool ended = QTest::qWaitFor([&] { return has_ended(grandchild); }, 10000);
        if (!ended)
            end_process(grandchild);
        QVERIFY2(ended, qPrintable(QStringLiteral("process %1 still runs").arg(grandchild)));
    }

    void a_missing_program_fails_to_start()
    {
        const QTemporaryDir folder;
        const platform::Arguments missing{platform::native_arg(
            QDir::toNativeSeparators(folder.filePath(QStringLiteral("none"))))};
        const RunResult result = platform::processes().run(missing, std::chrono::seconds(10));
        QCOMPARE(result.outcome, Outcome::FailedToStart);
        QVERIFY(!result.error.isEmpty());
        // A value returned here is the error message; an empty optional means the program was
        // started, as the next test expects.
        const auto detached = platform::processes().start_detached(missing);
        QVERIFY(detached);
        QVERIFY(!detached->isEmpty());
    }

    void a_detached_start_runs_on_its_own()
    {
        const QTemporaryDir folder;
        const QString file = QDir::toNativeSeparators(folder.filePath(QStringLiteral("fait é")));
        QVERIFY(!platform::processes().start_detached(arguments({QStringLiteral("touch"), file})));
        // Nothing reports the end of a detached program, so its effect is awaited. The blank and
        // the accent in the file's name show that arguments survive this way of starting too.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 20000);
    }
};

QTEST_GUILESS_MAIN(TestProcess)
#include "test_process.moc"
