// The fingerprint window's folder hashes and checksum-list checks, driven as a user would.
#include "test_support.h"

#include "common/paths.h"
#include "tools/security/fingerprint/folder_hash.h"
#include "tools/security/fingerprint/hash_tool.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

namespace fs = std::filesystem;
using test_support::child;
using test_support::history;
using test_support::write_file;

namespace {

// Hex digits come out in lower case, which is how the expected texts below spell a digest.
// Expected values are computed from the content literals, so no digest needs to be written out by
// hand.
QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Same form as sha(), but 32 digits instead of 64. It serves the MD5 list and the BSD-style MD5
// line.
QString md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

// Some tests drive the window through open(), click() and check_list(); others call folder_hash
// directly, where the parser or the text it builds is the point. The scratch folder, the scripted
// dialogs and the settings data come from bed_, which the base class provides.
class TestFolderHashes : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name and runs them in the order declared. A slot ending in
    // _data is no test of its own: it fills the table of rows for the slot of the same name, which
    // then runs once per row.
    void folder_hashes_and_their_list();
    void empty_folder_has_nothing_to_save();
    void unreadable_file_gets_no_hash();
    void unlistable_folders_make_an_incomplete_list();
    void list_verdicts_failures_first();
    void correct_md5_list_in_success();
    void not_a_checksum_list();
    void parsing_data();
    void parsing();

    void list_never_holds_itself_data();
    void list_never_holds_itself();
    void own_list_passes_own_check_data();
    void own_list_passes_own_check();
    void list_names_in_utf8();
    void unpaired_surrogate_is_left_out();
    void damaged_list_is_never_green();
    void signed_list_data();
    void signed_list();
    void unreadable_lines_data();
    void unreadable_lines();
    void list_of_any_size_is_read();
    void links_lead_outside_data();
    void links_lead_outside();

private:
    // Sets tool_, so it must run before click(), output_area() or either helper that uses them.
    void open();
    void click(const char *name);
    // Hashes the folder through the window and saves its list as `list`.
    void hash_and_save(const fs::path &folder, const fs::path &list);
    // Checks the list through the window; the output.
    QString check_list(const fs::path &list);

    // Reads through tool_, so it is valid only after open().
    QPlainTextEdit *output_area() const { return child<QPlainTextEdit>(tool_, "output"); }

    // Null until open() has run in the current test.
    HashTool *tool_ = nullptr;
};

void TestFolderHashes::open()
{
    tool_ = WindowTest::open<HashTool>();
}

