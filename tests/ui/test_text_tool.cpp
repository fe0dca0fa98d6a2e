/*
 * Drives the text tool's window with keys, clicks and menu actions, then reads back what the user
 * would see: the text area, the count label and the history entries. Widgets are found by object
 * name inside the open window, so renaming one there breaks the lookups here. A function ending in
 * _data supplies rows, and the function of the same name without that ending runs once per row.
 * The history checks expect exact sizes, so they rely on starting from an empty history.
 */
#include "store/app_paths.h"
#include "store/history.h"
#include "test_support.h"
#include "tools/text/text_tool.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <memory>

using test_support::child;

namespace {

// What the area holds, paragraphs joined by "\n" and no-break spaces kept.
QString area_text(const TextTool *tool)
{
    // toPlainText() would turn U+00A0 into an ordinary space and hide whether a transformation
    // kept it; the raw text keeps it but marks paragraphs with U+2029, hence the replacement.
    QString raw = child<QPlainTextEdit>(tool, "text")->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, u'\n');
    return raw;
}

QString field(const store::Json &entry, const char *name)
{
    return QString::fromStdString(entry.at(name).get<std::string>());
}

} // namespace

class TestTextTool : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot before each test function and again before each data row, so no row
    // sees the text or the undo steps of the row before.
    void init();
    void layout();
    void typing_counts_in_the_plural();
    void any_key_release_counts_data();
    void any_key_release_counts();
    void buttons_transform_the_whole_text_data();
    void buttons_transform_the_whole_text();
    void failed_history_write_keeps_the_result();
    void more_button_follows_the_four();
    void more_menu_transforms_data();
    void more_menu_transforms();
    void undo_and_redo_a_transformation();

private:
    // Becomes null by itself if the window is deleted; init() points it at a new window.
    QPointer<TextTool> tool;
    QPlainTextEdit *text_area() const { return child<QPlainTextEdit>(tool, "text"); }
    QLabel *count_label() const { return child<QLabel>(tool, "count_label"); }
};

void TestTextTool::init()
{
    // This init() hides the one of the base class, so the base setup runs because it is called
    // here, and it has to come before a window is opened.
    WindowTest::init();
    tool = open<TextTool>();
    // A failure here makes Qt Test skip the test function instead of running it on a window that
    // is not up.
    QVERIFY(QTest::qWaitForWindowExposed(tool));
}

