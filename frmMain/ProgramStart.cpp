/*
 * Carries out the start-up steps: parsing the command line, giving the help text, finding the home
 * folder and preparing the desktop folder with a primes.txt. WriteFileIfAbsent opens the folder
 * once and checks the name with fstatat. It then writes into a hidden, randomly named temporary
 * file created with O_EXCL, syncs it, and gives it the target name through NameNoReplace.
 * TTemporaryName removes the temporary name on every exit, including exceptions, unless a rename
 * took it. errno failures become Exceptions of kind File through ThrowErrno.
 */
#include "ProgramStart.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include "Errors.h"
#include "FileHandle.h"
#include "Primes.h"

namespace quillomar::window {

namespace {

// "<aOperation> <aPath>: <errno's text>".
[[noreturn]] void ThrowErrno(int aError, std::string_view aOperation, std::string_view aPath = {}) {
    throw Exception(ErrnoMessage(aOperation, aPath, aError), TErrorKind::File);
}

// Removes the temporary file unless the rename took it.
class TTemporaryName {
public:
    TTemporaryName(int aFolder, std::string aName) : fFolder(aFolder), fName(std::move(aName)) {}
    ~TTemporaryName() {
        // Also runs while an exception unwinds, so a failed write or naming leaves no temporary
        // file behind.
        if (!fName.empty()) ::unlinkat(fFolder, fName.c_str(), 0);
    }
    TTemporaryName(const TTemporaryName&) = delete;
    TTemporaryName& operator=(const TTemporaryName&) = delete;
    const std::string& Name() const noexcept { return fName; }
    // Called once renameat2 has moved the file; an empty name turns the unlink off.
    void Release() noexcept { fName.clear(); }

private:
    int fFolder;
    std::string fName;
};

// Writes aContent to aFd, the file aPath.
void WriteAll(int aFd, std::string_view aContent, const std::string& aPath) {
    while (!aContent.empty()) {
        // write may take fewer bytes than asked. The loop drops the n bytes taken and retries
        // after EINTR until nothing is left.
        const ssize_t n = ::write(aFd, aContent.data(), aContent.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno, "cannot write", aPath);
        }
        aContent.remove_prefix(size_t(n));
    }
}

enum class TNaming { Renamed, Linked, Exists };

// Gives aFrom the name aTo in aFolder unless aTo exists; aPath is aTo's path.
TNaming NameNoReplace(int aFolder, const std::string& aFrom, const std::string& aTo, const std::string& aPath) {
    // With RENAME_NOREPLACE the rename fails with EEXIST instead of replacing an existing target.
    if (::renameat2(aFolder, aFrom.c_str(), aFolder, aTo.c_str(), RENAME_NOREPLACE) == 0) return TNaming::Renamed;
    if (errno == EEXIST) return TNaming::Exists;
    // EINVAL or ENOSYS means the flag is unsupported; any other error is final.
    if (errno != EINVAL && errno != ENOSYS) ThrowErrno(errno, "cannot create", aPath);
    // A file system without RENAME_NOREPLACE: a hard link also fails on an
    // existing name, and leaves aFrom to be removed.
    if (::linkat(aFolder, aFrom.c_str(), aFolder, aTo.c_str(), 0) == 0) return TNaming::Linked;
    if (errno == EEXIST) return TNaming::Exists;
    ThrowErrno(errno, "cannot create", aPath);
}

}  // namespace

TStartOptions ParseStartOptions(const std::vector<std::string>& aArguments) {
    TStartOptions lOptions;
    for (const std::string& lArgument : aArguments) {
        if (lArgument == "--desktop") {
            lOptions.Desktop = true;
        } else if (lArgument == "--help" || lArgument == "-h") {
            lOptions.Help = true;
        } else if (lArgument == "--version") {
            lOptions.Version = true;
        } else if (lOptions.Error.empty()) {
            lOptions.Error = "unknown argument: " + lArgument;
        }
    }
    return lOptions;
}

std::string StartUsageText() {
    return "usage: Quillomar [--desktop]\n"
           "\n"
           "Opens the window in the current directory: primes.txt is read and the\n"
           "report files are written there.\n"
           "\n"
           "  --desktop  work in ~/Quillomar instead, made when missing, with a\n"
           "             primes.txt of the first 5000 primes when it holds none\n"
           "             (the menu entry starts the program so)\n"
           "  --version  print the version and exit\n"
           "  --help     print this text and exit\n";
}

