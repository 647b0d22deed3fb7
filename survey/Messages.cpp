/*
 * Serialises ranges, boundaries and chunks' rows through TByteWriter and reads them back through
 * TByteReader, field by field in the same order both ways. Most fields are fixed width. A chunk's
 * rows use 7-bit varints and zigzag signed numbers, with each prime stored as its change from the
 * previous row. The readers throw EBadBytes for an unknown range kind, a histogram out of order, a
 * varint beyond 64 bits, or a least positive state beyond INT64_MAX. TChunkRowsReader reads a
 * chunk's header on construction and streams its rows through ForEachRow, so a caller need not
 * hold them all; ReadChunkRows collects them into a vector.
 */
#include "Messages.h"

#include <algorithm>

namespace quillomar::survey {
namespace {

// Writes 7 bits at a time, lowest first, with the high bit set while more follow: 300 becomes 0xAC
// 0x02.
void PutVarint(TByteWriter& w, uint64_t aValue) {
    while (aValue >= 0x80) {
        w.Put(static_cast<uint8_t>(aValue | 0x80));
        aValue >>= 7;
    }
    w.Put(static_cast<uint8_t>(aValue));
}

uint64_t GetVarint(TByteReader& r) {
    uint64_t lValue = 0;
    for (unsigned lShift = 0;; lShift += 7) {
        const auto b = r.Get<uint8_t>();
        // At shift 63 only one bit is left, so a tenth byte must be 0 or 1, and that byte ends the
        // number.
        if (lShift == 63 && b > 1) throw EBadBytes("a number beyond 64 bits");
        lValue |= static_cast<uint64_t>(b & 0x7f) << lShift;
        if ((b & 0x80) == 0) return lValue;
    }
}

// Signed numbers near 0 in few bytes: 0, -1, 1, -2 … as 0, 1, 2, 3 …
void PutSigned(TByteWriter& w, int64_t aValue) {
    // Zigzag: -2 becomes 3 and 2 becomes 4, so small magnitudes of either sign fit one byte.
    PutVarint(w, (static_cast<uint64_t>(aValue) << 1) ^ static_cast<uint64_t>(aValue >> 63));
}

int64_t GetSigned(TByteReader& r) {
    const uint64_t u = GetVarint(r);
    // ~(u & 1) + 1 is 0 for even u and all ones for odd u: u = 3 gives 1 ^ ~0 = -2.
    return static_cast<int64_t>((u >> 1) ^ (~(u & 1) + 1));
}

void WriteHistogram(TByteWriter& w, const THistogram& aHistogram) {
    // The count comes first, then each entry's two 8-byte fields, 16 bytes each, which is the size
    // ReadHistogram passes to GetCount.
    w.Put<uint64_t>(aHistogram.size());
    for (const auto& [s, n] : aHistogram) {
        w.Put(s);
        w.Put(n);
    }
}

THistogram ReadHistogram(TByteReader& r) {
    THistogram h(r.GetCount(16));
    for (auto& [s, n] : h) {
        s = r.Get<int64_t>();
        n = r.Get<uint64_t>();
    }
    const auto lByState = [](const auto& x, const auto& y) { return x.first < y.first; };
    // Only ascending order is checked; neighbours with equal states pass.
    if (!std::is_sorted(h.begin(), h.end(), lByState)) throw EBadBytes("a histogram out of order");
    return h;
}

}  // namespace

void WriteRange(TByteWriter& w, const TRange& aRange) {
    // The kind is one byte; ReadRange rejects any value above List.
    w.Put(static_cast<uint8_t>(aRange.Kind));
    w.Put(aRange.Count);
    w.Put(aRange.Below);
    w.Put<uint64_t>(aRange.List.size());
    for (int32_t v : aRange.List) w.Put(v);
    w.PutString(aRange.Name);
    w.Put(aRange.Threads);
    w.Put(aRange.FirstRow);
    w.Put(aRange.LastRow);
    w.PutString(aRange.Checkpoint);
    w.Put(aRange.CheckpointEvery);
    w.Put(aRange.ChunkSize);
    // At is written as a flag and a value, with 0 when absent, so the layout never changes.
    w.Put<uint8_t>(aRange.At ? 1 : 0);
    w.Put(aRange.At.value_or(0));
}

TRange ReadRange(TByteReader& r) {
    TRange lRange;
    const auto lKind = r.Get<uint8_t>();
    if (lKind > static_cast<uint8_t>(TRange::TKind::List)) throw EBadBytes("an unknown kind of range");
    lRange.Kind = static_cast<TRange::TKind>(lKind);
    lRange.Count = r.Get<uint64_t>();
    lRange.Below = r.Get<uint64_t>();
    lRange.List.resize(r.GetCount(sizeof(int32_t)));
    for (int32_t& v : lRange.List) v = r.Get<int32_t>();
    lRange.Name = r.GetString();
    lRange.Threads = r.Get<unsigned>();
    lRange.FirstRow = r.Get<uint64_t>();
    lRange.LastRow = r.Get<uint64_t>();
    lRange.Checkpoint = r.GetString();
    lRange.CheckpointEvery = r.Get<double>();
    lRange.ChunkSize = r.Get<uint64_t>();
    const bool lAt = r.Get<uint8_t>() != 0;
    const auto lValue = r.Get<int64_t>();
    // The value is always read to keep the reader in step, but is kept only when the flag is set.
    if (lAt) lRange.At = lValue;
    return lRange;
}

void WriteBoundary(TByteWriter& w, const TBoundary& aBoundary) {
    WriteHistogram(w, aBoundary.Entering);
    WriteTransfers(w, aBoundary.Tails);
}

TBoundary ReadBoundary(TByteReader& r) {
    TBoundary b;
    b.Entering = ReadHistogram(r);
    b.Tails = ReadTransfers(r);
    return b;
}

void WriteChunkRows(TByteWriter& w, const TChunkRows& aRows) {
    w.Put(aRows.Chunk);
    aRows.Tally.Write(w);
    w.Put<uint64_t>(aRows.Rows.size());
    // An empty chunk writes no first index; the reader reads one only when there are rows.
    if (aRows.Rows.empty()) return;
    w.Put(aRows.Rows[0].Index);
    int64_t lPrime = 0;
    uint64_t lIndex = aRows.Rows[0].Index;
    for (const TRow& row : aRows.Rows) {
        // The reader rebuilds indexes by counting up from the first, so they must be consecutive
        // here.
        if (row.Index != lIndex++) throw std::logic_error("survey: a chunk's rows are not consecutive");
        // Unsigned: a list's values may lie far apart in any order.
        PutSigned(w, static_cast<int64_t>(static_cast<uint64_t>(row.Prime) - static_cast<uint64_t>(lPrime)));
        // The first row's prime is stored as its change from 0.
        lPrime = row.Prime;
        PutSigned(w, row.Difference);
        PutVarint(w, row.Equals);
        PutVarint(w, row.Siblings);
        // The optimum is kNoOptimum (-1) or a |difference| (>= 0).
        PutVarint(w, (static_cast<uint64_t>(row.Optimum + 1) << 1) | (row.Two == 'v' ? 1 : 0));
        PutVarint(w, static_cast<uint64_t>(row.LeastPositive));
    }
}

TChunkRowsReader::TChunkRowsReader(TByteReader& r) : fReader(r) {
    fChunk = r.Get<uint64_t>();
    fTally = TTally::Read(r);
    // Each row is six varints of at least a byte each, hence 6 per row for GetCount.
    fRows = r.GetCount(6);
    if (fRows > 0) fFirst = r.Get<uint64_t>();
}

void TChunkRowsReader::ForEachRow(const std::function<void(const TRow&)>& aRow) {
    TRow row;
    row.Index = fFirst;
    int64_t lPrime = 0;
    for (uint64_t i = 0; i < fRows; ++i, ++row.Index) {
        // Unsigned addition wraps just as the writer's subtraction did, so any pair of primes
        // round-trips.
        lPrime = static_cast<int64_t>(static_cast<uint64_t>(lPrime) + static_cast<uint64_t>(GetSigned(fReader)));
        row.Prime = lPrime;
        row.Difference = GetSigned(fReader);
        row.Equals = GetVarint(fReader);
        row.Siblings = GetVarint(fReader);
        const uint64_t lLast = GetVarint(fReader);
        row.Two = (lLast & 1) != 0 ? 'v' : '^';
        row.Optimum = static_cast<int64_t>(lLast >> 1) - 1;
        const uint64_t lLeast = GetVarint(fReader);
        // Values above INT64_MAX would turn negative in the cast below.
        if (lLeast > static_cast<uint64_t>(INT64_MAX)) throw EBadBytes("a least positive state out of range");
        row.LeastPositive = static_cast<int64_t>(lLeast);
        aRow(row);
    }
    // Zeroing the count makes a second ForEachRow read nothing.
    fRows = 0;
}

TChunkRows ReadChunkRows(TByteReader& r) {
    TChunkRowsReader lReader(r);
    TChunkRows lRows;
    lRows.Chunk = lReader.Chunk();
    lRows.Tally = lReader.Tally();
    // Reserves space for the row count from the header before the rows are read.
    lRows.Rows.reserve(lReader.Rows());
    lReader.ForEachRow([&](const TRow& row) { lRows.Rows.push_back(row); });
    return lRows;
}

}  // namespace quillomar::survey
