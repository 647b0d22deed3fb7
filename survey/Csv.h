// The survey's rows as CSV, as every front end writes them: the header
// line, then one line per row, LF line ends, the optimum column empty where
// it was not computed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "Survey.h"

namespace quillomar::survey {

inline constexpr std::string_view kCsvHeader = "index,prime,difference,equals,two,siblings,optimum\n";

// The longest row: six numbers of up to 20 digits and a sign, the place of
// 2, six commas and the LF.
inline constexpr size_t kCsvRowMax = 6 * 21 + 8;

// Writes aRow's line, LF included, to aOut (room for kCsvRowMax bytes);
// returns its length.
size_t FormatCsvRow(const TRow& aRow, char* aOut);

// aRow's line as a string.
std::string CsvRow(const TRow& aRow);

}  // namespace quillomar::survey
