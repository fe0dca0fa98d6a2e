#include "tools/system/system_info_tool.h"

#include <QLabel>
#include <QVBoxLayout>

SystemInfoTool::SystemInfoTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Informations système"), QStringLiteral("780x570"))
{
    LabelOptions muted;
    muted.color = theme::MUTED;
    content->addWidget(label(QStringLiteral("Cet outil n’est pas encore disponible."), nullptr, muted));
    content->addStretch(1);
}
