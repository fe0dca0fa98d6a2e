/*
 * Turns a folder comparison into CSV bytes appended to the caller's buffer, with a header and rows
 * that share the same eight columns in the same order.
 */
#include "tools/files/compare/comparison_csv.h"

#include <cstdint>
#include <optional>

namespace csv {

namespace {

// A size that is not set leaves the field empty, which keeps it distinct from the 0 of an empty
// file.
void append_size(QByteArray &out, std::optional<std::uint64_t> bytes)
{
    if (bytes)
        append_number(out, *bytes);
}

} // namespace

QByteArray comparison_header()
{
    return QStringLiteral("État;Chemin relatif;Taille A (octets);Taille B (octets);Modifié A;"
                          "Modifié B;Chemin A;Chemin B")
        .toUtf8();
}

// Writes seven separators for eight fields, and no line end.
void append_comparison_row(QByteArray &out, const folder_compare::ComparisonRow &row)
{
    append_field(out, folder_compare::state_text(row.state).toUtf8());
    out.append(SEPARATOR);
    append_field(out, row.rel.toUtf8());
    out.append(SEPARATOR);
    append_size(out, row.a_size);
    out.append(SEPARATOR);
    append_size(out, row.b_size);
    out.append(SEPARATOR);
    out.append(iso_date(row.a_date));
    out.append(SEPARATOR);
    out.append(iso_date(row.b_date));
    out.append(SEPARATOR);
    // Only the field is skipped without a path; its separator stays, so later columns don't shift.
    if (row.a_path)
        append_field(out, path_text(*row.a_path));
    out.append(SEPARATOR);
    if (row.b_path)
        append_field(out, path_text(*row.b_path));
}

} // namespace csv
