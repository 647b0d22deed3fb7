// mpirun passes Ctrl-C on as SIGTERM to every rank (and SIGKILL a moment
// later), and sends SIGTERM to the ranks left when one dies. Here SIGTERM
// stops the survey as Ctrl-C does.
#pragma once

#include "FileHandle.h"
#include "SignalThread.h"

namespace quillomar::mpi {

// Blocks SIGINT and SIGTERM in the calling thread and so in every thread
// started after it: call it first in main, before MPI starts its threads.
void BlockStopSignals();

// A SIGTERM, blocked and pending, taken when asked for.
class TTerminateSignal {
public:
    TTerminateSignal();
    // True once for every SIGTERM that came.
    bool Take();

private:
    TFileHandle fFd;  // signalfd for SIGTERM
};

// While it lives, a SIGTERM is raised again as a SIGINT of the process:
// the survey command takes it up as Ctrl-C.
class TTerminateAsInterrupt {
public:
    TTerminateAsInterrupt();

private:
    TSignalThread fThread;
};

}  // namespace quillomar::mpi
