/*
 * Drives the two-folder comparison window through its fields, button, filter and tree, and checks
 * what the user gets back. Tests write files under folders A and B, start a comparison, then read
 * the model, the status line, the recorded dialogs, the history or the commands sent to the file
 * manager. The button label is the signal they synchronise on: it reads "Annuler" while a
 * comparison runs and "Comparer" when none does. init() must have opened the window before the
 * helpers are used, as they look up its widgets by object name.
 */
#include "test_support.h"

#include "common/paths.h"
#include "platform/file_manager.h"
#include "store/history.h"
#include "tools/files/compare/folder_compare_tool.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using test_support::child;
using test_support::FakeProcesses;
using test_support::path_text;
using test_support::write_file;

// The base class supplies bed_, with the temporary folder and the dialog recorder, and open(). The
// window is held in a QPointer, which turns null when it is destroyed, so a closed window leaves
// no dangling pointer.
class TestFolderCompareTool : public test_support::WindowTest
{
    Q_OBJECT

    QPointer<FolderCompareTool> tool;

    // Builds a path inside the test's folder without creating anything there.
    fs::path at(const char *name) const { return bed_->dir / name; }

    // This and the lookups below search the current window at each call instead of caching,
    // because reveal() replaces the window during a test.
    QLabel *status() const { return tool->findChild<QLabel *>(QStringLiteral("status")); }
    FolderCompareModel *model() const { return child<FolderCompareModel>(tool, "model"); }
    QTreeView *tree() const { return tool->findChild<QTreeView *>(QStringLiteral("tree")); }
    QPushButton *compare_button() const
    {
        return tool->findChild<QPushButton *>(QStringLiteral("compare"));
    }

    // Types both folders and presses "Comparer".
    void start(const QString &a, const QString &b)
    {
        // Fills the fields and clicks, then returns without waiting: a valid pair is still being
        // compared, while a refused one has already raised its dialog.
        tool->findChild<QLineEdit *>(QStringLiteral("folder_a"))->setText(a);
        tool->findChild<QLineEdit *>(QStringLiteral("folder_b"))->setText(b);
        QTest::mouseClick(compare_button(), Qt::LeftButton);
    }
    // Returns once the button has its idle label again. A test that checks the running state or
    // closes the window early must call start() instead.
    void run(const QString &a, const QString &b)
    {
        start(a, b);
        QTRY_COMPARE_WITH_TIMEOUT(compare_button()->text(), QStringLiteral("Comparer"),
                                  test_support::WORKER_WAIT);
    }

    // Lists the identifiers of the rows currently in the model, in display order, so a filtered
    // list gives fewer of them.
    QStringList identifiers() const
    {
        QStringList list;
        for (int row = 0; row < model()->rowCount(); ++row)
            list.append(model()->index(row, 0).data(FolderCompareModel::IdentifierRole).toString());
        return list;
    }
    // Aims at the path column. visualRect() works in viewport coordinates, so the clicks that use
    // this point go to tree()->viewport() and not to the tree.
    QPoint row_center(int row) const { return tree()->visualRect(model()->index(row, 1)).center(); }

    // a.txt identical, b.txt different, c.txt identical
    void three_rows()
    {
        for (const char *side : {"A", "B"}) {
            write_file(at(side) / "a.txt", "a");
            write_file(at(side) / "c.txt", "c");
        }
        // Both versions are two bytes long, so the difference lies in the content and cannot be
        // seen from the sizes.
        write_file(at("A") / "b.txt", "b1");
        write_file(at("B") / "b.txt", "b2");
        run(path_text(at("A")), path_text(at("B")));
    }

private slots:
    void init()
    {
        // This slot hides the base one, so the base must be called by hand, and first: the window
        // is opened on the bed it prepares.
        WindowTest::init();
        tool = open<FolderCompareTool>();
    }

