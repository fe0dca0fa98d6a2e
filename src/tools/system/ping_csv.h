#pragma once

#include "tools/system/ping_statistics.h"

#include <QByteArray>

// The ping monitor's export.
namespace ping_monitor {

// "Heure;Durée (ms)" and one row per probe: ISO 8601 time with the local offset, the time in
// milliseconds, empty for a lost probe.
QByteArray csv_header();
void append_csv_row(QByteArray &out, const Probe &probe);

} // namespace ping_monitor
