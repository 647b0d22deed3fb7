/*
 * Builds the main window and connects it to the analysis object. The controls are created with
 * design rectangles and anchors in fLayout. Each button's clicked signal runs the matching
 * fAnalysis method inside Guard. Guard brackets the call with TWindowPacing's EnterHandler and
 * LeaveHandler and turns any exception into an error box. While a handler runs, the texts it sets
 * are held and shown at frame pace, and the analysis reads and writes controls by TControl through
 * SetText and GetText. ProcessMessages lets a long handler pump events between the pacing steps,
 * and a resize re-runs the layout.
 */
#include "frmMain.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>

#include <limits>

#include "ControlNames.h"
#include "Errors.h"
#include "Glyphs.h"
#include "ReportFiles.h"

namespace quillomar::window {

namespace {

constexpr TAnchors kLeftTop = TAnchor::Left | TAnchor::Top;
constexpr TAnchors kLeftBottom = TAnchor::Left | TAnchor::Bottom;

// The label colours.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// "Tahoma" 8 point and "Courier New" 10 point at 96 dpi are 11 px and 13 px
// character heights; they are asked for in pixels, which Qt scales to the
// monitor's resolution. A missing family falls back by the style hint.
QFont TahomaFont() {
    QFont lFont;
    lFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("sans-serif")});
    lFont.setStyleHint(QFont::SansSerif);
    lFont.setPixelSize(11);
    return lFont;
}

QFont CourierNewBoldFont() {
    QFont lFont;
    lFont.setFamilies({QStringLiteral("Courier New"), QStringLiteral("monospace")});
    lFont.setStyleHint(QFont::TypeWriter);
    lFont.setFixedPitch(true);
    lFont.setPixelSize(13);
    lFont.setBold(true);
    return lFont;
}

void SetTextColour(QWidget* aWidget, const QColor& aColour) {
    QPalette lPalette = aWidget->palette();
    lPalette.setColor(QPalette::WindowText, aColour);
    aWidget->setPalette(lPalette);
}

QString FromUtf8(std::string_view aText) { return QString::fromUtf8(aText.data(), qsizetype(aText.size())); }

}  // namespace

TForm1::TForm1(std::unique_ptr<TErrorPresenter> aPresenter, std::string aDirectory, QWidget* aParent)
    : QWidget(aParent),
      fPresenter(aPresenter ? std::move(aPresenter) : std::make_unique<TMessageBoxPresenter>()),
      fAnalysis(*this, std::move(aDirectory)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quillomar Magic"));
    setWindowIcon(ProgramIcon());
    setFont(TahomaFont());
    QPalette lPalette = palette();
    lPalette.setColor(QPalette::Window, lPalette.color(QPalette::Button));  // button face
    setPalette(lPalette);
    // The window starts at the design client size, and controls are then added at their design
    // rectangles.
    resize(kClientWidth, kClientHeight);
    CreateControls();
    // Created after CreateControls because it needs mmoLog. The labels were already sized there by
    // CreateLabel, whose AutoSize does not use fPacing.
    fPacing = std::make_unique<TWindowPacing>(*this, *mmoLog, [this](QLabel* aLabel) { AutoSize(aLabel); });
    // Places every control once for the current size; later sizes come through resizeEvent.
    fLayout.Apply(size());

    connect(btnStart, &QAbstractButton::clicked, this, &TForm1::btnStartClick);
    connect(btnPause, &QAbstractButton::clicked, this, &TForm1::btnPauseClick);
    connect(btnParzyste, &QAbstractButton::clicked, this, &TForm1::btnParzysteClick);
    connect(btnSearch, &QAbstractButton::clicked, this, &TForm1::btnSearchClick);
    connect(btnLeft, &QAbstractButton::clicked, this, &TForm1::btnLeftClick);
    connect(btnRight, &QAbstractButton::clicked, this, &TForm1::btnRightClick);

    // FormCreate runs like a click handler: its texts are held until LeaveHandler, and an
    // exception becomes an error box.
    Guard([this] { fAnalysis.FormCreate(); });
}

