#include "FileError.h"

#include <cerrno>
#include <cstring>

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

std::string ReasonOf(int aErrno) {
    switch (aErrno) {
        case 0: return {};
        case ELOOP: return "it is a symbolic link";
        case ENXIO: return "a FIFO with no reader";
        default: return std::strerror(aErrno);
    }
}

}  // namespace

EFileError::EFileError(std::string_view aAction, std::string_view aFile, std::string_view aReason)
    : Exception(MessageOf(aAction, aFile, aReason)), fFile(aFile) {}

EFileError::EFileError(std::string_view aAction, std::string_view aFile, int aErrno)
    : Exception(MessageOf(aAction, aFile, ReasonOf(aErrno))), fFile(aFile), fErrno(aErrno) {}

}  // namespace quillomar
