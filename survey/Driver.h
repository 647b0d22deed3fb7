// The run of a survey's phases, shared by every runner of its chunks (the
// threads of one process, the ranks of an MPI job: they differ only in how
// the chunks are handed out): the values counted, the setup, the first
// pass, the join and the rows, with the progress reports, the one estimate
// of the share done and the time left, the checkpoint's cadence and the
// stops.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

#include "Setup.h"
#include "Survey.h"
#include "Tally.h"
#include "Values.h"

namespace quillomar::survey {

class TSurveyDriver : protected TSurveySetup {
public:
    TSurveyDriver(const TSurveyDriver&) = delete;
    TSurveyDriver& operator=(const TSurveyDriver&) = delete;

    // The survey as Survey gives it (Survey.h).
    TSummary Run();

protected:
    using TClock = std::chrono::steady_clock;

    TSurveyDriver(const TRange& aRange, const TCallbacks& aCallbacks, std::stop_token aStop);
    ~TSurveyDriver() = default;

    // ---- what a runner does ---------------------------------------------

    // The range's values (CountingProgress on the way); nullptr when a
    // stop came while they were counted. A runner that counts them itself
    // takes fCounting as counted already, adds to it and calls KeepCounting
    // as it grows.
    virtual std::shared_ptr<TValues> CountValues() = 0;
    // Once the chunks are laid out (SetUp done).
    virtual void Prepared() {}
    // The first pass of the chunks aTodo (those the checkpoint lacks, the
    // last chunk first), each record to Record, with Tick between. Returns
    // when every record is in or a stop came.
    virtual void StepChunks(const std::vector<uint64_t>& aTodo) = 0;
    // Once fBoundaries is joined.
    virtual void Joined() {}
    // The rows of chunks aFirst … fRowChunkEnd - 1 in order: each chunk's
    // rows to the Row callback, then its tally to ChunkRowsDone, with Tick
    // between. Returns the end of the chunks handed out.
    virtual uint64_t RowChunks(uint64_t aFirst) = 0;

    // ---- what the runner calls ----------------------------------------------

    void CountingProgress(uint64_t aDone, uint64_t aTotal);
    // The first pass's clock starts (a runner that waits for its helpers
    // before the first chunk starts it then; else it starts with the pass).
    void StepsBegin() { fStepsStart = TClock::now(); }
    // Chunk k's record, unless it is known already.
    void Record(uint64_t k, TChunkRecord aRecord);
    // The records known.
    uint64_t Recorded() const noexcept { return fRecorded; }
    // Chunk k's rows were handed out: its tally goes into the summary's
    // and, with the chunk, into the checkpoint.
    void ChunkRowsDone(uint64_t k, const TTally& aTally);
    // Between events: the estimate, a progress report and a checkpoint
    // when due (its errors pass on).
    void Tick();
    // The checkpoint now (aForce) or when due; nothing without one.
    void Save(bool aForce);

    const TRange& fRange;
    const TCallbacks& fCallbacks;
    const std::stop_token fStop;
    unsigned fThreads = 1;  // asked for, 0 taken as every core
    std::shared_ptr<TValues> fValues;
    std::vector<TBoundary> fBoundaries;

private:
    void Go(TSummary& s);
    void Stopped(TSummary& s);
    void Estimate();
    void Report(bool aForce);

    TStatus fStatus;
    TTally fTally;
    uint64_t fRecorded = 0;
    TClock::time_point fLastReport{}, fStepsStart{}, fRowsStart{};
    uint64_t fFirstIndexesTotal = 0, fFirstIndexesDone = 0, fRowsIndexesTotal = 0, fRowsIndexesDone = 0;
    uint64_t fRowsIndexesResumed = 0;  // of fRowsIndexesDone, taken from the checkpoint
    double fFirstRate = 0;             // indexes a second of the first pass, once measured
    double fRowsCost = 1.6;            // a chunk's rows against its first pass, until measured
    double fCountingShare = 0.02;      // the share of the work counting the values stands for
};

}  // namespace quillomar::survey
