#include "store/app_paths.h"
#include "store/history.h"
#include "test_support.h"
#include "tools/security/password.h"
#include "tools/security/password_tool.h"
#include "ui/number_field.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

QString last_detail()
{
    const auto history = load_history();
    return history.empty() ? QString()
                           : QString::fromStdString(history.front()["detail"].get<std::string>());
}

} // namespace

class TestPasswordTool : public QObject
{
    Q_OBJECT

    std::unique_ptr<test_support::TempData> data;
    std::unique_ptr<test_support::DialogRecorder> dialogs;
    std::unique_ptr<QWidget> master;

private slots:
    void init()
    {
        data = std::make_unique<test_support::TempData>();
        dialogs = std::make_unique<test_support::DialogRecorder>();
        master = std::make_unique<QWidget>();
    }

    void cleanup()
    {
        master.reset();
        dialogs.reset();
        data.reset();
    }

    void opening_generates_twenty_characters()
    {
        PasswordTool tool(master.get());
        QCOMPARE(tool.windowTitle(), QStringLiteral("Générateur de mots de passe — Tavrendo"));
        QCOMPARE(tool.size(), QSize(680, 470));
        const QString password = tool.result->text();
        QCOMPARE(password.size(), 20);
        const QString alphabet = password::alphabet({});
        QCOMPARE(alphabet.size(), 75);
        for (QChar c : password)
            QVERIFY(alphabet.contains(c));
        QCOMPARE(load_history().size(), size_t(1));
        QCOMPARE(QString::fromStdString(load_history().front()["outil"].get<std::string>()),
                 QStringLiteral("Mot de passe"));
        QCOMPARE(last_detail(), QStringLiteral("Mot de passe de 20 caractères généré"));
        QVERIFY(!test_support::read_file(HISTORY_FILE).contains(password.toUtf8()));
    }

    void classes_choose_the_alphabet_data()
    {
        QTest::addColumn<QString>("only");
        QTest::addColumn<QString>("alphabet");
        QTest::addRow("digits") << QStringLiteral("digits") << QStringLiteral("0123456789");
        QTest::addRow("symbols") << QStringLiteral("symbols") << QStringLiteral("!@#$%&*+-_=?.");
        QTest::addRow("capitals") << QStringLiteral("upper")
                                  << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    }

    void classes_choose_the_alphabet()
    {
        QFETCH(QString, only);
        QFETCH(QString, alphabet);
        PasswordTool tool(master.get());
        const std::map<QString, QCheckBox *> boxes{{QStringLiteral("upper"), tool.upper},
                                                   {QStringLiteral("lower"), tool.lower},
                                                   {QStringLiteral("digits"), tool.digits},
                                                   {QStringLiteral("symbols"), tool.symbols}};
        for (const auto &[name, box] : boxes)
            if (name != only)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        tool.length->set_text(QStringLiteral("8"));
        for (int round = 0; round < 20; ++round) {
            QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("generate")),
                              Qt::LeftButton);
            QCOMPARE(tool.result->text().size(), 8);
            for (QChar c : tool.result->text())
                QVERIFY2(alphabet.contains(c), qPrintable(tool.result->text()));
        }
    }

    void every_character_can_be_drawn()
    {
        const QString alphabet = password::alphabet({});
        const QString drawn = password::generate(alphabet, 20000);
        for (QChar c : alphabet)
            QVERIFY(drawn.contains(c));
        QCOMPARE(password::alphabet({true, false, true, false}),
                 QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    }

    void no_class_warns_and_keeps_everything()
    {
        PasswordTool tool(master.get());
        const QString before = tool.result->text();
        for (QCheckBox *box : {tool.upper, tool.lower, tool.digits, tool.symbols})
            box->setChecked(false);
        QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("generate")),
                          Qt::LeftButton);
        QCOMPARE(dialogs->calls.size(), size_t(1));
        QCOMPARE(dialogs->calls[0].kind, dialogs::Kind::Warning);
        QCOMPARE(dialogs->calls[0].text,
                 QStringLiteral("Sélectionne au moins un type de caractère."));
        QCOMPARE(tool.result->text(), before);
        QCOMPARE(load_history().size(), size_t(1));
    }

    void typed_length_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shown");
        QTest::addRow("thirty") << QStringLiteral("30") << 30 << QStringLiteral("30");
        QTest::addRow("fraction") << QStringLiteral("12.9") << 12 << QStringLiteral("12.9");
        QTest::addRow("zero is brought to 8") << QStringLiteral("0") << 8 << QStringLiteral("8");
        QTest::addRow("negative is brought to 8")
            << QStringLiteral("-5") << 8 << QStringLiteral("8");
        QTest::addRow("huge is brought to 128")
            << QStringLiteral("1e12") << 128 << QStringLiteral("128");
    }

    void typed_length()
    {
        QFETCH(QString, typed);
        QFETCH(int, length);
        QFETCH(QString, shown);
        PasswordTool tool(master.get());
        tool.length->set_text(QString());
        QTest::keyClicks(tool.length, typed);
        QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("generate")),
                          Qt::LeftButton);
        QCOMPARE(tool.result->text().size(), length);
        QCOMPARE(tool.length->text(), shown);
        QCOMPARE(last_detail(), QStringLiteral("Mot de passe de %1 caractères généré").arg(length));
    }

    void length_that_is_no_number_stops_quietly()
    {
        PasswordTool tool(master.get());
        const QString before = tool.result->text();
        tool.length->set_text(QStringLiteral("douze"));
        QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("generate")),
                          Qt::LeftButton);
        QCOMPARE(tool.result->text(), before);
        QCOMPARE(load_history().size(), size_t(1));
        QVERIFY(dialogs->calls.empty());
    }

    void arrows_stay_within_8_to_128()
    {
        PasswordTool tool(master.get());
        tool.length->set_value(9);
        QTest::keyClick(tool.length, Qt::Key_Down);
        QTest::keyClick(tool.length, Qt::Key_Down);
        QCOMPARE(tool.length->value(), std::optional<std::int64_t>(8));
        tool.length->set_value(127);
        QTest::keyClick(tool.length, Qt::Key_Up);
        QTest::keyClick(tool.length, Qt::Key_Up);
        QCOMPARE(tool.length->value(), std::optional<std::int64_t>(128));
    }

    void copy_takes_the_field_as_edited()
    {
        PasswordTool tool(master.get());
        tool.result->setText(QStringLiteral("edited by hand"));
        QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("copy")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("edited by hand"));
        QCOMPARE(dialogs->calls.size(), size_t(1));
        QCOMPARE(dialogs->calls[0].kind, dialogs::Kind::Information);
        QCOMPARE(dialogs->calls[0].text, QStringLiteral("Mot de passe copié."));
        QCOMPARE(load_history().size(), size_t(1)); // copying records nothing
    }

    void failed_history_write_keeps_the_password()
    {
        std::filesystem::create_directories(HISTORY_FILE / "blocked");
        PasswordTool tool(master.get());
        QCOMPARE(tool.result->text().size(), 20);
    }
};

QTEST_MAIN(TestPasswordTool)
#include "test_password_tool.moc"
