// The survey shared by the ranks of an MPI job, as rank 0 runs it: the
// contract of survey::Survey (rows in index order to the Row callback,
// progress, stop, checkpoint), with every rank's threads taking chunks of
// the first pass and of the rows. The other ranks serve it (Worker.h).
#pragma once

#include <cstdint>
#include <stop_token>

#include "Mpi.h"
#include "Survey.h"

namespace quillomar::mpi {

class TMpiSurvey {
public:
    // Rank 0 of aRanks ranks in MPI_COMM_WORLD.
    explicit TMpiSurvey(int aRanks);
    // Ends the other ranks when End was not called.
    ~TMpiSurvey();
    TMpiSurvey(const TMpiSurvey&) = delete;
    TMpiSurvey& operator=(const TMpiSurvey&) = delete;

    // As survey::Survey, but for rows on demand: the RowSource callback is
    // not called. A rank that fails ends the survey with an error naming
    // the rank and what failed.
    survey::TSummary Run(const survey::TRange& aRange, const survey::TCallbacks& aCallbacks, std::stop_token aStop);

    // Every other rank leaves ServeSurveys; returns once each has said so.
    void End();

private:
    int fRanks;
    uint64_t fJobs = 0;
    TOutbox fOutbox;
    bool fEnded = false;
};

}  // namespace quillomar::mpi
