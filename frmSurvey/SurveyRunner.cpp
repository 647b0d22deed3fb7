#include "SurveyRunner.h"

#include <pthread.h>

#include <exception>
#include <vector>

#include "Errors.h"
#include "Files.h"

namespace quillomar::surveywin {

namespace {
constexpr size_t kBatchRows = 4096;
}

TSurveyFunction LibrarySurvey() {
    return [](const survey::TRange& aRange, const survey::TCallbacks& aCallbacks, std::stop_token aStop) {
        return survey::Survey(aRange, aCallbacks, std::move(aStop));
    };
}

TSurveyOutcome RunSurvey(const TSurveyFunction& aSurvey, const TRangeSpec& aRange, TSurveySink& aSink,
                         TSurveyProgress& aProgress, std::stop_token aStop) {
    TSurveyOutcome lOutcome;
    std::vector<survey::TRow> lBatch;
    lBatch.reserve(kBatchRows);
    survey::TCallbacks lCallbacks;
    lCallbacks.Row = [&](const survey::TRow& aRow) {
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
    try {
        const survey::TRange lRange = LoadRange(aRange, aStop);
        aSink.Begin(FirstValue(lRange));
        lOutcome.Summary = aSurvey(lRange, lCallbacks, aStop);
        aSink.Add(lBatch);
        lBatch.clear();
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

TSurveyRunner::TSurveyRunner(TSurveyFunction aSurvey) : fSurvey(std::move(aSurvey)) {}

TSurveyRunner::~TSurveyRunner() {
    RequestStop();
    Join();
}

void TSurveyRunner::Start(TRangeSpec aRange, std::shared_ptr<TSurveySink> aSink,
                          std::function<void(const TSurveyOutcome&)> aDone) {
    Join();
    fProgress.Done.store(0);
    fProgress.Total.store(0);
    fRunning.store(true);
    fThread = std::jthread([this, lRange = std::move(aRange), lSink = std::move(aSink),
                            lDone = std::move(aDone)](std::stop_token aStop) {
        ::pthread_setname_np(::pthread_self(), "survey-worker");  // seen in ps, top and the e2e test
        TSurveyOutcome lOutcome = RunSurvey(fSurvey, lRange, *lSink, fProgress, aStop);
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
