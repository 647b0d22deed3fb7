// Survey rows gathered column by column, as the numpy arrays they become.
#pragma once

#include <cstdint>
#include <vector>

#include "Survey.h"

namespace quillomar::python {

struct TColumns {
    std::vector<int64_t> Index, Prime, Difference, Equals, Siblings, Optimum, LeastPositive;
    std::vector<uint8_t> TwoDown;  // 1 where 2 went to the lower pan

    void Reserve(uint64_t aRows) {
        for (auto* c : {&Index, &Prime, &Difference, &Equals, &Siblings, &Optimum, &LeastPositive}) c->reserve(aRows);
        TwoDown.reserve(aRows);
    }
    void Add(const survey::TRow& aRow) {
        Index.push_back(static_cast<int64_t>(aRow.Index));
        Prime.push_back(aRow.Prime);
        Difference.push_back(aRow.Difference);
        Equals.push_back(static_cast<int64_t>(aRow.Equals));
        Siblings.push_back(static_cast<int64_t>(aRow.Siblings));
        Optimum.push_back(aRow.Optimum);
        LeastPositive.push_back(aRow.LeastPositive);
        TwoDown.push_back(aRow.Two == 'v' ? 1 : 0);
    }
    uint64_t Size() const noexcept { return Index.size(); }
};

// The streams' lines gathered column by column.
struct TStreamColumns {
    std::vector<int64_t> Index, Prime, State, Count;
};

}  // namespace quillomar::python
