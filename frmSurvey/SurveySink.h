// Where the rows of a running survey go: the charts' data, filled from the
// survey's thread and read from one other (the window's) under a lock held
// for a batch of rows or a bounded copy. The rows themselves are not kept:
// the table reads them back from the survey's row source (see TRowPages),
// up to the rows the survey has made final.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "ChartData.h"
#include "PatternPicture.h"
#include "RowPages.h"
#include "Survey.h"

namespace quillomar::surveywin {

// The entry at index 0 of a range, which no row carries: the pattern
// picture starts there. Empty when the range has none.
std::optional<int32_t> FirstValue(const survey::TRange& aRange);

// A row read back; returns false to stop.
using TRowVisitor = std::function<bool(const survey::TRow&)>;

class TSurveySink {
public:
    // aPatternRows: K, the rows of the pattern picture.
    explicit TSurveySink(int aPatternRows, size_t aMaxBuckets = 2048);

    // The survey's side. Begin comes first, with the entry at index 0.
    void Begin(std::optional<int32_t> aFirstValue);
    // The index the sibling counts run to, when known before the first row
    // (see TChartData::SetSiblingsThrough).
    void SetSiblingsThrough(uint64_t aThrough);
    void Add(std::span<const survey::TRow> aRows);
    // Where the rows are read back from, once the survey can compute them.
    void SetRowSource(std::shared_ptr<const survey::TRowSource> aSource);
    // After the last row, when the sibling counts turned out to run to
    // another index than the one the rows were taken in with: the charts'
    // data is made again from the rows kept.
    void SetFinalSiblingsThrough(uint64_t aThrough);
    // After the last row of a survey that was not stopped: the streams of
    // the rows 1 … aThrough sampled from the row source into the charts'
    // data (none without a source, or when a stop comes).
    void BuildStreams(uint64_t aThrough, std::stop_token aStop);
    // After the last row: everything readable, the pattern built.
    void Finish();

    // The window's side.
    TChartData Charts() const;
    std::shared_ptr<const TPatternPicture> Pattern() const;
    // The rows the survey has made final, 1 … Rows() by index.
    uint64_t Rows() const;
    // Positions aFirst … aFirst + aCount - 1 of them (0 is index 1), clipped.
    std::vector<survey::TRow> Read(uint64_t aFirst, uint64_t aCount) const;
    std::optional<uint64_t> Find(int64_t aPrime) const;
    // Positions aFirst … aEnd - 1 (clipped to Rows()) in index order,
    // computed again on every core.
    void ForEach(uint64_t aFirst, uint64_t aEnd, const TRowVisitor& aVisit) const;
    // The entry at index 0, which no row carries.
    std::optional<int32_t> FirstValue() const;

private:
    void BuildPatternOnce();

    mutable std::mutex fMutex;
    TRowPages fPages;
    std::shared_ptr<const survey::TRowSource> fSource;  // under fMutex
    std::atomic<uint64_t> fRows{0};
    size_t fMaxBuckets;
    TChartData fCharts;
    int fPatternRows;
    std::vector<int32_t> fPatternValues;  // index 0 .. K; touched by the survey's side only
    bool fPatternBuilt = true;  // until Begin is given a first value
    std::shared_ptr<const TPatternPicture> fPattern;
    std::optional<int32_t> fFirstValue;  // set by Begin, before the window reads it
};


}  // namespace quillomar::surveywin
