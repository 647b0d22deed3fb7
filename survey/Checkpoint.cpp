#include "Checkpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <utility>
#include <cstring>
#include <string_view>

namespace quillomar::survey {
namespace {

constexpr std::string_view kMagic{"QUILLOMAR-CKPT\x01\n", 16};
// 2: the tally holds the least positive states and the sums of 1/log. A
// checkpoint of version 1 still gives its first pass; its rows are done again.
// 3: the primes counted per block, so that no start counts them again.
constexpr uint32_t kVersion = 3;
constexpr uint32_t kTallyVersion = 2;
constexpr uint32_t kFirstVersion = 1;
// The counting's bytes at most, for a survey of aSize values (0: one whose
// values are still counted): a range has at most 2^22 + 1 blocks of at least
// 2^22 numbers, and at least one prime in 64 numbers below 2^62, so no more
// than aSize / 2^16 + 1 blocks; each a count, each run of TCounting::kRun an
// index.
uint64_t CountingBytes(uint64_t aSize) {
    const uint64_t lMost = (uint64_t{1} << 22) + 2;
    const uint64_t lBlocks = aSize == 0 ? lMost : std::min(lMost, aSize / 65536 + 2);
    return 24 + 16 * lBlocks;
}
// What a file may make us read, and so what we write at most. The primes
// below 10^14 make some 380,000 chunks of a few kilobytes, about 0.5 GB.
constexpr uint64_t kMaxBytes = uint64_t{1} << 30;
// A transfer's bytes: its entering state and TTailInfo's five fields.
constexpr uint64_t kTransferBytes = 8 + 8 + 8 + 8 + 8 + 1;
// The temporary file's name: the checkpoint's, a dot and mkostemp's six
// characters.
constexpr std::string_view kTempSuffix{".XXXXXX"};

// Every message ends in a period, one that ends in a parenthesis too.
[[noreturn]] void Fail(const std::string& aPath, const std::string& aWhat) {
    throw ECheckpoint("checkpoint " + aPath + ": " + aWhat + (aWhat.ends_with('.') ? "" : "."));
}


class TFd {
public:
    explicit TFd(int aFd) : fFd(aFd) {}
    ~TFd() {
        if (fFd >= 0) ::close(fFd);
    }
    TFd(TFd&& aOther) noexcept : fFd(aOther.Release()) {}
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const noexcept { return fFd; }
    int Release() noexcept { return std::exchange(fFd, -1); }

private:
    int fFd;
};

std::string Directory(const std::string& aPath) {
    const auto lSlash = aPath.rfind('/');
    if (lSlash == std::string::npos) return ".";
    return lSlash == 0 ? "/" : aPath.substr(0, lSlash);
}

// 0, or the errno of the write that failed.
int WriteAll(int aFd, const unsigned char* aData, size_t aSize) {
    while (aSize > 0) {
        const ssize_t n = ::write(aFd, aData, aSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        aData += n;
        aSize -= static_cast<size_t>(n);
    }
    return 0;
}

// a·b + c, or kMaxBytes + 1 when that is more.
uint64_t Bytes(uint64_t a, uint64_t b, uint64_t c) {
    if (b != 0 && a > (kMaxBytes + 1) / b) return kMaxBytes + 1;
    return std::min(kMaxBytes + 1, a * b + c);
}

// The name of the temporary file aName's writer makes beside it, when
// aEntry is one: aName, a dot, six letters or digits.
bool IsTempOf(std::string_view aEntry, std::string_view aName) {
    if (aEntry.size() != aName.size() + kTempSuffix.size() || !aEntry.starts_with(aName) ||
        aEntry[aName.size()] != '.') {
        return false;
    }
    for (char ch : aEntry.substr(aName.size() + 1)) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) return false;
    }
    return true;
}

// The rows of chunks [ChunkOf(aFirst), aRowChunks) with index in
// [aFirst, aLast].
uint64_t RowsOfChunks(const TPlan& aPlan, uint64_t aFirst, uint64_t aLast, uint64_t aRowChunks) {
    if (aFirst > aLast || aRowChunks == 0) return 0;
    const uint64_t lEnd = std::min(aLast + 1, aPlan.End(aRowChunks - 1));
    return lEnd > aFirst ? lEnd - aFirst : 0;
}

// Why what a record holds cannot come from a survey of aPlan, or null:
// every state within the values' reach, no more equals than placements,
// index 0 and the optimum's bound passed only by the walks that pass them.
const char* Implausible(const TChunkRecord& aRecord) {
    const auto lState = [](int64_t s) {
        return s >= -static_cast<int64_t>(kLargestValue) && s <= static_cast<int64_t>(kLargestValue);
    };
    for (const auto& [s, n] : aRecord.Exits) {
        if (!lState(s) || n == 0) return "a chunk's exits";
    }
    const uint64_t lPlacements = aRecord.End - aRecord.First;
    const bool lBound = aRecord.First <= OptimumBound() && OptimumBound() < aRecord.End;
    for (const auto& [s, t] : aRecord.Transfers) {
        if (!lState(s) || !lState(t.Final) || t.Equals > lPlacements ||
            (t.MinPositive != kInfinity && !lState(t.MinPositive))) {
            return "a chunk's walks";
        }
        if ((aRecord.First == 0) != (t.TwoDown >= 0) || (!lBound && t.AtBound != kNoState) ||
            (t.AtBound != kNoState && !lState(t.AtBound))) {
            return "a chunk's walks";
        }
    }
    return nullptr;
}

// The file aPath, or the like, opened to read without following a link or
// waiting for a writer.
int OpenToRead(const std::string& aPath) { return ::open(aPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }

// A file beside aPath, made under a writer's temporary name and unlinked at
// once; -1 (errno set) when none can be made.
TFd UnnamedFileBeside(const std::string& aPath) {
    std::string lTemp = aPath + std::string(kTempSuffix);
    TFd lFd(::mkostemp(lTemp.data(), O_CLOEXEC));
    if (lFd.Get() >= 0) ::unlink(lTemp.c_str());
    return lFd;
}

}  // namespace

uint64_t CheckpointLimit(uint64_t aSize, uint64_t aChunk) {
    const TPlan lPlan{aSize, aChunk == 0 ? 1 : aChunk};
    // Each chunk: its index, bounds, counts and walks, and a transfer for
    // each state the guard's steps enter it with. Each index: an exit
    // state, and in the tally a difference and a prime without an optimum.
    // Then the header and the tally's fixed part.
    const uint64_t lPerChunk = 64 + lPlan.Guard() * kTransferBytes;
    const uint64_t lChunks = Bytes(lPlan.Chunks(), lPerChunk, 0);
    return Bytes(aSize, 16 + 16 + 8, std::min(kMaxBytes + 1, lChunks + 8192 + CountingBytes(aSize)));
}

void CheckCheckpointWritable(const std::string& aPath) {
    struct stat st {};
    if (::lstat(aPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        throw ECheckpointUnwritable("checkpoint " + aPath + ": not a regular file");
    }
    if (UnnamedFileBeside(aPath).Get() < 0) {
        throw ECheckpointUnwritable("checkpoint " + aPath + ": cannot create a temporary file beside it: " + ErrnoText(errno));
    }
}

void RemoveCheckpointLeftovers(const std::string& aPath) {
    const auto lSlash = aPath.rfind('/');
    const std::string lName = lSlash == std::string::npos ? aPath : aPath.substr(lSlash + 1);
    if (lName.empty()) return;
    const std::string lPrefix = lSlash == std::string::npos ? std::string() : aPath.substr(0, lSlash + 1);
    std::error_code lError;
    std::filesystem::directory_iterator lIt(Directory(aPath), lError);
    for (; !lError && lIt != std::filesystem::directory_iterator(); lIt.increment(lError)) {
        const std::string lEntry = lIt->path().filename().string();
        if (!IsTempOf(lEntry, lName)) continue;
        // Only a file of ours that a write left unfinished: regular, one
        // name, and nothing in it or the start of a checkpoint.
        const std::string lPath = lPrefix + lEntry;
        TFd lFd(OpenToRead(lPath));
        struct stat st {};
        if (lFd.Get() < 0 || ::fstat(lFd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
            st.st_uid != ::geteuid()) {
            continue;
        }
        char lStart[kMagic.size()];
        ssize_t n;
        do n = ::read(lFd.Get(), lStart, sizeof lStart);
        while (n < 0 && errno == EINTR);
        if (n < 0 || std::string_view(lStart, static_cast<size_t>(n)) != kMagic.substr(0, static_cast<size_t>(n))) {
            continue;
        }
        ::unlink(lPath.c_str());
    }
}

namespace {

// The records of the chunks done, each after its index, while aGoOn().
template <class TGoOn>
void WriteRecords(TByteWriter& w, const std::vector<std::optional<TChunkRecord>>& aRecords, TGoOn aGoOn) {
    for (uint64_t k = 0; k < aRecords.size() && aGoOn(); ++k) {
        if (!aRecords[k]) continue;
        w.Put(k);
        aRecords[k]->Write(w);
    }
}

}  // namespace

std::shared_ptr<const TRecordsSpill> TRecordsSpill::Make(const std::string& aPath,
                                                         const std::vector<std::optional<TChunkRecord>>& aRecords) {
    TFd lFd = UnnamedFileBeside(aPath);
    if (lFd.Get() < 0) return nullptr;
    uint64_t lBytes = 0, lSum = Fnv1a(nullptr, 0);
    int lError = 0;
    TByteWriter w([&](const unsigned char* aData, size_t aSize) {
        if (lError != 0) return;
        lBytes += aSize;
        lSum = Fnv1a(aData, aSize, lSum);
        lError = WriteAll(lFd.Get(), aData, aSize);
    });
    WriteRecords(w, aRecords, [&] { return lError == 0; });
    w.Flush();
    if (lError != 0) return nullptr;
    uint64_t lDone = 0;
    for (const auto& r : aRecords) lDone += r ? 1 : 0;
    return std::make_shared<const TRecordsSpill>(lFd.Release(), aRecords.size(), lDone, lBytes, lSum);
}

TRecordsSpill::~TRecordsSpill() { ::close(fFd); }

int TRecordsSpill::CopyTo(TByteWriter& w) const {
    std::vector<unsigned char> lPiece(size_t{1} << 20);
    uint64_t lAt = 0, lSum = Fnv1a(nullptr, 0);
    while (lAt < fBytes) {
        const size_t lWant = static_cast<size_t>(std::min<uint64_t>(lPiece.size(), fBytes - lAt));
        const ssize_t n = ::pread(fFd, lPiece.data(), lWant, static_cast<off_t>(lAt));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        lSum = Fnv1a(lPiece.data(), static_cast<size_t>(n), lSum);
        w.PutBytes(lPiece.data(), static_cast<size_t>(n));
        lAt += static_cast<uint64_t>(n);
    }
    return lSum == fSum ? 0 : EIO;
}

void WriteCheckpoint(const std::string& aPath, const TCheckpoint& c) {
    struct stat st {};
    const bool lExists = ::lstat(aPath.c_str(), &st) == 0;
    if (lExists && !S_ISREG(st.st_mode)) Fail(aPath, "not a regular file");
    std::string lTemp = aPath + std::string(kTempSuffix);
    TFd lFd(::mkostemp(lTemp.data(), O_CLOEXEC));
    if (lFd.Get() < 0) Fail(aPath, "cannot create a temporary file beside it: " + ErrnoText(errno));
    if (lExists) {
        // The checkpoint replaced keeps its mode and, where allowed, its
        // owner and group.
        if (::fchown(lFd.Get(), st.st_uid, st.st_gid) != 0 && ::fchown(lFd.Get(), static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Neither is ours to give: the writer's own, as for a new file.
        }
        ::fchmod(lFd.Get(), st.st_mode & 07777);
    }
    // The payload goes to the file a piece at a time, its length and
    // checksum counted on the way and written into the head last (the
    // magic first, so that a write cut short is known for a leftover).
    // Never more than the reader takes.
    const auto lHead = [](uint64_t aLength, uint64_t aSum) {
        TByteWriter h;
        for (char ch : kMagic) h.Put(static_cast<unsigned char>(ch));
        h.Put(aLength);
        h.Put(aSum);
        return h.Bytes();
    };
    const uint64_t lHeadBytes = kMagic.size() + 16;
    const uint64_t lMost = CheckpointLimit(c.Size, c.Chunk);
    uint64_t lLength = 0, lSum = Fnv1a(nullptr, 0);
    bool lTooLarge = false;
    int lError = WriteAll(lFd.Get(), lHead(0, 0).data(), lHeadBytes);
    TByteWriter w([&](const unsigned char* aData, size_t aSize) {
        lLength += aSize;
        if (lHeadBytes + lLength > lMost) lTooLarge = true;
        if (lError != 0 || lTooLarge) return;
        lSum = Fnv1a(aData, aSize, lSum);
        lError = WriteAll(lFd.Get(), aData, aSize);
    });
    w.Put(kVersion);
    w.Put(c.Kind);
    w.Put(c.Fingerprint);
    w.Put(c.Size);
    w.Put(c.Chunk);
    w.Put(c.Counting.Width);
    w.Put<uint64_t>(c.Counting.Blocks());
    w.Put(c.Counting.RunsDone());
    for (uint64_t r = 0; r < c.Counting.Runs(); ++r) {
        if (!c.Counting.RunDone[r]) continue;
        w.Put(r);
        const uint64_t lEnd = std::min(c.Counting.Blocks(), (r + 1) * TCounting::kRun);
        for (uint64_t b = r * TCounting::kRun; b < lEnd; ++b) w.Put(c.Counting.Counts[b]);
    }
    if (c.Spill) {
        w.Put(c.Spill->Chunks());
        w.Put(c.Spill->Done());
        w.Flush();
        if (lError == 0 && !lTooLarge) lError = c.Spill->CopyTo(w);
    } else {
        w.Put<uint64_t>(c.Records.size());
        uint64_t lDone = 0;
        for (const auto& r : c.Records) lDone += r ? 1 : 0;
        w.Put(lDone);
        WriteRecords(w, c.Records, [&] { return lError == 0 && !lTooLarge; });
    }
    w.Put(c.FirstRow);
    w.Put(c.LastRow);
    w.Put(c.RowChunks);
    c.Tally.Write(w);
    w.Flush();
    if (lTooLarge) {
        ::unlink(lTemp.c_str());
        Fail(aPath, "too large to keep");
    }
    if (lError == 0) {
        const auto lBytes = lHead(lLength, lSum);
        ssize_t n;
        do n = ::pwrite(lFd.Get(), lBytes.data(), lBytes.size(), 0);
        while (n < 0 && errno == EINTR);
        if (n < 0) lError = errno;
        else if (static_cast<size_t>(n) != lBytes.size()) lError = EIO;
    }
    if (lError == 0 && ::fsync(lFd.Get()) != 0) lError = errno;
    if (lError == 0 && ::close(lFd.Release()) != 0) lError = errno;
    if (lError == 0 && ::rename(lTemp.c_str(), aPath.c_str()) != 0) lError = errno;
    if (lError != 0) {
        ::unlink(lTemp.c_str());
        Fail(aPath, "cannot write: " + ErrnoText(lError));
    }
    TFd lDir(::open(Directory(aPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lDir.Get() >= 0) ::fsync(lDir.Get());
}

void CheckCheckpointLayout(const std::string& aPath, const TCheckpoint& aRead, const TCheckpoint& aExpected) {
    const bool lCountingOnly = aRead.Size == 0 && aRead.Chunk == 0;
    if (!lCountingOnly && (aRead.Size != aExpected.Size || aRead.Chunk != aExpected.Chunk)) {
        Fail(aPath, "belongs to another survey");
    }
}

std::optional<TCheckpoint> ReadCheckpoint(const std::string& aPath, const TCheckpoint& aExpected) {
    return ReadCheckpoint(aPath, aExpected, aExpected.Size, aExpected.Chunk);
}

std::optional<TCheckpoint> ReadCheckpoint(const std::string& aPath, const TCheckpoint& aExpected, uint64_t aMostValues,
                                          uint64_t aLeastChunk) {
    TFd lFd(OpenToRead(aPath));
    if (lFd.Get() < 0) {
        // No file by that name: nothing there, or a file where a folder
        // of its path should be.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        if (errno == ELOOP) Fail(aPath, "a symbolic link");
        Fail(aPath, "cannot open: " + ErrnoText(errno));
    }
    struct stat st {};
    if (::fstat(lFd.Get(), &st) != 0) Fail(aPath, "cannot read: " + ErrnoText(errno));
    if (!S_ISREG(st.st_mode)) Fail(aPath, "not a regular file");
    // Before the values are counted: any file of the range, within the
    // most any survey writes.
    const bool lBeforeCounting = aExpected.Size == 0 && aExpected.Chunk == 0;
    const uint64_t lLimit = CheckpointLimit(aMostValues, aLeastChunk);
    const auto lSize = static_cast<uint64_t>(st.st_size);
    if (lSize < kMagic.size() + 16 || lSize > lLimit) Fail(aPath, "damaged (its length)");
    std::vector<unsigned char> lBytes(lSize);
    size_t lRead = 0;
    while (lRead < lSize) {
        const ssize_t n = ::read(lFd.Get(), lBytes.data() + lRead, lSize - lRead);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(aPath, "cannot read: " + ErrnoText(errno));
        if (n == 0) Fail(aPath, "damaged (it ends early)");
        lRead += static_cast<size_t>(n);
    }
    if (std::memcmp(lBytes.data(), kMagic.data(), kMagic.size()) != 0) Fail(aPath, "not a survey checkpoint");
    try {
        TByteReader lHead(lBytes.data() + kMagic.size(), 16);
        const auto lLength = lHead.Get<uint64_t>();
        const auto lSum = lHead.Get<uint64_t>();
        const unsigned char* lPayload = lBytes.data() + kMagic.size() + 16;
        if (lLength != lSize - kMagic.size() - 16 || Fnv1a(lPayload, lLength) != lSum) Fail(aPath, "damaged (checksum)");
        TByteReader r(lPayload, lLength);
        const auto lVersion = r.Get<uint32_t>();
        if (lVersion != kVersion && lVersion != kTallyVersion && lVersion != kFirstVersion) {
            Fail(aPath, "of another version");
        }
        TCheckpoint c;
        c.Kind = r.Get<uint8_t>();
        c.Fingerprint = r.Get<uint64_t>();
        c.Size = r.Get<uint64_t>();
        c.Chunk = r.Get<uint64_t>();
        // Written while the primes were counted: the counting alone.
        const bool lCountingOnly = c.Size == 0 && c.Chunk == 0;
        if (c.Kind != aExpected.Kind || c.Fingerprint != aExpected.Fingerprint ||
            (!lBeforeCounting && !lCountingOnly && (c.Size != aExpected.Size || c.Chunk != aExpected.Chunk)) ||
            (lCountingOnly && lVersion != kVersion) || (!lCountingOnly && c.Chunk == 0)) {
            Fail(aPath, "belongs to another survey");
        }
        if (lVersion == kVersion) {
            TCounting lCounting;
            lCounting.Width = r.Get<uint64_t>();
            const auto lBlocks = r.Get<uint64_t>();
            if (lBlocks > (uint64_t{1} << 22) + 1 || (lBlocks != 0 && lCounting.Width == 0)) Fail(aPath, "damaged (counting)");
            lCounting.Counts.assign(lBlocks, 0);
            lCounting.RunDone.assign((lBlocks + TCounting::kRun - 1) / TCounting::kRun, 0);
            const uint64_t lRuns = r.GetCount(8);
            if (lRuns > lCounting.Runs()) Fail(aPath, "damaged (counting)");
            for (uint64_t i = 0; i < lRuns; ++i) {
                const auto lRun = r.Get<uint64_t>();
                if (lRun >= lCounting.Runs() || lCounting.RunDone[lRun]) Fail(aPath, "damaged (counting)");
                lCounting.RunDone[lRun] = 1;
                const uint64_t lEnd = std::min(lBlocks, (lRun + 1) * TCounting::kRun);
                for (uint64_t b = lRun * TCounting::kRun; b < lEnd; ++b) {
                    // A block holds fewer primes than numbers.
                    const auto n = r.Get<uint64_t>();
                    if (n > lCounting.Width) Fail(aPath, "damaged (counting)");
                    lCounting.Counts[b] = n;
                }
            }
            // Counted in another layout: another range. A reader that
            // expects no counting takes the file without it.
            if (aExpected.Counting.Width != 0 && lBlocks != 0 && !lCounting.SameLayout(aExpected.Counting)) {
                Fail(aPath, "belongs to another survey");
            }
            if (lCountingOnly && lBlocks == 0) Fail(aPath, "damaged (counting)");
            if (aExpected.Counting.Width != 0) c.Counting = std::move(lCounting);
        }
        const uint64_t lChunks = c.Size == 0 ? 0 : (c.Size - 1) / c.Chunk + 1;
        if (r.Get<uint64_t>() != lChunks) Fail(aPath, "damaged (chunks)");
        const uint64_t lDone = r.GetCount(16);
        if (lDone > lChunks) Fail(aPath, "damaged (chunks)");
        c.Records.resize(lChunks);
        TPlan lPlan{c.Size, lCountingOnly ? 1 : c.Chunk};
        // The values a whole counting gives are the survey's.
        if (!lCountingOnly && c.Counting.Blocks() != 0 && c.Counting.Whole()) {
            uint64_t lCounted = 0;
            for (uint64_t n : c.Counting.Counts) lCounted += n;
            if (c.Kind == static_cast<uint8_t>(TRange::TKind::Count) ? lCounted < c.Size : lCounted != c.Size) {
                Fail(aPath, "damaged (counting)");
            }
        }
        for (uint64_t i = 0; i < lDone; ++i) {
            const auto k = r.Get<uint64_t>();
            if (k >= lChunks || c.Records[k]) Fail(aPath, "damaged (chunk index)");
            TChunkRecord lRecord = TChunkRecord::Read(r);
            if (lRecord.First != lPlan.First(k) || lRecord.End != lPlan.End(k)) Fail(aPath, "damaged (chunk bounds)");
            if (const char* lWhat = Implausible(lRecord)) Fail(aPath, std::string("damaged (") + lWhat + ")");
            c.Records[k] = std::move(lRecord);
        }
        c.FirstRow = r.Get<uint64_t>();
        c.LastRow = r.Get<uint64_t>();
        c.RowChunks = r.Get<uint64_t>();
        if (c.RowChunks > lChunks) Fail(aPath, "damaged (rows)");
        c.Tally = TTally::Read(r, lVersion != kFirstVersion);
        if (r.Left() != 0) Fail(aPath, "damaged (trailing bytes)");
        // The rows tallied: those of the chunks below RowChunks that were
        // asked for, each once, and a tally that adds up.
        const uint64_t lLast = c.Size >= 1 ? c.Size - 1 : 0;
        if (c.FirstRow == 0 || c.LastRow > lLast) Fail(aPath, "damaged (rows)");
        const bool lRowsAsked = c.FirstRow <= c.LastRow;
        const uint64_t lRowChunkFirst = lRowsAsked ? lPlan.ChunkOf(c.FirstRow) : 0;
        const uint64_t lRowChunkEnd = lRowsAsked ? lPlan.ChunkOf(c.LastRow) + 1 : 0;
        const bool lRowsBegun = c.RowChunks > lRowChunkFirst;
        if (c.RowChunks > lRowChunkEnd && lRowsBegun) Fail(aPath, "damaged (rows)");
        // Rows are made only once every chunk's first pass is done.
        if (lRowsBegun && lDone != lChunks) Fail(aPath, "damaged (rows)");
        const uint64_t lRows = lRowsBegun ? RowsOfChunks(lPlan, c.FirstRow, c.LastRow, c.RowChunks) : 0;
        if (const char* lWhat = c.Tally.Implausible(lRows, c.Size)) Fail(aPath, std::string("damaged (") + lWhat + ")");
        if (lCountingOnly && (lDone != 0 || c.RowChunks != 0 || lRows != 0)) Fail(aPath, "damaged (counting)");
        if (lVersion == kFirstVersion) {
            c.RowChunks = 0;
            c.Tally = TTally{};
        }
        return c;
    } catch (const EBadBytes& e) {
        Fail(aPath, std::string("damaged (") + e.what() + ")");
    }
}

}  // namespace quillomar::survey
