#include "Survey.h"

#include <stdexcept>

namespace quillomar::survey {

TSummary Survey(const TRange&, const TCallbacks&, std::stop_token) {
    throw std::logic_error("survey: not built yet");
}

TPartition Partition(uint64_t) {
    throw std::logic_error("partition: not built yet");
}

}  // namespace quillomar::survey
