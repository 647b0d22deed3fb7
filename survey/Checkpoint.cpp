#include "Checkpoint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace quillomar::survey {
namespace {

constexpr std::string_view kMagic{"QUILLOMAR-CKPT\x01\n", 16};
// 2: the tally holds the least positive states and the sums of 1/log. A
// checkpoint of version 1 still gives its first pass; its rows are done again.
constexpr uint32_t kVersion = 2;
constexpr uint32_t kFirstVersion = 1;
// A chunk's record is a few kilobytes; this bounds what a file may make us
// read. The primes below 10^14 make some 380,000 chunks, about 0.5 GB.
constexpr uint64_t kBytesPerChunk = 64 * 1024;
constexpr uint64_t kMaxBytes = uint64_t{1} << 30;

// Every message ends in a period, one that ends in a parenthesis too.
[[noreturn]] void Fail(const std::string& aPath, const std::string& aWhat) {
    throw ECheckpoint("checkpoint " + aPath + ": " + aWhat + (aWhat.ends_with('.') ? "" : "."));
}

std::string Errno(int aError) { return std::strerror(aError); }

class TFd {
public:
    explicit TFd(int aFd) : fFd(aFd) {}
    ~TFd() {
        if (fFd >= 0) ::close(fFd);
    }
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

void WriteAll(int aFd, const unsigned char* aData, size_t aSize) {
    while (aSize > 0) {
        const ssize_t n = ::write(aFd, aData, aSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category());
        }
        aData += n;
        aSize -= static_cast<size_t>(n);
    }
}

}  // namespace

void WriteCheckpoint(const std::string& aPath, const TCheckpoint& c) {
    TByteWriter w;
    w.Put(kVersion);
    w.Put(c.Kind);
    w.Put(c.Fingerprint);
    w.Put(c.Size);
    w.Put(c.Chunk);
    w.Put<uint64_t>(c.Records.size());
    uint64_t lDone = 0;
    for (const auto& r : c.Records) lDone += r ? 1 : 0;
    w.Put(lDone);
    for (uint64_t k = 0; k < c.Records.size(); ++k) {
        if (!c.Records[k]) continue;
        w.Put(k);
        c.Records[k]->Write(w);
    }
    w.Put(c.FirstRow);
    w.Put(c.LastRow);
    w.Put(c.RowChunks);
    c.Tally.Write(w);
    const auto& lPayload = w.Bytes();
    TByteWriter lHead;
    for (char ch : kMagic) lHead.Put(static_cast<unsigned char>(ch));
    lHead.Put<uint64_t>(lPayload.size());
    lHead.Put(Fnv1a(lPayload.data(), lPayload.size()));

    struct stat st {};
    const bool lExists = ::lstat(aPath.c_str(), &st) == 0;
    if (lExists && !S_ISREG(st.st_mode)) Fail(aPath, "not a regular file");
    std::string lTemp = aPath + ".XXXXXX";
    TFd lFd(::mkostemp(lTemp.data(), O_CLOEXEC));
    if (lFd.Get() < 0) Fail(aPath, "cannot create a temporary file beside it: " + Errno(errno));
    if (lExists) {
        // The checkpoint replaced keeps its mode and, where allowed, its
        // owner and group.
        if (::fchown(lFd.Get(), st.st_uid, st.st_gid) != 0 && ::fchown(lFd.Get(), static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Neither is ours to give: the writer's own, as for a new file.
        }
        ::fchmod(lFd.Get(), st.st_mode & 07777);
    }
    try {
        WriteAll(lFd.Get(), lHead.Bytes().data(), lHead.Bytes().size());
        WriteAll(lFd.Get(), lPayload.data(), lPayload.size());
        if (::fsync(lFd.Get()) != 0) throw std::system_error(errno, std::generic_category());
        if (::close(lFd.Release()) != 0) throw std::system_error(errno, std::generic_category());
        if (::rename(lTemp.c_str(), aPath.c_str()) != 0) throw std::system_error(errno, std::generic_category());
    } catch (const std::system_error& e) {
        ::unlink(lTemp.c_str());
        Fail(aPath, "cannot write: " + Errno(e.code().value()));
    }
    TFd lDir(::open(Directory(aPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lDir.Get() >= 0) ::fsync(lDir.Get());
}

std::optional<TCheckpoint> ReadCheckpoint(const std::string& aPath, const TCheckpoint& aExpected) {
    TFd lFd(::open(aPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (lFd.Get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP) Fail(aPath, "a symbolic link");
        Fail(aPath, "cannot open: " + Errno(errno));
    }
    struct stat st {};
    if (::fstat(lFd.Get(), &st) != 0) Fail(aPath, "cannot read: " + Errno(errno));
    if (!S_ISREG(st.st_mode)) Fail(aPath, "not a regular file");
    const uint64_t lChunks = aExpected.Size == 0 ? 0 : (aExpected.Size - 1) / aExpected.Chunk + 1;
    const uint64_t lLimit = std::min<uint64_t>(kMaxBytes, (uint64_t{1} << 20) + lChunks * kBytesPerChunk);
    const auto lSize = static_cast<uint64_t>(st.st_size);
    if (lSize < kMagic.size() + 16 || lSize > lLimit) Fail(aPath, "damaged (its length)");
    std::vector<unsigned char> lBytes(lSize);
    size_t lRead = 0;
    while (lRead < lSize) {
        const ssize_t n = ::read(lFd.Get(), lBytes.data() + lRead, lSize - lRead);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(aPath, "cannot read: " + Errno(errno));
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
        if (lVersion != kVersion && lVersion != kFirstVersion) Fail(aPath, "of another version");
        TCheckpoint c;
        c.Kind = r.Get<uint8_t>();
        c.Fingerprint = r.Get<uint64_t>();
        c.Size = r.Get<uint64_t>();
        c.Chunk = r.Get<uint64_t>();
        if (c.Kind != aExpected.Kind || c.Fingerprint != aExpected.Fingerprint || c.Size != aExpected.Size ||
            c.Chunk != aExpected.Chunk) {
            Fail(aPath, "belongs to another survey");
        }
        if (r.Get<uint64_t>() != lChunks) Fail(aPath, "damaged (chunks)");
        const uint64_t lDone = r.GetCount(16);
        if (lDone > lChunks) Fail(aPath, "damaged (chunks)");
        c.Records.resize(lChunks);
        TPlan lPlan{c.Size, c.Chunk};
        for (uint64_t i = 0; i < lDone; ++i) {
            const auto k = r.Get<uint64_t>();
            if (k >= lChunks || c.Records[k]) Fail(aPath, "damaged (chunk index)");
            TChunkRecord lRecord = TChunkRecord::Read(r);
            if (lRecord.First != lPlan.First(k) || lRecord.End != lPlan.End(k)) Fail(aPath, "damaged (chunk bounds)");
            c.Records[k] = std::move(lRecord);
        }
        c.FirstRow = r.Get<uint64_t>();
        c.LastRow = r.Get<uint64_t>();
        c.RowChunks = r.Get<uint64_t>();
        if (c.RowChunks > lChunks) Fail(aPath, "damaged (rows)");
        c.Tally = TTally::Read(r, lVersion == kVersion);
        if (r.Left() != 0) Fail(aPath, "damaged (trailing bytes)");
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