void TestTextTool::layout()
{
    QCOMPARE(tool->windowTitle(), u"Outils texte — Tavrendo"_qs);
    QCOMPARE(tool->size(), QSize(800, 620));
    // The singular wording belongs to the label as first shown; once counted, even 0 and 1 take
    // the plural, as the typing and empty rows check.
    QCOMPARE(count_label()->text(), u"0 caractère — 0 mot"_qs);
    // The text reads in the interface's letters, a size above the labels.
    QCOMPARE(text_area()->font().family(), count_label()->font().family());
    QVERIFY(text_area()->font().pointSizeF() > count_label()->font().pointSizeF());
    QCOMPARE(text_area()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QCOMPARE(text_area()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!text_area()->accessibleName().isEmpty());
    QVERIFY(text_area()->toPlainText().isEmpty());

    // The buttons sit left to right under the area, the count at the right end of their row.
    const QStringList names{u"upper"_qs, u"lower"_qs, u"title"_qs, u"clean"_qs};
    // Pairs by index with names above: the button found as names[i] must show texts[i].
    const QStringList texts{u"MAJUSCULES"_qs, u"minuscules"_qs, u"Titre"_qs,
                            u"Nettoyer espaces"_qs};
    const QRect area = text_area()->geometry();
    // One less than the area's edge, so that a first button at exactly area.left() passes the
    // strict comparison below.
    int left = area.left() - 1;
    QWidget *previous = text_area();
    for (int i = 0; i < names.size(); ++i) {
        auto *button = tool->findChild<QPushButton *>(names[i]);
        QVERIFY(button);
        QCOMPARE(button->text(), texts[i]);
        const QRect box = button->geometry();
        QVERIFY(box.left() > left);
        // QRect::bottom() is the last row of pixels inside, so the gap needs one more subtracted:
        // a bottom of 99 and a row starting at 112 leave 112 - 99 - 1 = 12.
        QCOMPARE(button->parentWidget()->geometry().top() - area.bottom() - 1, 12);
        left = box.right();
        // Tab order follows reading order.
        QWidget *next = previous->nextInFocusChain();
        // The focus chain also holds widgets that Tab passes over, such as labels and containers,
        // so these are skipped to find the real next stop.
        while (next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        QCOMPARE(next, button);
        previous = button;
    }
    const QRect count = count_label()->geometry();
    QVERIFY(count.left() > left);
#ifndef _WIN32 // Wine's stand-ins for the Windows fonts are wider: the look is judged on Linux
    // In the row's own coordinates the last pixel is width - 1, so the label must end flush with
    // the row.
    QCOMPARE(count.right(), count_label()->parentWidget()->width() - 1);
#endif
}

void TestTextTool::typing_counts_in_the_plural()
{
    QTest::keyClicks(text_area(), u"a"_qs);
    QCOMPARE(count_label()->text(), u"1 caractères — 1 mots"_qs);
    QTest::keyClicks(text_area(), u" bc"_qs);
    QTest::keyClick(text_area(), Qt::Key_Return);
    QTest::keyClicks(text_area(), u"d"_qs);
    QCOMPARE(area_text(tool), u"a bc\nd"_qs);
    // The line break counts as a character and also parts words: a, space, b, c, break, d make 6
    // characters, and a, bc, d make 3 words. Deleting d leaves 5 and 2.
    QCOMPARE(count_label()->text(), u"6 caractères — 3 mots"_qs);
    QTest::keyClick(text_area(), Qt::Key_Backspace);
    QCOMPARE(count_label()->text(), u"5 caractères — 2 mots"_qs);
}

void TestTextTool::any_key_release_counts_data()
{
    // Keys that insert nothing, to show that the release itself triggers the count, not a change
    // of the text.
    QTest::addColumn<int>("key");
    QTest::addRow("arrow") << int(Qt::Key_Left);
    QTest::addRow("shift") << int(Qt::Key_Shift);
    QTest::addRow("control") << int(Qt::Key_Control);
}

void TestTextTool::any_key_release_counts()
{
    QFETCH(int, key);
    // An edit without a key (a paste with the mouse) shows at the next key release only.
    text_area()->setPlainText(u"\U0001F600 \U00010400\u00A0x\u200By"_qs);
    QCOMPARE(count_label()->text(), u"0 caractère — 0 mot"_qs);
    QTest::keyRelease(text_area(), Qt::Key(key));
    // Counted in code points, not UTF-16 units: two characters beyond U+FFFF, a space, a no-break
    // space, x, a zero width space and y make 7. The no-break space parts words while the zero
    // width one does not, so there are 3 words.
    QCOMPARE(count_label()->text(), u"7 caractères — 3 mots"_qs);
}

void TestTextTool::buttons_transform_the_whole_text_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("counts");

    // One letter becomes two, so 6 characters go in and the label must show the 7 of the result.
    QTest::addRow("upper, sharp s")
        << u"upper"_qs << u"straße"_qs << u"STRASSE"_qs << u"7 caractères — 1 mots"_qs;
    QTest::addRow("upper, no-break space kept")
        << u"upper"_qs << u"a\u00A0b"_qs << u"A\u00A0B"_qs << u"3 caractères — 2 mots"_qs;
    QTest::addRow("upper, beyond U+FFFF")
        << u"upper"_qs << u"\U00010428\U0001F600"_qs << u"\U00010400\U0001F600"_qs
        << u"2 caractères — 1 mots"_qs;
    // A sigma at the end of a word lowers to ς, not σ, so mapping letters one at a time without
    // their neighbours would fail.
    QTest::addRow("lower, final sigma")
        << u"lower"_qs << u"ΟΔΟΣ"_qs << u"οδος"_qs << u"4 caractères — 1 mots"_qs;
    // The lower-case form is an i followed by a combining dot, so one character becomes two.
    QTest::addRow("lower, capital I with dot")
        << u"lower"_qs << u"İ"_qs << u"i\u0307"_qs << u"2 caractères — 1 mots"_qs;
    // A letter after an apostrophe or a digit starts anew, giving L'Été and 3Rd, though the label
    // still counts two words.
    QTest::addRow("title, apostrophe and digit")
        << u"title"_qs << u"l'été 3rd"_qs << u"L'Été 3Rd"_qs << u"9 caractères — 2 mots"_qs;
    QTest::addRow("title, lines") << u"title"_qs << u"hello-WORLD\nΣΑΣ"_qs << u"Hello-World\nΣας"_qs
                                  << u"15 caractères — 2 mots"_qs;
    // Line breaks and tabs fold into one space along with the run around them, and both ends are
    // trimmed.
    QTest::addRow("clean") << u"clean"_qs << u"  a \n\tb  "_qs << u"a b"_qs
                           << u"3 caractères — 2 mots"_qs;
    // The no-break space becomes an ordinary one here, unlike in the upper-case row; the zero
    // width space stays and is counted.
    QTest::addRow("clean, no-break and zero width spaces")
        << u"clean"_qs << u"a\u00A0b\u200Bc\n"_qs << u"a b\u200Bc"_qs
        << u"5 caractères — 2 mots"_qs;
    // The plural zeros differ from the label's opening text, which proves that a click on an empty
    // area still recounts. It must add a history entry too.
    for (const QString &name : {u"upper"_qs, u"lower"_qs, u"title"_qs, u"clean"_qs})
        QTest::addRow("%s, empty", qPrintable(name))
            << name << QString() << QString() << u"0 caractères — 0 mots"_qs;
}

void TestTextTool::buttons_transform_the_whole_text()
{
    QFETCH(QString, button);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, counts);

    // Setting the text does not refresh the label, so the counts compared below come from the
    // click.
    text_area()->setPlainText(input);
    QTest::mouseClick(tool->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(area_text(tool), output);
    QCOMPARE(count_label()->text(), counts);
    const auto history = load_history();
    QCOMPARE(history.size(), std::size_t(1));
    QCOMPARE(field(history[0], "outil"), u"Texte"_qs);
    QCOMPARE(field(history[0], "detail"), u"Transformation appliquée"_qs);
}

void TestTextTool::failed_history_write_keeps_the_result()
{
    // Without its folder, the history file cannot be written, even by root.
    std::filesystem::remove_all(DATA_DIR);
    // The failed write must not stop the transformation or the count, which are checked next.
    text_area()->setPlainText(u"straße"_qs);
    QTest::mouseClick(tool->findChild<QPushButton *>(u"upper"_qs), Qt::LeftButton);
    QCOMPARE(area_text(tool), u"STRASSE"_qs);
    QCOMPARE(count_label()->text(), u"7 caractères — 1 mots"_qs);
    QVERIFY(!std::filesystem::exists(HISTORY_FILE));
}

void TestTextTool::more_button_follows_the_four()
{
    auto *clean = tool->findChild<QPushButton *>(u"clean"_qs);
    auto *more = tool->findChild<QPushButton *>(u"more"_qs);
    QVERIFY(more);
    QCOMPARE(more->text(), u"Plus…"_qs);
    QCOMPARE(more->accessibleName(), u"Plus de transformations"_qs);
    QCOMPARE(more->parentWidget(), clean->parentWidget());
    // Both buttons share a parent, so their positions compare directly; right() is the last pixel
    // inside, hence the extra 1.
    QCOMPARE(more->geometry().left() - clean->geometry().right() - 1, 7);
    QVERIFY(more->geometry().right() < count_label()->geometry().left());
    QWidget *next = clean->nextInFocusChain();
    while (next->focusPolicy() == Qt::NoFocus)
        next = next->nextInFocusChain();
    QCOMPARE(next, more);
    QStringList names;
    for (QAction *action : more->menu()->actions())
        names << action->text();
    // The outer parentheses keep the preprocessor from splitting the braced list at its commas.
    // The order matters to the undo test, which picks an entry by index.
    QCOMPARE(names, (QStringList{u"Phrase"_qs, u"camelCase"_qs, u"snake_case"_qs, u"kebab-case"_qs,
                                 u"Sans accents"_qs, u"Trier les lignes"_qs, u"Lignes uniques"_qs,
                                 u"Supprimer les lignes vides"_qs}));
}

void TestTextTool::more_menu_transforms_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("counts");

    QTest::addRow("sentence") << u"Phrase"_qs << u"BONJOUR. ça VA"_qs << u"Bonjour. Ça va"_qs
                              << u"14 caractères — 3 mots"_qs;
    QTest::addRow("camel") << u"camelCase"_qs << u"Mon outil"_qs << u"monOutil"_qs
                           << u"8 caractères — 1 mots"_qs;
    QTest::addRow("snake") << u"snake_case"_qs << u"Mon outil"_qs << u"mon_outil"_qs
                           << u"9 caractères — 1 mots"_qs;
    QTest::addRow("kebab") << u"kebab-case"_qs << u"Mon outil"_qs << u"mon-outil"_qs
                           << u"9 caractères — 1 mots"_qs;
    QTest::addRow("accents") << u"Sans accents"_qs << u"déjà vu"_qs << u"deja vu"_qs
                             << u"7 caractères — 2 mots"_qs;
    QTest::addRow("sort") << u"Trier les lignes"_qs << u"b\nÉ\na"_qs << u"a\nb\nÉ"_qs
                          << u"5 caractères — 3 mots"_qs;
    QTest::addRow("unique") << u"Lignes uniques"_qs << u"a\nb\na"_qs << u"a\nb"_qs
                            << u"3 caractères — 2 mots"_qs;
    // A line holding just a space counts as empty and goes as well.
    QTest::addRow("blank lines") << u"Supprimer les lignes vides"_qs << u"a\n\n \nb"_qs
                                 << u"a\nb"_qs << u"3 caractères — 2 mots"_qs;
    QTest::addRow("empty") << u"Phrase"_qs << QString() << QString() << u"0 caractères — 0 mots"_qs;
}

