#include "Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "Analysis.h"
#include "Errors.h"
#include "FileHandle.h"

namespace quillomar::surveywin {

std::string ErrnoMessage(int aErrno) {
    if (aErrno == ELOOP) return "The file is a link; it was not written";
    return ErrorBoxText(InOutErrorMessage(InOutErrorCodeFromErrno(aErrno)));
}

namespace {

// The analysis state is only a loader here: nothing it calls reaches a window.
class TNoWindow : public TWindowOps {
public:
    void SetText(TControl, const std::string&) override {}
    std::string GetText(TControl) override { return {}; }
    void AddLogLine(const std::string&) override {}
    void SetLogVisible(bool) override {}
    void SetEnabled(TControl, bool) override {}
    bool IsPauseDown() override { return false; }
    bool IsSearchDown() override { return false; }
    void ProcessMessages() override {}
};

}  // namespace

ESurveyFileError::ESurveyFileError(const std::string& aPath, const std::string& aMessage)
    : std::runtime_error(aPath + ": " + aMessage) {}

std::vector<int32_t> LoadList(const std::string& aFile) {
    struct stat lStat {};
    if (::stat(aFile.c_str(), &lStat) != 0) throw ESurveyFileError(aFile, ErrnoMessage(errno));
    if (!S_ISREG(lStat.st_mode)) throw ESurveyFileError(aFile, "Not a regular file.");
    if (static_cast<uint64_t>(lStat.st_size) > kMaxListFileBytes) {
        throw ESurveyFileError(aFile, "Larger than " + std::to_string(kMaxListFileBytes >> 20) + " MiB.");
    }
    const std::filesystem::path lPath(aFile);
    TNoWindow lWindow;
    TAnalysis lLoader(lWindow, lPath.has_parent_path() ? lPath.parent_path().string() : std::string("."));
    try {
        lLoader.LoadPrimes(lPath.filename().string());
    } catch (const std::exception& e) {
        throw ESurveyFileError(aFile, ErrorBoxText(e.what()));
    }
    return std::vector<int32_t>(lLoader.Primes().begin(), lLoader.Primes().end());
}

void WriteFileSafely(const std::string& aPath, std::string_view aBytes) {
    int lRaw;
    do {
        lRaw = ::open(aPath.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    } while (lRaw < 0 && errno == EINTR);
    if (lRaw < 0) throw ESurveyFileError(aPath, ErrnoMessage(errno));
    TFileHandle lFd(lRaw);
    struct stat lStat {};
    if (::fstat(lFd.Get(), &lStat) != 0) throw ESurveyFileError(aPath, ErrnoMessage(errno));
    if (!S_ISREG(lStat.st_mode)) throw ESurveyFileError(aPath, "Not a regular file; it was not written.");
    if (::ftruncate(lFd.Get(), 0) != 0) throw ESurveyFileError(aPath, ErrnoMessage(errno));
    while (!aBytes.empty()) {
        ssize_t lDone = ::write(lFd.Get(), aBytes.data(), aBytes.size());
        if (lDone < 0) {
            if (errno == EINTR) continue;
            throw ESurveyFileError(aPath, ErrnoMessage(errno));
        }
        aBytes.remove_prefix(static_cast<size_t>(lDone));
    }
    if (lFd.Reset() != 0) throw ESurveyFileError(aPath, ErrnoMessage(errno));
}

}  // namespace quillomar::surveywin
