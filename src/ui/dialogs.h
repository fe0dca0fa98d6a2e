#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QFileDialog;

// Message boxes (title APP_NAME, owned by the given window, French buttons) and the file and
// folder choosers. Tests install a handler that records each call and answers it, so that no
// modal dialog ever blocks them.
namespace dialogs {

enum class Kind { Information, Warning, Error, Question, OpenFile, ChooseFolder, SaveFile };

// The answer a question's box holds for Enter: "Non" where "Oui" destroys or rewrites data.
enum class Default { Yes, No };

struct Call
{
    Kind kind;
    QPointer<QWidget> owner;
    QString text; // empty for the choosers, the suggested file name for the save chooser
    Default preset = Default::Yes; // questions only
    QString title = {};            // the save chooser's; the other choosers have none
    QString folder = {};           // the save chooser's first folder; empty: where it was last
};

struct Answer
{
    bool yes = true;             // the answer to a question
    std::optional<QString> path; // the chooser's pick; nothing when cancelled
};

using Handler = std::function<Answer(const Call &)>;

void info(QWidget *owner, const QString &text);
void warning(QWidget *owner, const QString &text);
void error(QWidget *owner, const QString &text);
// "Oui" / "Non"; false for "Non" and for a closed box. Escape answers "Non".
bool ask_yes_no(QWidget *owner, const QString &text, Default preset = Default::Yes);
// The system's choosers with their defaults: no title, no filter, no initial folder.
std::optional<QString> choose_file(QWidget *owner);
std::optional<QString> choose_folder(QWidget *owner);
// The system's save chooser, offering `suggested_name` alone in `folder` (empty: the folder it
// was last in); it asks before an existing file is replaced.
std::optional<QString>
choose_save_file(QWidget *owner, const QString &suggested_name,
                 const QString &title = QStringLiteral("Enregistrer le rapport CSV"),
                 const QString &folder = QString());

// Replaces the real dialogs (tests); an empty handler restores them.
void set_handler(Handler handler);

// Runs the real file dialog once it is set up for its chooser; tests read what it shows and
// answer it in place of the user. Empty: QDialog::exec.
using ChooserExec = std::function<int(QFileDialog &dialog)>;
void set_chooser_exec(ChooserExec exec);

} // namespace dialogs
