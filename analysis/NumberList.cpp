#include "NumberList.h"

#include <algorithm>

#include "PieceReader.h"

namespace quillomar {

namespace {

// Values per block: 4 MiB, so a block's slack is small beside a list that
// needs more than one.
constexpr size_t kBlockValues = size_t{1} << 20;

}  // namespace

std::vector<int32_t> LoadNumberList(const std::string& aPath, std::stop_token aStop) {
    TPieceReader lReader(aPath);
    std::vector<std::vector<int32_t>> lBlocks;
    size_t lCount = 0;
    for (;;) {
        std::vector<int32_t> lBlock;
        lBlock.reserve(kBlockValues);
        for (int32_t lValue; lBlock.size() < kBlockValues && lReader.Next(lValue);) lBlock.push_back(lValue);
        const bool lFull = lBlock.size() == kBlockValues;
        lCount += lBlock.size();
        if (lBlocks.empty() && !lFull) return lBlock;  // one block: no copy
        lBlocks.push_back(std::move(lBlock));
        if (!lFull || aStop.stop_requested()) break;
    }
    std::vector<int32_t> lValues;
    lValues.reserve(lCount);
    for (std::vector<int32_t>& lBlock : lBlocks) {
        lValues.insert(lValues.end(), lBlock.begin(), lBlock.end());
        lBlock = {};  // gone before the next one is copied
    }
    return lValues;
}

}  // namespace quillomar
