/*
 * A worker thread pulls rows from the feed, appends each as a CSV line to a buffer that is flushed
 * to the file at about a megabyte, and counts the rows in fWritten for the window to poll. The
 * stop token is checked before every row, and the outcome goes to aDone on the worker thread once
 * the file has been either committed or left uncommitted.
 */
#include "CsvExport.h"

#include <utility>

#include "Csv.h"
#include "Errors.h"
#include "ReplacingFile.h"

namespace quillomar::surveywin {

namespace {

constexpr size_t kBufferBytes = 1 << 20;

}  // namespace

TRowFeed RowsOf(std::shared_ptr<const TSurveySink> aSink) {
    return [lSink = std::move(aSink)](const TRowVisitor& aVisit) { lSink->ForEach(0, lSink->Rows(), aVisit); };
}

TCsvExport::TCsvExport(TRowFeed aSource, uint64_t aRows, std::string aPath,
                       std::function<void(const TCsvOutcome&)> aDone)
    : fRows(aRows) {
    // The lambda captures this only to bump fWritten; the destructor joins the worker before any
    // member is gone.
    fWorker = std::jthread([this, lSource = std::move(aSource), lPath = std::move(aPath),
                            lDone = std::move(aDone)](std::stop_token aStop) {
        TCsvOutcome lOutcome;
        try {
            TReplacingFile lFile(lPath);
            std::string lBuffer(survey::kCsvHeader);
            lBuffer.reserve(kBufferBytes + 256);
            lSource([&](const survey::TRow& aRow) {
                // Returning false tells the feed to stop visiting rows; the check after the feed
                // returns tells a cancel apart from a finished feed.
                if (aStop.stop_requested()) return false;
                lBuffer += survey::CsvRow(aRow);
                // Flushing at kBufferBytes keeps memory near 1 MiB; the 256 bytes reserved beyond
                // it leave room for the row that crosses the limit.
                if (lBuffer.size() >= kBufferBytes) {
                    lFile.Write(lBuffer);
                    lBuffer.clear();
                }
                fWritten.fetch_add(1, std::memory_order_relaxed);
                return true;
            });
            // A stop after the last row still counts as cancelled: the buffer's tail is not
            // written and Commit is not called.
            if (aStop.stop_requested()) {
                lOutcome.Cancelled = true;
            } else {
                lFile.Write(lBuffer);
                lFile.Commit();
            }
        } catch (const std::exception& e) {
            // Any std::exception from opening, writing or the feed lands in Error, and aDone still
            // runs.
            lOutcome.Error = MessageOf(e);
        }
        if (lDone) lDone(lOutcome);
    });
}

TCsvExport::~TCsvExport() {
    fWorker.request_stop();
    if (fWorker.joinable()) fWorker.join();
}

}  // namespace quillomar::surveywin
