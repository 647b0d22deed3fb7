// What a survey sets out to do once its values are known, shared by every
// runner of the chunks (one process, or ranks): the chunk layout, the rows
// asked for and the progress a checkpoint holds.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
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
    // Before the values of aRange are counted: what its checkpoint, when it
    // has one, has counted of them (into fCounting). Throws ECheckpoint,
    // before any work, when the file is not this survey's, or cannot be
    // written.
    void ReadCounting(const TRange& aRange);

    // While the values are counted: keeps fCounting in the checkpoint, when
    // one is asked for, a save is due (aForce: now) and the file holds no
    // more than a counting. A failure is noted as for KeepCheckpoint.
    void KeepCounting(bool aForce);

    // Lays out the chunks of aValues, the rows aRange asks for (ENotInRange
    // when its At is not one of the values) and reads aRange's checkpoint
    // when there is one (ECheckpoint when it is not this survey's). The
    // rows already final are taken from it only when no rows are to be
    // handed out (aRowsStreamed false). Sets s.Total, s.HasOptimum and
    // s.SiblingsThrough.
    void SetUp(const TRange& aRange, const TValues& aValues, bool aRowsStreamed, TSummary& s);

    // The boundaries from the records of every chunk (all done), as Join
    // gives them; without a checkpoint the records' memory goes. Empty
    // when a stop came.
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

    // Whether the steps' walks seldom meet, from the first pass's records
    // (all done): some chunk's own steps leave it in more states than a
    // sixteenth of its steps, and more than 1024. The rows of such a survey
    // cost far more than its first pass, and its time grows with the square
    // of the indexes per chunk.
    bool WalksApart() const;

    // Writes the checkpoint when one is asked for, a save is due (every
    // CheckpointEvery seconds; aForce: now) and it would hold more than the
    // file does: a completed checkpoint is only read. The rows' tally of
    // another slice than the file's is written only over no tally or one
    // of a slice for the whole range, so a query never costs the file its
    // summary. A failure does not stop the survey: the file keeps what it
    // held, the next save tries again, CheckpointNote tells.
    void KeepCheckpoint(bool aForce);

    // The last save's failure into s.CheckpointError (empty when it held).
    void CheckpointNote(TSummary& s) const;

    // An error that the checkpoint's records made: as ECheckpoint naming
    // the file when records were read from one, else as it is.
    [[noreturn]] void RecordsFailed(std::exception_ptr aError) const;

    TPlan fPlan;
    // The values counted per block (a Count or Below range with a
    // checkpoint), as far as done.
    TCounting fCounting;
    uint64_t fFirstRow = 1, fLastRow = 0;
    // The chunks whose rows are asked for.
    uint64_t fRowChunkFirst = 0, fRowChunkEnd = 0;
    TCheckpoint fCheckpoint;

private:
    // The rows' part of a checkpoint (TCheckpoint's last four fields).
    struct TRowsPart {
        uint64_t FirstRow = 0, LastRow = 0, RowChunks = 0;
        TTally Tally;
    };
    // Whether aRows is this survey's rows' part for the whole range.
    bool Whole(const TRowsPart& aRows) const;
    // The rows' part to write when the run's own has reached aRowChunks.
    bool OwnRowsWritten(uint64_t aRowChunks) const;

    std::string fPath;
    double fEvery = 10;
    std::chrono::steady_clock::time_point fLastSave{};
    // The rows' part the file held, when it was read.
    std::optional<TRowsPart> fStoredRows;
    // What the file holds: chunks with a record, and its rows' part; none
    // when no file was read or written.
    struct TSaved {
        uint64_t Records = 0, FirstRow = 0, LastRow = 0, RowChunks = 0;
        bool operator==(const TSaved&) const = default;
    };
    std::optional<TSaved> fSaved;
    bool fRecordsRead = false;
    // ReadCounting read the file (a Count or Below range with one); what it
    // held beyond a counting is kept for SetUp, which reads it no more.
    bool fReadEarly = false;
    std::optional<TCheckpoint> fEarly;
    // The file held more than a counting when the values were counted.
    bool fMoreThanCounting = false;
    std::string fSaveError;
};

}  // namespace quillomar::survey
