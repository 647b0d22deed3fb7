// A text file read line by line by the same rules as TTextFile, without
// the code-page conversion: each line is handed out as its bytes on disk.
// A line ends at LF or at a Ctrl-Z; CRs are dropped; a last line without a
// line end is still read; a Ctrl-Z that starts a line is the end of the
// file; past the end every line is empty. Data appended to the file is read
// once the reader gets there, as with TTextFile.
//
// Windows-1250 maps distinct bytes to distinct characters, so one line
// begins with another in bytes exactly when it does after conversion.
//
// A reader may keep at most a given number of bytes of a line: the rest of a
// longer line is read past without being kept (Cut tells), and
// LineStartsWith compares whole lines where they lie in the file, so memory
// stays bounded whatever a line's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FileHandle.h"

namespace quillomar {

class TLineReader {
public:
    // Opens aPath for reading; EInOutError as TTextFile::Reset raises it.
    // ReadLn hands out at most aMaxLine bytes of a line.
    explicit TLineReader(const std::string& aPath, size_t aMaxLine = SIZE_MAX);
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    // True at the end of the data or at a Ctrl-Z that starts a line.
    bool Eof();
    // The next line (its first aMaxLine bytes); the view is valid until the
    // next call of the reader.
    std::string_view ReadLn();
    // The line last read was longer than what ReadLn handed out.
    bool Cut() const noexcept { return fCut; }
    // Where the line last read begins in the file.
    uint64_t LineStart() const noexcept { return fLineStart; }
    int Descriptor() const noexcept { return fFd.Get(); }
    void Close() noexcept { fFd.Reset(); }
    // The size of the open file now, -1 when it cannot be told.
    int64_t FileSize() const noexcept;

private:
    bool Fill();

    TFileHandle fFd;
    std::vector<char> fBuffer;
    size_t fPos = 0;
    size_t fLen = 0;
    size_t fNextCtrlZ = 0;  // position of the next Ctrl-Z in the buffer, fLen when none
    std::string fLine;      // a line that needed copying
    size_t fMaxLine;
    uint64_t fBufferStart = 0;  // the file offset of fBuffer[0]
    uint64_t fLineStart = 0;
    bool fCut = false;
};

// Whether the line that begins at offset aLine of the file aFd begins with
// the whole line that begins at aPrefix, by the reading rules above. Reads
// both with pread in small pieces; the file's offset is left alone.
// EInOutError when a read fails.
bool LineStartsWith(int aFd, uint64_t aLine, uint64_t aPrefix);

}  // namespace quillomar
