// A regular file on a file system with no room left: every write to it
// fails with ENOSPC, as on a disk that has filled. A tmpfs of one page is
// mounted for it, so it needs root; SkipReason says so otherwise. The file
// can also be mounted over another file's path (a bind mount), which puts
// it in that file's place for everyone at once and leaves the file under
// it untouched.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "FileHandle.h"
#include "TempDir.h"

namespace quillomar::test {

class TFullFile {
public:
    // Empty when a full file can be made here, else why not (a skip message).
    static std::string SkipReason() {
        if (::geteuid() != 0) return "a full file system needs root to mount a small tmpfs";
        return {};
    }

    TFullFile() {
        if (::mount("quillomar-full", fMount.Path().c_str(), "tmpfs", 0, "size=4k,mode=0777") != 0) {
            throw std::runtime_error("cannot mount a tmpfs at " + fMount.Path());
        }
        fMounted = true;
        // The empty file first, then a filler takes the one page.
        TFileHandle lFull(::open(Path().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
        TFileHandle lFiller(::open(fMount.File("filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        const std::string lPage(4096, 'f');
        if (!lFull.Valid() || !lFiller.Valid() || ::write(lFiller.Get(), lPage.data(), lPage.size()) != 4096) {
            throw std::runtime_error("cannot fill the tmpfs at " + fMount.Path());
        }
        ::fchmod(lFull.Get(), 0666);
    }
    ~TFullFile() {
        for (const std::string& lPath : {fCovered, fMount.Path()}) {
            if (!lPath.empty() && (lPath != fMount.Path() || fMounted)) ::umount2(lPath.c_str(), MNT_DETACH);
        }
    }
    TFullFile(const TFullFile&) = delete;
    TFullFile& operator=(const TFullFile&) = delete;

    std::string Path() const { return fMount.File("full.txt"); }

    // Puts the full file in aPath's place, until Uncover.
    void Cover(const std::string& aPath) {
        if (::mount(Path().c_str(), aPath.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            throw std::runtime_error("cannot bind the full file over " + aPath);
        }
        fCovered = aPath;
    }
    void Uncover() {
        if (!fCovered.empty()) ::umount2(fCovered.c_str(), MNT_DETACH);
        fCovered.clear();
    }

private:
    TTempDir fMount;
    bool fMounted = false;
    std::string fCovered;
};

}  // namespace quillomar::test
