/*
 * Serves a survey's rows from a shared TRowSource, keeping four stretches of kStretchRows rows in
 * a least-recently-used cache. Read and Find hold the mutex throughout, and Read gathers its rows
 * stretch by stretch through StretchAt. ForEach copies the source pointer under the lock and
 * streams rows uncached. SetSource empties the cache, so no stretch of an earlier source is
 * served.
 */
#include "RowPages.h"

#include <algorithm>
#include <stop_token>

namespace quillomar::surveywin {

void TRowPages::SetSource(std::shared_ptr<const survey::TRowSource> aSource) {
    std::lock_guard lLock(fMutex);
    fSource = std::move(aSource);
    for (TStretch& s : fCache) s = TStretch();
}

bool TRowPages::HasSource() const {
    std::lock_guard lLock(fMutex);
    return static_cast<bool>(fSource);
}

const TRowPages::TStretch& TRowPages::StretchAt(uint64_t aPosition) const {
    // Stretches start at multiples of kStretchRows: position 40000 lies in the stretch from 32768.
    // Read calls this with fMutex held.
    const uint64_t lFirst = aPosition / kStretchRows * kStretchRows;
    ++fUseClock;
    for (TStretch& s : fCache) {
        if (s.First == lFirst) {
            s.LastUse = fUseClock;
            return s;
        }
    }
    // On a miss the least recently used slot is refilled; unused slots have LastUse 0 and go
    // first.
    TStretch& lOldest = *std::min_element(fCache.begin(), fCache.end(),
                                          [](const TStretch& a, const TStretch& b) { return a.LastUse < b.LastUse; });
    lOldest = TStretch();
    lOldest.Rows.reserve(kStretchRows);
    // Positions are indexes less one. The window's own thread waits for a
    // stretch; one helper thread keeps the survey's other cores for a
    // survey that may be running.
    fSource->Rows(
        lFirst + 1, lFirst + kStretchRows, [&](const survey::TRow& aRow) { lOldest.Rows.push_back(aRow); }, {}, 1);
    lOldest.First = lFirst;
    lOldest.LastUse = fUseClock;
    return lOldest;
}

std::vector<survey::TRow> TRowPages::Read(uint64_t aFirst, uint64_t aCount) const {
    std::lock_guard lLock(fMutex);
    std::vector<survey::TRow> lRows;
    if (!fSource) return lRows;
    const uint64_t lHas = fSource->Last();
    // Last() is the last index, which equals the count of positions: with 100 rows, aFirst 90 and
    // aCount 50 give positions 90 to 99.
    const uint64_t lEnd = aFirst >= lHas ? aFirst : aFirst + std::min(aCount, lHas - aFirst);
    lRows.reserve(static_cast<size_t>(lEnd - aFirst));
    for (uint64_t lAt = aFirst; lAt < lEnd;) {
        const TStretch& s = StretchAt(lAt);
        // A stretch that came back short, at the source's end, ends the read.
        if (lAt - s.First >= s.Rows.size()) break;
        const auto lFrom = s.Rows.begin() + static_cast<std::ptrdiff_t>(lAt - s.First);
        const auto lTo = s.Rows.begin() + static_cast<std::ptrdiff_t>(std::min<uint64_t>(lEnd - s.First, s.Rows.size()));
        lRows.insert(lRows.end(), lFrom, lTo);
        lAt = s.First + static_cast<uint64_t>(lTo - s.Rows.begin());
    }
    return lRows;
}

std::optional<uint64_t> TRowPages::Find(int64_t aValue) const {
    std::lock_guard lLock(fMutex);
    if (!fSource) return std::nullopt;
    const int64_t lIndex = fSource->IndexOf(aValue);
    // A position is the index less one, so an index below 1 has none.
    if (lIndex < 1) return std::nullopt;
    return static_cast<uint64_t>(lIndex - 1);
}

bool TRowPages::ForEach(uint64_t aFirst, uint64_t aEnd, const std::function<bool(const survey::TRow&)>& aVisit) const {
    std::shared_ptr<const survey::TRowSource> lSource;
    {
        std::lock_guard lLock(fMutex);
        lSource = fSource;
    }
    // Without the lock: the table reads its pages meanwhile.
    if (!lSource || aFirst >= aEnd) return static_cast<bool>(lSource);
    std::stop_source lStop;
    // Positions aFirst to aEnd − 1 are indexes aFirst + 1 to aEnd, and the 0, unlike StretchAt's
    // 1, lets the source use every core. Once aVisit returns false the stop is requested and rows
    // still arriving are not visited.
    const bool lWhole = lSource->Rows(
        aFirst + 1, aEnd,
        [&](const survey::TRow& aRow) {
            if (!lStop.stop_requested() && !aVisit(aRow)) lStop.request_stop();
        },
        lStop.get_token(), 0);
    return lWhole && !lStop.stop_requested();
}

}  // namespace quillomar::surveywin
