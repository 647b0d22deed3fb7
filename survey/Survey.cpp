/*
 * Gives each kind of range its summary name, supplies the default Streams for row sources that
 * keep no walks, and hands Survey to RunEngine.
 */
#include "Survey.h"

#include <stdexcept>
#include <string>

#include "Engine.h"

namespace quillomar::survey {

std::string RangeName(const TRange& aRange) {
    switch (aRange.Kind) {
    case TRange::TKind::Count:
        return aRange.Count == 1 ? "the first prime" : "the first " + std::to_string(aRange.Count) + " primes";
    case TRange::TKind::Below:
        return "the primes below " + std::to_string(aRange.Below);
    case TRange::TKind::List:
        break;
    }
    // A List, or a kind outside the switch, is named by Name, with "the list" when Name is empty.
    return aRange.Name.empty() ? "the list" : aRange.Name;
}

// The default always throws and never returns a value.
bool TRowSource::Streams(uint64_t, uint64_t, uint64_t, const TStreamState&, std::stop_token) const {
    throw std::logic_error("survey: this row source keeps no walks");
}

TSummary Survey(const TRange& aRange, const TCallbacks& aCallbacks, std::stop_token aStop) {
    return RunEngine(aRange, aCallbacks, std::move(aStop));
}

}  // namespace quillomar::survey