void TestFolderHashes::click(const char *name)
{
    // The button is found by its object name, so the tests do not depend on the French captions.
    QTest::mouseClick(tool_->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
}

// A timeout in the wait records a failure and returns from this helper alone, without saving; the
// calling test still goes on to its own checks.
void TestFolderHashes::hash_and_save(const fs::path &folder, const fs::path &list)
{
    // The dialog's answer has to be in place before the click, because the click is what opens the
    // dialog and consumes it.
    bed_->dialogs.paths = {paths::display(folder)};
    click("hash_folder");
    // Hashing runs on a worker, so the click returns before the result exists. The words looked
    // for belong to the summary; a single failed file says "erreur de lecture" without the plural
    // mark and does not end the wait.
    QTRY_VERIFY_WITH_TIMEOUT(output_area()->toPlainText().contains(u"erreur(s) de lecture"_qs),
                             test_support::WORKER_WAIT);
    bed_->dialogs.paths = {paths::display(list)};
    click("save_sums");
}

QString TestFolderHashes::check_list(const fs::path &list)
{
    bed_->dialogs.paths = {paths::display(list)};
    click("verify_list");
    // Two endings are possible: a verdict, whose summary holds "manquant(s)", or an error text.
    // The line for one missing file reads "manquant : name", so it cannot be taken for the
    // summary.
    const auto done = [this] {
        const QString text = output_area()->toPlainText();
        return text.contains(u"manquant(s)"_qs) || text.startsWith(u"Erreur"_qs);
    };
    // QTRY_VERIFY cannot be used here, since on failure it returns without a value and this
    // function must return a QString. The marked text makes the caller's comparison fail while
    // showing what the window held.
    if (!QTest::qWaitFor(done, test_support::WORKER_WAIT))
        return u"(no verdict) "_qs + output_area()->toPlainText();
    return output_area()->toPlainText();
}

namespace {

// `sha256sum -c` run in `folder` on `list`: its exit code and output. It is on every Linux
// machine the tests run on; Windows has none, and there the program's own check is the round
// trip.
std::optional<std::pair<int, QByteArray>> gnu_check(const fs::path &folder, const QString &list)
{
    // An empty result means the program is not on the search path; what follows then depends on
    // the platform.
    const QString program = QStandardPaths::findExecutable(u"sha256sum"_qs);
#ifdef _WIN32
    if (program.isEmpty())
        return std::nullopt;
#endif
    QProcess check;
    // sha256sum resolves the names in a list from its working directory, not from the folder the
    // list is in.
    check.setWorkingDirectory(paths::display(folder));
    // Off Windows a missing tool is started by its bare name all the same. The start fails,
    // waitForFinished() returns false, and the caller sees exit code -1, so the test fails instead
    // of quietly skipping the comparison.
    check.start(program.isEmpty() ? u"sha256sum"_qs : program, {u"-c"_qs, list});
    if (!check.waitForFinished(test_support::WORKER_WAIT))
        return std::pair{-1, QByteArray("sha256sum did not finish")};
    // Both streams are kept: the OK lines come on standard output, the warnings on standard error,
    // and callers print the whole as their failure message.
    return std::pair{check.exitCode(),
                     check.readAllStandardOutput() + check.readAllStandardError()};
}

} // namespace

void TestFolderHashes::folder_hashes_and_their_list()
{
    // The names are picked for their order: "Z.txt" sorts before "a.txt" by character code but
    // after it when case is ignored, and "b c.txt" puts a space inside a name.
    const fs::path root = bed_->dir / "tree";
    write_file(root / "a.txt", "abc");
    write_file(root / "Z.txt", "zed");
    write_file(root / "sub" / "b c.txt", "hello");
    bool links = false;
#ifndef _WIN32
    fs::create_symlink(root / "sub", root / "link to sub"); // not entered
    fs::create_symlink(root / "gone", root / "broken");     // cannot be read
    links = true;
#endif
    open();
    auto *save = tool_->findChild<QPushButton *>(QStringLiteral("save_sums"));
    // Nothing has been hashed yet, so there is no list to save.
    QVERIFY(!save->isEnabled());
    bed_->dialogs.paths = {paths::display(root)};
    click("hash_folder");
    // The three files are a.txt, Z.txt and sub/b c.txt. The dangling link counts as one read error
    // and not as a file; the link to the folder counts as neither.
    const QString summary = links ? QStringLiteral("3 fichier(s) — 1 erreur(s) de lecture")
                                  : QStringLiteral("3 fichier(s) — 0 erreur(s) de lecture");
    // The summary is the last line written, so once it is there the whole text can be compared.
    QTRY_VERIFY_WITH_TIMEOUT(output_area()->toPlainText().endsWith(summary),
                             test_support::WORKER_WAIT);
    // Character order: "Z" (0x5A), "a" (0x61), then "broken", then "sub/…". A read error takes its
    // place in path order among the hashes.
    QStringList lines{sha("zed") + u"  Z.txt"_qs, sha("abc") + u"  a.txt"_qs};
    if (links)
        lines << u"erreur de lecture : broken"_qs;
    lines << sha("hello") + u"  sub/b c.txt"_qs;
#ifdef _WIN32
    // No links are made on Windows, so there are three lines and this is move(0, 2): Z.txt, a.txt,
    // sub/b c.txt becomes a.txt, sub/b c.txt, Z.txt.
    lines.move(0, lines.size() - 1); // path order ignores case on Windows
#endif
    lines << QString() << summary;
    QCOMPARE(output_area()->toPlainText(), lines.join(u'\n'));
    // The history entry can arrive after the text is shown, hence a wait and not a plain
    // comparison.
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);
    QCOMPARE(
        history().front(),
        (QStringList{u"Empreinte"_qs, u"Dossier %1 : 3 fichier(s)"_qs.arg(paths::display(root))}));

    // The single read error does not keep the list from being saved.
    QVERIFY(save->isEnabled());
    bed_->dialogs.paths = {paths::display(root / "SHA256SUMS")};
    click("save_sums");
    // Offered in the hashed folder, under its usual name.
    QCOMPARE(bed_->dialogs.calls.back().kind, dialogs::Kind::SaveFile);
    QCOMPARE(bed_->dialogs.calls.back().title, u"Enregistrer la liste d’empreintes"_qs);
    QCOMPARE(bed_->dialogs.calls.back().text, u"SHA256SUMS"_qs);
    QCOMPARE(bed_->dialogs.calls.back().folder, paths::display(root));
    // The saved form differs from the one shown: each name starts with "./", each line ends in a
    // line feed, and the file that could not be read has no line.
    QStringList saved{sha("zed") + u"  ./Z.txt\n"_qs, sha("abc") + u"  ./a.txt\n"_qs,
                      sha("hello") + u"  ./sub/b c.txt\n"_qs};
#ifdef _WIN32
    saved.move(0, 2); // path order ignores case on Windows
#endif
    const QByteArray expected = saved.join(QString()).toUtf8();
    QCOMPARE(test_support::read_file(root / "SHA256SUMS"), expected);
    QCOMPARE(history().size(), 1); // saving records nothing
#ifdef __linux__
    // An outside reader of the format confirms the saved file. The list itself was written after
    // the hashing, so three OK lines are expected and not four.
    QProcess check;
    check.setWorkingDirectory(paths::display(root));
    check.start(u"sha256sum"_qs, {u"-c"_qs, u"SHA256SUMS"_qs});
    QVERIFY(check.waitForFinished(test_support::WORKER_WAIT));
    const QByteArray said = check.readAllStandardOutput();
    QVERIFY2(check.exitCode() == 0, said.constData());
    QCOMPARE(said.count(": OK\n"), 3);
#endif
}

// An empty folder is a finished run and not an error: it is recorded in the history, but the save
// button stays disabled. With no lines before it, the summary stands alone, without the usual
// blank line.
void TestFolderHashes::empty_folder_has_nothing_to_save()
{
    fs::create_directories(bed_->dir / "empty");
    open();
    bed_->dialogs.paths = {paths::display(bed_->dir / "empty")};
    click("hash_folder");
    QTRY_COMPARE_WITH_TIMEOUT(output_area()->toPlainText(),
                              u"0 fichier(s) — 0 erreur(s) de lecture"_qs,
                              test_support::WORKER_WAIT);
    QVERIFY(!tool_->findChild<QPushButton *>(QStringLiteral("save_sums"))->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);
}

// A file the system refuses to read is counted and named, never given a hash, in the folder
// hashes as in the check of a list.
void TestFolderHashes::unreadable_file_gets_no_hash()
{
    const fs::path root = bed_->dir / "tree";
    write_file(root / "a.txt", "abc");
    write_file(root / "locked.txt", "secret");
    // The list lies in the folder being hashed, so it is hashed like any other file. Its digest
    // for locked.txt is the right one, which shows that the failure below comes from the refused
    // read and not from a mismatch.
    write_file(root / "SHA256SUMS",
               (sha("abc") + u"  a.txt\n"_qs + sha("secret") + u"  locked.txt\n"_qs).toUtf8());
    test_support::open_to_others(bed_->dir);
    // The guard is a local of the test, so it stays in force for both the hashing and the check
    // below.
    test_support::Unreadable locked(root / "locked.txt");
    folder_hash::Hashes hashes;
    folder_hash::Verification verification;
    // File permissions do not stop root from reading, so the reads have to run without its rights
    // when the tests are run as root. The results come out through the captured references.
    QVERIFY(test_support::as_unprivileged([&] {
        hashes = folder_hash::hash_folder(root);
        verification = folder_hash::verify_list(root / "SHA256SUMS");
        return true;
    }));
    // SHA256SUMS and a.txt make the two files; locked.txt is counted as an error only. Capital "S"
    // sorts before the small letters.
    QStringList lines{sha(test_support::read_file(root / "SHA256SUMS")) + u"  SHA256SUMS"_qs,
                      sha("abc") + u"  a.txt"_qs, u"erreur de lecture : locked.txt"_qs};
#ifdef _WIN32
    // With case ignored the order is a.txt, locked.txt, SHA256SUMS, so the first line moves to the
    // end.
    lines.move(0, 2); // path order ignores case on Windows
#endif
    lines << QString() << u"2 fichier(s) — 1 erreur(s) de lecture"_qs;
    QCOMPARE(folder_hash::hashes_text(hashes), lines.join(u'\n'));
    // Saved over the list it read, the list holds neither the file it could not read nor itself.
    QCOMPARE(folder_hash::sums_file(hashes, root, root / "SHA256SUMS"),
             (sha("abc") + u"  ./a.txt\n"_qs).toUtf8());
    // In a check, a file that cannot be read counts as different and not as missing. It is shown
    // first although a.txt comes first in the list.
    QCOMPARE(folder_hash::verification_text(verification),
             u"✘ locked.txt\n✔ a.txt\n\n1 correct(s), 1 différent(s), 0 manquant(s)"_qs);
}