    void layout()
    {
        QCOMPARE(tool->windowTitle(), QStringLiteral("Comparer deux dossiers — Tavrendo"));
        QCOMPARE(model()->columnCount(), 6);
        const QStringList headings = {QStringLiteral("État"),      QStringLiteral("Chemin relatif"),
                                      QStringLiteral("Taille A"),  QStringLiteral("Taille B"),
                                      QStringLiteral("Modifié A"), QStringLiteral("Modifié B")};
        // Indexed by column. The entry for column 1 only keeps the positions aligned, as its width
        // is not compared.
        const int widths[] = {135, 390, 90, 90, 130, 130};
        for (int column = 0; column < 6; ++column) {
            QCOMPARE(model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
            if (column != 1) // the relative path widens with the window
                QCOMPARE(tree()->columnWidth(column), widths[column]);
        }
        QVERIFY(!tree()->accessibleName().isEmpty());
        QVERIFY(status()->text().isEmpty());
        QCOMPARE(model()->rowCount(), 0);
    }

    void path_column_stays_readable_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("scrolls");
        QTest::addRow("minimum size") << QSize(640, 420) << true;
        // The five fixed columns take 135 + 90 + 90 + 130 + 130 = 575 pixels. With the path's
        // minimum of 200 the row needs 775, too wide for a 640 window but not for one of 1080.
        QTest::addRow("default size") << QSize(1080, 690) << false;
    }

