/*
 * Writes a found file as one CSV row, its exact size in bytes and then its absolute path, under a
 * matching header.
 */
#include "tools/files/space/large_files_csv.h"

#include <filesystem>
#include <system_error>

namespace csv {

QByteArray large_files_header()
{
    return QByteArrayLiteral("Taille (octets);Chemin");
}

void append_large_file_row(QByteArray &out, const files::LargeFile &file)
{
    append_number(out, file.size);
    out.append(SEPARATOR);
    // With an error code a system failure is reported rather than thrown, and the row then keeps
    // the path as it was listed.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(file.path, error);
    append_field(out, path_text((error ? file.path : full).native()));
}

} // namespace csv
