// Opening the files the system reads and writes. Only regular files are
// opened: a FIFO, a socket or a device in a file's place is refused with
// "File access denied" at once instead of blocking the open or the first
// read or write. Files written are never opened through a symbolic link.
#pragma once

#include <cstddef>
#include <string>

#include "FileHandle.h"

namespace quillomar {

enum class TLinks { Follow, Refuse };

// Opens the regular file aPath with the open(2) flags aFlags (close-on-exec
// added); with TLinks::Refuse a symbolic link in the last component is
// refused. EInOutError with the code of the failure.
TFileHandle OpenRegular(const std::string& aPath, int aFlags, TLinks aLinks);

// Reads up to aSize bytes of aFd into aBuffer, again after an interrupted
// read; the count read, 0 at the end. EInOutError when the read fails.
size_t ReadSome(int aFd, char* aBuffer, size_t aSize);

}  // namespace quillomar