// A folder the walk cannot list leaves its files out of the list: each such folder is named,
// the list is said incomplete, and saving it asks first.
void TestFolderHashes::unlistable_folders_make_an_incomplete_list()
{
    // One closed folder lies directly under the root and one a level down, so both the count and
    // the relative path in the message are tested.
    const fs::path root = bed_->dir / "tree";
    write_file(root / "a.txt", "abc");
    write_file(root / "locked" / "b.txt", "b");
    write_file(root / "sub" / "closed" / "c.txt", "c");
    test_support::open_to_others(bed_->dir);
#ifndef _WIN32
    // The worker, which runs without root's rights, also writes the history.
    test_support::open_to_others(bed_->data.root());
    fs::permissions(bed_->data.root() / "data", fs::perms::all, fs::perm_options::add);
#endif
    open();
    bed_->dialogs.paths = {paths::display(root)};
    {
        // Both guards end with this block: they cover the hashing and not the saving further down.
        test_support::Unreadable locked(root / "locked");
        test_support::Unreadable closed(root / "sub" / "closed");
        // The worker starts with the click, and so keeps the rights of the clicking thread.
        QVERIFY(test_support::as_unprivileged([this] {
            // Waiting inside the call keeps the clicking thread in its unprivileged state until
            // the summary has been shown.
            click("hash_folder");
            return QTest::qWaitFor(
                [this] { return output_area()->toPlainText().contains(u"erreur(s) de lecture"); },
                test_support::WORKER_WAIT);
        }));
    }
    // The files inside the closed folders are not read errors, since the walk never learned their
    // names. That is why the summary says one file and no error, and why the list needs this
    // separate warning.
    const QString incomplete = u"Liste incomplète : 2 dossier(s) illisible(s)."_qs;
    QCOMPARE(output_area()->toPlainText(),
             QStringList({sha("abc") + u"  a.txt"_qs, u"dossier illisible : locked"_qs,
                          u"dossier illisible : sub/closed"_qs, QString(),
                          u"1 fichier(s) — 0 erreur(s) de lecture"_qs, incomplete})
                 .join(u'\n'));
    QCOMPARE(child<QLabel>(tool_, "list_summary")->text(), incomplete);
    QVERIFY(child<QLabel>(tool_, "list_summary")->isVisible());
    // An incomplete list is a warning and not a failure: the hashes that were made are still good.
    QCOMPARE(child<QLabel>(tool_, "list_summary")->palette().color(QPalette::WindowText),
             theme::WARNING);

    // The refusal comes first. The path is set as well, so if a file dialog opened in spite of the
    // answer, the list would be written and the checks below would fail.
    bed_->dialogs.answers = {false};
    bed_->dialogs.paths = {paths::display(root / "SHA256SUMS")};
    click("save_sums");
    // The question being the last dialog shown proves that no save dialog followed the refusal.
    QCOMPARE(bed_->dialogs.calls.back().kind, dialogs::Kind::Question);
    QCOMPARE(bed_->dialogs.calls.back().text,
             u"La liste est incomplète. Enregistrer quand même ?"_qs);
    // The preset is No, so confirming without reading does not save a partial list.
    QCOMPARE(bed_->dialogs.calls.back().preset, dialogs::Default::No);
    QVERIFY(!fs::exists(root / "SHA256SUMS"));
    // Only the answer is set again: the refusal ended the first attempt before its save dialog, so
    // the path given above is still waiting to be used.
    bed_->dialogs.answers = {true};
    click("save_sums");
    QCOMPARE(bed_->dialogs.calls.back().kind, dialogs::Kind::SaveFile);
    QCOMPARE(test_support::read_file(root / "SHA256SUMS"),
             (sha("abc") + u"  ./a.txt\n"_qs).toUtf8());
}

