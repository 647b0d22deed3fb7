// Values held in memory as they are, 64-bit, for the survey's tests and
// benchmark: any values, in any order, beyond what a list file can hold.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Bytes.h"
#include "Values.h"

namespace quillomar::survey {

class TVectorValues final : public TValues {
public:
    explicit TVectorValues(std::vector<int64_t> aValues) : fValues(std::move(aValues)) {
        fFingerprint = Fnv1a(reinterpret_cast<const unsigned char*>(fValues.data()), fValues.size() * sizeof(int64_t),
                             0x564543ULL ^ fValues.size());
    }
    uint64_t Size() const override { return fValues.size(); }
    void Fetch(uint64_t aFirst, uint64_t aEnd, std::vector<int64_t>& aOut) const override {
        aOut.assign(fValues.begin() + static_cast<std::ptrdiff_t>(aFirst), fValues.begin() + static_cast<std::ptrdiff_t>(aEnd));
    }
    bool FirstPrimes() const override { return false; }
    uint64_t Fingerprint() const override { return fFingerprint; }
    int64_t IndexOf(int64_t aValue, uint64_t aFrom) const override {
        if (aFrom >= fValues.size()) return -1;
        const auto lIt = std::find(fValues.begin() + static_cast<std::ptrdiff_t>(aFrom), fValues.end(), aValue);
        return lIt == fValues.end() ? -1 : lIt - fValues.begin();
    }

private:
    std::vector<int64_t> fValues;
    uint64_t fFingerprint = 0;
};

// The primes below fBelow, at most fCount of them. fStart[k] is the number of
// primes below k * fWidth.
class TPrimeValues final : public TValues {
public:
    TPrimeValues(uint64_t aWidth, std::vector<uint64_t> aStart, uint64_t aSize, uint64_t aBelow, uint64_t aFingerprint)
        : fWidth(aWidth), fStart(std::move(aStart)), fSize(aSize), fBelow(aBelow), fFingerprint(aFingerprint) {}

    uint64_t Size() const override { return fSize; }
    bool FirstPrimes() const override { return fSize >= 2; }
    uint64_t Fingerprint() const override { return fFingerprint; }

    void Fetch(uint64_t aFirst, uint64_t aEnd, std::vector<int64_t>& aOut) const override {
        aOut.clear();
        if (aFirst >= aEnd) return;
        aOut.reserve(aEnd - aFirst);
        // The block holding index aFirst: the last whose start is <= aFirst.
        const auto lBlock = static_cast<uint64_t>(std::upper_bound(fStart.begin(), fStart.end(), aFirst) - fStart.begin()) - 1;
        uint64_t lSkip = aFirst - fStart[lBlock];
        primesieve::iterator lIt(lBlock * fWidth, fBelow);
        while (aOut.size() < aEnd - aFirst) {
            lIt.generate_next_primes();
            size_t i = 0;
            if (lSkip > 0) {
                const size_t lDrop = lSkip < lIt.size_ ? static_cast<size_t>(lSkip) : lIt.size_;
                i = lDrop;
                lSkip -= lDrop;
            }
            for (; i < lIt.size_ && aOut.size() < aEnd - aFirst; ++i) aOut.push_back(static_cast<int64_t>(lIt.primes_[i]));
        }
    }

    int64_t IndexOf(int64_t aValue, uint64_t aFrom) const override {
        if (aValue < 2 || static_cast<uint64_t>(aValue) >= fBelow) return -1;
        const auto v = static_cast<uint64_t>(aValue);
        const uint64_t lBlock = v / fWidth;
        if (lBlock >= fStart.size()) return -1;
        const uint64_t lBelowV = fStart[lBlock] + (v > lBlock * fWidth ? primesieve::count_primes(lBlock * fWidth, v - 1) : 0);
        if (primesieve::count_primes(v, v) != 1 || lBelowV >= fSize || lBelowV < aFrom) return -1;
        return static_cast<int64_t>(lBelowV);
    }

private:
    uint64_t fWidth;
    std::vector<uint64_t> fStart;
    uint64_t fSize;
    uint64_t fBelow;  // an exclusive bound of the values generated
    uint64_t fFingerprint;
};

inline std::unique_ptr<TValues> MakeVectorValues(std::vector<int64_t> aValues) {
    return std::make_unique<TVectorValues>(std::move(aValues));
}

}  // namespace quillomar::survey