TForm1::~TForm1() = default;

QLabel* TForm1::CreateLabel(const char* aName, QPoint aOrigin, TAnchors aAnchors, const QString& aText,
                            bool aRightAligned) {
    auto* lLabel = new QLabel(this);
    lLabel->setObjectName(QLatin1String(aName));
    lLabel->setTextFormat(Qt::PlainText);
    lLabel->setWordWrap(false);
    lLabel->setAlignment((aRightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    lLabel->setText(aText);
    // For a right-aligned label aOrigin.x() is its right edge.
    fLayout.Add(lLabel, QRect(aOrigin, QSize(0, 0)), aAnchors);
    if (aRightAligned) fLayout.SetSize(lLabel, QSize(0, 0), false);
    // AutoSize applies the size hint. For a right-aligned label the right edge at aOrigin.x()
    // stays put: with a hint width of 100, cxLabel2 spans x 37 to 137.
    AutoSize(lLabel);
    return lLabel;
}

void TForm1::AutoSize(QLabel* aLabel) {
    // The alignment decides whether growth moves the left edge or the right one.
    const bool lRightAligned = aLabel->alignment().testFlag(Qt::AlignRight);
    fLayout.SetSize(aLabel, aLabel->sizeHint(), lRightAligned);
    // Only this label is re-placed, for the window's current size.
    fLayout.Apply(aLabel, size());
}

void TForm1::CreateControls() {
    mmoLog = new QPlainTextEdit(this);
    mmoLog->setObjectName(QLatin1String(names::mmoLog));
    mmoLog->setReadOnly(true);
    mmoLog->setUndoRedoEnabled(false);
    mmoLog->setTabChangesFocus(true);
    mmoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoLog->setWordWrapMode(QTextOption::NoWrap);
    mmoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoLog->setFont(CourierNewBoldFont());
    mmoLog->setPlainText(FromUtf8(kLongHeader));
    // Anchored on all four sides, the log grows with the window in both directions.
    fLayout.Add(mmoLog, QRect(16, 76, 901, 409), TAnchor::Left | TAnchor::Top | TAnchor::Right | TAnchor::Bottom);

    lblCurrentPrime = CreateLabel(names::lblCurrentPrime, {144, 16}, kLeftTop, QStringLiteral("lblCurrentPrime"), false);
    SetTextColour(lblCurrentPrime, kRed);
    // Without auto-fill the label does not paint the Window colour set below.
    lblCurrentPrime->setAutoFillBackground(true);  // button-face background
    {
        QPalette lPalette = lblCurrentPrime->palette();
        lPalette.setColor(QPalette::Window, lPalette.color(QPalette::Button));
        lblCurrentPrime->setPalette(lPalette);
    }
    lblMaxGap = CreateLabel(names::lblMaxGap, {144, 39}, kLeftTop, QStringLiteral("lblMaxGap"), false);
    SetTextColour(lblMaxGap, kBlue);
    // Anchored top and right, this label follows the window's right edge, while its neighbours
    // stay on the left.
    cxLabel1 = CreateLabel(names::cxLabel1, {138, 39}, TAnchor::Top | TAnchor::Right,
                           QString::fromUtf8("Największa różnica"), true);
    cxLabel2 = CreateLabel(names::cxLabel2, {137, 16}, kLeftTop, QString::fromUtf8("Bieżąca liczba pierwsza"), true);

    // Pause, Start and Parzyste share group 1, so pressing one releases the others; IsPauseDown
    // reads this button's pressed state.
    btnPause = new TSpeedButton(this, 1);
    btnPause->setObjectName(QLatin1String(names::btnPause));
    btnPause->setText(QStringLiteral("Pauza"));
    fLayout.Add(btnPause, QRect(97, 595, 75, 25), kLeftBottom);

    btnStart = new TSpeedButton(this, 1);
    btnStart->setObjectName(QLatin1String(names::btnStart));
    btnStart->setText(QStringLiteral("Start"));
    fLayout.Add(btnStart, QRect(16, 595, 75, 25), kLeftBottom);

    edtFirst = new QLineEdit(this);
    edtFirst->setObjectName(QLatin1String(names::edtFirst));
    edtFirst->setText(QStringLiteral("2"));
    // Raises Qt's default length limit to the largest int.
    edtFirst->setMaxLength(std::numeric_limits<int>::max());
    fLayout.Add(edtFirst, QRect(16, 501, 121, 21), kLeftBottom);

    // Group 0 makes a plain button that never stays pressed.
    btnLeft = new TSpeedButton(this);
    btnLeft->setObjectName(QLatin1String(names::btnLeft));
    btnLeft->setIcon(TriangleGlyph(TGlyphDirection::Left));
    btnLeft->setIconSize(QSize(16, 16));
    fLayout.Add(btnLeft, QRect(143, 499, 29, 25), kLeftBottom);

    btnRight = new TSpeedButton(this);
    btnRight->setObjectName(QLatin1String(names::btnRight));
    btnRight->setIcon(TriangleGlyph(TGlyphDirection::Right));
    btnRight->setIconSize(QSize(16, 16));
    fLayout.Add(btnRight, QRect(178, 499, 29, 25), kLeftBottom);

    // Alone in group 2 with all-up allowed, Szukaj toggles down and up with each click;
    // IsSearchDown reads it.
    btnSearch = new TSpeedButton(this, 2, true);
    btnSearch->setObjectName(QLatin1String(names::btnSearch));
    btnSearch->setText(QStringLiteral("Szukaj"));
    fLayout.Add(btnSearch, QRect(213, 499, 75, 25), kLeftBottom);

    edtSibiles = new QLineEdit(this);
    edtSibiles->setObjectName(QLatin1String(names::edtSibiles));
    // Unlimited, as the search appends an entry per sibling (Qt's default cuts at 32767).
    edtSibiles->setMaxLength(std::numeric_limits<int>::max());
    fLayout.Add(edtSibiles, QRect(44, 561, 873, 21), TAnchor::Left | TAnchor::Right | TAnchor::Bottom);

    lblSibiles = CreateLabel(names::lblSibiles, {16, 524}, kLeftBottom, QStringLiteral("???"), false);
    SetTextColour(lblSibiles, kBlue);
    lblSibilesAll = CreateLabel(names::lblSibilesAll, {16, 540}, kLeftBottom, QStringLiteral("???"), false);
    SetTextColour(lblSibilesAll, kBlue);

    btnParzyste = new TSpeedButton(this, 1);
    btnParzyste->setObjectName(QLatin1String(names::btnParzyste));
    btnParzyste->setText(QStringLiteral("Parzyste"));
    fLayout.Add(btnParzyste, QRect(842, 597, 75, 25), TAnchor::Right | TAnchor::Bottom);

    // The tab order; the labels take no focus.
    QWidget* const lTabOrder[] = {mmoLog, btnLeft, btnRight, btnSearch, edtFirst, edtSibiles,
                                  btnStart, btnPause, btnParzyste};
    // Chains each control to the next in the array.
    for (size_t i = 1; i < std::size(lTabOrder); ++i) setTabOrder(lTabOrder[i - 1], lTabOrder[i]);
    // The log holds the focus when the window first opens.
    mmoLog->setFocus(Qt::OtherFocusReason);
}

template <class F>
void TForm1::Guard(F&& aHandler) {
    // Every exception is caught below, so each EnterHandler is matched by LeaveHandler and the
    // depth count stays right.
    fPacing->EnterHandler();
    try {
        aHandler();
    } catch (const std::exception& e) {
        ShowError(MessageOf(e));
    } catch (...) {
        ShowError("Unknown error");
    }
    fPacing->LeaveHandler();
}

void TForm1::ShowError(const std::string& aMessage) {
    fPacing->ShowTexts();  // the box shows over the texts the handler left
    // The box is shown while the handler depth is still raised, so paints stay paced and a close
    // waits until the handler ends.
    fPresenter->ShowError(this, ApplicationTitle(), QString::fromStdString(ErrorBoxText(aMessage)));
}

void TForm1::btnStartClick() { Guard([this] { fAnalysis.btnStartClick(); }); }
void TForm1::btnPauseClick() { Guard([this] { fAnalysis.btnPauseClick(); }); }
void TForm1::btnParzysteClick() { Guard([this] { fAnalysis.btnParzysteClick(); }); }
void TForm1::btnSearchClick() { Guard([this] { fAnalysis.btnSearchClick(); }); }
void TForm1::btnLeftClick() { Guard([this] { fAnalysis.btnLeftClick(); }); }
void TForm1::btnRightClick() { Guard([this] { fAnalysis.btnRightClick(); }); }

QWidget* TForm1::Control(TControl aControl) const {
    switch (aControl) {
        case TControl::lblCurrentPrime: return lblCurrentPrime;
        case TControl::lblMaxGap: return lblMaxGap;
        case TControl::lblSibiles: return lblSibiles;
        case TControl::lblSibilesAll: return lblSibilesAll;
        case TControl::edtFirst: return edtFirst;
        case TControl::edtSibiles: return edtSibiles;
        case TControl::btnStart: return btnStart;
        case TControl::btnParzyste: return btnParzyste;
    }
    // Reached only for a value outside the enum. The null result makes SetText and SetEnabled do
    // nothing and GetText return an empty string.
    return nullptr;
}

// A control that is neither a label nor an edit, such as a button, ignores the text.
void TForm1::SetText(TControl aControl, const std::string& aText) {
    QWidget* lControl = Control(aControl);
    if (auto* lLabel = qobject_cast<QLabel*>(lControl)) {
        fPacing->SetCaption(lLabel, QString::fromStdString(aText));
    } else if (auto* lEdit = qobject_cast<QLineEdit*>(lControl)) {
        fPacing->SetEditText(lEdit, aText);
    }
}

// Reads through the pacing, so the analysis sees a held text before it is shown.
std::string TForm1::GetText(TControl aControl) {
    QWidget* lControl = Control(aControl);
    if (auto* lLabel = qobject_cast<QLabel*>(lControl)) return fPacing->Caption(lLabel).toStdString();
    if (auto* lEdit = qobject_cast<QLineEdit*>(lControl)) return fPacing->EditText(lEdit);
    return {};
}

void TForm1::AddLogLine(const std::string& aLine) { fPacing->AddLogLine(QString::fromStdString(aLine)); }

void TForm1::SetLogVisible(bool aVisible) { fPacing->SetLogVisible(aVisible); }

void TForm1::SetEnabled(TControl aControl, bool aEnabled) {
    if (QWidget* lControl = Control(aControl)) lControl->setEnabled(aEnabled);
}

bool TForm1::IsPauseDown() { return btnPause->isChecked(); }

bool TForm1::IsSearchDown() { return btnSearch->isChecked(); }

// Held texts are shown before the pump, and a held frame is painted after it.
void TForm1::ProcessMessages() {
    fPacing->BeforePump();
    PumpEvents();
    fPacing->AfterPump();
}

// Pending events here can include button clicks, which enter Guard again as nested handlers.
void TForm1::PumpEvents() { QCoreApplication::processEvents(); }

void TForm1::resizeEvent(QResizeEvent* aEvent) {
    QWidget::resizeEvent(aEvent);
    // Uses the new size carried by the event.
    fLayout.Apply(aEvent->size());
}

}  // namespace quillomar::window
