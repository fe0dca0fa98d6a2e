#include "tools/system/network_tool.h"

#include <QLabel>
#include <QVBoxLayout>

NetworkTool::NetworkTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Test réseau (Ping)"), QStringLiteral("760x520"))
{
    LabelOptions muted;
    muted.color = theme::MUTED;
    content->addWidget(label(QStringLiteral("Cet outil n’est pas encore disponible."), nullptr, muted));
    content->addStretch(1);
}
