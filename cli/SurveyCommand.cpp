#include "SurveyCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <exception>
#include <memory>
#include <filesystem>
#include <optional>
#include <vector>

#include "ConsoleWindow.h"
#include "Csv.h"
#include "Errors.h"
#include "Escape.h"
#include "FileError.h"
#include "OutputFile.h"
#include "StopSignals.h"

namespace quillomar::cli {

namespace {

// The survey's progress: the phase, the share of the work, the time left
// and the rows final. Redrawn in place on a terminal at most ten times a
// second, or, given an interval, written as a line of its own at most once
// an interval (for a log, or rank 0's standard error under mpirun).
class TProgressLine {
public:
    TProgressLine(std::FILE* aOut, std::string aWhat, double aEvery = 0)
        : fOut(aOut), fWhat(std::move(aWhat)), fEvery(aEvery) {}
    ~TProgressLine() { End(); }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    void Show(const survey::TStatus& aStatus) {
        if (!fOut) return;
        const auto lNow = std::chrono::steady_clock::now();
        const std::chrono::duration<double> lInterval(fEvery > 0 ? fEvery : 0.1);
        if (fStarted && lNow - fLast < lInterval) return;
        fStarted = true;
        fLast = lNow;
        static const char* const kPhases[] = {"counting the primes", "first pass", "join", "rows", "done"};
        std::string lLeft;
        if (aStatus.SecondsLeft >= 0) {
            const auto t = static_cast<uint64_t>(aStatus.SecondsLeft + 0.5);
            char lTime[48];
            if (t >= 3600) {
                std::snprintf(lTime, sizeof lTime, ", %lluh %02llum left", static_cast<unsigned long long>(t / 3600),
                              static_cast<unsigned long long>(t / 60 % 60));
            } else {
                std::snprintf(lTime, sizeof lTime, ", %llum %02llus left", static_cast<unsigned long long>(t / 60),
                              static_cast<unsigned long long>(t % 60));
            }
            lLeft = lTime;
        }
        if (aStatus.WalksApart) lLeft += " (walks that seldom meet: the time grows with the square of the list)";
        std::fprintf(fOut, "%ssurvey of %s: %s, %.0f%% of the work%s, %llu of %llu rows final%s",
                     fEvery > 0 ? "" : "\r\x1b[K", fWhat.c_str(), kPhases[static_cast<int>(aStatus.Phase)],
                     100.0 * aStatus.Fraction, lLeft.c_str(), static_cast<unsigned long long>(aStatus.RowsFinal),
                     static_cast<unsigned long long>(aStatus.RowsTotal), fEvery > 0 ? "\n" : "");
        std::fflush(fOut);
    }
    void End() {
        // Only a redrawn line is wiped.
        if (!fStarted || fEvery > 0) return;
        std::fputs("\r\x1b[K", fOut);
        std::fflush(fOut);
        fStarted = false;
    }

private:
    std::FILE* fOut;
    std::string fWhat;
    double fEvery;          // seconds between lines of their own; 0: redrawn
    bool fStarted = false;  // a line was written (and, redrawn, stands there)
    std::chrono::steady_clock::time_point fLast{};
};

// The classes of the difference by the parity of the index and where 2 went.
constexpr const char* kParityAndTwo[] = {"even,^", "even,v", "odd,^", "odd,v"};

// "value, first at prime", or "none" when nothing was analysed.
std::string ValueAt(const survey::TSummary& aSummary, auto aValue, int64_t aPrime) {
    if (aSummary.Count == 0) return "none";
    return std::to_string(aValue) + ", first at " + std::to_string(aPrime);
}

// Whether file names aCsv and aOther name one file: the same name, or one
// file under two ("-" is standard output, no file).
bool SameFile(const std::string& aCsv, const std::string& aOther) {
    if (aCsv.empty() || aCsv == "-") return false;
    namespace fs = std::filesystem;
    if (fs::path(aCsv).lexically_normal() == fs::path(aOther).lexically_normal()) return true;
    struct stat a {}, b {};
    return ::stat(aCsv.c_str(), &a) == 0 && ::stat(aOther.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

}  // namespace

std::string SummaryText(const survey::TSummary& aSummary, std::string_view aRange) {
    std::string s;
    auto lLine = [&s](const char* aKey, const std::string& aValue) {
        char lKey[32];
        std::snprintf(lKey, sizeof lKey, "%-24s", aKey);
        s += lKey;
        s += aValue;
        s += '\n';
    };
    lLine("range:", Printable(aRange));
    lLine("primes analysed:", std::to_string(aSummary.Count) + " of " + std::to_string(aSummary.Total) +
                                  (aSummary.Stopped ? " (stopped early)" : ""));
    char lSeconds[32];
    std::snprintf(lSeconds, sizeof lSeconds, "%.3f", aSummary.Seconds);
    lLine("seconds:", lSeconds);
    lLine("largest |difference|:", ValueAt(aSummary, aSummary.MaxAbsDifference, aSummary.MaxAbsDifferencePrime));
    std::string lCounts;
    for (const auto& [lDifference, lCount] : aSummary.DifferenceCounts) {
        if (!lCounts.empty()) lCounts += ", ";
        lCounts += std::to_string(lDifference) + ": " + std::to_string(lCount);
    }
    lLine("differences:", lCounts.empty() ? "none" : lCounts);
    for (const char* lClass : kParityAndTwo) {
        const auto lIt = aSummary.DifferenceByParityAndTwo.find(lClass);
        if (lIt == aSummary.DifferenceByParityAndTwo.end()) continue;
        std::string lText;
        for (const auto& [lDifference, lCount] : lIt->second) {
            if (!lText.empty()) lText += ", ";
            lText += std::to_string(lDifference) + ": " + std::to_string(lCount);
        }
        lLine(("  " + std::string(lClass) + ":").c_str(), lText);
    }
    lLine("largest equals:", ValueAt(aSummary, aSummary.MaxEquals, aSummary.MaxEqualsPrime));
    if (aSummary.NormalisedEquals >= 0) {
        char lRatio[48];
        std::snprintf(lRatio, sizeof lRatio, "%.6f", aSummary.NormalisedEquals);
        lLine("equals / sum 1/log q:", std::string(lRatio) + " at the largest equals");
    }
    lLine("largest siblings:", ValueAt(aSummary, aSummary.MaxSiblings, aSummary.MaxSiblingsPrime));
    std::string lLeast;
    for (const auto& [lState, lCount] : aSummary.LeastPositiveCounts) {
        if (!lLeast.empty()) lLeast += ", ";
        lLeast += (lState == survey::kNoLeastPositive ? std::string("none") : std::to_string(lState)) + ": " +
                  std::to_string(lCount);
    }
    lLine("least positive states:", lLeast.empty() ? "none" : lLeast);
    if (!aSummary.HasOptimum) {
        lLine("above the optimum:", "not computed");
        return s;
    }
    lLine("above the optimum:", std::to_string(aSummary.AboveOptimum));
    if (aSummary.NoOptimumFound.empty()) {
        lLine("optimum not found:", "none");
        return s;
    }
    // A finding: shown however many there are, the first ten by value.
    constexpr size_t kShown = 10;
    std::string lPrimes = std::to_string(aSummary.NoOptimumFound.size()) + " primes, FINDING:";
    for (size_t i = 0; i < aSummary.NoOptimumFound.size() && i < kShown; ++i) {
        lPrimes += ' ' + std::to_string(aSummary.NoOptimumFound[i]);
    }
    if (aSummary.NoOptimumFound.size() > kShown) lPrimes += " ...";
    lLine("optimum not found:", lPrimes);
    return s;
}

std::string SummaryJson(const survey::TSummary& aSummary, std::string_view aRange) {
    auto lPrime = [&aSummary](int64_t aPrime) { return aSummary.Count == 0 ? "null" : std::to_string(aPrime); };
    std::string s = "{\"range\":" + JsonString(aRange);
    s += ",\"analysed\":" + std::to_string(aSummary.Count);
    s += ",\"total\":" + std::to_string(aSummary.Total);
    s += std::string(",\"stopped\":") + (aSummary.Stopped ? "true" : "false");
    char lSeconds[32];
    std::snprintf(lSeconds, sizeof lSeconds, "%.3f", aSummary.Seconds);
    s += std::string(",\"seconds\":") + lSeconds;
    s += ",\"largest_abs_difference\":" + std::to_string(aSummary.MaxAbsDifference);
    s += ",\"largest_abs_difference_prime\":" + lPrime(aSummary.MaxAbsDifferencePrime);
    s += ",\"difference_counts\":{";
    bool lFirst = true;
    for (const auto& [lDifference, lCount] : aSummary.DifferenceCounts) {
        if (!lFirst) s += ',';
        lFirst = false;
        s += "\"" + std::to_string(lDifference) + "\":" + std::to_string(lCount);
    }
    s += "}";
    s += ",\"difference_by_parity_and_two\":{";
    lFirst = true;
    for (const char* lClass : kParityAndTwo) {
        if (!lFirst) s += ',';
        lFirst = false;
        s += "\"" + std::string(lClass) + "\":{";
        const auto lIt = aSummary.DifferenceByParityAndTwo.find(lClass);
        if (lIt != aSummary.DifferenceByParityAndTwo.end()) {
            bool lFirstCount = true;
            for (const auto& [lDifference, lCount] : lIt->second) {
                if (!lFirstCount) s += ',';
                lFirstCount = false;
                s += "\"" + std::to_string(lDifference) + "\":" + std::to_string(lCount);
            }
        }
        s += "}";
    }
    s += "}";
    s += ",\"largest_equals\":" + std::to_string(aSummary.MaxEquals);
    s += ",\"largest_equals_prime\":" + lPrime(aSummary.MaxEqualsPrime);
    if (aSummary.NormalisedEquals >= 0) {
        char lRatio[48];
        std::snprintf(lRatio, sizeof lRatio, "%.9g", aSummary.NormalisedEquals);
        s += std::string(",\"normalised_equals\":") + lRatio;
    } else {
        s += ",\"normalised_equals\":null";
    }
    s += ",\"largest_siblings\":" + std::to_string(aSummary.MaxSiblings);
    s += ",\"largest_siblings_prime\":" + lPrime(aSummary.MaxSiblingsPrime);
    if (aSummary.HasOptimum) {
        s += ",\"above_optimum\":" + std::to_string(aSummary.AboveOptimum);
        s += ",\"no_optimum_found\":[";
        for (size_t i = 0; i < aSummary.NoOptimumFound.size(); ++i) {
            if (i > 0) s += ',';
            s += std::to_string(aSummary.NoOptimumFound[i]);
        }
        s += "]";
    } else {
        s += ",\"above_optimum\":null,\"no_optimum_found\":null";
    }
    s += ",\"least_positive_counts\":{";
    lFirst = true;
    for (const auto& [lState, lCount] : aSummary.LeastPositiveCounts) {
        if (!lFirst) s += ',';
        lFirst = false;
        s += "\"" + (lState == survey::kNoLeastPositive ? std::string("none") : std::to_string(lState)) + "\":" +
             std::to_string(lCount);
    }
    s += "}";
    s += ",\"walks_outside_window\":" + std::to_string(aSummary.WalksOutsideWindow);
    s += "}\n";
    return s;
}

int RunSurvey(const TOptions& aOptions, const TSurveyFunction& aSurvey) {
    // The stop signals blocked before any thread starts: they wait for the
    // watcher, which takes them from here on. One while the list is read
    // stops the survey before its first row.
    TStopSignalBlock lBlock;
    std::stop_source lStop;
    TStopSignals lWatcher(lStop);
    const survey::TRange lRange = survey::ResolveRange(aOptions.Survey);
    const std::string lRangeText = survey::RangeName(lRange);
    if (!lRange.Checkpoint.empty() && SameFile(aOptions.CsvFile, lRange.Checkpoint)) {
        throw EUsage("--csv and --checkpoint must name two files, not both \"" + Printable(aOptions.CsvFile) + "\"");
    }

    // The file opens after the list is read: it may be the list itself. A
    // regular file is written beside it and takes its place at the end.
    std::optional<TOutputFile> lCsv;
    if (!aOptions.CsvFile.empty()) lCsv.emplace(aOptions.CsvFile, lStop.get_token());
    // The header as soon as the range is known to be good (the primes
    // counted, --at and --rows found in it): a reader sees the survey has
    // begun, and a refused survey writes nothing.
    bool lHeaderDue = lCsv.has_value();
    const auto lHeader = [&] {
        if (!lHeaderDue) return;
        lHeaderDue = false;
        lCsv->Write(survey::CsvHeader(aOptions.Survey.Columns));
        lCsv->Flush();
    };
    // The streams come from the walks the join keeps, once the rows are done.
    std::optional<TOutputFile> lStreams;
    std::shared_ptr<const survey::TRowSource> lSource;
    if (!aOptions.Survey.Streams.empty()) {
        lStreams.emplace(aOptions.Survey.Streams, lStop.get_token());
        lStreams->Write(survey::kStreamsHeader);
        lStreams->Flush();
    }
    // With the rows on standard output, the summary goes to standard error;
    // the rows on a terminal stand for the progress line.
    const bool lRowsOut = (lCsv && lCsv->IsStandardOutput()) || (lStreams && lStreams->IsStandardOutput());
    std::FILE* lSummaryOut = lRowsOut ? stderr : stdout;
    const bool lProgressShown = aOptions.ProgressEvery > 0 ||
                                (::isatty(STDERR_FILENO) == 1 && !(lRowsOut && ::isatty(STDOUT_FILENO) == 1));
    TProgressLine lProgress(lProgressShown ? stderr : nullptr, Printable(lRangeText), aOptions.ProgressEvery);

    std::exception_ptr lWriteError;
    survey::TCallbacks lCallbacks;
    const survey::TCsvColumns& lColumns = aOptions.Survey.Columns;
    if (lCsv) {
        // A failed write stops the survey; the error is raised once it returns.
        lCallbacks.Row = [&](const survey::TRow& aRow) {
            if (lWriteError) return;
            try {
                lHeader();
                lCsv->Commit(lColumns.empty() ? survey::FormatCsvRow(aRow, lCsv->Reserve(survey::kCsvRowMax))
                                              : survey::FormatCsvRow(aRow, lColumns, lCsv->Reserve(survey::kCsvRowMax)));
            } catch (...) {
                lWriteError = std::current_exception();
                lStop.request_stop();
            }
        };
    }
    if (lStreams) lCallbacks.RowSource = [&](std::shared_ptr<const survey::TRowSource> aSource) { lSource = aSource; };
    lCallbacks.Status = [&](const survey::TStatus& aStatus) {
        if (aStatus.Phase != survey::TStatus::TPhase::Counting && !lWriteError) {
            try {
                lHeader();
            } catch (...) {
                lWriteError = std::current_exception();
                lStop.request_stop();
            }
        }
        lProgress.Show(aStatus);
    };

    const survey::TSummary lSummary = aSurvey(lRange, lCallbacks, lStop.get_token());
    if (lStreams && lSource && !lWriteError && !lStop.stop_requested()) {
        // The streams of the rows made, in index order.
        const uint64_t lFirst = lRange.At ? static_cast<uint64_t>(std::max<int64_t>(1, lSource->IndexOf(*lRange.At)))
                                          : std::max<uint64_t>(1, lRange.FirstRow);
        const uint64_t lLast = lSummary.Count == 0 ? 0 : lFirst + lSummary.Count - 1;
        const uint64_t lEvery = aOptions.Survey.StreamsEvery == 0 ? 1 : aOptions.Survey.StreamsEvery;
        try {
            lSource->Streams(
                lFirst, lLast, lEvery,
                [&](uint64_t aIndex, int64_t aPrime, int64_t aState, uint64_t aCount) {
                    lStreams->Commit(
                        survey::FormatStreamsRow(aIndex, aPrime, aState, aCount, lStreams->Reserve(survey::kStreamsRowMax)));
                },
                lStop.get_token());
        } catch (...) {
            lWriteError = std::current_exception();
        }
    }
    lProgress.End();
    // A reader that stopped reading is given up a second after Ctrl-C: the
    // rows it took stay, the rest are not written.
    const TOutputFile* lStalled = CloseOutputs(
        lWriteError, [&] { return lWatcher.Stopped(); }, {lCsv ? &*lCsv : nullptr, lStreams ? &*lStreams : nullptr},
        [&](TOutputFile&) { lHeader(); });

    PutOut(lSummaryOut, aOptions.Json ? SummaryJson(lSummary, lRangeText) : SummaryText(lSummary, lRangeText));
    FinishStandardOutput();
    // The rows and the summary stand; a checkpoint that could not be kept
    // is an error all the same.
    int lStatus = 0;
    if (!lSummary.CheckpointError.empty()) {
        PutOut(stderr, Printable(ErrorBoxText(lSummary.CheckpointError)) + "\n");
        lStatus = 1;
    }
    // A Ctrl-C that came once every row was made stopped nothing: the
    // status says what the summary says.
    if (!lWatcher.Stopped() || (!lSummary.Stopped && !lStalled)) return lStatus;
    if (lStalled) {
        // Both files begin with a header line.
        const uint64_t lLines = lStalled->LinesWritten();
        std::fprintf(stderr, "Interrupted: %llu of %llu primes analysed; %s took only the first %llu rows.\n",
                     static_cast<unsigned long long>(lSummary.Count), static_cast<unsigned long long>(lSummary.Total),
                     Printable(lStalled->Name()).c_str(), static_cast<unsigned long long>(lLines > 0 ? lLines - 1 : 0));
    } else {
        ReportInterrupted(lSummary.Count, lSummary.Total);
    }
    return StopStatus(lWatcher.Signal());
}

int RunPartition(uint64_t aPrime) {
    const survey::TPartition lPartition = survey::Partition(aPrime);
    auto lPan = [](const char* aName, const survey::TPan& aPan) {
        std::printf("  %s %lld:", aName, static_cast<long long>(aPan.Sum));
        for (int64_t p : aPan.Primes) {
            char lNumber[24];
            char* lEnd = std::to_chars(lNumber, lNumber + sizeof lNumber, p).ptr;
            std::putchar(' ');
            std::fwrite(lNumber, 1, static_cast<size_t>(lEnd - lNumber), stdout);
        }
        std::putchar('\n');
        if (std::ferror(stdout)) throw EFileError("write", "standard output", errno);
    };
    auto lSplit = [&lPan](const char* aName, const survey::TPan& aUpper, const survey::TPan& aLower) {
        std::printf("%s, difference %lld\n", aName, static_cast<long long>(aUpper.Sum - aLower.Sum));
        lPan("upper", aUpper);
        lPan("lower", aLower);
    };
    lSplit("greedy", lPartition.GreedyUpper, lPartition.GreedyLower);
    lSplit("optimal", lPartition.OptimalUpper, lPartition.OptimalLower);
    FinishStandardOutput();
    return 0;
}

}  // namespace quillomar::cli
