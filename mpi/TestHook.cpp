/*
 * Arms this rank's self-kill from QUILLOMAR_MPI_TEST_KILL: only an exact value such as "3:rows" on
 * rank 3 arms it.
 */
#include "TestHook.h"

#include <csignal>
#include <cstdlib>
#include <string>

namespace quillomar::mpi {

TTestKill::TTestKill(int aRank) {
    const char* lValue = std::getenv("QUILLOMAR_MPI_TEST_KILL");
    if (!lValue) return;
    const std::string s(lValue);
    const std::string lRank = std::to_string(aRank);
    if (s == lRank + ":steps") {
        fArmed = true;
        fPhase = TPhase::Steps;
    } else if (s == lRank + ":rows") {
        fArmed = true;
        fPhase = TPhase::Rows;
    }
}

void TTestKill::Kill() {
    // SIGKILL cannot be caught, so the rank ends with no cleanup.
    std::raise(SIGKILL);
    std::abort();
}

}  // namespace quillomar::mpi
