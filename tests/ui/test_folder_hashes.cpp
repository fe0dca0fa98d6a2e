// The fingerprint window's folder hashes and checksum-list checks, driven as a user would.
#include "test_support.h"

#include "common/paths.h"
#include "tools/security/folder_hash.h"
#include "tools/security/hash_tool.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using test_support::history;
using test_support::write_file;

namespace {

QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

class TestFolderHashes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void folder_hashes_and_their_list();
    void empty_folder_has_nothing_to_save();
    void unreadable_file_gets_no_hash();
    void unlistable_folders_make_an_incomplete_list();
    void list_verdicts_failures_first();
    void correct_md5_list_in_success();
    void not_a_checksum_list();
    void parsing_data();
    void parsing();

private:
    void open();
    void click(const char *name);

    std::unique_ptr<test_support::TempData> data_;
    std::unique_ptr<test_support::DialogRecorder> dialogs_;
    std::unique_ptr<QTemporaryDir> files_;
    fs::path dir_;
    std::unique_ptr<HashTool> tool_;
};

void TestFolderHashes::init()
{
    data_ = std::make_unique<test_support::TempData>();
    dialogs_ = std::make_unique<test_support::DialogRecorder>();
    files_ = std::make_unique<QTemporaryDir>();
    dir_ = test_support::folder_path(*files_);
}

void TestFolderHashes::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    tool_.reset();
    files_.reset();
    dialogs_.reset();
    data_.reset();
}

void TestFolderHashes::open()
{
    tool_ = std::make_unique<HashTool>(nullptr);
    tool_->show();
}

void TestFolderHashes::click(const char *name)
{
    QTest::mouseClick(tool_->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
}

void TestFolderHashes::folder_hashes_and_their_list()
{
    const fs::path root = dir_ / "tree";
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
    QVERIFY(!save->isEnabled());
    dialogs_->paths = {paths::display(root)};
    click("hash_folder");
    const QString summary = links ? QStringLiteral("3 fichier(s) — 1 erreur(s) de lecture")
                                  : QStringLiteral("3 fichier(s) — 0 erreur(s) de lecture");
    QTRY_VERIFY_WITH_TIMEOUT(tool_->output->toPlainText().endsWith(summary),
                             test_support::WORKER_WAIT);
    QStringList lines{sha("zed") + u"  Z.txt"_qs, sha("abc") + u"  a.txt"_qs};
    if (links)
        lines << u"erreur de lecture : broken"_qs;
    lines << sha("hello") + u"  sub/b c.txt"_qs;
#ifdef _WIN32
    lines.move(0, lines.size() - 1); // path order ignores case on Windows
#endif
    lines << QString() << summary;
    QCOMPARE(tool_->output->toPlainText(), lines.join(u'\n'));
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);
    QCOMPARE(
        history().front(),
        (QStringList{u"Empreinte"_qs, u"Dossier %1 : 3 fichier(s)"_qs.arg(paths::display(root))}));

    QVERIFY(save->isEnabled());
    dialogs_->paths = {paths::display(root / "SHA256SUMS")};
    click("save_sums");
    QCOMPARE(dialogs_->calls.back().kind, dialogs::Kind::SaveFile);
    QCOMPARE(dialogs_->calls.back().text, paths::display(root / "SHA256SUMS"));
    QStringList saved{sha("zed") + u"  ./Z.txt\n"_qs, sha("abc") + u"  ./a.txt\n"_qs,
                      sha("hello") + u"  ./sub/b c.txt\n"_qs};
#ifdef _WIN32
    saved.move(0, 2); // path order ignores case on Windows
#endif
    const QByteArray expected = saved.join(QString()).toUtf8();
    QCOMPARE(test_support::read_file(root / "SHA256SUMS"), expected);
    QCOMPARE(history().size(), 1); // saving records nothing
#ifdef __linux__
    QProcess check;
    check.setWorkingDirectory(paths::display(root));
    check.start(u"sha256sum"_qs, {u"-c"_qs, u"SHA256SUMS"_qs});
    QVERIFY(check.waitForFinished(test_support::WORKER_WAIT));
    const QByteArray said = check.readAllStandardOutput();
    QVERIFY2(check.exitCode() == 0, said.constData());
    QCOMPARE(said.count(": OK\n"), 3);
#endif
}

