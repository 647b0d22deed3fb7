// quillomar-cli splits: the number of optimal splits of the first primes or
// of a list's first values, as CSV rows, with a summary as text or JSON, or
// the splits themselves for a few values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillomar::cli {

struct TSplitsCommandOptions {
    std::optional<uint64_t> Count;  // --count N: the first N primes
    std::string From;               // --from FILE: a list of positive integers
    bool FromGiven = false;
    std::optional<uint64_t> At;     // --at N: only row N
    bool List = false;              // --list: the splits themselves
    std::string CsvFile;            // --csv FILE: "-" standard output; empty: the rows go to standard output
    bool CsvGiven = false;
    bool Json = false;              // --json: the summary as one JSON object
    unsigned Threads = 0;           // --threads T: 0 every core
};

// One option of the command: its flag, its value's name (empty: a flag
// without a value) and help, and how it goes into the options.
struct TSplitsFlag {
    std::string_view Flag;
    std::string_view ValueName;
    std::string_view Help;
    void (*Apply)(TSplitsCommandOptions& aOptions, std::string_view aValue);  // EUsage
};

// Every option, in the order the usage text lists them.
std::span<const TSplitsFlag> SplitsFlags();

// Checks the options once all are applied (exactly one of --count and
// --from, --list only for a few values); EUsage.
void CheckSplitsOptions(const TSplitsCommandOptions& aOptions);

// The command's arguments after its name, and its options' lines.
std::string SplitsSynopsis();
std::string SplitsOptionsText();

// "quillomar-cli splits ...": returns the exit status.
int RunSplits(const TSplitsCommandOptions& aOptions);

}  // namespace quillomar::cli
