#include "Streams.h"

#include <algorithm>

#include "Sweep.h"

namespace quillomar::survey {
namespace {

constexpr uint64_t kStretch = 4096;

// The first index >= aFrom on the grid aFirst, aFirst + aEvery, ...
uint64_t OnGrid(uint64_t aFrom, uint64_t aFirst, uint64_t aEvery) {
    if (aFrom <= aFirst) return aFirst;
    const uint64_t lOff = (aFrom - aFirst + aEvery - 1) / aEvery;
    return lOff > (UINT64_MAX - aFirst) / aEvery ? UINT64_MAX : aFirst + lOff * aEvery;
}

}  // namespace

bool StreamsOfChunk(const TValues& aValues, const TPlan& aPlan, uint64_t k, const std::vector<TBoundary>& aBoundaries,
                    uint64_t aFirst, uint64_t aLast, uint64_t aEvery, const TRowSource::TStreamState& aState,
                    std::stop_token aStop) {
    const uint64_t a = aPlan.First(k), b = aPlan.End(k);
    const uint64_t lLow = std::max<uint64_t>(a, 1);
    const uint64_t lFrom = OnGrid(std::max(lLow, aFirst), aFirst, aEvery);
    const uint64_t lTo = std::min(b - 1, aLast);
    if (b <= lLow || lFrom > lTo) return true;
    std::vector<int64_t> w;
    aValues.Fetch(lFrom, b, w);  // the values from the lowest index wanted up
    // Down the chunk: the histogram at the top of every stretch [s, s + kStretch)
    // (s a multiple of kStretch) that holds an index wanted.
    std::vector<std::pair<uint64_t, THistogram>> lTops;
    TSweep lSweep(aBoundaries[k].Entering);
    for (uint64_t i = b; i-- > lFrom;) {
        const uint64_t lBottom = i / kStretch * kStretch;
        if (i == b - 1 || i % kStretch == kStretch - 1) {
            const uint64_t lFirstWanted = OnGrid(std::max(lBottom, lFrom), aFirst, aEvery);
            if (lFirstWanted <= std::min(i, lTo)) lTops.emplace_back(i, lSweep.Histogram());
        }
        lSweep.CountAndPlace(kInfinity, w[i - lFrom]);
        if (i % kStretch == 0 && aStop.stop_requested()) return false;
    }
    // Each stretch from the bottom up: swept again from its top, its wanted
    // indexes' histograms handed out in ascending order.
    std::vector<std::pair<uint64_t, THistogram>> lWanted;
    for (auto lTop = lTops.rbegin(); lTop != lTops.rend(); ++lTop) {
        if (aStop.stop_requested()) return false;
        const uint64_t lBottom = std::max(lTop->first / kStretch * kStretch, lFrom);
        TSweep lStretch(lTop->second);
        lWanted.clear();
        for (uint64_t i = lTop->first + 1; i-- > lBottom;) {
            if (i <= lTo && i >= aFirst && (i - aFirst) % aEvery == 0) lWanted.emplace_back(i, lStretch.Histogram());
            lStretch.CountAndPlace(kInfinity, w[i - lFrom]);
        }
        for (auto lIt = lWanted.rbegin(); lIt != lWanted.rend(); ++lIt) {
            for (const auto& [s, c] : lIt->second) aState(lIt->first, w[lIt->first - lFrom], s, c);
        }
    }
    return true;
}

}  // namespace quillomar::survey
