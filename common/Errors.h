// The error types of the system. Every failure the system raises on purpose
// is a quillomar::Exception of some kind; the handler boundary (the window's
// guard, a program's main, the Python module's translator) turns
// MessageOf(e) into the text of the error box with ErrorBoxText, and the
// kind into the exit status (ExitStatusOf) or the Python exception type.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillomar {

// What went wrong, as far as a caller acts on it.
enum class TErrorKind {
    Failure,     // anything else that failed on purpose
    Usage,       // a command line, an option or a field that does not parse
    File,        // a file that could not be opened, read or written
    Data,        // a file's content that does not read (a number, bytes)
    Range,       // a value outside what is asked for or allowed
    TooLarge,    // a range, a value or a size beyond what the system takes
    Checkpoint,  // a checkpoint of another range, damaged or not writable
    Internal,    // a check of the system's own that failed, a peer (MPI) that did
};

// Base of every error the system raises on purpose. The message may hold
// any byte, a NUL included (a bad piece of primes.txt is named whole):
// Message() has it all, what() only up to its first NUL.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& aMessage, TErrorKind aKind = TErrorKind::Failure)
        : std::runtime_error(aMessage), fMessage(aMessage), fKind(aKind) {}
    const std::string& Message() const noexcept { return fMessage; }
    TErrorKind Kind() const noexcept { return fKind; }

private:
    std::string fMessage;
    TErrorKind fKind;
};

// A command line or a field that does not parse: exit status 2.
class EUsage : public Exception {
public:
    explicit EUsage(const std::string& aMessage) : Exception(aMessage, TErrorKind::Usage) {}
};

// The exit status of a program that ends on an error of aKind: 2 for a
// usage error, 1 for any other.
int ExitStatus(TErrorKind aKind) noexcept;
// The same for any exception: 1 for one that is not the system's own.
int ExitStatusOf(const std::exception& aError) noexcept;

// What an errno says, in words: strerror's text, except for a symbolic link
// where a file was asked for (ELOOP) and a FIFO without a reader (ENXIO),
// which are said plainly when aPlain.
std::string ErrnoText(int aErrno, bool aPlain = false);

// The message of a file operation that failed with aErrno:
// "<aOperation> <aPath>: <reason>" ("Cannot write out.csv: No space left on
// device"), the reason as ErrnoText gives it; without a path
// "<aOperation>: <reason>".
std::string ErrnoMessage(std::string_view aOperation, std::string_view aPath, int aErrno, bool aPlain = false);

// The I/O error codes the program raises itself; the codes for errno values
// come from InOutErrorCodeFromErrno.
inline constexpr int kFileNotFound = 2;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kFileLocked = 32;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kNotOpenForInput = 104;
inline constexpr int kNotOpenForOutput = 105;

// A failing file operation; ErrorCode is the code of the error table
// (2 not found, 4 too many open files, 5 access denied, 32 locked by another
// instance, 112 disk full, ...).
class EInOutError : public Exception {
public:
    explicit EInOutError(int aErrorCode);
    int ErrorCode() const noexcept { return fErrorCode; }

private:
    int fErrorCode;
};

// A text that is not an integer.
class EConvertError : public Exception {
public:
    explicit EConvertError(const std::string& aMessage) : Exception(aMessage, TErrorKind::Data) {}
};

// An index outside a prime list.
class EArgumentOutOfRangeException : public Exception {
public:
    EArgumentOutOfRangeException();
};

// The message of an I/O error code, as the error table gives it.
std::string InOutErrorMessage(int aErrorCode);

// The I/O error code for an errno value: the code the Windows file API
// gives for the same cause (see the table in Errors.cpp). No errno lands on
// a code of the error table by accident.
int InOutErrorCodeFromErrno(int aErrno);

// The whole message of an error: Message() for the system's own errors,
// the message of code 8 for memory that could not be had (std::bad_alloc,
// a thread that could not start), what() for any other.
std::string MessageOf(const std::exception& aError);

// The text the error box shows: the message, followed by "." when its last
// character has a code above that of ".".
std::string ErrorBoxText(const std::string& aMessage);

}  // namespace quillomar
