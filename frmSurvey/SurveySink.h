// Where the rows of a running survey go: the row store and the charts' data,
// filled from the survey's thread and read from one other (the window's).
// The charts' data is shared under a lock held for a batch of rows or a
// bounded copy; the row store's writer needs none (see TRowStore), so a
// slow disk never holds up the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ChartData.h"
#include "PatternPicture.h"
#include "RowStore.h"
#include "Survey.h"

namespace quillomar::surveywin {

// The entry at index 0 of a range, which no row carries: the pattern
// picture starts there. Empty when the range has none.
std::optional<int32_t> FirstValue(const survey::TRange& aRange);

class TSurveySink {
public:
    // aPatternRows: K, the rows of the pattern picture.
    explicit TSurveySink(int aPatternRows, size_t aMaxBuckets = 2048, const std::string& aTemporaryDirectory = {});

    // The survey's side. Begin comes first, with the entry at index 0.
    void Begin(std::optional<int32_t> aFirstValue);
    // The index the sibling counts run to, when known before the first row
    // (see TChartData::SetSiblingsThrough).
    void SetSiblingsThrough(uint64_t aThrough);
    void Add(std::span<const survey::TRow> aRows);
    // After the last row, when the sibling counts turned out to run to
    // another index than the one the rows were taken in with: the charts'
    // data is made again from the rows kept.
    void SetFinalSiblingsThrough(uint64_t aThrough);
    // After the last row: everything readable, the pattern built.
    void Finish();

    // The window's side.
    TChartData Charts() const;
    std::shared_ptr<const TPatternPicture> Pattern() const;
    uint64_t Rows() const;
    bool Ascending() const;
    std::vector<survey::TRow> Read(uint64_t aFirst, uint64_t aCount) const;
    std::optional<uint64_t> Find(int64_t aPrime) const;
    // The entry at index 0, which no row carries.
    std::optional<int32_t> FirstValue() const;

private:
    void BuildPatternOnce();

    mutable std::mutex fMutex;
    // The row store takes one reader at a time: the table, an export and
    // the rebuild of the charts' data take turns.
    mutable std::mutex fReadMutex;
    mutable TRowStore fStore;
    size_t fMaxBuckets;
    TChartData fCharts;
    int fPatternRows;
    std::vector<int32_t> fPatternValues;  // index 0 .. K; touched by the survey's side only
    bool fPatternBuilt = true;  // until Begin is given a first value
    std::shared_ptr<const TPatternPicture> fPattern;
    std::optional<int32_t> fFirstValue;  // set by Begin, before the window reads it
};

// Where the rows of a survey are read back from, in index order from
// position aFirst (0 = index 1) to aEnd: today the window's own row file;
// the survey's rows on demand may take its place. aVisit returns false to
// stop; so does a stop request.
using TRowVisitor = std::function<bool(const survey::TRow&)>;
void ForEachRow(const TSurveySink& aSink, uint64_t aFirst, uint64_t aEnd, const TRowVisitor& aVisit);

}  // namespace quillomar::surveywin
