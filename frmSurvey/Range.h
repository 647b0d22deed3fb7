// What a survey covers, as the window's controls and the command line give
// it, and the command line itself.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Survey.h"

namespace quillomar::surveywin {

// A command line or a field that does not parse.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TRangeSpec {
    enum class TKind { Count, Below, File };
    TKind Kind = TKind::Count;
    uint64_t Number = 0;  // Count, Below
    std::string File;     // File: a primes.txt
};

// A whole positive decimal number that 64 bits hold; aWhat names it in the
// error.
uint64_t ParsePositive(const std::string& aText, const std::string& aWhat);

// The survey's range; a File is read here (ESurveyFileError).
survey::TRange Resolve(const TRangeSpec& aSpec);

inline constexpr int kMaxPatternRows = 4000;
inline constexpr int kDefaultPatternRows = 500;

// The pictures' size when exported, in pixels.
inline constexpr int kDefaultExportWidth = 1600, kDefaultExportHeight = 1000;
inline constexpr int kMinExportSide = 200, kMaxExportSide = 10000;
// "1600x1000" (x, X or ×, blanks around them allowed); false unless both
// are whole numbers from kMinExportSide to kMaxExportSide.
bool ParseSize(const std::string& aText, int& aWidth, int& aHeight);

// What the x axis of the charts over the range counts: the index, the prime
// (the index for a list that does not ascend), or the prime on a
// logarithmic scale.
enum class TXAxis { Index, Prime, LogPrime };

struct TCommandLine {
    bool Help = false;
    std::optional<TRangeSpec> Range;
    std::string ExportDirectory;  // non-empty: export the charts and end
    int PatternRows = kDefaultPatternRows;
    int Width = kDefaultExportWidth, Height = kDefaultExportHeight;
    TXAxis XAxis = TXAxis::Prime;
};

// aArguments without the program name. EUsageError when it does not parse.
TCommandLine ParseCommandLine(const std::vector<std::string>& aArguments);

const char* UsageText();

}  // namespace quillomar::surveywin
