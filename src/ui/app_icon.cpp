#include "ui/app_icon.h"

#include <QApplication>
#include <QIcon>
#include <QString>

// Outside any namespace, as the macro requires; the static library's resources are otherwise
// dropped by the linker when nothing else refers to them.
static void init_icon_resources()
{
    Q_INIT_RESOURCE(icons);
}

namespace app_icon {

QIcon icon()
{
    init_icon_resources();
    QIcon result;
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 256})
        result.addFile(QStringLiteral(":/icons/tavrendo-%1.png").arg(size), QSize(size, size));
    return result;
}

void apply(QApplication &app)
{
    app.setWindowIcon(icon());
}

} // namespace app_icon
