// One entry's balance step read whole (its pure flow and its pans) and its
// siblings, on the values a source names.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Source.h"
#include "Survey.h"

namespace quillomar::python {

struct TFlow {
    uint64_t Index = 0;      // the first index holding the prime
    int64_t Prime = 0;
    std::string Pure;        // "^" (upper pan) or "v" per placement, index 0 first
    uint64_t Equals = 0;     // placements after which the pans stood level
    survey::TPan Upper, Lower;
};

// The step of the first index holding aPrime in the source's values; with
// no source, in the first primes up to aPrime. Nothing when the values do
// not hold aPrime. The source's list is loaded. ETooLarge when the values
// up to aPrime would need more than 4 GiB.
std::optional<TFlow> Flow(const TSource* aSource, int64_t aPrime, std::stop_token aStop);

// The values at the later indexes whose pure flow begins with the pure flow
// of the first index holding aPrime, in index order (every later value when
// that is index 0); none when the values do not hold aPrime. The source's
// list is loaded. ETooLarge when the range would need more than 4 GiB.
std::vector<int64_t> Siblings(const TSource& aSource, int64_t aPrime, std::stop_token aStop);

}  // namespace quillomar::python
