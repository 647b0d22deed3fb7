#include "InverseLog.h"

#include <cmath>

namespace quillomar::survey {
namespace {

// Values taken around one centre q0: log q = log q0 + log1p(x), x = (q - q0)/q0.
constexpr size_t kBlock = 256;

// log1p(x) for 0 <= x <= 1/64 by its series up to x^11 (the rest below
// x^12/12 < 2^-75), in a loop the compiler vectorises.
__attribute__((target_clones("avx2", "default"))) void Block(const int64_t* __restrict v, size_t n, double* __restrict out,
                                                           int64_t q0, double aLog0) {
    const double lInverse = 1.0 / static_cast<double>(q0);
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(v[i] - q0) * lInverse;
        double t = 1.0 / 11;
        t = 1.0 / 10 - x * t;
        t = 1.0 / 9 - x * t;
        t = 1.0 / 8 - x * t;
        t = 1.0 / 7 - x * t;
        t = 1.0 / 6 - x * t;
        t = 1.0 / 5 - x * t;
        t = 1.0 / 4 - x * t;
        t = 1.0 / 3 - x * t;
        t = 1.0 / 2 - x * t;
        t = 1.0 - x * t;
        out[i] = 1.0 / (aLog0 + x * t);
    }
}

}  // namespace

void InverseLogs(const int64_t* aValues, size_t n, double* aOut) {
    for (size_t s = 0; s < n; s += kBlock) {
        const size_t m = n - s < kBlock ? n - s : kBlock;
        const int64_t q0 = aValues[s];
        if ((aValues[s + m - 1] - q0) <= q0 / 64) {
            Block(aValues + s, m, aOut + s, q0, std::log(static_cast<double>(q0)));
        } else {
            for (size_t i = s; i < s + m; ++i) aOut[i] = 1.0 / std::log(static_cast<double>(aValues[i]));
        }
    }
}

}  // namespace quillomar::survey
