/*
 * Runs the splits command. Its flag table parses the options, and CheckSplitsOptions refuses bad
 * combinations before any work starts. RunSplits loads the values, either from a file or as the
 * first N primes, opens the CSV and listing outputs and counts with splits::CountSplits. Each row
 * callback updates the summary and writes and flushes its lines; a write error is kept and turned
 * into a stop request. Stop signals are watched for the whole run, so Ctrl-C ends the count early
 * and the summary still appears, followed by an interrupted line and the stop status.
 */
#include "SplitsCommand.h"

#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "Commands.h"
#include "ConsoleWindow.h"
#include "Escape.h"
#include "FileError.h"
#include "StopSignals.h"
#include "NumberList.h"
#include "Options.h"
#include "OutputFile.h"
#include "Splits.h"
#include "Survey.h"

namespace quillomar::cli {

namespace {

using survey::EUsage;

// digits is the length of the decimal count in splits, as CsvRow computes it.
constexpr std::string_view kCsvHeader = "n,value,optimum,splits,digits\n";

// Each entry is flag, value name (empty for a switch), help line and setter; SplitsOptionsText
// prints them in this order.
const TSplitsFlag kFlags[] = {
    {"--count", "N", "the first N primes",
     [](TSplitsCommandOptions& o, std::string_view v) {
         // Accepts 1 to splits::kMaxPrimes; ParseWholeNumber judges the text.
         o.Count = survey::ParseWholeNumber(v, "N", 1, splits::kMaxPrimes);
     }},
    {"--from", "FILE", "the values of FILE instead (positive integers, in file order)",
     [](TSplitsCommandOptions& o, std::string_view v) {
         // An empty name is refused before any file is touched.
         if (v.empty()) throw EUsage("FILE of --from must be a file name, not \"\"");
         o.From = v;
         // FromGiven, not whether From is empty, records that the flag was given.
         o.FromGiven = true;
     }},
    {"--at", "N", "only row N (alone: of the first N primes)",
     [](TSplitsCommandOptions& o, std::string_view v) {
         // Without --count or --from, this also sets how many primes RunSplits takes.
         o.At = survey::ParseWholeNumber(v, "N", 1, splits::kMaxPrimes);
     }},
    {"--list", "", "list the optimal splits themselves (up to 40 values), the greedy one marked",
     [](TSplitsCommandOptions& o, std::string_view) { o.List = true; }},
    {"--csv", "FILE", "write the rows to FILE (- for standard output, where they go without it)",
     [](TSplitsCommandOptions& o, std::string_view v) {
         if (v.empty()) throw EUsage("FILE of --csv must be a file name or -, not \"\"");
         o.CsvFile = v;
         // CsvGiven tells "--csv -" apart from no --csv, which CheckSplitsOptions and RunSplits
         // need when --list also writes to standard output.
         o.CsvGiven = true;
     }},
    {"--json", "", "print the summary as one JSON object",
     [](TSplitsCommandOptions& o, std::string_view) { o.Json = true; }},
    {"--threads", "T", "count on T threads (0: every core)",
     [](TSplitsCommandOptions& o, std::string_view v) {
         // 0 is allowed and passed on unchanged to TSplitsOptions::Threads; the ceiling is 1024.
         o.Threads = static_cast<unsigned>(survey::ParseWholeNumber(v, "T", 0, 1024));
     }},
};

// The progress of a count on a terminal: redrawn in place at most ten
// times a second, wiped at the end.
class TSplitsProgress {
public:
    // A null aOut turns every Show and End into nothing.
    TSplitsProgress(std::FILE* aOut, std::string aWhat) : fOut(aOut), fWhat(std::move(aWhat)) {}
    ~TSplitsProgress() { End(); }
    TSplitsProgress(const TSplitsProgress&) = delete;
    TSplitsProgress& operator=(const TSplitsProgress&) = delete;

