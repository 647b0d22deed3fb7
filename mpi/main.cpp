// quillomar-mpi: the survey of quillomar-cli survey, its chunks shared by
// the ranks of an MPI job. Rank 0 runs the CLI's survey command with the
// survey across the ranks; the other ranks serve it.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "Errors.h"
#include "Mpi.h"
#include "MpiSurvey.h"
#include "ProcessStart.h"
#include "StopSignals.h"
#include "Version.h"
#include "SurveyCommand.h"
#include "Worker.h"

namespace {

using namespace quillomar;

std::string UsageText() {
    return "usage: quillomar-mpi " + cli::SurveySynopsis() + "\n       quillomar-mpi --help | --version\n" +
           cli::SurveyOptionsText() + "run under mpirun: mpirun [-n RANKS | --hostfile FILE] quillomar-mpi ...\n";
}

void Say(const std::string& aText) { std::fwrite(aText.data(), 1, aText.size(), stderr); }

// The survey command's arguments, as quillomar-cli survey takes them after
// its name.
int RankZero(int argc, char** argv, mpi::TMpiSurvey& aRanks) {
    return cli::RunGuarded("quillomar-mpi", UsageText, [&] {
        std::vector<const char*> lArgs{argv[0], "survey"};
        if (argc == 2 && std::string_view(argv[1]) == "--version") {
            std::puts(VersionLine("quillomar-mpi").c_str());
            cli::FinishStandardOutput();
            return 0;
        }
        lArgs.insert(lArgs.end(), argv + 1, argv + argc);
        const cli::TOptions lOptions = cli::ParseOptions(static_cast<int>(lArgs.size()), lArgs.data());
        if (lOptions.Command != cli::TOptions::TCommand::Survey) {
            std::fputs(UsageText().c_str(), stdout);
            cli::FinishStandardOutput();
            return 0;
        }
        return cli::RunSurvey(lOptions, [&aRanks](const survey::TRange& aRange, const survey::TCallbacks& aCallbacks,
                                                  std::stop_token aStop) { return aRanks.Run(aRange, aCallbacks, aStop); });
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (!PrepareProcess()) return 1;
    // Before MPI starts threads: they all leave the stop signals pending
    // for the thread that takes them up (rank 0's survey, or the serving
    // loop of the other ranks).
    const TStopSignalBlock lBlock;
    std::optional<mpi::TSession> lSession;
    try {
        lSession.emplace(argc, argv);
    } catch (const std::exception& e) {
        Say(ErrorBoxText(MessageOf(e)) + "\n");
        return ExitStatusOf(e);
    }
    const int lRank = lSession->Rank();
    if (lRank != 0) {
        try {
            mpi::ServeSurveys(lRank);
            return 0;
        } catch (const std::exception& e) {
            Say(ErrorBoxText("rank " + std::to_string(lRank) + ": " + MessageOf(e)) + "\n");
            return ExitStatusOf(e);
        }
    }
    mpi::TMpiSurvey lRanks(lSession->Size());
    int lStatus = RankZero(argc, argv, lRanks);
    try {
        lRanks.End();
    } catch (const std::exception& e) {
        Say(ErrorBoxText(MessageOf(e)) + "\n");
        if (lStatus == 0) lStatus = ExitStatusOf(e);
    }
    return lStatus;
}
