// A new content for a file the user named for output (a CSV file, an
// exported picture), written beside it into "<name>.part" and renamed over
// it at the end: until then the file keeps what it held, and a writer that
// fails, is refused or is killed leaves it as it was.
//
// The part file is locked while it is written, so a second writer of the
// same file is refused ("another program is writing it") instead of mixing
// its bytes into the first one's. A part file that a killed writer left is
// taken over by the next one.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

#include "FileHandle.h"

namespace quillomar {

class TReplacingFile {
public:
    // The name of the part file of aPath.
    static std::string PartName(const std::string& aPath);

    // aPath must be missing or a regular file: a symbolic link, a
    // directory or anything else in its place is refused, and so is a part
    // file that is not a regular file of its own. EFileError.
    explicit TReplacingFile(std::string aPath);
    // Removes the part file unless Commit has renamed it.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    const std::string& Path() const noexcept { return fPath; }
    // The part file, open for writing at its end.
    int Descriptor() const noexcept { return fFd.Get(); }

    // Appends aBytes to the part file; EFileError naming aPath.
    void Write(std::string_view aBytes);
    // Renames the part file over aPath (the mode of the file it replaces
    // kept) and closes it; EFileError naming aPath.
    void Commit();

private:
    // The part file still is the one this writer holds.
    bool PartIsOurs() const;

    std::string fPath;
    std::string fPart;
    TFileHandle fFd;
    dev_t fDevice = 0;
    ino_t fInode = 0;
    bool fCommitted = false;
};

}  // namespace quillomar
