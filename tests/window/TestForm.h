// TForm1 as the tests drive it: a hook called at every event pump of the
// analysis, before the pending events are handled (a click sent from the
// hook runs nested in the loop, as a click handled by that pump would), and
// the analysis state and the window's pacing to read.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ControlNames.h"
#include "frmMain.h"

namespace quillomar::test {

class TTestForm : public window::TForm1 {
public:
    using TForm1::TForm1;
    using TForm1::Analysis;
    using TForm1::Pacing;

    void SetPumpHook(std::function<void()> aHook) { fPumpHook = std::move(aHook); }

protected:
    void PumpEvents() override {
        if (fPumpHook) fPumpHook();
        TForm1::PumpEvents();
    }

private:
    std::function<void()> fPumpHook;
};

}  // namespace quillomar::test
