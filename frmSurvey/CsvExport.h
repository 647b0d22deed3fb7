// Every row of a survey written as CSV on a worker thread, streamed (a few
// hundred million rows never sit in memory), into a temporary file beside
// the target that replaces it only once it is complete (TReplacingFile). The window shows
// the progress and may cancel: the target is then left as it was.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "SurveySink.h"

namespace quillomar::surveywin {

// The rows to write: calls aVisit for each in index order until it returns
// false.
using TRowFeed = std::function<void(const TRowVisitor& aVisit)>;
// Every row a sink holds (see TSurveySink::ForEach).
TRowFeed RowsOf(std::shared_ptr<const TSurveySink> aSink);

struct TCsvOutcome {
    bool Cancelled = false;
    std::string Error;  // empty: written
};

class TCsvExport {
public:
    // Starts writing; aDone runs on the worker thread as its last act.
    TCsvExport(TRowFeed aSource, uint64_t aRows, std::string aPath, std::function<void(const TCsvOutcome&)> aDone);
    // Cancels and waits for the worker.
    ~TCsvExport();
    TCsvExport(const TCsvExport&) = delete;
    TCsvExport& operator=(const TCsvExport&) = delete;

    void Cancel() noexcept { fWorker.request_stop(); }
    uint64_t Written() const noexcept { return fWritten.load(std::memory_order_relaxed); }
    uint64_t Rows() const noexcept { return fRows; }

private:
    uint64_t fRows;
    std::atomic<uint64_t> fWritten{0};
    std::jthread fWorker;  // last: stopped and joined first
};

}  // namespace quillomar::surveywin
