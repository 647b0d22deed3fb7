// The rows of a survey in fixed-size binary records of an unnamed temporary
// file, read back on demand through a small page cache: a survey of 2^32
// primes has 203 million rows, far more than memory should hold.
//
// One thread may write (Append, Flush) while one other reads (Count,
// Ascending, Read, Find): the reader sees the rows flushed so far and never
// waits for the writer's disk.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Survey.h"

namespace quillomar::surveywin {

class TRowStore {
public:
    // The file lives in aDirectory (TemporaryDirectory() when empty) and has no name: it goes when the store goes.
    explicit TRowStore(const std::string& aDirectory = {});
    ~TRowStore();
    TRowStore(const TRowStore&) = delete;
    TRowStore& operator=(const TRowStore&) = delete;

    // Appends the next row; its Index must follow the last one (1, 2, ...).
    void Append(const survey::TRow& aRow);
    // Makes every appended row readable.
    void Flush();

    // Rows appended and flushed.
    uint64_t Count() const noexcept { return fFlushed.load(std::memory_order_acquire); }
    // Whether every prime so far is larger than the one before.
    bool Ascending() const noexcept { return fFlushedAscending.load(std::memory_order_acquire); }

    // Row at aPosition (0 = index 1); aPosition < Count().
    survey::TRow Read(uint64_t aPosition);
    // The position of the first row holding aPrime: binary search while the
    // primes ascend, a scan otherwise.
    std::optional<uint64_t> Find(int64_t aPrime);

private:
    struct TRecord {
        int64_t Prime;
        int64_t Difference;
        uint32_t Equals;
        uint32_t Siblings;
        int32_t Optimum;
        char Two;
        char Padding[3];
    };
    static_assert(sizeof(TRecord) == 32);
    static constexpr uint64_t kPageRecords = 1024;
    static constexpr size_t kCachedPages = 8;

    struct TPage {
        uint64_t Number = UINT64_MAX;
        uint64_t Valid = 0;   // records read into it
        uint64_t LastUse = 0;
        std::vector<TRecord> Records;
    };
    const TRecord& Record(uint64_t aPosition);
    void WritePending();

    int fFd = -1;
    std::vector<TRecord> fPending;
    uint64_t fWritten = 0;  // records in the file
    std::atomic<uint64_t> fFlushed{0};  // records readable (== fWritten after Flush)
    uint64_t fAppended = 0;
    int64_t fLastPrime = 0;
    bool fAscending = true;                     // the writer's
    std::atomic<bool> fFlushedAscending{true};  // the same, for the rows readable
    std::array<TPage, kCachedPages> fPages;
    uint64_t fUseClock = 0;
};

}  // namespace quillomar::surveywin
