#pragma once

#include "tools/security/fingerprint/hash_panel.h"

#include <QObject>

class LongWork;
class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;
class ToolWindow;

// The check of a checksum list against the files it names: the entries in the output, the
// verdict in the line under it, and a muted note under a clear-signed list.
class ListCheckPanel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListCheckPanel)

public:
    explicit ListCheckPanel(ToolWindow *tool);

    // "Vérifier une liste…", built in the row of "Calculer" and given back for the tab order.
    QWidget *add_button(QBoxLayout *row);
    // The note on the list's signature, at `index` in `layout`.
    void add_signature_note(QBoxLayout *layout, int index);
    // Once the output exists: the work behind "Vérifier une liste…".
    void attach(const HashPanelShare &shared);

    void verify_list();

    bool running() const;
    void forget_signature();

private:
    ToolWindow *window;
    HashPanelShare share;
    QPushButton *verify_button = nullptr;
    // The armour of a clear-signed list is skipped, its signature left to a signature tool.
    QLabel *list_signature = nullptr;
    LongWork *list_work = nullptr;
};