void TestFolderHashes::empty_folder_has_nothing_to_save()
{
    fs::create_directories(dir_ / "empty");
    open();
    dialogs_->paths = {paths::display(dir_ / "empty")};
    click("hash_folder");
    QTRY_COMPARE_WITH_TIMEOUT(tool_->output->toPlainText(),
                              u"0 fichier(s) — 0 erreur(s) de lecture"_qs,
                              test_support::WORKER_WAIT);
    QVERIFY(!tool_->findChild<QPushButton *>(QStringLiteral("save_sums"))->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);
}

// A file the system refuses to read is counted and named, never given a hash, in the folder
// hashes as in the check of a list.
void TestFolderHashes::unreadable_file_gets_no_hash()
{
    const fs::path root = dir_ / "tree";
    write_file(root / "a.txt", "abc");
    write_file(root / "locked.txt", "secret");
    write_file(root / "SHA256SUMS",
               (sha("abc") + u"  a.txt\n"_qs + sha("secret") + u"  locked.txt\n"_qs).toUtf8());
    test_support::open_to_others(dir_);
    test_support::Unreadable locked(root / "locked.txt");
    folder_hash::Hashes hashes;
    folder_hash::Verification verification;
    QVERIFY(test_support::as_unprivileged([&] {
        hashes = folder_hash::hash_folder(root);
        verification = folder_hash::verify_list(root / "SHA256SUMS");
        return true;
    }));
    QStringList lines{sha(test_support::read_file(root / "SHA256SUMS")) + u"  SHA256SUMS"_qs,
                      sha("abc") + u"  a.txt"_qs, u"erreur de lecture : locked.txt"_qs};
#ifdef _WIN32
    lines.move(0, 2); // path order ignores case on Windows
#endif
    lines << QString() << u"2 fichier(s) — 1 erreur(s) de lecture"_qs;
    QCOMPARE(folder_hash::hashes_text(hashes), lines.join(u'\n'));
    QVERIFY(folder_hash::sums_file(hashes).indexOf("locked.txt") < 0);
    QCOMPARE(folder_hash::verification_text(verification),
             u"✘ locked.txt\n✔ a.txt\n\n1 correct(s), 1 différent(s), 0 manquant(s)"_qs);
}

