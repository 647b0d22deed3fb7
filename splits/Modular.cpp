// The count modulo primes below 2^31. A pass counts every row modulo one
// prime in an array of 32-bit residues over the lower half of the sums; the
// passes run on worker threads, each with one array; a row is final once the
// passes of the moduli it needs are done, and is joined by the Chinese
// remainder theorem.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "Count.h"

namespace quillomar::splits {

namespace {

// aDest[i] = (aDest[i] + aSource[i]) mod aModulus, both below it (< 2^31).
// The sum either is below the modulus or the difference is.
__attribute__((target_clones("avx512f", "avx2", "default"))) void AddModulo(uint32_t* __restrict aDest,
                                                                  const uint32_t* __restrict aSource, uint64_t aCount,
                                                                  uint32_t aModulus) {
    for (uint64_t i = 0; i < aCount; ++i) {
        const uint32_t r = aDest[i] + aSource[i];
        aDest[i] = std::min(r, r - aModulus);
    }
}

bool IsPrime(uint32_t n) {
    if (n < 2) return false;
    for (uint32_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) return false;
    }
    return true;
}

// The aCount largest primes below 2^31, largest first.
std::vector<uint32_t> Moduli(unsigned aCount) {
    std::vector<uint32_t> r;
    for (uint32_t n = 0x7fffffff; r.size() < aCount; n -= 2) {
        if (IsPrime(n)) r.push_back(n);
    }
    return r;
}

// A subset count of n values is at most 2^n: the moduli's product must
// exceed it. Each modulus is above 2^30.99, so n / 30.99 + 1 of them do;
// the table is checked exactly where it is built.
unsigned NeededFor(uint64_t aN) { return static_cast<unsigned>(aN / 30 + 1); }

// Values swept together, and the cells of a tile.
constexpr uint64_t kBlock = 8;
constexpr uint64_t kTile = 4096;

}  // namespace

unsigned ModuliNeeded(uint64_t aLast) { return NeededFor(aLast); }

unsigned ModularThreads(const TPlan& aPlan, unsigned aThreads) {
    unsigned lThreads = aThreads != 0 ? aThreads : std::max(1u, std::thread::hardware_concurrency());
    // No more threads than passes, nor more arrays than kArrayBudget holds.
    const uint64_t lArray = (aPlan.Half(aPlan.Last) + 1) * sizeof(uint32_t);
    const uint64_t lFit = std::max<uint64_t>(1, kArrayBudget / lArray);
    return static_cast<unsigned>(std::min<uint64_t>({lThreads, ModuliNeeded(aPlan.Last), lFit}));
}

uint64_t ModularBytes(const TPlan& aPlan, unsigned aThreads) {
    const unsigned lThreads = ModularThreads(aPlan, aThreads);
    const uint64_t lRows = aPlan.Last - aPlan.First + 1;
    return uint64_t{lThreads} * (aPlan.Half(aPlan.Last) + 1) * sizeof(uint32_t) +
           uint64_t{ModuliNeeded(aPlan.Last)} * lRows * sizeof(uint32_t);
}