void TestFolderHashes::list_verdicts_failures_first()
{
    write_file(bed_->dir / "good.txt", "good");
    write_file(bed_->dir / "changed.txt", "changed later");
    write_file(bed_->dir / "sub" / "deep.txt", "deep");
    // One line of each kind: text mode, binary mode with a changed file, a missing file, the BSD
    // form, a climb out of the folder, an absolute path, and a line that is no entry. The closing
    // blank line counts as nothing.
    write_file(bed_->dir / "SHA256SUMS",
               (sha("good") + u"  good.txt\n"_qs + sha("before") + u" *changed.txt\n"_qs +
                sha("x") + u"  ./missing.txt\n"_qs + u"SHA256 (sub/deep.txt) = "_qs + sha("deep") +
                u"\n"_qs + sha("x") + u"  ../outside.txt\n"_qs + sha("x") + u"  /etc/passwd\n"_qs +
                u"not a checksum line\n\n"_qs)
                   .toUtf8());
    open();
    bed_->dialogs.paths = {paths::display(bed_->dir / "SHA256SUMS")};
    click("verify_list");
    // The counts add up to seven: 2 correct, 1 different, 1 missing, 2 ignored and 1 unreadable.
    const QString summary = u"2 correct(s), 1 différent(s), 1 manquant(s), 2 ignoré(s) (hors du "
                            u"dossier), 1 ligne(s) illisible(s)"_qs;
    QTRY_VERIFY_WITH_TIMEOUT(output_area()->toPlainText().endsWith(summary),
                             test_support::WORKER_WAIT);
    QCOMPARE(output_area()->toPlainText(),
             QStringList({u"✘ changed.txt"_qs, u"manquant : missing.txt"_qs,
                          u"ignoré (hors du dossier) : ../outside.txt"_qs,
                          u"ignoré (hors du dossier) : /etc/passwd"_qs,
                          u"ligne 7 illisible : not a checksum line"_qs, u"✔ good.txt"_qs,
                          u"✔ sub/deep.txt"_qs, QString(), summary})
                 .join(u'\n'));
    QCOMPARE(child<QLabel>(tool_, "list_summary")->text(), summary);
    QVERIFY(child<QLabel>(tool_, "list_summary")->isVisible());
    QCOMPARE(child<QLabel>(tool_, "list_summary")->palette().color(QPalette::WindowText),
             theme::DANGER);
    // Every button and the verdict show whole at the window's size. Under Wine the Windows
    // families are stand-ins with wider letters, so the look is judged on the Linux leg.
#ifndef _WIN32
    QTRY_COMPARE(test_support::cut_texts(tool_), QStringList());
#endif
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);
    // The total is every line that claims to be an entry, ignored and unreadable ones included, so
    // 2 out of 7 and not 2 out of the 4 that were looked up.
    QCOMPARE(history().front(),
             (QStringList{u"Empreinte"_qs, u"Vérification de SHA256SUMS : 2/7 correct(s)"_qs}));
}

void TestFolderHashes::correct_md5_list_in_success()
{
    write_file(bed_->dir / "a.bin", "alpha");
    // The name holds the file's own name plus ".md5", and the digest has 32 digits; the window is
    // given no other hint that this is MD5.
    write_file(bed_->dir / "a.bin.md5", (md5("alpha") + u"  a.bin\n"_qs).toUtf8());
    open();
    bed_->dialogs.paths = {paths::display(bed_->dir / "a.bin.md5")};
    click("verify_list");
    // The summary label has the same text as the last line of the output, so either can serve as
    // the sign that the check is over.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(tool_, "list_summary")->text(),
                              u"1 correct(s), 0 différent(s), 0 manquant(s)"_qs,
                              test_support::WORKER_WAIT);
    QCOMPARE(output_area()->toPlainText(),
             u"✔ a.bin\n\n1 correct(s), 0 différent(s), 0 manquant(s)"_qs);
    QCOMPARE(child<QLabel>(tool_, "list_summary")->palette().color(QPalette::WindowText),
             theme::SUCCESS);
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);
    QCOMPARE(history().front().at(1), u"Vérification de a.bin.md5 : 1/1 correct(s)"_qs);
}

void TestFolderHashes::not_a_checksum_list()
{
    write_file(bed_->dir / "notes.txt", "nothing to see\nhere\n");
    open();
    bed_->dialogs.paths = {paths::display(bed_->dir / "notes.txt")};
    click("verify_list");
    // The error gives the file name alone, without its folder. It replaces the whole output, so
    // neither text line is named as unreadable.
    QTRY_COMPARE_WITH_TIMEOUT(output_area()->toPlainText(),
                              u"Erreur : liste non reconnue (notes.txt)"_qs,
                              test_support::WORKER_WAIT);
    QCOMPARE(child<QLabel>(tool_, "list_summary")->text(), QString());
    QVERIFY(!child<QLabel>(tool_, "list_summary")->isVisible());
    // An entry could still be on its way when the error appears. Waiting until no worker is left
    // makes the empty history below a real result and not an early look.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    QVERIFY(history().isEmpty());
}

void TestFolderHashes::parsing_data()
{
    // The system is a column, so the Windows rules for names are tested on every platform and not
    // just on Windows.
    QTest::addColumn<platform::Os>("os");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name"); // its bytes
    QTest::addColumn<bool>("outside");
    QTest::addColumn<QString>("digest");
    const QString abc = sha("abc");
    // The digest goes in as capitals and is expected back in small letters, so these rows also
    // prove that the parser evens out the case.
    const QByteArray hash = abc.toUpper().toLatin1();
    const QString md5_x = md5("x");
    QTest::addRow("GNU text") << platform::Os::Other << hash + "  a b.txt" << QByteArray("a b.txt")
                              << false << abc;
    QTest::addRow("GNU binary") << platform::Os::Other << hash + " *dir/x" << QByteArray("dir/x")
                                << false << abc;
    // A backslash before the digest marks the name as escaped. In the file the name reads a\\b\nc,
    // and it decodes to a, one backslash, b, a line feed and c.
    QTest::addRow("escaped") << platform::Os::Other << "\\" + hash + "  a\\\\b\\nc"
                             << QByteArray("a\\b\nc") << false << abc;
    // Here the carriage return is escaped and so belongs to the name, unlike the raw one in the
    // CRLF row. The leading "./" is dropped.
    QTest::addRow("escaped CR") << platform::Os::Other << "\\" + hash + "  ./fin\\r"
                                << QByteArray("fin\r") << false << abc;
    QTest::addRow("escaped BSD") << platform::Os::Other << "\\SHA256 (a\\nb) = " + hash
                                 << QByteArray("a\nb") << false << abc;
    // 0xE9 alone is not valid UTF-8. The name must come through byte for byte, with no replacement
    // character, or the file could not be found.
    QTest::addRow("not UTF-8") << platform::Os::Other << hash + "  caf\xE9" << QByteArray("caf\xE9")
                               << false << abc;
    QTest::addRow("BSD MD5") << platform::Os::Other << "MD5 (x) = " + md5_x.toLatin1()
                             << QByteArray("x") << false << md5_x;
    // A raw carriage return at the end of the line is part of the line ending and is removed from
    // the name.
    QTest::addRow("CRLF") << platform::Os::Other << hash + "  crlf\r" << QByteArray("crlf") << false
                          << abc;
    // Depth is what counts: "a" goes down to 1, the first ".." back to 0, and the second to -1,
    // which is outside. The name itself is kept as written.
    QTest::addRow("dot dot inside")
        << platform::Os::Other << hash + "  a/../../b" << QByteArray("a/../../b") << true << abc;
    // Two dots climb only when they are a whole component, not when they are part of a name.
    QTest::addRow("dots in a name")
        << platform::Os::Other << hash + "  a..b" << QByteArray("a..b") << false << abc;
    QTest::addRow("drive on Windows")
        << platform::Os::Windows << hash + "  C:\\x" << QByteArray("C:\\x") << true << abc;
    // On Windows the backslash separates components, so this is the same climb as a/../../b. In
    // the last row the same character is an ordinary part of one name.
    QTest::addRow("backslash climb on Windows") << platform::Os::Windows << hash + "  a\\..\\..\\b"
                                                << QByteArray("a\\..\\..\\b") << true << abc;
    QTest::addRow("backslash is a name on Linux")
        << platform::Os::Other << hash + "  a\\..\\b" << QByteArray("a\\..\\b") << false << abc;
}

