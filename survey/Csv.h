// The survey's rows as CSV, as every front end writes them: the header
// line, then one line per row, LF line ends, the optimum column empty where
// it was not computed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Survey.h"

namespace quillomar::survey {

inline constexpr std::string_view kCsvHeader = "index,prime,difference,equals,two,siblings,optimum\n";

// The longest row: seven numbers of up to 20 digits and a sign, the place
// of 2, seven commas and the LF.
inline constexpr size_t kCsvRowMax = 7 * 21 + 9;

// A column of the rows' CSV; kCsvHeader's columns in order, then those given
// only when asked for.
enum class TCsvColumn : uint8_t { Index, Prime, Difference, Equals, Two, Siblings, Optimum, LeastPositive };

// A choice and order of columns; empty: kCsvHeader's.
using TCsvColumns = std::vector<TCsvColumn>;

// "index,prime,least_positive": each a column's name, once. EUsage naming
// the column that is not one.
TCsvColumns ParseCsvColumns(std::string_view aList);

// The header line of aColumns, LF included.
std::string CsvHeader(const TCsvColumns& aColumns);

// aRow's line of aColumns, as FormatCsvRow.
size_t FormatCsvRow(const TRow& aRow, const TCsvColumns& aColumns, char* aOut);

// The streams' CSV: "index,prime,state,count", one line per state.
inline constexpr std::string_view kStreamsHeader = "index,prime,state,count\n";
inline constexpr size_t kStreamsRowMax = 4 * 21 + 4;
size_t FormatStreamsRow(uint64_t aIndex, int64_t aPrime, int64_t aState, uint64_t aCount, char* aOut);

// Writes aRow's line, LF included, to aOut (room for kCsvRowMax bytes);
// returns its length.
size_t FormatCsvRow(const TRow& aRow, char* aOut);

// aRow's line as a string.
std::string CsvRow(const TRow& aRow);

}  // namespace quillomar::survey
