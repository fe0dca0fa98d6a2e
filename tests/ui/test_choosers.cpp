// The real file and folder choosers, answered as a user would, in a profile of their own: they
// leave nothing in it (nor, on Windows, in the registry).
#include "test_support.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

Q_DECLARE_METATYPE(dialogs::Kind)

namespace {

// Every file and folder below `root`, hidden ones included.
QStringList tree_of(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(it.next());
    entries.sort();
    return entries;
}

#ifdef _WIN32
bool qt_registry_key_exists()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QtProject", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}
#endif

// What a chooser shows as it opens.
struct Shown
{
    QString title;
    QString name;        // its name field
    QStringList filters; // its file-type list
    QString folder;
};

Shown shown_by(const QFileDialog &dialog)
{
    Shown shown{dialog.windowTitle(), {}, {}, dialog.directory().absolutePath()};
    if (const auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        shown.name = name->text();
    if (const auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < types->count(); ++i)
            shown.filters << types->itemText(i);
    return shown;
}

// Runs one chooser through the dialog's exec seam: `user` acts on the dialog as it opens, and
// the chooser is cancelled.
Shown cancelled(const std::function<void()> &open,
                const std::function<void(QFileDialog &)> &user = {})
{
    Shown shown;
    dialogs::set_chooser_exec([&shown, &user](QFileDialog &dialog) {
        shown = shown_by(dialog);
        if (user)
            user(dialog);
        return int(QDialog::Rejected);
    });
    open();
    dialogs::set_chooser_exec({});
    return shown;
}

} // namespace

class TestChoosers : public test_support::WindowTest
{
    Q_OBJECT

public:
    explicit TestChoosers(QString home) : home_(std::move(home)) {}

private:
    QString home_;
    QStringList home_before_;

    // A file or folder of the scratch folder, as a typed path.
    QString work(const char *name) const { return test_support::path_text(bed_->dir / name); }

    // Answers the next file dialog once it is up: `act` types and accepts, or cancels.
    void when_chooser_opens(std::function<void(QFileDialog *)> act)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [timer, act] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            act(dialog);
        });
        timer->start(10);
    }

    void type_and_accept(const QString &path)
    {
        when_chooser_opens([path](QFileDialog *dialog) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(QDir::toNativeSeparators(path));
            QTest::keyClick(name, Qt::Key_Return);
        });
    }

    void check_nothing_left_behind()
    {
        QStringList added = tree_of(home_);
        for (const QString &entry : std::as_const(home_before_))
            added.removeAll(entry);
        QVERIFY2(added.isEmpty(), qPrintable(QStringLiteral("written in the profile: ") +
                                             added.join(QStringLiteral(", "))));
#ifdef _WIN32
        QVERIFY2(!qt_registry_key_exists(), "HKCU\\Software\\QtProject was written");
#endif
    }

