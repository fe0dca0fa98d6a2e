// Times the text tool on a 10 MB (UTF-8) mixed-script text: each transformation and each count,
// alternating with ICU's whole-string u_strToUpper and u_countChar32 over the same buffer as
// references, then the window's own costs for such a text (offscreen). Prints medians.
#include "bench_support.h"
#include "bench_windows.h"
#include "common/unicode_text.h"
#include "store/app_paths.h"
#include "tools/text/text_tool.h"
#include "tools/text/text_transforms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <unicode/ustring.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::median;
using bench::milliseconds_of;

// Words of several scripts, lines of about a dozen words, a few kinds of whitespace.
QString mixed_text(std::size_t utf8_bytes)
{
    // Many entries are hard cases for case mapping: "straße" grows from 6 to 7 letters in upper
    // case, "ﬁn" starts with a ligature that becomes two letters, "ǆ" and "Ǳ" have a title form of
    // their own, and "ΟΔΟΣ" ends in a sigma with a special lower-case form. The thumb with a skin
    // tone is two code points in four UTF-16 units, so units and characters differ.
    const char16_t *words[] = {
        u"l'été",  u"château", u"Élève",    u"garçon",      u"déjà",     u"œuvre",
        u"straße", u"Größe",   u"ÜBER",     u"hello",       u"WORLD",    u"3rd",
        u"the",    u"quick",   u"brown",    u"fox",         u"ΟΔΟΣ",     u"λόγος",
        u"Σοφία",  u"ΑΘΗΝΑ",   u"Привет",   u"мир",         u"ЖУРНАЛ",   u"漢字",
        u"日本語", u"中文",    u"مرحبا",    u"\U0001F600",  u"👍🏽", u"\U00010400\U00010428",
        u"ﬁn",     u"ǆemal",   u"İstanbul", u"hello-WORLD", u"ŉ",        u"Ǳ",
    };
    // The plain space fills five of the nine slots, so it is drawn about five times in nine. The
    // others are a no-break space, a tab, an ideographic space and a double space.
    const char16_t *spaces[] = {u" ", u" ", u" ", u" ", u" ", u"\u00A0", u"\t", u"\u3000", u"  "};
    // The fixed seed gives the same text on each run with the same standard library. Each call
    // also restarts the sequence, so a shorter text is the beginning of a longer one.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> pick_word(0, std::size(words) - 1);
    std::uniform_int_distribution<std::size_t> pick_space(0, std::size(spaces) - 1);
    QString text;
    // UTF-16 never needs more units than UTF-8 needs bytes, so this holds the whole text except
    // perhaps the last word and its space, which may go past the target.
    text.reserve(qsizetype(utf8_bytes));
    std::size_t bytes = 0;
    int on_line = 0;
    while (bytes < utf8_bytes) {
        const QString word = QString::fromUtf16(words[pick_word(random)]);
        // The counter is never reset: words 12, 24, 36 and so on are followed by a line feed in
        // place of a drawn space.
        const QString space = ++on_line % 12 == 0 ? QStringLiteral("\n")
                                                  : QString::fromUtf16(spaces[pick_space(random)]);
        text += word;
        text += space;
        // The target is in UTF-8 bytes, not in QString units: "漢字" adds 2 units to the text but 6
        // bytes here.
        bytes += std::size_t(word.toUtf8().size() + space.toUtf8().size());
    }
    return text;
}

