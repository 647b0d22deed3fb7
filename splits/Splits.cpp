/*
 * Counts, for each prefix of a list of positive values, the subsets whose sum comes nearest half
 * the prefix's total. MakePlan finds the prefix sums and, with a bitset of reachable sums, each
 * row's optimum and target. CountSplits hands the plan to the modular or direct counter and turns
 * each count it reports into a row, halving the count of a level split. PeakBytes estimates memory
 * from the total alone, and NormalRatio compares a count with a normal estimate. GreedySplit and
 * MakeSplit put the two sides of a split in the same order.
 */
#include "Splits.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

#include "Count.h"
#include "Primes.h"

namespace quillomar::splits {

TPlan MakePlan(std::span<const int64_t> aValues, uint64_t aFirst, uint64_t aLast) {
    TPlan r;
    r.Values = aValues.first(aLast);
    r.First = aFirst;
    r.Last = aLast;
    r.Sum.assign(aLast + 1, 0);
    for (uint64_t n = 1; n <= aLast; ++n) {
        const int64_t v = aValues[n - 1];
        if (v < 1) throw EValues("splits: the values must be positive, not " + std::to_string(v));
        if (r.Sum[n - 1] + static_cast<uint64_t>(v) > kMaxSum) {
            throw EValues("splits: the sum of the first " + std::to_string(n) + " values is above the limit of " +
                          std::to_string(kMaxSum));
        }
        r.Sum[n] = r.Sum[n - 1] + static_cast<uint64_t>(v);
        // Work adds Half over every row: values 2, 3, 5 give sums 2, 5, 10 and Work 1 + 2 + 5 = 8.
        r.Work += r.Sum[n] / 2;
    }
    // The sums some subset reaches, one bit each: the optimum is the sum
    // nearest half the total that a subset reaches.
    std::vector<uint64_t> w(r.Sum[aLast] / 64 + 1);
    w[0] = 1;
    r.Optimum.assign(aLast + 1, 0);
    r.Target.assign(aLast + 1, 0);
    for (uint64_t n = 1; n <= aLast; ++n) {
        const auto p = static_cast<uint64_t>(aValues[n - 1]);
        const uint64_t q = p / 64, b = p % 64;
        // w |= w << p, a word at a time from the top down, so word i reads words i-q and i-q-1
        // before this pass has changed them; words above Sum[n]/64 cannot hold a reachable sum
        // yet.
        for (uint64_t i = r.Sum[n] / 64 + 1; i-- > q;) {
            uint64_t lShifted = w[i - q] << b;
            if (b != 0 && i > q) lShifted |= w[i - q - 1] >> (64 - b);
            w[i] |= lShifted;
        }
        if (n < aFirst) continue;
        // The search goes down from half the total to the nearest reachable sum. Values 2, 3 reach
        // 0, 2, 3 and 5; half of 5 is 2, which is reached, so Target is 2 and Optimum is 5 - 4 =
        // 1.
        uint64_t t = r.Sum[n] / 2;
        while ((w[t / 64] >> (t % 64) & 1) == 0) {
            // The rest of the word below t, then whole words.
            const uint64_t lBelow = w[t / 64] & ((uint64_t{2} << (t % 64)) - 1);
            if (lBelow != 0) {
                t = t / 64 * 64 + (63 - static_cast<uint64_t>(__builtin_clzll(lBelow)));
                break;
            }
            t = t / 64 * 64 - 1;  // never below 0: bit 0 is set
        }
        r.Target[n] = t;
        r.Optimum[n] = static_cast<int64_t>(r.Sum[n] - 2 * t);
    }
    return r;
}

TSplitsResult CountSplits(std::span<const int64_t> aValues, const TSplitsOptions& aOptions,
                          const TSplitsCallbacks& aCallbacks, std::stop_token aStop) {
    const auto lStart = std::chrono::steady_clock::now();
    TSplitsResult lResult;
    lResult.Method = aOptions.Method;
    // Last 0 means through the last value; with no values and Last 0, an empty result is returned
    // before any plan is made.
    const uint64_t lLast = aOptions.Last == 0 ? aValues.size() : aOptions.Last;
    if (lLast > aValues.size() || aOptions.First < 1 || (lLast > 0 && aOptions.First > lLast)) {
        throw std::invalid_argument("splits: rows " + std::to_string(aOptions.First) + " to " + std::to_string(lLast) +
                                    " of " + std::to_string(aValues.size()) + " values");
    }
    if (lLast == 0) return lResult;
    const TPlan lPlan = MakePlan(aValues, aOptions.First, lLast);
    lResult.RowsTotal = lLast - aOptions.First + 1;
    lResult.PeakBytes = PeakBytes(aValues, lLast, aOptions.Method, aOptions.Threads);

    long double lSquares = 0;
    uint64_t lSquaresThrough = 0;
    TSplitsRow lRow;
    auto lStatusTime = std::chrono::steady_clock::now();
    bool lStatusShown = false;
    TCounting lCounting{lPlan, {}, {}, aStop};
    lCounting.Final = [&](uint64_t n, const mpz_class& aSubsets) {
        // Rows arrive in ascending n, so each value is squared exactly once as the running sum of
        // squares catches up.
        for (; lSquaresThrough < n; ++lSquaresThrough) {
            const auto v = static_cast<long double>(aValues[lSquaresThrough]);
            lSquares += v * v;
        }
        lRow.N = n;
        lRow.Value = aValues[n - 1];
        lRow.Optimum = lPlan.Optimum[n];
        lRow.Sum = lPlan.Sum[n];
        lRow.SumOfSquares = lSquares;
        // A difference of 0: a subset and its complement are the same split.
        if (lRow.Optimum == 0) {
            mpz_fdiv_q_2exp(lRow.Splits.get_mpz_t(), aSubsets.get_mpz_t(), 1);
        } else {
            lRow.Splits = aSubsets;
        }
        ++lResult.Rows;
        if (aCallbacks.Row) aCallbacks.Row(lRow);
    };
    lCounting.Progress = [&](double aFraction) {
        if (!aCallbacks.Status) return;
        const auto lNow = std::chrono::steady_clock::now();
        // At most one status every 100 ms, but the first one always goes out.
        if (lStatusShown && lNow - lStatusTime < std::chrono::milliseconds(100)) return;
        lStatusShown = true;
        lStatusTime = lNow;
        aCallbacks.Status({std::min(aFraction, 1.0), lResult.Rows, lResult.RowsTotal});
    };
    if (aOptions.Method == TMethod::Modular) {
        lResult.Threads = ModularThreads(lPlan, aOptions.Threads);
        lResult.Moduli = CountModular(lCounting, aOptions.Threads);
    } else {
        CountDirect(lCounting);
    }
    lResult.Stopped = lResult.Rows < lResult.RowsTotal;
    // The closing status reports a fraction of 1, or 0 when the count was stopped.
    if (aCallbacks.Status) aCallbacks.Status({lResult.Stopped ? 0.0 : 1.0, lResult.Rows, lResult.RowsTotal});
    lResult.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
    return lResult;
}

uint64_t PeakBytes(std::span<const int64_t> aValues, uint64_t aLast, TMethod aMethod, unsigned aThreads) {
    uint64_t lSum = 0;
    // Negative values count as 0. Only Sum[aLast] is set, since ModularBytes and DirectBytes read
    // only Half(Last), First and Last; lReach is the size of MakePlan's bitset.
    for (uint64_t n = 0; n < aLast && n < aValues.size(); ++n) lSum += static_cast<uint64_t>(std::max<int64_t>(0, aValues[n]));
    TPlan lPlan;
    lPlan.First = 1;
    lPlan.Last = aLast;
    lPlan.Sum.assign(aLast + 1, 0);
    lPlan.Sum[aLast] = lSum;
    const uint64_t lReach = (lSum / 64 + 1) * sizeof(uint64_t);
    return lReach + (aMethod == TMethod::Modular ? ModularBytes(lPlan, aThreads) : DirectBytes(lPlan));
}

double NormalRatio(const TSplitsRow& aRow) {
    // NaN unless the optimum is 0 or 1 and the row has values.
    if (aRow.Optimum > 1 || aRow.N == 0) return std::numeric_limits<double>::quiet_NaN();
    // splits = d · 2^e; the estimate 2^n / sqrt(2π·Σv²/4), halved for an even sum.
    signed long e = 0;
    // mpz_get_d_2exp gives d and e with splits = d · 2^e, so counts too large for a double still
    // have a logarithm. A count of 0 gives log2 of 0, and so a ratio of 0.
    const double d = mpz_get_d_2exp(&e, aRow.Splits.get_mpz_t());
    const long double lLog2 = std::log2(static_cast<long double>(d)) + static_cast<long double>(e) -
                              static_cast<long double>(aRow.N) +
                              0.5L * std::log2(2 * std::numbers::pi_v<long double> * aRow.SumOfSquares / 4) +
                              (aRow.Sum % 2 == 0 ? 1 : 0);
    return static_cast<double>(std::exp2(lLog2));
}

std::vector<int64_t> FirstPrimes(uint64_t aCount) {
    std::vector<uint64_t> lPrimes;
    survey::GeneratePrimes(aCount, 0, lPrimes, {});
    return {lPrimes.begin(), lPrimes.end()};
}

namespace {

TSplit Ordered(std::vector<int64_t> aOne, std::vector<int64_t> aOther) {
    std::sort(aOne.begin(), aOne.end(), std::greater<>());
    std::sort(aOther.begin(), aOther.end(), std::greater<>());
    int64_t lOne = 0, lOther = 0;
    for (int64_t v : aOne) lOne += v;
    for (int64_t v : aOther) lOther += v;
    // The heavier side comes first; when the sums are equal, the side with the largest value comes
    // first, and a side with values comes before an empty one.
    const bool lSwap = lOne < lOther || (lOne == lOther && !aOther.empty() && (aOne.empty() || aOther[0] > aOne[0]));
    if (lSwap) {
        std::swap(aOne, aOther);
        std::swap(lOne, lOther);
    }
    return {std::move(aOne), std::move(aOther), lOne - lOther, false};
}

}  // namespace

TSplit GreedySplit(std::span<const int64_t> aValues) {
    std::vector<int64_t> lValues(aValues.begin(), aValues.end());
    std::sort(lValues.begin(), lValues.end(), std::greater<>());
    std::vector<int64_t> lUpper, lLower;
    int64_t d = 0;
    for (int64_t v : lValues) {
        // Largest first, each value goes to the side that is lighter or level so far, and d is the
        // upper minus the lower sum. For 5, 4, 3: upper {5}, then lower {4, 3}; Ordered swaps
        // them, so the split is {4, 3} over {5} with difference 2.
        if (d <= 0) {
            lUpper.push_back(v);
            d += v;
        } else {
            lLower.push_back(v);
            d -= v;
        }
    }
    TSplit r = Ordered(std::move(lUpper), std::move(lLower));
    // Only this split is marked Greedy; MakeSplit leaves the mark false.
    r.Greedy = true;
    return r;
}

TSplit MakeSplit(std::vector<int64_t> aOne, std::vector<int64_t> aOther) {
    return Ordered(std::move(aOne), std::move(aOther));
}

}  // namespace quillomar::splits
