#include "Analysis.h"

#include <utility>

#include "PieceReader.h"

namespace quillomar {

namespace {

// The loader pumps the window's events after every so many bytes read.
constexpr uint64_t kLoadBytesPerPump = 1 << 20;

}  // namespace

TAnalysis::TAnalysis(TWindowOps& aWindow, std::string aDirectory)
    : fWindow(aWindow), fDirectory(std::move(aDirectory)) {}

std::string TAnalysis::PathOf(std::string_view aFileName) const {
    std::string lPath = fDirectory;
    if (!lPath.empty() && lPath.back() != '/') lPath += '/';
    lPath += aFileName;
    return lPath;
}

TTextFile& TAnalysis::FileOf(TReportFileId aId) {
    switch (aId) {
        case TReportFileId::ShortPrimes: return fShortPrimesFile;
        case TReportFileId::LongPrimes: return fLongPrimesFile;
        case TReportFileId::Flow: return fFlowFile;
        case TReportFileId::PureFlow: return fPureFlowFile;
        case TReportFileId::FlowReverse: return fFlowReverseFile;
        case TReportFileId::FlowUp: return fFlowUPFile;
        case TReportFileId::FlowDown: return fFlowDownFile;
        case TReportFileId::Odds: break;
    }
    return fOddsFile;
}

void TAnalysis::FormCreate() {
    fMaxGap = 0;
    fCurrentIndex = 1;
    fOddIndex = 2;
    fRefusal = kAccessDenied;  // an error that is not an I/O error
    try {
        CreateReportFiles();
    } catch (const EInOutError& e) {
        fRefusal = e.ErrorCode();
        GuardReportFiles();  // the files truncated before the error
        throw;
    } catch (...) {
        GuardReportFiles();
        throw;
    }
    fRefusal = 0;
    GuardReportFiles();
}

void TAnalysis::GuardReportFiles() noexcept {
    try {
        std::vector<int> lFds;
        for (const TReportFileInfo& lInfo : kReportFiles) {
            const TTextFile& lFile = FileOf(lInfo.Id);
            if (lFile.HoldsLock()) lFds.push_back(lFile.LockDescriptor());
        }
        fLineGuard.Start(lFds, fFolder.Descriptor());
    } catch (...) {
        // Without memory for the list the program runs unguarded.
    }
}

void TAnalysis::CreateReportFiles() {
    // The folder first: a second instance stops here, before any file.
    if (!fFolder.Held()) fFolder.Take(fDirectory.empty() ? "." : fDirectory);
    // Every file is checked and locked before the first is truncated: a
    // link, a FIFO or a locked file stops the start with all of them whole,
    // and the folder is left to the next instance.
    try {
        for (const TReportFileInfo& lInfo : kReportFiles) {
            TTextFile& lFile = FileOf(lInfo.Id);
            lFile.AssignFile(PathOf(lInfo.Name));
            lFile.Claim();
        }
    } catch (...) {
        for (const TReportFileInfo& lInfo : kReportFiles) FileOf(lInfo.Id).AssignFile(PathOf(lInfo.Name));
        fFolder.Release();
        throw;
    }
    for (const TReportFileInfo& lInfo : kReportFiles) {
        TTextFile& lFile = FileOf(lInfo.Id);
        lFile.Rewrite();
        if (!lInfo.Header.empty()) lFile.WriteLn(lInfo.Header);
        if (lInfo.Id != TReportFileId::Odds) lFile.CloseFile();  // Odds.txt stays open
    }
}

void TAnalysis::RequireOwnReportFiles() const {
    if (fRefusal != 0) throw EInOutError(fRefusal);
}

bool TAnalysis::LoadPrimes(const std::string& aPrimesFileName) {
    fLoading = true;
    struct TLoadingReset {
        bool& Flag;
        ~TLoadingReset() { Flag = false; }
    } lReset{fLoading};
    TPieceReader lPrimes(PathOf(aPrimesFileName));
    // Read into a list of its own: a load that Pause ends leaves fPrimes
    // empty, and the next Start loads the file again.
    TPrimeList lLoaded;
    auto lKeep = [&] {
        for (int32_t lPrime : lLoaded) fPrimes.Add(lPrime);
    };
    uint64_t lNextPump = kLoadBytesPerPump;
    try {
        for (int32_t lPrime; lPrimes.Next(lPrime);) {
            lLoaded.Add(lPrime);
            if (lPrimes.BytesRead() >= lNextPump) {
                lNextPump = lPrimes.BytesRead() + kLoadBytesPerPump;
                fWindow.ProcessMessages();
                if (fWindow.IsPauseDown()) return false;
            }
        }
    } catch (const EConvertError&) {
        lKeep();  // the numbers before the bad piece stay
        throw;
    }
    lKeep();
    return true;
}

void TAnalysis::CalculateNextPrime() {
    RequireOwnReportFiles();
    const int32_t lCurrentPrime = fPrimes.Items(fCurrentIndex);
    fWindow.SetText(TControl::lblCurrentPrime, std::to_string(lCurrentPrime) + " (" +
                                                   std::to_string(fCurrentIndex) + "/" +
                                                   std::to_string(fPrimes.Count()) + ")");
    const TBalanceRecord& r = fStep.Run(fPrimes, fCurrentIndex);

    const int64_t lDifference = r.Difference();
    const int64_t lGap = lDifference < 0 ? -lDifference : lDifference;
    if (lGap > fMaxGap) fMaxGap = lGap;

    const std::string lShort = ShortRecord(r.Prime, lDifference, r.Equals);
    fWindow.AddLogLine(lShort);
    const std::string lLong = lShort + "|";
    for (const TStepAppend& lAppend : kStepAppends) {
        TTextFile& lFile = FileOf(StepAppendFile(lAppend, r.Flow.back()));
        switch (lAppend.Line) {
            case TStepLine::Short: WriteToFile(lFile, lShort); break;
            case TStepLine::LongUpper: WriteToFile(lFile, lLong, r.Upper); break;
            case TStepLine::ContinuationLower: WriteToFile(lFile, kContinuation, r.Lower); break;
            case TStepLine::LongFlowSign: WriteToFile(lFile, lLong, r.FlowSign); break;
            case TStepLine::ContinuationFlow: WriteToFile(lFile, kContinuation, r.Flow); break;
            case TStepLine::LongReverseSign: WriteToFile(lFile, lLong, r.ReverseFlowSign); break;
            case TStepLine::ContinuationReverse: WriteToFile(lFile, kContinuation, r.ReverseFlow); break;
            case TStepLine::PureFlow: WriteToFile(lFile, r.ReverseFlow); break;
        }
    }

    fWindow.ProcessMessages();
    fWindow.SetText(TControl::lblMaxGap, std::to_string(fMaxGap));
}

void TAnalysis::CalculatePrimes() {
    // A Start handled in an event pump of a running step (Pause and Start
    // clicked in quick succession) finds the run going: the loop already
    // running carries on, as Start has released Pause. A second loop would
    // analyse the step's prime again, its index not yet advanced.
    if (fRunning) return;
    fRunning = true;
    struct TRunningReset {
        bool& Flag;
        ~TRunningReset() { Flag = false; }
    } lReset{fRunning};
    for (;;) {
        if (fWindow.IsPauseDown()) break;
        if (fPrimes.Count() > fCurrentIndex) {
            CalculateNextPrime();
            ++fCurrentIndex;
        } else {
            break;
        }
    }
    fWindow.SetLogVisible(true);
}

void TAnalysis::btnStartClick() {
    fWindow.SetEnabled(TControl::btnStart, false);
    fWindow.SetLogVisible(false);
    if (fPrimes.Count() == 0) {
        // A Start in a pump of the load (Pause and Start in quick
        // succession): the load carries on, as Start has released Pause.
        if (fLoading) return;
        fWindow.SetText(TControl::lblCurrentPrime, "wczytuję");
        fWindow.ProcessMessages();
        // A Start nested in that pump may have loaded the list already.
        // A load that Pause ended leaves it empty; the run below sees Pause.
        if (fPrimes.Count() == 0 && !fLoading) LoadPrimes("primes.txt");
    }
    CalculatePrimes();
}

void TAnalysis::btnPauseClick() {
    fWindow.SetEnabled(TControl::btnStart, true);
    fWindow.SetEnabled(TControl::btnParzyste, true);
    fWindow.SetLogVisible(true);
}

}  // namespace quillomar
