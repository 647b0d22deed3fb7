// Where scratch files go.
#pragma once

#include <string>

namespace quillomar {

// $TMPDIR when it is set and not empty, else /tmp.
std::string TemporaryDirectory();

}  // namespace quillomar