void TestFolderHashes::parsing()
{
    QFETCH(platform::Os, os);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);
    QFETCH(bool, outside);
    QFETCH(QString, digest);
    const auto parsed = folder_hash::parse_list(line + "\n", os);
    QVERIFY(parsed.recognised);
    QCOMPARE(parsed.unreadable_lines, std::size_t(0));
    QCOMPARE(parsed.entries.size(), std::size_t(1));
    // Compared as bytes, because converting to text would lose the names that are not UTF-8.
    QCOMPARE(QByteArray::fromStdString(parsed.entries[0].name), name);
    QCOMPARE(parsed.entries[0].state == folder_hash::State::Outside, outside);
    QCOMPARE(QString::fromStdString(parsed.entries[0].expected_hex()), digest);
}

// The list saved in the folder it lists, hashed again and saved over: it never holds a line for
// itself, which would be its previous content's hash and so wrong by the time it is read.
void TestFolderHashes::list_never_holds_itself_data()
{
    QTest::addColumn<QString>("list"); // where the list is saved, in the hashed folder
    QTest::addRow("SHA256SUMS") << u"SHA256SUMS"_qs;
    QTest::addRow("in a sub-folder") << u"sub/liste.sha256"_qs;
}

void TestFolderHashes::list_never_holds_itself()
{
    QFETCH(QString, list);
    const fs::path root = bed_->dir / "tree";
    write_file(root / "a.txt", "abc");
    write_file(root / "sub" / "b.txt", "b");
    // The same text serves twice: joined to the root here, and handed to gnu_check() as a name
    // relative to the folder it runs in.
    const fs::path saved = root / paths::from_text(list);
    open();
    hash_and_save(root, saved);
    // In the first run the list does not exist yet; in this one it is a file of the tree, which is
    // the case where it could list itself.
    hash_and_save(root, saved);
    // The second run sees three files, a.txt, b.txt and the list, yet only two lines may be saved.
    // Without this count the test could pass with a walk that had missed the list.
    QVERIFY(output_area()->toPlainText().endsWith(u"3 fichier(s) — 0 erreur(s) de lecture"_qs));
    QCOMPARE(test_support::read_file(saved),
             (sha("abc") + u"  ./a.txt\n"_qs + sha("b") + u"  ./sub/b.txt\n"_qs).toUtf8());
    // GNU's tool reads the names from the folder it runs in, the program from the list's.
    const auto gnu = gnu_check(root, list);
    if (gnu)
        QVERIFY2(gnu->first == 0, gnu->second.constData());
    // The names are relative to the hashed root. A list saved in "sub" would have "./a.txt" looked
    // up as sub/a.txt by the program, so its own check makes sense only for the list at the root.
    if (saved.parent_path() == root) {
        QCOMPARE(check_list(saved),
                 u"✔ a.txt\n✔ sub/b.txt\n\n2 correct(s), 0 différent(s), 0 manquant(s)"_qs);
        QCOMPARE(child<QLabel>(tool_, "list_summary")->palette().color(QPalette::WindowText),
                 theme::SUCCESS);
    }
}

// Every name the system allows, saved in the program's list, passes the program's own check
// and GNU's, and shows as the name it is.
void TestFolderHashes::own_list_passes_own_check_data()
{
    // Each name must sort before "plain.txt", because the expected text puts it first. A new row
    // starting with a letter after "p" would fail on order alone.
    QTest::addColumn<QByteArray>("name"); // its bytes (UTF-8 on Windows)
    QTest::addColumn<QString>("shown");
    QTest::addRow("accented") << QByteArray("caf\xC3\xA9.txt") << u"café.txt"_qs;
    QTest::addRow("spaces") << QByteArray("a  b .txt") << u"a  b .txt"_qs;
#ifndef _WIN32
    QTest::addRow("star") << QByteArray("a *b") << u"a *b"_qs;
    // A byte that is not valid UTF-8 is shown as \xE9. This is for display only: the list still
    // holds the byte itself.
    QTest::addRow("not UTF-8") << QByteArray("caf\xE9") << u"caf\\xE9"_qs;
    QTest::addRow("in a folder that is not UTF-8")
        << QByteArray("d\xE9/x.txt") << u"d\\xE9/x.txt"_qs;
    QTest::addRow("ending in CR") << QByteArray("fin\r") << u"fin\\r"_qs;
    QTest::addRow("CR inside") << QByteArray("a\rb") << u"a\\rb"_qs;
    QTest::addRow("line feed") << QByteArray("a\nb") << u"a\\nb"_qs;
    QTest::addRow("backslash") << QByteArray("a\\b") << u"a\\b"_qs;
    // Backslash and "n" show the same as the line feed two rows up. The display cannot tell them
    // apart, so it is the check of the files, by the program and by sha256sum, that proves the
    // list does.
    QTest::addRow("backslash and n") << QByteArray("a\\nb") << u"a\\nb"_qs;
    // Shown as one backslash for itself followed by \r for the carriage return: a backslash in a
    // name is not doubled on display.
    QTest::addRow("backslash and CR at the end") << QByteArray("b\\\r") << u"b\\\\r"_qs;
#endif
}