std::string PrimesText(int aCount) {
    std::string lText;
    // A negative count is passed as zero. Each line from PrimeLines is appended as it comes.
    survey::PrimeLines(static_cast<uint64_t>(std::max(aCount, 0)),
                       [&lText](std::string_view aLine) { lText += aLine; });
    return lText;
}

std::filesystem::path HomeFolder() {
    const char* lHome = std::getenv("HOME");
    // An empty or relative HOME falls through to the password database.
    if (lHome && lHome[0] == '/') return lHome;
    // This buffer holds the strings that getpwuid_r fills into lEntry.
    std::vector<char> lBuffer(16384);
    struct passwd lEntry;
    struct passwd* lFound = nullptr;
    const int lError = ::getpwuid_r(::getuid(), &lEntry, lBuffer.data(), lBuffer.size(), &lFound);
    if (lFound && lEntry.pw_dir && lEntry.pw_dir[0] == '/') return lEntry.pw_dir;
    // getpwuid_r can return 0 with lFound null when there is no entry; ENOENT is reported in that
    // case.
    ThrowErrno(lError ? lError : ENOENT, "cannot find the home folder (HOME is not set)");
}

std::filesystem::path DesktopFolder(const std::filesystem::path& aHome) { return aHome / "Quillomar"; }

bool WriteFileIfAbsent(const std::filesystem::path& aFolder, const std::string& aName, std::string_view aContent) {
    const std::string lTarget = (aFolder / aName).string();
    // Every later step names entries relative to this one open folder descriptor.
    const TFileHandle lFolder(::open(aFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lFolder.Valid()) ThrowErrno(errno, "cannot open the folder", aFolder.string());
    struct stat lStat;
    // AT_SYMLINK_NOFOLLOW makes a link, even a dangling one, count as an existing entry.
    if (::fstatat(lFolder.Get(), aName.c_str(), &lStat, AT_SYMLINK_NOFOLLOW) == 0) return false;
    if (errno != ENOENT) ThrowErrno(errno, "cannot look at", lTarget);

    std::random_device lRandom;
    TFileHandle lFile;
    std::string lTemporary;
    // Tries up to 100 random names. EEXIST means a collision and tries again; any other error
    // throws at once.
    for (int lTry = 0; lTry < 100 && !lFile.Valid(); ++lTry) {
        char lSuffix[16];
        // For aName primes.txt and a random value 0x1a2b, the temporary name is
        // .primes.txt.00001a2b.
        std::snprintf(lSuffix, sizeof lSuffix, ".%08x", unsigned(lRandom()));
        lTemporary = "." + aName + lSuffix;
        lFile = TFileHandle(::openat(lFolder.Get(), lTemporary.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!lFile.Valid() && errno != EEXIST) ThrowErrno(errno, "cannot create a file in", aFolder.string());
    }
    if (!lFile.Valid()) ThrowErrno(EEXIST, "cannot create a file in", aFolder.string());
    TTemporaryName lName(lFolder.Get(), lTemporary);
    WriteAll(lFile.Get(), aContent, lTarget);
    // The data is synced to disk before the file takes its final name.
    if (::fsync(lFile.Get()) != 0) ThrowErrno(errno, "cannot write", lTarget);
    // A nonzero result from Reset on the file handle is reported as a write failure.
    if (lFile.Reset() != 0) ThrowErrno(errno, "cannot write", lTarget);
    const TNaming lNaming = NameNoReplace(lFolder.Get(), lTemporary, aName, lTarget);
    // After Linked or Exists the temporary name still exists; lName's destructor unlinks it, and
    // with Linked the content stays reachable through aName.
    if (lNaming == TNaming::Renamed) lName.Release();
    ::fsync(lFolder.Get());
    // Returns true for both Renamed and Linked.
    return lNaming != TNaming::Exists;
}

void PrepareDesktopFolder(const std::filesystem::path& aFolder) {
    // An existing entry of that name is accepted here. If it is not a folder, the O_DIRECTORY open
    // in WriteFileIfAbsent reports it.
    if (::mkdir(aFolder.c_str(), 0777) != 0 && errno != EEXIST) {
        ThrowErrno(errno, "cannot make the folder", aFolder.string());
    }
    // The result is dropped, so an existing primes.txt is kept as it is.
    WriteFileIfAbsent(aFolder, "primes.txt", PrimesText(kDesktopPrimes));
}

}  // namespace quillomar::window
