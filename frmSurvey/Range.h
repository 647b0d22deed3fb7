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

struct TCommandLine {
    std::optional<TRangeSpec> Range;
    std::string ExportDirectory;  // non-empty: export the charts and end
    int PatternRows = kDefaultPatternRows;
};

// aArguments without the program name. EUsageError when it does not parse.
TCommandLine ParseCommandLine(const std::vector<std::string>& aArguments);

const char* UsageText();

}  // namespace quillomar::surveywin
