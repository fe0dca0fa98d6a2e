/*
 * Checks the shared helpers for numbers, paths, Unicode text, failure descriptions and shown
 * names, mostly through tables. Qt Test calls a slot named `x_data` first, then runs `x` once for
 * each row, where QFETCH reads the cells by column name; the names and types on both sides must
 * therefore agree. Windows rules are tested on other systems too wherever the helper takes the
 * system or the absolute path as an argument. What needs the real system sits behind _WIN32.
 */
#include "common/failure.h"
#include "common/long_paths.h"
#include "common/paths.h"
#include "common/shown_name.h"
#include "common/unicode_text.h"
#include "common/whole_number.h"
#include "fixtures.h"
#include "unicode_check.h"

#include <QTest>

#include <unicode/uchar.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <system_error>

using platform::Os;
// A table column keeps its cells through Qt's meta-type system, so the types that are not Qt's own
// are declared to it.
Q_DECLARE_METATYPE(std::optional<std::int64_t>)
Q_DECLARE_METATYPE(std::function<void()>)

class TestCommon : public QObject
{
    Q_OBJECT

private slots:
    // An empty optional means that the text is refused; every other row gives the number expected.
    // Refusal is for texts that are not a number at all, while a number too large for 64 bits is
    // clamped instead.
    void whole_number_data()
    {
        using N = std::optional<std::int64_t>;
        constexpr auto max = std::numeric_limits<std::int64_t>::max();
        constexpr auto min = std::numeric_limits<std::int64_t>::min();
        QTest::addColumn<QString>("text");
        QTest::addColumn<N>("value");
        QTest::addRow("plain") << QStringLiteral("30") << N(30);
        QTest::addRow("spaces and sign") << QStringLiteral("  +12 ") << N(12);
        // U+00A0 and U+3000 are spaces outside ASCII, so trimming must follow Unicode and not only
        // the ASCII blanks.
        QTest::addRow("no-break space around") << QStringLiteral("\u00A07\u3000") << N(7);
        QTest::addRow("fraction cut toward zero") << QStringLiteral("7.9") << N(7);
        // Toward zero, not down: rounding down would give -3.
        QTest::addRow("negative fraction toward zero") << QStringLiteral("-2.5") << N(-2);
        // Digits on one side of the point are enough, here after it and in the next row before it;
        // the point alone is refused further down.
        QTest::addRow("leading point") << QStringLiteral(".5") << N(0);
        QTest::addRow("trailing point") << QStringLiteral("5.") << N(5);
        QTest::addRow("exponent") << QStringLiteral("1e3") << N(1000);
        // The exponent applies before the cut: 2500E-3 is 2.5, which gives 2. Cutting each part by
        // itself could not give that.
        QTest::addRow("negative exponent") << QStringLiteral("2500E-3") << N(2);
        QTest::addRow("negative zero") << QStringLiteral("-0") << N(0);
        // 250000 comes back unchanged: the parser knows no limit narrower than 64 bits.
        QTest::addRow("beyond range") << QStringLiteral("250000") << N(250000);
        QTest::addRow("negative") << QStringLiteral("-3") << N(-3);
        QTest::addRow("saturates up") << QStringLiteral("99999999999999999999999") << N(max);
        // 1e400 is beyond even a double, yet the text is a valid number, so it ends at the
        // smallest value rather than being refused.
        QTest::addRow("saturates down") << QStringLiteral("-1e400") << N(min);
        // Exactly the largest value, the last one that needs no clamping.
        QTest::addRow("exact limit") << QStringLiteral("9223372036854775807") << N(max);
        // The exponent itself does not fit in 64 bits, so it cannot simply be read into an
        // integer; the value is still a number, and so small that it is cut to 0.
        QTest::addRow("huge negative exponent")
            << QStringLiteral("5e-99999999999999999999") << N(0);
        QTest::addRow("empty") << QString() << N();
        QTest::addRow("blank") << QStringLiteral("   ") << N();
        QTest::addRow("letters") << QStringLiteral("abc") << N();
        QTest::addRow("number then text") << QStringLiteral("12a") << N();
        QTest::addRow("inf") << QStringLiteral("inf") << N();
        QTest::addRow("nan") << QStringLiteral("nan") << N();
        QTest::addRow("lone sign") << QStringLiteral("-") << N();
        QTest::addRow("lone point") << QStringLiteral(".") << N();
        QTest::addRow("inner space") << QStringLiteral("1 2") << N();
        // U+0663 is a decimal digit in Unicode, but only 0 to 9 are accepted.
        QTest::addRow("non-ASCII digits") << QStringLiteral("\u0663") << N();
    }

