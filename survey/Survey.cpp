#include "Survey.h"

#include <chrono>
#include <string>

#include <primesieve.hpp>

#include "Primes.h"
#include "Run.h"

namespace quillomar::survey {
namespace {

// Bytes the survey keeps per index besides the values: the least positive
// state; with rows also the flags, the equals count and the sibling count.
uint64_t BytesPerIndex(bool aRows) { return aRows ? 10 : 1; }

std::string MiB(uint64_t aBytes) { return std::to_string((aBytes + (1u << 20) - 1) >> 20) + " MiB"; }

void CheckSize(const std::string& aWhat, uint64_t aIndexes, uint64_t aValueBytes, bool aRows, uint64_t aLimit) {
    if (aIndexes >= (uint64_t{1} << 32) - 1) {
        throw ETooLarge("survey: " + aWhat + " are more than 4294967294 values");
    }
    const uint64_t lBytes = aIndexes * (aValueBytes + BytesPerIndex(aRows));
    if (lBytes > aLimit) {
        throw ETooLarge("survey: " + aWhat + " need about " + MiB(lBytes) + " of memory, more than the limit of " +
                        MiB(aLimit));
    }
}

template <class T>
void SurveyPrimes(uint64_t aCount, uint64_t aBelow, uint64_t aReserve, uint64_t aTotal, unsigned aThreads,
                  const TCallbacks& aCallbacks,
                  std::stop_token aStop, TSummary& aSummary) {
    std::vector<T> lPrimes;
    lPrimes.reserve(aReserve);
    if (aCount != 0 || aBelow > 2) GeneratePrimes(aCount, aBelow, lPrimes, aStop);
    if (aCount == 0 && !aStop.stop_requested()) aTotal = lPrimes.size() >= 2 ? lPrimes.size() - 1 : 0;
    RunSurvey(lPrimes.data(), lPrimes.size(), true, aTotal, aThreads, aCallbacks, aStop, aSummary);
}

// The list holds exactly the first primes, in order.
bool AreFirstPrimes(const std::vector<int32_t>& aList) {
    if (aList.size() < 2) return false;
    primesieve::iterator lIt;
    for (int32_t v : aList) {
        if (v < 2 || static_cast<uint64_t>(v) != lIt.next_prime()) return false;
    }
    return true;
}

}  // namespace

std::string RangeName(const TRange& aRange) {
    switch (aRange.Kind) {
    case TRange::TKind::Count:
        return aRange.Count == 1 ? "the first prime" : "the first " + std::to_string(aRange.Count) + " primes";
    case TRange::TKind::Below:
        return "the primes below " + std::to_string(aRange.Below);
    case TRange::TKind::List:
        break;
    }
    return aRange.Name.empty() ? "the list" : aRange.Name;
}

TSummary Survey(const TRange& aRange, const TCallbacks& aCallbacks, std::stop_token aStop) {
    const auto lStart = std::chrono::steady_clock::now();
    const bool lRows = static_cast<bool>(aCallbacks.Row);
    TSummary lSummary;
    switch (aRange.Kind) {
    case TRange::TKind::List: {
        lSummary.Range = RangeName(aRange);
        const uint64_t n = aRange.List.size();
        CheckSize(lSummary.Range, n, 0, lRows, (uint64_t{4} << 30));
        RunSurvey(aRange.List.data(), n, AreFirstPrimes(aRange.List), n >= 2 ? n - 1 : 0, aRange.Threads, aCallbacks,
                  aStop, lSummary);
        break;
    }
    case TRange::TKind::Count: {
        const uint64_t n = aRange.Count;
        lSummary.Range = RangeName(aRange);
        const bool lNarrow = n <= kPrimesBelow2To32;
        CheckSize(lSummary.Range, n, lNarrow ? 4 : 8, lRows, (uint64_t{4} << 30));
        const uint64_t lTotal = n >= 2 ? n - 1 : 0;
        if (lNarrow) {
            SurveyPrimes<uint32_t>(n, 0, n, lTotal, aRange.Threads, aCallbacks, aStop, lSummary);
        } else {
            SurveyPrimes<uint64_t>(n, 0, n, lTotal, aRange.Threads, aCallbacks, aStop, lSummary);
        }
        break;
    }
    case TRange::TKind::Below: {
        const uint64_t x = aRange.Below;
        lSummary.Range = RangeName(aRange);
        const uint64_t lBound = PrimesBelowBound(x);
        const bool lNarrow = x <= (uint64_t{1} << 32);
        CheckSize(lSummary.Range, lBound, lNarrow ? 4 : 8, lRows, (uint64_t{4} << 30));
        const uint64_t lTotal = lBound;  // until the primes are counted
        if (lNarrow) {
            SurveyPrimes<uint32_t>(0, x, lBound, lTotal, aRange.Threads, aCallbacks, aStop, lSummary);
        } else {
            SurveyPrimes<uint64_t>(0, x, lBound, lTotal, aRange.Threads, aCallbacks, aStop, lSummary);
        }
        break;
    }
    }
    lSummary.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
    return lSummary;
}

}  // namespace quillomar::survey
