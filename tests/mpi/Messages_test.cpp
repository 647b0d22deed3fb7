// The survey's messages between ranks: what is written reads back the same,
// at the edges of the values; what is damaged is refused, never read past.
#include "Messages.h"

#include <gtest/gtest.h>

#include <map>

namespace quillomar::survey {
namespace {

// Copies the rows of a TChunkRows into a plain vector so that two chunks can be compared with ==.
std::vector<TRow> Rows(const TChunkRows& aRows) {
    std::vector<TRow> v;
    for (const TRow& r : aRows.Rows) v.push_back(r);
    return v;
}

// Serialises a chunk through a fresh TByteWriter and returns its bytes.
std::vector<unsigned char> RowsBytes(const TChunkRows& aRows) {
    TByteWriter w;
    WriteChunkRows(w, aRows);
    return w.Bytes();
}

// Builds a row field by field; LeastPositive defaults to kNoLeastPositive, the value for rows that
// have none.
TRow Row(uint64_t aIndex, int64_t aPrime, int64_t aDifference, uint64_t aEquals, char aTwo, uint64_t aSiblings,
         int64_t aOptimum, int64_t aLeastPositive = kNoLeastPositive) {
    TRow r;
    r.LeastPositive = aLeastPositive;
    r.Index = aIndex;
    r.Prime = aPrime;
    r.Difference = aDifference;
    r.Equals = aEquals;
    r.Two = aTwo;
    r.Siblings = aSiblings;
    r.Optimum = aOptimum;
    return r;
}

TEST(Messages, RowsReadBackAsWritten) {
    // 2^62 is used with both signs, next to all-ones unsigned fields and kNoOptimum, so each field
    // is written at its extremes.
    constexpr int64_t kBig = int64_t{1} << 62;
    TChunkRows lRows;
    lRows.Chunk = 7;
    // Values far apart in any order (a list), the ends of every field.
    for (const TRow& r : {Row(700, 2, 0, 0, '^', 0, 0), Row(701, kBig, -kBig, ~uint64_t{0}, 'v', ~uint64_t{0}, kNoOptimum, kBig),
                          Row(702, -kBig, kBig, 1, '^', 1, 1, 2), Row(703, 3, -1, 2, 'v', 3, kNoOptimum, 3),
                          Row(704, 3, 1, 0, '^', 0, 1)}) {
        lRows.Rows.push_back(r);
    }
    // The two tally entries add 2 and 1000 to LeastPositiveCounts once each, which the read-back
    // map below must show.
    lRows.Tally.Add(3, -1, 2, true, false, true, true, 3, 2, 0.9);
    lRows.Tally.Add(5, 0, 3, false, false, false, false, 1, 1000, 0.6);
    const auto lBytes = RowsBytes(lRows);
    TByteReader r(lBytes.data(), lBytes.size());
    const TChunkRows lRead = ReadChunkRows(r);
    // Left() at 0 shows that the reader consumed exactly the bytes that were written.
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(lRead.Chunk, 7u);
    EXPECT_TRUE(Rows(lRead) == Rows(lRows));
    TSummary a, b;
    // The tallies are compared through the summaries they fill.
    lRows.Tally.Fill(a);
    lRead.Tally.Fill(b);
    EXPECT_EQ(a.DifferenceByParityAndTwo, b.DifferenceByParityAndTwo);
    EXPECT_EQ(a.MaxSiblings, b.MaxSiblings);
    EXPECT_EQ(a.LeastPositiveCounts, b.LeastPositiveCounts);
    EXPECT_EQ((std::map<int64_t, uint64_t>{{2, 1}, {1000, 1}}), b.LeastPositiveCounts);
    EXPECT_EQ(a.NormalisedEquals, b.NormalisedEquals);

    // No rows (a summary only): the tally alone.
    TChunkRows lNone;
    // A chunk with no rows must still read back and consume all of its bytes.
    lNone.Chunk = 3;
    const auto lEmpty = RowsBytes(lNone);
    TByteReader e(lEmpty.data(), lEmpty.size());
    EXPECT_TRUE(ReadChunkRows(e).Rows.empty());
    EXPECT_EQ(e.Left(), 0u);
}

TEST(Messages, RangesAndBoundariesReadBackAsWritten) {
    TRange lRange;
    lRange.Kind = TRange::TKind::List;
    lRange.List = {5, -3, 2147483647, 7};
    lRange.Name = "list\n\xff";
    lRange.Threads = 3;
    lRange.FirstRow = 2;
    lRange.LastRow = ~uint64_t{0};
    lRange.Checkpoint = "c";
    lRange.CheckpointEvery = 0.25;
    lRange.ChunkSize = 9;
    lRange.At = -5;
    // The range and the boundary are written back to back into one buffer and read in the same
    // order, so each reader must stop exactly at its own end. The name holds a newline and a high
    // byte to show it travels as raw bytes.
    TByteWriter w;
    WriteRange(w, lRange);
    TBoundary lBoundary;
    lBoundary.Entering = {{-4, 1}, {0, 7}, {int64_t{1} << 61, 2}};
    TTailInfo t;
    t.Final = -2;
    t.Equals = 5;
    t.MinPositive = 3;
    t.AtBound = 11;
    t.TwoDown = 1;
    // A default TTailInfo next to a filled one checks that zero fields survive as well.
    lBoundary.Tails = {{-4, t}, {0, TTailInfo{}}};
    WriteBoundary(w, lBoundary);
    TByteReader r(w.Bytes().data(), w.Bytes().size());
    const TRange lRead = ReadRange(r);
    EXPECT_EQ(lRead.Kind, lRange.Kind);
    EXPECT_EQ(lRead.List, lRange.List);
    EXPECT_EQ(lRead.Name, lRange.Name);
    EXPECT_EQ(lRead.Threads, 3u);
    EXPECT_EQ(lRead.FirstRow, 2u);
    EXPECT_EQ(lRead.LastRow, ~uint64_t{0});
    EXPECT_EQ(lRead.Checkpoint, "c");
    EXPECT_EQ(lRead.CheckpointEvery, 0.25);
    EXPECT_EQ(lRead.ChunkSize, 9u);
    EXPECT_EQ(lRead.At, std::optional<int64_t>(-5));
    const TBoundary b = ReadBoundary(r);
    EXPECT_EQ(b.Entering, lBoundary.Entering);
    EXPECT_EQ(b.Tails, lBoundary.Tails);
    EXPECT_EQ(r.Left(), 0u);
}

// Every message cut short, and a few bytes changed, ends in EBadBytes (or
// reads as something else), never in a read past the end: the sanitizer
// build checks the reads.
TEST(Messages, DamagedMessagesAreRefused) {
    TChunkRows lRows;
    lRows.Rows.push_back(Row(1, 3, 1, 0, '^', 1, 1));
    lRows.Rows.push_back(Row(2, 5, 0, 2, 'v', 0, 0));
    const auto lBytes = RowsBytes(lRows);
    // Every prefix shorter than the whole message, starting with the empty buffer, must throw
    // EBadBytes.
    for (size_t n = 0; n < lBytes.size(); ++n) {
        TByteReader r(lBytes.data(), n);
        EXPECT_THROW(ReadChunkRows(r), EBadBytes) << "cut to " << n;
    }
    TBoundary lBoundary;
    lBoundary.Entering = {{1, 2}, {3, 4}};
    lBoundary.Tails = {{1, TTailInfo{}}};
    TByteWriter w;
    WriteBoundary(w, lBoundary);
    for (size_t n = 0; n < w.Bytes().size(); ++n) {
        TByteReader r(w.Bytes().data(), n);
        EXPECT_THROW(ReadBoundary(r), EBadBytes) << "cut to " << n;
    }
    // States out of order; a count beyond the bytes.
    auto lSwapped = w.Bytes();
    // Swaps the 16-byte spans at offsets 8 and 24, which puts the states out of order.
    std::swap_ranges(lSwapped.begin() + 8, lSwapped.begin() + 24, lSwapped.begin() + 24);
    TByteReader s(lSwapped.data(), lSwapped.size());
    EXPECT_THROW(ReadBoundary(s), EBadBytes);
    auto lHuge = w.Bytes();
    // Overwriting byte 7 makes a count claim more entries than the bytes hold, and the reader must
    // refuse it.
    lHuge[7] = 0x7f;
    TByteReader h(lHuge.data(), lHuge.size());
    EXPECT_THROW(ReadBoundary(h), EBadBytes);
    // A number of eleven bytes.
    const std::vector<unsigned char> lLong(11, 0xff);
    TChunkRows lOne;
    lOne.Rows.push_back(Row(1, 0, 0, 0, '^', 0, 0));
    auto lOneBytes = RowsBytes(lOne);
    // The last five bytes of a one-row chunk are replaced by eleven 0xff bytes, a number longer
    // than the reader accepts.
    lOneBytes.resize(lOneBytes.size() - 5);
    lOneBytes.insert(lOneBytes.end(), lLong.begin(), lLong.end());
    TByteReader l(lOneBytes.data(), lOneBytes.size());
    EXPECT_THROW(ReadChunkRows(l), EBadBytes);
}

}  // namespace
}  // namespace quillomar::survey
