#include "tools/security/hash_tool.h"

#include <QLabel>
#include <QVBoxLayout>

HashTool::HashTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Empreinte de fichier (SHA-256 / MD5)"))
{
    LabelOptions muted;
    muted.color = theme::MUTED;
    content->addWidget(label(QStringLiteral("Cet outil n’est pas encore disponible."), nullptr, muted));
    content->addStretch(1);
}
