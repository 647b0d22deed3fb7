// Benchmark, not a test: prints the survey's time and peak memory.
//
//   bench_survey rows [N]       the first N primes (10^7), every row formatted as CSV to /dev/null
//   bench_survey summary [N [T]]  the first N primes, summary only (T threads: 1 for one)
//   bench_survey below [X]      the primes below X (2^32), summary only
//   bench_survey ratio          the summary of the first 10^7 primes against libprimesieve
//                               generating them, and 10^5 primes against the balance step
//   bench_survey iterator [X]   the summary of the primes below X (2^32) against a libprimesieve
//                               iterator stepping through the same primes, in one run
//   bench_survey threads [X]    the primes below X (10^9) with one thread, then with two
//   bench_survey csv [N]        the first N primes' rows as CSV and the summary, on standard output
//   bench_survey sweeps [X [N]] the three sweeps of a chunk on their own, one thread, over the N (2^21)
//                               primes from X (10^11) on: processor time per index and states swept
//   bench_survey mixed [N]      the same for a fixed list of N values: the first primes shuffled,
//                               some negated, some repeated (to compare outputs across changes)
//
// Run one mode per process: the peak resident size is the process's.
#include <sys/resource.h>

#include <time.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <primesieve.hpp>

#include "BalanceStep.h"
#include "Sweep.h"
#include "Tails.h"
#include "PrimeList.h"
#include "Chunks.h"
#include "Survey.h"
#include "VectorValues.h"

namespace {

using namespace quillomar;
using TClock = std::chrono::steady_clock;

double Since(TClock::time_point aStart) { return std::chrono::duration<double>(TClock::now() - aStart).count(); }

// CPU time of the whole process, every thread.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double PeakMiB() {
    rusage lUsage{};
    getrusage(RUSAGE_SELF, &lUsage);
    return static_cast<double>(lUsage.ru_maxrss) / 1024.0;
}

void PrintSummary(const survey::TSummary& s) {
    std::printf("  %s: %llu rows in %.3f s, peak RSS %.1f MiB\n", s.Range.c_str(),
                static_cast<unsigned long long>(s.Count), s.Seconds, PeakMiB());
    std::printf("  largest |difference| %lld (first at %lld); differences:", static_cast<long long>(s.MaxAbsDifference),
                static_cast<long long>(s.MaxAbsDifferencePrime));
    for (const auto& [d, n] : s.DifferenceCounts) std::printf(" %lld:%llu", static_cast<long long>(d), static_cast<unsigned long long>(n));
    std::printf("\n  largest equals %llu (at %lld); above the optimum %llu; no optimal split found %zu\n",
                static_cast<unsigned long long>(s.MaxEquals), static_cast<long long>(s.MaxEqualsPrime),
                static_cast<unsigned long long>(s.AboveOptimum), s.NoOptimumFound.size());
    std::printf("  largest sibling count %llu (at %lld); steps walking past the cache window %llu; placements "
                "walked per step %.1f\n",
                static_cast<unsigned long long>(s.MaxSiblings), static_cast<long long>(s.MaxSiblingsPrime),
                static_cast<unsigned long long>(s.WalksOutsideWindow),
                s.Count ? static_cast<double>(s.PlacementsWalked) / static_cast<double>(s.Count) : 0.0);
}

// CSV rows into a buffer, written to /dev/null a megabyte at a time.
class TCsv {
public:
    explicit TCsv(std::FILE* aOut = nullptr) : fOut(aOut ? aOut : std::fopen("/dev/null", "wb")), fOwn(!aOut) {
        fBuffer.resize(1 << 20);
    }
    ~TCsv() {
        Flush();
        if (fOwn) std::fclose(fOut);
    }
    void Row(const survey::TRow& r) {
        if (fUsed + 128 > fBuffer.size()) Flush();
        char* p = fBuffer.data() + fUsed;
        p = std::to_chars(p, p + 24, r.Index).ptr;
        *p++ = ',';
        p = std::to_chars(p, p + 24, r.Prime).ptr;
        *p++ = ',';
        p = std::to_chars(p, p + 24, r.Difference).ptr;
        *p++ = ',';
        p = std::to_chars(p, p + 24, r.Equals).ptr;
        *p++ = ',';
        *p++ = r.Two;
        *p++ = ',';
        p = std::to_chars(p, p + 24, r.Siblings).ptr;
        *p++ = ',';
        if (r.Optimum != survey::kNoOptimum) p = std::to_chars(p, p + 24, r.Optimum).ptr;
        *p++ = '\n';
        fUsed = static_cast<size_t>(p - fBuffer.data());
    }

private:
    void Flush() {
        std::fwrite(fBuffer.data(), 1, fUsed, fOut);
        fUsed = 0;
    }
    std::FILE* fOut;
    bool fOwn;
    std::vector<char> fBuffer;
    size_t fUsed = 0;
};

