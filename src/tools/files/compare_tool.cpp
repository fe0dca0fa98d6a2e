#include "tools/files/compare_tool.h"

#include <QLabel>
#include <QVBoxLayout>

CompareTool::CompareTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Comparer deux fichiers"), QStringLiteral("760x470"))
{
    LabelOptions muted;
    muted.color = theme::MUTED;
    content->addWidget(
        label(QStringLiteral("Cet outil n’est pas encore disponible."), nullptr, muted));
    content->addStretch(1);
}
