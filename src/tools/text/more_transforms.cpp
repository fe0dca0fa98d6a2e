/*
 * Rewrites text into sentence case, identifier styles or tidied lists of lines; each function
 * returns a new string and keeps no state. The identifier styles share one path: map_lines() takes
 * the text line by line, words_of() cuts a line into words, and the style sets case and separator.
 * The line operations rely on split_lines() and join_lines(), which carry the closing line end
 * separately so that it is neither sorted nor mistaken for an empty line.
 */
#include "tools/text/more_transforms.h"

#include "common/unicode_text.h"

#include <QSet>
#include <QStringList>

#include <unicode/uchar.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace text {

namespace {

// Calls `each` with every code point and the index of its first unit.
template <typename Each> void for_each_code_point(const QString &text, Each each)
{
    // The body advances `i` by one or two units. The callback's third argument is the index just
    // past the code point, so the last two arguments delimit it.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        char32_t c = text[i++].unicode();
        // A surrogate without its partner is passed on alone, and the size test keeps a high one
        // at the very end from reading past the text.
        if (QChar::isHighSurrogate(c) && i < text.size() && text[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[i++].unicode());
        each(c, start, i);
    }
}

// The lines of `text`, and whether a line end closes it.
struct Lines
{
    QStringList lines;
    bool closed = false;
};

Lines split_lines(const QString &text)
{
    Lines result;
    QString body = text;
    // Only one line end is taken off: "a\n\n" gives the lines "a" and "", closed. join_lines()
    // restores the exact text from that.
    if (body.endsWith(u'\n')) {
        body.chop(1);
        result.closed = true;
    }
    // split() would turn an empty text into one empty line. The test keeps "" at no lines, while
    // "\n" is one empty line, closed.
    if (!body.isEmpty() || result.closed)
        result.lines = body.split(u'\n');
    return result;
}

QString join_lines(const Lines &lines)
{
    QString result = lines.lines.join(u'\n');
    if (lines.closed)
        result += u'\n';
    return result;
}

QString map_lines(const QString &text, const std::function<QString(const QString &)> &map)
{
    Lines lines = split_lines(text);
    for (QString &line : lines.lines)
        line = map(line);
    return join_lines(lines);
}

bool is_word_part(char32_t c)
{
    const auto type = u_charType(UChar32(c));
    // Marks count as word parts so that a letter written as a base plus a combining accent does
    // not break its word in two.
    return u_isalnum(UChar32(c)) || type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK;
}

// The words of one line, cut as `to_camel` says.
QStringList words_of(const QString &line)
{
    std::vector<char32_t> points;
    for_each_code_point(line, [&points](char32_t c, qsizetype, qsizetype) { points.push_back(c); });
    QStringList words;
    QString word;
    const auto flush = [&] {
        // Empty words are never stored, so several separators in a row, or one at either end of
        // the line, add nothing.
        if (!word.isEmpty())
            words << std::exchange(word, QString());
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (!is_word_part(c)) {
            flush();
            continue;
        }
        // A non-empty word means the previous code point belongs to it, which makes points[i - 1]
        // valid. In "parseHTMLText", H is cut off after the small e, and the second T because L is
        // a capital and e follows: parse, HTML, Text.
        if (!word.isEmpty() && u_isupper(UChar32(c))) {
            const char32_t before = points[i - 1];
            const bool after_small = u_islower(UChar32(before)) || u_isdigit(UChar32(before));
            const bool ends_capitals = u_isupper(UChar32(before)) && i + 1 < points.size() &&
                                       u_islower(UChar32(points[i + 1]));
            if (after_small || ends_capitals)
                flush();
        }
        word += QString::fromUcs4(&c, 1);
    }
    // The last word has no separator after it to push it out.
    flush();
    return words;
}

QString title_word(const QString &word)
{
    // The first code point in title case, the rest in lower case.
    const qsizetype first = word.size() > 1 && word[0].isHighSurrogate() ? 2 : 1;
    return unicode::to_title(word.left(first)) + unicode::to_lower(word.mid(first));
}

QString join_words(const QString &text, QChar separator)
{
    return map_lines(text, [separator](const QString &line) {
        // Lowering comes after the cut, because words_of() needs the capitals to find the
        // boundaries.
        return unicode::to_lower(words_of(line).join(separator));
    });
}

} // namespace

QString to_sentence(const QString &text)
{
    // Lowering can change the length of the text, so the indexes below refer to `lower`, not to
    // `text`.
    const QString lower = unicode::to_lower(text);
    QString result;
    result.reserve(lower.size());
    bool start = true;      // the next cased character opens a sentence
    bool after_end = false; // a sentence-ending mark was the last character but spaces
    for_each_code_point(lower, [&](char32_t c, qsizetype from, qsizetype to) {
        const QString character = lower.mid(from, to - from);
        if (c == u'\n') {
            start = true;
        } else if (c == u'.' || c == u'!' || c == u'?' || c == u'…') {
            after_end = true;
        } else if (unicode::is_whitespace(c)) {
            // The mark alone opens nothing: in "il a 3.5 points. fin", the 5 clears `after_end`
            // before any space, while the space after "points." sets `start`. The result is "Il a
            // 3.5 points. Fin".
            if (after_end)
                start = true;
        } else {
            after_end = false;
        }
        // Digits, quotes and brackets are not cased, so they pass through and leave `start` set
        // for the first letter after them.
        if (start && u_hasBinaryProperty(UChar32(c), UCHAR_CASED)) {
            result += unicode::to_title(character);
            start = false;
        } else {
            result += character;
        }
    });
    return result;
}

QString to_camel(const QString &text)
{
    // "hello_world HTTPServer" is cut into hello, world, HTTP and Server, and becomes
    // "helloWorldHttpServer".
    return map_lines(text, [](const QString &line) {
        const QStringList words = words_of(line);
        QString result;
        for (qsizetype i = 0; i < words.size(); ++i)
            result += i == 0 ? unicode::to_lower(words[i]) : title_word(words[i]);
        return result;
    });
}

QString to_snake(const QString &text)
{
    return join_words(text, u'_');
}

QString to_kebab(const QString &text)
{
    return join_words(text, u'-');
}

QString sort_lines(const QString &text)
{
    Lines lines = split_lines(text);
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(std::size_t(lines.lines.size()));
    // Keys are computed once per line here instead of at each comparison; the original line
    // travels with its key.
    for (const QString &line : lines.lines)
        keyed.emplace_back(unicode::loose_key(line), line);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return unicode::compare_code_points(a.first, b.first) < 0;
    });
    for (qsizetype i = 0; i < lines.lines.size(); ++i)
        lines.lines[i] = keyed[std::size_t(i)].second;
    return join_lines(lines);
}

QString unique_lines(const QString &text)
{
    Lines lines = split_lines(text);
    QSet<QString> seen;
    QStringList kept;
    for (const QString &line : lines.lines)
        if (!seen.contains(line)) {
            seen.insert(line);
            kept << line;
        }
    // `closed` is untouched, so "a\nb\na\n" becomes "a\nb\n".
    lines.lines = kept;
    return join_lines(lines);
}

QString remove_empty_lines(const QString &text)
{
    Lines lines = split_lines(text);
    lines.lines.removeIf([](const QString &line) {
        // An empty line never reaches the callback and therefore stays blank.
        bool blank = true;
        for_each_code_point(line, [&blank](char32_t c, qsizetype, qsizetype) {
            blank = blank && unicode::is_whitespace(c);
        });
        return blank;
    });
    // Nothing left: no line end either.
    if (lines.lines.isEmpty())
        lines.closed = false;
    return join_lines(lines);
}

} // namespace text