void TestFolderHashes::own_list_passes_own_check()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    test_support::Scratch scratch;
    const fs::path root = scratch.root;
    write_file(root / test_support::name_path(name), "named");
    write_file(root / "plain.txt", "plain");
    open();
    hash_and_save(root, root / "SHA256SUMS");
    // Kept now, because check_list() replaces the output with the verdict.
    const QString hashed = output_area()->toPlainText();
    QCOMPARE(check_list(root / "SHA256SUMS"),
             u"✔ %1\n✔ plain.txt\n\n2 correct(s), 0 différent(s), 0 manquant(s)"_qs.arg(shown));
    QCOMPARE(child<QLabel>(tool_, "list_summary")->palette().color(QPalette::WindowText),
             theme::SUCCESS);
    const auto gnu = gnu_check(root, u"SHA256SUMS"_qs);
    if (gnu) {
        QVERIFY2(gnu->first == 0, gnu->second.constData());
        // Counting the OK lines shows that both names were read and checked; the exit code by
        // itself would not say how many.
        QCOMPARE(gnu->second.count(": OK\n"), 2);
    }
    QVERIFY2(hashed.contains(sha("named") + u"  "_qs + shown), qPrintable(hashed));
}

// A Windows name is UTF-16 and the list UTF-8: a name with an unpaired surrogate cannot be
// written, and is named instead of being written wrong.
void TestFolderHashes::list_names_in_utf8()
{
    // The second character lies above U+FFFF: two UTF-16 units, a valid surrogate pair, that must
    // become one sequence of four bytes.
    QCOMPARE(folder_hash::utf8_of(u"caf\u00E9 \U0001F600"),
             std::optional<std::string>("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    // The arrays are passed as pointers, so each needs its own closing zero. The three cases are a
    // high surrogate followed by an ordinary letter, a low one alone, and a pair in the wrong
    // order.
    const char16_t lone_high[] = {u'x', 0xD800, u'y', 0};
    const char16_t lone_low[] = {0xDC00, 0};
    const char16_t swapped[] = {0xDE00, 0xD83D, 0};
    for (const char16_t *name : {lone_high, lone_low, swapped})
        QCOMPARE(folder_hash::utf8_of(name), std::optional<std::string>());
    QCOMPARE(folder_hash::utf16_of("caf\xC3\xA9"), std::optional<std::u16string>(u"café"));
    // Four ways to be invalid: a lead byte with nothing after it, an encoded surrogate (U+D800),
    // an overlong form of "/", and a four-byte sequence cut to three. Each must give no value, not
    // a repaired one.
    for (const char *bytes : {"caf\xE9", "\xED\xA0\x80", "\xC0\xAF", "\xF0\x9F\x98"})
        QCOMPARE(folder_hash::utf16_of(bytes), std::optional<std::u16string>());
#ifdef _WIN32
    const std::wstring lone = {L'x', wchar_t(0xD800), L'y'};
    folder_hash::Hashes hashes;
    // The result is built by hand, so no file with such a name has to exist. The counters are
    // therefore set by hand too, and must agree with the lines.
    hashes.lines = {{L"plain.txt", sha("plain").toStdString()}, {lone, sha("lone").toStdString()}};
    hashes.files = 2;
    hashes.unwritable = 1;
    // The file keeps its hash and its place in the output, with the lone unit shown by its code.
    // Only the saved list leaves it out, as the last comparison shows.
    QCOMPARE(folder_hash::hashes_text(hashes),
             sha("plain") + u"  plain.txt\n"_qs + sha("lone") +
                 u"  x\u27E8U+D800\u27E9y\n\nnom impossible à écrire dans la liste : "
                 u"x\u27E8U+D800\u27E9y\n2 fichier(s) — 0 erreur(s) de lecture\n"
                 u"Liste incomplète : 1 nom(s) impossible(s) à écrire."_qs);
    QCOMPARE(folder_hash::sums_file(hashes), (sha("plain") + u"  ./plain.txt\n"_qs).toUtf8());
#endif
}

// The same, from a file of the folder through the window, where the system allows the name.
void TestFolderHashes::unpaired_surrogate_is_left_out()
{
#ifndef _WIN32
    QSKIP("names are bytes here, which a list holds whatever they are");
#else
    test_support::Scratch scratch;
    const fs::path root = scratch.root;
    const std::wstring lone = {L'x', wchar_t(0xD800), L'y'};
    write_file(root / lone, "lone");
    // Whether the name was accepted is judged by looking for the file afterwards.
    if (!fs::exists(root / lone))
        QSKIP("this system refuses a name with an unpaired surrogate (Wine)");
    write_file(root / "plain.txt", "plain");
    open();
    hash_and_save(root, root / "SHA256SUMS");
    QVERIFY(output_area()->toPlainText().endsWith(
        u"nom impossible à écrire dans la liste : x\u27E8U+D800\u27E9y\n"
        u"2 fichier(s) — 0 erreur(s) de lecture"_qs));
    QCOMPARE(test_support::read_file(root / "SHA256SUMS"),
             (sha("plain") + u"  ./plain.txt\n"_qs).toUtf8());
    QCOMPARE(check_list(root / "SHA256SUMS"),
             u"✔ plain.txt\n\n1 correct(s), 0 différent(s), 0 manquant(s)"_qs);
#endif
}

// A list with an unreadable line is not a list that checked out: the verdict is in DANGER, the
// line is named, and the history counts it.
void TestFolderHashes::damaged_list_is_never_green()
{
    write_file(bed_->dir / "a.txt", "abc");
    write_file(
        bed_->dir / "SHA256SUMS",
        (u"# made by hand\n\n"_qs + sha("abc") + u"  a.txt\r\nnot a checksum line\n"_qs).toUtf8());
    open();
    const QString summary =
        u"1 correct(s), 0 différent(s), 0 manquant(s), 1 ligne(s) illisible(s)"_qs;
    // The number shown is 4, the position in the file, so the comment and the blank line count for
    // numbering.
    QCOMPARE(check_list(bed_->dir / "SHA256SUMS"),
             u"ligne 4 illisible : not a checksum line\n✔ a.txt\n\n"_qs + summary);
    QCOMPARE(child<QLabel>(tool_, "list_summary")->text(), summary);
    QCOMPARE(child<QLabel>(tool_, "list_summary")->palette().color(QPalette::WindowText),
             theme::DANGER);
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);
    // Out of two, not four: the comment and the blank line are no failed entries, but the
    // unreadable line is.
    QCOMPARE(history().front().at(1), u"Vérification de SHA256SUMS : 1/2 correct(s)"_qs);
}

namespace {

const QByteArray SIGNED_HEAD = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n";
const QByteArray SIGNATURE = "-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE\n=AbCd\n"
                             "-----END PGP SIGNATURE-----\n";

} // namespace

// The armour of a clear-signed list is no line of it; the signature is left to a signature tool.
void TestFolderHashes::signed_list_data()
{
    QTest::addColumn<QByteArray>("armour_head");
    QTest::addColumn<QByteArray>("armour_tail");
    QTest::addColumn<bool>("signed_list");
    QTest::addRow("clear-signed") << SIGNED_HEAD << SIGNATURE << true;
    // replace() changes the array it is called on, so it works on a copy of the constant.
    QTest::addRow("clear-signed, CR LF") << QByteArray(SIGNED_HEAD).replace("\n", "\r\n")
                                         << QByteArray(SIGNATURE).replace("\n", "\r\n") << true;
    QTest::addRow("not signed") << QByteArray() << QByteArray() << false;
}

void TestFolderHashes::signed_list()
{
    QFETCH(QByteArray, armour_head);
    QFETCH(QByteArray, armour_tail);
    QFETCH(bool, signed_list);
    write_file(bed_->dir / "a.txt", "abc");
    // The entry keeps a plain line feed in every row, so the CR LF row also mixes both line
    // endings in one file.
    write_file(bed_->dir / "SHA256SUMS",
               armour_head + sha("abc").toUtf8() + "  a.txt\n" + armour_tail);
    open();
    QCOMPARE(check_list(bed_->dir / "SHA256SUMS"),
             u"✔ a.txt\n\n1 correct(s), 0 différent(s), 0 manquant(s)"_qs);
    // A signature that was not checked does not lower the verdict; it is mentioned in a separate
    // label.
    QCOMPARE(child<QLabel>(tool_, "list_summary")->palette().color(QPalette::WindowText),
             theme::SUCCESS);
    auto *note = tool_->findChild<QLabel *>(u"list_signature"_qs);
    // Stops here if the label is absent, since the lines below would otherwise go through a null
    // pointer.
    QVERIFY(note);
    QCOMPARE(note->isVisible(), signed_list);
    QCOMPARE(note->text(), signed_list ? u"Signature de la liste non vérifiée."_qs : QString());
    QCOMPARE(note->palette().color(QPalette::WindowText), theme::MUTED);
    // The next list, not signed, says nothing of a signature.
    write_file(bed_->dir / "plain.sha256", sha("abc").toUtf8() + "  a.txt\n");
    check_list(bed_->dir / "plain.sha256");
    QVERIFY(!note->isVisible());
}

// What a list's unreadable lines show: each with its number in the file, its text cut to 80
// characters and shown as it is; the lines that are no entries but are not damage either are
// left out.
void TestFolderHashes::unreadable_lines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("named"); // the output's lines about unreadable lines
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("signed_list");
    const QByteArray good = sha("abc").toLatin1() + "  a.txt\n";
    // The byte-order mark stands right before a "#", so the comment is recognised only if the mark
    // is skipped first. The final "#" has no line feed after it.
    QTest::addRow("comments, blank lines, CR LF, byte-order mark")
        << "\xEF\xBB\xBF# made by hand\r\n\r\n  \t\r\n" + good + "#" << QStringList() << 1 << false;
    QTest::addRow("numbered from the file's start")
        << good + "\nnot a line\n" + good << QStringList{u"ligne 3 illisible : not a line"_qs} << 2
        << false;
    QTest::addRow("cut to 80 characters")
        << QByteArray(100, 'x') + "\n" + good
        << QStringList{u"ligne 1 illisible : "_qs + QString(80, u'x')} << 1 << false;
    // Each character takes two bytes, so a cut at 80 bytes would leave just 40 of them.
    QTest::addRow("cut by characters, not bytes")
        << QByteArray("\xC3\xA9").repeated(100) + "\n" + good
        << QStringList{u"ligne 1 illisible : "_qs + QString(80, u'é')} << 1 << false;
    // Two kinds of unprintable content are shown in two ways: the byte that is not UTF-8 as \xE9,
    // and the escape control character by its code point.
    QTest::addRow("shown as it is")
        << "bad \xE9\x1B line\n" + good
        << QStringList{u"ligne 1 illisible : bad \\xE9\u27E8U+001B\u27E9 line"_qs} << 1 << false;
    // After a leading backslash, an unknown escape makes the line unreadable; guessing at "\t"
    // could point the check at another file.
    QTest::addRow("an escape GNU does not know")
        << "\\" + sha("abc").toLatin1() + "  a\\tb\n" + good
        << QStringList{u"ligne 1 illisible : \\"_qs + sha("abc") + u"  a\\tb"_qs} << 1 << false;
    QTest::addRow("a backslash ending an escaped name")
        << "\\" + sha("abc").toLatin1() + "  a\\\n" + good
        << QStringList{u"ligne 1 illisible : \\"_qs + sha("abc") + u"  a\\"_qs} << 1 << false;
    // One digit short of SHA-256, so the line matches no digest length used here and must not be
    // accepted as a shorter hash.
    QTest::addRow("63 digits") << sha("abc").toLatin1().left(63) + "  a\n" + good
                               << QStringList{u"ligne 1 illisible : "_qs + sha("abc").left(63) +
                                              u"  a"_qs}
                               << 1 << false;
    // The entry after it must still be found: a very long line costs no more than itself.
    QTest::addRow("a line of 3 MiB")
        << QByteArray(3 * 1024 * 1024, 'y') + "\n" + good
        << QStringList{u"ligne 1 illisible : "_qs + QString(80, u'y')} << 1 << false;
    QTest::addRow("clear-signed") << SIGNED_HEAD + good + "not a line\n" + SIGNATURE
                                  << QStringList{u"ligne 5 illisible : not a line"_qs} << 1 << true;
    // With no closing line, everything after the signature's start is still signature, so "abc" is
    // not reported as damage.
    QTest::addRow("a signature without its end")
        << SIGNED_HEAD + good + "-----BEGIN PGP SIGNATURE-----\n\nabc\n"
        << QStringList() << 1 << true;
    // The armour is skipped only after the header of a signed list. Without one, the same line is
    // damage like any other.
    QTest::addRow("armour lines outside a signed list")
        << good + "-----BEGIN PGP SIGNATURE-----\n"
        << QStringList{u"ligne 2 illisible : -----BEGIN PGP SIGNATURE-----"_qs} << 1 << false;
    QByteArray many = good;
    QStringList named;
    for (int i = 2; i <= 1003; ++i) {
        many += "?\n";
        if (i <= 1001)
            named << u"ligne %1 illisible : ?"_qs.arg(i);
    }
    named << u"… et 2 autre(s) ligne(s) illisible(s)"_qs;
    QTest::addRow("more than a thousand") << many << named << 1 << false;
}

