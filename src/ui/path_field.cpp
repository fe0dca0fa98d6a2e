/*
 * Builds a row around one line edit, whose text is the only copy of the path. Typing, set_path(),
 * the chooser and a single dropped path all end in that text, and its textChanged signal is
 * forwarded as pathChanged. The chooser and the drop then emit a second signal of their own, so a
 * listener can tell where the path came from. The child widgets belong to the row and go with it.
 */
#include "ui/path_field.h"

#include "ui/dialogs.h"
#include "ui/file_drop.h"
#include "ui/tool_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString or_default(const QString &given, const QString &fallback)
{
    return given.isEmpty() ? fallback : given;
}

} // namespace

PathField::PathField(Kind kind, const Options &options, QWidget *parent)
    : QWidget(parent), kind_(kind), save_name_(options.save_name)
{
    // SaveFile shares the File defaults, for the labels as for the drop: only Folder is told apart
    // here.
    const bool folder = kind == Kind::Folder;
    row_ = bare_row(this);
    edit_ = make_entry(
        options.object_name,
        or_default(options.accessible_name,
                   folder ? QStringLiteral("Dossier") : QStringLiteral("Chemin du fichier")),
        options.pad_y, this, options.font);
    if (!options.caption.isEmpty()) {
        caption_ = make_label(options.caption, this);
        caption_->setContentsMargins(0, 8, 0, 8);
        // As the label's buddy, the field takes the focus when a mnemonic in the caption is
        // pressed.
        caption_->setBuddy(edit_);
        row_->addWidget(caption_);
        row_->addSpacing(options.spacing);
    }
    row_->addWidget(edit_, 1);
    row_->addSpacing(options.spacing);
    chooser_ = make_button(
        or_default(options.chooser_text, QStringLiteral("Choisir")), [this] { choose(); }, this);
    chooser_->setObjectName(options.chooser_name);
    chooser_->setAccessibleName(
        or_default(options.chooser_accessible, folder ? QStringLiteral("Choisir le dossier")
                                                      : QStringLiteral("Choisir le fichier")));
    row_->addWidget(chooser_);

    // QLineEdit emits textChanged for setText() too, but not when the new text equals the old one:
    // choosing the same path again emits chosen without pathChanged.
    connect(edit_, &QLineEdit::textChanged, this, &PathField::pathChanged);
    drop_ = new FileDrop(edit_, folder ? FileDrop::Kind::Folder : FileDrop::Kind::File, 1,
                         options.drop_maximum);
    connect(drop_, &FileDrop::dropped, this, [this](const QStringList &paths) {
        // With a drop_maximum above 1, a drop of three files leaves the text as it was and emits
        // nothing from this class.
        if (paths.size() != 1)
            return;
        // The text is written first, so a slot connected to dropped already reads the new path
        // from path().
        edit_->setText(paths.front());
        emit dropped(paths.front());
    });
}

QString PathField::path() const
{
    return edit_->text();
}

void PathField::set_path(const QString &path)
{
    edit_->setText(path);
}

std::optional<QString> PathField::choose()
{
    // The top-level window owns the dialog, rather than this row inside it.
    QWidget *owner = window();
    const std::optional<QString> picked = kind_ == Kind::Folder ? dialogs::choose_folder(owner)
                                          : kind_ == Kind::File
                                              ? dialogs::choose_file(owner)
                                              : dialogs::choose_save_file(owner, save_name_);
    if (picked) {
        edit_->setText(*picked);
        emit chosen(*picked);
    }
    return picked;
}
