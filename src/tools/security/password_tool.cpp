/*
 * Lays out the password window in its constructor and handles its two actions. The check boxes and
 * the length field are read at the moment generate() runs, and its result goes into a field that
 * copy() later reads, so that field is the only link between the two. Nothing is generated when no
 * class is checked or the length holds no number.
 */
#include "tools/security/password_tool.h"

#include "tools/security/password.h"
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
#include <QPushButton>

#include <algorithm>

PasswordTool::PasswordTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Générateur de mots de passe"), QStringLiteral("680x470"))
{
    auto *options = new QWidget(container);
    auto *grid = new QGridLayout(options);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    QLabel *length_label = label(QStringLiteral("Longueur :"), options);
    length_label->setContentsMargins(0, 8, 0, 8);
    grid->addWidget(length_label, 0, 0, Qt::AlignLeft);
    // The field gets the same bounds that generate() clamps to, so the two must keep using the
    // same constants.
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
    int row = 1;
    // Each box takes the next grid row, 1 to 4, below the length on row 0, and spans both columns.
    // All start checked, so the first generate() has an alphabet to draw from.
    for (QCheckBox *box : {upper, lower, digits, symbols}) {
        box->setChecked(true);
        box->setContentsMargins(0, 3, 0, 3);
        grid->addWidget(box, row++, 0, 1, 2, Qt::AlignLeft);
    }
    // The empty third column takes the spare width, which keeps the label and its field together
    // on the left.
    grid->setColumnStretch(2, 1);
    content->addWidget(options);

    result = entry(QStringLiteral("result"), QStringLiteral("Mot de passe généré"), 12, nullptr,
                   theme::font(theme::MONO_FAMILY, 13));
    result->setAlignment(Qt::AlignCenter);
    content->addSpacing(22);
    content->addWidget(result);
    content->addSpacing(22);

    auto *buttons = new QWidget(container);
    auto *row_layout = bare_row(buttons, 12);
    QPushButton *generate_button = button(
        QStringLiteral("Générer"), [this] { generate(); }, buttons);
    generate_button->setObjectName(QStringLiteral("generate"));
    QPushButton *copy_button = button(
        QStringLiteral("Copier"), [this] { copy(); }, buttons, theme::SUCCESS);
    copy_button->setObjectName(QStringLiteral("copy"));
    // The list's type is spelled out because the two pointers have different types, from which a
    // plain braced list could not deduce one.
    for (QWidget *field : std::initializer_list<QWidget *>{length, result})
        keyboard::enter_presses(field, generate_button);
    row_layout->addWidget(generate_button);
    row_layout->addWidget(copy_button);
    content->addWidget(buttons, 0, Qt::AlignHCenter);
    content->addStretch(1);

    // Each call places its second widget after its first, so the pairs form one chain, from the
    // length down to "Copier". A widget added to the window needs its own link in it.
    setTabOrder(length, upper);
    setTabOrder(upper, lower);
    setTabOrder(lower, digits);
    setTabOrder(digits, symbols);
    setTabOrder(symbols, result);
    setTabOrder(result, generate_button);
    setTabOrder(generate_button, copy_button);

    // Must stay after the widgets are made: it reads the length and the boxes and writes to the
    // result field.
    generate();
}

void PasswordTool::generate()
{
    // The flags go in by position and are all bool, so a changed order would compile and quietly
    // pick the wrong classes.
    const QString alphabet = password::alphabet(
        {upper->isChecked(), lower->isChecked(), digits->isChecked(), symbols->isChecked()});
    if (alphabet.isEmpty()) {
        dialogs::warning(this, QStringLiteral("Sélectionne au moins un type de caractère."));
        return;
    }
    // No number in the field: returns without a message, and the previous password stays.
    const auto typed = length->value();
    if (!typed)
        return;
    // A typed length outside the range is brought to its nearest end, and the field shows it.
    const int count =
        int(std::clamp<std::int64_t>(*typed, password::MIN_LENGTH, password::MAX_LENGTH));
    // With 200 typed, count is 128 and the field is rewritten to 128; with 20 typed it is left
    // untouched.
    if (count != *typed)
        length->set_value(count);
    const QString password = password::generate(alphabet, count);
    result->setText(password);
    // Records the length alone; the password itself stays out of the history.
    record_history(QStringLiteral("Mot de passe"),
                   QStringLiteral("Mot de passe de %1 caractères généré").arg(password.size()));
}

void PasswordTool::copy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Takes the field's text as it stands at the press, not a stored copy of the last generated
    // password.
    clipboard->setText(result->text());
    dialogs::info(this, QStringLiteral("Mot de passe copié."));
}
