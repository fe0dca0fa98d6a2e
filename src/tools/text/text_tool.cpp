#include "tools/text/text_tool.h"

#include <QLabel>
#include <QVBoxLayout>

TextTool::TextTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Outils texte"), QStringLiteral("800x620"))
{
    LabelOptions muted;
    muted.color = theme::MUTED;
    content->addWidget(label(QStringLiteral("Cet outil n’est pas encore disponible."), nullptr, muted));
    content->addStretch(1);
}
