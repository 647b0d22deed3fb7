// quillomar-mpi: the survey of quillomar-cli survey, its chunks shared by
// the ranks of an MPI job. Rank 0 runs the CLI's survey command with the
// survey across the ranks; the other ranks serve it.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "Errors.h"
#include "Mpi.h"
#include "MpiSurvey.h"
#include "ProcessStart.h"
#include "Signals.h"
#include "SurveyCommand.h"
#include "Worker.h"

namespace {

using namespace quillomar;

void Report(const std::string& aText) {
    const std::string lLine = "quillomar-mpi: " + aText + "\n";
    std::fwrite(lLine.data(), 1, lLine.size(), stderr);
}

int RankZero(int argc, char** argv, mpi::TMpiSurvey& aRanks) {
    try {
        std::vector<const char*> lArgs{"quillomar-mpi", "survey"};
        lArgs.insert(lArgs.end(), argv + 1, argv + argc);
        const cli::TOptions lOptions = cli::ParseOptions(static_cast<int>(lArgs.size()), lArgs.data());
        if (lOptions.Command != cli::TOptions::TCommand::Survey) return cli::RunCommand(lOptions);
        return cli::RunSurvey(lOptions, [&aRanks](const survey::TRange& aRange, const survey::TCallbacks& aCallbacks,
                                                  std::stop_token aStop) { return aRanks.Run(aRange, aCallbacks, aStop); });
    } catch (const cli::TUsageError& e) {
        Report(e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        Report(ErrorBoxText(MessageOf(e)));
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!PrepareProcess()) return 1;
    // Before MPI starts threads: they all leave SIGINT and SIGTERM pending
    // for the threads that take them up.
    mpi::BlockStopSignals();
    std::optional<mpi::TSession> lSession;
    try {
        lSession.emplace(argc, argv);
    } catch (const std::exception& e) {
        Report(e.what());
        return 1;
    }
    const int lRank = lSession->Rank();
    if (lRank != 0) {
        try {
            mpi::TTerminateSignal lTerminate;
            mpi::ServeSurveys(lRank, lTerminate);
            return 0;
        } catch (const std::exception& e) {
            Report("rank " + std::to_string(lRank) + ": " + MessageOf(e));
            return 1;
        }
    }
    int lStatus;
    {
        mpi::TTerminateAsInterrupt lTerminate;
        mpi::TMpiSurvey lRanks(lSession->Size());
        lStatus = RankZero(argc, argv, lRanks);
        try {
            lRanks.End();
        } catch (const std::exception& e) {
            Report(e.what());
            if (lStatus == 0) lStatus = 1;
        }
    }
    return lStatus;
}
