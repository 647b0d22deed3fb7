// A survey's progress in a file: the records of the chunks whose first pass
// is done and the tally of the rows already final. Written whole to a
// temporary file beside it, synced and renamed over it; read back only when
// every part checks out (magic, length, checksum, range, chunk layout).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Chunks.h"
#include "Tally.h"

namespace quillomar::survey {

struct TCheckpoint {
    // What the survey is of: a checkpoint of another range is refused.
    uint8_t Kind = 0;
    uint64_t Fingerprint = 0;
    uint64_t Size = 0;
    uint64_t Chunk = 0;
    // Chunk index → its record, for the chunks done.
    std::vector<std::optional<TChunkRecord>> Records;
    // Rows FirstRow … LastRow: those of the chunks below RowChunks are final
    // and tallied in Tally.
    uint64_t FirstRow = 0, LastRow = 0, RowChunks = 0;
    TTally Tally;
};

// Throws ECheckpoint naming aPath when it cannot be written.
void WriteCheckpoint(const std::string& aPath, const TCheckpoint& aCheckpoint);

// Empty when no file has that name. Throws ECheckpoint naming aPath when it
// is not a regular file, is damaged, or belongs to another survey than
// aExpected says (Kind, Fingerprint, Size, Chunk).
std::optional<TCheckpoint> ReadCheckpoint(const std::string& aPath, const TCheckpoint& aExpected);

}  // namespace quillomar::survey
