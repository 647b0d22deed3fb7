// What rank 0 and the other ranks say to each other during a survey.
//
// Rank 0 sends a job (the range); every rank finds the values and answers
// Ready with its thread count. Rank 0 then hands out tasks, a chunk's first
// pass or a chunk's rows (with the boundaries the rows start from), and
// each rank answers every task with its result, or with Failed. A job ends
// with Stop, the session with End, which a rank answers with Bye once its
// sends are through. A rank that takes a stop signal says Signalled (the
// signal, a 32-bit number) and drops its job: rank 0 stops the survey as if
// the signal had come to it. Every message but End, Bye and Signalled begins
// with the job's number, so that a late message of a stopped job is told
// apart.
#pragma once

#include <cstdint>

namespace quillomar::mpi {

enum TTag : int {
    // rank 0 → rank r
    kJob = 1,
    kTask = 2,
    kStop = 3,
    kEnd = 4,
    // rank r → rank 0
    kReady = 11,
    kResult = 12,
    kFailed = 13,
    kBye = 14,
    kSignalled = 15,
};

enum class TPhase : uint8_t { Steps = 1, Rows = 2 };

}  // namespace quillomar::mpi