// Prints on standard error when each phase begins.
std::function<void(const survey::TStatus&)> PhaseTimes() {
    return [lStart = TClock::now(), lLast = -1](const survey::TStatus& s) mutable {
        static const char* const kNames[] = {"counting", "first pass", "join", "rows", "done"};
        const int p = static_cast<int>(s.Phase);
        if (p == lLast) return;
        lLast = p;
        std::fprintf(stderr, "  %8.3f s  %s\n", Since(lStart), kNames[p]);
    };
}

survey::TSummary SurveyCount(uint64_t aCount, bool aRows, unsigned aThreads = 0) {
    survey::TRange lRange;
    lRange.Count = aCount;
    lRange.Threads = aThreads;
    survey::TCallbacks lCallbacks;
    lCallbacks.Status = PhaseTimes();
    TCsv lCsv;
    if (aRows) lCallbacks.Row = [&](const survey::TRow& r) { lCsv.Row(r); };
    return survey::Survey(lRange, lCallbacks);
}

// Every row and the whole summary on standard output.
void Dump(const survey::TRange& aRange) {
    survey::TSummary s;
    {
        TCsv lCsv(stdout);
        survey::TCallbacks lCallbacks;
        lCallbacks.Row = [&](const survey::TRow& r) { lCsv.Row(r); };
        s = survey::Survey(aRange, lCallbacks);
    }
    std::printf("%s %llu %llu %d %lld %lld", s.Range.c_str(), static_cast<unsigned long long>(s.Count),
                static_cast<unsigned long long>(s.Total), s.Stopped ? 1 : 0, static_cast<long long>(s.MaxAbsDifference),
                static_cast<long long>(s.MaxAbsDifferencePrime));
    for (const auto& [d, n] : s.DifferenceCounts) std::printf(" %lld:%llu", static_cast<long long>(d), static_cast<unsigned long long>(n));
    std::printf(" %llu %lld %llu %d", static_cast<unsigned long long>(s.MaxEquals), static_cast<long long>(s.MaxEqualsPrime),
                static_cast<unsigned long long>(s.AboveOptimum), s.HasOptimum ? 1 : 0);
    for (int64_t p : s.NoOptimumFound) std::printf(" !%lld", static_cast<long long>(p));
    std::printf(" %llu %lld %llu %llu %llu\n", static_cast<unsigned long long>(s.MaxSiblings),
                static_cast<long long>(s.MaxSiblingsPrime), static_cast<unsigned long long>(s.WalksOutsideWindow),
                static_cast<unsigned long long>(s.PlacementsWalked), static_cast<unsigned long long>(s.SiblingsThrough));
}

// The first primes shuffled, about one in eight negated and one in sixteen repeated: a fixed list.
std::vector<int32_t> Mixed(uint64_t aCount) {
    std::vector<int32_t> lValues;
    primesieve::generate_n_primes(aCount, &lValues);
    uint64_t x = 0x243F6A8885A308D3ULL;
    auto lNext = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (size_t i = lValues.size(); i > 1; --i) std::swap(lValues[i - 1], lValues[lNext() % i]);
    for (auto& v : lValues) {
        const uint64_t r = lNext();
        if (r % 8 == 0) v = -v;
        if (r % 16 == 1 && !lValues.empty()) v = lValues[(r >> 8) % lValues.size()];
    }
    return lValues;
}

