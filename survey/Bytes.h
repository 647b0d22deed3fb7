// Byte buffers for checkpoints and messages between processes, numbers in
// the host's order: little-endian, the only order the programs build for
// (a checkpoint moves between the machines of one job or one site). A reader checks every length against what is left, so a damaged
// or hostile buffer ends in EBadBytes, never in a read past its end or an
// allocation its size did not pay for.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Errors.h"

namespace quillomar::survey {

static_assert(std::endian::native == std::endian::little, "checkpoints and messages are little-endian");

struct EBadBytes : Exception {
    explicit EBadBytes(const std::string& aMessage) : Exception(aMessage, TErrorKind::Data) {}
};

class TByteWriter {
public:
    // Bytes handed, a piece at a time, to a sink instead of kept whole.
    using TSink = std::function<void(const unsigned char*, size_t)>;

    TByteWriter() = default;
    // The bytes go to aSink whenever kPiece are gathered, and at Flush.
    explicit TByteWriter(TSink aSink) : fSink(std::move(aSink)) { fBytes.reserve(kPiece); }

    template <class T>
    void Put(T aValue) {
        static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
        unsigned char lBytes[sizeof(T)];
        std::memcpy(lBytes, &aValue, sizeof(T));
        fBytes.insert(fBytes.end(), lBytes, lBytes + sizeof(T));
        if (fSink && fBytes.size() >= kPiece) Flush();
    }
    void PutString(std::string_view aText) {
        Put<uint64_t>(aText.size());
        fBytes.insert(fBytes.end(), aText.begin(), aText.end());
        if (fSink && fBytes.size() >= kPiece) Flush();
    }
    void PutBytes(const unsigned char* aData, size_t aSize) {
        fBytes.insert(fBytes.end(), aData, aData + aSize);
        if (fSink && fBytes.size() >= kPiece) Flush();
    }
    // Hands what is gathered to the sink (nothing without one).
    void Flush() {
        if (!fSink || fBytes.empty()) return;
        fSink(fBytes.data(), fBytes.size());
        fBytes.clear();
    }
    // The bytes gathered: all of them without a sink.
    const std::vector<unsigned char>& Bytes() const noexcept { return fBytes; }
    std::vector<unsigned char>& Bytes() noexcept { return fBytes; }

private:
    static constexpr size_t kPiece = size_t{1} << 20;
    TSink fSink;
    std::vector<unsigned char> fBytes;
};

class TByteReader {
public:
    TByteReader(const unsigned char* aData, size_t aSize) : fData(aData), fLeft(aSize) {}

    template <class T>
    T Get() {
        static_assert(std::is_integral_v<T> || std::is_floating_point_v<T>);
        Need(sizeof(T));
        T lValue;
        std::memcpy(&lValue, fData, sizeof(T));
        fData += sizeof(T);
        fLeft -= sizeof(T);
        return lValue;
    }
    // A count of items of at least aItemBytes each: never more than the
    // bytes left could hold.
    uint64_t GetCount(size_t aItemBytes) {
        const auto n = Get<uint64_t>();
        if (aItemBytes != 0 && n > fLeft / aItemBytes) throw EBadBytes("a count runs past the end");
        return n;
    }
    std::string GetString() {
        const uint64_t n = GetCount(1);
        std::string lText(reinterpret_cast<const char*>(fData), n);
        fData += n;
        fLeft -= n;
        return lText;
    }
    size_t Left() const noexcept { return fLeft; }

private:
    void Need(size_t n) const {
        if (n > fLeft) throw EBadBytes("the data ends too early");
    }
    const unsigned char* fData;
    size_t fLeft;
};

// FNV-1a, 64 bits: a checksum against damage, not against an adversary.
inline uint64_t Fnv1a(const unsigned char* aData, size_t aSize, uint64_t aHash = 0xcbf29ce484222325ULL) {
    for (size_t i = 0; i < aSize; ++i) {
        aHash ^= aData[i];
        aHash *= 0x100000001b3ULL;
    }
    return aHash;
}

}  // namespace quillomar::survey
