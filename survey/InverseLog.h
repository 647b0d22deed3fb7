// 1/log of many increasing values at once, for sums over the primes such as
// Σ 1/log q.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillomar::survey {

// aOut[i] = 1/log(aValues[i]) for n values >= 2 in increasing order, to
// within a few units in the last place of std::log's.
void InverseLogs(const int64_t* aValues, size_t n, double* aOut);

}  // namespace quillomar::survey