void TestFolderHashes::unreadable_lines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, named);
    QFETCH(int, entries);
    QFETCH(bool, signed_list);
    const auto parsed = folder_hash::parse_list(content, platform::Os::Other);
    QCOMPARE(int(parsed.entries.size()), entries);
    QCOMPARE(parsed.signed_list, signed_list);
    // The list was parsed but not checked against any file, so what the text says about the
    // entries themselves has no meaning here.
    QStringList lines = folder_hash::verification_text(parsed).split(u'\n');
    // Keeps the lines about damage and drops verdicts, the blank line and the summary.
    lines.removeIf([](const QString &line) {
        return !line.startsWith(u"ligne "_qs) && !line.startsWith(u"… et"_qs);
    });
    QCOMPARE(lines, named);
    // The count must stay exact when the naming stops. In the long case "named" has 1001 items,
    // 1000 lines and the closing one, and stands for 1002 bad lines; in the other rows each bad
    // line has its own item.
    QCOMPARE(parsed.unreadable_lines, std::size_t(named.size() > 1000 ? 1002 : named.size()));
}

// A list is read whatever its size, its lines one at a time.
void TestFolderHashes::list_of_any_size_is_read()
{
    write_file(bed_->dir / "a.txt", "abc");
    // 67,108,865 blank lines, one byte over 64 MiB, come before the only entry, so it is found
    // only if the whole file is read.
    test_support::write_filled(bed_->dir / "SHA256SUMS", 64 * 1024 * 1024 + 1, '\n');
    // The stream is a temporary, closed at the end of this statement, so the entry is on disk
    // before the check opens the file. It has no line feed, which tests the last line as well.
    std::ofstream(bed_->dir / "SHA256SUMS", std::ios::binary | std::ios::app)
        << sha("abc").toStdString() << "  a.txt";
    QCOMPARE(folder_hash::verification_text(folder_hash::verify_list(bed_->dir / "SHA256SUMS")),
             u"✔ a.txt\n\n1 correct(s), 0 différent(s), 0 manquant(s)"_qs);
}