    void Show(const splits::TSplitsStatus& aStatus) {
        if (!fOut) return;
        const auto lNow = std::chrono::steady_clock::now();
        // The first call always draws; later calls draw only after 100 ms have passed.
        if (fShown && lNow - fLast < std::chrono::milliseconds(100)) return;
        fShown = true;
        fLast = lNow;
        std::string lLeft;
        const double lSeconds = std::chrono::duration<double>(lNow - fStart).count();
        // Time left is estimated only between 1% and 100% of the work, as elapsed × (1 − f) / f,
        // rounded: 30 s at f = 0.25 gives 90 s, printed ", 1m 30s left".
        if (aStatus.Fraction > 0.01 && aStatus.Fraction < 1) {
            const auto t = static_cast<unsigned long long>(lSeconds * (1 - aStatus.Fraction) / aStatus.Fraction + 0.5);
            char lTime[48];
            std::snprintf(lTime, sizeof lTime, ", %llum %02llus left", t / 60, t % 60);
            lLeft = lTime;
        }
        std::fprintf(fOut, "\r\x1b[Ksplits of %s: %.0f%% of the work%s, %llu of %llu rows final", fWhat.c_str(),
                     100.0 * aStatus.Fraction, lLeft.c_str(), static_cast<unsigned long long>(aStatus.RowsFinal),
                     static_cast<unsigned long long>(aStatus.RowsTotal));
        std::fflush(fOut);
    }
    void End() {
        // Wipes only a line it drew, so the destructor's call after RunSplits' explicit End writes
        // nothing.
        if (!fShown) return;
        std::fputs("\r\x1b[K", fOut);
        std::fflush(fOut);
        fShown = false;
    }

private:
    std::FILE* fOut;
    std::string fWhat;
    bool fShown = false;
    std::chrono::steady_clock::time_point fStart = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point fLast{};
};

// digits counts the characters of the decimal count: a count of 12 splits gives digits 2.
std::string CsvRow(const splits::TSplitsRow& aRow) {
    const std::string lSplits = aRow.Splits.get_str();
    return std::to_string(aRow.N) + ',' + std::to_string(aRow.Value) + ',' + std::to_string(aRow.Optimum) + ',' +
           lSplits + ',' + std::to_string(lSplits.size()) + '\n';
}

// One split as its upper values, a bar, then its lower values: Upper {7, 2} and Lower {5, 3} print
// "  7 2 | 5 3".
std::string Pans(const splits::TSplit& aSplit) {
    std::string s = " ";
    for (int64_t v : aSplit.Upper) s += ' ' + std::to_string(v);
    s += " |";
    for (int64_t v : aSplit.Lower) s += ' ' + std::to_string(v);
    if (aSplit.Greedy) s += "   greedy";
    return s + '\n';
}

// The ratio of the count to its normal estimate, at the last row and at its
// least and largest over the rows.
struct TGrowth {
    double Last = std::nan("");
    double Least = std::nan(""), Most = std::nan("");
    uint64_t LeastAt = 0, MostAt = 0, LastAt = 0;