private slots:
    void initTestCase()
    {
        // What the session itself put in the profile before any chooser opened (a font cache).
        home_before_ = tree_of(home_);
    }

    // The real choosers, on a scratch folder that holds a.txt and sous-dossier.
    void init()
    {
        WindowTest::init();
        bed_->dialogs.stop();
        test_support::write_file(bed_->dir / "a.txt", {});
        std::filesystem::create_directory(bed_->dir / "sous-dossier");
    }

    void every_chooser_keeps_its_state_to_itself()
    {
        QWidget *owner = &bed_->master;
        owner->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner));

        const QString file = work("a.txt");
        type_and_accept(file);
        QCOMPARE(dialogs::choose_file(owner), QDir::toNativeSeparators(file));
        check_nothing_left_behind();

        const QString folder = work("sous-dossier");
        type_and_accept(folder);
        QCOMPARE(dialogs::choose_folder(owner), QDir::toNativeSeparators(folder));
        check_nothing_left_behind();

        const QString saved = work("export.csv");
        type_and_accept(saved);
        QCOMPARE(dialogs::choose_save_file(owner, QStringLiteral("export.csv")),
                 QDir::toNativeSeparators(saved));
        check_nothing_left_behind();

        when_chooser_opens([](QFileDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        QCOMPARE(dialogs::choose_file(owner), std::nullopt);
        check_nothing_left_behind();
    }

    void no_chooser_carries_an_earlier_name_data()
    {
        QTest::addColumn<dialogs::Kind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("filters");
        QTest::addRow("open") << dialogs::Kind::OpenFile << QString() << QStringList();
        QTest::addRow("folder") << dialogs::Kind::ChooseFolder << QString()
                                << QStringList{QFileDialog::tr("Directories")};
        QTest::addRow("save") << dialogs::Kind::SaveFile << QStringLiteral("export.csv")
                              << QStringList();
    }

    // The session's one dialog, after a folder chooser, a save cancelled with its suggested name
    // and an open chooser cancelled with a typed one.
    void no_chooser_carries_an_earlier_name()
    {
        QFETCH(dialogs::Kind, kind);
        QFETCH(QString, name);
        QFETCH(QStringList, filters);
        QWidget *owner = &bed_->master;
        cancelled([owner] { dialogs::choose_folder(owner); });
        QCOMPARE(cancelled([owner] {
                     dialogs::choose_save_file(owner, QStringLiteral("ping.csv"));
                 }).name,
                 QStringLiteral("ping.csv"));
        cancelled([owner] { dialogs::choose_file(owner); },
                  [](QFileDialog &dialog) {
                      dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                          ->setText(QStringLiteral("tapé.txt"));
                  });

        const Shown shown = cancelled([owner, kind] {
            if (kind == dialogs::Kind::OpenFile)
                dialogs::choose_file(owner);
            else if (kind == dialogs::Kind::ChooseFolder)
                dialogs::choose_folder(owner);
            else
                dialogs::choose_save_file(owner, QStringLiteral("export.csv"));
        });
        QCOMPARE(shown.name, name);
        QCOMPARE(shown.filters, filters);
        check_nothing_left_behind();
    }

    void save_chooser_opens_in_the_given_folder()
    {
        QWidget *owner = &bed_->master;
        const QString folder = work("sous-dossier");
        const Shown list = cancelled([owner, &folder] {
            dialogs::choose_save_file(owner, QStringLiteral("SHA256SUMS"),
                                      QStringLiteral("Enregistrer la liste d’empreintes"),
                                      QDir::toNativeSeparators(folder));
        });
        QCOMPARE(list.title, QStringLiteral("Enregistrer la liste d’empreintes"));
        QCOMPARE(list.name, QStringLiteral("SHA256SUMS"));
        QCOMPARE(list.folder, QDir(folder).absolutePath());

        // A report keeps its title, and the folder the dialog was last in.
        const Shown report =
            cancelled([owner] { dialogs::choose_save_file(owner, QStringLiteral("ping.csv")); });
        QCOMPARE(report.title, QStringLiteral("Enregistrer le rapport CSV"));
        QCOMPARE(report.name, QStringLiteral("ping.csv"));
        QCOMPARE(report.folder, QDir(folder).absolutePath());
        check_nothing_left_behind();
    }

    void closing_the_owner_keeps_the_chooser_working()
    {
        auto owner = std::make_unique<QWidget>();
        owner->show();
        const QString file = work("a.txt");
        type_and_accept(file);
        QCOMPARE(dialogs::choose_file(owner.get()), QDir::toNativeSeparators(file));
        owner.reset(); // a tool window closed after its chooser answered
        check_nothing_left_behind();

        QWidget other;
        other.show();
        type_and_accept(file);
        QCOMPARE(dialogs::choose_file(&other), QDir::toNativeSeparators(file));
        check_nothing_left_behind();
    }
};

int main(int argc, char *argv[])
{
    // A profile of its own, set before Qt looks up any of its folders.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    QApplication app(argc, argv);
    TestChoosers test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "test_choosers.moc"
