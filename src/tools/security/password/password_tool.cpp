/*
 * Builds the password window and runs it. The check boxes and the length field feed generate(),
 * which fills the result field, and show_entropy(), which rates what those settings would give.
 * copy() puts the result on the clipboard, remembers the text in `copied` and starts a one-shot
 * timer. The timer, the close event and the destructor all go through clear_clipboard(), which
 * empties the clipboard if it still holds that text. build_buttons() uses the length and result
 * fields, so it must run after the two other builders.
 */
#include "tools/security/password/password_tool.h"

#include "common/failure.h"
#include "tools/security/password/password.h"
#include "ui/dialogs.h"
#include "ui/history_record.h"
#include "ui/keyboard.h"
#include "ui/number_field.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// The entropy line and the clipboard's note: MUTED, "Segoe UI" 9, centred.
LabelOptions note_look()
{
    LabelOptions look = LabelOptions::muted();
    look.font = theme::font(theme::UI_FAMILY, 9);
    look.alignment = Qt::AlignCenter;
    return look;
}

} // namespace

// Takes Outside's default, so a copied password stays 30 seconds.
PasswordTool::PasswordTool(QWidget *master) : PasswordTool(master, Outside{})
{
}

PasswordTool::PasswordTool(QWidget *master, Outside outside)
    : ToolWindow(master, QStringLiteral("Générateur de mots de passe"), QStringLiteral("680x470")),
      clipboard_lifetime(outside.clipboard_lifetime)
{
    build_options();
    build_result();
    // No member keeps these two buttons: build_buttons() hands them back for the tab order set
    // below.
    QPushButton *generate_button = nullptr;
    QPushButton *copy_button = nullptr;
    build_buttons(&generate_button, &copy_button);

    setTabOrder(length, upper);
    setTabOrder(upper, lower);
    setTabOrder(lower, digits);
    setTabOrder(digits, symbols);
    setTabOrder(symbols, exclude_ambiguous);
    setTabOrder(exclude_ambiguous, result);
    setTabOrder(result, generate_button);
    setTabOrder(generate_button, copy_button);

    // Comes last because it reads the boxes and the length and writes to the result and entropy
    // widgets. Opening the window therefore already shows a password and adds a history entry.
    generate();
}

// "Longueur :" and its field, then the five check buttons; each change shows the entropy again.
void PasswordTool::build_options()
{
    auto *options = new QWidget(container);
    auto *grid = new QGridLayout(options);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    QLabel *length_label = label(QStringLiteral("Longueur :"), options);
    length_label->setContentsMargins(0, 8, 0, 8);
    grid->addWidget(length_label, 0, 0, Qt::AlignLeft);
    length = new WholeNumberField(password::MIN_LENGTH, password::MAX_LENGTH, 20, options);
    length->setObjectName(QStringLiteral("length"));
    length->setAccessibleName(QStringLiteral("Longueur du mot de passe"));
    length->set_width_chars(8);
    auto *length_box = new QHBoxLayout;
    length_box->setContentsMargins(10, 0, 10, 0);
    length_box->addWidget(length);
    grid->addLayout(length_box, 0, 1, Qt::AlignLeft);
    length_label->setBuddy(length);

    upper = check_box(QStringLiteral("upper"), QStringLiteral("Majuscules"), options);
    lower = check_box(QStringLiteral("lower"), QStringLiteral("Minuscules"), options);
    digits = check_box(QStringLiteral("digits"), QStringLiteral("Chiffres"), options);
    symbols = check_box(QStringLiteral("symbols"), QStringLiteral("Symboles"), options);
    exclude_ambiguous = check_box(QStringLiteral("exclude_ambiguous"),
                                  QStringLiteral("Exclure les caractères ambigus"), options);
    int row = 1;
    for (QCheckBox *box : {upper, lower, digits, symbols, exclude_ambiguous}) {
        // The four classes start checked and the exclusion unchecked, the same defaults as
        // password::Classes.
        box->setChecked(box != exclude_ambiguous);
        box->setContentsMargins(0, 3, 0, 3);
        grid->addWidget(box, row++, 0, 1, 2, Qt::AlignLeft);
        // Connected after setChecked(): that call emits toggled, and show_entropy() would then
        // write to the entropy label, still null until build_result() has run.
        connect(box, &QCheckBox::toggled, this, &PasswordTool::show_entropy);
    }
    // The spin field's own line edit reports every change of its text, arrows included.
    connect(length->findChild<QLineEdit *>(), &QLineEdit::textChanged, this,
            &PasswordTool::show_entropy);
    grid->setColumnStretch(2, 1);
    content->addWidget(options);
}

// The password's field and the entropy line under it.
void PasswordTool::build_result()
{
    result = entry(QStringLiteral("result"), QStringLiteral("Mot de passe généré"), 12, nullptr,
                   theme::font(theme::MONO_FAMILY, 13));
    result->setAlignment(Qt::AlignCenter);
    content->addSpacing(22);
    content->addWidget(result);
    // The entropy line sits inside the gap under the result, so nothing below it moves.
    const LabelOptions muted = note_look();
    entropy = label(QString(), container, muted);
    entropy->setObjectName(QStringLiteral("entropy"));
    entropy->setFixedHeight(22);
    content->addWidget(entropy);
    // textEdited fires for the user's own typing and not for setText(), so generate() does not set
    // off this message. Once edited by hand, the text is no longer a uniform draw and the figure
    // would not apply to it.
    connect(result, &QLineEdit::textEdited, this,
            [this] { entropy->setText(QStringLiteral("Entropie : — (mot de passe modifié)")); });
}

