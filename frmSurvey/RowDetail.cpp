/*
 * Builds one row's detail from the list's entries, leaving unset whatever it cannot reach.
 * survey::Partition gives the optimal split for the first primes in order. The greedy pans, pure
 * flow and siblings come from one TBalanceStep run over a TPrimeList filled through aValue. The
 * stop token is checked between the costly steps, so a stop ends the work early and returns what
 * is done so far.
 */
#include "RowDetail.h"

#include <charconv>
#include <limits>
#include <string_view>

#include "BalanceStep.h"
#include "PrimeList.h"

namespace quillomar::surveywin {

namespace {

// The numbers of a pan's text, "p;" each.
survey::TPan PanOf(std::string_view aText, int64_t aSum) {
    // Reads each number with from_chars and drops it together with the one ';' after it; text that
    // does not start with a number ends the loop.
    survey::TPan lPan;
    lPan.Sum = aSum;
    while (!aText.empty()) {
        int64_t lValue = 0;
        const auto [lEnd, lError] = std::from_chars(aText.data(), aText.data() + aText.size(), lValue);
        if (lError != std::errc()) break;
        lPan.Primes.push_back(lValue);
        aText.remove_prefix(static_cast<size_t>(lEnd - aText.data()) + 1);
    }
    return lPan;
}

bool FitsInt32(int64_t aValue) {
    return aValue >= std::numeric_limits<int32_t>::min() && aValue <= std::numeric_limits<int32_t>::max();
}

}  // namespace

TRowDetail ComputeDetail(const survey::TRow& aRow, const TValueOf& aValue, uint64_t aLastIndex, std::stop_token aStop) {
    TRowDetail lDetail;
    lDetail.Row = aRow;
    // Only the first primes in order carry an optimum; from prime 3 up they get the split,
    // computed up to kPartitionLimit and only flagged beyond it.
    const bool lFirstPrimes = aRow.Optimum != survey::kNoOptimum;
    if (lFirstPrimes && aRow.Prime >= 3) {
        if (static_cast<uint64_t>(aRow.Prime) <= survey::kPartitionLimit) {
            survey::TPartition lSplit = survey::Partition(static_cast<uint64_t>(aRow.Prime));
            lDetail.OptimalUpper = std::move(lSplit.OptimalUpper);
            lDetail.OptimalLower = std::move(lSplit.OptimalLower);
            lDetail.HasOptimal = true;
        } else {
            lDetail.OptimalBeyondLimit = true;
        }
    }
    // Rows past kDetailIndexLimit, or a stop already asked for, keep only the optimal part, with
    // HasGreedy false.
    if (aRow.Index > kDetailIndexLimit || aStop.stop_requested()) return lDetail;

    // The entries the walks need: up to the row, and beyond it as far as the
    // sibling search may go.
    uint64_t lEnd = aRow.Index;
    // Each later index j costs about j placements, so lEnd grows while the summed cost stays
    // within kDetailSiblingWork: from index 100000 the search may reach 1980 further indexes.
    if (aRow.Siblings > 0) {
        uint64_t lWork = 0;
        while (lEnd < aLastIndex && lWork + lEnd + 1 <= kDetailSiblingWork) lWork += ++lEnd;
    }
    TPrimeList lList;
    for (uint64_t k = 0; k <= lEnd; ++k) {
        const int64_t lValue = aValue(k);
        // An entry outside int32 cannot go into the list: at or before the row's index nothing can
        // be walked, while past it the sibling search ends one index sooner.
        if (!FitsInt32(lValue)) {
            if (k <= aRow.Index) return lDetail;
            lEnd = k - 1;
            break;
        }
        lList.Add(static_cast<int32_t>(lValue));
    }
    TBalanceStep lStep;
    const TBalanceRecord& lRecord = lStep.Run(lList, static_cast<int32_t>(aRow.Index));
    lDetail.GreedyUpper = PanOf(lRecord.Upper, lRecord.UpperValue);
    lDetail.GreedyLower = PanOf(lRecord.Lower, lRecord.LowerValue);
    lDetail.HasGreedy = true;
    lDetail.PureFlow.assign(lRecord.ReverseFlow);

    // Later indexes whose pure flow begins with this one's.
    lDetail.SearchedThrough = aRow.Index;
    for (uint64_t j = aRow.Index + 1; j <= lEnd && lDetail.Siblings.size() < kDetailSiblings &&
                                      lDetail.Siblings.size() < aRow.Siblings;
         ++j) {
        if (aStop.stop_requested()) break;
        const TBalanceRecord& lLater = lStep.Run(lList, static_cast<int32_t>(j));
        // A sibling's reverse flow begins with this row's whole flow: flow "^v" matches "^v^" but
        // not "v^v".
        if (lLater.ReverseFlow.substr(0, lDetail.PureFlow.size()) == lDetail.PureFlow) {
            lDetail.Siblings.push_back(lLater.Prime);
        }
        lDetail.SearchedThrough = j;
    }
    // Fewer found than could be shown means the range, the work budget or a stop ended the search:
    // a row with 3 siblings and 2 found is cut.
    lDetail.SearchCut = lDetail.Siblings.size() < std::min<uint64_t>(kDetailSiblings, aRow.Siblings);
    return lDetail;
}

}  // namespace quillomar::surveywin