// The first pass's sweep of a chunk's own steps, the rows' sweep of their
// segments and the sibling sweep, over N consecutive primes from X.
void Sweeps(uint64_t x, uint64_t n) {
    std::vector<int64_t> lValues;
    primesieve::iterator lIt(x);
    lValues.reserve(n);
    while (lValues.size() < n) lValues.push_back(static_cast<int64_t>(lIt.next_prime()));
    const uint64_t a = 1'000'000'000, b = a + n;  // indexes well above the optimum's bound

    double lCpu = CpuSeconds();
    survey::TSweep lExits;
    uint64_t lSize = 0;
    for (uint64_t i = b; i-- > a;) {
        lExits.CountAndPlace(survey::kInfinity, lValues[i - a]);
        lSize += lExits.Size();
    }
    const auto lHistogram = lExits.Histogram();
    const double lExitsCpu = CpuSeconds() - lCpu;

    survey::TTransfers lBelow;
    for (const auto& [s, c] : lHistogram) lBelow.emplace_back(s, survey::TTailInfo{s, 0, survey::kInfinity, survey::kNoState, -1});
    survey::TTailsWork lWork;
    lCpu = CpuSeconds();
    survey::ChunkTails(lValues.data(), a, a + 1, b, {}, lBelow, lWork, {});
    const double lTailsCpu = CpuSeconds() - lCpu;

    lCpu = CpuSeconds();
    survey::TSweep lSiblings(lHistogram);
    uint64_t lCheck = 0;
    for (uint64_t i = b; i-- > a;) {
        const int64_t lMin = lWork.Segments[lWork.First[i - a]].MinPositive;
        lCheck += lSiblings.CountAndPlace(lMin, lValues[i - a]);
    }
    const double lSiblingsCpu = CpuSeconds() - lCpu;
    // The whole first pass of such a chunk: the exits sweep and the walks of the guard above it.
    while (lValues.size() < n + 8192) lValues.push_back(static_cast<int64_t>(lIt.next_prime()));
    survey::TPlan lPlan;
    lPlan.Size = lValues.size();
    lPlan.Chunk = n;
    const auto lVector = survey::MakeVectorValues(lValues);
    lCpu = CpuSeconds();
    const auto lRecord = survey::StepChunk(*lVector, lPlan, 0, {});
    const double lFirstCpu = CpuSeconds() - lCpu;
    const double lNs = 1e9 / static_cast<double>(n);
    std::printf("the first pass of the chunk %.1f ns an index (%.1f placements walked an index, %zu entering states, "
                "%llu walks outside the window)\n",
                lFirstCpu * lNs, static_cast<double>(lRecord->Placements) / static_cast<double>(n),
                lRecord->Transfers.size(), static_cast<unsigned long long>(lRecord->OutsideWindow));
    std::printf("%llu primes from %llu: exits sweep %.1f ns an index (%.1f states on average), segments sweep %.1f "
                "ns, sibling sweep %.1f ns (check %llu, %zu segments, %zu exit states)\n",
                static_cast<unsigned long long>(n), static_cast<unsigned long long>(x), lExitsCpu * lNs,
                static_cast<double>(lSize) / static_cast<double>(n), lTailsCpu * lNs, lSiblingsCpu * lNs,
                static_cast<unsigned long long>(lCheck), lWork.Segments.size(), lHistogram.size());
}

