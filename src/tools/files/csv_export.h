#pragma once

#include "common/csv_file.h"
#include "tools/files/folder_compare_engine.h"
#include "tools/files/large_files.h"

#include <QByteArray>

// The rows of a folder comparison and of a large-file search, for the CSV writer of
// common/csv_file.h.
namespace csv {

QByteArray comparison_header();
void append_comparison_row(QByteArray &out, const folder_compare::ComparisonRow &row);

QByteArray large_files_header();
void append_large_file_row(QByteArray &out, const files::LargeFile &file);

} // namespace csv
