#include "Errors.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

namespace quillomar {

namespace {

// errno to the Windows system error code for the same cause. The file
// operations meet these; an errno not listed is a failure of the device or
// the system (ERROR_GEN_FAILURE). Codes 32 (the lock conflict) and 103-105
// are raised by the program itself and never come from here.
struct TErrnoCode {
    int Errno;
    int Code;
};

constexpr int kGeneralFailure = 31;  // ERROR_GEN_FAILURE

constexpr TErrnoCode kErrnoCodes[] = {
    {ENOENT, kFileNotFound},  // ERROR_FILE_NOT_FOUND
    {ENOTDIR, kFileNotFound},
    {EMFILE, 4},  // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, 4},
    {EACCES, kAccessDenied},  // ERROR_ACCESS_DENIED
    {EPERM, kAccessDenied},
    {EROFS, kAccessDenied},
    {EISDIR, kAccessDenied},
    {ETXTBSY, kAccessDenied},
    {ELOOP, kAccessDenied},  // a symbolic link where a report file belongs
    {ENXIO, kAccessDenied},  // a FIFO without a reader, a socket: not a file
    {ENODEV, kAccessDenied},
    {EBADF, 6},             // ERROR_INVALID_HANDLE
    {ENOMEM, 8},            // ERROR_NOT_ENOUGH_MEMORY
    {EXDEV, 17},            // ERROR_NOT_SAME_DEVICE
    {ESPIPE, 25},           // ERROR_SEEK
    {ENOLCK, 36},           // ERROR_SHARING_BUFFER_EXCEEDED
    {EOPNOTSUPP, 50},       // ERROR_NOT_SUPPORTED
    {EEXIST, 80},           // ERROR_FILE_EXISTS
    {EINVAL, 87},           // ERROR_INVALID_PARAMETER
    {EPIPE, 109},           // ERROR_BROKEN_PIPE
    {ENOSPC, 112},          // ERROR_DISK_FULL
    {EDQUOT, 112},
    {EBUSY, 170},           // ERROR_BUSY
    {ENAMETOOLONG, 206},    // ERROR_FILENAME_EXCED_RANGE
    {EFBIG, 223},           // ERROR_FILE_TOO_LARGE
    {EOVERFLOW, 223},
    {EAGAIN, 1117},         // ERROR_IO_DEVICE
    {EIO, 1117},
    {ESTALE, 1117},
    {ETIMEDOUT, 1460},      // ERROR_TIMEOUT
};

}  // namespace

std::string InOutErrorMessage(int aErrorCode) {
    switch (aErrorCode) {
        case 2: return "The specified file was not found";
        case 4: return "Too many open files";
        case 5: return "File access denied";
        default: return "I/O error " + std::to_string(aErrorCode);
    }
}

int InOutErrorCodeFromErrno(int aErrno) {
    for (const TErrnoCode& lEntry : kErrnoCodes) {
        if (lEntry.Errno == aErrno) return lEntry.Code;
    }
    return kGeneralFailure;
}

EInOutError::EInOutError(int aErrorCode)
    : Exception(InOutErrorMessage(aErrorCode), TErrorKind::File), fErrorCode(aErrorCode) {}

EArgumentOutOfRangeException::EArgumentOutOfRangeException()
    : Exception("Specified argument was out of the range of valid values: index", TErrorKind::Range) {}

int ExitStatus(TErrorKind aKind) noexcept { return aKind == TErrorKind::Usage ? 2 : 1; }

int ExitStatusOf(const std::exception& aError) noexcept {
    if (const auto* lOwn = dynamic_cast<const Exception*>(&aError)) return ExitStatus(lOwn->Kind());
    return ExitStatus(TErrorKind::Failure);
}

std::string ErrnoText(int aErrno, bool aPlain) {
    if (aPlain && aErrno == ELOOP) return "it is a symbolic link";
    if (aPlain && aErrno == ENXIO) return "a FIFO with no reader";
    return std::strerror(aErrno);
}

std::string ErrnoMessage(std::string_view aOperation, std::string_view aPath, int aErrno, bool aPlain) {
    std::string lMessage(aOperation);
    if (!aPath.empty()) {
        lMessage += ' ';
        lMessage += aPath;
    }
    lMessage += ": ";
    lMessage += ErrnoText(aErrno, aPlain);
    return lMessage;
}

std::string MessageOf(const std::exception& aError) {
    if (const auto* lOwn = dynamic_cast<const Exception*>(&aError)) return lOwn->Message();
    // Memory that could not be had, whether an allocation or a thread's
    // stack (EAGAIN under a limit of the address space), is code 8.
    if (dynamic_cast<const std::bad_alloc*>(&aError)) return InOutErrorMessage(kNotEnoughMemory);
    if (const auto* lSystem = dynamic_cast<const std::system_error*>(&aError)) {
        const int lErrno = lSystem->code().value();
        const bool lErrnoCategory = lSystem->code().category() == std::generic_category() ||
                                    lSystem->code().category() == std::system_category();
        if (lErrnoCategory && (lErrno == ENOMEM || lErrno == EAGAIN)) return InOutErrorMessage(kNotEnoughMemory);
    }
    return aError.what();
}

std::string ErrorBoxText(const std::string& aMessage) {
    if (!aMessage.empty() && static_cast<unsigned char>(aMessage.back()) > '.') {
        return aMessage + ".";
    }
    return aMessage;
}

}  // namespace quillomar
