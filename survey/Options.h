// The options that say what a survey covers and how it runs, in one table
// that every front end reads (quillomar-cli survey, quillomar-survey, the
// Python module, the MPI program): their names, their values' names and
// help, how each value parses and where it goes in the survey's range.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "Csv.h"
#include "Errors.h"
#include "Survey.h"

namespace quillomar::survey {

// A command line or a field that does not parse: exit status 2.
using quillomar::EUsage;

// A whole number as the options take it: decimal digits only (no sign, no
// blank), within 64 bits, from aLeast to aMost. EUsage naming aName:
// `COUNT must be a whole number from 1 to 18446744073709551615, not "0"`.
uint64_t ParseWholeNumber(std::string_view aText, std::string_view aName, uint64_t aLeast, uint64_t aMost);

// A time as the options take it: digits, optionally a point and more digits,
// above 0 and at most a year. EUsage naming aName.
double ParseSeconds(std::string_view aText, std::string_view aName);

// What the options gave.
struct TSurveyOptions {
    // Kind, Count and Below from the range options; Threads, FirstRow,
    // LastRow, Checkpoint and CheckpointEvery from theirs. A --from list is
    // read by ResolveRange.
    TRange Range;
    std::string From;            // --from FILE
    std::optional<int64_t> At;   // --at NUMBER: the row of that prime
    int RangesGiven = 0;         // --count, --below and --from given
    // Output options (programs that write the rows to files):
    TCsvColumns Columns;         // --columns LIST: the CSV's columns; empty: the usual ones
    std::string Streams;         // --streams FILE: the streams' CSV; empty: none
    uint64_t StreamsEvery = 0;   // --streams-every K: every K-th index; 0: not given (every index)
    bool CheckpointEveryGiven = false;
};

struct TSurveyOption {
    std::string_view Flag;       // "--count"
    std::string_view ValueName;  // "COUNT"
    std::string_view Help;
    bool IsRange;                // one of the ranges, of which exactly one is given
    void (*Apply)(TSurveyOptions& aOptions, std::string_view aValue);  // EUsage
    bool IsOutput = false;       // says what a program that writes files writes (not the window's)
};

// Every option, in the order the usage texts list them.
std::span<const TSurveyOption> SurveyOptions();

// The option named aFlag; nullptr when there is none, or when it is an
// output option and aOutput is false.
const TSurveyOption* FindSurveyOption(std::string_view aFlag, bool aOutput = false);

// Parses aValue into aOptions; EUsage when it does not parse.
void ApplySurveyOption(TSurveyOptions& aOptions, const TSurveyOption& aOption, std::string_view aValue);

// Checks the options once all are applied: exactly one range (none when
// aRangeOptional allows), not both --rows and --at, --streams-every only
// with --streams, --checkpoint-every only with --checkpoint. EUsage.
void CheckSurveyOptions(const TSurveyOptions& aOptions, bool aRangeOptional = false);

// The error of an option given more than once (every front end takes each
// option once): EUsage "--count given more than once".
[[noreturn]] void RefuseRepeated(std::string_view aFlag);

// An option of a program's own, beside the survey's, for ParseSurveyArguments.
struct TOwnOption {
    std::string_view Flag;  // "--export"
    bool TakesValue;        // "--export DIR"; a flag without one may be given again
    std::function<void(std::string_view aValue)> Apply;  // EUsage
};

// A command line of the survey's options (not the output ones) and aOwn,
// without the program name: "--flag value" or "--flag=value" each, each
// given once. An
// unknown argument, a missing value or a repetition is refused (EUsage);
// the survey's options are not checked together (CheckSurveyOptions).
// aSurveyGiven: whether any of the survey's options was given.
TSurveyOptions ParseSurveyArguments(std::span<const std::string> aArguments, std::span<const TOwnOption> aOwn,
                                    bool& aSurveyGiven);

// The options' lines for a usage text: "  --count COUNT  the first ...";
// the output options too when aOutput.
std::string SurveyOptionsUsage(bool aOutput = false);

// The range to survey: the options' range, with a --from list read and
// named after its file (LoadNumberList's errors and stop).
TRange ResolveRange(const TSurveyOptions& aOptions, std::stop_token aStop = {});

}  // namespace quillomar::survey
