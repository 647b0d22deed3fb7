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

bool ParseSize(const std::string& aText, int& aWidth, int& aHeight) {
    // The sides and the sign between them, blanks allowed around it.
    size_t lAt = 0;
    auto Blanks = [&] {
        while (lAt < aText.size() && aText[lAt] == ' ') ++lAt;
    };
    auto Side = [&](int& aSide) {
        const size_t lStart = lAt;
        while (lAt < aText.size() && aText[lAt] >= '0' && aText[lAt] <= '9' && lAt - lStart < 6) ++lAt;
        if (lAt == lStart || lAt - lStart > 5) return false;
        aSide = std::stoi(aText.substr(lStart, lAt - lStart));
        return aSide >= kMinExportSide && aSide <= kMaxExportSide;
    };
    int lWidth = 0, lHeight = 0;
    Blanks();
    if (!Side(lWidth)) return false;
    Blanks();
    if (aText.compare(lAt, 2, "\xC3\x97") == 0) lAt += 2;  // ×
    else if (lAt < aText.size() && (aText[lAt] == 'x' || aText[lAt] == 'X')) ++lAt;
    else return false;
    Blanks();
    if (!Side(lHeight)) return false;
    Blanks();
    if (lAt != aText.size()) return false;
    aWidth = lWidth;
    aHeight = lHeight;
    return true;
}

const char* UsageText() {
    return "usage: quillomar-survey [--count N | --below X | --from FILE] [--pattern K] [--axis AXIS]\n"
           "                        [--export DIR] [--size WxH]\n"
           "       quillomar-survey --help\n"
           "  --count N     the first N primes\n"
           "  --below X     the primes below X\n"
           "  --from FILE   the numbers of FILE (a primes.txt)\n"
           "  --pattern K   rows of the pattern picture, 0 to 4000 (500)\n"
           "  --axis AXIS   x axis of the charts over the range: index, prime or log (prime)\n"
           "  --export DIR  draw every chart into DIR as PNG and SVG, without a window, and end\n"
           "                (needs one of --count, --below, --from)\n"
           "  --size WxH    size of the exported pictures in pixels, 200 to 10000 a side (1600x1000)\n"
           "  --help        print this text and end\n"
           "The window is in Polish, or in English when the system's language is English.\n";
}

TCommandLine ParseCommandLine(const std::vector<std::string>& aArguments) {
    TCommandLine lLine;
    bool lPatternGiven = false, lSizeGiven = false, lAxisGiven = false;
    for (size_t i = 0; i < aArguments.size(); ++i) {
        const std::string& lOption = aArguments[i];
        if (lOption == "--help" || lOption == "-h") {
            lLine.Help = true;
            continue;
        }
        if (lOption != "--count" && lOption != "--below" && lOption != "--from" && lOption != "--export" &&
            lOption != "--pattern" && lOption != "--size" && lOption != "--axis") {
            throw EUsageError("unknown argument \"" + lOption + "\"");
        }
        if (i + 1 >= aArguments.size()) throw EUsageError(lOption + " needs a value");
        const std::string& lValue = aArguments[++i];
        if (lOption == "--size") {
            if (lSizeGiven) throw EUsageError("--size given twice");
            lSizeGiven = true;
            if (!ParseSize(lValue, lLine.Width, lLine.Height)) {
                throw EUsageError("--size must be WIDTHxHEIGHT, each from 200 to 10000, not \"" + lValue + "\"");
            }
        } else if (lOption == "--axis") {
            if (lAxisGiven) throw EUsageError("--axis given twice");
            lAxisGiven = true;
            if (lValue == "index") lLine.XAxis = TXAxis::Index;
            else if (lValue == "prime") lLine.XAxis = TXAxis::Prime;
            else if (lValue == "log") lLine.XAxis = TXAxis::LogPrime;
            else throw EUsageError("--axis must be index, prime or log, not \"" + lValue + "\"");
        } else if (lOption == "--export") {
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
    if (lLine.Help) return lLine;
    if (!lLine.ExportDirectory.empty() && !lLine.Range) throw EUsageError("--export needs --count, --below or --from");
    return lLine;
}

}  // namespace quillomar::surveywin
