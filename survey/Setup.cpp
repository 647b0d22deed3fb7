#include "Setup.h"

#include <algorithm>
#include <string>

namespace quillomar::survey {

uint64_t RowsOfACountStoppedEarly(const TRange& aRange) {
    if (aRange.Kind != TRange::TKind::Count || aRange.At) return 0;
    const uint64_t lLast = aRange.Count >= 1 ? aRange.Count - 1 : 0;
    const uint64_t lFirst = std::max<uint64_t>(1, aRange.FirstRow);
    const uint64_t lEnd = std::min(aRange.LastRow, lLast);
    return lEnd >= lFirst ? lEnd - lFirst + 1 : 0;
}

void TSurveySetup::SetUp(const TRange& aRange, const TValues& aValues, bool aRowsStreamed, TSummary& s) {
    const uint64_t n = aValues.Size();
    fPlan = TPlan{n, aRange.ChunkSize != 0 ? aRange.ChunkSize : DefaultChunk(n)};
    fFirstRow = std::max<uint64_t>(1, aRange.FirstRow);
    fLastRow = std::min(aRange.LastRow, n >= 1 ? n - 1 : 0);
    if (aRange.At) {
        const int64_t lIndex = aValues.IndexOf(*aRange.At, 1);
        if (lIndex < 1) {
            throw ENotInRange("survey: " + std::to_string(*aRange.At) + " is not one of the analysed values of " +
                              RangeName(aRange));
        }
        fFirstRow = fLastRow = static_cast<uint64_t>(lIndex);
    } else if (n >= 2 && fFirstRow > n - 1) {
        // As a value that is not in the range: rows that are not there.
        throw ENotInRange("survey: row " + std::to_string(fFirstRow) + " is beyond the last row of " + RangeName(aRange) +
                          ", " + std::to_string(n - 1) + ".");
    }
    s.Total = fLastRow >= fFirstRow ? fLastRow - fFirstRow + 1 : 0;
    s.HasOptimum = aValues.FirstPrimes();
    s.SiblingsThrough = n >= 2 ? n - 1 : 0;

    fCheckpoint = TCheckpoint();
    fCheckpoint.Kind = static_cast<uint8_t>(aRange.Kind);
    fCheckpoint.Fingerprint = aValues.Fingerprint();
    fCheckpoint.Size = n;
    fCheckpoint.Chunk = fPlan.Chunk;
    fCheckpoint.Records.resize(fPlan.Chunks());
    fCheckpoint.FirstRow = fFirstRow;
    fCheckpoint.LastRow = fLastRow;
    if (!aRange.Checkpoint.empty()) {
        if (auto lRead = ReadCheckpoint(aRange.Checkpoint, fCheckpoint)) {
            fCheckpoint.Records = std::move(lRead->Records);
            if (lRead->FirstRow == fFirstRow && lRead->LastRow == fLastRow && !aRowsStreamed) {
                fCheckpoint.RowChunks = lRead->RowChunks;
                fCheckpoint.Tally = std::move(lRead->Tally);
            }
        }
    }
    fRowChunkFirst = s.Total == 0 ? 0 : fPlan.ChunkOf(fFirstRow);
    fRowChunkEnd = s.Total == 0 ? 0 : fPlan.ChunkOf(fLastRow) + 1;
}

std::vector<TBoundary> TSurveySetup::JoinRecords(const TValues& aValues, uint64_t& aUnforeseen,
                                                 std::stop_token aStop) {
    std::vector<TChunkRecord> lRecords;
    lRecords.reserve(fCheckpoint.Records.size());
    for (auto& r : fCheckpoint.Records) lRecords.push_back(*r);
    return Join(aValues, fPlan, lRecords, aUnforeseen, std::move(aStop));
}

uint64_t TSurveySetup::ResumeRows(TTally& aTally, uint64_t& aIndexesDone) {
    if (fCheckpoint.RowChunks <= fRowChunkFirst) {
        fCheckpoint.RowChunks = fRowChunkFirst;
        fCheckpoint.Tally = TTally{};
        return fRowChunkFirst;
    }
    aTally = fCheckpoint.Tally;
    for (uint64_t k = fRowChunkFirst; k < fCheckpoint.RowChunks; ++k) aIndexesDone += fPlan.End(k) - fPlan.First(k);
    return fCheckpoint.RowChunks;
}

}  // namespace quillomar::survey
