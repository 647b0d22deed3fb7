#include "SurveyRunner.h"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <primesieve.hpp>
#include <vector>

#include "Bytes.h"
#include "Errors.h"
#include "Files.h"

namespace quillomar::surveywin {

namespace {

constexpr size_t kBatchRows = 4096;

// The index the sibling counts of a complete survey run to, when the range
// tells it before the survey runs; 0 when it does not (the primes below a
// bound are counted by the survey).
uint64_t ExpectedSiblingsThrough(const survey::TRange& aRange) {
    switch (aRange.Kind) {
        case survey::TRange::TKind::Count: return aRange.Count >= 2 ? aRange.Count - 1 : 0;
        case survey::TRange::TKind::List: return aRange.List.size() >= 2 ? aRange.List.size() - 1 : 0;
        case survey::TRange::TKind::Below: break;
    }
    return 0;
}

// The same for the primes below a bound, counted: the rows run to the index
// of the last of them (index 0 is 2). A survey whose rows come has passed
// its memory limit, so the count takes a moment.
uint64_t CountedSiblingsThrough(const survey::TRange& aRange) {
    if (aRange.Kind != survey::TRange::TKind::Below || aRange.Below <= 3) return 0;
    return primesieve::count_primes(0, aRange.Below - 1) - 1;
}

}  // namespace

std::string CheckpointFileOf(const std::string& aDirectory, const survey::TRange& aRange) {
    const std::string lName = survey::RangeName(aRange);
    char lHex[17];
    std::snprintf(lHex, sizeof lHex, "%016llx",
                  static_cast<unsigned long long>(
                      survey::Fnv1a(reinterpret_cast<const unsigned char*>(lName.data()), lName.size())));
    return aDirectory + "/survey-" + lHex + ".checkpoint";
}

TSurveyFunction LibrarySurvey() {
    return [](const survey::TRange& aRange, const survey::TCallbacks& aCallbacks, std::stop_token aStop) {
        return survey::Survey(aRange, aCallbacks, std::move(aStop));
    };
}

TSurveyOutcome RunSurvey(const TSurveyFunction& aSurvey, const TRangeSpec& aRange, TSurveySink& aSink,
                         TSurveyProgress& aProgress, std::stop_token aStop, const std::string& aCheckpointDirectory) {
    TSurveyOutcome lOutcome;
    std::vector<survey::TRow> lBatch;
    lBatch.reserve(kBatchRows);
    survey::TCallbacks lCallbacks;
    uint64_t lThrough = 0;
    bool lRowsBegun = false;
    survey::TRange lRange;
    lCallbacks.Row = [&](const survey::TRow& aRow) {
        if (!lRowsBegun) {
            // A survey that has not told where its rows end: the range does.
            if (lThrough == 0 && !aStop.stop_requested()) lThrough = CountedSiblingsThrough(lRange);
            aSink.SetSiblingsThrough(lThrough);
            lRowsBegun = true;
        }
        lBatch.push_back(aRow);
        if (lBatch.size() == kBatchRows) {
            aSink.Add(lBatch);
            lBatch.clear();
        }
    };
    lCallbacks.Progress = [&](uint64_t aDone, uint64_t aTotal) {
        aProgress.Total.store(aTotal);
        aProgress.Done.store(aDone);
        // A survey that makes rows slowly still shows them as they come.
        if (!lBatch.empty()) {
            aSink.Add(lBatch);
            lBatch.clear();
        }
    };
    // A survey that tells where its rows end, before they come.
    lCallbacks.Status = [&](const survey::TStatus& aStatus) {
        aProgress.Fraction.store(aStatus.Fraction);
        aProgress.SecondsLeft.store(aStatus.SecondsLeft);
        aProgress.Phase.store(static_cast<int>(aStatus.Phase));
        aProgress.HasStatus.store(true);
        if (!lRowsBegun && (aStatus.Phase == survey::TStatus::TPhase::Rows ||
                            aStatus.Phase == survey::TStatus::TPhase::Done)) {
            lThrough = aStatus.RowsTotal;
        }
    };
    lCallbacks.RowSource = [&](std::shared_ptr<const survey::TRowSource> aSource) {
        aSink.SetRowSource(std::move(aSource));
    };
    try {
        lRange = LoadRange(aRange, aStop);
        lThrough = ExpectedSiblingsThrough(lRange);
        aSink.Begin(FirstValue(lRange));
        // A checkpoint named on the command line is the user's: kept as it is.
        const bool lOwnCheckpoint = lRange.Checkpoint.empty() && !aCheckpointDirectory.empty();
        if (lOwnCheckpoint) lRange.Checkpoint = CheckpointFileOf(aCheckpointDirectory, lRange);
        const auto lDropCheckpoint = [&] {
            std::error_code lIgnored;
            std::filesystem::remove(lRange.Checkpoint, lIgnored);
        };
        try {
            lOutcome.Summary = aSurvey(lRange, lCallbacks, aStop);
        } catch (const survey::ECheckpoint& e) {
            // The window's own file, not one the user named: a file it
            // cannot use is dropped (one it cannot write is left as it is),
            // and the survey runs without one (from the start, unless rows
            // were shown already).
            if (!lOwnCheckpoint || lRowsBegun) throw;
            if (!dynamic_cast<const survey::ECheckpointUnwritable*>(&e)) lDropCheckpoint();
            lOutcome.NotKept = e.what();
            lRange.Checkpoint.clear();
            lOutcome.Summary = aSurvey(lRange, lCallbacks, aStop);
        }
        const survey::TSummary& r = lOutcome.Summary;
        if (!lRange.Checkpoint.empty()) {
            // A complete survey needs no file of the window's own: a failure
            // to write it loses nothing.
            if (lOwnCheckpoint && !r.Stopped) {
                lDropCheckpoint();
            } else if (!r.CheckpointError.empty()) {
                lOutcome.NotKept = r.CheckpointError;
            }
        }
        aSink.Add(lBatch);
        lBatch.clear();
        aSink.SetFinalSiblingsThrough(lOutcome.Summary.SiblingsThrough);
        if (!lOutcome.Summary.Stopped) aSink.BuildStreams(lOutcome.Summary.SiblingsThrough, aStop);
    } catch (const std::exception& e) {
        lOutcome.Failed = true;
        lOutcome.Error = MessageOf(e);
    } catch (...) {
        lOutcome.Failed = true;
        lOutcome.Error = "unknown error";
    }
    try {
        if (lOutcome.Failed && !lBatch.empty()) aSink.Add(lBatch);  // the rows before the failure
        aSink.Finish();
    } catch (const std::exception& e) {
        if (!lOutcome.Failed) {
            lOutcome.Failed = true;
            lOutcome.Error = MessageOf(e);
        }
    }
    return lOutcome;
}

TSurveyRunner::TSurveyRunner(TSurveyFunction aSurvey, std::string aCheckpointDirectory)
    : fSurvey(std::move(aSurvey)), fCheckpointDirectory(std::move(aCheckpointDirectory)) {}

TSurveyRunner::~TSurveyRunner() {
    RequestStop();
    Join();
}

void TSurveyRunner::Start(TRangeSpec aRange, std::shared_ptr<TSurveySink> aSink,
                          std::function<void(const TSurveyOutcome&)> aDone) {
    Join();
    fProgress.Done.store(0);
    fProgress.Total.store(0);
    fProgress.HasStatus.store(false);
    fProgress.Phase.store(-1);
    fProgress.Fraction.store(0);
    fProgress.SecondsLeft.store(-1);
    fRunning.store(true);
    fThread = std::jthread([this, lRange = std::move(aRange), lSink = std::move(aSink),
                            lDone = std::move(aDone)](std::stop_token aStop) {
        ::pthread_setname_np(::pthread_self(), "survey-worker");  // seen in ps, top and the e2e test
        TSurveyOutcome lOutcome = RunSurvey(fSurvey, lRange, *lSink, fProgress, aStop, fCheckpointDirectory);
        fRunning.store(false);
        if (lDone) lDone(lOutcome);
    });
}

void TSurveyRunner::RequestStop() noexcept {
    if (fThread.joinable()) fThread.request_stop();
}

void TSurveyRunner::Join() {
    if (fThread.joinable()) fThread.join();
}

}  // namespace quillomar::surveywin
