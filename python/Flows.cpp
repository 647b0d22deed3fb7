#include "Flows.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include <primesieve.hpp>

#include "Primes.h"
#include "Walker.h"

namespace quillomar::python {
namespace {

constexpr uint64_t kMemoryLimit = uint64_t{4} << 30;

void CheckMemory(const std::string& aWhat, uint64_t aIndexes, uint64_t aBytesPerIndex) {
    if (aIndexes > kMemoryLimit / aBytesPerIndex) {
        throw survey::ETooLarge(aWhat + " need more than " + std::to_string(kMemoryLimit >> 20) + " MiB of memory");
    }
}

// The first primes: at most aCount (0: no bound) and below aBelow (0: no
// bound), as 32-bit values where they fit. aDo gets the values.
template <class F>
auto WithPrimes(uint64_t aCount, uint64_t aBelow, std::stop_token aStop, F aDo) {
    const bool lNarrow = aBelow != 0 ? aBelow <= (uint64_t{1} << 32) : aCount <= survey::kPrimesBelow2To32;
    if (lNarrow) {
        std::vector<uint32_t> lValues;
        survey::GeneratePrimes(aCount, aBelow, lValues, aStop);
        return aDo(lValues);
    }
    std::vector<uint64_t> lValues;
    survey::GeneratePrimes(aCount, aBelow, lValues, aStop);
    return aDo(lValues);
}

// Two passes over the values: the first walks the step and notes where each
// value goes, the second fills pans of exactly their sizes, so that no
// growing vector holds twice what it needs beside the values.
template <class T>
TFlow FlowAt(const std::vector<T>& aValues, uint64_t aIndex) {
    TFlow r;
    r.Index = aIndex;
    r.Prime = static_cast<int64_t>(aValues[aIndex]);
    r.Pure.assign(aIndex + 1, '^');
    uint64_t lUpper = 0;
    int64_t d = 0;
    for (uint64_t k = aIndex + 1; k-- > 0;) {
        const auto p = static_cast<int64_t>(aValues[k]);
        if (d <= 0) {
            r.Upper.Sum += p;
            ++lUpper;
        } else {
            r.Lower.Sum += p;
            r.Pure[k] = 'v';
        }
        d = survey::Place(d, p);
        r.Equals += d == 0 ? 1 : 0;
    }
    r.Upper.Primes.reserve(lUpper);
    r.Lower.Primes.reserve(aIndex + 1 - lUpper);
    for (uint64_t k = aIndex + 1; k-- > 0;) {
        (r.Pure[k] == '^' ? r.Upper : r.Lower).Primes.push_back(static_cast<int64_t>(aValues[k]));
    }
    return r;
}

// The step of aPrime over the first primes up to it, walked twice from
// aPrime down by libprimesieve's iterator, so that no list of the primes is
// held: the first walk writes the pattern, the second fills pans of exactly
// their sizes. Nothing when aPrime is not a prime or when more than aCount
// primes (0: no bound) reach it.
std::optional<TFlow> PrimeFlow(uint64_t aPrime, uint64_t aCount, std::stop_token aStop) {
    primesieve::iterator lIt(aPrime + 1, 0);
    if (lIt.prev_prime() != aPrime) return std::nullopt;
    TFlow r;
    r.Prime = static_cast<int64_t>(aPrime);
    r.Pure.reserve(survey::PrimesBelowBound(aPrime + 1));
    uint64_t lUpper = 0;
    int64_t d = 0;
    for (uint64_t q = aPrime; q != 0; q = lIt.prev_prime()) {
        const auto p = static_cast<int64_t>(q);
        if (d <= 0) {
            r.Upper.Sum += p;
            ++lUpper;
            r.Pure.push_back('^');
        } else {
            r.Lower.Sum += p;
            r.Pure.push_back('v');
        }
        d = survey::Place(d, p);
        r.Equals += d == 0 ? 1 : 0;
        if ((r.Pure.size() & 0xFFFF) == 0 && aStop.stop_requested()) return std::nullopt;
    }
    const uint64_t n = r.Pure.size();
    if (aCount != 0 && n > aCount) return std::nullopt;
    r.Index = n - 1;
    r.Pure.shrink_to_fit();
    r.Upper.Primes.reserve(lUpper);
    r.Lower.Primes.reserve(n - lUpper);
    lIt.jump_to(aPrime + 1, 0);
    for (uint64_t k = 0; k < n; ++k) {
        const auto p = static_cast<int64_t>(lIt.prev_prime());
        (r.Pure[k] == '^' ? r.Upper : r.Lower).Primes.push_back(p);
    }
    // Read from 2 up.
    std::reverse(r.Pure.begin(), r.Pure.end());
    return r;
}

template <class T>
std::vector<int64_t> SiblingsAt(const std::vector<T>& aValues, uint64_t aIndex, std::stop_token aStop) {
    std::vector<int64_t> lOut;
    const uint64_t n = aValues.size();
    if (aIndex == 0) {
        for (uint64_t j = 1; j < n; ++j) lOut.push_back(static_cast<int64_t>(aValues[j]));
        return lOut;
    }
    // A later step places aIndex … 0 as aIndex's own step does exactly when
    // its state before aIndex lies in [1 - m, 0], m being the least positive
    // state of aIndex's step (no bound when it has none).
    survey::TWalker<T> lWalker(aValues, aIndex, survey::kNoBound, aStop);
    survey::TTail lTail;
    if (!lWalker.Step(aIndex, lTail)) return lOut;
    const int64_t lLow = lTail.MinPositive == survey::kInfinity ? survey::kNoState : 1 - lTail.MinPositive;
    for (uint64_t j = aIndex + 1; j < n; ++j) {
        if (!lWalker.Step(j, lTail)) break;
        if (lTail.AtBound <= 0 && lTail.AtBound >= lLow) lOut.push_back(static_cast<int64_t>(aValues[j]));
        if ((j & 4095) == 0 && aStop.stop_requested()) break;
    }
    return lOut;
}

std::optional<uint64_t> FirstIndex(const std::vector<int32_t>& aList, int64_t aValue) {
    const auto lIt = std::find(aList.begin(), aList.end(), aValue);
    if (lIt == aList.end()) return std::nullopt;
    return static_cast<uint64_t>(lIt - aList.begin());
}

}  // namespace

std::optional<TFlow> Flow(const TSource* aSource, int64_t aPrime, std::stop_token aStop) {
    using TKind = survey::TRange::TKind;
    if (aSource && aSource->Range.Kind == TKind::List) {
        const std::vector<int32_t>& lList = aSource->Range.List;
        const auto lIndex = FirstIndex(lList, aPrime);
        if (!lIndex) return std::nullopt;
        CheckMemory("the flow of " + std::to_string(aPrime), *lIndex + 1, 9);
        return FlowAt(lList, *lIndex);
    }
    if (aPrime < 2) return std::nullopt;
    // The first primes up to aPrime; within the range when the prime's index is.
    const auto lPrime = static_cast<uint64_t>(aPrime);
    const uint64_t lCount = aSource && aSource->Range.Kind == TKind::Count ? aSource->Range.Count : 0;
    if (aSource && aSource->Range.Kind == TKind::Below && aSource->Range.Below <= lPrime) return std::nullopt;
    CheckMemory("the primes up to " + std::to_string(aPrime), survey::PrimesBelowBound(lPrime + 1), 9);
    return PrimeFlow(lPrime, lCount, aStop);
}

std::vector<int64_t> Siblings(const TSource& aSource, int64_t aPrime, std::stop_token aStop) {
    using TKind = survey::TRange::TKind;
    const survey::TRange& lRange = aSource.Range;
    const std::string lName = survey::RangeName(lRange);
    if (lRange.Kind == TKind::List) {
        const auto lIndex = FirstIndex(lRange.List, aPrime);
        if (!lIndex) return {};
        CheckMemory(lName, lRange.List.size(), 8);
        return SiblingsAt(lRange.List, *lIndex, aStop);
    }
    const uint64_t lCount = lRange.Kind == TKind::Count ? lRange.Count : 0;
    const uint64_t lBelow = lRange.Kind == TKind::Below ? lRange.Below : 0;
    const bool lNarrow = lBelow != 0 ? lBelow <= (uint64_t{1} << 32) : lCount <= survey::kPrimesBelow2To32;
    CheckMemory(lName, lCount != 0 ? lCount : survey::PrimesBelowBound(lBelow), lNarrow ? 12 : 16);
    if (aPrime < 2 || (lBelow != 0 && static_cast<uint64_t>(aPrime) >= lBelow)) return {};
    return WithPrimes(lCount, lBelow, aStop, [&](const auto& aValues) -> std::vector<int64_t> {
        using T = typename std::decay_t<decltype(aValues)>::value_type;
        if (static_cast<uint64_t>(aPrime) > std::numeric_limits<T>::max()) return {};
        const auto lIt = std::lower_bound(aValues.begin(), aValues.end(), static_cast<T>(aPrime));
        if (lIt == aValues.end() || static_cast<int64_t>(*lIt) != aPrime) return {};
        return SiblingsAt(aValues, static_cast<uint64_t>(lIt - aValues.begin()), aStop);
    });
}

}  // namespace quillomar::python
