#include "CsvExport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Export.h"
#include "Files.h"

namespace quillomar::surveywin {

namespace {

constexpr size_t kBufferBytes = 1 << 20;

[[noreturn]] void Fail(const std::string& aPath, int aErrno) {
    throw ESurveyFileError(aPath, ErrnoMessage(aErrno));
}

}  // namespace

TReplacingFile::TReplacingFile(std::string aPath) : fPath(std::move(aPath)) {
    // A target that exists must be a regular file, not a link to one.
    struct stat lStat {};
    if (::lstat(fPath.c_str(), &lStat) == 0) {
        if (S_ISLNK(lStat.st_mode)) Fail(fPath, ELOOP);
        if (!S_ISREG(lStat.st_mode)) throw ESurveyFileError(fPath, "Not a regular file; it was not written.");
    }
    fTemporary = fPath + ".XXXXXX";
    fFd = ::mkostemp(fTemporary.data(), O_CLOEXEC);
    if (fFd < 0) Fail(fPath, errno);
    ::fchmod(fFd, 0644);
}

TReplacingFile::~TReplacingFile() {
    if (fFd >= 0) {
        ::close(fFd);
        ::unlink(fTemporary.c_str());
    }
}

void TReplacingFile::Write(std::string_view aBytes) {
    while (!aBytes.empty()) {
        const ssize_t lDone = ::write(fFd, aBytes.data(), aBytes.size());
        if (lDone < 0) {
            if (errno == EINTR) continue;
            Fail(fPath, errno);
        }
        aBytes.remove_prefix(static_cast<size_t>(lDone));
    }
}

void TReplacingFile::Commit() {
    if (::fsync(fFd) != 0) Fail(fPath, errno);
    const int lFd = std::exchange(fFd, -1);
    if (::close(lFd) != 0) {
        const int lErrno = errno;
        ::unlink(fTemporary.c_str());
        Fail(fPath, lErrno);
    }
    // The target may have turned into a link or a folder meanwhile.
    struct stat lStat {};
    if (::lstat(fPath.c_str(), &lStat) == 0 && !S_ISREG(lStat.st_mode)) {
        ::unlink(fTemporary.c_str());
        throw ESurveyFileError(fPath, "Not a regular file; it was not written.");
    }
    if (::rename(fTemporary.c_str(), fPath.c_str()) != 0) {
        const int lErrno = errno;
        ::unlink(fTemporary.c_str());
        Fail(fPath, lErrno);
    }
}

TRowFeed RowsOf(std::shared_ptr<const TSurveySink> aSink) {
    return [lSink = std::move(aSink)](const TRowVisitor& aVisit) { ForEachRow(*lSink, 0, lSink->Rows(), aVisit); };
}

TCsvExport::TCsvExport(TRowFeed aSource, uint64_t aRows, std::string aPath,
                       std::function<void(const TCsvOutcome&)> aDone)
    : fRows(aRows) {
    fWorker = std::jthread([this, lSource = std::move(aSource), lPath = std::move(aPath),
                            lDone = std::move(aDone)](std::stop_token aStop) {
        TCsvOutcome lOutcome;
        try {
            TReplacingFile lFile(lPath);
            std::string lBuffer = CsvHeader();
            lBuffer.reserve(kBufferBytes + 256);
            lSource([&](const survey::TRow& aRow) {
                if (aStop.stop_requested()) return false;
                lBuffer += CsvLine(aRow);
                if (lBuffer.size() >= kBufferBytes) {
                    lFile.Write(lBuffer);
                    lBuffer.clear();
                }
                fWritten.fetch_add(1, std::memory_order_relaxed);
                return true;
            });
            if (aStop.stop_requested()) {
                lOutcome.Cancelled = true;
            } else {
                lFile.Write(lBuffer);
                lFile.Commit();
            }
        } catch (const std::exception& e) {
            lOutcome.Error = e.what();
        }
        if (lDone) lDone(lOutcome);
    });
}

TCsvExport::~TCsvExport() {
    fWorker.request_stop();
    if (fWorker.joinable()) fWorker.join();
}

}  // namespace quillomar::surveywin
