#pragma once

#include "tavrendo_version.h"

#include <QString>

// The program's name and version, as its windows and message boxes show them.
inline const QString APP_NAME = QStringLiteral("Tavrendo");
inline const QString APP_VERSION = QStringLiteral(TAVRENDO_VERSION);
