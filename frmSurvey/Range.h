// What a survey covers, as the window's controls and the command line give
// it, and the command line itself. The range options and their parsing are
// the survey's own (survey/Options.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Options.h"
#include "Survey.h"

namespace quillomar::surveywin {

// The range and how the survey runs; a --from list is read when the survey
// starts.
using TRangeSpec = survey::TSurveyOptions;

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
    bool Version = false;             // --version
    std::optional<TRangeSpec> Range;  // the survey's options, when any was given
    std::string ExportDirectory;      // non-empty: export the charts and end
    int PatternRows = kDefaultPatternRows;
    int Width = kDefaultExportWidth, Height = kDefaultExportHeight;
    TXAxis XAxis = TXAxis::Prime;
};

// aArguments without the program name. EUsage when it does not parse.
TCommandLine ParseCommandLine(const std::vector<std::string>& aArguments);

std::string UsageText();

}  // namespace quillomar::surveywin
