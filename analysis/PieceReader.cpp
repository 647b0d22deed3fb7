/*
 * Parses the integers of a text file as a stream. Next pulls bytes through a buffer refilled by
 * Fill and splits them into pieces at blanks, LF and Ctrl-Z. Each byte of a piece goes to Take,
 * which steps a state machine along the integer grammar and keeps only a running value and the
 * piece's first bytes. EndPiece turns the final state into a value, skips an empty piece, or
 * raises the conversion error, and then resets the piece state for the next piece.
 */
#include "PieceReader.h"

#include <fcntl.h>

#include <cerrno>

#include "Codepage.h"
#include "Errors.h"
#include "IntConvert.h"
#include "RegularFile.h"

namespace quillomar {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// The message names a piece by its first 64 characters and "…" after them
// (ConvertErrorMessage); one byte more tells that there are more.
constexpr size_t kShownBytes = 65;
constexpr char kCtrlZ = '\x1A';

// The value of a hexadecimal digit in either case, or -1 for any other byte; a -1 makes a hex
// piece bad.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsHexPrefix(char c) { return c == '$' || c == 'x' || c == 'X'; }

}  // namespace

TPieceReader::TPieceReader(const std::string& aPath)
    : fFd(OpenRegular(aPath, O_RDONLY, TLinks::Follow)), fBuffer(kBufferSize) {}

bool TPieceReader::Fill() {
    fPos = 0;
    fLen = ReadSome(fFd.Get(), fBuffer.data(), fBuffer.size());
    fBytesRead += fLen;
    return fLen > 0;
}

void TPieceReader::Take(char c) {
    if (fShown.size() < kShownBytes) fShown += c;
    const int lHex = HexDigit(c);
    const bool lDigit = c >= '0' && c <= '9';
    switch (fState) {
        case TState::Empty:
            if (c == '+' || c == '-') {
                fNegative = c == '-';
                fState = TState::Sign;
                return;
            }
            [[fallthrough]];
        case TState::Sign:
            // '$', 'x' or 'X' may open a piece directly, after an optional sign, while "0x" is
            // only reached through the Zero state, so "00x1" is bad.
            if (IsHexPrefix(c)) {
                fState = TState::HexPrefix;
            } else if (c == '0') {
                fState = TState::Zero;
            } else if (lDigit) {
                fDecimal = c - '0';
                fState = TState::Decimal;
            } else {
                fState = TState::Bad;
            }
            return;
        case TState::Zero:
            // "0x" and "0X" open a hexadecimal number only here.
            if (c == 'x' || c == 'X') {
                fState = TState::HexPrefix;
                return;
            }
            fState = TState::Decimal;
            [[fallthrough]];
        case TState::Decimal:
            if (!lDigit) {
                fState = TState::Bad;
                return;
            }
            fDecimal = fDecimal * 10 + (c - '0');
            // The bound admits -2147483648 but not 2147483648. Once past it the piece is Bad and
            // no digit is added, so fDecimal never overflows int64.
            if (fDecimal > (fNegative ? 2147483648LL : 2147483647LL)) fState = TState::Bad;
            return;
        case TState::HexPrefix:
        case TState::Hex:
            if (lHex < 0) {
                fState = TState::Bad;
                return;
            }
            // Leading zeros do not count, so "$000000001" has one significant digit. A ninth
            // significant digit would exceed 32 bits and makes the piece bad.
            if (fHexDigits > 0 || lHex != 0) ++fHexDigits;
            fHex = (fHex << 4) | static_cast<uint32_t>(lHex);
            fState = fHexDigits > 8 ? TState::Bad : TState::Hex;
            return;
        case TState::Bad: return;
    }
}

void TPieceReader::RaiseBad() const { throw EConvertError(ConvertErrorMessage(FromAnsi(fShown))); }

bool TPieceReader::EndPiece(int32_t& aValue) {
    // RaiseBad runs before the reset, while fShown still holds the piece's text; the state is
    // copied first because the reset follows.
    const TState lState = fState;
    const bool lNegative = fNegative;
    const int64_t lDecimal = fDecimal;
    const uint32_t lHex = fHex;
    if (lState == TState::Sign || lState == TState::HexPrefix || lState == TState::Bad) RaiseBad();
    fState = TState::Empty;
    fNegative = false;
    fDecimal = 0;
    fHex = 0;
    fHexDigits = 0;
    fShown.clear();
    switch (lState) {
        case TState::Empty: return false;
        // Negation wraps in uint32: "-$1" gives 0xFFFFFFFF, stored as -1, and "$FFFFFFFF" is -1 as
        // well.
        case TState::Hex: aValue = static_cast<int32_t>(lNegative ? 0u - lHex : lHex); return true;
        default: aValue = static_cast<int32_t>(lNegative ? -lDecimal : lDecimal); return true;
    }
}

bool TPieceReader::Next(int32_t& aValue) {
    while (!fAtEnd) {
        if (fPos >= fLen && !Fill()) {
            fAtEnd = true;
            break;
        }
        const char c = fBuffer[fPos++];
        // Only a Ctrl-Z at a line's start ends the file; anywhere else it ends the line the way LF
        // does.
        if (c == kCtrlZ && fAtLineStart) {
            fAtEnd = true;
            break;
        }
        if (c == '\n' || c == kCtrlZ || c == ' ') {
            fAtLineStart = c != ' ';
            if (EndPiece(aValue)) return true;
            continue;
        }
        // A CR also clears the line-start flag, so a Ctrl-Z right after a CR ends a line, not the
        // file.
        fAtLineStart = false;
        if (c == '\r') continue;  // dropped, as the line readers drop it
        Take(c);
        // A bad piece is named by its first bytes: the rest need not be read.
        if (fState == TState::Bad && fShown.size() == kShownBytes) RaiseBad();
    }
    // At the end of the data the last piece is still ended even without a line end. Later calls
    // find the state empty and return false.
    return EndPiece(aValue);
}

}  // namespace quillomar
