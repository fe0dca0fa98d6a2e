/*
 * Checks case mappings, counts and line transformations on Unicode text, from fixed tables and
 * against ICU. For each table, QTest runs the method ending in _data, then calls its namesake once
 * per row, and QFETCH reads the columns back by name. The helpers build strings from raw UTF-16
 * units or code points, which lets the tests cover lone surrogates and the whole code point range.
 * The tests share no state, so none depends on another having run.
 */
#include "common/unicode_text.h"
#include "tools/text/more_transforms.h"
#include "tools/text/text_transforms.h"
#include "unicode_check.h"

#include <QTest>

#include <unicode/uchar.h>

#include <functional>

namespace {

// The units are copied as they are, with no decoding, so unpaired surrogates survive; the copy
// also outlives the list.
QString units(std::initializer_list<char16_t> list)
{
    return QString(reinterpret_cast<const QChar *>(std::data(list)), qsizetype(list.size()));
}

// QString::fromUcs4 would drop U+FEFF as a byte-order mark.
QString code_point(char32_t c)
{
    if (QChar::requiresSurrogates(c))
        return units({QChar::highSurrogate(c), QChar::lowSurrogate(c)});
    return units({char16_t(c)});
}

// Every code point except the surrogates, each followed by a space, so that no character has
// a cased neighbour.
QString every_code_point()
{
    QString all;
    // At most two units and a space for each code point, so the string does not grow again.
    all.reserve(0x110000 * 3);
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        all += code_point(c);
        all += u' ';
    }
    return all;
}

} // namespace

class TestTextTransforms : public QObject
{
    Q_OBJECT

private slots:
    void transformations_data();
    void transformations();
    void every_code_point_maps_as_icu_does();
    void lone_surrogates_pass_through();
    void more_transformations_data();
    void more_transformations();
};