QString icu_upper(const QString &text)
{
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = int32_t(text.size());
    // Upper case can be longer than its source, so there is spare room: 160 units get a buffer of
    // 186. The buffer is left unfilled because ICU writes over it.
    QString result(length + length / 16 + 16, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t size = u_strToUpper(reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
                                source, length, "", &status);
    // On overflow ICU still returns the full length needed, so a second call with that size is
    // enough. The status must be reset first, as ICU functions do nothing when handed a failure.
    // An exact fit leaves no room for a terminator, which ICU reports as a warning, not an error.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(size);
        status = U_ZERO_ERROR;
        size = u_strToUpper(reinterpret_cast<UChar *>(result.data()), size, source, length, "",
                            &status);
    }
    result.truncate(size);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin while the QApplication is constructed, so a later call would
    // have no effect.
    bench::prefer_offscreen();
    QApplication app(argc, argv);
    QTemporaryDir data;
    bench::data_folder_in(data);

    constexpr std::size_t BYTES = 10'000'000;
    constexpr int ROUNDS = 9;
    const QString big = mixed_text(BYTES);
    // The measured size, not BYTES, divides the times, since the last word can carry the text a
    // little past the target.
    const double megabytes = double(big.toUtf8().size()) / 1e6;
    std::printf("text: %.2f MB of UTF-8, %lld UTF-16 units, %lld code points, %lld words\n",
                megabytes, qlonglong(big.size()), qlonglong(text::count_characters(big)),
                qlonglong(text::count_words(big)));

    // The first transformation in the process also reads the case data of the blocks the text
    // uses and touches fresh memory.
    std::printf("first to_title in the process: %.1f ms\n",
                milliseconds_of([&] { (void)unicode::to_title(big); }));

    // The names are also the keys of the times map, and a name containing "count" is compared with
    // ICU's count instead of its upper-casing. Building and destroying the discarded result are
    // both part of each timing.
    const std::vector<std::pair<const char *, std::function<void()>>> runs = {
        {"icu u_strToUpper (reference)", [&] { (void)icu_upper(big); }},
        {"to_upper", [&] { (void)unicode::to_upper(big); }},
        {"to_lower", [&] { (void)unicode::to_lower(big); }},
        {"to_title", [&] { (void)unicode::to_title(big); }},
        {"clean_spaces", [&] { (void)text::clean_spaces(big); }},
        {"icu u_countChar32 (reference)",
         [&] {
             (void)u_countChar32(reinterpret_cast<const UChar *>(big.utf16()), int32_t(big.size()));
         }},
        {"count_characters", [&] { (void)text::count_characters(big); }},
        {"count_words", [&] { (void)text::count_words(big); }},
    };
    std::map<std::string, std::vector<double>> times;
    // Each round runs every entry once, so a slow spell of the machine touches all of them rather
    // than spoiling one median.
    for (int round = 0; round < ROUNDS; ++round)
        for (const auto &[name, work] : runs)
            times[name].push_back(milliseconds_of(work));

    // The key must match the name in runs letter for letter: operator[] would otherwise add an
    // empty list of times.
    const double reference_upper = median(times["icu u_strToUpper (reference)"]);
    const double reference_count = median(times["icu u_countChar32 (reference)"]);
    std::printf("\n%-32s %10s %10s %12s\n", "core, median of 9", "ms", "ms/MB", "vs ICU");
    for (const auto &[name, work] : runs) {
        const double ms = median(times[name]);
        // Each reference is divided by itself and prints 1.00x. A 30 ms count_words against a 20
        // ms u_countChar32 prints 1.50x.
        const bool count = std::string(name).find("count") != std::string::npos;
        std::printf("%-32s %10.2f %10.3f %11.2fx\n", name, ms, ms / megabytes,
                    ms / (count ? reference_count : reference_upper));
    }

    // The window: what the user waits for with this text in the area.
    TextTool tool(nullptr);
    tool.show();
    // The window's first events are handled here, before any timing.
    app.processEvents();
    auto *area = tool.findChild<QPlainTextEdit *>(QStringLiteral("text"));
    std::map<std::string, std::vector<double>> window;
    for (int round = 0; round < 5; ++round) {
        // Each round starts from an empty area, and the events that clearing causes are handled
        // outside the timings.
        area->clear();
        app.processEvents();
        window["setPlainText (10 MB)"].push_back(milliseconds_of([&] { area->setPlainText(big); }));
        window["first paint after it"].push_back(milliseconds_of([&] { app.processEvents(); }));
        // toRawText gives the document's own characters, while toPlainText also turns paragraph
        // separators into line feeds and no-break spaces into plain ones. The two timings show
        // what that conversion costs.
        window["toRawText"].push_back(
            milliseconds_of([&] { (void)area->document()->toRawText(); }));
        window["toPlainText"].push_back(
            milliseconds_of([&] { (void)area->document()->toPlainText(); }));
        window["update_count, text changed"].push_back(
            milliseconds_of([&] { tool.update_count(); }));
        // This must directly follow the previous call: no edit comes between them, so the text is
        // the one just counted.
        window["update_count, text unchanged"].push_back(
            milliseconds_of([&] { tool.update_count(); }));
        // One typed letter: the key press edits, the key release counts.
        area->moveCursor(QTextCursor::End);
        // sendEvent returns after the handlers have run, so their work is inside the timing. A
        // repaint they merely schedule is not.
        window["key press + release, one letter"].push_back(milliseconds_of([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(area, &press);
            QApplication::sendEvent(area, &release);
        }));
        window["key press + release, arrow"].push_back(milliseconds_of([&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
            QApplication::sendEvent(area, &press);
            QApplication::sendEvent(area, &release);
        }));
        window["apply(to_upper), whole button"].push_back(
            milliseconds_of([&] { tool.apply(unicode::to_upper); }));
        window["paint after apply"].push_back(milliseconds_of([&] { app.processEvents(); }));
    }
    // "Nettoyer espaces" makes one paragraph of the whole text, and Qt lays out a paragraph
    // whole: measured on 1 MB, once, since it costs seconds on 10 MB.
    const QString one_megabyte = mixed_text(1'000'000);
    area->setPlainText(one_megabyte);
    app.processEvents();
    const double clean_apply = milliseconds_of([&] { tool.apply(text::clean_spaces); });
    const double clean_paint = milliseconds_of([&] { app.processEvents(); });

    std::printf("\n%-36s %10s %10s\n", "window, median of 5", "ms", "ms/MB");
    for (const char *name :
         {"setPlainText (10 MB)", "first paint after it", "toRawText", "toPlainText",
          "update_count, text changed", "update_count, text unchanged",
          "key press + release, one letter", "key press + release, arrow",
          "apply(to_upper), whole button", "paint after apply"})
        std::printf("%-36s %10.2f %10.3f\n", name, median(window[name]),
                    median(window[name]) / megabytes);
    // The text is about one megabyte, so the time itself serves as the ms/MB figure.
    std::printf("%-36s %10.2f %10.3f\n", "apply(clean_spaces), 1 MB, once", clean_apply,
                clean_apply);
    std::printf("%-36s %10.2f %10.3f\n", "paint after it (one paragraph)", clean_paint,
                clean_paint);
    return 0;
}
