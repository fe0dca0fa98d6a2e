/*
 * Writes the header and a probe's two cells without a line end; placing those between rows is left
 * to the caller.
 */
#include "tools/system/ping_csv.h"

#include "common/csv_file.h"

namespace ping_monitor {

QByteArray csv_header()
{
    return QByteArrayLiteral("Heure;Durée (ms)");
}

void append_csv_row(QByteArray &out, const Probe &probe)
{
    out.append(csv::iso_date(double(probe.time.toSecsSinceEpoch())));
    out.append(csv::SEPARATOR);
    if (probe.ms)
        out.append(QByteArray::number(*probe.ms, 'f', 3));
}

} // namespace ping_monitor