void TestTextTransforms::transformations_data()
{
    // Rows stream their values in this column order. Both counts are those of the input, not of a
    // mapped string.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("clean");
    QTest::addColumn<qint64>("characters");
    QTest::addColumn<qint64>("words");

    QTest::addRow("empty") << QString() << QString() << QString() << QString() << QString()
                           << qint64(0) << qint64(0);
    QTest::addRow("sharp s") << u"straße"_qs << u"STRASSE"_qs << u"straße"_qs << u"Straße"_qs
                             << u"straße"_qs << qint64(6) << qint64(1);
    // At the start of a word ß takes its title form Ss, not the SS of upper case.
    QTest::addRow("leading sharp s")
        << u"ßa"_qs << u"SSA"_qs << u"ßa"_qs << u"Ssa"_qs << u"ßa"_qs << qint64(2) << qint64(1);
    QTest::addRow("fi ligature") << u"ﬁn ﬁ"_qs << u"FIN FI"_qs << u"ﬁn ﬁ"_qs << u"Fin Fi"_qs
                                 << u"ﬁn ﬁ"_qs << qint64(4) << qint64(2);
    QTest::addRow("capital I with dot")
        << u"İ"_qs << u"İ"_qs << u"i\u0307"_qs << u"İ"_qs << u"İ"_qs << qint64(1) << qint64(1);
    QTest::addRow("greek final sigma")
        << u"ΟΔΟΣ ΟΔΟΣ"_qs << u"ΟΔΟΣ ΟΔΟΣ"_qs << u"οδος οδος"_qs << u"Οδος Οδος"_qs
        << u"ΟΔΟΣ ΟΔΟΣ"_qs << qint64(9) << qint64(2);
    // A sigma becomes ς only at the end of a word with a cased letter before it: the first of ΣΑΣ
    // gives σ, the last ς, and the one alone σ.
    QTest::addRow("greek sigma inside and alone")
        << u"ΣΑΣ Σ"_qs << u"ΣΑΣ Σ"_qs << u"σας σ"_qs << u"Σας Σ"_qs << u"ΣΑΣ Σ"_qs << qint64(5)
        << qint64(2);
    // Title case starts again after the apostrophe, yet the word count splits at white space only,
    // hence one word.
    QTest::addRow("apostrophe") << u"l'été"_qs << u"L'ÉTÉ"_qs << u"l'été"_qs << u"L'Été"_qs
                                << u"l'été"_qs << qint64(5) << qint64(1);
    QTest::addRow("digit") << u"3rd"_qs << u"3RD"_qs << u"3rd"_qs << u"3Rd"_qs << u"3rd"_qs
                           << qint64(3) << qint64(1);
    QTest::addRow("hyphen") << u"hello-WORLD"_qs << u"HELLO-WORLD"_qs << u"hello-world"_qs
                            << u"Hello-World"_qs << u"hello-WORLD"_qs << qint64(11) << qint64(1);
    QTest::addRow("dz digraph") << u"ǆemal ǅ"_qs << u"ǄEMAL Ǆ"_qs << u"ǆemal ǆ"_qs << u"ǅemal ǅ"_qs
                                << u"ǆemal ǅ"_qs << qint64(7) << qint64(2);
    QTest::addRow("n preceded by apostrophe")
        << u"ŉ"_qs << u"ʼN"_qs << u"ŉ"_qs << u"ʼN"_qs << u"ŉ"_qs << qint64(1) << qint64(1);
    QTest::addRow("cyrillic and han")
        << u"ПРИВЕТ мир 漢字"_qs << u"ПРИВЕТ МИР 漢字"_qs << u"привет мир 漢字"_qs
        << u"Привет Мир 漢字"_qs << u"ПРИВЕТ мир 漢字"_qs << qint64(13) << qint64(3);
    QTest::addRow("no-break space") << u"a\u00A0b"_qs << u"A\u00A0B"_qs << u"a\u00A0b"_qs
                                    << u"A\u00A0B"_qs << u"a b"_qs << qint64(3) << qint64(2);
    // Unlike the no-break space above, this one is not white space: cleaning keeps it and it parts
    // no words.
    QTest::addRow("zero width space") << u"a\u200Bb"_qs << u"A\u200BB"_qs << u"a\u200Bb"_qs
                                      << u"A\u200BB"_qs << u"a\u200Bb"_qs << qint64(3) << qint64(1);
    QTest::addRow("cleaning example") << u"  a \n\tb  "_qs << u"  A \n\tB  "_qs << u"  a \n\tb  "_qs
                                      << u"  A \n\tB  "_qs << u"a b"_qs << qint64(9) << qint64(2);
    // CR and LF count as two characters but, as one run of white space, clean to a single space;
    // the trailing U+3000 is trimmed.
    QTest::addRow("line and paragraph separators")
        << u"a\u2028b\u2029c\u0085d\r\ne\u3000"_qs << u"A\u2028B\u2029C\u0085D\r\nE\u3000"_qs
        << u"a\u2028b\u2029c\u0085d\r\ne\u3000"_qs << u"A\u2028B\u2029C\u0085D\r\nE\u3000"_qs
        << u"a b c d e"_qs << qint64(11) << qint64(5);
    QTest::addRow("information separators")
        << u"x\u001Cy\u001Fz"_qs << u"X\u001CY\u001FZ"_qs << u"x\u001Cy\u001Fz"_qs
        << u"X\u001CY\u001FZ"_qs << u"x y z"_qs << qint64(5) << qint64(3);
    // U+10400 and U+10428 are the capital and small Deseret long I; the emoji is not cased.
    QTest::addRow("deseret") << u"\U00010400\U00010428 \U00010428\U00010400"_qs
                             << u"\U00010400\U00010400 \U00010400\U00010400"_qs
                             << u"\U00010428\U00010428 \U00010428\U00010428"_qs
                             << u"\U00010400\U00010428 \U00010400\U00010428"_qs
                             << u"\U00010400\U00010428 \U00010428\U00010400"_qs << qint64(5)
                             << qint64(2);
    // The emoji is two units but one character, which makes 7; being uncased, it leaves the a
    // after it to be capitalised.
    QTest::addRow("emoji") << u" \U0001F600aB\u3000\U0001F600 "_qs
                           << u" \U0001F600AB\u3000\U0001F600 "_qs
                           << u" \U0001F600ab\u3000\U0001F600 "_qs
                           << u" \U0001F600Ab\u3000\U0001F600 "_qs << u"\U0001F600aB \U0001F600"_qs
                           << qint64(7) << qint64(2);
    // The cased letter before the sigma is a surrogate pair: looking back by a single unit would
    // miss it and give σ instead of ς.
    QTest::addRow("sigma after a deseret letter")
        << u"\U00010400Σ"_qs << u"\U00010400Σ"_qs << u"\U00010428ς"_qs << u"\U00010400ς"_qs
        << u"\U00010400Σ"_qs << qint64(2) << qint64(1);
}

