// The survey's work on a rank other than 0: the jobs rank 0 sends, served
// until it says End (see Protocol.h). A SIGTERM drops the job at hand; the
// rank still waits for End.
#pragma once

namespace quillomar::mpi {

class TTerminateSignal;

void ServeSurveys(int aRank, TTerminateSignal& aTerminate);

}  // namespace quillomar::mpi
