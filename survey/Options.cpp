/*
 * Parses the survey's options through one table, kOptions, in which each option has a flag, a
 * value name, help text and an apply function that parses the value into TSurveyOptions.
 * ParseSurveyArguments splits each argument into a flag and a value. It looks the flag up in the
 * table, leaving out the output options, or among the caller's own options, refuses repeats, and
 * calls the matching apply function. CheckSurveyOptions checks the combination once everything is
 * applied. SurveyOptionsUsage prints the same table, and ResolveRange turns the parsed options
 * into the range, reading a --from list only at that point.
 */
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "NumberList.h"

namespace quillomar::survey {

namespace {

// Worker threads beyond any machine's cores.
constexpr uint64_t kMostThreads = 4096;
// The longest time an option may give: a year.
constexpr double kMostSeconds = 365.0 * 24 * 3600;

std::string Quoted(std::string_view aText) { return "\"" + std::string(aText) + "\""; }

// Every parse error here takes the form `NAME must be RULE, not "TEXT"`.
[[noreturn]] void Refuse(std::string_view aName, std::string_view aRule, std::string_view aText) {
    throw EUsage(std::string(aName) + " must be " + std::string(aRule) + ", not " + Quoted(aText));
}

// Each range option counts once, so CheckSurveyOptions can refuse none or several. The last range
// option applied sets Kind.
void SetRange(TSurveyOptions& aOptions, TRange::TKind aKind) {
    ++aOptions.RangesGiven;
    aOptions.Range.Kind = aKind;
}

void ApplyCount(TSurveyOptions& o, std::string_view v) {
    o.Range.Count = ParseWholeNumber(v, "COUNT", 1, UINT64_MAX);
    SetRange(o, TRange::TKind::Count);
}

void ApplyBelow(TSurveyOptions& o, std::string_view v) {
    o.Range.Below = ParseWholeNumber(v, "NUMBER", 1, UINT64_MAX);
    SetRange(o, TRange::TKind::Below);
}

// A name no file has: empty, or with a NUL (which would cut it short).
void RefuseBadName(std::string_view aName, std::string_view v) {
    if (v.empty()) Refuse(aName, "the name of a file", v);
    if (v.find('\0') != std::string_view::npos) throw EUsage(std::string(aName) + " must be a name without a NUL byte");
}

void ApplyFrom(TSurveyOptions& o, std::string_view v) {
    RefuseBadName("FILE", v);
    o.From = v;
    SetRange(o, TRange::TKind::List);
}

void ApplyThreads(TSurveyOptions& o, std::string_view v) {
    // 0 passes through and, by the help text, means one thread per core. The upper bound fits in
    // unsigned, so the cast keeps the value.
    o.Range.Threads = static_cast<unsigned>(ParseWholeNumber(v, "THREADS", 0, kMostThreads));
}

void ApplyCheckpoint(TSurveyOptions& o, std::string_view v) {
    RefuseBadName("CHECKPOINT", v);
    o.Range.Checkpoint = v;
}

void ApplyCheckpointEvery(TSurveyOptions& o, std::string_view v) {
    o.Range.CheckpointEvery = ParseSeconds(v, "SECONDS");
    // The range already holds a default value for CheckpointEvery, so this flag is the only record
    // that the option was given.
    o.CheckpointEveryGiven = true;
}

void ApplyRows(TSurveyOptions& o, std::string_view v) {
    // A:B, A: (to the last row) or :B (from the first).
    const size_t lColon = v.find(':');
    if (lColon == std::string_view::npos) Refuse("ROWS", "FIRST:LAST, FIRST: or :LAST", v);
    const std::string_view lFirst = v.substr(0, lColon), lLast = v.substr(lColon + 1);
    if (lFirst.empty() && lLast.empty()) Refuse("ROWS", "FIRST:LAST, FIRST: or :LAST", v);
    // An open end takes 1 or UINT64_MAX: "7:" gives rows 7 to UINT64_MAX. The least allowed LAST
    // is FIRST, so "5:3" is refused.
    o.Range.FirstRow = lFirst.empty() ? 1 : ParseWholeNumber(lFirst, "FIRST", 1, UINT64_MAX);
    o.Range.LastRow = lLast.empty() ? UINT64_MAX : ParseWholeNumber(lLast, "LAST", o.Range.FirstRow, UINT64_MAX);
}

void ApplyAt(TSurveyOptions& o, std::string_view v) {
    // A value of a list may be negative.
    const bool lNegative = !v.empty() && v.front() == '-';
    const std::string_view lDigits = lNegative ? v.substr(1) : v;
    uint64_t lMagnitude = 0;
    try {
        // The magnitude limit is 2^63 for a negative value and 2^63 - 1 otherwise. The caught
        // error is replaced so the message states the signed range instead of the unsigned one.
        // "--5" leaves "-5" as digits, which is refused.
        lMagnitude = ParseWholeNumber(lDigits, "NUMBER", 0, lNegative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1);
    } catch (const EUsage&) {
        Refuse("NUMBER", "a whole number from -9223372036854775808 to 9223372036854775807", v);
    }
    // Negating in unsigned arithmetic avoids signed overflow: a magnitude of 2^63 wraps to the bit
    // pattern of INT64_MIN.
    o.At = lNegative ? static_cast<int64_t>(uint64_t{0} - lMagnitude) : static_cast<int64_t>(lMagnitude);
}

void ApplyColumns(TSurveyOptions& o, std::string_view v) { o.Columns = ParseCsvColumns(v); }

void ApplyStreams(TSurveyOptions& o, std::string_view v) {
    if (v.empty()) Refuse("FILE", "the name of a file", v);
    o.Streams = v;
}

// The least allowed value is 1, so 0 keeps meaning "not given".
void ApplyStreamsEvery(TSurveyOptions& o, std::string_view v) { o.StreamsEvery = ParseWholeNumber(v, "K", 1, UINT64_MAX); }

// The fourth field marks the range options. A trailing true marks an output option, which
// FindSurveyOption and the usage text skip unless asked for output options.
constexpr TSurveyOption kOptions[] = {
    {"--count", "COUNT", "the first COUNT primes", true, ApplyCount},
    {"--below", "NUMBER", "the primes below NUMBER", true, ApplyBelow},
    {"--from", "FILE", "the numbers of FILE, read as the run reads primes.txt", true, ApplyFrom},
    {"--rows", "FIRST:LAST", "only the rows with these indexes (FIRST: or :LAST leave an end open)", false, ApplyRows},
    {"--at", "NUMBER", "only the row of the prime NUMBER", false, ApplyAt},
    {"--threads", "THREADS", "worker threads (0, the default: one per core)", false, ApplyThreads},
    {"--checkpoint", "CHECKPOINT", "save progress to this file, and go on from it when it exists", false,
     ApplyCheckpoint},
    {"--checkpoint-every", "SECONDS", "seconds between checkpoints (10)", false, ApplyCheckpointEvery},
    {"--columns", "LIST", "the CSV's columns in this order, from index,prime,difference,equals,two,siblings,"
     "optimum,least_positive", false, ApplyColumns, true},
    {"--streams", "FILE", "write the states of the later walks before each index to FILE (index,prime,state,count)",
     false, ApplyStreams, true},
    {"--streams-every", "K", "the streams of every K-th index of the rows only (1)", false, ApplyStreamsEvery, true},
};

}  // namespace

uint64_t ParseWholeNumber(std::string_view aText, std::string_view aName, uint64_t aLeast, uint64_t aMost) {
    uint64_t lValue = 0;
    const char* lEnd = aText.data() + aText.size();
    // from_chars on an unsigned type reports overflow as an error, so "18446744073709551616" is
    // refused. Stopping short of the end is also refused, so "12abc" fails on lPtr.
    const auto [lPtr, lError] = std::from_chars(aText.data(), lEnd, lValue);
    // from_chars takes no sign or blank; a leading "-" is refused here too.
    if (aText.empty() || aText.front() < '0' || aText.front() > '9' || lError != std::errc() || lPtr != lEnd ||
        lValue < aLeast || lValue > aMost) {
        Refuse(aName, "a whole number from " + std::to_string(aLeast) + " to " + std::to_string(aMost), aText);
    }
    return lValue;
}

double ParseSeconds(std::string_view aText, std::string_view aName) {
    // Digits, optionally a point and more digits: 10, 0.5.
    const std::string_view lRule = "a number of seconds above 0 and at most a year";
    const size_t lPoint = aText.find('.');
    const std::string_view lWhole = aText.substr(0, lPoint);
    const std::string_view lFraction = lPoint == std::string_view::npos ? std::string_view() : aText.substr(lPoint + 1);
    auto lDigits = [](std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == s.npos; };
    // The shape check refuses forms that from_chars on a double would accept: a sign, an exponent
    // ("1e3"), "inf", "nan". Each side of the point must have digits, so "5." and ".5" are
    // refused.
    if (!lDigits(lWhole) || (lPoint != std::string_view::npos && !lDigits(lFraction))) Refuse(aName, lRule, aText);
    double lSeconds = 0;
    const auto [lEnd, lError] = std::from_chars(aText.data(), aText.data() + aText.size(), lSeconds);
    // The !(> 0) test refuses "0" and "0.0". With kMostSeconds at 31536000, "31536000" passes and
    // "31536001" is refused.
    if (lError != std::errc() || lEnd != aText.data() + aText.size() || !(lSeconds > 0) || lSeconds > kMostSeconds) {
        Refuse(aName, lRule, aText);
    }
    return lSeconds;
}

std::span<const TSurveyOption> SurveyOptions() { return kOptions; }

// ParseSurveyArguments calls this without aOutput, so there an output flag counts as unknown
// unless the caller's own options name it.
const TSurveyOption* FindSurveyOption(std::string_view aFlag, bool aOutput) {
    for (const TSurveyOption& lOption : kOptions) {
        if (lOption.Flag == aFlag && (aOutput || !lOption.IsOutput)) return &lOption;
    }
    return nullptr;
}

void ApplySurveyOption(TSurveyOptions& aOptions, const TSurveyOption& aOption, std::string_view aValue) {
    aOption.Apply(aOptions, aValue);
}

void CheckSurveyOptions(const TSurveyOptions& aOptions, bool aRangeOptional) {
    // Each flag is taken only once by ParseSurveyArguments, so a count of two means two different
    // range flags were given.
    if (aOptions.RangesGiven > 1 || (aOptions.RangesGiven == 0 && !aRangeOptional)) {
        throw EUsage("give exactly one of --count, --below and --from");
    }
    // --rows counts as given only when a bound differs from TRange's default values; a --rows that
    // repeats both defaults is not seen.
    const bool lRows = aOptions.Range.FirstRow != TRange{}.FirstRow || aOptions.Range.LastRow != TRange{}.LastRow;
    if (lRows && aOptions.At) throw EUsage("give --rows or --at, not both");
    // ApplyStreamsEvery refuses 0, so 0 here means --streams-every was not given.
    if (aOptions.StreamsEvery != 0 && aOptions.Streams.empty()) throw EUsage("--streams-every needs --streams");
    if (aOptions.CheckpointEveryGiven && aOptions.Range.Checkpoint.empty()) {
        throw EUsage("give --checkpoint-every only with --checkpoint");
    }
}

void RefuseRepeated(std::string_view aFlag) { throw EUsage(std::string(aFlag) + " given more than once"); }

TSurveyOptions ParseSurveyArguments(std::span<const std::string> aArguments, std::span<const TOwnOption> aOwn,
                                    bool& aSurveyGiven) {
    TSurveyOptions lOptions;
    aSurveyGiven = false;
    std::set<std::string_view> lGiven;
    for (size_t i = 0; i < aArguments.size(); ++i) {
        const std::string& lArgument = aArguments[i];
        // "--flag value", or "--flag=value" as the command line takes it.
        const size_t lEquals = lArgument.starts_with("--") ? lArgument.find('=') : std::string::npos;
        const std::string_view lFlag = std::string_view(lArgument).substr(0, lEquals);
        const TSurveyOption* lSurvey = FindSurveyOption(lFlag);
        const auto lOwn = std::find_if(aOwn.begin(), aOwn.end(), [&](const TOwnOption& o) { return o.Flag == lFlag; });
        const bool lTakesValue = lSurvey || (lOwn != aOwn.end() && lOwn->TakesValue);
        // A flag that takes no value but is written with "=value" is refused as unknown.
        if ((!lSurvey && lOwn == aOwn.end()) || (lEquals != std::string::npos && !lTakesValue)) {
            throw EUsage("unknown argument " + Quoted(lArgument));
        }
        // lSurvey is null here, so lOwn must have matched, since an unmatched flag was refused
        // above. Value-less flags skip lGiven and may repeat.
        if (!lTakesValue) {
            lOwn->Apply({});
            continue;
        }
        // The next argument becomes the value whatever it is, so "--from --count" names a file
        // "--count".
        if (lEquals == std::string::npos && i + 1 >= aArguments.size()) throw EUsage(lArgument + " needs a value");
        // The key is the flag without "=value", so "--count 5 --count=6" counts as a repeat. The
        // stored views point into aArguments, which outlive the set.
        if (!lGiven.insert(lFlag).second) RefuseRepeated(lFlag);
        const std::string_view lValue =
            lEquals != std::string::npos ? std::string_view(lArgument).substr(lEquals + 1) : std::string_view(aArguments[++i]);
        if (lSurvey) {
            ApplySurveyOption(lOptions, *lSurvey, lValue);
            aSurveyGiven = true;
        } else {
            lOwn->Apply(lValue);
        }
    }
    return lOptions;
}

std::string SurveyOptionsUsage(bool aOutput) {
    std::string lText;
    for (const TSurveyOption& lOption : kOptions) {
        if (lOption.IsOutput && !aOutput) continue;
        std::string lLine = "  " + std::string(lOption.Flag) + " " + std::string(lOption.ValueName);
        // Pads the flag and value name to 32 columns, with at least two blanks after a longer one.
        // For example, "  --count COUNT" has 15 characters and is padded to 32.
        lLine.resize(std::max<size_t>(lLine.size() + 2, 32), ' ');
        lText += lLine + std::string(lOption.Help) + "\n";
    }
    return lText;
}

TRange ResolveRange(const TSurveyOptions& aOptions, std::stop_token aStop) {
    TRange lRange = aOptions.Range;
    lRange.At = aOptions.At;
    // The list file is read only here, after parsing, and aStop is passed on to LoadNumberList.
    if (lRange.Kind == TRange::TKind::List) {
        lRange.List = LoadNumberList(aOptions.From, std::move(aStop));
        lRange.Name = aOptions.From;
    }
    return lRange;
}

}  // namespace quillomar::survey
