/*
 * Drives the password window through its widgets, found by object name, and checks the pure
 * functions behind it: alphabet, draw, entropy text and clipboard formats. Building the window
 * already draws a first password and records it, so most tests start from one filled field and one
 * history entry. Each test then changes settings, presses a button and reads back the field, the
 * entropy label, the clipboard, the recorded dialogs or the history. The clipboard tests shorten
 * the lifetime of a copy and let the event loop run until the timer has done its work.
 */
#include "common/crypto_library.h"
#include "store/app_paths.h"
#include "store/history.h"
#include "test_support.h"
#include "tools/security/password/password.h"
#include "tools/security/password/password_tool.h"
#include "ui/number_field.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using test_support::child;

namespace {

// The tool is taken as const while the field comes back mutable, so the same helper serves tests
// that read the password and tests that type over it.
QLineEdit *result_of(const QWidget *tool)
{
    return child<QLineEdit>(tool, "result");
}

WholeNumberField *length_of(const QWidget *tool)
{
    return child<WholeNumberField>(tool, "length");
}

// Takes the front entry, which is the newest: after a second draw the front carries the new
// length. An empty history gives an empty string instead of reaching into a missing entry.
QString last_detail()
{
    const auto history = load_history();
    return history.empty() ? QString()
                           : QString::fromStdString(history.front()["detail"].get<std::string>());
}

} // namespace

