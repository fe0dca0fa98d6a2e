#include "store/app_paths.h"
#include "test_support.h"
#include "ui/dialogs.h"
#include "ui/history_record.h"
#include "ui/number_field.h"
#include "ui/tool_window.h"
#include "ui/worker.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <memory>

class TestUiPieces : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> master;

private slots:
    void init() { master = std::make_unique<QWidget>(); }

    void cleanup()
    {
        QTRY_COMPARE(worker::live_workers(), 0);
        master.reset();
    }

    void frame_defaults()
    {
        ToolWindow window(master.get(), QStringLiteral("Outils texte"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Outils texte — Tavrendo"));
        QCOMPARE(window.size(), QSize(760, 560));
        QCOMPARE(window.minimumSize(), QSize(640, 420));
        QVERIFY(window.isWindow());
        QCOMPARE(window.parentWidget(), master.get());
        auto *heading = window.findChild<QLabel *>(QStringLiteral("heading"));
        QCOMPARE(heading->text(), QStringLiteral("Outils texte"));
        QCOMPARE(heading->font().family(), QStringLiteral("Segoe UI Semibold"));
        QCOMPARE(heading->font().pointSize(), 19);

        ToolWindow sized(master.get(), QStringLiteral("X"), QStringLiteral("1080x690"));
        QCOMPARE(sized.size(), QSize(1080, 690));
        sized.resize(100, 100);
        QCOMPARE(sized.size(), QSize(640, 420));
    }

    void label_factory()
    {
        ToolWindow window(master.get(), QStringLiteral("X"));
        QLabel *plain = window.label(QStringLiteral("a"));
        QCOMPARE(plain->parentWidget(), window.container);
        QCOMPARE(plain->palette().color(QPalette::WindowText), theme::TEXT);
        QCOMPARE(plain->palette().color(QPalette::Window), theme::BG);
        QCOMPARE(plain->font().family(), QStringLiteral("Segoe UI"));
        QCOMPARE(plain->font().pointSize(), 10);
        LabelOptions muted;
        muted.color = theme::MUTED;
        QLabel *secondary = window.label(QStringLiteral("b"), nullptr, muted);
        QCOMPARE(secondary->palette().color(QPalette::WindowText), theme::MUTED);
        QCOMPARE(secondary->palette().color(QPalette::Window), theme::BG);
        QCOMPARE(secondary->font().pointSize(), 10);
    }

    void button_factory()
    {
        ToolWindow window(master.get(), QStringLiteral("X"));
        int pressed = 0;
        QPushButton *button = window.button(
            QStringLiteral("Go"), [&] { ++pressed; }, nullptr, theme::PANEL2);
        QCOMPARE(button->parentWidget(), window.container);
        QVERIFY(button->isFlat());
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(button->styleSheet().contains(
            QStringLiteral("background-color: #22252C; color: #FFFFFF")));
        QVERIFY(button->styleSheet().contains(
            QStringLiteral("QPushButton:pressed { background-color: #22252C; color: #FFFFFF")));
        window.show();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pressed, 1);

        // A handler that throws ends quietly: the event loop goes on.
        QPushButton *failing =
            window.button(QStringLiteral("Fail"), [] { throw std::runtime_error("x"); });
        failing->show();
        QTest::mouseClick(failing, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pressed, 2);
    }

    void number_field_reads_what_is_typed()
    {
        WholeNumberField field(1, 100000, 100);
        QCOMPARE(field.value(), std::optional<std::int64_t>(100));
        field.set_text(QString());
        QTest::keyClicks(&field, QStringLiteral(" -2.5e1 "));
        QCOMPARE(field.text(), QStringLiteral(" -2.5e1 ")); // nothing rewritten while typing
        QCOMPARE(field.value(), std::optional<std::int64_t>(-25));
        field.set_text(QStringLiteral("250000"));
        QCOMPARE(field.value(), std::optional<std::int64_t>(250000));
        field.set_text(QStringLiteral("abc"));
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
        QTest::addRow("above range comes back to top")
            << QStringLiteral("250") << int(Qt::Key_Down) << QStringLiteral("10");
        QTest::addRow("below range comes back to bottom")
            << QStringLiteral("-7") << int(Qt::Key_Up) << QStringLiteral("1");
        QTest::addRow("fraction steps from its whole part")
            << QStringLiteral("2.5") << int(Qt::Key_Up) << QStringLiteral("3");
        QTest::addRow("no number goes to the bottom")
            << QStringLiteral("x") << int(Qt::Key_Up) << QStringLiteral("1");
    }

    void number_field_arrows()
    {
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(QString, after);
        WholeNumberField field(1, 10, 1);
        field.set_text(start);
        QTest::keyClick(&field, Qt::Key(key));
        QCOMPARE(field.text(), after);
    }

    void worker_posts_to_a_live_window_and_records_after()
    {
        ToolWindow window(master.get(), QStringLiteral("X"));
        window.show();
        std::atomic<int> recorded{0};
        int shown = 0;
        run_worker<int>(
            &window, [] { return std::optional<int>(42); },
            [&](const int &value) { shown = value; }, [&](const int &value) { recorded = value; });
        QTRY_COMPARE(shown, 42);
        QTRY_COMPARE(recorded.load(), 42);
    }

    void worker_drops_the_completion_of_a_closed_window()
    {
        auto *window = new ToolWindow(master.get(), QStringLiteral("X"));
        window->show();
        std::atomic<bool> release{false};
        std::atomic<int> recorded{0};
        bool shown = false;
        run_worker<int>(
            window,
            [&] {
                while (!release)
                    std::this_thread::yield();
                return std::optional<int>(1);
            },
            [&](const int &) { shown = true; }, [&](const int &value) { recorded = value; });
        window->close(); // deleted later
        release = true;
        QTRY_COMPARE(recorded.load(), 1); // the history step still runs
        QTRY_COMPARE(worker::live_workers(), 0);
        QCoreApplication::processEvents();
        QVERIFY(!shown);
    }

    void failed_work_posts_nothing()
    {
        ToolWindow window(master.get(), QStringLiteral("X"));
        window.show();
        bool shown = false;
        bool recorded = false;
        run_worker<int>(
            &window, []() -> std::optional<int> { throw std::runtime_error("unreadable"); },
            [&](const int &) { shown = true; }, [&](const int &) { recorded = true; });
        run_worker<int>(
            &window, [] { return std::optional<int>(); }, [&](const int &) { shown = true; },
            [&](const int &) { recorded = true; });
        QTRY_COMPARE(worker::live_workers(), 0);
        QCoreApplication::processEvents();
        QVERIFY(!shown);
        QVERIFY(!recorded);
    }

    void failures_are_logged()
    {
        // The user sees nothing of these failures; the log keeps a line of each.
        QTest::ignoreMessage(QtWarningMsg, "event handler: handler failed");
        run_guarded([] { throw std::runtime_error("handler failed"); });

        ToolWindow window(master.get(), QStringLiteral("X"));
        window.show();
        QTest::ignoreMessage(QtWarningMsg, "worker: work failed");
        run_worker<int>(
            &window, []() -> std::optional<int> { throw std::runtime_error("work failed"); },
            [](const int &) {});
        QTest::ignoreMessage(QtWarningMsg, "worker, after posting: entry failed");
        run_worker<int>(
            &window, [] { return std::optional<int>(1); }, [](const int &) {},
            [](const int &) { throw std::runtime_error("entry failed"); });
        QTRY_COMPARE(worker::live_workers(), 0);

        test_support::TempData data;
        std::filesystem::remove_all(DATA_DIR); // the history cannot be written, even by root
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^history: .+")));
        QVERIFY(!record_history(QStringLiteral("Texte"), QStringLiteral("x")));
    }
};

QTEST_MAIN(TestUiPieces)
#include "test_ui_pieces.moc"
