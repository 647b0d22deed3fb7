// A hook for the tests of a rank that dies or fails: with
// QUILLOMAR_MPI_TEST_FAULT set to "RANK:kill-steps" or "RANK:kill-rows",
// rank RANK raises SIGKILL on itself once it is through its first chunk of
// that phase (rank 0: once that chunk is handed out and, with a
// checkpoint, saved); with "RANK:fail", rank RANK (not 0) fails its first
// chunk as if out of memory.
#pragma once

#include "Protocol.h"

namespace quillomar::mpi {

class TTestFault {
public:
    explicit TTestFault(int aRank);
    // The rank is to die after a chunk of aPhase.
    bool Kills(TPhase aPhase) const noexcept { return fKill && aPhase == fPhase; }
    [[noreturn]] static void Kill();
    // Throws std::bad_alloc when the rank is to fail.
    void Fail() const;

private:
    bool fKill = false;
    bool fFail = false;
    TPhase fPhase = TPhase::Steps;
};

}  // namespace quillomar::mpi
