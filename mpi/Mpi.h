// Open MPI through a few calls: the session, messages of bytes taken when
// they have arrived and sent without blocking, failures as exceptions.
//
// Nothing here blocks inside MPI: a blocking MPI call spins a core while it
// waits, a core the survey's threads need. The caller waits on its own
// events and looks for messages every kPoll.
#pragma once

#include <mpi.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Errors.h"

namespace quillomar::mpi {

inline constexpr std::chrono::milliseconds kPoll{1};

// An MPI call that failed; the message names the call and MPI's reason.
struct EMpi : Exception {
    explicit EMpi(const std::string& aMessage) : Exception(aMessage, TErrorKind::Internal) {}
};

// Throws EMpi when aCode is not MPI_SUCCESS.
void Check(int aCode, const char* aCall);

// MPI initialised (only the thread that created the session calls MPI)
// and finalised; failures of calls on MPI_COMM_WORLD are returned, not
// fatal.
class TSession {
public:
    TSession(int& argc, char**& argv);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    int Rank() const noexcept { return fRank; }
    int Size() const noexcept { return fSize; }

private:
    int fRank = 0;
    int fSize = 1;
};

struct TMessage {
    int Source = 0;
    int Tag = 0;
    std::vector<unsigned char> Bytes;
};

// The next message from aSource (MPI_ANY_SOURCE: from any rank), when one
// has arrived.
std::optional<TMessage> TryReceive(int aSource);

// Sends under way. The bytes are kept until their send completes.
class TOutbox {
public:
    TOutbox() = default;
    // Waits for the sends under way.
    ~TOutbox();
    TOutbox(const TOutbox&) = delete;
    TOutbox& operator=(const TOutbox&) = delete;

    void Send(int aRank, int aTag, std::vector<unsigned char> aBytes);
    // Completes what has completed; true when nothing is under way.
    bool Progress();
    // Waits, looking every kPoll, until nothing is under way.
    void Flush();

private:
    struct TPending {
        MPI_Request Request = MPI_REQUEST_NULL;
        std::vector<unsigned char> Bytes;
    };
    std::vector<std::unique_ptr<TPending>> fPending;
};

}  // namespace quillomar::mpi
