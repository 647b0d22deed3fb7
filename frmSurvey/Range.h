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

// A command line or a field that does not parse.
using EUsageError = survey::EUsage;

// The range and how the survey runs; a --from list is read when the survey
// starts.
using TRangeSpec = survey::TSurveyOptions;

inline constexpr int kMaxPatternRows = 4000;
inline constexpr int kDefaultPatternRows = 500;

struct TCommandLine {
    std::optional<TRangeSpec> Range;  // the survey's options, when any was given
    std::string ExportDirectory;      // non-empty: export the charts and end
    int PatternRows = kDefaultPatternRows;
};

// aArguments without the program name. EUsageError when it does not parse.
TCommandLine ParseCommandLine(const std::vector<std::string>& aArguments);

std::string UsageText();

}  // namespace quillomar::surveywin
