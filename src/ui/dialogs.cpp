#include "ui/dialogs.h"

#include "store/app_paths.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace dialogs {

namespace {

Handler &handler()
{
    static Handler installed;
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
    case Kind::OpenFile: {
        const QString path = QFileDialog::getOpenFileName(owner);
        if (!path.isEmpty())
            answer.path = QDir::toNativeSeparators(path);
        break;
    }
    case Kind::SaveFile: {
        const QString path = QFileDialog::getSaveFileName(owner, call.title, text);
        if (!path.isEmpty())
            answer.path = QDir::toNativeSeparators(path);
        break;
    }
    case Kind::ChooseFolder: {
        const QString path = QFileDialog::getExistingDirectory(owner);
        if (!path.isEmpty())
            answer.path = QDir::toNativeSeparators(path);
        break;
    }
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

std::optional<QString> choose_save_file(QWidget *owner, const QString &suggested_name)
{
    return ask(Call{Kind::SaveFile, owner, suggested_name, Default::Yes,
                    QStringLiteral("Enregistrer le rapport CSV")})
        .path;
}

void set_handler(Handler installed)
{
    handler() = std::move(installed);
}

} // namespace dialogs
