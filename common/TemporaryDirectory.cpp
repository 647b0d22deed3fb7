/*
 * Gives the folder for scratch files: $TMPDIR when it is set and not empty, otherwise /tmp.
 */
#include "TemporaryDirectory.h"

#include <cstdlib>

namespace quillomar {

std::string TemporaryDirectory() {
    const char* lDirectory = std::getenv("TMPDIR");
    return lDirectory && *lDirectory ? std::string(lDirectory) : std::string("/tmp");
}

}  // namespace quillomar
