// A file the user names for output, written through a buffer of our own.
// "-" is standard output. Any other name is opened without following a
// symbolic link and without waiting for the reader of a FIFO; only a
// regular file is created or truncated (a device such as /dev/null is
// written as it is). A failed open or write is an error naming the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "FileHandle.h"

namespace quillomar::cli {

class TOutputFile {
public:
    explicit TOutputFile(const std::string& aName);
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    bool IsStandardOutput() const noexcept { return fStandardOutput; }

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
    // Flushes and closes (standard output is only flushed).
    void Close();

private:
    void WriteAll(const char* aData, size_t aSize);

    std::string fName;
    bool fStandardOutput;
    TFileHandle fFd;
    std::vector<char> fBuffer;
    size_t fUsed = 0;
};

}  // namespace quillomar::cli