// A name under a link to a folder is as far out of the list's folder as "../": the walk never
// enters such a link, so the program's lists never name one. A link to a file is followed, as
// the walk does.
void TestFolderHashes::links_lead_outside_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target"); // as the link holds it
    QTest::addColumn<QString>("entry");  // as the list names it
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("verdict");
    const QString out = u"ignoré (hors du dossier) : "_qs;
    // The digest in the list is that of the file the link really reaches. If the link were
    // followed the verdict would be ✔, so the row cannot pass through a mere mismatch.
    QTest::addRow("to the parent") << u"up"_qs << u".."_qs << u"up/outside.txt"_qs
                                   << QByteArray("outside") << out + u"up/outside.txt"_qs;
    // The target is inside the folder, and the name is ignored all the same: being under a linked
    // folder is what decides, not where the link ends.
    QTest::addRow("to a sub-folder") << u"inner"_qs << u"sub"_qs << u"./inner/x.txt"_qs
                                     << QByteArray("x") << out + u"inner/x.txt"_qs;
    // The link is in "sub", so "../.." climbs from there: to the list's folder, then to its
    // parent, where outside.txt is.
    QTest::addRow("deeper down") << u"sub/back"_qs << u"../.."_qs << u"sub/back/outside.txt"_qs
                                 << QByteArray("outside") << out + u"sub/back/outside.txt"_qs;
    QTest::addRow("to a file") << u"file_link"_qs << u"sub/x.txt"_qs << u"file_link"_qs
                               << QByteArray("x") << u"✔ file_link"_qs;
}

void TestFolderHashes::links_lead_outside()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, entry);
    QFETCH(QByteArray, content);
    QFETCH(QString, verdict);
#ifdef _WIN32
    QSKIP("symbolic links need a privilege Windows does not give the tests");
#else
    const fs::path root = bed_->dir / "in";
    write_file(bed_->dir / "outside.txt", "outside");
    write_file(root / "sub" / "x.txt", "x");
    // The target is stored as given, and the system resolves it from the link's own folder, not
    // from the test's working directory.
    fs::create_symlink(target.toStdString(), root / link.toStdString());
    write_file(root / "SHA256SUMS", (sha(content) + u"  "_qs + entry + u"\n"_qs).toUtf8());
    const auto checked = folder_hash::verify_list(root / "SHA256SUMS");
    // The list has one entry, so the first line of the text is its verdict.
    QCOMPARE(folder_hash::verification_text(checked).section(u'\n', 0, 0), verdict);
    // The walk agrees: what the check ignores, the folder hashes never list.
    const QString listed = folder_hash::hashes_text(folder_hash::hash_folder(root));
    // The two spaces before the name and the line feed after it make this match a whole path and
    // not the end of a longer one. "./" is removed because the hashes are shown without it.
    QCOMPARE(listed.contains(u"  "_qs + QString(entry).remove(u"./"_qs) + u"\n"_qs),
             verdict.startsWith(u"✔"_qs));
#endif
}

// Supplies main() and the application object the windows need. The class with Q_OBJECT is defined
// in a .cpp file, so its generated moc code has to be included at the end.
QTEST_MAIN(TestFolderHashes)
#include "test_folder_hashes.moc"