// A folder the walk cannot list leaves its files out of the list: each such folder is named,
// the list is said incomplete, and saving it asks first.
void TestFolderHashes::unlistable_folders_make_an_incomplete_list()
{
    const fs::path root = dir_ / "tree";
    write_file(root / "a.txt", "abc");
    write_file(root / "locked" / "b.txt", "b");
    write_file(root / "sub" / "closed" / "c.txt", "c");
    test_support::open_to_others(dir_);
#ifndef _WIN32
    // The worker, which runs without root's rights, also writes the history.
    test_support::open_to_others(data_->root());
    fs::permissions(data_->root() / "data", fs::perms::all, fs::perm_options::add);
#endif
    open();
    dialogs_->paths = {paths::display(root)};
    {
        test_support::Unreadable locked(root / "locked");
        test_support::Unreadable closed(root / "sub" / "closed");
        // The worker starts with the click, and so keeps the rights of the clicking thread.
        QVERIFY(test_support::as_unprivileged([this] {
            click("hash_folder");
            return QTest::qWaitFor(
                [this] { return tool_->output->toPlainText().contains(u"erreur(s) de lecture"); },
                test_support::WORKER_WAIT);
        }));
    }
    const QString incomplete = u"Liste incomplète : 2 dossier(s) illisible(s)."_qs;
    QCOMPARE(tool_->output->toPlainText(),
             QStringList({sha("abc") + u"  a.txt"_qs, u"dossier illisible : locked"_qs,
                          u"dossier illisible : sub/closed"_qs, QString(),
                          u"1 fichier(s) — 0 erreur(s) de lecture"_qs, incomplete})
                 .join(u'\n'));
    QCOMPARE(tool_->list_summary->text(), incomplete);
    QVERIFY(tool_->list_summary->isVisible());
    QCOMPARE(tool_->list_summary->palette().color(QPalette::WindowText), theme::WARNING);

    dialogs_->answers = {false};
    dialogs_->paths = {paths::display(root / "SHA256SUMS")};
    click("save_sums");
    QCOMPARE(dialogs_->calls.back().kind, dialogs::Kind::Question);
    QCOMPARE(dialogs_->calls.back().text, u"La liste est incomplète. Enregistrer quand même ?"_qs);
    QCOMPARE(dialogs_->calls.back().preset, dialogs::Default::No);
    QVERIFY(!fs::exists(root / "SHA256SUMS"));
    dialogs_->answers = {true};
    click("save_sums");
    QCOMPARE(dialogs_->calls.back().kind, dialogs::Kind::SaveFile);
    QCOMPARE(test_support::read_file(root / "SHA256SUMS"),
             (sha("abc") + u"  ./a.txt\n"_qs).toUtf8());
}

void TestFolderHashes::list_verdicts_failures_first()
{
    write_file(dir_ / "good.txt", "good");
    write_file(dir_ / "changed.txt", "changed later");
    write_file(dir_ / "sub" / "deep.txt", "deep");
    write_file(dir_ / "SHA256SUMS",
               (sha("good") + u"  good.txt\n"_qs + sha("before") + u" *changed.txt\n"_qs +
                sha("x") + u"  ./missing.txt\n"_qs + u"SHA256 (sub/deep.txt) = "_qs + sha("deep") +
                u"\n"_qs + sha("x") + u"  ../outside.txt\n"_qs + sha("x") + u"  /etc/passwd\n"_qs +
                u"not a checksum line\n\n"_qs)
                   .toUtf8());
    open();
    dialogs_->paths = {paths::display(dir_ / "SHA256SUMS")};
    click("verify_list");
    const QString summary = u"2 correct(s), 1 différent(s), 1 manquant(s), 2 ignoré(s) (hors du "
                            u"dossier), 1 ligne(s) illisible(s)"_qs;
    QTRY_VERIFY_WITH_TIMEOUT(tool_->output->toPlainText().endsWith(summary),
                             test_support::WORKER_WAIT);
    QCOMPARE(tool_->output->toPlainText(),
             QStringList({u"✘ changed.txt"_qs, u"manquant : missing.txt"_qs,
                          u"ignoré (hors du dossier) : ../outside.txt"_qs,
                          u"ignoré (hors du dossier) : /etc/passwd"_qs, u"✔ good.txt"_qs,
                          u"✔ sub/deep.txt"_qs, QString(), summary})
                 .join(u'\n'));
    QCOMPARE(tool_->list_summary->text(), summary);
    QVERIFY(tool_->list_summary->isVisible());
    QCOMPARE(tool_->list_summary->palette().color(QPalette::WindowText), theme::DANGER);
    // Every button and the verdict show whole at the window's size. Under Wine the Windows
    // families are stand-ins with wider letters, so the look is judged on the Linux leg.
#ifndef _WIN32
    QTRY_COMPARE(test_support::cut_texts(tool_.get()), QStringList());
#endif
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);
    QCOMPARE(history().front(),
             (QStringList{u"Empreinte"_qs, u"Vérification de SHA256SUMS : 2/6 correct(s)"_qs}));
}