void Ratio() {
    const uint64_t n = 10'000'000;
    auto lStart = TClock::now();
    double lCpu = CpuSeconds();
    {
        std::vector<uint32_t> lPrimes;
        primesieve::generate_n_primes(n, &lPrimes);
    }
    const double lGenerate = Since(lStart), lGenerateCpu = CpuSeconds() - lCpu;
    lCpu = CpuSeconds();
    const auto s = SurveyCount(n, false);
    const double lSurveyCpu = CpuSeconds() - lCpu;
    std::printf("first 10^7 primes: libprimesieve generates them in %.3f s (%.3f s CPU), the survey's summary takes "
                "%.3f s (%.3f s CPU): %.1fx (%.1fx in CPU time)\n",
                lGenerate, lGenerateCpu, s.Seconds, lSurveyCpu, s.Seconds / lGenerate, lSurveyCpu / lGenerateCpu);

    const int32_t m = 100'000;
    std::vector<int32_t> lValues;
    primesieve::generate_n_primes(m, &lValues);
    TPrimeList lList;
    for (int32_t v : lValues) lList.Add(v);
    lStart = TClock::now();
    lCpu = CpuSeconds();
    TBalanceStep lStep;
    int64_t lCheck = 0;
    for (int32_t i = 1; i < m; ++i) lCheck += lStep.Run(lList, i).Difference();
    const double lSteps = Since(lStart), lStepsCpu = CpuSeconds() - lCpu;
    survey::TRange lRange;
    lRange.Kind = survey::TRange::TKind::List;
    lRange.List = lValues;
    lCpu = CpuSeconds();
    const auto t = survey::Survey(lRange, {});
    const double lSurveyListCpu = CpuSeconds() - lCpu;
    std::printf("first 10^5 primes: the balance step over the list takes %.3f s (%.3f s CPU; sum of differences "
                "%lld), the survey %.4f s (%.4f s CPU): %.0fx (%.0fx in CPU time)\n",
                lSteps, lStepsCpu, static_cast<long long>(lCheck), t.Seconds, lSurveyListCpu, lSteps / t.Seconds,
                lStepsCpu / lSurveyListCpu);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string lMode = argc > 1 ? argv[1] : "ratio";
    const auto lArg = [&](uint64_t aDefault) { return argc > 2 ? std::stoull(argv[2]) : aDefault; };
    if (lMode == "rows" || lMode == "summary") {
        const auto s = SurveyCount(lArg(10'000'000), lMode == "rows", argc > 3 ? static_cast<unsigned>(std::stoul(argv[3])) : 0);
        PrintSummary(s);
    } else if (lMode == "below") {
        survey::TRange lRange;
        lRange.Kind = survey::TRange::TKind::Below;
        lRange.Below = lArg(uint64_t{1} << 32);
        lRange.Threads = argc > 3 ? static_cast<unsigned>(std::stoul(argv[3])) : 0;
        if (argc > 4) lRange.Checkpoint = argv[4];
        survey::TCallbacks lCallbacks;
        lCallbacks.Status = PhaseTimes();
        PrintSummary(survey::Survey(lRange, lCallbacks));
    } else if (lMode == "csv") {
        survey::TRange lRange;
        lRange.Count = lArg(10'000'000);
        Dump(lRange);
    } else if (lMode == "mixed") {
        survey::TRange lRange;
        lRange.Kind = survey::TRange::TKind::List;
        lRange.List = Mixed(lArg(1'000'000));
        Dump(lRange);
    } else if (lMode == "sweeps") {
        Sweeps(lArg(100'000'000'000), argc > 3 ? std::stoull(argv[3]) : uint64_t{1} << 21);
    } else if (lMode == "ratio") {
        Ratio();
    } else if (lMode == "iterator") {
        const uint64_t x = lArg(uint64_t{1} << 32);
        auto lStart = TClock::now();
        primesieve::iterator lIt(0, x);
        uint64_t lCount = 0, lSum = 0;
        for (uint64_t p = lIt.next_prime(); p < x; p = lIt.next_prime()) {
            ++lCount;
            lSum += p;
        }
        const double lIterator = Since(lStart);
        survey::TRange lRange;
        lRange.Kind = survey::TRange::TKind::Below;
        lRange.Below = x;
        const auto s = survey::Survey(lRange, {});
        std::printf("primes below %llu: a libprimesieve iterator steps through the %llu primes in %.3f s (sum %llu); "
                    "the survey's summary takes %.3f s: %.1fx\n",
                    static_cast<unsigned long long>(x), static_cast<unsigned long long>(lCount), lIterator,
                    static_cast<unsigned long long>(lSum), s.Seconds, s.Seconds / lIterator);
    } else if (lMode == "threads") {
        survey::TRange lRange;
        lRange.Kind = survey::TRange::TKind::Below;
        lRange.Below = lArg(1'000'000'000);
        lRange.Threads = 1;
        const auto a = survey::Survey(lRange, {});
        lRange.Threads = 2;
        const auto b = survey::Survey(lRange, {});
        std::printf("%s: one thread %.3f s, two threads %.3f s: %.2fx\n", a.Range.c_str(), a.Seconds, b.Seconds,
                    a.Seconds / b.Seconds);
    } else {
        std::fprintf(stderr, "usage: bench_survey rows|summary|csv|mixed [N] | below [X [T [CHECKPOINT]]] | ratio | "
                             "iterator [X] | threads [X] | sweeps [X [N]]\n");
        return 2;
    }
    return 0;
}
