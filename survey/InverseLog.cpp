#include "InverseLog.h"

#include <cmath>

namespace quillomar::survey {
namespace {

// Values taken around one centre q0: log q = log q0 + log1p(x), x = (q - q0)/q0.
constexpr size_t kBlock = 256;

// 1/(log q0 + log1p(x)) for 0 <= x <= 1/64, log1p by its series up to x^11
// (the rest below x^12/12 < 2^-75), in a loop the compiler vectorises (the
// x are given as doubles: AVX2 has no conversion of 64-bit integers).
__attribute__((target_clones("avx2", "default"))) void Block(const double* __restrict xs, size_t n,
                                                           double* __restrict out, double aLog0) {
    for (size_t i = 0; i < n; ++i) {
        const double x = xs[i];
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
            double lX[kBlock];
            const double lInverse = 1.0 / static_cast<double>(q0);
            for (size_t i = 0; i < m; ++i) lX[i] = static_cast<double>(aValues[s + i] - q0) * lInverse;
            Block(lX, m, aOut + s, std::log(static_cast<double>(q0)));
        } else {
            for (size_t i = s; i < s + m; ++i) aOut[i] = 1.0 / std::log(static_cast<double>(aValues[i]));
        }
    }
}

}  // namespace quillomar::survey
