#pragma once

#include "common/csv_file.h"
#include "tools/files/space/large_files.h"

#include <QByteArray>

// The rows of a large-file search, for the CSV writer of common/csv_file.h.
namespace csv {

QByteArray large_files_header();
void append_large_file_row(QByteArray &out, const files::LargeFile &file);

} // namespace csv
