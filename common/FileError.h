// The error of a file the user named for output (a CSV file, an exported
// picture, standard output): "Cannot <action> <file>: <reason>".
#pragma once

#include <string>
#include <string_view>

#include "Errors.h"

namespace quillomar {

class EFileError : public Exception {
public:
    // aReason: what went wrong, in words (strerror's for an errno).
    EFileError(std::string_view aAction, std::string_view aFile, std::string_view aReason);
    // With the reason an errno gives; a link (ELOOP) and a FIFO without a
    // reader (ENXIO) are said plainly.
    EFileError(std::string_view aAction, std::string_view aFile, int aErrno);
    const std::string& File() const noexcept { return fFile; }
    // The errno behind it, 0 when there was none.
    int Errno() const noexcept { return fErrno; }

private:
    std::string fFile;
    int fErrno = 0;
};

}  // namespace quillomar
