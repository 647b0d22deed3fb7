// The count in GMP limbs: one array over the lower half of the sums, each
// cell as many limbs as the count of the values so far can need (n values:
// at most 2^n subsets). A row is final as soon as its value is counted.
#include <gmp.h>

#include <algorithm>

#include "Count.h"

namespace quillomar::splits {

namespace {

// Limbs for a count of at most 2^n.
uint64_t LimbsFor(uint64_t aN) { return aN / GMP_NUMB_BITS + 1; }

}  // namespace

uint64_t DirectBytes(const TPlan& aPlan) {
    return (aPlan.Half(aPlan.Last) + 1) * LimbsFor(aPlan.Last) * sizeof(mp_limb_t);
}

void CountDirect(const TCounting& aCounting) {
    const TPlan& lPlan = aCounting.Plan;
    const uint64_t lCells = lPlan.Half(lPlan.Last) + 1;
    uint64_t L = 1;
    std::vector<mp_limb_t> c(lCells * L);
    c[0] = 1;
    uint64_t lSum = 0, lHalf = 0;
    uint64_t lCellsDone = 0;
    const double lTotalCells = static_cast<double>(lPlan.Work + lPlan.Last + 1);
    mpz_class lCount;
    for (uint64_t k = 1; k <= lPlan.Last; ++k) {
        if (aCounting.Stop.stop_requested()) return;
        if (LimbsFor(k) > L) {
            // Wider cells: the array is laid out again (in place, from the top).
            const uint64_t lWider = LimbsFor(k);
            c.resize(lCells * lWider);
            for (uint64_t s = lHalf + 1; s-- > 0;) {
                std::copy_backward(c.begin() + static_cast<int64_t>(s * L), c.begin() + static_cast<int64_t>(s * L + L),
                                   c.begin() + static_cast<int64_t>(s * lWider + L));
                std::fill(c.begin() + static_cast<int64_t>(s * lWider + L),
                          c.begin() + static_cast<int64_t>(s * lWider + lWider), 0);
            }
            L = lWider;
        }
        const auto p = static_cast<uint64_t>(lPlan.Values[k - 1]);
        const uint64_t lNewSum = lSum + p, lNewHalf = lNewSum / 2;
        mp_limb_t* lCell = c.data();
        for (uint64_t s = lHalf + 1; s <= lNewHalf; ++s) {
            if (s <= lSum) {
                std::copy_n(lCell + (lSum - s) * L, L, lCell + s * L);
            } else {
                std::fill_n(lCell + s * L, L, 0);
            }
        }
        for (uint64_t s = lNewHalf; s >= p; --s) {
            mpn_add_n(lCell + s * L, lCell + s * L, lCell + (s - p) * L, static_cast<mp_size_t>(L));
        }
        lSum = lNewSum;
        lHalf = lNewHalf;
        lCellsDone += lNewHalf + 1;
        if (k >= lPlan.First) {
            const mp_limb_t* lAt = lCell + lPlan.Target[k] * L;
            mpz_import(lCount.get_mpz_t(), L, -1, sizeof(mp_limb_t), 0, 0, lAt);
            aCounting.Final(k, lCount);
        }
        if (aCounting.Progress) aCounting.Progress(static_cast<double>(lCellsDone) / lTotalCells);
    }
}

}  // namespace quillomar::splits
