/*
 * Collects a survey's rows into chart data and a pattern picture on the survey's thread, while the
 * window reads copies under fMutex. Add folds a batch into fCharts under the lock. It then
 * publishes the new row count with release order, and Read, Find and ForEach cap themselves to
 * that count. The pattern values are gathered without the lock, because only the survey's side
 * touches them; once index 0 through K are held, the picture is built once and its pointer is
 * swapped in. Calls come in this order: Begin, then SetSiblingsThrough, Add and SetRowSource, then
 * SetFinalSiblingsThrough, BuildStreams and Finish.
 */
#include "SurveySink.h"

#include <algorithm>
#include <limits>

namespace quillomar::surveywin {

std::optional<int32_t> FirstValue(const survey::TRange& aRange) {
    switch (aRange.Kind) {
        case survey::TRange::TKind::Count:
            // Count and Below ranges start at 2; a Below range needs a bound above 2 to contain
            // it.
            if (aRange.Count >= 1) return 2;
            break;
        case survey::TRange::TKind::Below:
            if (aRange.Below > 2) return 2;
            break;
        case survey::TRange::TKind::List:
            if (!aRange.List.empty()) return aRange.List.front();
            break;
    }
    return std::nullopt;
}

TSurveySink::TSurveySink(int aPatternRows, size_t aMaxBuckets)
    : fMaxBuckets(aMaxBuckets), fCharts(aMaxBuckets), fPatternRows(aPatternRows < 0 ? 0 : aPatternRows),
      fPattern(std::make_shared<TPatternPicture>()) {}

void TSurveySink::Begin(std::optional<int32_t> aFirstValue) {
    {
        std::lock_guard lLock(fMutex);
        fFirstValue = aFirstValue;
    }
    fPatternValues.clear();
    // Values are collected only with a first value and K > 0; otherwise the flag stays true and
    // fPattern keeps the empty picture from the constructor.
    fPatternBuilt = !(aFirstValue && fPatternRows > 0);
    if (!fPatternBuilt) {
        // K + 1 values: index 0 plus K rows.
        fPatternValues.reserve(static_cast<size_t>(fPatternRows) + 1);
        fPatternValues.push_back(*aFirstValue);
    }
}

void TSurveySink::SetSiblingsThrough(uint64_t aThrough) {
    std::lock_guard lLock(fMutex);
    fCharts.SetSiblingsThrough(aThrough);
}

void TSurveySink::SetFinalSiblingsThrough(uint64_t aThrough) {
    {
        std::lock_guard lLock(fMutex);
        // When the count is unchanged, the charts built so far stand as they are.
        if (fCharts.SiblingsThrough() == aThrough) return;
    }
    TChartData lCharts(fMaxBuckets);
    lCharts.SetSiblingsThrough(aThrough);
    // The rebuild runs outside the lock, so the window keeps reading the old charts until the move
    // below.
    ForEach(0, Rows(), [&](const survey::TRow& aRow) {
        lCharts.Add(aRow);
        return true;
    });
    std::lock_guard lLock(fMutex);
    fCharts = std::move(lCharts);
}

void TSurveySink::Add(std::span<const survey::TRow> aRows) {
    {
        std::lock_guard lLock(fMutex);
        for (const survey::TRow& lRow : aRows) fCharts.Add(lRow);
    }
    // The count rises only after the charts hold these rows.
    fRows.fetch_add(aRows.size(), std::memory_order_release);
    if (fPatternBuilt) return;
    for (const survey::TRow& lRow : aRows) {
        // Stops once the K + 1 values are held.
        if (fPatternValues.size() > static_cast<size_t>(fPatternRows)) break;
        // An entry that 32 bits do not hold cannot be a list value; the
        // picture ends before it.
        if (lRow.Prime < std::numeric_limits<int32_t>::min() || lRow.Prime > std::numeric_limits<int32_t>::max()) {
            // For example, index 0 plus three values held gives size 4, so K becomes 3; size 4 > 3
            // then builds the picture from those four.
            fPatternRows = static_cast<int>(fPatternValues.size()) - 1;
            break;
        }
        fPatternValues.push_back(static_cast<int32_t>(lRow.Prime));
    }
    if (fPatternValues.size() > static_cast<size_t>(fPatternRows)) BuildPatternOnce();
}

void TSurveySink::BuildPatternOnce() {
    if (fPatternBuilt) return;
    fPatternBuilt = true;
    // The picture is built before the lock is taken; only the pointer swap happens under it.
    auto lPicture = std::make_shared<const TPatternPicture>(fPatternValues);
    // Frees the buffer, which is no longer needed.
    fPatternValues = {};
    std::lock_guard lLock(fMutex);
    fPattern = std::move(lPicture);
}

void TSurveySink::SetRowSource(std::shared_ptr<const survey::TRowSource> aSource) {
    {
        std::lock_guard lLock(fMutex);
        fSource = aSource;
    }
    fPages.SetSource(std::move(aSource));
}

void TSurveySink::BuildStreams(uint64_t aThrough, std::stop_token aStop) {
    std::shared_ptr<const survey::TRowSource> lSource;
    {
        std::lock_guard lLock(fMutex);
        lSource = fSource;
    }
    // With no source or aThrough 0, the charts get no streams.
    if (!lSource || aThrough == 0) return;
    std::vector<TStreamPoint> lStreams = SampleStreams(*lSource, aThrough, aStop);
    std::lock_guard lLock(fMutex);
    fCharts.SetStreams(std::move(lStreams));
}

void TSurveySink::Finish() {
    BuildPatternOnce();
}

TChartData TSurveySink::Charts() const {
    std::lock_guard lLock(fMutex);
    // A copy, so the window uses it without holding the lock.
    return fCharts;
}

std::shared_ptr<const TPatternPicture> TSurveySink::Pattern() const {
    std::lock_guard lLock(fMutex);
    return fPattern;
}

uint64_t TSurveySink::Rows() const {
    return fRows.load(std::memory_order_acquire);
}

std::vector<survey::TRow> TSurveySink::Read(uint64_t aFirst, uint64_t aCount) const {
    const uint64_t lRows = Rows();
    if (aFirst >= lRows) return {};
    // With Rows() = 10, Read(8, 5) asks for min(5, 2) = 2 rows: positions 8 and 9.
    return fPages.Read(aFirst, std::min(aCount, lRows - aFirst));
}

std::optional<uint64_t> TSurveySink::Find(int64_t aPrime) const {
    const std::optional<uint64_t> lPosition = fPages.Find(aPrime);
    // A position that is not final yet is reported as not found.
    if (lPosition && *lPosition >= Rows()) return std::nullopt;
    return lPosition;
}

void TSurveySink::ForEach(uint64_t aFirst, uint64_t aEnd, const TRowVisitor& aVisit) const {
    fPages.ForEach(aFirst, std::min(aEnd, Rows()), aVisit);
}

std::optional<int32_t> TSurveySink::FirstValue() const {
    std::lock_guard lLock(fMutex);
    return fFirstValue;
}

}  // namespace quillomar::surveywin
