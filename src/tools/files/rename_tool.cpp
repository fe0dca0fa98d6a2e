#include "tools/files/rename_tool.h"

#include <QLabel>
#include <QVBoxLayout>

RenameTool::RenameTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Renommage de fichiers par lot"), QStringLiteral("820x590"))
{
    LabelOptions muted;
    muted.color = theme::MUTED;
    content->addWidget(
        label(QStringLiteral("Cet outil n’est pas encore disponible."), nullptr, muted));
    content->addStretch(1);
}
