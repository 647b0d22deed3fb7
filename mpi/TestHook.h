// A hook for the tests of a rank that dies: with QUILLOMAR_MPI_TEST_KILL
// set to "RANK:steps" or "RANK:rows", rank RANK raises SIGKILL on itself
// once it is through its first chunk of that phase (rank 0: once that
// chunk is handed out and, with a checkpoint, saved).
#pragma once

#include "Protocol.h"

namespace quillomar::mpi {

class TTestKill {
public:
    explicit TTestKill(int aRank);
    // True when the rank is to die after a chunk of aPhase.
    bool Armed(TPhase aPhase) const noexcept { return fArmed && aPhase == fPhase; }
    [[noreturn]] static void Kill();

private:
    bool fArmed = false;
    TPhase fPhase = TPhase::Steps;
};

}  // namespace quillomar::mpi
