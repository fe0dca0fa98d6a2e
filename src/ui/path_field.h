#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class FileDrop;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// A path's entry row: an optional caption, the free-text field taking the width left, and the
// button that opens the system's chooser of the field's kind. A path of that kind dropped from
// the file manager onto the field fills it; a drag of anything else is refused as it moves.
class PathField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PathField)

public:
    enum class Kind { File, Folder, SaveFile };
    Q_ENUM(Kind)

    // What is left empty takes the kind's default.
    struct Options
    {
        QString caption = {};            // before the field; none when empty
        QString object_name = {};        // the field's
        QString accessible_name = {};    // the field's: "Chemin du fichier", "Dossier"
        QString chooser_name = {};       // the button's object name
        QString chooser_text = {};       // "Choisir"
        QString chooser_accessible = {}; // "Choisir le fichier", "Choisir le dossier"
        int pad_y = 8;                   // inner padding above and below the field's text
        int spacing = 10;                // pixels between caption, field and button
        std::optional<QFont> font = {};  // the field's; the toolkit's default otherwise
        // Up to this many entries are taken by a drop; beyond one, only the drop's own
        // listeners see them (the field takes a single path).
        int drop_maximum = 1;
        QString save_name = {}; // SaveFile: the name the chooser suggests
    };

    PathField(Kind kind, const Options &options, QWidget *parent);

    Kind kind() const { return kind_; }
    QString path() const;
    void set_path(const QString &path);

    QLineEdit *edit() const { return edit_; }
    QPushButton *chooser() const { return chooser_; }
    QLabel *caption() const { return caption_; } // null without a caption
    QHBoxLayout *row() const { return row_; }
    FileDrop *drop() const { return drop_; }

    // Opens the chooser owned by this field's window; a pick is written into the field and
    // given back, a cancel changes nothing.
    std::optional<QString> choose();

signals:
    // The field's text changed: typed, chosen or dropped.
    void pathChanged(const QString &path);
    // A path was written through the chooser.
    void chosen(const QString &path);
    // A path dropped from the file manager was written into the field.
    void dropped(const QString &path);

private:
    Kind kind_;
    QString save_name_;
    QHBoxLayout *row_ = nullptr;
    QLabel *caption_ = nullptr;
    QLineEdit *edit_ = nullptr;
    QPushButton *chooser_ = nullptr;
    FileDrop *drop_ = nullptr;
};
