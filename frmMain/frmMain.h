// TForm1, the main window: every control of the layout with its position,
// size, anchors, initial text, font, colour and tab order; the window
// operations the analysis calls; and the wiring of the handlers, each entered
// through one guard that shows escaping errors in the error box. The
// analysis state and all handler logic live in TAnalysis; the pace at which
// the window shows what they do lives in TWindowPacing.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "Analysis.h"
#include "Anchors.h"
#include "ErrorPresenter.h"
#include "Pacing.h"
#include "SpeedButton.h"
#include "WindowOps.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace quillomar::window {

class TForm1 : public QWidget, public TWindowOps {
    Q_OBJECT
public:
    // The client area's size at 96 pixels per inch.
    static constexpr int kClientWidth = 941;
    static constexpr int kClientHeight = 630;

    // Builds the controls, then runs FormCreate through the guard (an error
    // there is shown and the window is created all the same). aPresenter
    // null: the QMessageBox presenter. aDirectory: where the analysis finds
    // primes.txt and writes its report files; the program uses ".".
    explicit TForm1(std::unique_ptr<TErrorPresenter> aPresenter = nullptr, std::string aDirectory = ".",
                    QWidget* aParent = nullptr);
    ~TForm1() override;

    // TWindowOps
    void SetText(TControl aControl, const std::string& aText) override;
    std::string GetText(TControl aControl) override;
    void AddLogLine(const std::string& aLine) override;
    void SetLogVisible(bool aVisible) override;
    void SetEnabled(TControl aControl, bool aEnabled) override;
    bool IsPauseDown() override;
    bool IsSearchDown() override;
    void ProcessMessages() override;

    // The handlers, each through the guard.
    void btnStartClick();
    void btnPauseClick();
    void btnParzysteClick();
    void btnSearchClick();
    void btnLeftClick();
    void btnRightClick();

protected:
    // The pending events of one pump of a handler's loop.
    virtual void PumpEvents();
    TAnalysis& Analysis() noexcept { return fAnalysis; }
    const TWindowPacing& Pacing() const noexcept { return *fPacing; }

    void resizeEvent(QResizeEvent* aEvent) override;

private:
    template <class F>
    void Guard(F&& aHandler);
    void ShowError(const std::string& aMessage);
    void CreateControls();
    QLabel* CreateLabel(const char* aName, QPoint aOrigin, TAnchors aAnchors, const QString& aText, bool aRightAligned);
    void AutoSize(QLabel* aLabel);
    QWidget* Control(TControl aControl) const;

    // Controls, in declaration order.
    QPlainTextEdit* mmoLog = nullptr;
    QLabel* lblCurrentPrime = nullptr;
    QLabel* lblMaxGap = nullptr;
    QLabel* cxLabel1 = nullptr;
    QLabel* cxLabel2 = nullptr;
    TSpeedButton* btnPause = nullptr;
    TSpeedButton* btnStart = nullptr;
    QLineEdit* edtFirst = nullptr;
    TSpeedButton* btnLeft = nullptr;
    TSpeedButton* btnRight = nullptr;
    TSpeedButton* btnSearch = nullptr;
    QLineEdit* edtSibiles = nullptr;
    QLabel* lblSibiles = nullptr;
    QLabel* lblSibilesAll = nullptr;
    TSpeedButton* btnParzyste = nullptr;

    TAnchorLayout fLayout{QSize(kClientWidth, kClientHeight)};
    std::unique_ptr<TErrorPresenter> fPresenter;
    std::unique_ptr<TWindowPacing> fPacing;
    TAnalysis fAnalysis;
};

}  // namespace quillomar::window
