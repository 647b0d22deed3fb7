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

// Holds every value in a vector, so Fetch and IndexOf read it directly; the fingerprint is
// computed once, in the constructor.
class TVectorValues final : public TValues {
public:
    explicit TVectorValues(std::vector<int64_t> aValues) : fValues(std::move(aValues)) {
        // Hashes the raw bytes of all values (three values give 24 bytes), seeded with the count,
        // so equal contents of equal length give equal fingerprints.
        fFingerprint = Fnv1a(reinterpret_cast<const unsigned char*>(fValues.data()), fValues.size() * sizeof(int64_t),
                             0x564543ULL ^ fValues.size());
    }
    uint64_t Size() const override { return fValues.size(); }
    void Fetch(uint64_t aFirst, uint64_t aEnd, std::vector<int64_t>& aOut) const override {
        // Replaces aOut with the half-open range [aFirst, aEnd); callers must keep aFirst <= aEnd
        // <= Size().
        aOut.assign(fValues.begin() + static_cast<std::ptrdiff_t>(aFirst), fValues.begin() + static_cast<std::ptrdiff_t>(aEnd));
    }
    bool FirstPrimes() const override { return false; }
    uint64_t Fingerprint() const override { return fFingerprint; }
    int64_t IndexOf(int64_t aValue, uint64_t aFrom) const override {
        // A start at or past the end, such as aFrom 5 on five values, returns -1 without
        // searching.
        if (aFrom >= fValues.size()) return -1;
        const auto lIt = std::find(fValues.begin() + static_cast<std::ptrdiff_t>(aFrom), fValues.end(), aValue);
        // The index counts from the vector's start, not from aFrom.
        return lIt == fValues.end() ? -1 : lIt - fValues.begin();
    }

private:
    std::vector<int64_t> fValues;
    uint64_t fFingerprint = 0;
};

inline std::unique_ptr<TValues> MakeVectorValues(std::vector<int64_t> aValues) {
    return std::make_unique<TVectorValues>(std::move(aValues));
}

}  // namespace quillomar::survey
