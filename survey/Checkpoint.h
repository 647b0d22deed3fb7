// A survey's progress in a file: the records of the chunks whose first pass
// is done and the tally of the rows already final. Written whole to a
// temporary file beside it, synced and renamed over it; read back only when
// every part checks out (magic, length, checksum, range, chunk layout).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Chunks.h"
#include "Tally.h"
#include "Values.h"

namespace quillomar::survey {

// The records of a checkpoint's chunks moved out of memory: their bytes, as
// a checkpoint holds them, in an unnamed file beside it, copied into every
// checkpoint written from then on.
class TRecordsSpill {
public:
    // Empty when no such file can be made (the records then stay in memory).
    static std::shared_ptr<const TRecordsSpill> Make(const std::string& aPath,
                                                     const std::vector<std::optional<TChunkRecord>>& aRecords);
    TRecordsSpill(int aFd, uint64_t aChunks, uint64_t aDone, uint64_t aBytes, uint64_t aSum)
        : fFd(aFd), fChunks(aChunks), fDone(aDone), fBytes(aBytes), fSum(aSum) {}
    ~TRecordsSpill();
    TRecordsSpill(const TRecordsSpill&) = delete;
    TRecordsSpill& operator=(const TRecordsSpill&) = delete;

    uint64_t Chunks() const noexcept { return fChunks; }
    uint64_t Done() const noexcept { return fDone; }
    // Puts the records' bytes to w; an errno when they cannot be read back
    // as they were written (EIO when they changed), else 0.
    int CopyTo(TByteWriter& w) const;

private:
    int fFd;
    uint64_t fChunks, fDone, fBytes, fSum;
};

struct TCheckpoint {
    // What the survey is of: a checkpoint of another range is refused.
    uint8_t Kind = 0;
    uint64_t Fingerprint = 0;
    uint64_t Size = 0;
    uint64_t Chunk = 0;
    // The primes counted per block, as far as done (a Count or Below range;
    // no blocks for a list). A file written while they were counted holds
    // only this: Size and Chunk 0, no records, no rows.
    TCounting Counting;
    // Chunk index → its record, for the chunks done.
    std::vector<std::optional<TChunkRecord>> Records;
    // Once every chunk is done, the records may be kept here instead (Records
    // then empty): a writer copies them from it.
    std::shared_ptr<const TRecordsSpill> Spill;
    // Rows FirstRow … LastRow: those of the chunks below RowChunks are final
    // and tallied in Tally.
    uint64_t FirstRow = 0, LastRow = 0, RowChunks = 0;
    TTally Tally;
};

// The most bytes a checkpoint of a survey of aSize values in chunks of
// aChunk holds: what the writer writes at most and the reader reads at most.
uint64_t CheckpointLimit(uint64_t aSize, uint64_t aChunk);

// Throws ECheckpoint naming aPath when it cannot be written (more than
// CheckpointLimit among the reasons).
void WriteCheckpoint(const std::string& aPath, const TCheckpoint& aCheckpoint);

// Throws ECheckpointUnwritable naming aPath when it could not be written for want of
// a place: not a regular file, no temporary file can be made beside it.
void CheckCheckpointWritable(const std::string& aPath);

// Removes the temporary files that writers of aPath killed mid-write left
// beside it: only regular files of this user, under the name a writer gives
// them, holding nothing or the start of a checkpoint.
void RemoveCheckpointLeftovers(const std::string& aPath);

// Empty when no file has that name. Throws ECheckpoint naming aPath when it
// is not a regular file, is damaged, or belongs to another survey than
// aExpected says (Kind, Fingerprint, Size, Chunk, the layout of Counting).
// A file written while the primes were counted is taken with Size and
// Chunk 0. Before the values are counted, aExpected's Size and Chunk are 0
// and any file of the range is taken, as it is. Beyond its checksum, what
// it holds must be what a survey could have written: each chunk's bounds,
// steps and walks within reach, the rows tallied those of the chunks it
// says, counted once.
std::optional<TCheckpoint> ReadCheckpoint(const std::string& aPath, const TCheckpoint& aExpected);

// A file read before the values were counted (ReadCheckpoint with Size and
// Chunk 0) is of the survey aExpected describes: throws ECheckpoint naming
// aPath, as ReadCheckpoint would, when it holds chunks of another layout.
void CheckCheckpointLayout(const std::string& aPath, const TCheckpoint& aRead, const TCheckpoint& aExpected);

// The same before the values are counted (aExpected's Size and Chunk 0): the
// file may be no longer than a checkpoint of at most aMostValues values in
// chunks of at least aLeastChunk can be.
std::optional<TCheckpoint> ReadCheckpoint(const std::string& aPath, const TCheckpoint& aExpected, uint64_t aMostValues,
                                          uint64_t aLeastChunk);

}  // namespace quillomar::survey