// "Générer" and "Copier", the clipboard's note and the timer that clears the clipboard.
void PasswordTool::build_buttons(QPushButton **generate_button, QPushButton **copy_button)
{
    auto *buttons = new QWidget(container);
    auto *row_layout = bare_row(buttons, 12);
    *generate_button = button(
        QStringLiteral("Générer"), [this] { generate(); }, buttons);
    (*generate_button)->setObjectName(QStringLiteral("generate"));
    *copy_button = button(
        QStringLiteral("Copier"), [this] { copy(); }, buttons, theme::SUCCESS);
    (*copy_button)->setObjectName(QStringLiteral("copy"));
    // Enter in either field acts as a press of "Générer".
    keyboard::enter_presses({length, result}, *generate_button);
    row_layout->addWidget(*generate_button);
    row_layout->addWidget(*copy_button);
    content->addWidget(buttons, 0, Qt::AlignHCenter);
    const LabelOptions muted = note_look();
    clipboard_note = label(QString(), container, muted);
    clipboard_note->setObjectName(QStringLiteral("clipboard_note"));
    content->addWidget(clipboard_note);
    content->addStretch(1);

    clipboard_timer = new QTimer(this);
    clipboard_timer->setObjectName(QStringLiteral("clipboard_timer"));
    // Starting a running timer restarts it: with copies at 0 s and 20 s and a lifetime of 30 s, it
    // fires once, at 50 s.
    clipboard_timer->setSingleShot(true);
    connect(clipboard_timer, &QTimer::timeout, this, [this] {
        // The note appears when the clipboard was really emptied; if other text had replaced the
        // password, the label stays as it was.
        if (clear_clipboard())
            clipboard_note->setText(QStringLiteral("Presse-papiers effacé."));
    });
}

// Covers a window destroyed without a close event. The timer is a child widget's object, still
// alive here because Qt deletes children in the base destructor, after this body.
PasswordTool::~PasswordTool()
{
    clear_clipboard();
}

QString PasswordTool::current_alphabet() const
{
    // The flags go in by position and are all bool, so this order must follow the fields of
    // password::Classes: a swap would still compile.
    return password::alphabet({upper->isChecked(), lower->isChecked(), digits->isChecked(),
                               symbols->isChecked(), exclude_ambiguous->isChecked()});
}

// What "Générer" would give with the settings as they stand; nothing without a class or a
// number.
void PasswordTool::show_entropy()
{
    const auto typed = length->value();
    if (!typed) {
        entropy->clear();
        return;
    }
    // Clamped as generate() clamps, so the line matches what the button would give: 5 typed is
    // rated as 8, 200 as 128. The clamp is done in 64 bits, before the value is narrowed to int.
    const int count =
        int(std::clamp<std::int64_t>(*typed, password::MIN_LENGTH, password::MAX_LENGTH));
    // With all four classes the alphabet has 26 + 26 + 10 + 13 = 75 characters, so a length of 20
    // gives 20 × log2(75), about 124.6 bits. Leaving out the 10 ambiguous ones gives 65 characters
    // and about 120.4 bits.
    entropy->setText(password::entropy_text(int(current_alphabet().size()), count));
}

void PasswordTool::generate()
{
    // Everything that can stop the generation is checked before the result field changes: no class
    // gives a warning, a length field without a number returns silently.
    const QString alphabet = current_alphabet();
    if (alphabet.isEmpty()) {
        dialogs::warning(this, QStringLiteral("Sélectionne au moins un type de caractère."));
        return;
    }
    const auto typed = length->value();
    if (!typed)
        return;
    // A typed length outside the range is brought to its nearest end, and the field shows it.
    const int count =
        int(std::clamp<std::int64_t>(*typed, password::MIN_LENGTH, password::MAX_LENGTH));
    if (count != *typed)
        length->set_value(count);
    QString password;
    try {
        password = password::generate(alphabet, count);
    } catch (...) {
        // The random source could not deliver (its library missing, say): the field and the
        // history stay as they were.
        dialogs::error(this, failure::error_text(failure::describe(std::current_exception())));
        return;
    }
    result->setText(password);
    // Needed even when no setting changed: it replaces the "mot de passe modifié" line that a hand
    // edit may have left.
    show_entropy();
    // The history gets the number of characters, not the password.
    record_history(QStringLiteral("Mot de passe"),
                   QStringLiteral("Mot de passe de %1 caractères généré").arg(password.size()));
}

void PasswordTool::copy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Read from the field, so a password edited by hand is copied as edited.
    const QString text = result->text();
    // Not deleted here: setMimeData() hands the object over to the clipboard.
    auto *data = new QMimeData;
    data->setText(text);
    for (const auto &[type, bytes] : password::secret_clipboard_formats(platform::current_os()))
        data->setData(type, bytes);
    clipboard->setMimeData(data);
    // Kept so that clear_clipboard() can later tell this password from something copied after it.
    copied = text;
    clipboard_note->clear();
    // Started before the message below, so the lifetime counts from the copy and not from the
    // moment the message is closed.
    clipboard_timer->start(clipboard_lifetime);
    dialogs::info(this, QStringLiteral("Mot de passe copié."));
}

bool PasswordTool::clear_clipboard()
{
    if (!copied)
        return false;
    // Takes the text and empties `copied` in one step, so each copy is dealt with once: when the
    // close event has cleared the clipboard, the destructor's call returns false at the top.
    const QString text = *std::exchange(copied, std::nullopt);
    clipboard_timer->stop();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Something copied since, even by another program, is the user's: left alone.
    if (clipboard->text() != text)
        return false;
    clipboard->clear();
    return true;
}

void PasswordTool::closeEvent(QCloseEvent *event)
{
    // Done before the base class handles the event, so closing the window does not leave the
    // password waiting for the timer.
    clear_clipboard();
    ToolWindow::closeEvent(event);
}
