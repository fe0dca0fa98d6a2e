#include "tools/system/maintenance_tool.h"

#include <QLabel>
#include <QVBoxLayout>

MaintenanceTool::MaintenanceTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Maintenance Windows"), QStringLiteral("760x520"))
{
    LabelOptions muted;
    muted.color = theme::MUTED;
    content->addWidget(label(QStringLiteral("Cet outil n’est pas encore disponible."), nullptr, muted));
    content->addStretch(1);
}