void TestTextTransforms::transformations()
{
    QFETCH(QString, input);
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(QString, title);
    QFETCH(QString, clean);
    QFETCH(qint64, characters);
    QFETCH(qint64, words);

    QCOMPARE(hex(unicode::to_upper(input)), hex(upper));
    QCOMPARE(hex(unicode::to_lower(input)), hex(lower));
    QCOMPARE(hex(unicode::to_title(input)), hex(title));
    QCOMPARE(hex(text::clean_spaces(input)), hex(clean));
    QCOMPARE(text::count_characters(input), characters);
    QCOMPARE(text::count_words(input), words);
}

void TestTextTransforms::every_code_point_maps_as_icu_does()
{
    // ICU's whole-string mappings in the root locale are the reference: no character here has a
    // cased neighbour, so ICU's own final sigma handling cannot differ from ours.
    const QString all = every_code_point();
    QCOMPARE(unicode::to_upper(all), icu_map(u_strToUpper, all));
    QCOMPARE(unicode::to_lower(all), icu_map(u_strToLower, all));
    QCOMPARE(
        text::count_characters(all),
        qint64(u_countChar32(reinterpret_cast<const UChar *>(all.utf16()), int32_t(all.size()))));
    // Each code point between spaces is a word by itself, except the 0x800 surrogates left out and
    // the 29 that count as white space: 1112035 words.
    QCOMPARE(text::count_words(all), qint64(0x110000 - 0x800 - 29));
}

void TestTextTransforms::lone_surrogates_pass_through()
{
    // Seven units make six characters, since only the second D801 pairs with the DC00 after it,
    // giving U+10400.
    const QString input = units({0xDC00, u'a', 0xD801, 0xD801, 0xDC00, u'b', 0xD800});
    QCOMPARE(hex(unicode::to_upper(input)),
             hex(units({0xDC00, u'A', 0xD801, 0xD801, 0xDC00, u'B', 0xD800})));
    // The b stays small because it follows the cased U+10400, whereas a follows a lone surrogate,
    // which is uncased and so lets a word start.
    QCOMPARE(hex(unicode::to_title(input)),
             hex(units({0xDC00, u'A', 0xD801, 0xD801, 0xDC00, u'b', 0xD800})));
    QCOMPARE(text::count_characters(input), qint64(6));
    QCOMPARE(text::count_words(input), qint64(1));
}