    void whole_number()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<std::int64_t>, value);
        QCOMPARE(parse_whole_number(text), value);
    }

    // The last component ignores a separator at the end and is empty when nothing but a root or a
    // drive is left. The system passed in decides whether a backslash separates names and whether
    // "C:" is a drive.
    void last_component_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Os>("os");
        QTest::addColumn<QString>("last");
        QTest::addRow("plain") << QStringLiteral("/home/a/photos") << Os::Other
                               << QStringLiteral("photos");
        QTest::addRow("trailing separator")
            << QStringLiteral("/home/a/photos/") << Os::Other << QStringLiteral("photos");
        QTest::addRow("relative") << QStringLiteral("docs") << Os::Other << QStringLiteral("docs");
        QTest::addRow("root") << QStringLiteral("/") << Os::Other << QString();
        QTest::addRow("empty") << QString() << Os::Other << QString();
        // In the source "a\\b" is three characters. Outside Windows the backslash is an ordinary
        // character of a file name, so the whole text is one component.
        QTest::addRow("backslash is a name elsewhere")
            << QStringLiteral("a\\b") << Os::Other << QStringLiteral("a\\b");
        QTest::addRow("Windows backslashes")
            << QStringLiteral("C:\\Users\\x\\") << Os::Windows << QStringLiteral("x");
        QTest::addRow("Windows drive root") << QStringLiteral("C:\\") << Os::Windows << QString();
        QTest::addRow("Windows drive") << QStringLiteral("D:") << Os::Windows << QString();
    }

    void last_component()
    {
        QFETCH(QString, typed);
        QFETCH(Os, os);
        QFETCH(QString, last);
        QCOMPARE(paths::last_component(typed, os), last);
    }

    void same_path_text()
    {
        // Case is ignored for Windows only; the same difference in the next check makes two
        // distinct paths elsewhere.
        QVERIFY(paths::same_path_text(QStringLiteral("C:\\Photos\\A.JPG"),
                                      QStringLiteral("c:\\photos\\a.jpg"), Os::Windows));
        QVERIFY(!paths::same_path_text(QStringLiteral("/p/A.JPG"), QStringLiteral("/p/a.jpg"),
                                       Os::Other));
        // Full lower-case mapping: İ lowers to i + combining dot.
        QVERIFY(paths::same_path_text(QStringLiteral("\u0130"), QStringLiteral("i\u0307"),
                                      Os::Windows));
    }

    void extended_length_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extended");
        QTest::addRow("drive") << QStringLiteral("C:\\a\\b.txt")
                               << QStringLiteral("\\\\?\\C:\\a\\b.txt");
        QTest::addRow("forward slashes")
            << QStringLiteral("C:/a/b") << QStringLiteral("\\\\?\\C:\\a\\b");
        // "." is dropped, ".." takes "b" away and the last separator goes, which leaves C:\a\c.
        QTest::addRow("dot parts resolved")
            << QStringLiteral("C:\\a\\.\\b\\..\\c\\") << QStringLiteral("\\\\?\\C:\\a\\c");
        QTest::addRow("no climbing above the drive")
            << QStringLiteral("C:\\..\\x") << QStringLiteral("\\\\?\\C:\\x");
        // The separator after a drive's colon stays, since "d:" alone would not name the root, and
        // the letter keeps its case.
        QTest::addRow("drive root") << QStringLiteral("d:\\") << QStringLiteral("\\\\?\\d:\\");
        // Server and share together act as the root: both ".." have nothing left to remove, so
        // "partage" stays and only d\f follows.
        QTest::addRow("server share") << QStringLiteral("\\\\srv\\partage\\..\\..\\d\\f")
                                      << QStringLiteral("\\\\?\\UNC\\srv\\partage\\d\\f");
        // A path that already has the prefix is taken literally, ".." included.
        QTest::addRow("already extended")
            << QStringLiteral("\\\\?\\C:\\a\\..\\b") << QStringLiteral("\\\\?\\C:\\a\\..\\b");
        QTest::addRow("device") << QStringLiteral("\\\\.\\COM1") << QStringLiteral("\\\\.\\COM1");
        QTest::addRow("relative") << QStringLiteral("a\\b") << QStringLiteral("a\\b");
        // Without a separator after the colon, the path depends on the current folder of drive C,
        // which the text does not tell.
        QTest::addRow("drive-relative") << QStringLiteral("C:a") << QStringLiteral("C:a");
        QTest::addRow("server alone") << QStringLiteral("\\\\srv") << QStringLiteral("\\\\srv");
    }
    void extended_length()
    {
        QFETCH(QString, path);
        QFETCH(QString, extended);
        QCOMPARE(paths::extended_length(path), extended);
    }

    // "path" is what the caller holds, "absolute" the same path made full, and "given" what is
    // handed to the system. Passing the absolute form in keeps these rows independent of the
    // working folder.
    void windows_system_path_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("absolute");
        QTest::addColumn<QString>("given");
        const QString folder = QStringLiteral("C:\\") + QString(20, u'd');
        QString deep = QStringLiteral("x");
        // Each turn adds 8 characters to the first one, so the loop ends at 241. That is below the
        // limit, but with the 23 characters of the folder and a separator the absolute form has
        // 265.
        while (deep.size() < 240)
            deep.prepend(QStringLiteral("dossier\\"));
        const QString long_form = QStringLiteral("\\\\?\\") + folder + u'\\' + deep;
        QTest::addRow("short") << QStringLiteral("C:\\a\\x") << QStringLiteral("C:\\a\\x")
                               << QStringLiteral("C:\\a\\x");
        // A short path is passed on as typed, still relative; it is not replaced by its absolute
        // form.
        QTest::addRow("relative, short once absolute")
            << QStringLiteral("a\\x") << QStringLiteral("C:\\a\\x") << QStringLiteral("a\\x");
        QTest::addRow("relative, past the limit once absolute")
            << deep << folder + u'\\' + deep << long_form;
        QTest::addRow("past the limit")
            << folder + u'\\' + deep << folder + u'\\' + deep << long_form;
        // 3 characters of drive and 244 letters make 247, the longest path left alone. One more
        // letter makes 248, and the prefix appears.
        const QString below = QStringLiteral("C:\\") + QString(244, u'a');
        QTest::addRow("247 characters") << below << below << below;
        QTest::addRow("248 characters")
            << below + u'b' << below + u'b' << QStringLiteral("\\\\?\\") + below + u'b';
    }

    // Decided on the absolute form, which is what the system sees.
    void windows_system_path()
    {
        QFETCH(QString, path);
        QFETCH(QString, absolute);
        QFETCH(QString, given);
        QCOMPARE(paths::windows_system_path(path, absolute), given);
    }

    void system_path_past_the_limit()
    {
        namespace fs = std::filesystem;
        // From the root of the working folder's drive: the lengths are the test's own, wherever
        // the build lies.
        const fs::path root = fs::current_path().root_path();
        const fs::path shortish = root / "x";
        QCOMPARE(paths::system_path(shortish), shortish);
        fs::path deep = root;
        // 300 characters are well past the limit of 248 seen in windows_system_path_data, whatever
        // the root adds.
        while (deep.native().size() < 300)
            deep /= "dossier";
#ifdef _WIN32
        const QString expected = paths::extended_length(QString::fromStdWString(deep.native()));
        QVERIFY(expected.startsWith(QStringLiteral("\\\\?\\")));
        QCOMPARE(QString::fromStdWString(paths::system_path(deep).native()), expected);
        // Below the limit as given, past it once made absolute, from any working folder.
        fs::path relative = "dossier";
        // Starting from 7 characters and adding 8 a turn, the loop stops at 247. The path is thus
        // below the limit by itself, and even a working folder as short as "C:\" brings the
        // absolute form to 250.
        while (relative.native().size() < 240)
            relative /= "dossier";
        QVERIFY(relative.native().size() < 248);
        QCOMPARE(QString::fromStdWString(paths::system_path(relative).native()),
                 paths::extended_length(QString::fromStdWString(fs::absolute(relative).native())));
#else
        // Other systems get the path unchanged, however long it is.
        QCOMPARE(paths::system_path(deep), deep);
#endif
    }

    void field_paths()
    {
        namespace fs = std::filesystem;
        // An empty field stands for the working folder, which is why it counts as a folder and not
        // as a file in the next two checks.
        QCOMPARE(paths::field_path(QString()), fs::path("."));
        QVERIFY(paths::is_folder(paths::field_path(QString())));
        QVERIFY(!paths::is_regular_file(paths::field_path(QString())));
        // A relative text is completed from the working folder; an absolute one, checked below, is
        // kept.
        QCOMPARE(paths::field_path(QStringLiteral("sub/x")), fs::current_path() / "sub/x");
#ifdef _WIN32
        QCOMPARE(paths::field_path(QStringLiteral("C:\\abs")), fs::path(L"C:\\abs"));
#else
        QCOMPARE(paths::field_path(QStringLiteral("/abs")), fs::path("/abs"));
#endif
        // Absurd texts are simply no file, never an exception.
        QVERIFY(!paths::is_regular_file(paths::field_path(QString(5000, u'a'))));
        // The text is "a", a NUL and "b". A call that takes a C string would see only "a".
        QVERIFY(!paths::is_folder(
            paths::field_path(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))));
    }

