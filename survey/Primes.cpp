/*
 * Wraps primesieve for three tasks: an upper bound on the number of primes below a number, a
 * generator that appends primes by count or below a limit while watching a stop token, and a
 * writer of the first primes as text lines of ten.
 */
#include "Primes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <primesieve.hpp>

namespace quillomar::survey {

uint64_t PrimesBelowBound(uint64_t aBelow) {
    // There are 25 primes below 100. The formula's example for 1000: 1.25506 × 1000 / 6.9078 gives
    // 181, plus 1 is 182, at least the 168 actual.
    if (aBelow < 100) return 25;
    // pi(x) < 1.25506 x / ln x for x > 1.
    const double x = static_cast<double>(aBelow);
    return static_cast<uint64_t>(1.25506 * x / std::log(x)) + 1;
}

template <class T>
void GeneratePrimes(uint64_t aCount, uint64_t aBelow, std::vector<T>& aPrimes, std::stop_token aStop) {
    // aBelow 0 means no upper limit. aBelow 1 or 2 leaves no prime below it.
    if (aBelow != 0 && aBelow <= 2) return;
    const uint64_t lStopHint = aBelow != 0 ? aBelow - 1 : std::numeric_limits<uint64_t>::max();
    primesieve::iterator lIt(0, lStopHint);
    // aCount 0 means no count limit.
    uint64_t lLeft = aCount != 0 ? aCount : std::numeric_limits<uint64_t>::max();
    uint64_t lSinceCheck = 0;
    while (lLeft != 0) {
        lIt.generate_next_primes();
        size_t lTake = lIt.size_ < lLeft ? lIt.size_ : static_cast<size_t>(lLeft);
        bool lLast = false;
        // When a batch reaches aBelow, only its primes below aBelow are taken, and the loop ends.
        if (aBelow != 0 && lIt.primes_[lIt.size_ - 1] >= aBelow) {
            lTake = 0;
            while (lTake < lIt.size_ && lIt.primes_[lTake] < aBelow) ++lTake;
            lLast = true;
        }
        for (size_t i = 0; i < lTake; ++i) aPrimes.push_back(static_cast<T>(lIt.primes_[i]));
        lLeft -= lTake;
        if (lLast) break;
        lSinceCheck += lTake;
        // The stop is checked every 2^18 primes taken, so a stop leaves the primes gathered so far
        // as a prefix.
        if (lSinceCheck >= (1u << 18)) {
            lSinceCheck = 0;
            if (aStop.stop_requested()) break;
        }
    }
}

template void GeneratePrimes<uint32_t>(uint64_t, uint64_t, std::vector<uint32_t>&, std::stop_token);
template void GeneratePrimes<uint64_t>(uint64_t, uint64_t, std::vector<uint64_t>&, std::stop_token);

void PrimeLines(uint64_t aCount, const std::function<void(std::string_view)>& aLine) {
    primesieve::iterator lIt;
    std::string lLine;
    char lNumber[24];
    for (uint64_t i = 0; i < aCount; ++i) {
        // Each line's first number has no leading blank. The 24-byte buffer holds 20 digits, a
        // blank and the NUL.
        const int n = std::snprintf(lNumber, sizeof lNumber, i % 10 == 0 ? "%llu" : " %llu",
                                    static_cast<unsigned long long>(lIt.next_prime()));
        lLine.append(lNumber, static_cast<size_t>(n));
        // A line goes out after every tenth number and after the last, so a count that is not a
        // multiple of ten ends with a short line. A count of 0 sends nothing.
        if (i % 10 == 9 || i + 1 == aCount) {
            lLine += '\n';
            aLine(lLine);
            lLine.clear();
        }
    }
}

}  // namespace quillomar::survey
