// quillomar-cli survey and partition: the range, the rows as CSV, the
// summary as text or JSON, and the pans of a partition.
#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Commands.h"
#include "Survey.h"

namespace quillomar::cli {

// The survey the command runs: survey::Survey, or another engine with its
// contract (the MPI program's).
using TSurveyFunction =
    std::function<survey::TSummary(const survey::TRange&, const survey::TCallbacks&, std::stop_token)>;

// "quillomar-cli survey ...": returns the exit status.
int RunSurvey(const TOptions& aOptions, const TSurveyFunction& aSurvey);

// "quillomar-cli partition PRIME".
int RunPartition(uint64_t aPrime);

// The summary of a survey of aRange, as lines of text or as one JSON object
// on one line.
std::string SummaryText(const survey::TSummary& aSummary, std::string_view aRange);
std::string SummaryJson(const survey::TSummary& aSummary, std::string_view aRange);

}  // namespace quillomar::cli
