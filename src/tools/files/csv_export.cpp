/*
 * Turns folder comparison rows and large-file results into CSV bytes appended to the caller's
 * buffer. Headers and rows carry no line ending, and each row must keep the column order of its
 * header.
 */
#include "tools/files/csv_export.h"

#include <filesystem>
#include <system_error>

namespace csv {

namespace {

// A missing size leaves the field empty, which keeps it distinct from a size of 0.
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

// Writes eight fields with seven separators; the separators are unconditional, so an absent value
// never shifts the later columns.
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
    if (row.a_path)
        append_field(out, path_text(*row.a_path));
    out.append(SEPARATOR);
    if (row.b_path)
        append_field(out, path_text(*row.b_path));
}

QByteArray large_files_header()
{
    return QByteArrayLiteral("Taille (octets);Chemin");
}

void append_large_file_row(QByteArray &out, const files::LargeFile &file)
{
    append_number(out, file.size);
    out.append(SEPARATOR);
    std::error_code error;
    // The error_code overload reports failure without throwing; the path is then written as it was
    // given.
    const std::filesystem::path full = std::filesystem::absolute(file.path, error);
    append_field(out, path_text((error ? file.path : full).native()));
}

} // namespace csv
