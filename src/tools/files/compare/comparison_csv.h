#pragma once

#include "common/csv_file.h"
#include "tools/files/compare/folder_compare_engine.h"

#include <QByteArray>

// The rows of a folder comparison, for the CSV writer of common/csv_file.h.
namespace csv {

QByteArray comparison_header();
void append_comparison_row(QByteArray &out, const folder_compare::ComparisonRow &row);

} // namespace csv
