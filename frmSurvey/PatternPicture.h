// The pattern picture: the pure flows of the first K analysed entries, one
// row per entry (index 1 at the top), one column per placement from index 0
// up. Row r holds r + 1 cells; the rest of it stays empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillomar::surveywin {

class TPatternPicture {
public:
    enum TCell : uint8_t { Empty = 0, Up = 1, Down = 2 };

    TPatternPicture() = default;
    // aValues: the list from index 0 on; the picture has aValues.size() - 1
    // rows (none for fewer than two values) and aValues.size() columns.
    explicit TPatternPicture(const std::vector<int32_t>& aValues);

    int Rows() const noexcept { return fRows; }
    int Columns() const noexcept { return fColumns; }
    // Row 0 is index 1; column c is the placement of index c.
    TCell Cell(int aRow, int aColumn) const { return static_cast<TCell>(fCells[Offset(aRow, aColumn)]); }
    const uint8_t* Row(int aRow) const { return fCells.data() + Offset(aRow, 0); }
    // The list entry at index aIndex, 0 … Rows().
    int32_t Value(int aIndex) const { return fValues[static_cast<size_t>(aIndex)]; }

private:
    size_t Offset(int aRow, int aColumn) const {
        return static_cast<size_t>(aRow) * static_cast<size_t>(fColumns) + static_cast<size_t>(aColumn);
    }
    int fRows = 0;
    int fColumns = 0;
    std::vector<uint8_t> fCells;
    std::vector<int32_t> fValues;
};

}  // namespace quillomar::surveywin
