// The commands of quillomar-cli: the options they take, parsed into one
// struct, and the code that runs them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Survey.h"

namespace quillomar::cli {

struct TOptions {
    enum class TCommand { Run, Primes, Siblings, Survey, Partition, Help, Version };
    TCommand Command = TCommand::Help;
    uint64_t Count = 0;       // primes COUNT
    int32_t Number = 0;       // siblings NUMBER
    // survey: one of --count COUNT, --below NUMBER (Limit) or --from FILE
    survey::TRange::TKind RangeKind = survey::TRange::TKind::Count;
    uint64_t Limit = 0;
    std::string FromFile;
    std::string CsvFile;      // survey --csv FILE: "-" is standard output, empty none
    bool Json = false;        // survey --json
    uint64_t Prime = 0;       // partition PRIME
    std::string HelpText;     // the text for --help or --version
};

// The largest PRIME of partition: its pans hold every prime up to it.
inline constexpr uint64_t kPartitionMaxPrime = 100'000'000;

// The status of a command that Ctrl-C ended early.
inline constexpr int kInterruptedStatus = 130;

// A command line that does not parse; exit status 2.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the command line; TUsageError when it is wrong.
TOptions ParseOptions(int argc, const char* const* argv);

// The short usage text printed with a usage error.
std::string UsageText();

// Runs the command; returns the exit status. The system's errors escape.
int RunCommand(const TOptions& aOptions);

// "quillomar-cli primes COUNT": the first COUNT primes, ten to a line.
// Stops with an error when aOut fails.
void WritePrimes(uint64_t aCount, std::FILE* aOut);

// Flushes standard output; an error when a write to it failed, now or on
// the way.
void FinishStandardOutput();

// The error for a failed write or open of the file named aName.
[[noreturn]] void RaiseFileError(std::string_view aWhat, std::string_view aName, int aErrno);

// The last line on standard error after Ctrl-C.
void ReportInterrupted(uint64_t aDone, uint64_t aTotal);

}  // namespace quillomar::cli
