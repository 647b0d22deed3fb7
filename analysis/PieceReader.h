// The numbers of primes.txt, read piece by piece as the bytes stream in.
// The file is read by the reading rules of the text files (a line ends at
// LF; a CR is dropped; a Ctrl-Z at the start of a line ends the file and
// inside a line ends that line) and each line is split at every blank; an
// empty piece is skipped, any other is an integer by the rules of
// IntConvert.h or the end of the load.
//
// A piece is checked as its bytes arrive and only what decides it is kept:
// its state, its value and its first 65 bytes for the message. Memory stays
// bounded whatever the file holds: a line without a break, /dev/zero's
// endless NULs, or a valid number behind millions of leading zeros.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FileHandle.h"

namespace quillomar {

class TPieceReader {
public:
    // Opens aPath for reading (a regular file, through links); EInOutError
    // as TTextFile::Reset raises it.
    explicit TPieceReader(const std::string& aPath);
    TPieceReader(const TPieceReader&) = delete;
    TPieceReader& operator=(const TPieceReader&) = delete;

    // The next number in aValue; false at the end of the file. A piece that
    // is not an integer raises EConvertError naming it (ConvertErrorMessage
    // of its text); nothing after its first 65 bytes is read.
    bool Next(int32_t& aValue);

    // The bytes read from the file so far.
    uint64_t BytesRead() const noexcept { return fBytesRead; }

private:
    // The states of a piece along the integer grammar.
    enum class TState { Empty, Sign, Zero, Decimal, HexPrefix, Hex, Bad };

    // Takes one byte of a piece.
    void Take(char c);
    // Ends the piece: true with its value, false when there was none;
    // raises for a bad one.
    bool EndPiece(int32_t& aValue);
    [[noreturn]] void RaiseBad() const;
    bool Fill();

    TFileHandle fFd;
    std::vector<char> fBuffer;
    size_t fPos = 0;
    size_t fLen = 0;
    uint64_t fBytesRead = 0;
    bool fAtLineStart = true;
    bool fAtEnd = false;

    TState fState = TState::Empty;
    bool fNegative = false;
    int64_t fDecimal = 0;
    uint32_t fHex = 0;
    int fHexDigits = 0;   // significant hexadecimal digits
    std::string fShown;   // the piece's first bytes, for the message
};

}  // namespace quillomar
