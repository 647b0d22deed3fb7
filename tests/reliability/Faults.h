// The faults a report file can meet while a run goes on, each put in place
// atomically (a writer sees the file before or after, never a missing file
// in between) and removable again. A full disk is a file of a full file
// system mounted over the report file (FullDisk.h): it needs root, and the
// read-only fault needs an unprivileged user, so ctest runs the full-disk
// cases apart, as root.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "FullDisk.h"
#include "Process.h"

namespace quillomar::test {

enum class TFault { Deleted, FullDisk, ReadOnly };

struct TFaultCase {
    TFault Fault;
    const char* Name;
    const char* Message;  // as the error box shows it
};

inline const TFaultCase kFaultCases[] = {
    {TFault::Deleted, "Deleted", "The specified file was not found."},
    {TFault::FullDisk, "FullDisk", "I/O error 112."},
    {TFault::ReadOnly, "ReadOnly", "File access denied."},
};

// Test names and messages show a case by its name.
inline void PrintTo(const TFaultCase& aCase, std::ostream* aOut) { *aOut << aCase.Name; }

// One fault on one file of a directory.
class TFaultOn {
public:
    TFaultOn(TFault aFault, std::string aPath) : fFault(aFault), fPath(std::move(aPath)), fAside(fPath + ".aside") {
        if (fFault == TFault::FullDisk) fFull = std::make_unique<TFullFile>();
    }

    void Apply() const {
        switch (fFault) {
            case TFault::Deleted: std::filesystem::remove(fPath); break;
            case TFault::FullDisk:
                // The file stays reachable under a second name while a file
                // of a full file system covers it.
                std::filesystem::create_hard_link(fPath, fAside);
                fFull->Cover(fPath);
                break;
            case TFault::ReadOnly: ::chmod(fPath.c_str(), 0444); break;
        }
    }

    // Ends the fault: a deleted file comes back empty, the full file goes
    // and uncovers the file, a read-only file becomes writable again.
    void Remove() const {
        switch (fFault) {
            case TFault::Deleted: WriteBytes(""); break;
            case TFault::FullDisk:
                fFull->Uncover();
                std::filesystem::remove(fAside);
                break;
            case TFault::ReadOnly: ::chmod(fPath.c_str(), 0644); break;
        }
    }

    // The file's content while the fault is in place (a deleted file: none).
    std::string Content() const {
        switch (fFault) {
            case TFault::Deleted: return {};
            case TFault::FullDisk: return ReadFile(fAside);
            case TFault::ReadOnly: return ReadFile(fPath);
        }
        return {};
    }

private:
    void WriteBytes(const std::string& aBytes) const {
        std::ofstream lOut(fPath, std::ios::binary | std::ios::trunc);
        lOut << aBytes;
    }

    TFault fFault;
    std::string fPath;
    std::string fAside;
    std::unique_ptr<TFullFile> fFull;
};

// Empty when aFault can be put in place here, else why not: root may write
// a read-only file, and only root mounts the full file system.
inline std::string FaultSkipReason(TFault aFault) {
    if (aFault == TFault::ReadOnly && ::geteuid() == 0) {
        return "root writes read-only files; ctest runs this case as nobody through unprivileged.sh";
    }
    if (aFault == TFault::FullDisk && !TFullFile::SkipReason().empty()) {
        return TFullFile::SkipReason() + "; ctest runs the full-disk cases as root (reliability.fullDisk, reliability.windowFaults.fullDisk)";
    }
    return {};
}

}  // namespace quillomar::test
