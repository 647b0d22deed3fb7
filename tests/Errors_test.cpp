// The error convention every program shares: the exit status a kind gives,
// and the messages of failed file operations.
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>

#include "Errors.h"
#include "FileError.h"

namespace quillomar {
namespace {

// Usage gives 2 and every other kind gives 1, whether the kind is passed directly or carried by an
// Exception.
TEST(Errors, ExitStatusComesFromTheKind) {
    struct TCase {
        TErrorKind Kind;
        int Status;
    };
    const TCase kCases[] = {
        {TErrorKind::Usage, 2},  {TErrorKind::Failure, 1},  {TErrorKind::File, 1},
        {TErrorKind::Data, 1},   {TErrorKind::Range, 1},    {TErrorKind::TooLarge, 1},
        {TErrorKind::Checkpoint, 1}, {TErrorKind::Internal, 1},
    };
    for (const TCase& c : kCases) {
        EXPECT_EQ(ExitStatus(c.Kind), c.Status) << static_cast<int>(c.Kind);
        EXPECT_EQ(ExitStatusOf(Exception("x", c.Kind)), c.Status) << static_cast<int>(c.Kind);
    }
    // The system's own types keep their kinds; anything else is a failure.
    EXPECT_EQ(ExitStatusOf(EUsage("--count given more than once")), 2);
    EXPECT_EQ(ExitStatusOf(EConvertError("'x' is not a valid integer value")), 1);
    EXPECT_EQ(ExitStatusOf(std::invalid_argument("bad")), 1);
    EXPECT_EQ(ExitStatusOf(std::bad_alloc()), 1);
    EXPECT_EQ(EInOutError(kFileNotFound).Kind(), TErrorKind::File);
    EXPECT_EQ(EConvertError("x").Kind(), TErrorKind::Data);
    EXPECT_EQ(EArgumentOutOfRangeException().Kind(), TErrorKind::Range);
    EXPECT_EQ(EFileError("write", "f", ENOSPC).Kind(), TErrorKind::File);
}

// The message is the operation, the path and the system's text for the errno. An empty path drops
// itself and its space. Plain changes only ELOOP and ENXIO into plain words; EISDIR keeps the
// system's text.
TEST(Errors, ErrnoMessageNamesTheOperationThePathAndTheCause) {
    struct TCase {
        const char* Operation;
        const char* Path;
        int Errno;
        bool Plain;
        const char* Message;
    };
    const TCase kCases[] = {
        {"cannot write", "/m/primes.txt", ENOSPC, false, "cannot write /m/primes.txt: No space left on device"},
        {"cannot make the folder", "a b", ENOENT, false, "cannot make the folder a b: No such file or directory"},
        {"cannot find the home folder", "", ENOENT, false, "cannot find the home folder: No such file or directory"},
        // A link and a FIFO without a reader are said plainly only when asked.
        {"Cannot open", "k.csv", ELOOP, true, "Cannot open k.csv: it is a symbolic link"},
        {"Cannot open", "k.csv", ENXIO, true, "Cannot open k.csv: a FIFO with no reader"},
        {"Cannot open", "k.csv", ELOOP, false, "Cannot open k.csv: Too many levels of symbolic links"},
        {"Cannot open", "k.csv", EISDIR, true, "Cannot open k.csv: Is a directory"},
    };
    for (const TCase& c : kCases) EXPECT_EQ(ErrnoMessage(c.Operation, c.Path, c.Errno, c.Plain), c.Message);
}

// EFileError capitalizes the operation after "Cannot". An errno of 0 leaves off the cause, and a
// text cause reports errno 0. ErrorBoxText adds a final period.
TEST(Errors, FileErrorsSayWhatFailedOnWhichFile) {
    struct TCase {
        EFileError Error;
        const char* Message;
        int Errno;
    };
    const TCase kCases[] = {
        {EFileError("write", "out.csv", ENOSPC), "Cannot write out.csv: No space left on device", ENOSPC},
        {EFileError("open", "k.csv", ELOOP), "Cannot open k.csv: it is a symbolic link", ELOOP},
        {EFileError("open", "f", ENXIO), "Cannot open f: a FIFO with no reader", ENXIO},
        {EFileError("write", "standard output", 0), "Cannot write standard output", 0},
        {EFileError("write", "k.csv", "another program is writing it"), "Cannot write k.csv: another program is writing it", 0},
    };
    for (const TCase& c : kCases) {
        EXPECT_EQ(c.Error.Message(), c.Message);
        EXPECT_EQ(c.Error.Errno(), c.Errno) << c.Message;
        EXPECT_EQ(ErrorBoxText(MessageOf(c.Error)), std::string(c.Message) + ".");
    }
}

}  // namespace
}  // namespace quillomar