unsigned CountModular(const TCounting& aCounting, unsigned aThreads) {
    const TPlan& lPlan = aCounting.Plan;
    const uint64_t lFirst = lPlan.First, lLast = lPlan.Last;
    const uint64_t lRows = lLast - lFirst + 1;
    const unsigned lPasses = ModuliNeeded(lLast);
    const std::vector<uint32_t> lModuli = Moduli(lPasses);

    // Garner's form: x = r0 + m0 (c1 + m1 (c2 + ...)). lInverse[j] is the
    // inverse of m0 … m(j-1) modulo mj; lProduct[j] that product.
    std::vector<mpz_class> lProduct(lPasses + 1);
    std::vector<uint32_t> lInverse(lPasses);
    lProduct[0] = 1;
    for (unsigned j = 0; j < lPasses; ++j) {
        const mpz_class m = lModuli[j];
        mpz_class lInv;
        mpz_class lReduced = lProduct[j] % m;
        mpz_invert(lInv.get_mpz_t(), lReduced.get_mpz_t(), m.get_mpz_t());
        lInverse[j] = static_cast<uint32_t>(lInv.get_ui());
        lProduct[j + 1] = lProduct[j] * m;
    }
    // Every row's count is below the product of its moduli.
    for (uint64_t n = lFirst; n <= lLast; n += std::max<uint64_t>(1, lRows / 64)) {
        if (mpz_sizeinbase(lProduct[NeededFor(n)].get_mpz_t(), 2) <= n + 1) {
            throw std::logic_error("splits: too few moduli for row " + std::to_string(n));
        }
    }

    // lResidue[j * lRows + (n - lFirst)]: row n's count modulo lModuli[j].
    std::vector<uint32_t> lResidue(uint64_t{lPasses} * lRows);
    std::vector<std::promise<bool>> lDone(lPasses);  // true: the pass ran to its end
    std::vector<std::future<bool>> lDoneFutures;
    for (auto& lPromise : lDone) lDoneFutures.push_back(lPromise.get_future());
    std::atomic<unsigned> lNextPass{0};
    std::atomic<uint64_t> lCellsDone{0};
    std::stop_source lStop;
    std::stop_callback lForward(aCounting.Stop, [&lStop] { lStop.request_stop(); });

    // One pass takes the values kBlock at a time. The cells of a block's
    // last value are filled by mirroring first; then the block's values
    // sweep down the cells together, a tile at a time, each value some
    // tiles behind the one before it: the cells value i reads below its tile
    // are those value i - 1 has finished and value i has not reached. The
    // cells in use at once span about the block's sum, which stays in the
    // processor's cache while the array does not.
    auto lPass = [&](std::vector<uint32_t>& c, unsigned j) -> bool {
        const uint32_t m = lModuli[j];
        std::fill(c.begin(), c.end(), 0u);
        c[0] = 1;
        uint64_t lHalf = 0;  // the cells in use: 0 … lHalf
        uint64_t lLag[kBlock];
        for (uint64_t k = 1; k <= lLast; k += kBlock) {
            if (lStop.stop_requested()) return false;
            const uint64_t b = std::min(lLast, k + kBlock - 1);
            const uint64_t lTop = lPlan.Half(b), lSum = lPlan.Sum[k - 1];
            // The cells above the old half: their counts mirror the lower ones.
            for (uint64_t s = lHalf + 1; s <= lTop; ++s) c[s] = s <= lSum ? c[lSum - s] : 0;
            lLag[0] = 0;
            for (uint64_t i = k + 1; i <= b; ++i) {
                const auto p = static_cast<uint64_t>(lPlan.Values[i - 1]);
                lLag[i - k] = lLag[i - k - 1] + (p + kTile - 1) / kTile;
            }
            const uint64_t lTiles = lTop / kTile + 1;
            for (uint64_t t = 0; t < lTiles + lLag[b - k]; ++t) {
                for (uint64_t i = k; i <= b; ++i) {
                    if (t < lLag[i - k] || t - lLag[i - k] >= lTiles) continue;
                    const uint64_t lTileTop = lTop - (t - lLag[i - k]) * kTile;
                    const uint64_t lTileBottom = lTileTop >= kTile ? lTileTop - kTile + 1 : 0;
                    const auto p = static_cast<uint64_t>(lPlan.Values[i - 1]);
                    // c[s] += c[s - p], downwards in runs of at most p cells
                    // whose sources lie below them.
                    const uint64_t lLow = std::max(p, lTileBottom);
                    for (uint64_t lRunTop = lTileTop; lRunTop >= lLow;) {
                        const uint64_t lRunBottom = std::max(lLow, lRunTop + 1 - p);
                        AddModulo(c.data() + lRunBottom, c.data() + lRunBottom - p, lRunTop - lRunBottom + 1, m);
                        if (lRunBottom == lLow) break;
                        lRunTop = lRunBottom - 1;
                    }
                    const uint64_t lTarget = lPlan.Target[i];
                    if (i >= lFirst && NeededFor(i) > j && lTarget >= lTileBottom && lTarget <= lTileTop) {
                        lResidue[j * lRows + (i - lFirst)] = c[lTarget];
                    }
                }
            }
            lHalf = lTop;
            lCellsDone.fetch_add((b - k + 1) * (lTop + 1), std::memory_order_relaxed);
        }
        return true;
    };

    // The first error of a worker: raised even when the pass the caller
    // waits for ended only because of it.
    std::mutex lErrorMutex;
    std::exception_ptr lError;
    auto lRaise = [&] {
        std::lock_guard lLock(lErrorMutex);
        if (lError) std::rethrow_exception(lError);
    };
    const unsigned lThreads = ModularThreads(lPlan, aThreads);
    auto lWorker = [&] {
        std::vector<uint32_t> c;
        for (;;) {
            if (lStop.stop_requested()) return;
            const unsigned j = lNextPass.fetch_add(1);
            if (j >= lPasses) return;
            try {
                if (c.empty()) c.resize(lPlan.Half(lLast) + 1);
                lDone[j].set_value(lPass(c, j));
            } catch (...) {
                {
                    std::lock_guard lLock(lErrorMutex);
                    if (!lError) lError = std::current_exception();
                }
                lStop.request_stop();
                lDone[j].set_exception(std::current_exception());
                return;
            }
        }
    };
    // The workers stop and are waited for however this function ends.
    struct TJoin {
        std::stop_source& Stop;
        std::vector<std::future<void>> Workers;
        void Wait() {
            Stop.request_stop();
            for (auto& f : Workers) f.wait();
        }
        ~TJoin() { Wait(); }
    } lJoin{lStop, {}};
    for (unsigned t = 0; t < lThreads; ++t) lJoin.Workers.push_back(std::async(std::launch::async, lWorker));

    double lTotalCells = 0;
    for (uint64_t k = 1; k <= lLast; k += kBlock) {
        const uint64_t b = std::min(lLast, k + kBlock - 1);
        lTotalCells += static_cast<double>((b - k + 1) * (lPlan.Half(b) + 1));
    }
    lTotalCells *= lPasses;
    uint64_t lNext = lFirst;  // the next row to hand out
    mpz_class x, t;
    for (unsigned j = 0; j < lPasses; ++j) {
        while (lDoneFutures[j].wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            if (lStop.stop_requested()) {
                lJoin.Wait();
                lRaise();
                return lPasses;
            }
            if (aCounting.Progress) aCounting.Progress(static_cast<double>(lCellsDone.load()) / lTotalCells);
        }
        if (!lDoneFutures[j].get()) {  // stopped; an error of this pass is raised by get
            lJoin.Wait();
            lRaise();
            return lPasses;
        }
        // The rows that need no further modulus.
        for (; lNext <= lLast && NeededFor(lNext) <= j + 1; ++lNext) {
            if (lStop.stop_requested()) return lPasses;
            const uint64_t i = lNext - lFirst;
            x = lResidue[i];
            for (unsigned k = 1; k < NeededFor(lNext); ++k) {
                const uint64_t m = lModuli[k];
                const uint64_t xm = mpz_fdiv_ui(x.get_mpz_t(), m);
                const uint64_t r = lResidue[k * lRows + i];
                const uint64_t lDigit = (r + m - xm) % m * lInverse[k] % m;
                t = lProduct[k];
                t *= static_cast<unsigned long>(lDigit);
                x += t;
            }
            aCounting.Final(lNext, x);
        }
        if (aCounting.Progress) aCounting.Progress(static_cast<double>(lCellsDone.load()) / lTotalCells);
    }
    return lPasses;
}

}  // namespace quillomar::splits
