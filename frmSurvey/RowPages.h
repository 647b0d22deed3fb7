// The rows of a survey read back on demand: the survey's row source computes
// any stretch of rows again from what the survey keeps (its boundary
// histograms), so no row is stored anywhere. The last few stretches are
// cached: paging through the table, a row's detail and a jump each cost at
// most one computation of a stretch.
//
// The source is set from the survey's thread once its rows can be computed;
// reads come from any thread, one at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Survey.h"

namespace quillomar::surveywin {

class TRowPages {
public:
    static constexpr uint64_t kStretchRows = 16384;

    void SetSource(std::shared_ptr<const survey::TRowSource> aSource);
    bool HasSource() const;

    // The rows at positions aFirst … aFirst + aCount - 1 (position 0 is
    // index 1), clipped to the rows the source has; none without a source.
    std::vector<survey::TRow> Read(uint64_t aFirst, uint64_t aCount) const;
    // The position of the first row of aValue; empty when no row has it
    // (the entry at index 0 has no row).
    std::optional<uint64_t> Find(int64_t aValue) const;
    // Every row from position aFirst to aEnd (clipped) in order, computed on
    // every core and not cached: for an export. aVisit returns false to
    // stop. False when there was no source or a stop came before the end.
    bool ForEach(uint64_t aFirst, uint64_t aEnd, const std::function<bool(const survey::TRow&)>& aVisit) const;

private:
    struct TStretch {
        uint64_t First = UINT64_MAX;  // position of Rows[0]
        uint64_t LastUse = 0;
        std::vector<survey::TRow> Rows;
    };
    const TStretch& StretchAt(uint64_t aPosition) const;

    mutable std::mutex fMutex;
    std::shared_ptr<const survey::TRowSource> fSource;
    mutable std::array<TStretch, 4> fCache;
    mutable uint64_t fUseClock = 0;
};

}  // namespace quillomar::surveywin
