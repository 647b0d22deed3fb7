#include "Source.h"

#include "Errors.h"
#include "PieceReader.h"

namespace quillomar::python {

void TSource::Load(std::stop_token aStop) {
    if (Path.empty()) return;
    std::vector<int32_t> lValues;
    try {
        TPieceReader lReader(Path);
        uint64_t lSinceCheck = 0;
        for (int32_t lValue; lReader.Next(lValue);) {
            lValues.push_back(lValue);
            if (++lSinceCheck == (1u << 16)) {
                lSinceCheck = 0;
                if (aStop.stop_requested()) break;
            }
        }
    } catch (const EInOutError& e) {
        throw EListFile(e.ErrorCode(), ErrorBoxText(e.Message()), Path);
    } catch (const EConvertError& e) {
        throw EListFile(0, ErrorBoxText(e.Message()), Path);
    }
    Range.List = std::move(lValues);
    Path.clear();
}

}  // namespace quillomar::python
