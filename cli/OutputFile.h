// A file the user names for output, written through a buffer of our own.
// "-" is standard output. A regular file (or a name not yet taken) is
// written beside it and takes its place at Close (see TReplacingFile): a
// survey that fails leaves the file as it was, and a second writer of the
// same file is refused. A symbolic link and a directory are refused; a FIFO
// is opened without waiting for a reader (one without is refused), and it
// and a device such as /dev/null are written as they are.
//
// A write that waits for a reader (a pipe, a FIFO, a terminal) gives up a
// second after a stop is requested (EStalled); until then it waits. Such a
// target is written in pieces that end at a line end, so the rows it took
// are whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "FileError.h"
#include "FileHandle.h"
#include "ReplacingFile.h"

namespace quillomar::cli {

// The reader of a file did not take the bytes within a second of a stop.
class EStalled : public EFileError {
public:
    explicit EStalled(std::string_view aFile) : EFileError("write", aFile, "the reader stopped reading") {}
};

class TOutputFile {
public:
    TOutputFile(const std::string& aName, std::stop_token aStop = {});
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    bool IsStandardOutput() const noexcept { return fStandardOutput; }
    // The file's name in messages: "standard output" for "-".
    const std::string& Name() const noexcept { return fName; }
    // The lines (LF-ended) that reached the file.
    uint64_t LinesWritten() const noexcept { return fLinesWritten; }

    void Write(std::string_view aText) {
        if (aText.size() > fBuffer.size() - fUsed) Flush();
        if (aText.size() > fBuffer.size()) {
            WriteAll(aText.data(), aText.size());
            return;
        }
        aText.copy(fBuffer.data() + fUsed, aText.size());
        fUsed += aText.size();
    }
    // Room for at least aSize bytes at the end of the buffer; Commit says
    // how many of them were filled.
    char* Reserve(size_t aSize) {
        if (aSize > fBuffer.size() - fUsed) Flush();
        return fBuffer.data() + fUsed;
    }
    void Commit(size_t aSize) noexcept { fUsed += aSize; }

    // Writes what the buffer holds.
    void Flush();
    // Flushes, and puts a regular file in its place (standard output is
    // only flushed).
    void Close();

private:
    void WriteAll(const char* aData, size_t aSize);
    // Waits until the target takes bytes; EStalled a second after a stop.
    void WaitWritable();

    std::string fName;
    bool fStandardOutput;
    std::optional<TReplacingFile> fReplacing;  // a regular file
    TFileHandle fSpecial;                      // a FIFO or a device
    int fFd = -1;                              // the descriptor written
    bool fMayStall = false;
    std::vector<char> fBuffer;
    size_t fUsed = 0;
    uint64_t fLinesWritten = 0;
    // Readable once a stop is requested; the stop's deadline once seen.
    TFileHandle fStopEvent;
    std::unique_ptr<std::stop_callback<std::function<void()>>> fOnStop;
    bool fStopSeen = false;
    int64_t fDeadlineMs = 0;
};

// The end of a run that wrote to aOutputs (nullptr ones are skipped): the
// error of a write during the run (aWriteError) passes on, then each output
// is closed in turn, aBeforeClose(it) first. Once a stop signal has come
// (aStopped(), asked when a write stalls), a reader that stopped reading (EStalled) is given up: the
// rows it took stay, no output is closed from there on, and the output it
// stalled is returned. nullptr when none stalled.
TOutputFile* CloseOutputs(std::exception_ptr aWriteError, const std::function<bool()>& aStopped,
                          std::initializer_list<TOutputFile*> aOutputs,
                          const std::function<void(TOutputFile&)>& aBeforeClose = {});

}  // namespace quillomar::cli
