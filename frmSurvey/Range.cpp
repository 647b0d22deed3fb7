#include "Range.h"

#include <charconv>

#include "Files.h"

namespace quillomar::surveywin {

uint64_t ParsePositive(const std::string& aText, const std::string& aWhat) {
    uint64_t lValue = 0;
    const char* lEnd = aText.data() + aText.size();
    auto [lPtr, lError] = std::from_chars(aText.data(), lEnd, lValue);
    if (aText.empty() || aText.front() < '0' || aText.front() > '9' || lError != std::errc() || lPtr != lEnd ||
        lValue == 0) {
        throw EUsageError(aWhat + " must be a whole number from 1 to 18446744073709551615, not \"" + aText + "\"");
    }
    return lValue;
}

survey::TRange Resolve(const TRangeSpec& aSpec) {
    survey::TRange lRange;
    switch (aSpec.Kind) {
        case TRangeSpec::TKind::Count:
            lRange.Kind = survey::TRange::TKind::Count;
            lRange.Count = aSpec.Number;
            break;
        case TRangeSpec::TKind::Below:
            lRange.Kind = survey::TRange::TKind::Below;
            lRange.Below = aSpec.Number;
            break;
        case TRangeSpec::TKind::File:
            lRange.Kind = survey::TRange::TKind::List;
            lRange.List = LoadList(aSpec.File);
            break;
    }
    return lRange;
}

const char* UsageText() {
    return "usage: quillomar-survey [--count N | --below X | --from FILE] [--pattern K] [--export DIR]\n"
           "  --count N     the first N primes\n"
           "  --below X     the primes below X\n"
           "  --from FILE   the numbers of FILE (a primes.txt)\n"
           "  --pattern K   rows of the pattern picture, 0 to 4000 (500)\n"
           "  --export DIR  draw every chart into DIR as PNG and SVG, without a window, and end\n"
           "                (needs one of --count, --below, --from)\n";
}

TCommandLine ParseCommandLine(const std::vector<std::string>& aArguments) {
    TCommandLine lLine;
    bool lPatternGiven = false;
    for (size_t i = 0; i < aArguments.size(); ++i) {
        const std::string& lOption = aArguments[i];
        if (lOption != "--count" && lOption != "--below" && lOption != "--from" && lOption != "--export" &&
            lOption != "--pattern") {
            throw EUsageError("unknown argument \"" + lOption + "\"");
        }
        if (i + 1 >= aArguments.size()) throw EUsageError(lOption + " needs a value");
        const std::string& lValue = aArguments[++i];
        if (lOption == "--export") {
            if (!lLine.ExportDirectory.empty()) throw EUsageError("--export given twice");
            if (lValue.empty()) throw EUsageError("--export needs a directory");
            lLine.ExportDirectory = lValue;
        } else if (lOption == "--pattern") {
            if (lPatternGiven) throw EUsageError("--pattern given twice");
            lPatternGiven = true;
            const uint64_t lRows = lValue == "0" ? 0 : ParsePositive(lValue, "--pattern");
            if (lRows > static_cast<uint64_t>(kMaxPatternRows)) throw EUsageError("--pattern must be at most 4000");
            lLine.PatternRows = static_cast<int>(lRows);
        } else {
            if (lLine.Range) throw EUsageError("give only one of --count, --below, --from");
            TRangeSpec lSpec;
            if (lOption == "--from") {
                if (lValue.empty()) throw EUsageError("--from needs a file");
                lSpec.Kind = TRangeSpec::TKind::File;
                lSpec.File = lValue;
            } else {
                lSpec.Kind = lOption == "--count" ? TRangeSpec::TKind::Count : TRangeSpec::TKind::Below;
                lSpec.Number = ParsePositive(lValue, lOption);
            }
            lLine.Range = lSpec;
        }
    }
    if (!lLine.ExportDirectory.empty() && !lLine.Range) throw EUsageError("--export needs --count, --below or --from");
    return lLine;
}

}  // namespace quillomar::surveywin
