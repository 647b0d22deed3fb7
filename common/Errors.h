// The error types of the system. Every failure the system raises on purpose
// is one of these exceptions; the handler boundary (the window's guard, the
// command line's main) turns MessageOf(e) into the text of the error box
// with ErrorBoxText.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace quillomar {

// Base of every error the system raises on purpose. The message may hold
// any byte, a NUL included (a bad piece of primes.txt is named whole):
// Message() has it all, what() only up to its first NUL.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& aMessage) : std::runtime_error(aMessage), fMessage(aMessage) {}
    const std::string& Message() const noexcept { return fMessage; }

private:
    std::string fMessage;
};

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
    using Exception::Exception;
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
