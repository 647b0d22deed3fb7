/*
 * Keeps the window's control texts in a map, sends log lines to one stream and draws the captions
 * as a single progress line on another. Each draw starts with a carriage return and an
 * erase-to-end-of-line, so it replaces the previous one. The event pump takes up a pending stop
 * signal and redraws the progress line at most every 100 ms.
 */
#include "ConsoleWindow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Commands.h"
#include "FileError.h"
#include "StopSignals.h"

namespace quillomar::cli {

namespace {

// True when both streams are the same terminal.
bool SameTerminal(std::FILE* a, std::FILE* b) {
    // Equal st_rdev on two terminals means one device, such as stdout and stderr on the same tty;
    // there a log line and the progress line would overwrite each other.
    struct stat lA {}, lB {};
    const int lFdA = ::fileno(a), lFdB = ::fileno(b);
    return ::isatty(lFdA) == 1 && ::isatty(lFdB) == 1 && ::fstat(lFdA, &lA) == 0 && ::fstat(lFdB, &lB) == 0 &&
           lA.st_rdev == lB.st_rdev;
}

}  // namespace

TConsoleWindow::TConsoleWindow(std::FILE* aLog, std::FILE* aProgress)
    : fLog(aLog), fProgress(aProgress), fShareTerminal(aLog && aProgress && SameTerminal(aLog, aProgress)) {
    // Values GetText returns for these controls until someone sets them.
    fTexts[TControl::lblSibiles] = "???";
    fTexts[TControl::lblSibilesAll] = "???";
    fTexts[TControl::edtFirst] = "2";
}

// Leaves no half-drawn progress line behind on the terminal.
TConsoleWindow::~TConsoleWindow() { EndProgress(); }

void TConsoleWindow::SetText(TControl aControl, const std::string& aText) { fTexts[aControl] = aText; }

std::string TConsoleWindow::GetText(TControl aControl) {
    // find rather than operator[]: asking for an unknown control returns empty and adds no entry.
    auto lIt = fTexts.find(aControl);
    return lIt == fTexts.end() ? std::string() : lIt->second;
}

void TConsoleWindow::AddLogLine(const std::string& aLine) {
    if (!fLog) return;
    // On a terminal shared with the progress line, the log line takes its
    // place and the progress line is drawn again below it.
    const bool lRedraw = fShareTerminal && fProgressShown;
    if (lRedraw) EndProgress();
    std::fwrite(aLine.data(), 1, aLine.size(), fLog);
    // fwrite's count is not checked; a failed fwrite still shows up through ferror here.
    if (std::fputc('\n', fLog) == EOF || std::ferror(fLog)) throw EFileError("write", "standard output", errno);
    if (lRedraw) {
        // Flushed before the redraw so the log line reaches the shared terminal ahead of the new
        // progress line.
        std::fflush(fLog);
        DrawProgress();
    }
}

void TConsoleWindow::ProcessMessages() {
    if (const int lSignal = TakePendingStopSignal(); lSignal != 0) {
        // Only the first signal is kept, but the handler runs again for each later one.
        if (fSignal == 0) fSignal = lSignal;
        if (fOnInterrupt) fOnInterrupt();
    }
    if (fProgress) {
        auto lNow = std::chrono::steady_clock::now();
        if (lNow - fLastDraw >= std::chrono::milliseconds(100)) {
            fLastDraw = lNow;
            DrawProgress();
        }
    }
}

void TConsoleWindow::DrawProgress() {
    const std::string& lGap = fTexts[TControl::lblMaxGap];
    // The largest-difference part appears only once lblMaxGap has text.
    std::fprintf(fProgress, "\r\x1b[K%s%s%s", fTexts[TControl::lblCurrentPrime].c_str(),
                 lGap.empty() ? "" : "  largest difference ", lGap.c_str());
    std::fflush(fProgress);
    fProgressShown = true;
}

void TConsoleWindow::EndProgress() {
    if (fProgress && fProgressShown) {
        std::fputs("\r\x1b[K", fProgress);
        std::fflush(fProgress);
        fProgressShown = false;
    }
}

}  // namespace quillomar::cli
