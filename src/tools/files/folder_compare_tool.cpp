/*
 * Builds a window with one muted line saying that the tool is not available yet, kept at the top
 * by a stretch.
 */
#include "tools/files/folder_compare_tool.h"

#include <QLabel>
#include <QVBoxLayout>

FolderCompareTool::FolderCompareTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Comparer deux dossiers"), QStringLiteral("1080x690"))
{
    LabelOptions muted;
    muted.color = theme::MUTED;
    content->addWidget(label(QStringLiteral("Cet outil n’est pas encore disponible."), nullptr, muted));
    content->addStretch(1);
}
