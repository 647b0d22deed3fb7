// The survey's work on a rank other than 0: the jobs rank 0 sends, served
// until it says End (see Protocol.h). A stop signal (StopSignals.h, blocked
// since the program began) is passed on to rank 0, which stops the survey
// as for a signal of its own, and drops the job at hand; the rank still
// waits for End.
#pragma once

namespace quillomar::mpi {

void ServeSurveys(int aRank);

}  // namespace quillomar::mpi
