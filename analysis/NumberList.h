// A list of numbers read from a file the user names (quillomar-cli survey
// --from, the survey window's list), by the rules the run reads primes.txt
// with and with its messages: only a regular file (through links), a piece
// that is not an integer ends the load with the conversion error.
#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace quillomar {

// The numbers of aPath in file order. Memory follows the values kept, not
// the bytes read: the values are gathered in blocks and moved into one
// vector of their exact count at the end. A stop request ends the load
// after the block in hand; the values read so far are returned then.
// EInOutError, EConvertError.
std::vector<int32_t> LoadNumberList(const std::string& aPath, std::stop_token aStop = {});

}  // namespace quillomar
