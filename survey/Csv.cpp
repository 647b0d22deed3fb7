/*
 * Turns survey rows into CSV text written straight into a caller's buffer, and parses a user's
 * choice of columns. ParseCsvColumns maps a comma list onto TCsvColumns through the kColumnNames
 * table. CsvHeader and the column-taking FormatCsvRow then write those columns in that order. An
 * empty choice falls back to kCsvHeader and the fixed seven-column FormatCsvRow. The number
 * writers each return the pointer past what they wrote, so every formatter chains them and returns
 * the bytes used, with no NUL added.
 */
#include "Csv.h"

#include <charconv>
#include <cstdint>
#include <iterator>

#include "Options.h"

namespace quillomar::survey {

namespace {

// Decimal text at p; most values of a row are a single digit.
char* PutUnsigned(char* p, uint64_t aValue) {
    // A single digit is written directly, skipping to_chars: 7 gives '7' and p + 1.
    if (aValue < 10) {
        *p = static_cast<char>('0' + aValue);
        return p + 1;
    }
    // The bound of 20 characters fits the longest uint64_t, 18446744073709551615; ptr is one past
    // the last digit.
    return std::to_chars(p, p + 20, aValue).ptr;
}

char* PutSigned(char* p, int64_t aValue) {
    if (aValue >= 0) return PutUnsigned(p, static_cast<uint64_t>(aValue));
    *p = '-';
    // The magnitude is taken in unsigned arithmetic, so INT64_MIN gives 2^63 instead of
    // overflowing as -aValue would; -5 gives "-5".
    return PutUnsigned(p + 1, uint64_t{0} - static_cast<uint64_t>(aValue));
}

struct TColumnName {
    TCsvColumn Column;
    std::string_view Name;
};
// The table order is the order in which the names appear in ParseCsvColumns' error message.
constexpr TColumnName kColumnNames[] = {
    {TCsvColumn::Index, "index"},       {TCsvColumn::Prime, "prime"},
    {TCsvColumn::Difference, "difference"}, {TCsvColumn::Equals, "equals"},
    {TCsvColumn::Two, "two"},           {TCsvColumn::Siblings, "siblings"},
    {TCsvColumn::Optimum, "optimum"},   {TCsvColumn::LeastPositive, "least_positive"},
};

std::string_view NameOf(TCsvColumn aColumn) {
    for (const TColumnName& c : kColumnNames) {
        if (c.Column == aColumn) return c.Name;
    }
    // A column missing from the table gets an empty name, which leaves an empty field in the
    // header.
    return {};
}

char* PutColumn(char* p, const TRow& aRow, TCsvColumn aColumn) {
    switch (aColumn) {
        case TCsvColumn::Index: return PutUnsigned(p, aRow.Index);
        case TCsvColumn::Prime: return PutSigned(p, aRow.Prime);
        case TCsvColumn::Difference: return PutSigned(p, aRow.Difference);
        case TCsvColumn::Equals: return PutUnsigned(p, aRow.Equals);
        case TCsvColumn::Two: *p = aRow.Two; return p + 1;
        case TCsvColumn::Siblings: return PutUnsigned(p, aRow.Siblings);
        // When the optimum was not computed, nothing is written, leaving an empty field between
        // the commas.
        case TCsvColumn::Optimum: return aRow.Optimum != kNoOptimum ? PutSigned(p, aRow.Optimum) : p;
        case TCsvColumn::LeastPositive:
            return aRow.LeastPositive != kNoLeastPositive ? PutSigned(p, aRow.LeastPositive) : p;
    }
    // Reached only for a value outside the enumerators; nothing is written.
    return p;
}

}  // namespace

TCsvColumns ParseCsvColumns(std::string_view aList) {
    std::string lNames;
    // Builds "index, prime, …" for the error message below.
    for (const TColumnName& c : kColumnNames) lNames += (lNames.empty() ? "" : ", ") + std::string(c.Name);
    TCsvColumns lColumns;
    size_t lAt = 0;
    for (;;) {
        const size_t lComma = aList.find(',', lAt);
        // Takes the text up to the next comma or the end, so a trailing comma as in "index,"
        // yields an empty name, which no column matches, and EUsage follows.
        const std::string_view lName = aList.substr(lAt, lComma == std::string_view::npos ? std::string_view::npos : lComma - lAt);
        const TColumnName* lFound = nullptr;
        for (const TColumnName& c : kColumnNames) {
            if (c.Name == lName) lFound = &c;
        }
        if (!lFound) throw EUsage("COLUMNS must name columns among " + lNames + ", not \"" + std::string(lName) + "\"");
        // Repeats are rejected by a linear scan; at most eight columns can pass it.
        for (TCsvColumn c : lColumns) {
            if (c == lFound->Column) throw EUsage("COLUMNS names \"" + std::string(lName) + "\" twice");
        }
        lColumns.push_back(lFound->Column);
        if (lComma == std::string_view::npos) break;
        lAt = lComma + 1;
    }
    return lColumns;
}

std::string CsvHeader(const TCsvColumns& aColumns) {
    // kCsvHeader already ends with its LF.
    if (aColumns.empty()) return std::string(kCsvHeader);
    std::string lHeader;
    for (TCsvColumn c : aColumns) {
        if (!lHeader.empty()) lHeader += ',';
        lHeader += NameOf(c);
    }
    return lHeader + "\n";
}

size_t FormatCsvRow(const TRow& aRow, const TCsvColumns& aColumns, char* aOut) {
    // With no choice of columns, the fixed layout is used; it has no least_positive column.
    if (aColumns.empty()) return FormatCsvRow(aRow, aOut);
    char* p = aOut;
    for (size_t i = 0; i < aColumns.size(); ++i) {
        if (i > 0) *p++ = ',';
        p = PutColumn(p, aRow, aColumns[i]);
    }
    *p++ = '\n';
    return static_cast<size_t>(p - aOut);
}

size_t FormatStreamsRow(uint64_t aIndex, int64_t aPrime, int64_t aState, uint64_t aCount, char* aOut) {
    char* p = aOut;
    p = PutUnsigned(p, aIndex);
    *p++ = ',';
    p = PutSigned(p, aPrime);
    *p++ = ',';
    p = PutSigned(p, aState);
    *p++ = ',';
    p = PutUnsigned(p, aCount);
    *p++ = '\n';
    return static_cast<size_t>(p - aOut);
}

size_t FormatCsvRow(const TRow& aRow, char* aOut) {
    char* p = aOut;
    p = PutUnsigned(p, aRow.Index);
    *p++ = ',';
    p = PutSigned(p, aRow.Prime);
    *p++ = ',';
    p = PutSigned(p, aRow.Difference);
    *p++ = ',';
    p = PutUnsigned(p, aRow.Equals);
    *p++ = ',';
    *p++ = aRow.Two;
    *p++ = ',';
    p = PutUnsigned(p, aRow.Siblings);
    *p++ = ',';
    // The optimum field stays in place but is empty when not computed, so every line keeps seven
    // fields.
    if (aRow.Optimum != kNoOptimum) p = PutSigned(p, aRow.Optimum);
    *p++ = '\n';
    return static_cast<size_t>(p - aOut);
}

std::string CsvRow(const TRow& aRow) {
    char lLine[kCsvRowMax];
    // kCsvRowMax bytes on the stack cover the longest row; the string takes exactly the length
    // written.
    return std::string(lLine, FormatCsvRow(aRow, lLine));
}

}  // namespace quillomar::survey