void TestTextTool::more_menu_transforms()
{
    QFETCH(QString, action);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, counts);

    text_area()->setPlainText(input);
    // Kept in one variable because the search compares two iterators, which must come from the
    // same list.
    const auto actions = tool->findChild<QPushButton *>(u"more"_qs)->menu()->actions();
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [&](QAction *a) { return a->text() == action; });
    QVERIFY(found != actions.end());
    (*found)->trigger();
    QCOMPARE(area_text(tool), output);
    QCOMPARE(count_label()->text(), counts);
    const auto history = load_history();
    QCOMPARE(history.size(), std::size_t(1));
    QCOMPARE(field(history[0], "outil"), u"Texte"_qs);
    QCOMPARE(field(history[0], "detail"), u"Transformation appliquée"_qs);
}

void TestTextTool::undo_and_redo_a_transformation()
{
    tool->show();
    text_area()->setFocus();
    text_area()->insertPlainText(u"l'été est là"_qs); // keyClicks types ASCII only
    QTest::keyClick(text_area(), Qt::Key_Return);
    QTest::keyClicks(text_area(), u"fin"_qs);
    QTest::mouseClick(tool->findChild<QPushButton *>(u"upper"_qs), Qt::LeftButton);
    QCOMPARE(area_text(tool), u"L'ÉTÉ EST LÀ\nFIN"_qs);
    // Index 4 is "Sans accents" in the menu order checked by more_button_follows_the_four.
    tool->findChild<QPushButton *>(u"more"_qs)->menu()->actions().at(4)->trigger(); // accents
    QCOMPARE(area_text(tool), u"L'ETE EST LA\nFIN"_qs);

    QTest::keyClick(text_area(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area_text(tool), u"L'ÉTÉ EST LÀ\nFIN"_qs);
    // Dropping accents changes no length, so 16 and 4 hold on both sides of this undo: 12
    // characters, a break, then FIN.
    QCOMPARE(count_label()->text(), u"16 caractères — 4 mots"_qs);
    QTest::keyClick(text_area(), Qt::Key_Z, Qt::ControlModifier);
    // The second undo takes back the whole upper-casing in one step and leaves the typed text
    // untouched.
    QCOMPARE(area_text(tool), u"l'été est là\nfin"_qs);
    QTest::keyClick(text_area(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(area_text(tool), u"L'ÉTÉ EST LÀ\nFIN"_qs);
    QTest::keyClick(text_area(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(area_text(tool), u"L'ETE EST LA\nFIN"_qs);
    // One entry for each of the two transformations; undoing and redoing them adds none.
    QCOMPARE(load_history().size(), std::size_t(2));
}

// Generates main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestTextTool)
#include "test_text_tool.moc"
