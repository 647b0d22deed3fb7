#include "FileError.h"

namespace quillomar {

namespace {

std::string MessageOf(std::string_view aAction, std::string_view aFile, std::string_view aReason) {
    std::string lMessage = "Cannot ";
    lMessage += aAction;
    lMessage += ' ';
    lMessage += aFile;
    if (!aReason.empty()) {
        lMessage += ": ";
        lMessage += aReason;
    }
    return lMessage;
}


}  // namespace

EFileError::EFileError(std::string_view aAction, std::string_view aFile, std::string_view aReason)
    : Exception(MessageOf(aAction, aFile, aReason), TErrorKind::File), fFile(aFile) {}

// An errno of 0 gives the message without a reason; otherwise ErrnoMessage adds the plain text for
// ELOOP and ENXIO.
EFileError::EFileError(std::string_view aAction, std::string_view aFile, int aErrno)
    : Exception(aErrno == 0 ? MessageOf(aAction, aFile, {}) : ErrnoMessage("Cannot " + std::string(aAction), aFile, aErrno, true),
                TErrorKind::File),
      fFile(aFile),
      fErrno(aErrno) {}

}  // namespace quillomar