// The base class supplies `bed_`: the parent window for the tool and the log of dialogs, which are
// recorded instead of shown. Tests that expect exactly one history entry count the draw made by
// the constructor, so they rely on a history that is empty when they begin.
class TestPasswordTool : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    // No button is pressed here: the password, the history entry and its detail all come from the
    // constructor. The 75 characters are 26 capitals, 26 small letters, 10 digits and 13 symbols,
    // which is what default options select.
    void opening_generates_twenty_characters()
    {
        PasswordTool tool(&bed_->master);
        QCOMPARE(tool.windowTitle(), QStringLiteral("Générateur de mots de passe — Tavrendo"));
        QCOMPARE(tool.size(), QSize(680, 470));
        const QString password = result_of(&tool)->text();
        QCOMPARE(password.size(), 20);
        const QString alphabet = password::alphabet({});
        QCOMPARE(alphabet.size(), 75);
        for (QChar c : password)
            QVERIFY(alphabet.contains(c));
        QCOMPARE(load_history().size(), size_t(1));
        QCOMPARE(QString::fromStdString(load_history().front()["outil"].get<std::string>()),
                 QStringLiteral("Mot de passe"));
        QCOMPARE(last_detail(), QStringLiteral("Mot de passe de 20 caractères généré"));
        // The history may tell the length but not the password. Searching for the raw bytes is
        // enough, because the alphabet holds no quote or backslash that JSON would write in
        // another form.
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

    // Each row leaves one class ticked by unticking the other three, then checks that what is
    // drawn stays inside that class.
    void classes_choose_the_alphabet()
    {
        QFETCH(QString, only);
        QFETCH(QString, alphabet);
        PasswordTool tool(&bed_->master);
        const std::map<QString, QCheckBox *> boxes{
            {QStringLiteral("upper"), child<QCheckBox>(&tool, "upper")},
            {QStringLiteral("lower"), child<QCheckBox>(&tool, "lower")},
            {QStringLiteral("digits"), child<QCheckBox>(&tool, "digits")},
            {QStringLiteral("symbols"), child<QCheckBox>(&tool, "symbols")}};
        // The click is aimed 5 pixels from the left edge, at mid-height, because a check box
        // reacts on its mark and label alone. The default aim, the centre of the widget, can fall
        // on empty space when the box is wider than its text.
        for (const auto &[name, box] : boxes)
            if (name != only)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        length_of(&tool)->set_text(QStringLiteral("8"));
        // A single draw could stay inside the class by luck. Twenty rounds of 8 characters give
        // 160 chances for a foreign character to show up.
        for (int round = 0; round < 20; ++round) {
            QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("generate")),
                              Qt::LeftButton);
            QCOMPARE(result_of(&tool)->text().size(), 8);
            for (QChar c : result_of(&tool)->text())
                QVERIFY2(alphabet.contains(c), qPrintable(result_of(&tool)->text()));
        }
    }

    // Guards against an index that misses one end of the alphabet. With 20000 even draws over 75
    // characters each one is expected about 267 times, so an absent character means it cannot be
    // drawn, not that luck was bad.
    void every_character_can_be_drawn()
    {
        const QString alphabet = password::alphabet({});
        const QString drawn = password::generate(alphabet, 20000);
        for (QChar c : alphabet)
            QVERIFY(drawn.contains(c));
        // The options are positional: capitals, small letters, digits, symbols. This row turns on
        // the first and third, and the result keeps that order whatever is left out between them.
        QCOMPARE(password::alphabet({true, false, true, false}),
                 QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    }

    // With nothing to draw from, the press must end in a warning before anything changes: the old
    // password stays in the field and the history keeps the single entry made at opening.
    void no_class_warns_and_keeps_everything()
    {
        PasswordTool tool(&bed_->master);
        const QString before = result_of(&tool)->text();
        for (QCheckBox *box :
             {child<QCheckBox>(&tool, "upper"), child<QCheckBox>(&tool, "lower"),
              child<QCheckBox>(&tool, "digits"), child<QCheckBox>(&tool, "symbols")})
            box->setChecked(false);
        QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("generate")),
                          Qt::LeftButton);
        QCOMPARE(bed_->dialogs.calls.size(), size_t(1));
        QCOMPARE(bed_->dialogs.calls[0].kind, dialogs::Kind::Warning);
        QCOMPARE(bed_->dialogs.calls[0].text,
                 QStringLiteral("Sélectionne au moins un type de caractère."));
        QCOMPARE(result_of(&tool)->text(), before);
        QCOMPARE(load_history().size(), size_t(1));
    }

    // `length` is the number of characters drawn and `shown` is what the field reads afterwards.
    // They differ for 12.9, which is cut to 12 while the text stays as typed; a value out of range
    // is replaced in the field too, as 0 becomes 8 and 1e12 becomes 128.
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
        PasswordTool tool(&bed_->master);
        // Emptied first, since the field opens with a length in it and the typed keys would be
        // added to that text.
        length_of(&tool)->set_text(QString());
        QTest::keyClicks(length_of(&tool), typed);
        QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("generate")),
                          Qt::LeftButton);
        QCOMPARE(result_of(&tool)->text().size(), length);
        QCOMPARE(length_of(&tool)->text(), shown);
        QCOMPARE(last_detail(), QStringLiteral("Mot de passe de %1 caractères généré").arg(length));
    }

    // Unlike a number out of range, a text that is no number has no nearest valid length. The
    // press then does nothing at all: no draw, no entry, no dialog.
    void length_that_is_no_number_stops_quietly()
    {
        PasswordTool tool(&bed_->master);
        const QString before = result_of(&tool)->text();
        length_of(&tool)->set_text(QStringLiteral("douze"));
        QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("generate")),
                          Qt::LeftButton);
        QCOMPARE(result_of(&tool)->text(), before);
        QCOMPARE(load_history().size(), size_t(1));
        QVERIFY(bed_->dialogs.calls.empty());
    }

    // Starts one step from each limit and presses twice, so that the second press meets the limit:
    // 9 goes to 8 and stays there, 127 goes to 128 and stays there.
    void arrows_stay_within_8_to_128()
    {
        PasswordTool tool(&bed_->master);
        length_of(&tool)->set_value(9);
        QTest::keyClick(length_of(&tool), Qt::Key_Down);
        QTest::keyClick(length_of(&tool), Qt::Key_Down);
        QCOMPARE(length_of(&tool)->value(), std::optional<std::int64_t>(8));
        length_of(&tool)->set_value(127);
        QTest::keyClick(length_of(&tool), Qt::Key_Up);
        QTest::keyClick(length_of(&tool), Qt::Key_Up);
        QCOMPARE(length_of(&tool)->value(), std::optional<std::int64_t>(128));
    }

    // Copying reads the field at the moment of the press, not the password remembered from the
    // last draw, so an edit made by hand is what reaches the clipboard.
    void copy_takes_the_field_as_edited()
    {
        PasswordTool tool(&bed_->master);
        result_of(&tool)->setText(QStringLiteral("edited by hand"));
        QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("copy")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("edited by hand"));
        QCOMPARE(bed_->dialogs.calls.size(), size_t(1));
        QCOMPARE(bed_->dialogs.calls[0].kind, dialogs::Kind::Information);
        QCOMPARE(bed_->dialogs.calls[0].text, QStringLiteral("Mot de passe copié."));
        QCOMPARE(load_history().size(), size_t(1)); // copying records nothing
    }

    // Entropy is length times the base-2 logarithm of the alphabet size. Powers of two hit the
    // limits exactly: 32 characters give 5 bits each, so 10 of them make 50.0. The lower limit
    // belongs to the stronger class: 50 is already "moyenne", 80 "forte" and 128 "très forte".
    void entropy_thresholds_data()
    {
        QTest::addColumn<int>("alphabet_size");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("text");
        QTest::addRow("49 bits") << 2 << 49 << QStringLiteral("Entropie : 49.0 bits (faible)");
        QTest::addRow("exactly 50") << 32 << 10 << QStringLiteral("Entropie : 50.0 bits (moyenne)");
        QTest::addRow("just under 80")
            << 2 << 79 << QStringLiteral("Entropie : 79.0 bits (moyenne)");
        QTest::addRow("exactly 80") << 16 << 20 << QStringLiteral("Entropie : 80.0 bits (forte)");
        QTest::addRow("just under 128")
            << 2 << 127 << QStringLiteral("Entropie : 127.0 bits (forte)");
        QTest::addRow("exactly 128")
            << 16 << 32 << QStringLiteral("Entropie : 128.0 bits (très forte)");
        QTest::addRow("all classes, 20")
            << 75 << 20 << QStringLiteral("Entropie : 124.6 bits (forte)");
        QTest::addRow("digits, 8") << 10 << 8 << QStringLiteral("Entropie : 26.6 bits (faible)");
        QTest::addRow("all classes, 8")
            << 75 << 8 << QStringLiteral("Entropie : 49.8 bits (faible)");
        // 7 × log2(141) is about 49.98, printed as 50.0. The class must agree with the printed
        // figure, so it is "moyenne" and not "faible", which the unrounded value would give.
        QTest::addRow("49.98 shows as 50.0")
            << 141 << 7 << QStringLiteral("Entropie : 50.0 bits (moyenne)");
        // An empty alphabet has no logarithm to take, so the text is empty instead of a
        // meaningless figure.
        QTest::addRow("empty alphabet") << 0 << 20 << QString();
    }

    void entropy_thresholds()
    {
        QFETCH(int, alphabet_size);
        QFETCH(int, length);
        QFETCH(QString, text);
        QCOMPARE(password::entropy_text(alphabet_size, length), text);
    }

    // One window goes through a chain of changes, and each expected figure rests on the settings
    // left by the steps before it. No draw is needed for the label to follow: it is recomputed as
    // the length or a box changes.
    void entropy_follows_the_settings()
    {
        PasswordTool tool(&bed_->master);
        const auto *entropy = tool.findChild<QLabel *>(QStringLiteral("entropy"));
        QCOMPARE(entropy->text(), QStringLiteral("Entropie : 124.6 bits (forte)"));
        length_of(&tool)->set_text(QString());
        QTest::keyClicks(length_of(&tool), QStringLiteral("8"));
        QCOMPARE(entropy->text(), QStringLiteral("Entropie : 49.8 bits (faible)"));
        // One arrow press takes the length from 8 to 9, and 9 × log2(75) gives 56.1.
        QTest::keyClick(length_of(&tool), Qt::Key_Up);
        QCOMPARE(entropy->text(), QStringLiteral("Entropie : 56.1 bits (moyenne)"));
        QTest::mouseClick(child<QCheckBox>(&tool, "exclude_ambiguous"), Qt::LeftButton, {},
                          QPoint(5, child<QCheckBox>(&tool, "exclude_ambiguous")->height() / 2));
        QVERIFY(child<QCheckBox>(&tool, "exclude_ambiguous")->isChecked());
        QCOMPARE(entropy->text(), QStringLiteral("Entropie : 54.2 bits (moyenne)")); // 65 chars
        for (QCheckBox *box :
             {child<QCheckBox>(&tool, "upper"), child<QCheckBox>(&tool, "lower"),
              child<QCheckBox>(&tool, "digits"), child<QCheckBox>(&tool, "symbols")})
            box->setChecked(false);
        QCOMPARE(entropy->text(), QString());
        // The exclusion is still ticked, so digits alone leave six characters, and 9 × log2(6)
        // gives 23.3.
        child<QCheckBox>(&tool, "digits")->setChecked(true);
        QCOMPARE(entropy->text(), QStringLiteral("Entropie : 23.3 bits (faible)")); // 234579
        length_of(&tool)->set_text(QStringLiteral("douze"));
        QCOMPARE(entropy->text(), QString());
        length_of(&tool)->set_text(QStringLiteral("12"));
        // Once the field is edited, the settings no longer describe how its content was made, so
        // the figure gives way to a dash. The next draw brings it back: 12 × log2(6) is 31.0.
        QTest::keyClicks(result_of(&tool), QStringLiteral("x"));
        QCOMPARE(entropy->text(), QStringLiteral("Entropie : — (mot de passe modifié)"));
        QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("generate")),
                          Qt::LeftButton);
        QCOMPARE(entropy->text(), QStringLiteral("Entropie : 31.0 bits (faible)"));
    }

    // The fifth option removes ten look-alikes from the 75 characters: four capitals, two small
    // letters and four digits, leaving 65. The symbols are untouched. The window must offer this
    // choice unticked and apply it to real draws.
    void ambiguous_characters_are_left_out()
    {
        QCOMPARE(
            password::alphabet({true, true, true, true, true}),
            QStringLiteral("ACDEFHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz234579!@#$%&*+-_=?."));
        PasswordTool tool(&bed_->master);
        QVERIFY(!child<QCheckBox>(&tool, "exclude_ambiguous")->isChecked());
        QCOMPARE(child<QCheckBox>(&tool, "exclude_ambiguous")->text(),
                 QStringLiteral("Exclure les caractères ambigus"));
        child<QCheckBox>(&tool, "exclude_ambiguous")->setChecked(true);
        // The longest length gives the most evidence per round: 20 rounds of 128 are 2560
        // characters, none of which may be a look-alike.
        length_of(&tool)->set_value(128);
        for (int round = 0; round < 20; ++round) {
            QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("generate")),
                              Qt::LeftButton);
            QCOMPARE(result_of(&tool)->text().size(), 128);
            for (QChar c : QStringLiteral("Il1Oo0B8G6"))
                QVERIFY2(!result_of(&tool)->text().contains(c),
                         qPrintable(result_of(&tool)->text()));
        }
    }

    // The system is passed as an argument, so both lists are checked wherever the tests run. The
    // order of the types counts, because the lists are compared item by item.
    void secret_clipboard_formats_data()
    {
        QTest::addColumn<platform::Os>("os");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QByteArray>("value");
        QTest::addRow("Windows")
            << platform::Os::Windows
            << QStringList{QStringLiteral("application/x-qt-windows-mime;value="
                                          "\"ExcludeClipboardContentFromMonitorProcessing\""),
                           QStringLiteral(
                               "application/"
                               "x-qt-windows-mime;value=\"CanIncludeInClipboardHistory\""),
                           QStringLiteral(
                               "application/x-qt-windows-mime;value=\"CanUploadToCloudClipboard\"")}
            << QByteArray(4, '\0');
        QTest::addRow("Linux") << platform::Os::Other
                               << QStringList{QStringLiteral("x-kde-passwordManagerHint")}
                               << QByteArrayLiteral("secret");
    }

    void secret_clipboard_formats()
    {
        QFETCH(platform::Os, os);
        QFETCH(QStringList, types);
        QFETCH(QByteArray, value);
        QStringList got;
        for (const auto &[type, bytes] : password::secret_clipboard_formats(os)) {
            got << type;
            QCOMPARE(bytes, value);
        }
        QCOMPARE(got, types);
    }

    // A copy carries the password as text together with the formats for the current system. The
    // short lifetime lets the test see the whole course: the note is empty at first, then tells of
    // the clearing once the clipboard is empty.
    void copied_password_is_cleared_later()
    {
        PasswordTool tool(&bed_->master, PasswordTool::Outside{.clipboard_lifetime =
                                                                   std::chrono::milliseconds(50)});
        const QString password = result_of(&tool)->text();
        QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("copy")), Qt::LeftButton);
        // Read straight after the press, before the event loop waits again and gives the timer its
        // chance to clear what is being checked.
        const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(copied->text(), password);
        for (const auto &[type, bytes] : password::secret_clipboard_formats(platform::current_os()))
            QCOMPARE(copied->data(type), bytes);
        const auto *note = tool.findChild<QLabel *>(QStringLiteral("clipboard_note"));
        QCOMPARE(note->text(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(note->text(), QStringLiteral("Presse-papiers effacé."),
                                  test_support::WORKER_WAIT);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // When the timer ends, the tool must notice that the clipboard no longer holds its own copy,
    // leave it alone and keep the note empty.
    void something_else_on_the_clipboard_is_kept()
    {
        PasswordTool tool(&bed_->master, PasswordTool::Outside{.clipboard_lifetime =
                                                                   std::chrono::milliseconds(50)});
        QTest::mouseClick(tool.findChild<QPushButton *>(QStringLiteral("copy")), Qt::LeftButton);
        QGuiApplication::clipboard()->setText(QStringLiteral("copié ailleurs"));
        const auto *timer = tool.findChild<QTimer *>(QStringLiteral("clipboard_timer"));
        QVERIFY(timer->isActive());
        // Waiting for the timer to stop is what gives the next checks their meaning: made any
        // earlier, they would pass simply because nothing had happened yet.
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), test_support::WORKER_WAIT);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copié ailleurs"));
        QCOMPARE(tool.findChild<QLabel *>(QStringLiteral("clipboard_note"))->text(), QString());
    }

    // Closing does at once what the timer would do later, under the same condition: the password
    // is cleared, but a text put there since by something else stays.
    void closing_clears_the_copied_password()
    {
        {
            auto *tool = new PasswordTool(&bed_->master);
            tool->show();
            QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("copy")),
                              Qt::LeftButton);
            QCOMPARE(QGuiApplication::clipboard()->text(), result_of(tool)->text());
            tool->close();
            // No event loop runs between the closing and this check, so the clearing has to happen
            // within close() itself.
            QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        }
        {
            auto *tool = new PasswordTool(&bed_->master);
            tool->show();
            QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("copy")),
                              Qt::LeftButton);
            QGuiApplication::clipboard()->setText(QStringLiteral("autre chose"));
            tool->close();
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("autre chose"));
        }
    }

    // Opening generates at once: without the random source's library, an error names it, the
    // field stays empty and nothing is recorded; "Générer" draws once the library is there.
    void missing_random_library_shows_an_error()
    {
        // Set before the window is built, because the constructor already draws.
        crypto::testing::load_from("libcrypto-absente.so.0");
        PasswordTool tool(&bed_->master);
        // Put back before the first check: a failed QCOMPARE leaves the function at once, and the
        // false name would then remain for the tests that follow.
        crypto::testing::load_from({});
        QCOMPARE(bed_->dialogs.calls.size(), size_t(1));
        QCOMPARE(bed_->dialogs.calls[0].kind, dialogs::Kind::Error);
        QCOMPARE(bed_->dialogs.calls[0].text,
                 QStringLiteral("Erreur : la bibliothèque de chiffrement libcrypto-absente.so.0 "
                                "est introuvable ou ne peut pas être chargée"));
        QCOMPARE(result_of(&tool)->text(), QString());
        QVERIFY(load_history().empty());
        // The same window recovers: the failed load is not remembered, and this draw is the first
        // to be recorded.
        test_support::click(&tool, "generate");
        QCOMPARE(result_of(&tool)->text().size(), 20);
        QCOMPARE(last_detail(), QStringLiteral("Mot de passe de 20 caractères généré"));
    }

    void failed_history_write_keeps_the_password()
    {
        // A folder standing at the history file's path, with something inside it, makes the write
        // fail. The password was drawn all the same and has to stay in the field.
        std::filesystem::create_directories(HISTORY_FILE / "blocked");
        PasswordTool tool(&bed_->master);
        QCOMPARE(result_of(&tool)->text().size(), 20);
    }
};

QTEST_MAIN(TestPasswordTool)
#include "test_password_tool.moc"