#ifndef _WIN32
    // Windows names are UTF-16: there is no byte sequence to replace.
    void display_replaces_invalid_utf8()
    {
        // C3 A9 is valid UTF-8 for "é" and passes. The byte FF in the next check can never occur
        // in UTF-8, so it alone becomes U+FFFD and the "y" after it is kept.
        QCOMPARE(paths::display(std::filesystem::path("/tmp/caf\xC3\xA9")),
                 QStringLiteral("/tmp/café"));
        QCOMPARE(paths::display(std::filesystem::path("/tmp/x\xFFy")),
                 QStringLiteral("/tmp/x\uFFFDy"));
    }
#endif

    void code_point_order()
    {
        // U+10400 is above U+FF01 by code point, below it by UTF-16 unit.
        const QString high = QString::fromUcs4(U"\U00010400");
        // In UTF-16 the first character begins with the unit D801, which is less than FF01;
        // comparing unit by unit would give the opposite order.
        QCOMPARE(unicode::compare_code_points(high, QStringLiteral("\uFF01")), 1);
        QCOMPARE(unicode::compare_code_points(QStringLiteral("a"), QStringLiteral("a")), 0);
        QCOMPARE(unicode::full_lower(QStringLiteral("STRASSE \u0130")),
                 QStringLiteral("strasse i\u0307"));
    }

    // A capital sigma lowers to "ς" when a cased letter comes before it and none follows, and to
    // "σ" otherwise. Case-ignorable characters, such as an apostrophe or a combining accent, are
    // skipped when looking either way. Title case keeps a capital sigma where a word starts, and
    // applies the same rule to the others.
    void final_sigma_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("title");

        // With no letter before it the sigma is not final, even though it ends the text.
        QTest::addRow("alone") << u"Σ"_qs << u"σ"_qs << u"Σ"_qs;
        QTest::addRow("word end") << u"ΑΣ"_qs << u"ας"_qs << u"Ας"_qs;
        QTest::addRow("inside") << u"ΑΣΑ"_qs << u"ασα"_qs << u"Ασα"_qs;
        QTest::addRow("before a space") << u"ΑΣ Α"_qs << u"ας α"_qs << u"Ας Α"_qs;
        // The two columns treat the apostrophe differently. Lowering looks past it, finds the
        // first letter and makes the sigma final, whereas title case starts a new word after it
        // and keeps the capital.
        QTest::addRow("after an apostrophe") << u"Α'Σ"_qs << u"α'ς"_qs << u"Α'Σ"_qs;
        QTest::addRow("after a letter and an apostrophe") << u"ΑΑ'Σ"_qs << u"αα'ς"_qs << u"Αα'Σ"_qs;
        // Looking past the apostrophe finds a letter after the sigma, so it is not final.
        QTest::addRow("before an apostrophe and a letter")
            << u"ΑΣ'Α"_qs << u"ασ'α"_qs << u"Ασ'Α"_qs;
        QTest::addRow("before a full stop") << u"ΑΣ."_qs << u"ας."_qs << u"Ας."_qs;
        // A digit is neither cased nor skipped, so the search backwards stops there without a
        // letter.
        QTest::addRow("after a digit") << u"1Σ"_qs << u"1σ"_qs << u"1Σ"_qs;
        QTest::addRow("combining acute then end")
            << u"ΑΣ\u0301"_qs << u"ας\u0301"_qs << u"Ας\u0301"_qs;
        // The accent is skipped when lowering, but as an uncased character it makes title case
        // begin again, hence the capital sigma.
        QTest::addRow("after a combining acute")
            << u"Α\u0301Σ"_qs << u"α\u0301ς"_qs << u"Α\u0301Σ"_qs;
        // U+02B0 is both cased and case-ignorable: it counts as the cased character on either side.
        QTest::addRow("modifier letter before") << u"\u02B0Σ"_qs << u"\u02B0ς"_qs << u"\u02B0ς"_qs;
        QTest::addRow("modifier letter after")
            << u"ΑΣ\u02B0"_qs << u"ασ\u02B0"_qs << u"Ασ\u02B0"_qs;
        // The letter after the sigma takes two UTF-16 units, so the search must read whole code
        // points: a lone surrogate has no case.
        QTest::addRow("deseret after")
            << u"ΑΣ\U00010400"_qs << u"ασ\U00010428"_qs << u"Ασ\U00010428"_qs;
    }

    void final_sigma()
    {
        QFETCH(QString, input);
        QFETCH(QString, lower);
        QFETCH(QString, title);
        QCOMPARE(hex(unicode::to_lower(input)), hex(lower));
        QCOMPARE(hex(unicode::to_title(input)), hex(title));
    }

    // The whole code space is compared with ICU's White_Space property plus U+001C to U+001F, so
    // both a missing and an extra character fail, with the code point named.
    void whitespace_is_white_space_plus_separators()
    {
        int count = 0;
        for (char32_t c = 0; c < 0x110000; ++c) {
            const bool expected = u_isUWhiteSpace(UChar32(c)) || (c >= 0x1C && c <= 0x1F);
            if (unicode::is_whitespace(c) != expected)
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(uint(c), 4, 16, QChar(u'0'))));
            count += expected;
        }
        // 25 characters have the White_Space property and the four separators make 29. The count
        // comes from the expected side, so it also pins what ICU answers.
        QCOMPARE(count, 29);
        // U+200B is called a zero width space but lacks the White_Space property.
        QVERIFY(!unicode::is_whitespace(0x200B));
    }

    void expansions_grow_the_result()
    {
        // Each of these maps to three characters: the result is far longer than the text.
        const QString text = u"ßﬃΐ"_qs.repeated(5000);
        QCOMPARE(unicode::to_upper(text), icu_map(u_strToUpper, text));
        // The three characters become 2, 3 and 3 in upper case, so 15000 characters grow to 40000.
        // A buffer sized from the input would be too short.
        QCOMPARE(unicode::to_upper(text).size(), 8 * 5000);
        // The text has no break, so it is a single word: only the first "ß" changes, to "Ss", and
        // everything after it is already lower case.
        QCOMPARE(unicode::to_title(text), u"Ssﬃΐ"_qs + u"ßﬃΐ"_qs.repeated(4999));
        // Here each space starts a new word, so every ligature opens into "Ffi" and the growth
        // happens all along the text.
        QCOMPARE(unicode::to_title(u" ﬃ"_qs.repeated(5000)), u" Ffi"_qs.repeated(5000));
    }

    // One description of a failure for the user. On Windows an error carrying a Windows code
    // is told in the system's own words (here a French system through the seam), with its paths.
    void describe_data()
    {
        // Rows hold functions that throw rather than exceptions, so one column can carry any
        // thrown type, even an int.
        QTest::addColumn<std::function<void()>>("thrower");
        QTest::addColumn<platform::Os>("os");
        QTest::addColumn<QString>("text");
        const auto windows = platform::Os::Windows;
        // The expected text has the message for code 2 and the path in brackets; the English
        // "cannot get file size" must not show.
        QTest::addRow("file error on Windows") << std::function<void()>([] {
            throw std::filesystem::filesystem_error(
                "cannot get file size", paths::from_text(QStringLiteral("C:\\d\\été.txt")),
                std::error_code(2, std::system_category()));
        }) << windows << QStringLiteral("Le fichier spécifié est introuvable. [C:\\d\\été.txt]");
        QTest::addRow("two paths on Windows") << std::function<void()>([] {
            throw std::filesystem::filesystem_error(
                "cannot rename", paths::from_text(QStringLiteral("a")),
                paths::from_text(QStringLiteral("b")), std::error_code(5, std::system_category()));
        }) << windows << QStringLiteral("Accès refusé. [a] [b]");
        QTest::addRow("system error on Windows") << std::function<void()>([] {
            throw std::system_error(std::error_code(5, std::system_category()));
        }) << windows << QStringLiteral("Accès refusé.");
        // A runtime_error carries no system code, so its own text is shown, on Windows as
        // elsewhere.
        QTest::addRow("our own text on Windows") << std::function<void()>([] {
            throw std::runtime_error("Le fichier est utilisé par une autre copie.");
        }) << windows << QStringLiteral("Le fichier est utilisé par une autre copie.");
        QTest::addRow("our own text elsewhere")
            << std::function<void()>([] { throw std::runtime_error("Chemin trop long : é"); })
            << platform::Os::Other << QStringLiteral("Chemin trop long : é");
        // The standard text of bad_alloc is not meant for the user, so a fixed sentence replaces
        // it.
        QTest::addRow("no memory") << std::function<void()>([] { throw std::bad_alloc(); })
                                   << windows << QStringLiteral("mémoire insuffisante");
        // An int has no what() to read, which leaves only the general sentence.
        QTest::addRow("not an exception")
            << std::function<void()>([] { throw 42; }) << platform::Os::Other
            << QStringLiteral("erreur inattendue");
    }
    void describe()
    {
        QFETCH(std::function<void()>, thrower);
        QFETCH(platform::Os, os);
        QFETCH(QString, text);
        // Replaces the system's message lookup, so that the expected texts do not depend on the
        // language of the machine. Only codes 2 and 5 are used by the rows; another code gets an
        // empty text.
        const failure::SystemMessages french = [](int code) {
            switch (code) {
            case 2:
                return QStringLiteral("Le fichier spécifié est introuvable.");
            case 5:
                return QStringLiteral("Accès refusé.");
            }
            return QString();
        };
        std::exception_ptr caught;
        try {
            thrower();
        } catch (...) {
            caught = std::current_exception();
        }
        QCOMPARE(failure::describe(caught, os, french), text);
    }

    // What a name shows: every byte and character accounted for, nothing that can break a line
    // or turn the text around.
    void shown_bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addRow("plain") << QByteArray("photo.jpg") << QStringLiteral("photo.jpg");
        QTest::addRow("accented UTF-8") << QByteArray("caf\xc3\xa9") << QStringLiteral("café");
        // E9 would open a three-byte sequence in UTF-8, but nothing follows, so the byte is shown
        // by its value.
        QTest::addRow("Latin-1 byte") << QByteArray("caf\xe9") << QStringLiteral("caf\\xE9");
        QTest::addRow("stray continuation") << QByteArray("a\x80z") << QStringLiteral("a\\x80z");
        // C0 AF is a two-byte spelling of "/", which UTF-8 forbids. Decoding it would show a
        // separator that the name does not hold, so each byte is shown separately.
        QTest::addRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xC0\\xAF");
        // These bytes would decode to the surrogate U+D800, which valid UTF-8 cannot contain.
        QTest::addRow("encoded surrogate")
            << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80");
        QTest::addRow("cut short") << QByteArray("x\xe2\x82") << QStringLiteral("x\\xE2\\x82");
        QTest::addRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral("😀");
        QTest::addRow("line feed") << QByteArray("a\nb") << QStringLiteral("a\\nb");
        QTest::addRow("carriage return") << QByteArray("a\r") << QStringLiteral("a\\r");
        // Only line feed and carriage return have a short form; a tab and the other controls are
        // shown by code point.
        QTest::addRow("tab") << QByteArray("a\tb") << QStringLiteral("a⟨U+0009⟩b");
        QTest::addRow("escape and delete")
            << QByteArray("\x1b\x7f") << QStringLiteral("⟨U+001B⟩⟨U+007F⟩");
        QTest::addRow("C1 control") << QByteArray("\xc2\x85") << QStringLiteral("⟨U+0085⟩");
        // The literal is split because a hexadecimal escape runs on as long as hex digits follow:
        // joined, it would take in the "f" and "d" of "fdp".
        QTest::addRow("right-to-left override") << QByteArray("facture\xe2\x80\xae"
                                                              "fdp.exe")
                                                << QStringLiteral("facture⟨U+202E⟩fdp.exe");
        QTest::addRow("isolates") << QByteArray("\xe2\x81\xa6\xe2\x81\xa9")
                                  << QStringLiteral("⟨U+2066⟩⟨U+2069⟩");
        QTest::addRow("marks") << QByteArray("\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c")
                               << QStringLiteral("⟨U+200E⟩⟨U+200F⟩⟨U+061C⟩");
        // Letters written from right to left are ordinary text; only the invisible characters that
        // steer direction are replaced.
        QTest::addRow("Hebrew stays")
            << QByteArray("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d") << QStringLiteral("שלום");
        QTest::addRow("backslash stays") << QByteArray("a\\n") << QStringLiteral("a\\n");
    }
    void shown_bytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QCOMPARE(shown::name(std::string_view(bytes.constData(), std::size_t(bytes.size()))),
                 shown);
    }

    // The same rules for UTF-16 text, where the invalid case is a surrogate without its partner.
    // It is shown by its code, while a proper pair stays one character.
    void shown_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addRow("unpaired high")
            << QString(QChar(0xD800)) + QStringLiteral("x") << QStringLiteral("⟨U+D800⟩x");
        QTest::addRow("unpaired low at end")
            << QStringLiteral("x") + QString(QChar(0xDC01)) << QStringLiteral("x⟨U+DC01⟩");
        QTest::addRow("pair kept") << QStringLiteral("😀") << QStringLiteral("😀");
        QTest::addRow("line break") << QStringLiteral("a\nb\r") << QStringLiteral("a\\nb\\r");
        QTest::addRow("override") << QStringLiteral("x\u202Ey") << QStringLiteral("x⟨U+202E⟩y");
    }
    void shown_text()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(shown::name(text), shown);
        // isolated() puts the name between U+2068 and U+2069, so that its direction does not
        // disturb the text around it. As shown::name has replaced any U+2069 within, the name
        // cannot end the isolation early.
        QCOMPARE(shown::isolated(shown), QChar(0x2068) + shown + QChar(0x2069));
    }

#ifdef _WIN32
    // The system's own text, whole: no replacement character where an accent could be.
    void windows_message()
    {
        const QString text = platform::windows_message(ERROR_FILE_NOT_FOUND);
        QVERIFY(!text.isEmpty());
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        // With its default arguments describe() uses the running system, and an error without a
        // path gives the message alone.
        QCOMPARE(failure::describe(std::make_exception_ptr(std::system_error(
                     std::error_code(ERROR_FILE_NOT_FOUND, std::system_category())))),
                 text);
    }
#endif
};

// Runs the slots with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCommon)
#include "test_common.moc"
