// The survey's pieces as bytes, for programs that share one survey's chunks
// between processes: a range, the boundaries a chunk's rows start from, a
// chunk's rows and tally. A reader checks what it reads and ends in
// EBadBytes on anything malformed.
#pragma once

#include <cstdint>
#include <functional>

#include "Bytes.h"
#include "Chunks.h"
#include "Survey.h"
#include "Tally.h"

namespace quillomar::survey {

void WriteRange(TByteWriter& w, const TRange& aRange);
TRange ReadRange(TByteReader& r);

void WriteBoundary(TByteWriter& w, const TBoundary& aBoundary);
TBoundary ReadBoundary(TByteReader& r);

// A chunk's rows packed: consecutive indexes, primes as differences,
// small numbers in few bytes (about 7 bytes a row instead of 56).
void WriteChunkRows(TByteWriter& w, const TChunkRows& aRows);

// Reads what WriteChunkRows wrote: the chunk and its tally at once, the
// rows one by one when asked for, without holding them all.
class TChunkRowsReader {
public:
    explicit TChunkRowsReader(TByteReader& r);
    uint64_t Chunk() const noexcept { return fChunk; }
    const TTally& Tally() const noexcept { return fTally; }
    uint64_t Rows() const noexcept { return fRows; }
    // Each row to aRow, in index order; the reader is spent afterwards.
    void ForEachRow(const std::function<void(const TRow&)>& aRow);

private:
    TByteReader& fReader;
    uint64_t fChunk = 0;
    TTally fTally;
    uint64_t fRows = 0;
    uint64_t fFirst = 0;
};

// All of a chunk's rows as TChunkRows (tests, small chunks).
TChunkRows ReadChunkRows(TByteReader& r);

}  // namespace quillomar::survey
