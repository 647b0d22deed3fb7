#include "OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace quillomar::cli {

namespace {

constexpr size_t kBufferSize = 1 << 20;
// How long a write may wait for its reader once a stop is requested.
constexpr int64_t kStallMs = 1000;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whether a write to a file of this kind may wait for someone else.
bool MayStall(mode_t aMode) { return !S_ISREG(aMode) && !S_ISBLK(aMode); }

}  // namespace

TOutputFile::TOutputFile(const std::string& aName, std::stop_token aStop)
    : fName(aName == "-" ? "standard output" : aName), fStandardOutput(aName == "-"), fBuffer(kBufferSize) {
    struct stat lStat {};
    if (fStandardOutput) {
        fFd = STDOUT_FILENO;
        if (::fstat(fFd, &lStat) != 0) throw EFileError("write", fName, errno);
        fMayStall = MayStall(lStat.st_mode);
    } else if (::lstat(aName.c_str(), &lStat) == 0 && !S_ISREG(lStat.st_mode) && !S_ISLNK(lStat.st_mode) &&
               !S_ISDIR(lStat.st_mode)) {
        // A FIFO or a device, opened as it is. O_NONBLOCK: a FIFO without a
        // reader is refused at once, and a write never waits unseen.
        int lFd;
        do {
            lFd = ::open(aName.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        } while (lFd < 0 && errno == EINTR);
        if (lFd < 0) throw EFileError("open", fName, errno);
        fSpecial = TFileHandle(lFd);
        if (::fstat(lFd, &lStat) != 0) throw EFileError("open", fName, errno);
        // Replaced by a regular file since the look: not written in place.
        if (S_ISREG(lStat.st_mode)) throw EFileError("open", fName, "it changed while it was opened");
        fFd = lFd;
        fMayStall = MayStall(lStat.st_mode);
    } else {
        fReplacing.emplace(aName);
        fFd = fReplacing->Descriptor();
    }
    if (fMayStall && aStop.stop_possible()) {
        const int lEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (lEvent < 0) throw EFileError("write", fName, errno);
        fStopEvent = TFileHandle(lEvent);
        fOnStop = std::make_unique<std::stop_callback<std::function<void()>>>(std::move(aStop), [lEvent] {
            const uint64_t lOne = 1;
            while (::write(lEvent, &lOne, sizeof lOne) < 0 && errno == EINTR) {
            }
        });
    }
}

// The stop callback goes first: it writes to the event descriptor.
TOutputFile::~TOutputFile() { fOnStop.reset(); }

void TOutputFile::Flush() {
    const size_t lUsed = fUsed;
    fUsed = 0;
    WriteAll(fBuffer.data(), lUsed);
}

void TOutputFile::Close() {
    Flush();
    if (fReplacing) {
        fReplacing->Commit();
    } else if (fSpecial.Valid() && fSpecial.Reset() != 0) {
        throw EFileError("write", fName, errno);
    }
}

void TOutputFile::WaitWritable() {
    for (;;) {
        struct pollfd lFds[2] = {{fFd, POLLOUT, 0}, {fStopEvent.Get(), POLLIN, 0}};
        const nfds_t lCount = fStopEvent.Valid() && !fStopSeen ? 2 : 1;
        int lTimeout = -1;
        if (fStopSeen) lTimeout = static_cast<int>(std::max<int64_t>(0, fDeadlineMs - NowMs()));
        const int r = ::poll(lFds, lCount, lTimeout);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw EFileError("write", fName, errno);
        }
        // Writable, or an error or hang-up the write reports.
        if (lFds[0].revents != 0) return;
        if (lCount == 2 && lFds[1].revents != 0) {
            fStopSeen = true;
            fDeadlineMs = NowMs() + kStallMs;
            continue;
        }
        if (r == 0) throw EStalled(fName);
    }
}

void TOutputFile::WriteAll(const char* aData, size_t aSize) {
    while (aSize > 0) {
        size_t lChunk = aSize;
        if (fMayStall) {
            WaitWritable();
            // Up to PIPE_BUF bytes ending at a line end: a pipe that is
            // writable takes them whole without waiting.
            if (lChunk > PIPE_BUF) {
                const void* lEnd = ::memrchr(aData, '\n', PIPE_BUF);
                lChunk = lEnd ? static_cast<size_t>(static_cast<const char*>(lEnd) - aData) + 1 : PIPE_BUF;
            }
        }
        const ssize_t n = ::write(fFd, aData, lChunk);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            throw EFileError("write", fName, errno);
        }
        fLinesWritten += static_cast<uint64_t>(std::count(aData, aData + n, '\n'));
        aData += n;
        aSize -= static_cast<size_t>(n);
    }
}

TOutputFile* CloseOutputs(std::exception_ptr aWriteError, const std::function<bool()>& aStopped,
                          std::initializer_list<TOutputFile*> aOutputs,
                          const std::function<void(TOutputFile&)>& aBeforeClose) {
    // The output a stall after the stop gave up, found by the name its
    // error gives; anything else passes on.
    const auto lStalled = [&](const std::exception_ptr& aError) -> TOutputFile* {
        try {
            std::rethrow_exception(aError);
        } catch (const EStalled& e) {
            if (!aStopped()) throw;
            for (TOutputFile* lOut : aOutputs) {
                if (lOut && lOut->Name() == e.File()) return lOut;
            }
            throw;
        }
    };
    if (aWriteError) return lStalled(aWriteError);
    for (TOutputFile* lOut : aOutputs) {
        if (!lOut) continue;
        try {
            if (aBeforeClose) aBeforeClose(*lOut);
            lOut->Close();
        } catch (const EStalled&) {
            return lStalled(std::current_exception());
        }
    }
    return nullptr;
}

}  // namespace quillomar::cli
