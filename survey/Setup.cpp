/*
 * Prepares a survey from its range and its checkpoint file, and keeps that file up to date while
 * the survey runs. ReadCounting runs before the values are counted and KeepCounting saves the
 * partial counting during counting. When ReadCounting has read the file, SetUp takes what it kept
 * in fEarly and does not read the file again. SetUp lays out the chunks and rows and takes back
 * finished records and rows. KeepCheckpoint, JoinRecords and ResumeRows then carry that state
 * through the later passes.
 */
#include "Setup.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>
#include <utility>
#include <string>

namespace quillomar::survey {

uint64_t RowsOfACountStoppedEarly(const TRange& aRange) {
    // An At query or a non-Count range gives 0.
    if (aRange.Kind != TRange::TKind::Count || aRange.At) return 0;
    // Rows run from 1 to Count-1. For example, Count 10 with FirstRow 0 and a large LastRow gives
    // rows 1 to 9, which is 9 rows; Count 0 gives lEnd 0, below lFirst, so 0.
    const uint64_t lLast = aRange.Count >= 1 ? aRange.Count - 1 : 0;
    const uint64_t lFirst = std::max<uint64_t>(1, aRange.FirstRow);
    const uint64_t lEnd = std::min(aRange.LastRow, lLast);
    return lEnd >= lFirst ? lEnd - lFirst + 1 : 0;
}

void TSurveySetup::ReadCounting(const TRange& aRange) {
    // Every field is reset, so a second call starts from nothing; the save period falls back to 10
    // seconds.
    fCounting = TCounting{};
    fMoreThanCounting = false;
    fSaveError.clear();
    fReadEarly = false;
    fEarly.reset();
    fPath = aRange.Checkpoint;
    fEvery = aRange.CheckpointEvery > 0 ? aRange.CheckpointEvery : 10;
    fLastSave = std::chrono::steady_clock::now();
    // With no path or a List range, nothing is read and fReadEarly stays false, so SetUp reads the
    // file itself.
    if (fPath.empty() || aRange.Kind == TRange::TKind::List) return;
    fCounting = CountingOf(aRange);
    fCheckpoint = TCheckpoint();
    fCheckpoint.Kind = static_cast<uint8_t>(aRange.Kind);
    fCheckpoint.Fingerprint = RangeFingerprint(aRange);
    // These are the kind, fingerprint and counting layout that ReadCheckpoint holds the file
    // against.
    TCheckpoint lExpected;
    lExpected.Kind = fCheckpoint.Kind;
    lExpected.Fingerprint = fCheckpoint.Fingerprint;
    lExpected.Counting = fCounting;
    RemoveCheckpointLeftovers(fPath);
    // No more values than the range can hold: a count's, or half the numbers
    // below the bound; in chunks no smaller than those asked for or the
    // smallest a survey makes.
    const uint64_t lMostValues = aRange.Kind == TRange::TKind::Count ? aRange.Count : aRange.Below / 2 + 1;
    // For example, Below 100 allows at most 51 values, so the smallest chunk is DefaultChunk(0)
    // capped at 51 unless ChunkSize is given.
    const uint64_t lLeastChunk = aRange.ChunkSize != 0 ? aRange.ChunkSize : std::min(DefaultChunk(0), lMostValues);
    // This is set before the read, so SetUp does not read again even when the read finds nothing.
    fReadEarly = true;
    if (auto lRead = ReadCheckpoint(fPath, lExpected, lMostValues, lLeastChunk)) {
        // A non-zero Size means the file already holds chunk work, which a counting-only save must
        // not overwrite.
        fMoreThanCounting = lRead->Size != 0;
        // A counting with another block layout is dropped, and counting starts again.
        if (lRead->Counting.SameLayout(fCounting)) fCounting = std::move(lRead->Counting);
        if (fMoreThanCounting) fEarly = std::move(lRead);
        // A whole counting needs no further counting saves; SetUp checks writability before its
        // own work.
        if (fCounting.Whole()) return;
    }
    // The counting will be kept, or what follows it: the file must be
    // writable before an hour of counting.
    CheckCheckpointWritable(fPath);
}

void TSurveySetup::KeepCounting(bool aForce) {
    // A counting with zero blocks has nothing to keep.
    if (fPath.empty() || fMoreThanCounting || fCounting.Blocks() == 0) return;
    const auto lNow = std::chrono::steady_clock::now();
    if (!aForce && std::chrono::duration<double>(lNow - fLastSave).count() < fEvery) return;
    fLastSave = lNow;
    TCheckpoint c;
    c.Kind = fCheckpoint.Kind;
    c.Fingerprint = fCheckpoint.Fingerprint;
    c.Counting = fCounting;
    // Size stays 0 here, which SetUp later treats as no file at all.
    c.FirstRow = 1;
    try {
        WriteCheckpoint(fPath, c);
        fSaveError.clear();
    } catch (const ECheckpoint& e) {
        // The failure is kept, not thrown; the next successful save clears it.
        fSaveError = e.what();
    }
}

void TSurveySetup::SetUp(const TRange& aRange, const TValues& aValues, bool aRowsStreamed, TSummary& s) {
    const uint64_t n = aValues.Size();
    fPlan = TPlan{n, aRange.ChunkSize != 0 ? aRange.ChunkSize : DefaultChunk(n)};
    fFirstRow = std::max<uint64_t>(1, aRange.FirstRow);
    // Rows run from 1 to n-1, so with n of 0 or 1 fLastRow is 0 and Total becomes 0.
    fLastRow = std::min(aRange.LastRow, n >= 1 ? n - 1 : 0);
    if (aRange.At) {
        const int64_t lIndex = aValues.IndexOf(*aRange.At, 1);
        // An index below 1 means the value is not found or is row 0, which has no row.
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
    // For example, rows 3 to 7 give Total 5.
    s.Total = fLastRow >= fFirstRow ? fLastRow - fFirstRow + 1 : 0;
    s.HasOptimum = aValues.FirstPrimes();
    s.SiblingsThrough = n >= 2 ? n - 1 : 0;

    fCheckpoint = TCheckpoint();
    fCheckpoint.Kind = static_cast<uint8_t>(aRange.Kind);
    // This layout, built from the values' fingerprint, size and chunk size, is what any file read
    // is checked against.
    fCheckpoint.Fingerprint = aValues.Fingerprint();
    fCheckpoint.Size = n;
    fCheckpoint.Chunk = fPlan.Chunk;
    // Only a whole counting is kept with the chunks; it moves there, as no
    // more is counted.
    if (fCounting.Whole()) fCheckpoint.Counting = std::move(fCounting);
    fCounting = TCounting{};
    // There is one record slot per chunk, and it stays empty until that chunk is done.
    fCheckpoint.Records.resize(fPlan.Chunks());
    fCheckpoint.FirstRow = fFirstRow;
    fCheckpoint.LastRow = fLastRow;
    fPath = aRange.Checkpoint;
    fEvery = aRange.CheckpointEvery > 0 ? aRange.CheckpointEvery : 10;
    fLastSave = std::chrono::steady_clock::now();
    fStoredRows.reset();
    fSaved.reset();
    fRecordsRead = false;
    fSaveError.clear();
    if (!fPath.empty()) {
        std::optional<TCheckpoint> lRead;
        if (fReadEarly) {
            // Read before the counting; nothing but a counting was written since.
            if (fEarly) CheckCheckpointLayout(fPath, *fEarly, fCheckpoint);
            lRead = std::move(fEarly);
            fEarly.reset();
        } else {
            RemoveCheckpointLeftovers(fPath);
            lRead = ReadCheckpoint(fPath, fCheckpoint);
        }
        // A file written while the values were counted: as no file.
        if (lRead && lRead->Size == 0) lRead.reset();
        if (lRead) {
            fCheckpoint.Records = std::move(lRead->Records);
            const auto lDone = static_cast<uint64_t>(std::count_if(
                fCheckpoint.Records.begin(), fCheckpoint.Records.end(), [](const auto& r) { return r.has_value(); }));
            // This lets RecordsFailed blame the file.
            fRecordsRead = lDone > 0;
            fSaved = TSaved{lDone, lRead->FirstRow, lRead->LastRow, lRead->RowChunks};
            // The tally is adopted only for the same slice; streamed rows must be made again to be
            // handed out.
            if (lRead->FirstRow == fFirstRow && lRead->LastRow == fLastRow && !aRowsStreamed) {
                fCheckpoint.RowChunks = lRead->RowChunks;
                fCheckpoint.Tally = lRead->Tally;
            }
            // The file's rows part is kept in any case, so KeepCheckpoint can write it back rather
            // than lose it.
            fStoredRows = TRowsPart{lRead->FirstRow, lRead->LastRow, lRead->RowChunks, std::move(lRead->Tally)};
        }
    }
    // A Total of 0 gives the empty chunk range 0 to 0.
    fRowChunkFirst = s.Total == 0 ? 0 : fPlan.ChunkOf(fFirstRow);
    fRowChunkEnd = s.Total == 0 ? 0 : fPlan.ChunkOf(fLastRow) + 1;
    // A file that will be written must be writable, before any work: a
    // survey that ran for hours must not end unable to keep it.
    if (!fPath.empty()) {
        // The file must be writable only if records or this run's rows are still to be saved.
        const bool lRecordsLeft = !fSaved || fSaved->Records < fPlan.Chunks();
        const bool lRowsLeft =
            OwnRowsWritten(fRowChunkEnd) && (!fSaved || fSaved->FirstRow != fFirstRow || fSaved->LastRow != fLastRow ||
                                             fSaved->RowChunks < fRowChunkEnd);
        if (lRecordsLeft || lRowsLeft) CheckCheckpointWritable(fPath);
    }
}

bool TSurveySetup::WalksApart() const {
    for (const auto& r : fCheckpoint.Records) {
        if (!r) continue;
        const uint64_t lStates = r->Exits.size();
        // For example, a chunk of 32768 steps needs more than 2048 exits, since 32768/16 = 2048;
        // at 2048 exits it does not count.
        if (lStates > 1024 && lStates > (r->End - r->First) / 16) return true;
    }
    return false;
}

bool TSurveySetup::Whole(const TRowsPart& aRows) const {
    return aRows.FirstRow == 1 && aRows.LastRow == (fPlan.Size >= 1 ? fPlan.Size - 1 : 0);
}

bool TSurveySetup::OwnRowsWritten(uint64_t aRowChunks) const {
    // With no file rows to protect, this run's own rows are always written.
    if (!fStoredRows) return true;
    const TRowsPart lOwn{fFirstRow, fLastRow, aRowChunks, {}};
    if (fStoredRows->FirstRow == fFirstRow && fStoredRows->LastRow == fLastRow) {
        // For the same slice, the run's rows go in once they have caught up with the file's.
        return aRowChunks >= fStoredRows->RowChunks;
    }
    // For example, a one-row At query over a file holding the whole range's tally gives false, so
    // the file keeps its summary.
    return Whole(lOwn) && !Whole(*fStoredRows);
}

void TSurveySetup::KeepCheckpoint(bool aForce) {
    if (fPath.empty()) return;
    const auto lNow = std::chrono::steady_clock::now();
    if (!aForce && std::chrono::duration<double>(lNow - fLastSave).count() < fEvery) return;
    fLastSave = lNow;
    const bool lOwn = OwnRowsWritten(fCheckpoint.RowChunks);
    TSaved lSaving;
    // After JoinRecords spills the records, the vector is empty, so the count comes from the
    // spill.
    lSaving.Records = fCheckpoint.Spill ? fCheckpoint.Spill->Done()
                                        : static_cast<uint64_t>(std::count_if(fCheckpoint.Records.begin(),
                                                                              fCheckpoint.Records.end(),
                                                                              [](const auto& r) { return r.has_value(); }));
    const TRowsPart lOwnRows{fCheckpoint.FirstRow, fCheckpoint.LastRow, fCheckpoint.RowChunks, {}};
    const TRowsPart& lRows = lOwn ? lOwnRows : *fStoredRows;
    lSaving.FirstRow = lRows.FirstRow;
    lSaving.LastRow = lRows.LastRow;
    lSaving.RowChunks = lRows.RowChunks;
    // Nothing is written unless the file would gain records or rows.
    if (fSaved && *fSaved == lSaving) return;
    // The file's own rows' part goes in for the write and back out after.
    const auto lSwap = [&] {
        if (lOwn) return;
        std::swap(fCheckpoint.FirstRow, fStoredRows->FirstRow);
        std::swap(fCheckpoint.LastRow, fStoredRows->LastRow);
        std::swap(fCheckpoint.RowChunks, fStoredRows->RowChunks);
        std::swap(fCheckpoint.Tally, fStoredRows->Tally);
    };
    // Swapping back after the try restores the run's own rows part even when the write fails.
    lSwap();
    try {
        WriteCheckpoint(fPath, fCheckpoint);
        fSaved = lSaving;
        fSaveError.clear();
    } catch (const ECheckpoint& e) {
        fSaveError = e.what();
    }
    lSwap();
}

void TSurveySetup::CheckpointNote(TSummary& s) const { s.CheckpointError = fSaveError; }

void TSurveySetup::RecordsFailed(std::exception_ptr aError) const {
    try {
        std::rethrow_exception(aError);
    } catch (const std::logic_error& e) {
        // Only the checks of the passes themselves, not a value refused.
        if (!fRecordsRead || typeid(e) != typeid(std::logic_error)) throw;
        throw ECheckpoint("checkpoint " + fPath + ": damaged (its chunks do not agree).");
    }
}

std::vector<TBoundary> TSurveySetup::JoinRecords(const TValues& aValues, uint64_t& aUnforeseen,
                                                 std::stop_token aStop) {
    try {
        auto lBoundaries = Join(aValues, fPlan, fCheckpoint.Records, aUnforeseen, std::move(aStop));
        // The records are not needed again but by the checkpoint's writer:
        // their memory goes, to a file beside the checkpoint where there is one.
        if (!lBoundaries.empty()) {
            if (!fPath.empty()) fCheckpoint.Spill = TRecordsSpill::Make(fPath, fCheckpoint.Records);
            // The records are freed only where a spill holds them or there is no file to write
            // them to.
            if (fPath.empty() || fCheckpoint.Spill) std::vector<std::optional<TChunkRecord>>().swap(fCheckpoint.Records);
        }
        return lBoundaries;
    } catch (const std::logic_error&) {
        // RecordsFailed never returns, so no value is returned here.
        RecordsFailed(std::current_exception());
    }
}

uint64_t TSurveySetup::ResumeRows(TTally& aTally, uint64_t& aIndexesDone) {
    // When the file's rows do not reach the first chunk asked for, the run starts there with an
    // empty tally.
    if (fCheckpoint.RowChunks <= fRowChunkFirst) {
        fCheckpoint.RowChunks = fRowChunkFirst;
        fCheckpoint.Tally = TTally{};
        return fRowChunkFirst;
    }
    aTally = fCheckpoint.Tally;
    // For example, with chunks of 1000 indexes, a first chunk of 2 and RowChunks 5, this adds
    // 3000.
    for (uint64_t k = fRowChunkFirst; k < fCheckpoint.RowChunks; ++k) aIndexesDone += fPlan.End(k) - fPlan.First(k);
    return fCheckpoint.RowChunks;
}

}  // namespace quillomar::survey
