// A survey killed with SIGKILL at random moments of every phase, each time
// started again with its checkpoint, ends with the rows and the summary of a
// survey never interrupted. The test reads the child's progress reports
// through a pipe and kills it after the k-th report of a chosen phase; a full
// pipe holds the child back, so the kill lands where the reports say.
#include <signal.h>

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "Process.h"
#include "TempDir.h"

namespace quillomar {
namespace {

// The last line of a child's output.
std::string LastLine(const std::string& aOutput) {
    const auto lEnd = aOutput.find_last_not_of('\n');
    if (lEnd == std::string::npos) return "";
    const auto lStart = aOutput.rfind('\n', lEnd);
    return aOutput.substr(lStart == std::string::npos ? 0 : lStart + 1, lEnd - (lStart == std::string::npos ? 0 : lStart + 1) + 1);
}

// The lines of aOutput read up to and including the k-th of phase aPhase.
bool ReadToReport(test::TChild& aChild, char aPhase, int aCount) {
    size_t lChecked = 0;
    int lSeen = 0;
    for (int lLines = 1;; ++lLines) {
        if (!aChild.ReadLines(lLines)) return false;
        const std::string& o = aChild.Output();
        for (; lChecked < o.size(); ++lChecked) {
            if (o[lChecked] == aPhase && (lChecked == 0 || o[lChecked - 1] == '\n') && ++lSeen == aCount) return true;
        }
    }
}

TEST(SurveyKill, ResumedAfterSigkillInEveryPhaseEqualsUninterrupted) {
    test::TTempDir lDir;
    const std::string lCount = "300000", lChunk = "3000";
    std::string lWhole;
    {
        test::TChild lChild({SURVEY_CHILD, lCount, lChunk, lDir.Path() + "/whole.ckpt"}, lDir.Path(), test::TChild::kLogPipe,
                            lDir.Path() + "/whole.err");
        lWhole = LastLine(lChild.ReadToEnd());
        ASSERT_EQ(lChild.Wait(), 0);
        ASSERT_EQ(lWhole.rfind("end 299999 299999 0 ", 0), 0u) << lWhole;
    }
    std::mt19937 lRandom(std::random_device{}());
    // Phases: 1 first pass, 2 join, 3 rows.
    for (char lPhase : {'1', '2', '3'}) {
        SCOPED_TRACE(std::string("phase ") + lPhase);
        const std::string lCheckpoint = lDir.Path() + "/c" + lPhase;
        int lKills = 0;
        for (int lRun = 0; lRun < 8; ++lRun) {
            test::TChild lChild({SURVEY_CHILD, lCount, lChunk, lCheckpoint}, lDir.Path(), test::TChild::kLogPipe,
                                lDir.Path() + "/err");
            // The first kill at the phase's first report, which every run
            // makes; later ones at a later report, when the phase lasts that long.
            const int lAt = lRun == 0 ? 1 : std::uniform_int_distribution<int>(1, 3)(lRandom);
            if (lRun < 3 && ReadToReport(lChild, lPhase, lAt)) {
                lChild.Kill(SIGKILL);
                lChild.Wait();
                ++lKills;
                continue;
            }
            const std::string lEnd = LastLine(lChild.ReadToEnd());
            ASSERT_EQ(lChild.Wait(), 0);
            EXPECT_EQ(lEnd, lWhole);
            break;
        }
        EXPECT_GE(lKills, 1);
    }
}

}  // namespace
}  // namespace quillomar
