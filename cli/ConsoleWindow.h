// The window operations of the command-line tool: the log goes to standard
// output, the captions are kept and drawn as a progress line on standard
// error (only when it is a terminal), and the event pump takes up a stop
// signal (StopSignals.h) left pending for it.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "WindowOps.h"

namespace quillomar::cli {

class TConsoleWindow : public TWindowOps {
public:
    // aLog receives the log lines (nullptr: dropped); a failed write to it
    // is an error. aProgress, when not nullptr, receives the redrawn
    // progress line.
    TConsoleWindow(std::FILE* aLog, std::FILE* aProgress);
    ~TConsoleWindow() override;

    void SetText(TControl aControl, const std::string& aText) override;
    std::string GetText(TControl aControl) override;
    void AddLogLine(const std::string& aLine) override;
    void SetLogVisible(bool) override {}
    void SetEnabled(TControl, bool) override {}
    bool IsPauseDown() override { return fPauseDown; }
    bool IsSearchDown() override { return fSearchDown; }
    void ProcessMessages() override;

    void SetPauseDown(bool aDown) { fPauseDown = aDown; }
    void SetSearchDown(bool aDown) { fSearchDown = aDown; }
    // Runs inside the event pump when a stop signal has come.
    void OnInterrupt(std::function<void()> aHandler) { fOnInterrupt = std::move(aHandler); }
    bool Interrupted() const noexcept { return fSignal != 0; }
    // The first stop signal taken; 0 when none was.
    int Signal() const noexcept { return fSignal; }
    // Clears the progress line, if one is drawn.
    void EndProgress();

private:
    void DrawProgress();

    std::FILE* fLog;
    std::FILE* fProgress;
    bool fShareTerminal;  // fLog and fProgress are the same terminal
    std::map<TControl, std::string> fTexts;
    bool fPauseDown = false;
    bool fSearchDown = false;
    int fSignal = 0;
    bool fProgressShown = false;
    std::function<void()> fOnInterrupt;
    std::chrono::steady_clock::time_point fLastDraw{};
};

}  // namespace quillomar::cli
