// Runs a survey on a worker thread. The thread talks to the survey only
// through the function it is given (the library's Survey in the program),
// hands the rows to a sink in batches and ends at a stop request; the
// runner's destruction requests a stop and joins.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "Range.h"
#include "SurveySink.h"
#include "Survey.h"

namespace quillomar::surveywin {

using TSurveyFunction =
    std::function<survey::TSummary(const survey::TRange&, const survey::TCallbacks&, std::stop_token)>;

// The library's survey.
TSurveyFunction LibrarySurvey();

struct TSurveyOutcome {
    bool Failed = false;
    std::string Error;          // when Failed
    survey::TSummary Summary;   // when not Failed
    // When not Failed: why the survey's work could not be kept for a later
    // Start (its checkpoint could not be written); empty when it was.
    std::string NotKept;
};

// The progress a survey reports, readable from any thread.
struct TSurveyProgress {
    std::atomic<uint64_t> Done{0};
    std::atomic<uint64_t> Total{0};
    // From a survey that reports its status: the share of its work done and
    // its estimate of the time left (negative: not known yet).
    std::atomic<bool> HasStatus{false};
    std::atomic<int> Phase{-1};  // a survey::TStatus::TPhase
    std::atomic<double> Fraction{0};
    std::atomic<double> SecondsLeft{-1};
};

// The file in aDirectory where the survey of aRange keeps its progress.
std::string CheckpointFileOf(const std::string& aDirectory, const survey::TRange& aRange);

// Reads the range (a list file), then runs aSurvey over it on the calling
// thread, rows into aSink (finished whatever happens), progress into
// aProgress. Never throws: a failure is the outcome's Error.
//
// With aCheckpointDirectory, the survey keeps its progress in a file there
// (CheckpointFileOf): a survey stopped goes on from it when the same range
// is surveyed again, and the file goes when a survey ends complete. A file
// that cannot be used (another list under the same name, damaged) is
// removed and the survey runs without one; a folder where none can be
// written leaves any file there as it is, and the survey runs without one.
// Either way, and when a save fails, the outcome's NotKept says so.
TSurveyOutcome RunSurvey(const TSurveyFunction& aSurvey, const TRangeSpec& aRange, TSurveySink& aSink,
                         TSurveyProgress& aProgress, std::stop_token aStop,
                         const std::string& aCheckpointDirectory = {});

class TSurveyRunner {
public:
    // aCheckpointDirectory: see RunSurvey.
    explicit TSurveyRunner(TSurveyFunction aSurvey, std::string aCheckpointDirectory = {});
    ~TSurveyRunner();
    TSurveyRunner(const TSurveyRunner&) = delete;
    TSurveyRunner& operator=(const TSurveyRunner&) = delete;

    // Starts a survey; the previous one must have ended (Join). aDone runs
    // on the worker thread as its last act.
    void Start(TRangeSpec aRange, std::shared_ptr<TSurveySink> aSink,
               std::function<void(const TSurveyOutcome&)> aDone);
    void RequestStop() noexcept;
    void Join();
    bool Running() const noexcept { return fRunning.load(); }
    const TSurveyProgress& Progress() const noexcept { return fProgress; }

private:
    TSurveyFunction fSurvey;
    std::string fCheckpointDirectory;
    TSurveyProgress fProgress;
    std::atomic<bool> fRunning{false};
    std::jthread fThread;  // last: joined before the members it uses go
};

}  // namespace quillomar::surveywin
