// The controls as the window lays them out: their settings, fonts, colours,
// tab order, glyphs, and their places as the window is resized.
#include "WindowFixture.h"

using namespace quillomar;
using namespace quillomar::test;
using namespace quillomar::window;

// Each slot starts by calling MakeForm and then reaches the controls by object name through the
// fixture's Label, Edit, Button and Log lookups, so a renamed control shows up here as a failed
// lookup.
class TLayoutTest : public TWindowFixture {
    Q_OBJECT

private Q_SLOTS:
    // What the window shows at start, and the files FormCreate makes.
    void initialState() {
        TTestForm& lForm = MakeForm();
        // The fixture must record no error while the form is made; the zero is cast to size_t so
        // that both sides of QCOMPARE have the same type.
        QCOMPARE(fErrors.size(), size_t(0));
        // Every name in names::kAll has to resolve to a QWidget child of the form, and QVERIFY2
        // prints the name that is missing.
        for (const char* lName : names::kAll) QVERIFY2(lForm.findChild<QWidget*>(QString::fromLatin1(lName)), lName);
        // The two value labels start out showing their own object names, while the two sibling
        // labels start with question-mark placeholders until a run fills them.
        QCOMPARE(Label(names::lblCurrentPrime)->text(), QStringLiteral("lblCurrentPrime"));
        QCOMPARE(Label(names::lblMaxGap)->text(), QStringLiteral("lblMaxGap"));
        QCOMPARE(Label(names::lblSibiles)->text(), QStringLiteral("???"));
        QCOMPARE(Label(names::lblSibilesAll)->text(), QStringLiteral("???"));
        QCOMPARE(Label(names::cxLabel1)->text(), QString::fromUtf8("Największa różnica"));
        QCOMPARE(Label(names::cxLabel2)->text(), QString::fromUtf8("Bieżąca liczba pierwsza"));
        QCOMPARE(Edit(names::edtFirst)->text(), QStringLiteral("2"));
        QCOMPARE(Edit(names::edtSibiles)->text(), QString());
        // At start the log holds exactly one block, the header row, with its columns separated by
        // vertical bars.
        QCOMPARE(Log()->document()->blockCount(), 1);
        QCOMPARE(Log()->toPlainText(), QString::fromUtf8("Liczba pierwsza|Suma|Równowag|Ciągi"));
        QVERIFY(Log()->isVisible());
        QVERIFY(Log()->isReadOnly());
        // No wrapping and scroll bars that are always shown mean that long records scroll sideways
        // instead of reflowing onto a second line.
        QCOMPARE(Log()->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(Log()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(Log()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // The same six buttons start unpressed and enabled, and none is a default or auto-default
        // button.
        for (const char* lName : {names::btnStart, names::btnPause, names::btnParzyste, names::btnSearch, names::btnLeft, names::btnRight}) {
            QVERIFY2(!Button(lName)->isChecked(), lName);
            QVERIFY2(Button(lName)->isEnabled(), lName);
            QVERIFY2(!Button(lName)->isDefault() && !Button(lName)->autoDefault(), lName);
        }
        // Start, Pause, Parzyste and Search are toggle buttons that stay down when clicked, while
        // the two arrow buttons are plain push buttons.
        for (const char* lName : {names::btnStart, names::btnPause, names::btnParzyste, names::btnSearch}) QVERIFY(Button(lName)->isCheckable());
        for (const char* lName : {names::btnLeft, names::btnRight}) QVERIFY(!Button(lName)->isCheckable());
        QCOMPARE(Button(names::btnStart)->text(), QStringLiteral("Start"));
        QCOMPARE(Button(names::btnPause)->text(), QStringLiteral("Pauza"));
        QCOMPARE(Button(names::btnSearch)->text(), QStringLiteral("Szukaj"));
        QCOMPARE(Button(names::btnParzyste)->text(), QStringLiteral("Parzyste"));
        // The left arrow carries no text because its glyph comes from its icon, which arrowGlyphs
        // checks.
        QCOMPARE(Button(names::btnLeft)->text(), QString());
        QCOMPARE(lForm.windowTitle(), QStringLiteral("Quillomar Magic"));
        // 941 by 630 is the design size, and the geometry checks below treat it as their zero
        // offset; the minimum and maximum stay at Qt's defaults, so the form can be resized
        // freely.
        QCOMPARE(lForm.size(), QSize(941, 630));
        QVERIFY(lForm.minimumSize() == QSize(0, 0));
        QVERIFY(lForm.maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // The two prime report files start with a header line ending in CR LF, and the long one
        // has one more column than the short one; the other two files exist but are empty.
        QCOMPARE(ReadFile("ShortPrimes.txt"), QByteArray("Liczba pierwsza|Suma|R\xF3wnowag\r\n"));
        QCOMPARE(ReadFile("LongPrimes.txt"), QByteArray("Liczba pierwsza|Suma|R\xF3wnowag|Ci\xB9gi\r\n"));
        QCOMPARE(ReadFile("FlowPurePrimes.txt"), QByteArray());
        QCOMPARE(ReadFile("Odds.txt"), QByteArray());
        // The analysis holds no primes right after the form is made.
        QCOMPARE(lForm.Analysis().Primes().Count(), 0);
    }

    // The rectangles below are the design-size baseline that resizeKeepsAnchors shifts by the
    // change in window size.
    void layoutAtDesignSize() {
        MakeForm();
        const std::pair<const char*, QRect> lFixed[] = {
            {names::mmoLog, QRect(16, 76, 901, 409)},   {names::btnPause, QRect(97, 595, 75, 25)},
            {names::btnStart, QRect(16, 595, 75, 25)},  {names::edtFirst, QRect(16, 501, 121, 21)},
            {names::btnLeft, QRect(143, 499, 29, 25)},  {names::btnRight, QRect(178, 499, 29, 25)},
            {names::btnSearch, QRect(213, 499, 75, 25)}, {names::edtSibiles, QRect(44, 561, 873, 21)},
            {names::btnParzyste, QRect(842, 597, 75, 25)},
        };
        for (const auto& [lName, lRect] : lFixed) {
            // Position and size are both compared exactly, in coordinates relative to the form.
            QCOMPARE(fForm->findChild<QWidget*>(QString::fromLatin1(lName))->geometry(), lRect);
        }
        // Labels: left-aligned ones by their top-left corner, right-aligned
        // ones by their right edge; each sized to its text.
        const std::pair<const char*, QPoint> lLeft[] = {{names::lblCurrentPrime, {144, 16}}, {names::lblMaxGap, {144, 39}},
                                                        {names::lblSibiles, {16, 524}},      {names::lblSibilesAll, {16, 540}}};
        for (const auto& [lName, lOrigin] : lLeft) {
            // Only the top-left corner is fixed; a size equal to sizeHint shows that the label was
            // resized to fit its current text.
            QCOMPARE(Label(lName)->pos(), lOrigin);
            QCOMPARE(Label(lName)->size(), Label(lName)->sizeHint());
        }
        // cxLabel1 and cxLabel2 are captions set to the left of the value labels at x 144, so only
        // their right edges (138 and 137) are fixed and their widths follow the text; cxLabel1
        // shares row 39 with lblMaxGap, and cxLabel2 shares row 16 with lblCurrentPrime.
        QCOMPARE(Label(names::cxLabel1)->geometry().x() + Label(names::cxLabel1)->width(), 138);
        QCOMPARE(Label(names::cxLabel1)->y(), 39);
        QCOMPARE(Label(names::cxLabel2)->geometry().x() + Label(names::cxLabel2)->width(), 137);
        QCOMPARE(Label(names::cxLabel2)->y(), 16);
        // Each label's geometry is only logged, not asserted, because text widths depend on the
        // fonts installed.
        for (const char* lName : {names::lblCurrentPrime, names::lblMaxGap, names::cxLabel1, names::cxLabel2, names::lblSibiles, names::lblSibilesAll}) {
            const QRect r = Label(lName)->geometry();
            qInfo("%s at %d,%d size %dx%d", lName, r.x(), r.y(), r.width(), r.height());
        }
        // Both captions fit their text and are right-aligned, which is why their right edges are
        // the values checked above.
        for (const char* lName : {names::cxLabel1, names::cxLabel2}) {
            QCOMPARE(Label(lName)->size(), Label(lName)->sizeHint());
            QVERIFY(Label(lName)->alignment().testFlag(Qt::AlignRight));
        }
    }

    void fontsAndColours() {
        TTestForm& lForm = MakeForm();
        const QFont lWindowFont = lForm.font();
        // The form asks for Tahoma at 11 pixels, and the labels listed below inherit it; the
        // family is read from the requested font, not from the face actually used.
        QCOMPARE(lWindowFont.families().value(0), QStringLiteral("Tahoma"));
        QCOMPARE(lWindowFont.pixelSize(), 11);
        for (const char* lName : {names::lblCurrentPrime, names::lblMaxGap, names::lblSibiles, names::lblSibilesAll, names::cxLabel1}) {
            QCOMPARE(Label(lName)->font().families().value(0), QStringLiteral("Tahoma"));
            QCOMPARE(Label(lName)->font().pixelSize(), 11);
        }
        // The log asks for a bold Courier New at 13 pixels, larger than the window font.
        const QFont lLogFont = Log()->font();
        QCOMPARE(lLogFont.families().value(0), QStringLiteral("Courier New"));
        QCOMPARE(lLogFont.pixelSize(), 13);
        QVERIFY(lLogFont.bold());
        // The fallback is a monospace face (QFontInfo::fixedPitch is unreliable
        // for some fontconfig faces, so measure).
        const QFontMetrics lLogMetrics(lLogFont);
        // Equal advances for 'i' and 'W' count as proof that the face actually picked is
        // monospace; on failure the resolved family name is printed.
        QVERIFY2(lLogMetrics.horizontalAdvance(u'i') == lLogMetrics.horizontalAdvance(u'W'), qPrintable(QFontInfo(lLogFont).family()));
        // lblCurrentPrime is red and the other value labels are blue, while cxLabel1 keeps the
        // window's own text colour.
        QCOMPARE(Label(names::lblCurrentPrime)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        for (const char* lName : {names::lblMaxGap, names::lblSibiles, names::lblSibilesAll}) {
            QCOMPARE(Label(lName)->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        }
        QCOMPARE(Label(names::cxLabel1)->palette().color(QPalette::WindowText), lForm.palette().color(QPalette::WindowText));
        // lblCurrentPrime fills its own background with the form's Button colour, and the form
        // uses that same colour as its Window colour.
        QVERIFY(Label(names::lblCurrentPrime)->autoFillBackground());
        QCOMPARE(Label(names::lblCurrentPrime)->palette().color(QPalette::Window), lForm.palette().color(QPalette::Button));
        QCOMPARE(lForm.palette().color(QPalette::Window), lForm.palette().color(QPalette::Button));
        QCOMPARE(Log()->palette().color(QPalette::Text), lForm.palette().color(QPalette::Text));
        // Logged only, so the faces actually chosen on this machine can be seen.
        qInfo("window font: %s, log font: %s", qPrintable(QFontInfo(lWindowFont).family()),
              qPrintable(QFontInfo(lLogFont).family()));
    }

    void tabOrder() {
        TTestForm& lForm = MakeForm();
        // Tab key clicks move focus only in an active window, so the test waits until the window
        // has been activated.
        lForm.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&lForm));
        // The order begins and ends with mmoLog, so the nine Tab presses also check that focus
        // wraps back to the log.
        const char* const lOrder[] = {names::mmoLog, names::btnLeft, names::btnRight, names::btnSearch, names::edtFirst, names::edtSibiles,
                                      names::btnStart, names::btnPause, names::btnParzyste, names::mmoLog};
        Log()->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Log()));
        // The loop starts at index 1 because focus already sits on lOrder[0]; each Tab goes to
        // whichever widget holds focus at that moment.
        for (size_t i = 1; i < std::size(lOrder); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(lOrder[i]));
        }
        // The labels never take focus, which is why none of them appears in the cycle above.
        for (const char* lName : {names::lblCurrentPrime, names::lblMaxGap, names::cxLabel1, names::cxLabel2, names::lblSibiles, names::lblSibilesAll}) {
            QCOMPARE(Label(lName)->focusPolicy(), Qt::NoFocus);
        }
    }

    void arrowGlyphs() {
        MakeForm();
        for (const char* lName : {names::btnLeft, names::btnRight}) {
            QCOMPARE(Button(lName)->iconSize(), QSize(16, 16));
            QVERIFY(!Button(lName)->icon().isNull());
        }
        // The icons are rendered at 16 by 16 with device pixel ratio 1 and converted to ARGB32, so
        // pixel coordinates and alpha can be read in a known format.
        const QImage lLeft = Button(names::btnLeft)->icon().pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage lRight = Button(names::btnRight)->icon().pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(lLeft.size(), QSize(16, 16));
        QCOMPARE(lRight.size(), QSize(16, 16));
        // lBlue accepts a mostly opaque, strongly blue pixel with little red or green, and lEmpty
        // accepts a nearly transparent one.
        auto lBlue = [](const QImage& aImage, int x, int y) {
            const QColor c = aImage.pixelColor(x, y);
            return c.alpha() > 200 && c.blue() > 200 && c.red() < 60 && c.green() < 60;
        };
        auto lEmpty = [](const QImage& aImage, int x, int y) { return aImage.pixelColor(x, y).alpha() < 40; };
        // Both triangles cover the centre pixel, so a blank or wrongly coloured icon fails here
        // before the direction checks.
        QVERIFY(lBlue(lLeft, 8, 8) && lBlue(lRight, 8, 8));
        QVERIFY(lBlue(lLeft, 10, 4) && lEmpty(lRight, 10, 4));   // a left triangle is tall on its right
        QVERIFY(lBlue(lRight, 5, 4) && lEmpty(lLeft, 5, 4));     // a right one on its left
        // Opposite corners stay transparent, so the glyph is drawn inside the icon and not as a
        // filled square.
        QVERIFY(lEmpty(lLeft, 0, 0) && lEmpty(lRight, 15, 15));
    }

    // Resizing grows the log and edtSibiles; anchored edges keep their distances.
    void resizeKeepsAnchors() {
        TTestForm& lForm = MakeForm();
        // The right edge of cxLabel1 and the position of lblMaxGap are read at design size, before
        // any resize, and serve as the reference for every size below.
        const int lLabel1Right = Label(names::cxLabel1)->x() + Label(names::cxLabel1)->width();
        const QPoint lMaxGap = Label(names::lblMaxGap)->pos();
        // The last size returns to 941 by 630, so dw and dh are zero there and every expectation
        // falls back to the design rectangles.
        for (QSize lSize : {QSize(1200, 800), QSize(800, 560), QSize(941, 630)}) {
            lForm.resize(lSize);
            // QTRY_COMPARE keeps processing events until the new size has been applied, and only
            // then are the geometries read.
            QTRY_COMPARE(lForm.size(), lSize);
            // For example, at 1200 by 800, dw is 259 and dh is 170, so the log becomes 1160 by 579
            // and btnParzyste moves to 1101,767; at 800 by 560, dw is -141 and dh is -70.
            const int dw = lSize.width() - 941, dh = lSize.height() - 630;
            // The log grows in both directions, edtSibiles only in width, and btnParzyste follows
            // the bottom-right corner; the controls below the log keep their left edge and follow
            // the bottom edge.
            QCOMPARE(Log()->geometry(), QRect(16, 76, 901 + dw, 409 + dh));
            QCOMPARE(Edit(names::edtSibiles)->geometry(), QRect(44, 561 + dh, 873 + dw, 21));
            QCOMPARE(Button(names::btnParzyste)->geometry(), QRect(842 + dw, 597 + dh, 75, 25));
            QCOMPARE(Button(names::btnStart)->geometry(), QRect(16, 595 + dh, 75, 25));
            QCOMPARE(Button(names::btnPause)->geometry(), QRect(97, 595 + dh, 75, 25));
            QCOMPARE(Edit(names::edtFirst)->geometry(), QRect(16, 501 + dh, 121, 21));
            QCOMPARE(Button(names::btnLeft)->geometry(), QRect(143, 499 + dh, 29, 25));
            QCOMPARE(Button(names::btnRight)->geometry(), QRect(178, 499 + dh, 29, 25));
            QCOMPARE(Button(names::btnSearch)->geometry(), QRect(213, 499 + dh, 75, 25));
            QCOMPARE(Label(names::lblSibiles)->pos(), QPoint(16, 524 + dh));
            QCOMPARE(Label(names::lblSibilesAll)->pos(), QPoint(16, 540 + dh));
            // cxLabel1 keeps the same distance from the right side of the window, while cxLabel2
            // stays at 137 and the top value labels do not move.
            QCOMPARE(Label(names::cxLabel1)->x() + Label(names::cxLabel1)->width(), lLabel1Right + dw);
            QCOMPARE(Label(names::cxLabel1)->y(), 39);
            QCOMPARE(Label(names::cxLabel2)->x() + Label(names::cxLabel2)->width(), 137);
            QCOMPARE(Label(names::lblMaxGap)->pos(), lMaxGap);
            QCOMPARE(Label(names::lblCurrentPrime)->pos(), QPoint(144, 16));
        }
    }

    void labelsSizeToTheirText() {
        TTestForm& lForm = MakeForm();
        QLabel* lMaxGap = Label(names::lblMaxGap);
        const int lShort = lMaxGap->width();
        // Text is set through the form by control id; the label must grow to its sizeHint while
        // its top-left corner stays at 144,39.
        lForm.SetText(TControl::lblMaxGap, "123456789012345678901234567890");
        QCOMPARE(lMaxGap->pos(), QPoint(144, 39));
        QCOMPARE(lMaxGap->size(), lMaxGap->sizeHint());
        QVERIFY(lMaxGap->width() > lShort);
        // A one-character text makes the label narrower than its starting width, so the label
        // shrinks as well as grows.
        lForm.SetText(TControl::lblMaxGap, "2");
        QCOMPARE(lMaxGap->size(), lMaxGap->sizeHint());
        QVERIFY(lMaxGap->width() < lShort);
        // After a resize, a label that changes its text keeps its anchors.
        lForm.resize(1100, 700);
        // At 1100 by 700, dh is 70, so lblSibilesAll is expected at 16,610 after its text changes.
        QTRY_COMPARE(lForm.size(), QSize(1100, 700));
        lForm.SetText(TControl::lblSibilesAll, "3;5;7;11;13;17;19;23;29;31;37;41;43;47;");
        QCOMPARE(Label(names::lblSibilesAll)->pos(), QPoint(16, 540 + 70));
        QCOMPARE(Label(names::lblSibilesAll)->size(), Label(names::lblSibilesAll)->sizeHint());
        // Text with Polish letters must come back unchanged in the label, and the label keeps a
        // nonzero height.
        lForm.SetText(TControl::lblCurrentPrime, "wczytuję");
        QCOMPARE(Label(names::lblCurrentPrime)->text(), QString::fromUtf8("wczytuję"));
        QCOMPARE(Label(names::lblCurrentPrime)->size(), Label(names::lblCurrentPrime)->sizeHint());
        QVERIFY(Label(names::lblCurrentPrime)->sizeHint().height() > 0);
    }
};

QTEST_MAIN(TLayoutTest)
#include "Layout_test.moc"
