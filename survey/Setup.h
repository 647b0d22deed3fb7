// What a survey sets out to do once its values are known, shared by every
// runner of the chunks (one process, or ranks): the chunk layout, the rows
// asked for and the progress a checkpoint holds.
#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "Checkpoint.h"
#include "Chunks.h"
#include "Survey.h"
#include "Tally.h"
#include "Values.h"

namespace quillomar::survey {

// The rows of a count stopped while its values were counted: known from the
// range alone (0 for the other ranges, and for the row of one value).
uint64_t RowsOfACountStoppedEarly(const TRange& aRange);

class TSurveySetup {
protected:
    // Lays out the chunks of aValues, the rows aRange asks for (ENotInRange
    // when its At is not one of the values) and reads aRange's checkpoint
    // when there is one (ECheckpoint when it is not this survey's). The
    // rows already final are taken from it only when no rows are to be
    // handed out (aRowsStreamed false). Sets s.Total, s.HasOptimum and
    // s.SiblingsThrough.
    void SetUp(const TRange& aRange, const TValues& aValues, bool aRowsStreamed, TSummary& s);

    // The boundaries from the records of every chunk (all done), as Join
    // gives them; the records' memory goes. Empty when a stop came.
    std::vector<TBoundary> JoinRecords(const TValues& aValues, uint64_t& aUnforeseen, std::stop_token aStop);

    // The first chunk whose rows are still to be made: after the chunks the
    // checkpoint has the rows of (their tally into aTally, their indexes
    // added to aIndexesDone), else the first chunk asked for.
    uint64_t ResumeRows(TTally& aTally, uint64_t& aIndexesDone);

    // The summary of the rows made, from their tally.
    void FillSummary(const TTally& aTally, TSummary& s) const {
        aTally.Fill(s);
        // The normalised equals ratio sums over every value up to the largest equals.
        if (fFirstRow > 1) s.NormalisedEquals = -1;
    }

    TPlan fPlan;
    uint64_t fFirstRow = 1, fLastRow = 0;
    // The chunks whose rows are asked for.
    uint64_t fRowChunkFirst = 0, fRowChunkEnd = 0;
    TCheckpoint fCheckpoint;
};

}  // namespace quillomar::survey
