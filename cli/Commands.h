// The commands of quillomar-cli: the options they take, parsed into one
// struct, and the code that runs them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Options.h"
#include "SplitsCommand.h"
#include "Survey.h"

namespace quillomar::cli {

struct TOptions {
    enum class TCommand { Run, Primes, Siblings, Survey, Partition, Splits, Help, Version };
    TCommand Command = TCommand::Help;
    uint64_t Count = 0;       // primes COUNT
    int32_t Number = 0;       // siblings NUMBER
    survey::TSurveyOptions Survey;  // survey: the range and how the survey runs
    std::string CsvFile;      // survey --csv FILE: "-" is standard output, empty none
    bool Json = false;        // survey --json
    double ProgressEvery = 0; // survey --progress-every SECONDS: 0 none
    uint64_t Prime = 0;       // partition PRIME
    TSplitsCommandOptions Splits;  // splits
    std::string HelpText;     // the text for --help or --version
};

// Parses the command line; EUsage when it is wrong.
TOptions ParseOptions(int argc, const char* const* argv);

// The short usage text printed with a usage error.
std::string UsageText();

// The survey command's arguments after its name, and the lines of its
// options, as the usage texts give them.
std::string SurveySynopsis();
std::string SurveyOptionsText();

// What a program's main does around aBody: a usage error is printed as
// "aProgram: message" and aUsage(), any other error as its message; the
// status is the error's (ExitStatusOf).
int RunGuarded(std::string_view aProgram, std::string (*aUsage)(), const std::function<int()>& aBody);

// Runs the command; returns the exit status. The system's errors escape.
int RunCommand(const TOptions& aOptions);

// "quillomar-cli primes COUNT": the first COUNT primes, ten to a line.
// Stops with an error when aOut fails.
void WritePrimes(uint64_t aCount, std::FILE* aOut);

// Writes aText to standard output or standard error; an error when it fails.
void PutOut(std::FILE* aOut, const std::string& aText);

// Flushes standard output; an error when a write to it failed, now or on
// the way.
void FinishStandardOutput();

// The last line on standard error after Ctrl-C.
void ReportInterrupted(uint64_t aDone, uint64_t aTotal);

}  // namespace quillomar::cli
