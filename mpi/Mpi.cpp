/*
 * Wraps the few MPI calls the survey uses so that none of them blocks inside MPI. TSession starts
 * MPI with funneled threading and makes MPI_COMM_WORLD return error codes, which Check turns into
 * EMpi exceptions. TryReceive probes for a message and receives exactly the one it matched.
 * TOutbox keeps each outgoing buffer alive in a heap node until MPI_Test reports that its
 * nonblocking send has finished.
 */
#include "Mpi.h"

#include <climits>
#include <thread>

namespace quillomar::mpi {

void Check(int aCode, const char* aCall) {
    if (aCode == MPI_SUCCESS) return;
    char lText[MPI_MAX_ERROR_STRING];
    int lLength = 0;
    // If MPI cannot describe the code either, the message falls back to the bare number, as in
    // "error 5".
    if (MPI_Error_string(aCode, lText, &lLength) != MPI_SUCCESS) lLength = 0;
    throw EMpi(std::string(aCall) + " failed: " + (lLength > 0 ? std::string(lText, static_cast<size_t>(lLength)) : "error " + std::to_string(aCode)));
}

TSession::TSession(int& argc, char**& argv) {
    int lProvided = 0;
    Check(MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &lProvided), "MPI_Init_thread");
    if (lProvided < MPI_THREAD_FUNNELED) {
        // A constructor that throws never runs its destructor, so MPI is finalised here before the
        // throw.
        MPI_Finalize();
        throw EMpi("MPI_Init_thread failed: this MPI does not allow threads beside the one that calls it");
    }
    // MPI's default handler on MPI_COMM_WORLD aborts on error; with MPI_ERRORS_RETURN the codes
    // come back, and Check can raise them.
    Check(MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN), "MPI_Comm_set_errhandler");
    Check(MPI_Comm_rank(MPI_COMM_WORLD, &fRank), "MPI_Comm_rank");
    Check(MPI_Comm_size(MPI_COMM_WORLD, &fSize), "MPI_Comm_size");
}

TSession::~TSession() { MPI_Finalize(); }

std::optional<TMessage> TryReceive(int aSource) {
    int lFlag = 0;
    MPI_Message lHandle;
    MPI_Status lStatus;
    Check(MPI_Improbe(aSource, MPI_ANY_TAG, MPI_COMM_WORLD, &lFlag, &lHandle, &lStatus), "MPI_Improbe");
    if (!lFlag) return std::nullopt;
    int lCount = 0;
    Check(MPI_Get_count(&lStatus, MPI_BYTE, &lCount), "MPI_Get_count");
    TMessage m;
    m.Source = lStatus.MPI_SOURCE;
    m.Tag = lStatus.MPI_TAG;
    m.Bytes.resize(static_cast<size_t>(lCount));
    // MPI_Mrecv takes the very message that the probe matched, so no other receive can take it in
    // between, and the buffer is sized to its byte count.
    Check(MPI_Mrecv(m.Bytes.data(), lCount, MPI_BYTE, &lHandle, MPI_STATUS_IGNORE), "MPI_Mrecv");
    return m;
}

TOutbox::~TOutbox() {
    try {
        Flush();
    } catch (const EMpi&) {
        // A failed send at the end: the peer is gone, and so is the job.
    }
}

void TOutbox::Send(int aRank, int aTag, std::vector<unsigned char> aBytes) {
    // MPI counts are int, so a message longer than INT_MAX bytes cannot go in one call.
    if (aBytes.size() > static_cast<size_t>(INT_MAX)) throw EMpi("MPI_Isend failed: a message beyond 2 GiB");
    // Each pending send sits in its own heap node, so its request and bytes keep one address while
    // fPending grows.
    auto p = std::make_unique<TPending>();
    p->Bytes = std::move(aBytes);
    Check(MPI_Isend(p->Bytes.data(), static_cast<int>(p->Bytes.size()), MPI_BYTE, aRank, aTag, MPI_COMM_WORLD, &p->Request),
          "MPI_Isend");
    fPending.push_back(std::move(p));
}

bool TOutbox::Progress() {
    for (size_t i = 0; i < fPending.size();) {
        int lDone = 0;
        Check(MPI_Test(&fPending[i]->Request, &lDone, MPI_STATUS_IGNORE), "MPI_Test");
        if (lDone) {
            // After an erase, i is not advanced, because the next entry has moved into slot i.
            fPending.erase(fPending.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return fPending.empty();
}

void TOutbox::Flush() {
    while (!Progress()) std::this_thread::sleep_for(kPoll);
}

}  // namespace quillomar::mpi
