#pragma once

#include <QString>

// Further transformations of the text tool: sentence case, identifier styles, accents, lines.
// Like the four main ones, they work on code points with ICU's root rules.
namespace text {

// Everything in lower case except the first cased character of each sentence, which takes its
// title-case mapping. A sentence starts the text, each line, and follows ".", "!", "?" or "…"
// once whitespace comes after them.
QString to_sentence(const QString &text);

// Each line on its own: its words (runs of letters, digits and combining marks, also cut where
// a small letter or digit meets a capital, "helloWorld", and before the last capital of a run
// of capitals followed by a small letter, "HTMLParser") joined in that style.
QString to_camel(const QString &text);
QString to_snake(const QString &text);
QString to_kebab(const QString &text);

// Line transformations. A line end that closes the text stays where it is.
// Lines ordered by their loose key, by code point; lines of equal keys keep their order.
QString sort_lines(const QString &text);
// The first occurrence of each line, exactly as written, in the original order.
QString unique_lines(const QString &text);
// Lines that are empty or made only of whitespace removed.
QString remove_empty_lines(const QString &text);

} // namespace text
