#include "Csv.h"

#include <charconv>
#include <cstdint>

namespace quillomar::survey {

namespace {

// Decimal text at p; most values of a row are a single digit.
char* PutUnsigned(char* p, uint64_t aValue) {
    if (aValue < 10) {
        *p = static_cast<char>('0' + aValue);
        return p + 1;
    }
    return std::to_chars(p, p + 20, aValue).ptr;
}

char* PutSigned(char* p, int64_t aValue) {
    if (aValue >= 0) return PutUnsigned(p, static_cast<uint64_t>(aValue));
    *p = '-';
    return PutUnsigned(p + 1, uint64_t{0} - static_cast<uint64_t>(aValue));
}

}  // namespace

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
    if (aRow.Optimum != kNoOptimum) p = PutSigned(p, aRow.Optimum);
    *p++ = '\n';
    return static_cast<size_t>(p - aOut);
}

std::string CsvRow(const TRow& aRow) {
    char lLine[kCsvRowMax];
    return std::string(lLine, FormatCsvRow(aRow, lLine));
}

}  // namespace quillomar::survey
