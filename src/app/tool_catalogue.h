#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

// One tool of the launcher: its card's texts and colour, and the command that opens it.
struct ToolDescriptor
{
    QString id;                    // the value kept in the favourites file
    QString family;                // its category, and that category's button text
    QString title;                 // the card's title
    QString description;           // the card's text
    std::function<void()> command; // opens a new window of the tool, owned by the launcher
    QString accent;                // "#RRGGBB": the card's stripe and "Ouvrir" button
};

// The ten tools, in card order; every command opens one more window with `master` as owner.
std::vector<ToolDescriptor> tool_catalogue(QWidget *master);

inline const QString ALL_CATEGORY = QStringLiteral("Tous");
inline const QString FAVORITES_CATEGORY = QStringLiteral("★ Favoris");
