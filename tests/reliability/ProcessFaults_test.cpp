// The faults of a running quillomar-cli, put in place while the run is
// stopped a quarter of the way in: the run stops with the message on standard
// error and exit status 1, every report file holds whole lines, exactly those
// of the undisturbed run up to the failing append, and once the fault is
// gone a fresh run writes the undisturbed run's bytes again.
#include <gtest/gtest.h>

#include <thread>
#include <tuple>

#include "Faults.h"
#include "RunModel.h"
#include "TempDir.h"

namespace quillomar::test {
namespace {

// Long enough that the run, at most a pipe and a buffer (some 300 log lines)
// ahead of what the test has read, is still going when the fault comes in
// a quarter of the way.
constexpr int kPrimes = 1000;

// Runs quillomar-cli run in aDirectory to its end; returns its exit code.
int RunToEnd(const std::string& aDirectory, const TTempDir& aLogs) {
    TChild lRun({CliPath(), "run"}, aDirectory, aLogs.File("out"), aLogs.File("err"));
    return lRun.ExitCode();
}

class ProcessFault : public ::testing::TestWithParam<std::tuple<TFaultCase, std::string>> {};

TEST_P(ProcessFault, RunStopsWithTheMessageAndLeavesTheLinesBeforeTheFailure) {
    const auto& [lCase, lFile] = GetParam();
    if (const std::string lWhy = FaultSkipReason(lCase.Fault); !lWhy.empty()) GTEST_SKIP() << lWhy;
    const std::string lPrimes = PrimesText(kPrimes);
    TTempDir lLogs, lReference, lDir;
    lReference.Write("primes.txt", lPrimes);
    ASSERT_EQ(RunToEnd(lReference.Path(), lLogs), 0);
    const TRunModel lModel(ReadReportFiles(lReference.Path()));

    lDir.Write("primes.txt", lPrimes);
    const TFaultOn lFault(lCase.Fault, lDir.File(lFile));
    std::string lLog;
    {
        TChild lRun({CliPath(), "run"}, lDir.Path(), TChild::kLogPipe, lLogs.File("err"));
        // A quarter of the steps logged; the run cannot be far ahead of its
        // log, and it stands still while the fault goes in.
        ASSERT_TRUE(lRun.ReadLines(kPrimes / 4)) << "the run ended before the fault";
        ASSERT_TRUE(lRun.Stop()) << "the run ended before the fault";
        lFault.Apply();
        lRun.Continue();
        lLog = lRun.ReadToEnd();
        EXPECT_EQ(lRun.ExitCode(), 1);
    }
    EXPECT_EQ(lLogs.Read("err"), std::string(lCase.Message) + "\n");

    // The last log line belongs to the failed step; which of its appends
    // to the file failed depends on where the run was stopped.
    const int lFailed = static_cast<int>(std::count(lLog.begin(), lLog.end(), '\n'));
    ASSERT_GT(lFailed, 0);
    ASSERT_LE(lFailed, lModel.Steps());
    std::map<std::string, std::string> lNow;  // a full disk: the file under the full one
    for (const std::string& f : ReportFileNames()) lNow[f] = f == lFile ? lFault.Content() : lDir.Read(f);
    bool lMatched = false;
    const std::vector<std::string> lOrder = lModel.Appends(lFailed);
    for (int a = 0; a < static_cast<int>(lOrder.size()) && !lMatched; ++a) {
        if (lOrder[static_cast<size_t>(a)] != lFile) continue;
        lMatched = true;
        for (const std::string& f : ReportFileNames()) {
            if (f == "Odds.txt" || (f == lFile && lCase.Fault == TFault::Deleted)) continue;
            lMatched = lMatched && lNow[f] == lModel.After(f, lFailed, a);
        }
    }
    EXPECT_TRUE(lMatched) << "the files are not those of a run stopped at an append to " << lFile
                          << " in step " << lFailed;

    lFault.Remove();
    ASSERT_EQ(RunToEnd(lDir.Path(), lLogs), 0);
    for (const std::string& f : ReportFileNames()) EXPECT_EQ(lDir.Read(f), lModel.File(f)) << f;
}

INSTANTIATE_TEST_SUITE_P(Cli, ProcessFault,
                         ::testing::Combine(::testing::ValuesIn(kFaultCases),
                                            ::testing::Values("FlowPrimes.txt", "FlowPurePrimes.txt")),
                         [](const auto& aInfo) {
                             std::string lName = std::string(std::get<0>(aInfo.param).Name) + "_" +
                                                 std::get<1>(aInfo.param);
                             return lName.substr(0, lName.find('.'));
                         });

}  // namespace
}  // namespace quillomar::test
