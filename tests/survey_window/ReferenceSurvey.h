// A plain, slow survey straight from the definitions, for small inputs: each
// balance step walked in full, each sibling compared placement by placement.
// The tests take the sibling counts the window must show from it.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "Survey.h"

namespace quillomar::test {

// Trial division by the primes already found. It stops at aCount primes or at the first n not
// below aBelow, so aBelow = 10 gives 2, 3, 5 and 7.
inline std::vector<int32_t> FirstPrimes(uint64_t aCount, uint64_t aBelow = UINT64_MAX) {
    std::vector<int32_t> lPrimes;
    for (int64_t n = 2; lPrimes.size() < aCount && static_cast<uint64_t>(n) < aBelow; ++n) {
        bool lPrime = true;
        for (int32_t p : lPrimes) {
            // A composite n has a prime factor no larger than its square root, so divisors past
            // that point need not be tried.
            if (static_cast<int64_t>(p) * p > n) break;
            if (n % p == 0) { lPrime = false; break; }
        }
        if (lPrime) lPrimes.push_back(static_cast<int32_t>(n));
    }
    return lPrimes;
}

// The placements of indexes aFrom down to 0 from state aState, '^' or 'v'
// per index (element k for index k); the state after each placement.
inline void Walk(const std::vector<int32_t>& aValues, int64_t aFrom, int64_t aState, std::string* aSigns,
                 int64_t* aFinal, uint64_t* aEquals) {
    int64_t d = aState;
    uint64_t lEquals = 0;
    if (aSigns) aSigns->assign(static_cast<size_t>(aFrom + 1), ' ');
    for (int64_t k = aFrom; k >= 0; --k) {
        const int64_t p = aValues[static_cast<size_t>(k)];
        // A level or lower state (d <= 0) takes the value upward and a higher state takes it
        // downward. For example, values 2, 3 with aFrom = 1 from state 0: 3 goes up to 3, then 2
        // goes down to 1. That gives signs "v^", final 1 and no equals.
        const bool lUp = d <= 0;
        d = lUp ? d + p : d - p;
        // Only placements that land on 0 count; the starting state is not counted.
        if (d == 0) ++lEquals;
        if (aSigns) (*aSigns)[static_cast<size_t>(k)] = lUp ? '^' : 'v';
    }
    if (aFinal) *aFinal = d;
    if (aEquals) *aEquals = lEquals;
}

inline survey::TSummary ReferenceSurvey(const survey::TRange& aRange, const survey::TCallbacks& aCallbacks,
                                        std::stop_token aStop) {
    const auto lStart = std::chrono::steady_clock::now();
    std::vector<int32_t> lValues;
    bool lFirstPrimes = true;
    survey::TSummary lSummary;
    switch (aRange.Kind) {
        case survey::TRange::TKind::Count:
            if (aRange.Count > 1000000) throw std::invalid_argument("reference survey: too many primes");
            lValues = FirstPrimes(aRange.Count);
            lSummary.Range = "the first " + std::to_string(aRange.Count) + " primes";
            break;
        case survey::TRange::TKind::Below:
            if (aRange.Below > 20000000) throw std::invalid_argument("reference survey: bound too large");
            lValues = FirstPrimes(UINT64_MAX, aRange.Below);
            lSummary.Range = "the primes below " + std::to_string(aRange.Below);
            break;
        case survey::TRange::TKind::List:
            lValues = aRange.List;
            // A list gets the optimum column only when it equals the first primes of its own
            // length.
            lFirstPrimes = lValues == FirstPrimes(lValues.size());
            lSummary.Range = "list";
            break;
    }
    const int64_t n = static_cast<int64_t>(lValues.size());
    // Rows are indexes 1 to n - 1; index 0 only seeds the sum and the walks.
    lSummary.Total = n > 1 ? static_cast<uint64_t>(n - 1) : 0;
    lSummary.HasOptimum = lFirstPrimes;
    int64_t lSum = n > 0 ? lValues[0] : 0;
    for (int64_t i = 1; i < n; ++i) {
        // Checked once per row: a stop leaves Count at the rows done, while Total keeps n - 1.
        if (aStop.stop_requested()) {
            lSummary.Stopped = true;
            break;
        }
        lSum += lValues[static_cast<size_t>(i)];
        survey::TRow lRow;
        lRow.Index = static_cast<uint64_t>(i);
        lRow.Prime = lValues[static_cast<size_t>(i)];
        std::string lFlow;
        // Element 0 of the flow is where index 0's value went, and it becomes Two.
        Walk(lValues, i, 0, &lFlow, &lRow.Difference, &lRow.Equals);
        lRow.Two = lFlow[0];
        for (int64_t j = i + 1; j < n; ++j) {
            // Step j's state before index i, then its placements from there.
            int64_t d = 0;
            // Replays step j's placements of indexes j down to i + 1 to find its state before
            // index i. Step j is a sibling when its placements from that state match i's at every
            // index.
            for (int64_t k = j; k > i; --k) d = d <= 0 ? d + lValues[static_cast<size_t>(k)] : d - lValues[static_cast<size_t>(k)];
            std::string lOther;
            Walk(lValues, i, d, &lOther, nullptr, nullptr);
            if (lOther == lFlow) ++lRow.Siblings;
        }
        // The optimum is the parity of the sum of values 0 to i. The double modulo keeps a
        // negative sum at 0 or 1; for example 2 + 3 = 5 gives 1.
        lRow.Optimum = lFirstPrimes ? ((lSum % 2 + 2) % 2) : survey::kNoOptimum;
        const int64_t lGap = lRow.Difference < 0 ? -lRow.Difference : lRow.Difference;
        ++lSummary.Count;
        ++lSummary.DifferenceCounts[lRow.Difference];
        // The strict comparison keeps the first prime to reach each maximum.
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
        // Counted only for the first primes, where a gap above the sum's parity means the walk
        // missed the best split.
        if (lFirstPrimes && lGap > lRow.Optimum) ++lSummary.AboveOptimum;
        if (aCallbacks.Row) aCallbacks.Row(lRow);
        if (aCallbacks.Progress) aCallbacks.Progress(static_cast<uint64_t>(i), lSummary.Total);
    }
    lSummary.SiblingsThrough = lSummary.Total;  // the siblings are counted to the end of the list
    lSummary.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
    return lSummary;
}

}  // namespace quillomar::test
