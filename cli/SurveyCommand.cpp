#include "SurveyCommand.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "Analysis.h"
#include "ConsoleWindow.h"
#include "InterruptWatcher.h"
#include "OutputFile.h"

namespace quillomar::cli {

namespace {

// The survey's progress, redrawn on a terminal at most ten times a second.
class TProgressLine {
public:
    TProgressLine(std::FILE* aOut, std::string aWhat) : fOut(aOut), fWhat(std::move(aWhat)) {}
    ~TProgressLine() { End(); }
    TProgressLine(const TProgressLine&) = delete;
    TProgressLine& operator=(const TProgressLine&) = delete;

    void Show(uint64_t aDone, uint64_t aTotal) {
        if (!fOut) return;
        const auto lNow = std::chrono::steady_clock::now();
        if (fShown && lNow - fLast < std::chrono::milliseconds(100)) return;
        fLast = lNow;
        const double lPercent = aTotal == 0 ? 100.0 : 100.0 * static_cast<double>(aDone) / static_cast<double>(aTotal);
        std::fprintf(fOut, "\r\x1b[Ksurvey of %s: %.0f%%", fWhat.c_str(), lPercent);
        std::fflush(fOut);
        fShown = true;
    }
    void End() {
        if (!fShown) return;
        std::fputs("\r\x1b[K", fOut);
        std::fflush(fOut);
        fShown = false;
    }

private:
    std::FILE* fOut;
    std::string fWhat;
    bool fShown = false;
    std::chrono::steady_clock::time_point fLast{};
};

// The numbers of aFile as the run loads primes.txt, with its errors.
std::vector<int32_t> LoadList(const std::string& aFile) {
    TConsoleWindow lWindow(nullptr, nullptr);
    TAnalysis lAnalysis(lWindow, "");
    lAnalysis.LoadPrimes(aFile);
    return {lAnalysis.Primes().begin(), lAnalysis.Primes().end()};
}

// A name for the terminal: control characters as \xNN.
std::string Printable(std::string_view aText) {
    std::string lOut;
    for (unsigned char c : aText) {
        if (c < 0x20 || c == 0x7f) {
            char lHex[5];
            std::snprintf(lHex, sizeof lHex, "\\x%02x", c);
            lOut += lHex;
        } else {
            lOut += static_cast<char>(c);
        }
    }
    return lOut;
}

// The length of the UTF-8 sequence at the start of aText, 0 when it is not
// a valid one.
size_t Utf8Length(std::string_view aText) {
    const auto c = static_cast<unsigned char>(aText[0]);
    size_t lLength;
    uint32_t lCode;
    if (c < 0x80) return 1;
    if (c >= 0xc2 && c <= 0xdf) {
        lLength = 2;
        lCode = c & 0x1fu;
    } else if (c >= 0xe0 && c <= 0xef) {
        lLength = 3;
        lCode = c & 0x0fu;
    } else if (c >= 0xf0 && c <= 0xf4) {
        lLength = 4;
        lCode = c & 0x07u;
    } else {
        return 0;
    }
    if (aText.size() < lLength) return 0;
    for (size_t i = 1; i < lLength; ++i) {
        const auto d = static_cast<unsigned char>(aText[i]);
        if ((d & 0xc0u) != 0x80u) return 0;
        lCode = (lCode << 6) | (d & 0x3fu);
    }
    const uint32_t lLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (lCode < lLeast[lLength] || lCode > 0x10ffff || (lCode >= 0xd800 && lCode <= 0xdfff)) return 0;
    return lLength;
}

// A JSON string: quotes, backslashes and control characters escaped, a
// byte that is not UTF-8 replaced by U+FFFD.
std::string JsonString(std::string_view aText) {
    std::string lOut = "\"";
    while (!aText.empty()) {
        const auto c = static_cast<unsigned char>(aText[0]);
        const size_t lLength = Utf8Length(aText);
        if (lLength == 0) {
            lOut += "\\ufffd";
            aText.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            lOut += '\\';
            lOut += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char lHex[7];
            std::snprintf(lHex, sizeof lHex, "\\u%04x", c);
            lOut += lHex;
        } else {
            lOut.append(aText.substr(0, lLength));
        }
        aText.remove_prefix(lLength);
    }
    return lOut + "\"";
}

std::string RangeText(const TOptions& aOptions) {
    switch (aOptions.RangeKind) {
        case survey::TRange::TKind::Count: return "the first " + std::to_string(aOptions.Limit) + " primes";
        case survey::TRange::TKind::Below: return "the primes below " + std::to_string(aOptions.Limit);
        case survey::TRange::TKind::List: return aOptions.FromFile;
    }
    return {};
}

// Decimal text at p; most values of a row are a single digit.
char* PutUnsigned(char* p, uint64_t aValue) {
    if (aValue < 10) {
        *p = static_cast<char>('0' + aValue);
        return p + 1;
    }
    return std::to_chars(p, p + 20, aValue).ptr;
}
char* PutSigned(char* p, int64_t aValue) {
    if (aValue >= 0) return PutUnsigned(p, static_cast<uint64_t>(aValue));
    *p = '-';
    return PutUnsigned(p + 1, uint64_t{0} - static_cast<uint64_t>(aValue));
}

// "value, first at prime", or "none" when nothing was analysed.
std::string ValueAt(const survey::TSummary& aSummary, auto aValue, int64_t aPrime) {
    if (aSummary.Count == 0) return "none";
    return std::to_string(aValue) + ", first at " + std::to_string(aPrime);
}

// Writes aText to standard output or standard error; an error when it fails.
void PutOut(std::FILE* aOut, const std::string& aText) {
    std::fwrite(aText.data(), 1, aText.size(), aOut);
    if (std::ferror(aOut)) RaiseFileError("write", aOut == stdout ? "standard output" : "standard error", errno);
}

}  // namespace

size_t FormatCsvRow(const survey::TRow& aRow, char* aOut) {
    char* p = aOut;
    p = PutUnsigned(p, aRow.Index);
    *p++ = ',';
    p = PutSigned(p, aRow.Prime);
    *p++ = ',';
    p = PutSigned(p, aRow.Difference);
    *p++ = ',';
    p = PutUnsigned(p, aRow.Equals);
    *p++ = ',';
    *p++ = aRow.Two;
    *p++ = ',';
    p = PutUnsigned(p, aRow.Siblings);
    *p++ = ',';
    if (aRow.Optimum != survey::kNoOptimum) p = PutSigned(p, aRow.Optimum);
    *p++ = '\n';
    return static_cast<size_t>(p - aOut);
}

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
    lLine("largest equals:", ValueAt(aSummary, aSummary.MaxEquals, aSummary.MaxEqualsPrime));
    lLine("largest siblings:", ValueAt(aSummary, aSummary.MaxSiblings, aSummary.MaxSiblingsPrime));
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
    s += ",\"largest_equals\":" + std::to_string(aSummary.MaxEquals);
    s += ",\"largest_equals_prime\":" + lPrime(aSummary.MaxEqualsPrime);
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
    s += ",\"walks_outside_window\":" + std::to_string(aSummary.WalksOutsideWindow);
    s += "}\n";
    return s;
}

