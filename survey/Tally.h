// The summary of a run of consecutive rows, mergeable with the next run's.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "Survey.h"

namespace quillomar::survey {

class TTally {
public:
    // One row's values of the balance step and the optimum, in index order.
    void Add(int64_t aPrime, int64_t aDifference, uint64_t aEquals, bool aAboveOptimum, bool aNoOptimum) {
        ++fRows;
        const int64_t lAbs = aDifference < 0 ? -aDifference : aDifference;
        if (lAbs > fMaxAbsDifference) {
            fMaxAbsDifference = lAbs;
            fMaxAbsDifferencePrime = aPrime;
        }
        if (aDifference >= -kNear && aDifference <= kNear) {
            ++fNear[static_cast<size_t>(aDifference + kNear)];
        } else {
            ++fFar[aDifference];
        }
        if (static_cast<int64_t>(aEquals) > fMaxEquals) {
            fMaxEquals = static_cast<int64_t>(aEquals);
            fMaxEqualsPrime = aPrime;
        }
        fAboveOptimum += aAboveOptimum ? 1 : 0;
        if (aNoOptimum) fNoOptimum.push_back(aPrime);
    }

    // A sibling count; aDescending: the rows come in descending order, so a tie
    // moves the first prime down.
    void AddSiblings(int64_t aPrime, uint64_t aSiblings, bool aDescending) {
        const auto s = static_cast<int64_t>(aSiblings);
        if (s > fMaxSiblings || (aDescending && s == fMaxSiblings)) {
            fMaxSiblings = s;
            fMaxSiblingsPrime = aPrime;
        }
    }

    void AddWalks(uint64_t aOutsideWindow, uint64_t aPlacements) {
        fOutsideWindow += aOutsideWindow;
        fPlacements += aPlacements;
    }

    // Appends the tally of the rows that follow this one's.
    void Merge(const TTally& aLater) {
        fRows += aLater.fRows;
        if (aLater.fMaxAbsDifference > fMaxAbsDifference) {
            fMaxAbsDifference = aLater.fMaxAbsDifference;
            fMaxAbsDifferencePrime = aLater.fMaxAbsDifferencePrime;
        }
        for (size_t i = 0; i < fNear.size(); ++i) fNear[i] += aLater.fNear[i];
        for (const auto& [d, n] : aLater.fFar) fFar[d] += n;
        if (aLater.fMaxEquals > fMaxEquals) {
            fMaxEquals = aLater.fMaxEquals;
            fMaxEqualsPrime = aLater.fMaxEqualsPrime;
        }
        fAboveOptimum += aLater.fAboveOptimum;
        fNoOptimum.insert(fNoOptimum.end(), aLater.fNoOptimum.begin(), aLater.fNoOptimum.end());
        if (aLater.fMaxSiblings > fMaxSiblings) {
            fMaxSiblings = aLater.fMaxSiblings;
            fMaxSiblingsPrime = aLater.fMaxSiblingsPrime;
        }
        fOutsideWindow += aLater.fOutsideWindow;
        fPlacements += aLater.fPlacements;
    }

    void Fill(TSummary& aSummary) const {
        aSummary.Count = fRows;
        aSummary.MaxAbsDifference = fMaxAbsDifference < 0 ? 0 : fMaxAbsDifference;
        aSummary.MaxAbsDifferencePrime = fMaxAbsDifferencePrime;
        aSummary.DifferenceCounts = fFar;
        for (size_t i = 0; i < fNear.size(); ++i) {
            if (fNear[i] != 0) aSummary.DifferenceCounts[static_cast<int64_t>(i) - kNear] = fNear[i];
        }
        aSummary.MaxEquals = fMaxEquals < 0 ? 0 : static_cast<uint64_t>(fMaxEquals);
        aSummary.MaxEqualsPrime = fMaxEqualsPrime;
        aSummary.AboveOptimum = fAboveOptimum;
        aSummary.NoOptimumFound = fNoOptimum;
        aSummary.MaxSiblings = fMaxSiblings < 0 ? 0 : static_cast<uint64_t>(fMaxSiblings);
        aSummary.MaxSiblingsPrime = fMaxSiblingsPrime;
        aSummary.WalksOutsideWindow = fOutsideWindow;
        aSummary.PlacementsWalked = fPlacements;
    }

private:
    static constexpr int64_t kNear = 16;
    uint64_t fRows = 0;
    int64_t fMaxAbsDifference = -1;
    int64_t fMaxAbsDifferencePrime = 0;
    std::array<uint64_t, 2 * kNear + 1> fNear{};
    std::map<int64_t, uint64_t> fFar;
    int64_t fMaxEquals = -1;
    int64_t fMaxEqualsPrime = 0;
    uint64_t fAboveOptimum = 0;
    std::vector<int64_t> fNoOptimum;
    int64_t fMaxSiblings = -1;
    int64_t fMaxSiblingsPrime = 0;
    uint64_t fOutsideWindow = 0;
    uint64_t fPlacements = 0;
};

}  // namespace quillomar::survey
