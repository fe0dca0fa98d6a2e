#include "ui/dialogs.h"

#include "common/app_name.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#ifdef _WIN32
#include <windows.h>
#endif

namespace dialogs {

namespace {

Handler &handler()
{
    static Handler installed;
    return installed;
}

ChooserExec &chooser_exec()
{
    static ChooserExec installed;
    return installed;
}

bool message_box(QWidget *owner, QMessageBox::Icon icon, const QString &text, bool question,
                 Default preset = Default::Yes)
{
    QMessageBox box(icon, APP_NAME, text, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    if (question) {
        QPushButton *yes = box.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
        QPushButton *no = box.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
        box.setDefaultButton(preset == Default::No ? no : yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    }
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
    return true;
}

// Qt's file dialog writes what it remembers (the folders visited, the last one, its view) into
// the user's profile, or the registry on Windows, when it is destroyed; no option turns that
// off. One dialog serves the whole session and is never destroyed: what it remembers stays in
// memory, and nothing is left outside the program's folder.
#ifdef _WIN32
const wchar_t *const QT_KEY = L"Software\\QtProject";

bool qt_keys_exist()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, QT_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Deepest first; a key that holds a value or a sub-key stays.
void remove_empty_qt_keys()
{
    for (const wchar_t *name : {L"Software\\QtProject\\OrganizationDefaults\\FileDialog",
                                L"Software\\QtProject\\OrganizationDefaults", QT_KEY}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        DWORD sub_keys = 0, values = 0;
        const LONG read = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &sub_keys, nullptr,
                                           nullptr, &values, nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(key);
        if (read == ERROR_SUCCESS && sub_keys == 0 && values == 0)
            RegDeleteKeyW(HKEY_CURRENT_USER, name);
    }
}
#endif

QFileDialog &session_chooser()
{
    static QPointer<QFileDialog> dialog;
    if (!dialog) { // gone only with an owner destroyed while the dialog was open
#ifdef _WIN32
        // The dialog reads what it remembers as it is made, and on Windows that read alone
        // creates empty registry keys: they go again unless the user had them already.
        const bool had_keys = qt_keys_exist();
        dialog = new QFileDialog;
        if (!had_keys)
            remove_empty_qt_keys();
#else
        dialog = new QFileDialog;
#endif
    }
    return *dialog;
}

// Puts `name` alone in the name field; nothing for an empty name. selectFile("") changes
// nothing, so what the last chooser held (a suggested or typed name, a file picked in the list)
// would stay there: in Qt's own dialog, the name field and the list's selection; in the
// system's dialog on Windows, the file Qt holds as selected, which that dialog shows as it opens.
void offer_name(QFileDialog &dialog, const QString &name)
{
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (field && name.isEmpty()) {
        if (auto *list = dialog.findChild<QAbstractItemView *>(QStringLiteral("listView")))
            list->clearSelection();
        field->clear();
        return;
    }
#ifdef _WIN32
    // A folder held as selected names no file there: the system's dialog opens with an empty name.
    if (!field && name.isEmpty()) {
        dialog.selectFile(QDir::rootPath());
        return;
    }
#endif
    dialog.selectFile(name);
}

std::optional<QString> run_chooser(const Call &call)
{
    const Kind kind = call.kind;
    QWidget *owner = call.owner;
    const QString &suggested_name = call.text;
    const QString &title = call.title;
    QFileDialog &dialog = session_chooser();
    const Qt::WindowFlags flags = dialog.windowFlags();
    dialog.setParent(owner, flags);
    dialog.setWindowTitle(title); // empty: the dialog's own title for its mode
    dialog.setOptions({});
    // The file type list that a folder chooser puts in goes again; its own mode sets its own.
    dialog.setNameFilters({});
    dialog.setAcceptMode(kind == Kind::SaveFile ? QFileDialog::AcceptSave
                                                : QFileDialog::AcceptOpen);
    switch (kind) {
    case Kind::ChooseFolder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case Kind::SaveFile:
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    default:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    }
    // The folder the dialog was last in, unless the save chooser names its own.
    if (!call.folder.isEmpty())
        dialog.setDirectory(call.folder);
    offer_name(dialog, suggested_name);
    const bool accepted =
        (chooser_exec() ? chooser_exec()(dialog) : dialog.exec()) == QDialog::Accepted;
    // Off the owner again, so that closing the tool window never destroys the dialog.
    dialog.setParent(nullptr, flags);
    if (!accepted)
        return std::nullopt;
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(path);
}

Answer ask(const Call &call)
{
    if (handler())
        return handler()(call);
    const Kind kind = call.kind;
    QWidget *owner = call.owner;
    const QString &text = call.text;
    Answer answer;
    switch (kind) {
    case Kind::Information:
        message_box(owner, QMessageBox::Information, text, false);
        break;
    case Kind::Warning:
        message_box(owner, QMessageBox::Warning, text, false);
        break;
    case Kind::Error:
        message_box(owner, QMessageBox::Critical, text, false);
        break;
    case Kind::Question:
        answer.yes = message_box(owner, QMessageBox::Question, text, true, call.preset);
        break;
    case Kind::OpenFile:
    case Kind::SaveFile:
    case Kind::ChooseFolder:
        answer.path = run_chooser(call);
        break;
    }
    return answer;
}

} // namespace

void info(QWidget *owner, const QString &text)
{
    ask(Call{Kind::Information, owner, text});
}

void warning(QWidget *owner, const QString &text)
{
    ask(Call{Kind::Warning, owner, text});
}

void error(QWidget *owner, const QString &text)
{
    ask(Call{Kind::Error, owner, text});
}

bool ask_yes_no(QWidget *owner, const QString &text, Default preset)
{
    return ask(Call{Kind::Question, owner, text, preset}).yes;
}

std::optional<QString> choose_file(QWidget *owner)
{
    return ask(Call{Kind::OpenFile, owner, QString()}).path;
}

std::optional<QString> choose_folder(QWidget *owner)
{
    return ask(Call{Kind::ChooseFolder, owner, QString()}).path;
}

std::optional<QString> choose_save_file(QWidget *owner, const QString &suggested_name,
                                        const QString &title, const QString &folder)
{
    return ask(Call{Kind::SaveFile, owner, suggested_name, Default::Yes, title, folder}).path;
}

void set_handler(Handler installed)
{
    handler() = std::move(installed);
}

void set_chooser_exec(ChooserExec exec)
{
    chooser_exec() = std::move(exec);
}

} // namespace dialogs