int RunSurvey(const TOptions& aOptions, const TSurveyFunction& aSurvey) {
    // SIGINT blocked before any thread starts: it waits for the watcher.
    TInterruptGuard lGuard;
    survey::TRange lRange;
    lRange.Kind = aOptions.RangeKind;
    lRange.Count = aOptions.RangeKind == survey::TRange::TKind::Count ? aOptions.Limit : 0;
    lRange.Below = aOptions.RangeKind == survey::TRange::TKind::Below ? aOptions.Limit : 0;
    if (aOptions.RangeKind == survey::TRange::TKind::List) lRange.List = LoadList(aOptions.FromFile);
    const std::string lRangeText = RangeText(aOptions);

    // The file opens after the list is read: it may be the list itself.
    std::optional<TOutputFile> lCsv;
    if (!aOptions.CsvFile.empty()) {
        lCsv.emplace(aOptions.CsvFile);
        lCsv->Write(kCsvHeader);
    }
    // With the rows on standard output, the summary goes to standard error;
    // the rows on a terminal stand for the progress line.
    const bool lRowsOut = lCsv && lCsv->IsStandardOutput();
    std::FILE* lSummaryOut = lRowsOut ? stderr : stdout;
    const bool lProgressShown = ::isatty(STDERR_FILENO) == 1 && !(lRowsOut && ::isatty(STDOUT_FILENO) == 1);
    TProgressLine lProgress(lProgressShown ? stderr : nullptr, Printable(lRangeText));

    std::stop_source lStop;
    std::exception_ptr lWriteError;
    survey::TCallbacks lCallbacks;
    if (lCsv) {
        // A failed write stops the survey; the error is raised once it returns.
        lCallbacks.Row = [&](const survey::TRow& aRow) {
            if (lWriteError) return;
            try {
                lCsv->Commit(FormatCsvRow(aRow, lCsv->Reserve(kCsvRowMax)));
            } catch (...) {
                lWriteError = std::current_exception();
                lStop.request_stop();
            }
        };
    }
    lCallbacks.Progress = [&lProgress](uint64_t aDone, uint64_t aTotal) { lProgress.Show(aDone, aTotal); };

    survey::TSummary lSummary;
    bool lInterrupted;
    {
        TInterruptWatcher lWatcher(lStop);
        lSummary = aSurvey(lRange, lCallbacks, lStop.get_token());
        lInterrupted = lWatcher.Interrupted();
    }
    lProgress.End();
    if (lWriteError) std::rethrow_exception(lWriteError);
    if (lCsv) lCsv->Close();

    PutOut(lSummaryOut, aOptions.Json ? SummaryJson(lSummary, lRangeText) : SummaryText(lSummary, lRangeText));
    FinishStandardOutput();
    if (!lInterrupted) return 0;
    ReportInterrupted(lSummary.Count, lSummary.Total);
    return kInterruptedStatus;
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
        if (std::ferror(stdout)) RaiseFileError("write", "standard output", errno);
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
