/*
 * Keeps survey rows as 32-byte records in an unnamed temporary file. Append converts each row and
 * batches it in fPending, written every kPendingRecords. Flush writes the rest and publishes the
 * count and the ascending flag through release stores. Read and Find go through Record, which
 * serves records from eight pages of kPageRecords cached in memory and loaded with pread. Since
 * pwrite and pread take explicit offsets, the writer and the reader share no file position.
 */
#include "RowStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "TemporaryDirectory.h"

namespace quillomar::surveywin {

namespace {

// 4096 records of 32 bytes: writes go out in 128 KiB pieces.
constexpr size_t kPendingRecords = 4096;

[[noreturn]] void RaiseErrno(const char* aWhat) {
    throw std::system_error(errno, std::generic_category(), aWhat);
}

// An unnamed file in aDirectory: O_TMPFILE where the file system has it,
// else a fresh name made with O_EXCL (which never follows a link) and
// unlinked at once.
int OpenUnnamed(const std::string& aDirectory) {
    std::string lDirectory = aDirectory;
    if (lDirectory.empty()) lDirectory = TemporaryDirectory();
    int lFd = ::open(lDirectory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (lFd >= 0) return lFd;
    std::string lTemplate = lDirectory + "/quillomar-survey-rows-XXXXXX";
    lFd = ::mkostemp(lTemplate.data(), O_CLOEXEC);
    if (lFd < 0) RaiseErrno("temporary file for the survey rows");
    ::unlink(lTemplate.c_str());
    return lFd;
}

// Equals and Siblings take 32 bits in a record; larger counts throw instead of wrapping.
uint32_t Narrow32(uint64_t aValue) {
    if (aValue > std::numeric_limits<uint32_t>::max()) throw std::overflow_error("survey row count out of range");
    return static_cast<uint32_t>(aValue);
}

}  // namespace

TRowStore::TRowStore(const std::string& aDirectory) : fFd(OpenUnnamed(aDirectory)) {
    fPending.reserve(kPendingRecords);
}

TRowStore::~TRowStore() {
    if (fFd >= 0) ::close(fFd);
}

void TRowStore::Append(const survey::TRow& aRow) {
    // Positions come from the order of appending (position = index − 1), so a gap or repeat would
    // misplace every later row.
    if (aRow.Index != fAppended + 1) throw std::logic_error("survey rows out of order");
    TRecord lRecord{};
    lRecord.Prime = aRow.Prime;
    lRecord.Difference = aRow.Difference;
    lRecord.Equals = Narrow32(aRow.Equals);
    lRecord.Siblings = Narrow32(aRow.Siblings);
    // Optimum is kept in 32 bits: any negative becomes −1, which Read turns back into kNoOptimum,
    // and values over INT32_MAX are clamped.
    lRecord.Optimum = aRow.Optimum < 0 ? -1
                      : aRow.Optimum > std::numeric_limits<int32_t>::max()
                          ? std::numeric_limits<int32_t>::max()
                          : static_cast<int32_t>(aRow.Optimum);
    lRecord.Two = aRow.Two;
    // One prime not above the one before turns Find into a scan from then on.
    if (fAppended > 0 && aRow.Prime <= fLastPrime) fAscending = false;
    fLastPrime = aRow.Prime;
    fPending.push_back(lRecord);
    ++fAppended;
    if (fPending.size() >= kPendingRecords) WritePending();
}

void TRowStore::WritePending() {
    const char* lData = reinterpret_cast<const char*>(fPending.data());
    size_t lLeft = fPending.size() * sizeof(TRecord);
    // The records already written fix the offset: after 4096, the next batch starts at byte
    // 131072. pwrite may write only part, so the loop goes on from there and retries on EINTR.
    off_t lOffset = static_cast<off_t>(fWritten * sizeof(TRecord));
    while (lLeft > 0) {
        ssize_t lDone = ::pwrite(fFd, lData, lLeft, lOffset);
        if (lDone < 0) {
            if (errno == EINTR) continue;
            RaiseErrno("temporary file for the survey rows");
        }
        lData += lDone;
        lLeft -= static_cast<size_t>(lDone);
        lOffset += lDone;
    }
    fWritten += fPending.size();
    fPending.clear();
}

void TRowStore::Flush() {
    if (!fPending.empty()) WritePending();
    // The flag is stored before the count, so a reader whose acquire load sees the new count also
    // sees a flag at least that recent.
    fFlushedAscending.store(fAscending, std::memory_order_release);
    fFlushed.store(fWritten, std::memory_order_release);
}

const TRowStore::TRecord& TRowStore::Record(uint64_t aPosition) {
    const uint64_t lFlushed = Count();
    if (aPosition >= lFlushed) throw std::out_of_range("survey row outside the store");
    const uint64_t lNumber = aPosition / kPageRecords;
    const uint64_t lWithin = aPosition % kPageRecords;
    TPage* lPage = nullptr;
    // A cached page counts only if it holds the record: one read while the store was shorter has
    // fewer Valid records and is read again.
    for (TPage& lCandidate : fPages) {
        if (lCandidate.Number == lNumber && lWithin < lCandidate.Valid) lPage = &lCandidate;
    }
    if (!lPage) {
        lPage = &fPages[0];
        // The reload reuses that same page's slot if it is cached, else the least recently used
        // one.
        for (TPage& lCandidate : fPages) {
            if (lCandidate.Number == lNumber) { lPage = &lCandidate; break; }
            if (lCandidate.LastUse < lPage->LastUse) lPage = &lCandidate;
        }
        lPage->Records.resize(kPageRecords);
        const uint64_t lFirst = lNumber * kPageRecords;
        const uint64_t lWanted = std::min<uint64_t>(kPageRecords, lFlushed - lFirst);
        char* lData = reinterpret_cast<char*>(lPage->Records.data());
        size_t lRead = 0;
        while (lRead < lWanted * sizeof(TRecord)) {
            ssize_t lDone = ::pread(fFd, lData + lRead, lWanted * sizeof(TRecord) - lRead,
                                    static_cast<off_t>(lFirst * sizeof(TRecord) + lRead));
            if (lDone < 0 && errno == EINTR) continue;
            if (lDone <= 0) {
                // A page that could not be read in full is marked empty so it is never served; 0
                // bytes before the wanted count means the file is shorter than the flushed count.
                lPage->Number = UINT64_MAX;
                if (lDone == 0) throw std::runtime_error("temporary file for the survey rows: cut short");
                RaiseErrno("temporary file for the survey rows");
            }
            lRead += static_cast<size_t>(lDone);
        }
        lPage->Number = lNumber;
        lPage->Valid = lWanted;
    }
    lPage->LastUse = ++fUseClock;
    return lPage->Records[lWithin];
}

survey::TRow TRowStore::Read(uint64_t aPosition) {
    const TRecord& r = Record(aPosition);
    survey::TRow lRow;
    lRow.Index = aPosition + 1;
    lRow.Prime = r.Prime;
    lRow.Difference = r.Difference;
    lRow.Equals = r.Equals;
    lRow.Two = r.Two;
    lRow.Siblings = r.Siblings;
    lRow.Optimum = r.Optimum < 0 ? survey::kNoOptimum : r.Optimum;
    return lRow;
}

std::optional<uint64_t> TRowStore::Find(int64_t aPrime) {
    const uint64_t lFlushed = Count();
    // A lower-bound search: it ends at the first record not below aPrime, which is the first row
    // holding it if any does.
    if (Ascending()) {
        uint64_t lLow = 0, lHigh = lFlushed;
        while (lLow < lHigh) {
            const uint64_t lMiddle = lLow + (lHigh - lLow) / 2;
            if (Record(lMiddle).Prime < aPrime) lLow = lMiddle + 1;
            else lHigh = lMiddle;
        }
        if (lLow < lFlushed && Record(lLow).Prime == aPrime) return lLow;
        return std::nullopt;
    }
    for (uint64_t i = 0; i < lFlushed; ++i) {
        if (Record(i).Prime == aPrime) return i;
    }
    return std::nullopt;
}

}  // namespace quillomar::surveywin
