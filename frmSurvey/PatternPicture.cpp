/*
 * Fills the pattern picture from a list: the values go into a TPrimeList, and for each index from
 * 1 up a TBalanceStep run yields a reversed flow whose characters fill that index's row.
 */
#include "PatternPicture.h"

#include "BalanceStep.h"
#include "PrimeList.h"

namespace quillomar::surveywin {

TPatternPicture::TPatternPicture(const std::vector<int32_t>& aValues) {
    if (aValues.size() < 2) return;
    TPrimeList lList;
    for (int32_t lValue : aValues) lList.Add(lValue);
    fRows = lList.Count() - 1;
    fColumns = lList.Count();
    fCells.assign(static_cast<size_t>(fRows) * static_cast<size_t>(fColumns), Empty);
    fValues = aValues;
    TBalanceStep lStep;
    for (int32_t lIndex = 1; lIndex < lList.Count(); ++lIndex) {
        const TBalanceRecord& r = lStep.Run(lList, lIndex);
        // The reversed flow is the pure flow: its first character is index 0.
        for (int32_t c = 0; c <= lIndex; ++c) {
            // Any character other than '^' counts as Down; cells past column lIndex stay Empty.
            fCells[Offset(lIndex - 1, c)] = r.ReverseFlow[static_cast<size_t>(c)] == '^' ? Up : Down;
        }
    }
}

}  // namespace quillomar::surveywin
