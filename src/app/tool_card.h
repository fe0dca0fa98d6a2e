#pragma once

#include <QColor>
#include <QFrame>

#include <functional>

class QPushButton;

// One tool on the launcher: accent stripe, title, star, description and "Ouvrir". A card never
// changes once built; every rendering of the launcher makes new ones.
class ToolCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToolCard)

public:
    ToolCard(QWidget *master, const QString &tool_id, const QString &title,
             const QString &description, std::function<void()> command, const QString &accent,
             bool is_favorite);

    // As a press of the star, or of "Ouvrir".
    void press_star();
    void press_open();

    // The card's border; ACCENT while the card has the keyboard focus.
    static inline const QColor BORDER{0x2A, 0x2D, 0x34};

signals:
    // The star was pressed.
    void toggle_favorite(const QString &tool_id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *star = nullptr;
    QPushButton *open = nullptr;
};
