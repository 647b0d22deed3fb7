/*
 * Arms this rank, from QUILLOMAR_MPI_TEST_FAULT, either to kill itself after a chunk of one phase
 * or to throw bad_alloc.
 */
#include "TestFault.h"

#include <csignal>
#include <cstdlib>
#include <new>
#include <string>

namespace quillomar::mpi {

TTestFault::TTestFault(int aRank) {
    const char* lValue = std::getenv("QUILLOMAR_MPI_TEST_FAULT");
    if (!lValue) return;
    const std::string s(lValue);
    // The value must match exactly: on rank 2, "2:kill-rows" arms it, and any other value leaves
    // it unarmed.
    const std::string lRank = std::to_string(aRank) + ":";
    if (s == lRank + "kill-steps") {
        fKill = true;
        fPhase = TPhase::Steps;
    } else if (s == lRank + "kill-rows") {
        fKill = true;
        fPhase = TPhase::Rows;
    } else if (s == lRank + "fail") {
        fFail = true;
    }
}

void TTestFault::Kill() {
    std::raise(SIGKILL);
    std::abort();
}

void TTestFault::Fail() const {
    if (fFail) throw std::bad_alloc();
}

}  // namespace quillomar::mpi