    void path_column_stays_readable()
    {
        QFETCH(QSize, size);
        QFETCH(bool, scrolls);
        three_rows();
        tool->resize(size);
        // The window system may apply a resize later, so the new size is waited for before the
        // columns are measured.
        QTRY_COMPARE_WITH_TIMEOUT(tool->size(), size, test_support::WORKER_WAIT);
        const int widths[] = {135, 390, 90, 90, 130, 130};
        int others = 0;
        for (int column : {0, 2, 3, 4, 5}) {
            QCOMPARE(tree()->columnWidth(column), widths[column]);
            others += widths[column];
        }
        // Waits for the layout to settle. 200 is the floor below which the path column must not
        // shrink.
        QTRY_VERIFY_WITH_TIMEOUT(tree()->columnWidth(1) >= 200, test_support::WORKER_WAIT);
        QScrollBar *bar = tree()->horizontalScrollBar();
        if (scrolls) {
            QCOMPARE(tree()->columnWidth(1), 200);
            QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), test_support::WORKER_WAIT);
            // The bar scrolls by pixel: its range is the row width, 575 + 200 = 775, less the
            // visible width.
            QCOMPARE(bar->maximum(), others + 200 - tree()->viewport()->width());
        } else {
            // Wider than the others leave: it takes the rest of the row.
            QCOMPARE(tree()->columnWidth(1), tree()->viewport()->width() - others);
            QVERIFY(!bar->isVisible());
        }
        // Back to the default size: the path column takes the room again.
        tool->resize(1080, 690);
        QTRY_COMPARE_WITH_TIMEOUT(tree()->columnWidth(1), tree()->viewport()->width() - others,
                                  test_support::WORKER_WAIT);
    }

    // Names are relative: refused() makes the test folder the working directory while it starts
    // the comparison.
    void refused_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("message");
        const QString same = QStringLiteral("Sélectionne deux dossiers différents.");
        const QString invalid = QStringLiteral("Sélectionne deux dossiers valides.");
        // An empty field stands for the working directory, so two empty fields are one valid
        // folder named twice and not two invalid ones.
        QTest::addRow("both empty") << ""
                                    << "" << same;
        // The link has another path but leads to A, so comparing the typed texts would not be
        // enough to catch it.
        QTest::addRow("through a link") << "A"
                                        << "link_to_A" << same;
        QTest::addRow("a file") << "A"
                                << "file.txt" << invalid;
        QTest::addRow("missing") << "missing"
                                 << "A" << invalid;
        // The empty side is a valid folder here, so the missing one decides the message.
        QTest::addRow("empty and missing") << ""
                                           << "missing" << invalid;
    }
    void refused()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, message);
        write_file(at("A") / "x.txt", "x");
        fs::create_directory(at("B"));
        write_file(at("file.txt"), "f");
        // The link is attempted for each row, but a system without links skips just the row that
        // needs one.
        if (!test_support::make_symlink(at("A"), at("link_to_A"), true) &&
            QByteArray(QTest::currentDataTag()) == "through a link")
            QSKIP(test_support::NO_SYMLINK);
        const fs::path here = fs::current_path();
        // The working directory is process-wide, so it is changed for the start alone and put back
        // before the first check, which could leave the function early.
        fs::current_path(bed_->dir);
        start(a, b);
        fs::current_path(here);
        QCOMPARE(bed_->dialogs.texts(), QStringList({message}));
        // An invalid folder is an error, while choosing the same folder twice is a mere warning.
        QCOMPARE(bed_->dialogs.calls[0].kind,
                 message == QStringLiteral("Sélectionne deux dossiers valides.")
                     ? dialogs::Kind::Error
                     : dialogs::Kind::Warning);
        QVERIFY(compare_button()->isEnabled());
        QVERIFY(status()->text().isEmpty());
        // The refusal happens before a worker exists, which is why nothing above is waited for.
        QCOMPARE(worker::live_workers(), 0);
    }

    void status_and_history()
    {
        // These three are identical, one of them in a subfolder. The three below differ by content
        // at equal size, by size, and by being present in A alone, which gives 3 and 3.
        for (const char *name : {"x.txt", "y.txt", "sub/z.txt"}) {
            write_file(at("A") / name, name);
            write_file(at("B") / name, name);
        }
        write_file(at("A") / "d1.txt", "1");
        write_file(at("B") / "d1.txt", "2");
        write_file(at("A") / "d2.txt", "1");
        write_file(at("B") / "d2.txt", "22");
        write_file(at("A") / "only.txt", "o");
        // The trailing slash on B must not empty the name taken from the path: the history still
        // has to read "A / B".
        start(path_text(at("A")), path_text(at("B")) + QStringLiteral("/"));
        // While a comparison runs, the same button serves to cancel it.
        QCOMPARE(compare_button()->text(), QStringLiteral("Annuler"));
        QCOMPARE(status()->text(), QStringLiteral("Analyse en cours…"));
        QTRY_COMPARE_WITH_TIMEOUT(compare_button()->text(), QStringLiteral("Comparer"),
                                  test_support::WORKER_WAIT);
        QVERIFY(compare_button()->isEnabled());
        QCOMPARE(status()->text(), QStringLiteral("3 identique(s) — 3 différence(s)"));
        QVERIFY(bed_->dialogs.calls.empty());
        // Identical files have rows too, so 3 + 3 = 6 while the filter is off.
        QCOMPARE(model()->rowCount(), 6);
        const auto history = load_history();
        // A mismatch ends the test here, before history[0] is read from a list that may be empty.
        QCOMPARE(history.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(history[0]["outil"].get<std::string>()),
                 QStringLiteral("Comparaison de dossiers"));
        QCOMPARE(QString::fromStdString(history[0]["detail"].get<std::string>()),
                 QStringLiteral("A / B : 3 différence(s)"));
    }

    void inaccessible_files()
    {
        write_file(at("A") / "x.txt", "x");
        fs::create_directory(at("B"));
        // A link to nothing is met by the walk but cannot be read. The last argument is false for
        // a link to a file and true for one to a folder, as in refused().
        if (!test_support::make_symlink(at("nowhere"), at("A") / "broken", false))
            QSKIP(test_support::NO_SYMLINK);
        run(path_text(at("A")), path_text(at("B")));
        // x.txt exists in A alone and is the one difference. The broken link counts as an error
        // and not as a second difference.
        QCOMPARE(status()->text(),
                 QStringLiteral("0 identique(s) — 1 différence(s) — 1 erreur(s)"));
        // The comparison still finishes and shows its counts; the unreadable file adds a warning
        // on top.
        QCOMPARE(bed_->dialogs.texts(),
                 QStringList(
                     {QStringLiteral("Comparaison terminée avec 1 fichier(s) inaccessible(s).")}));
        QCOMPARE(bed_->dialogs.calls[0].kind, dialogs::Kind::Warning);
    }

    // The folders the walk could not list are named in a muted line of their own, under the
    // status, which keeps its counts; the line goes with the next comparison that lists all.
    void unlistable_folders()
    {
        write_file(at("A") / "x.txt", "x");
        write_file(at("B") / "x.txt", "x");
        write_file(at("A") / "locked" / "y.txt", "y");
        write_file(at("B") / "locked" / "y.txt", "y");
        // The comparison below runs with reduced rights, which must still be enough to reach the
        // test folder itself.
        test_support::open_to_others(bed_->dir);
        auto *line = tool->findChild<QLabel *>(QStringLiteral("unlisted"));
        QVERIFY(line);
        QVERIFY(!line->isVisible());
        {
            // The lock lasts until the end of this block, so the second comparison can list the
            // folder again.
            test_support::Unreadable locked(at("A") / "locked");
            // The worker starts with the click, and so keeps the rights of the clicking thread.
            QVERIFY(test_support::as_unprivileged([this] {
                // The wait happens inside the lambda, so the comparison ends before the rights
                // come back. qWaitFor() returns a bool, whereas the QTRY macros return nothing and
                // would not fit in a lambda with a result.
                start(path_text(at("A")), path_text(at("B")));
                return QTest::qWaitFor(
                    [this] { return compare_button()->text() == QStringLiteral("Comparer"); },
                    test_support::WORKER_WAIT);
            }));
        }
        // x.txt is the identical file. A/locked could not be listed, so locked/y.txt is seen on
        // side B alone and counts as the difference.
        QCOMPARE(status()->text(), QStringLiteral("1 identique(s) — 1 différence(s)"));
        const QString locked = QDir::toNativeSeparators(path_text(at("A") / "locked"));
        QCOMPARE(line->text(), QStringLiteral("1 dossier(s) illisible(s) ignoré(s) : ") + locked);
        // The tooltip holds the bare path, without the count that starts the visible text.
        QCOMPARE(line->toolTip(), locked);
        QVERIFY(line->isVisible());
        QCOMPARE(line->palette().color(QPalette::WindowText), theme::MUTED);
        // A folder that cannot be listed raises no dialog, unlike the unreadable file in
        // inaccessible_files().
        QVERIFY(bed_->dialogs.calls.empty());

        run(path_text(at("A")), path_text(at("B")));
        // With the folder listable again, locked/y.txt is found on both sides and moves to the
        // identical count.
        QCOMPARE(status()->text(), QStringLiteral("2 identique(s) — 0 différence(s)"));
        QVERIFY(!line->isVisible());
    }

    void cells_and_colours()
    {
        // The names are chosen so that their sorted order gives known rows: same.txt is 0,
        // size.txt is 1 and z_only_b.txt is 2.
        write_file(at("A") / "same.txt", "");
        write_file(at("B") / "same.txt", "");
        write_file(at("A") / "size.txt", "1");
        write_file(at("B") / "size.txt", "12");
        write_file(at("B") / "z_only_b.txt", "b");
        run(path_text(at("A")), path_text(at("B")));
        QCOMPARE(model()->rowCount(), 3);
        auto cell = [this](int row, int column, int role = Qt::DisplayRole) {
            return model()->index(row, column).data(role);
        };
        QCOMPARE(cell(0, 0).toString(), QStringLiteral("Identique"));
        QCOMPARE(cell(0, 2).toString(), QStringLiteral("0 o"));
        QCOMPARE(cell(1, 3).toString(), QStringLiteral("2 o"));
        QCOMPARE(cell(2, 1).toString(), QStringLiteral("z_only_b.txt"));
        // The side where a file is missing shows a dash for both its size and its date.
        QCOMPARE(cell(2, 2).toString(), QStringLiteral("—"));
        QCOMPARE(cell(2, 4).toString(), QStringLiteral("—"));
        // The file has just been written, so its date depends on when the test runs; looking for
        // the separator avoids a fixed value.
        QVERIFY(cell(2, 5).toString().contains(u'/'));
        // Read from the path column, so the colour is not limited to the state column. The three
        // rows cover identical, different and present on one side.
        QCOMPARE(cell(0, 1, Qt::ForegroundRole).value<QColor>(), QColor(0x73C991));
        QCOMPARE(cell(1, 1, Qt::ForegroundRole).value<QColor>(), QColor(0xFFB454));
        QCOMPARE(cell(2, 1, Qt::ForegroundRole).value<QColor>(), QColor(0xF07178));
        // Called directly because none of the rows above is in the read-error state; that state
        // shares its tag with absent files.
        QCOMPARE(FolderCompareModel::tag(folder_compare::RowState::ReadError),
                 QStringLiteral("absent"));
        // The role may also carry vertical flags, so the mask keeps the horizontal part alone.
        // Sizes are aligned to the right and dates are centred.
        QCOMPARE(Qt::Alignment(cell(0, 2, Qt::TextAlignmentRole).toInt()) &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        QCOMPARE(Qt::Alignment(cell(0, 4, Qt::TextAlignmentRole).toInt()) &
                     Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
    }

    // A name that turns its text around is shown with the control spelt out.
    void names_shown_escaped()
    {
        write_file(at("A") / "same.txt", "");
        write_file(at("B") / "same.txt", "");
        // The bytes e2 80 ae are U+202E in UTF-8. The literal is split after them because a
        // hexadecimal escape takes in as many hex digits as follow, and the "f" and "d" of "fdp"
        // are hex digits.
        write_file(at("B") / test_support::native_name(QByteArray("facture\xe2\x80\xae"
                                                                  "fdp.exe")),
                   "x");
        run(path_text(at("A")), path_text(at("B")));
        QCOMPARE(model()->rowCount(), 2);
        // Row 0, since "facture" sorts before "same".
        QCOMPARE(model()->index(0, 1).data().toString(), QStringLiteral("facture⟨U+202E⟩fdp.exe"));
    }

    void filter_keeps_identifiers()
    {
        // Created before the double-click so that the command is recorded and no real file manager
        // is started.
        FakeProcesses processes;
        auto *filter = tool->findChild<QCheckBox *>(QStringLiteral("only_differences"));
        filter->setChecked(true); // before any comparison: nothing to show
        QCOMPARE(model()->rowCount(), 0);
        filter->setChecked(false);
        three_rows();
        QCOMPARE(identifiers(),
                 QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
        filter->setChecked(true);
        // The one row left moves to position 0 but keeps identifier 1, its place in the full
        // result.
        QCOMPARE(identifiers(), QStringList({QStringLiteral("1")}));
        // Position 0 now shows b.txt. A lookup by position in the unfiltered result would reveal
        // a.txt instead.
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, row_center(0));
        QCOMPARE(processes.detached().size(), std::size_t(1));
        // b.txt exists on both sides, and the copy in A is the one revealed.
        QCOMPARE(processes.detached()[0],
                 platform::reveal_command(at("A") / "b.txt", platform::current_os()));
        QCOMPARE(model()->index(0, FolderCompareModel::Chemin).data().toString(),
                 QStringLiteral("b.txt"));
        filter->setChecked(false);
        QCOMPARE(identifiers(),
                 QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    }

    // The system is a parameter, so the commands for Windows and macOS are checked on another host
    // too.
    void reveal_data()
    {
        QTest::addColumn<platform::Os>("os");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("selects_file");
        QTest::addRow("windows") << platform::Os::Windows << "C:\\Windows\\explorer.exe" << true;
        QTest::addRow("macos") << platform::Os::MacOS << "open" << true;
#ifndef _WIN32
        // xdg-open is given the folder cut from a POSIX path.
        QTest::addRow("other") << platform::Os::Other << "xdg-open" << false;
#endif
    }
    void reveal()
    {
        QFETCH(platform::Os, os);
        QFETCH(QString, program);
        QFETCH(bool, selects_file);
        FakeProcesses processes;
        // Discards the window opened by init(), because the system to act for is given at
        // construction. This must come before open() reassigns the pointer, or the first window
        // would stay open beside the new one.
        delete tool.data();
        tool = open<FolderCompareTool>(FolderCompareTool::Outside{.os = os});
        // Gives rows a.txt (identical), b.txt (in A alone) and c.txt (in B alone), numbered 0, 1
        // and 2.
        write_file(at("A") / "a.txt", "a");
        write_file(at("A") / "b.txt", "b");
        write_file(at("B") / "a.txt", "a");
        write_file(at("B") / "c.txt", "c");
        run(path_text(at("A")), path_text(at("B")));
        QCOMPARE(model()->rowCount(), 3);
        // Rows 2 then 1 selected: the topmost, 1, is revealed, even from the empty area.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, row_center(2));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::ControlModifier, row_center(1));
        // Five pixels above the bottom of the viewport. The next line makes sure that this is
        // below the last row; on a row, the double-click would test something else.
        const QPoint empty(20, tree()->viewport()->height() - 5);
        QVERIFY(!tree()->indexAt(empty).isValid());
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, empty);
        // The double-click in the empty area must not have cleared the selection it acted on.
        QCOMPARE(tree()->selectionModel()->selectedRows().size(), 2);
        // Then a "Seulement dans B" row, pressed then double-clicked as the system sends it.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, row_center(2));
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, row_center(2));
        const auto started = processes.detached();
        // One command per double-click, even though two rows were selected for the first.
        QCOMPARE(started.size(), std::size_t(2));
        // The file is revealed on the side where it exists: b.txt under A and c.txt under B.
        const fs::path only_a = at("A") / "b.txt", only_b = at("B") / "c.txt";
        QCOMPARE(started[0], platform::reveal_command(only_a, os));
        QCOMPARE(started[1], platform::reveal_command(only_b, os));
        // The first text is the program and the last one the target, which is compared by its
        // ending because the argument may put something before the path.
        const QStringList first = test_support::texts_of(started[0]);
        QCOMPARE(first[0], program);
        // The file itself where the file manager selects it, else its folder.
        QVERIFY(first.last().endsWith(path_text(selects_file ? only_a : at("A"))));
    }

    void reveal_nothing_selected()
    {
        FakeProcesses processes;
        three_rows();
        // Same empty area as in reveal(), but with no row selected beforehand: there is no file to
        // reveal and nothing may be started.
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {},
                           QPoint(20, tree()->viewport()->height() - 5));
        QVERIFY(processes.detached().empty());
    }

    void reveal_failure()
    {
        FakeProcesses processes;
        // Makes the fake refuse to start the program, with the text that the dialog must repeat
        // after its own first line.
        processes.start_failure = QStringLiteral("No such file or directory");
        three_rows();
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, row_center(0));
        QCOMPARE(bed_->dialogs.texts(),
                 QStringList({QStringLiteral(
                     "Impossible d’ouvrir l’emplacement :\nNo such file or directory")}));
        QCOMPARE(bed_->dialogs.calls[0].kind, dialogs::Kind::Error);
    }

    void closed_while_running()
    {
        // 200 files on each side give the worker something to do when the window closes.
        for (int i = 0; i < 200; ++i) {
            write_file(at("A") / ("f" + std::to_string(i)), QByteArray(1000, 'x'));
            write_file(at("B") / ("f" + std::to_string(i)), QByteArray(1000, 'x'));
        }
        // A finished comparison with a broken link ends in a warning, as inaccessible_files()
        // shows. An empty dialog list therefore means that the result did not reach the closed
        // window. Where links cannot be made, the history check still applies.
        test_support::make_symlink(at("nowhere"), at("A") / "broken", false);
        start(path_text(at("A")), path_text(at("B")));
        tool->close();
        QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
        // Delivers events the worker may have posted just before it ended, so a late dialog or
        // history entry would show up in the checks below.
        QCoreApplication::processEvents();
        QVERIFY(bed_->dialogs.calls.empty());
        // Closing the window abandons the comparison, so no entry is stored.
        QVERIFY(load_history().empty());
    }
};

// Builds these tests as a program of their own, separate from the file tools tests and with its
// own main().
QTEST_MAIN(TestFolderCompareTool)
#include "test_folder_compare_tool.moc"