    // Last follows every row, even a NaN one, while Least and Most skip NaN rows; the first real
    // ratio seeds both.
    void Add(const splits::TSplitsRow& aRow) {
        const double r = splits::NormalRatio(aRow);
        Last = r;
        LastAt = aRow.N;
        if (std::isnan(r)) return;
        if (std::isnan(Least) || r < Least) Least = r, LeastAt = aRow.N;
        if (std::isnan(Most) || r > Most) Most = r, MostAt = aRow.N;
    }
};

// NaN prints as null, in the text summary as well as in the JSON.
std::string Number(double aValue, const char* aFormat = "%.6f") {
    if (std::isnan(aValue)) return "null";
    char s[48];
    std::snprintf(s, sizeof s, aFormat, aValue);
    return s;
}

struct TSummary {
    std::string Values;
    splits::TSplitsResult Result;
    std::optional<splits::TSplitsRow> Last;
    TGrowth Growth;
};

// The direct method is named by its arithmetic alone; the modular one by its moduli and thread
// counts, in the singular for 1.
std::string MethodText(const splits::TSplitsResult& r) {
    if (r.Method == splits::TMethod::Direct) return "GMP limbs";
    return "modulo " + std::to_string(r.Moduli) + (r.Moduli == 1 ? " prime" : " primes") + " below 2^31, " + std::to_string(r.Threads) +
           (r.Threads == 1 ? " thread" : " threads");
}

std::string SummaryText(const TSummary& s) {
    std::string t;
    auto lLine = [&t](const char* aKey, const std::string& aValue) {
        char lKey[32];
        // Keys are padded to 24 columns so the values line up.
        std::snprintf(lKey, sizeof lKey, "%-24s", aKey);
        t += lKey + aValue + '\n';
    };
    lLine("values:", Printable(s.Values));
    lLine("rows:", std::to_string(s.Result.Rows) + " of " + std::to_string(s.Result.RowsTotal) +
                       (s.Result.Stopped ? " (stopped early)" : ""));
    lLine("seconds:", Number(s.Result.Seconds, "%.3f"));
    lLine("method:", MethodText(s.Result));
    // PeakBytes shown in MiB: 3,145,728 bytes prints "3.0 MiB".
    lLine("memory bound:", Number(static_cast<double>(s.Result.PeakBytes) / (1 << 20), "%.1f MiB"));
    // With no row counted, the summary ends here.
    if (!s.Last) {
        lLine("last row:", "none");
        return t;
    }
    lLine("last row:", "n " + std::to_string(s.Last->N) + ", optimum " + std::to_string(s.Last->Optimum) + ", " +
                           std::to_string(s.Last->Splits.get_str().size()) + " digits");
    // The printed formula depends on the parity of the last row's Sum: an even Sum has the extra
    // division by 2.
    const char* lEstimate = s.Last->Sum % 2 == 0 ? "splits / (2^n / sqrt(2π·Σv²/4) / 2)" : "splits / (2^n / sqrt(2π·Σv²/4))";
    if (std::isnan(s.Growth.Last)) {
        lLine("growth:", "no estimate at n " + std::to_string(s.Growth.LastAt) + " (optimum above 1)");
    } else {
        lLine("growth:", std::string(lEstimate) + " = " + Number(s.Growth.Last) + " at n " +
                             std::to_string(s.Growth.LastAt));
    }
    // Least and Most are always set together, so checking Least covers both.
    if (!std::isnan(s.Growth.Least)) {
        lLine("  over the rows:", "from " + Number(s.Growth.Least) + " at n " + std::to_string(s.Growth.LeastAt) +
                                      " to " + Number(s.Growth.Most) + " at n " + std::to_string(s.Growth.MostAt));
    }
    return t;
}

std::string SummaryJson(const TSummary& s) {
    const splits::TSplitsResult& r = s.Result;
    std::string t = "{\"values\":" + JsonString(s.Values);
    t += ",\"rows\":" + std::to_string(r.Rows) + ",\"total\":" + std::to_string(r.RowsTotal);
    t += std::string(",\"stopped\":") + (r.Stopped ? "true" : "false");
    t += ",\"seconds\":" + Number(r.Seconds, "%.3f");
    t += std::string(",\"method\":\"") + (r.Method == splits::TMethod::Direct ? "direct" : "modular") + "\"";
    t += ",\"moduli\":" + std::to_string(r.Moduli) + ",\"threads\":" + std::to_string(r.Threads);
    t += ",\"memory_bound_bytes\":" + std::to_string(r.PeakBytes);
    if (s.Last) {
        t += ",\"last\":{\"n\":" + std::to_string(s.Last->N) + ",\"optimum\":" + std::to_string(s.Last->Optimum) +
             ",\"digits\":" + std::to_string(s.Last->Splits.get_str().size()) + "}";
    } else {
        t += ",\"last\":null";
    }
    // An n field is null exactly when its ratio is null, following TGrowth's NaN rule.
    auto lAt = [](double aValue, uint64_t aN) { return std::isnan(aValue) ? std::string("null") : std::to_string(aN); };
    t += ",\"normal_ratio\":" + Number(s.Growth.Last) + ",\"normal_ratio_least\":" + Number(s.Growth.Least) +
         ",\"normal_ratio_least_n\":" + lAt(s.Growth.Least, s.Growth.LeastAt) +
         ",\"normal_ratio_most\":" + Number(s.Growth.Most) +
         ",\"normal_ratio_most_n\":" + lAt(s.Growth.Most, s.Growth.MostAt) + "}\n";
    return t;
}

}  // namespace

std::span<const TSplitsFlag> SplitsFlags() { return kFlags; }

void CheckSplitsOptions(const TSplitsCommandOptions& aOptions) {
    if (aOptions.Count && aOptions.FromGiven) throw EUsage("--count and --from exclude each other");
    if (!aOptions.Count && !aOptions.FromGiven && !aOptions.At) throw EUsage("one of --count, --from and --at is required");
    if (aOptions.Count && aOptions.At && *aOptions.At > *aOptions.Count) {
        throw EUsage("--at " + std::to_string(*aOptions.At) + " is beyond --count " + std::to_string(*aOptions.Count));
    }
    // --list writes to standard output, so CSV rows there too would be mixed into the listing.
    if (aOptions.List && aOptions.CsvGiven && aOptions.CsvFile == "-") {
        throw EUsage("--list and --csv - would both write to standard output");
    }
    // With --from the number of values is unknown until the file is read; RunSplits checks it
    // again then.
    if (aOptions.List && !aOptions.FromGiven) {
        const uint64_t lLast = aOptions.At ? *aOptions.At : *aOptions.Count;
        if (lLast > splits::kMaxListed) {
            throw EUsage("--list lists the splits of at most " + std::to_string(splits::kMaxListed) + " values, not " +
                         std::to_string(lLast));
        }
    }
}

std::string SplitsSynopsis() { return "(--count N | --from FILE | --at N) [--at N] [--list] [--csv FILE] [--json] [--threads T]"; }

std::string SplitsOptionsText() {
    std::string s = "splits options:\n";
    for (const TSplitsFlag& f : kFlags) {
        std::string lLeft = "  " + std::string(f.Flag);
        if (!f.ValueName.empty()) lLeft += " " + std::string(f.ValueName);
        // The left column is padded to 32 characters, with at least one space even when the flag
        // text is longer.
        lLeft.resize(std::max<size_t>(lLeft.size() + 1, 32), ' ');
        s += lLeft + std::string(f.Help) + "\n";
    }
    return s;
}

int RunSplits(const TSplitsCommandOptions& aOptions) {
    // Declared first, so lBlock is set up before the watcher and destroyed after everything below.
    TStopSignalBlock lBlock;
    std::stop_source lStop;
    TStopSignals lWatcher(lStop);

    std::vector<int64_t> lValues;
    survey::TRange lRange;
    if (aOptions.FromGiven) {
        lRange.Kind = survey::TRange::TKind::List;
        lRange.Name = aOptions.From;
        // The read gets the stop token, so Ctrl-C can cut it short.
        for (int32_t v : LoadNumberList(aOptions.From, lStop.get_token())) {
            // Values are numbered from 1 in the message: a third value of 0 reports "value 3 is
            // 0".
            if (v < 1) {
                throw EFileError("count the splits of", aOptions.From,
                                 "value " + std::to_string(lValues.size() + 1) + " is " + std::to_string(v) +
                                     "; the values must be positive");
            }
            lValues.push_back(v);
        }
    } else {
        // Without --count, --at N takes the first N primes and counts only row N.
        lRange.Count = aOptions.Count ? *aOptions.Count : *aOptions.At;
        lValues = splits::FirstPrimes(lRange.Count);
    }
    const std::string lName = survey::RangeName(lRange);
    // Skipped after a stop: a read cut short may hold fewer values than --at names.
    if (aOptions.At && *aOptions.At > lValues.size() && !lStop.stop_requested()) {
        throw EFileError("count the splits of", aOptions.From,
                         "--at " + std::to_string(*aOptions.At) + " is beyond its " + std::to_string(lValues.size()) +
                             " values");
    }
    // Checked again here because with --from the number of values is only known now.
    if (aOptions.List && (aOptions.At ? *aOptions.At : lValues.size()) > splits::kMaxListed) {
        throw EUsage("--list lists the splits of at most " + std::to_string(splits::kMaxListed) + " values, not " +
                     std::to_string(lValues.size()));
    }
    splits::TSplitsOptions lOptions;
    lOptions.Threads = aOptions.Threads;
    // Setting First and Last both to N narrows the count to that single row.
    if (aOptions.At) lOptions.First = lOptions.Last = *aOptions.At;

    // The file opens after the list is read: it may be the list itself.
    // Without --csv the rows go to standard output, unless the splits are
    // listed there.
    std::optional<TOutputFile> lCsv;
    if (aOptions.CsvGiven || !aOptions.List) {
        // The header is flushed at once, so the reader sees it even when no row follows.
        lCsv.emplace(aOptions.CsvGiven ? aOptions.CsvFile : "-", lStop.get_token());
        lCsv->Write(kCsvHeader);
        lCsv->Flush();
    }
    std::optional<TOutputFile> lListing;
    if (aOptions.List) lListing.emplace("-", lStop.get_token());
    // When rows occupy standard output, the summary moves to standard error.
    const bool lRowsOut = (lCsv && lCsv->IsStandardOutput()) || lListing;
    std::FILE* lSummaryOut = lRowsOut ? stderr : stdout;
    // Progress is drawn only when standard error is a terminal, and not when rows go to a standard
    // output that is also a terminal, where the two would mix.
    const bool lProgressShown = ::isatty(STDERR_FILENO) == 1 && !(lRowsOut && ::isatty(STDOUT_FILENO) == 1);
    TSplitsProgress lProgress(lProgressShown ? stderr : nullptr, Printable(lName));

    TSummary lSummary;
    lSummary.Values = lName;
    std::exception_ptr lWriteError;
    splits::TSplitsCallbacks lCallbacks;
    lCallbacks.Row = [&](const splits::TSplitsRow& aRow) {
        // The summary takes every row, even after a write failed, so it shows how far the count
        // got.
        lSummary.Last = aRow;
        lSummary.Growth.Add(aRow);
        // After the first write error nothing more is written; the error waits for CloseOutputs.
        if (lWriteError) return;
        try {
            if (lCsv) lCsv->Write(CsvRow(aRow));
            if (lListing) {
                const std::string lSplits = aRow.Splits.get_str();
                lListing->Write("n " + std::to_string(aRow.N) + " (value " + std::to_string(aRow.Value) + "): " +
                                lSplits + (lSplits == "1" ? " optimal split" : " optimal splits") + ", difference " +
                                std::to_string(aRow.Optimum) + "\n");
                // The listing uses only the first N values, the ones row N covers.
                const std::span<const int64_t> lFirst(lValues.data(), aRow.N);
                splits::ListSplits(lFirst, [&](const splits::TSplit& aSplit) { lListing->Write(Pans(aSplit)); },
                                   lStop.get_token());
                const splits::TSplit lGreedy = splits::GreedySplit(lFirst);
                // The greedy split is added only when it misses the optimum; Greedy false keeps
                // Pans from tagging it a second time.
                if (lGreedy.Difference != aRow.Optimum) {
                    lListing->Write("  greedy, difference " + std::to_string(lGreedy.Difference) + ":" +
                                    Pans({lGreedy.Upper, lGreedy.Lower, 0, false}));
                }
            }
            // A final row reaches its reader at once.
            if (lCsv) lCsv->Flush();
            if (lListing) lListing->Flush();
        } catch (...) {
            // Kept instead of thrown out of the callback; the stop request ends the count.
            lWriteError = std::current_exception();
            lStop.request_stop();
        }
    };
    lCallbacks.Status = [&lProgress](const splits::TSplitsStatus& aStatus) { lProgress.Show(aStatus); };
    // A stop before counting, such as Ctrl-C during the read, skips CountSplits and reports zero
    // rows of the full total, or of 1 with --at.
    if (!lStop.stop_requested()) {
        lSummary.Result = splits::CountSplits(lValues, lOptions, lCallbacks, lStop.get_token());
    } else {
        lSummary.Result.Stopped = true;
        lSummary.Result.RowsTotal = aOptions.At ? 1 : lValues.size();
    }
    // Wiped before the summary is printed, so the two do not share a line.
    lProgress.End();

    // A write error other than a stall after a stop escapes from here, before any summary is
    // printed.
    const bool lStalled = CloseOutputs(lWriteError, [&] { return lWatcher.Stopped(); },
                                       {lCsv ? &*lCsv : nullptr, lListing ? &*lListing : nullptr}) != nullptr;
    PutOut(lSummaryOut, aOptions.Json ? SummaryJson(lSummary) : SummaryText(lSummary));
    FinishStandardOutput();
    // Without a stop signal the status is 0.
    if (!lWatcher.Stopped()) return 0;
    std::fprintf(stderr, "Interrupted: %llu of %llu rows counted%s.\n",
                 static_cast<unsigned long long>(lSummary.Result.Rows),
                 static_cast<unsigned long long>(lSummary.Result.RowsTotal),
                 lStalled ? "; the reader stopped taking them" : "");
    // The exit status follows the signal that was taken.
    return StopStatus(lWatcher.Signal());
}

}  // namespace quillomar::cli
