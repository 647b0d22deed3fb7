// One instance per folder. An instance takes its folder before it touches
// any file in it: an exclusive flock(2) on the folder itself, which no
// rename of the files in it can swap for something unlocked. The lock
// belongs to the open file description, so the line guard (LineGuard.h),
// which keeps a copy of the descriptor, holds the folder until its repairs
// are done, however the program ends.
//
// A line guard left stopped (SIGSTOP) after its program ended would keep
// the folder refused for ever: an instance refused the folder continues a
// stopped guard it finds holding it, and waits a moment for it to finish.
#pragma once

#include <string>

#include "FileHandle.h"

namespace quillomar {

class TFolderLock {
public:
    // Takes the folder aDirectory; EInOutError 32 when another instance (or
    // the guard of one that has ended) holds it, or the code of the failure
    // to open it.
    void Take(const std::string& aDirectory);
    bool Held() const noexcept { return fFolder.Valid(); }
    // Leaves the folder to other instances.
    void Release() noexcept { fFolder.Reset(); }
    // The descriptor that carries the lock, -1 when none is held.
    int Descriptor() const noexcept { return fFolder.Get(); }

    // Marks aFolderFd (a descriptor of the folder) as held by the process
    // of pid getpid(): the guard does this, so that an instance refused the
    // folder can find it. Async-signal-safe.
    static void MarkHolder(int aFolderFd) noexcept;

private:
    TFileHandle fFolder;
};

}  // namespace quillomar