void TestFolderHashes::correct_md5_list_in_success()
{
    write_file(dir_ / "a.bin", "alpha");
    write_file(dir_ / "a.bin.md5", (md5("alpha") + u"  a.bin\n"_qs).toUtf8());
    open();
    dialogs_->paths = {paths::display(dir_ / "a.bin.md5")};
    click("verify_list");
    QTRY_COMPARE_WITH_TIMEOUT(tool_->list_summary->text(),
                              u"1 correct(s), 0 différent(s), 0 manquant(s)"_qs,
                              test_support::WORKER_WAIT);
    QCOMPARE(tool_->output->toPlainText(),
             u"✔ a.bin\n\n1 correct(s), 0 différent(s), 0 manquant(s)"_qs);
    QCOMPARE(tool_->list_summary->palette().color(QPalette::WindowText), theme::SUCCESS);
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);
    QCOMPARE(history().front().at(1), u"Vérification de a.bin.md5 : 1/1 correct(s)"_qs);
}

void TestFolderHashes::not_a_checksum_list()
{
    write_file(dir_ / "notes.txt", "nothing to see\nhere\n");
    open();
    dialogs_->paths = {paths::display(dir_ / "notes.txt")};
    click("verify_list");
    QTRY_COMPARE_WITH_TIMEOUT(tool_->output->toPlainText(),
                              u"Erreur : liste non reconnue (notes.txt)"_qs,
                              test_support::WORKER_WAIT);
    QCOMPARE(tool_->list_summary->text(), QString());
    QVERIFY(!tool_->list_summary->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    QVERIFY(history().isEmpty());
}

void TestFolderHashes::parsing_data()
{
    QTest::addColumn<platform::Os>("os");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("outside");
    const QByteArray hash(64, 'A');
    QTest::addRow("GNU text") << platform::Os::Other << hash + "  a b.txt" << u"a b.txt"_qs
                              << false;
    QTest::addRow("GNU binary") << platform::Os::Other << hash + " *dir/x" << u"dir/x"_qs << false;
    QTest::addRow("escaped") << platform::Os::Other << "\\" + hash + "  a\\\\b\\nc" << u"a\\b\nc"_qs
                             << false;
    QTest::addRow("BSD MD5") << platform::Os::Other << "MD5 (x) = " + QByteArray(32, 'f') << u"x"_qs
                             << false;
    QTest::addRow("CRLF") << platform::Os::Other << hash + "  crlf\r" << u"crlf"_qs << false;
    QTest::addRow("dot dot inside")
        << platform::Os::Other << hash + "  a/../../b" << u"a/../../b"_qs << true;
    QTest::addRow("dots in a name")
        << platform::Os::Other << hash + "  a..b" << u"a..b"_qs << false;
    QTest::addRow("drive on Windows")
        << platform::Os::Windows << hash + "  C:\\x" << u"C:\\x"_qs << true;
    QTest::addRow("backslash climb on Windows")
        << platform::Os::Windows << hash + "  a\\..\\..\\b" << u"a\\..\\..\\b"_qs << true;
    QTest::addRow("backslash is a name on Linux")
        << platform::Os::Other << hash + "  a\\..\\b" << u"a\\..\\b"_qs << false;
}

void TestFolderHashes::parsing()
{
    QFETCH(platform::Os, os);
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    QFETCH(bool, outside);
    const auto parsed = folder_hash::parse_list(line + "\n", os);
    QVERIFY(parsed.recognised);
    QCOMPARE(parsed.entries.size(), std::size_t(1));
    QCOMPARE(parsed.entries[0].path, name);
    QCOMPARE(parsed.entries[0].state == folder_hash::State::Outside, outside);
    QCOMPARE(parsed.entries[0].expected.size() == 32 || parsed.entries[0].expected.size() == 64,
             true);
}

QTEST_MAIN(TestFolderHashes)
#include "test_folder_hashes.moc"