void TestTextTransforms::more_transformations_data()
{
    QTest::addColumn<QString>("transformation");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");

    const auto row = [](const char *name, const char *transformation, const QString &input,
                        const QString &output) {
        QTest::addRow("%s", name) << QString::fromLatin1(transformation) << input << output;
    };
    row("sentence, marks", "sentence", u"hello WORLD. new ONE? yes! ok… fin"_qs,
        u"Hello world. New one? Yes! Ok… Fin"_qs);
    // A new line starts a sentence, but an apostrophe does not, so été stays small; the
    // indentation is kept.
    row("sentence, lines and apostrophe", "sentence", u"l'ÉTÉ est LÀ\n  deuxième ligne"_qs,
        u"L'été est là\n  Deuxième ligne"_qs);
    // A full stop with no space after it ends no sentence: neither 1.5 nor a.b is split.
    row("sentence, no space after the mark", "sentence", u"version 1.5 ou a.b"_qs,
        u"Version 1.5 ou a.b"_qs);
    row("sentence, punctuation first", "sentence", u"«bonjour» dit-il. «ÇA va»"_qs,
        u"«Bonjour» dit-il. «Ça va»"_qs);
    row("sentence, sharp s and final sigma", "sentence", u"ßA. ΟΔΟΣ"_qs, u"Ssa. Οδος"_qs);
    row("sentence, empty", "sentence", QString(), QString());
    row("camel, separators", "camel", u"Hello world-foo  bar"_qs, u"helloWorldFooBar"_qs);
    // The last capital of a run opens the next word, so HTMLParser splits into HTML and Parser;
    // each line begins again with a small word.
    row("camel, capitals and lines", "camel", u"  l'été arrive\nHTMLParser v2"_qs,
        u"lÉtéArrive\nhtmlParserV2"_qs);
    row("camel, from camel", "camel", u"XMLHttpRequest"_qs, u"xmlHttpRequest"_qs);
    row("camel, beyond U+FFFF", "camel", u"a \U00010428x"_qs, u"a\U00010400x"_qs);
    // Separators at either end of a line give no underscore, and a run of them gives one; the
    // final line break is kept.
    row("snake", "snake", u"Hello World\nhelloWorld HTMLParser\n  a--b  \n"_qs,
        u"hello_world\nhello_world_html_parser\na_b\n"_qs);
    row("snake, accents kept", "snake", u"Crème Brûlée"_qs, u"crème_brûlée"_qs);
    row("kebab", "kebab", u"Hello World 2024\ngetHTTPResponse"_qs,
        u"hello-world-2024\nget-http-response"_qs);
    // ß, Æ and ø have no canonical decomposition into a letter and a mark, so they stay.
    row("accents", "accents", u"Crème brûlée, ÉLÉPHANT, straße, Æ, ñ, ø"_qs,
        u"Creme brulee, ELEPHANT, straße, Æ, n, ø"_qs);
    row("accents, decomposed and Vietnamese", "accents", u"e\u0301 Tiếng Việt \u212B"_qs,
        u"e Tieng Viet A"_qs);
    // Canonical decomposition splits Hangul syllables into jamo, so a result built that way has to
    // be composed again to equal the input.
    row("accents, Hangul recomposed", "accents", u"한국어"_qs, u"한국어"_qs);
    // A, à and a compare equal and keep their input order, as do b and B; the final line break is
    // not sorted as an empty line.
    row("sort, accents and case ignored, stable", "sort", u"b\nA\nà\na\nB\n"_qs,
        u"A\nà\na\nb\nB\n"_qs);
    row("sort, equal keys keep their order", "sort", u"émile\nEmile\nzoé\nÉmile"_qs,
        u"émile\nEmile\nÉmile\nzoé"_qs);
    // The emoji's first unit D83D is below FF5E, so comparing units would put it first; by code
    // point 1F600 comes after.
    row("sort, code points not UTF-16 units", "sort", u"\U0001F600\n\uFF5E"_qs,
        u"\uFF5E\n\U0001F600"_qs);
    row("sort, empty line first", "sort", u"b\n\na"_qs, u"\na\nb"_qs);
    row("unique", "unique", u"a\nb\na\nA\nb\n"_qs, u"a\nb\nA\n"_qs);
    row("unique, empty lines", "unique", u"\nx\n\nx"_qs, u"\nx"_qs);
    row("remove empty lines", "blank", u"a\n\n  \t\u00A0\nb\n\n"_qs, u"a\nb\n"_qs);
    row("remove empty lines, zero width space stays", "blank", u"\u200B\n\n"_qs, u"\u200B\n"_qs);
    row("remove empty lines, nothing left", "blank", u"\n \n"_qs, QString());
}

void TestTextTransforms::more_transformations()
{
    QFETCH(QString, transformation);
    QFETCH(QString, input);
    QFETCH(QString, output);
    // The keys must match the names in the data rows: at() throws std::out_of_range for an unknown
    // one.
    const std::map<QString, std::function<QString(const QString &)>> transformations{
        {u"sentence"_qs, text::to_sentence},     {u"camel"_qs, text::to_camel},
        {u"snake"_qs, text::to_snake},           {u"kebab"_qs, text::to_kebab},
        {u"accents"_qs, unicode::strip_accents}, {u"sort"_qs, text::sort_lines},
        {u"unique"_qs, text::unique_lines},      {u"blank"_qs, text::remove_empty_lines},
    };
    const QString result = transformations.at(transformation)(input);
    QVERIFY2(result == output, qPrintable(result + u" | "_qs + hex(result)));
}

QTEST_GUILESS_MAIN(TestTextTransforms)
#include "test_text_transforms.moc"
