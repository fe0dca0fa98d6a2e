#include "tools/files/large_files_tool.h"

#include <QLabel>
#include <QVBoxLayout>

LargeFilesTool::LargeFilesTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Recherche de fichiers volumineux"),
                 QStringLiteral("900x620"))
{
    LabelOptions muted;
    muted.color = theme::MUTED;
    content->addWidget(
        label(QStringLiteral("Cet outil n’est pas encore disponible."), nullptr, muted));
    content->addStretch(1);
}
