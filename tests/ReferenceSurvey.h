// The survey computed the slow way, straight from the definitions, for the
// tests of every survey front end: the analysis library's balance step for
// every index, and the sibling counts by comparing the pure flows.
#pragma once

#include <chrono>
#include <cmath>
#include <map>
#include <cstdint>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "BalanceStep.h"
#include "PrimeList.h"
#include "Survey.h"

namespace quillomar::test {

// The first aCount primes below aBelow, by trial division.
inline std::vector<int32_t> FirstPrimes(uint64_t aCount, uint64_t aBelow = UINT64_MAX) {
    std::vector<int32_t> lPrimes;
    for (int64_t n = 2; lPrimes.size() < aCount && static_cast<uint64_t>(n) < aBelow; ++n) {
        bool lPrime = true;
        for (int32_t p : lPrimes) {
            if (static_cast<int64_t>(p) * p > n) break;
            if (n % p == 0) {
                lPrime = false;
                break;
            }
        }
        if (lPrime) lPrimes.push_back(static_cast<int32_t>(n));
    }
    return lPrimes;
}

inline TPrimeList ListOf(const std::vector<int32_t>& aValues) {
    TPrimeList lList;
    for (int32_t v : aValues) lList.Add(v);
    return lList;
}

// One placement of the balance step: d <= 0 adds p, d > 0 subtracts it.
inline int64_t Placed(int64_t d, int64_t p) { return d <= 0 ? d + p : d - p; }

// The least positive state of index i's walk before any of its placements,
// walked from the definition; survey::kNoLeastPositive when there is none.
inline int64_t LeastPositiveOf(const std::vector<int32_t>& aValues, uint64_t i) {
    int64_t d = 0, m = survey::kNoLeastPositive;
    for (uint64_t k = i + 1; k-- > 0;) {
        if (d > 0 && (m == survey::kNoLeastPositive || d < m)) m = d;
        d = Placed(d, aValues[k]);
    }
    return m;
}

// The streams at index i, walked from the definition: the state of every
// later index's walk just before the value of i is placed, with how many
// walks stand in it (ascending states).
inline std::map<int64_t, uint64_t> StreamsAt(const std::vector<int32_t>& aValues, uint64_t i) {
    std::map<int64_t, uint64_t> lStates;
    for (uint64_t j = i + 1; j < aValues.size(); ++j) {
        int64_t d = 0;
        for (uint64_t k = j; k > i; --k) d = Placed(d, aValues[k]);
        ++lStates[d];
    }
    return lStates;
}

// Rows 1 … n - 1 with prime, difference, equals and two from TBalanceStep,
// and siblings by the pure-flow prefix rule per index; no optimum. The
// flows are compared through a 64-bit hash of each prefix, so that long
// lists need no quadratic memory; short lists (aExact) compare the texts.
inline std::vector<survey::TRow> ReferenceRows(const std::vector<int32_t>& aValues, bool aExact) {
    const TPrimeList lList = ListOf(aValues);
    const auto n = static_cast<int32_t>(aValues.size());
    std::vector<survey::TRow> lRows;
    std::vector<std::string> lFlows;
    std::vector<uint64_t> lHash(aValues.size());
    TBalanceStep lStep;
    for (int32_t i = 1; i < n; ++i) {
        const TBalanceRecord& r = lStep.Run(lList, i);
        survey::TRow lRow;
        lRow.Index = static_cast<uint64_t>(i);
        lRow.Prime = r.Prime;
        lRow.Difference = r.Difference();
        lRow.Equals = static_cast<uint64_t>(r.Equals);
        lRow.Two = r.Flow.back();
        lRow.LeastPositive = LeastPositiveOf(aValues, static_cast<uint64_t>(i));
        // Siblings: earlier indexes whose whole pure flow begins this one's.
        if (aExact) {
            for (int32_t k = 1; k < i; ++k) {
                if (r.ReverseFlow.starts_with(lFlows[static_cast<size_t>(k - 1)])) {
                    ++lRows[static_cast<size_t>(k - 1)].Siblings;
                }
            }
            lFlows.emplace_back(r.ReverseFlow);
        } else {
            uint64_t h = 0;
            for (int32_t k = 0; k <= i; ++k) {
                h = (h ^ static_cast<uint64_t>(r.ReverseFlow[static_cast<size_t>(k)])) * 0x100000001b3ULL +
                    0x9e3779b97f4a7c15ULL;
                if (k >= 1 && k < i && h == lHash[static_cast<size_t>(k)]) ++lRows[static_cast<size_t>(k - 1)].Siblings;
            }
            lHash[static_cast<size_t>(i)] = h;
        }
        lRows.push_back(lRow);
    }
    return lRows;
}

// The survey's contract over ReferenceRows, for small ranges: the rows with
// the optimum (the parity of the sum for the first primes in order) handed
// to aCallbacks.Row, and the summary. A stop request ends it before the
// rows are handed out.
inline survey::TSummary ReferenceSurvey(const survey::TRange& aRange, const survey::TCallbacks& aCallbacks,
                                        std::stop_token aStop = {}) {
    const auto lStart = std::chrono::steady_clock::now();
    std::vector<int32_t> lValues;
    switch (aRange.Kind) {
        case survey::TRange::TKind::Count:
            if (aRange.Count > 100000) throw std::invalid_argument("reference survey: too many primes");
            lValues = FirstPrimes(aRange.Count);
            break;
        case survey::TRange::TKind::Below:
            if (aRange.Below > 2000000) throw std::invalid_argument("reference survey: bound too large");
            lValues = FirstPrimes(UINT64_MAX, aRange.Below);
            break;
        case survey::TRange::TKind::List: lValues = aRange.List; break;
    }
    const bool lFirstPrimes = lValues.size() >= 2 && lValues == FirstPrimes(lValues.size());
    survey::TSummary lSummary;
    lSummary.Range = survey::RangeName(aRange);
    lSummary.Total = lValues.size() > 1 ? lValues.size() - 1 : 0;
    lSummary.HasOptimum = lFirstPrimes;
    std::vector<survey::TRow> lRows = ReferenceRows(lValues, true);
    int64_t lSum = lValues.empty() ? 0 : lValues[0];
    for (survey::TRow& lRow : lRows) {
        if (aStop.stop_requested()) {
            lSummary.Stopped = true;
            break;
        }
        lSum += lRow.Prime;
        lRow.Optimum = lFirstPrimes ? (lSum % 2 + 2) % 2 : survey::kNoOptimum;
        const int64_t lGap = lRow.Difference < 0 ? -lRow.Difference : lRow.Difference;
        ++lSummary.Count;
        ++lSummary.DifferenceCounts[lRow.Difference];
        if (lGap > lSummary.MaxAbsDifference) {
            lSummary.MaxAbsDifference = lGap;
            lSummary.MaxAbsDifferencePrime = lRow.Prime;
        }
        if (lRow.Equals > lSummary.MaxEquals) {
            lSummary.MaxEquals = lRow.Equals;
            lSummary.MaxEqualsPrime = lRow.Prime;
        }
        if (lRow.Siblings > lSummary.MaxSiblings) {
            lSummary.MaxSiblings = lRow.Siblings;
            lSummary.MaxSiblingsPrime = lRow.Prime;
        }
        if (lFirstPrimes && lGap > lRow.Optimum) ++lSummary.AboveOptimum;
        ++lSummary.LeastPositiveCounts[lRow.LeastPositive];
        if (aCallbacks.Row) aCallbacks.Row(lRow);
        if (aCallbacks.Progress) aCallbacks.Progress(lSummary.Count, lSummary.Total);
    }
    if (lFirstPrimes && lSummary.Count > 0) {
        double lSum = 0;
        for (int32_t q : lValues) {
            lSum += 1 / std::log(static_cast<double>(q));
            if (q == lSummary.MaxEqualsPrime) break;
        }
        lSummary.NormalisedEquals = static_cast<double>(lSummary.MaxEquals) / lSum;
    }
    lSummary.SiblingsThrough = lSummary.Total;  // the siblings are counted to the end of the list
    lSummary.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
    return lSummary;
}

}  // namespace quillomar::test
