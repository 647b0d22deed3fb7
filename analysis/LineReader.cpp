#include "LineReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Errors.h"
#include "RegularFile.h"

namespace quillomar {

namespace {

constexpr size_t kBufferSize = 256 * 1024;
constexpr char kCtrlZ = '\x1A';

size_t FindFrom(const std::vector<char>& aBuffer, size_t aFrom, size_t aLen, char c) {
    const void* p = std::memchr(aBuffer.data() + aFrom, c, aLen - aFrom);
    return p ? static_cast<size_t>(static_cast<const char*>(p) - aBuffer.data()) : aLen;
}

// Appends aText to aOut without its CRs, aOut growing to aMax bytes at
// most; returns whether bytes were left out for that.
bool AppendWithoutCr(std::string& aOut, const char* aText, size_t aLength, size_t aMax) {
    const char* lEnd = aText + aLength;
    while (aText < lEnd) {
        const void* lCr = std::memchr(aText, '\r', static_cast<size_t>(lEnd - aText));
        const char* lStop = lCr ? static_cast<const char*>(lCr) : lEnd;
        const size_t lRoom = aMax - aOut.size();
        const auto lLength = static_cast<size_t>(lStop - aText);
        if (lLength > lRoom) {
            aOut.append(aText, lRoom);
            return true;
        }
        aOut.append(aText, lLength);
        aText = lCr ? lStop + 1 : lEnd;
    }
    return false;
}

// The content of a line from a file offset on, in pieces: what the line
// readers hand out, read with pread.
class TLineCursor {
public:
    TLineCursor(int aFd, uint64_t aOffset) : fFd(aFd), fOffset(aOffset) {}

    // The next byte of the line; false at its end.
    bool Next(char& c) {
        for (;;) {
            if (fPos == fLen) {
                if (fEnded) return false;
                ssize_t n;
                do {
                    n = ::pread(fFd, fBuffer, sizeof fBuffer, static_cast<off_t>(fOffset));
                } while (n < 0 && errno == EINTR);
                if (n < 0) throw EInOutError(InOutErrorCodeFromErrno(errno));
                if (n == 0) return false;
                fOffset += static_cast<uint64_t>(n);
                fPos = 0;
                fLen = static_cast<size_t>(n);
            }
            c = fBuffer[fPos++];
            if (c == '\n' || c == kCtrlZ) {
                fEnded = true;
                fPos = fLen;
                return false;
            }
            if (c != '\r') return true;
        }
    }

private:
    int fFd;
    uint64_t fOffset;
    char fBuffer[16 * 1024];
    size_t fPos = 0;
    size_t fLen = 0;
    bool fEnded = false;
};

}  // namespace

TLineReader::TLineReader(const std::string& aPath, size_t aMaxLine)
    : fFd(OpenRegular(aPath, O_RDONLY, TLinks::Follow)), fBuffer(kBufferSize), fMaxLine(aMaxLine) {}

bool TLineReader::Fill() {
    fBufferStart += fLen;
    fPos = 0;
    fLen = ReadSome(fFd.Get(), fBuffer.data(), fBuffer.size());
    fNextCtrlZ = FindFrom(fBuffer, 0, fLen, kCtrlZ);
    return fLen > 0;
}

int64_t TLineReader::FileSize() const noexcept {
    struct stat lStat {};
    return ::fstat(fFd.Get(), &lStat) == 0 ? static_cast<int64_t>(lStat.st_size) : -1;
}

bool TLineReader::Eof() {
    if (fPos >= fLen && !Fill()) return true;
    return fBuffer[fPos] == kCtrlZ;
}

std::string_view TLineReader::ReadLn() {
    fCut = false;
    if (Eof()) return {};
    fLineStart = fBufferStart + fPos;
    bool lCopied = false;
    fLine.clear();
    for (;;) {
        if (fPos >= fLen && !Fill()) break;  // the end of the data ends the line
        size_t lEnd = FindFrom(fBuffer, fPos, std::min(fLen, fNextCtrlZ), '\n');
        const bool lEnded = lEnd < fLen;  // at an LF, or at the Ctrl-Z where the search stopped
        const char* lStart = fBuffer.data() + fPos;
        const size_t lLength = lEnd - fPos;
        const void* lCr = std::memchr(lStart, '\r', lLength);
        if (lEnded && !lCopied && (!lCr || static_cast<const char*>(lCr) == lStart + lLength - 1)) {
            // The whole line in the buffer, at most a CR before its end.
            fPos = lEnd + 1;
            if (fBuffer[lEnd] == kCtrlZ) fNextCtrlZ = FindFrom(fBuffer, fPos, fLen, kCtrlZ);
            const size_t lContent = lCr ? lLength - 1 : lLength;
            fCut = lContent > fMaxLine;
            return {lStart, fCut ? fMaxLine : lContent};
        }
        // Past the bytes kept, the rest of a long line is only looked for
        // its end.
        if (!fCut) fCut = AppendWithoutCr(fLine, lStart, lLength, fMaxLine);
        lCopied = true;
        fPos = lEnd;
        if (lEnded) {
            if (fBuffer[lEnd] == kCtrlZ) fNextCtrlZ = FindFrom(fBuffer, lEnd + 1, fLen, kCtrlZ);
            ++fPos;
            break;
        }
    }
    return fLine;
}

bool LineStartsWith(int aFd, uint64_t aLine, uint64_t aPrefix) {
    TLineCursor lLine(aFd, aLine), lPrefix(aFd, aPrefix);
    for (char p; lPrefix.Next(p);) {
        char c;
        if (!lLine.Next(c) || c != p) return false;
    }
    return true;
}

}  // namespace quillomar
