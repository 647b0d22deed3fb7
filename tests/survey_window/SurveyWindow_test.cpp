// QtTest tests of the survey window and the parts it is made of, on Qt's
// offscreen platform, with the library's survey. The plain reference survey
// gives the values the worked run is checked against. Widgets are found by
// objectName; clicks are real mouse events.
#include <QtTest>

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QXYSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <mutex>

#include <filesystem>
#include <fstream>
#include <random>

#include "Captions.h"
#include "ChartData.h"
#include "Charts.h"
#include "Export.h"
#include "Files.h"
#include "Options.h"
#include "Range.h"
#include "ReferenceSurvey.h"
#include "RowStore.h"
#include "SurveyMain.h"
#include "TempDir.h"
#include "frmSurvey.h"

using namespace quillomar;
using namespace quillomar::surveywin;
using quillomar::test::TTempDir;

namespace {

// A survey that runs for long: long enough that Stop always comes first.
constexpr uint64_t kLargeCount = 50000000;

// The worked run of the first fifteen primes: index, prime, difference,
// equals, lFlow, where 2 went.
struct TWorkedRow {
    int Index;
    int Prime;
    int Difference;
    int Equals;
    const char* Flow;
    char Two;
};
const TWorkedRow kWorkedRun[] = {
    {1, 3, 1, 0, "^v", 'v'},
    {2, 5, 0, 1, "^vv", 'v'},
    {3, 7, 1, 0, "^vv^", '^'},
    {4, 11, 0, 1, "^vv^v", 'v'},
    {5, 13, 1, 1, "^vv^^v", 'v'},
    {6, 17, 0, 2, "^vv^^vv", 'v'},
    {7, 19, 1, 1, "^vv^^vv^", '^'},
    {8, 23, 0, 2, "^vv^^vv^v", 'v'},
    {9, 29, 1, 1, "^vv^v^v^^v", 'v'},
    {10, 31, 2, 1, "^vv^^vv^^v^", '^'},
    {11, 37, 1, 2, "^vv^^vv^^vv^", '^'},
    {12, 41, 2, 1, "^vv^v^^vv^^v^", '^'},
    {13, 43, 1, 2, "^vv^^vv^^vv^^v", 'v'},
    {14, 47, 2, 2, "^vv^^vv^^vv^^v^", '^'},
};

template <typename T>
T* Find(QObject* aParent, const char* aName) {
    T* lChild = aParent->findChild<T*>(QString::fromLatin1(aName));
    if (!lChild) qFatal("no child %s", aName);
    return lChild;
}

QXYSeries* Line(TFormSurvey& aWindow, const char* aView, const char* aSeries) {
    auto* lView = Find<QChartView>(&aWindow, aView);
    for (QAbstractSeries* s : lView->chart()->series()) {
        if (s->objectName() == QLatin1String(aSeries)) return static_cast<QXYSeries*>(s);
    }
    qFatal("no series %s", aSeries);
}

QAreaSeries* Area(TFormSurvey& aWindow, int aClass) {
    auto* lView = Find<QChartView>(&aWindow, "differences");
    for (QAbstractSeries* s : lView->chart()->series()) {
        if (s->objectName() == QStringLiteral("difference%1").arg(aClass)) return static_cast<QAreaSeries*>(s);
    }
    qFatal("no difference series %d", aClass);
}

void Click(QWidget& aWindow, const char* aButton) {
    auto* lButton = Find<QPushButton>(&aWindow, aButton);
    QVERIFY2(lButton->isEnabled(), aButton);
    QTest::mouseClick(lButton, Qt::LeftButton);
}

// Handles events until aDone holds; a hang is ctest's timeout to catch.
template <typename F>
void WaitUntil(F aDone) {
    while (!aDone()) QTest::qWait(5);
}

struct TWindowFixture {
    TWindowFixture() : Window(LibrarySurvey()) {
        Window.SetSaveFileChooser([this](const QString&, const QString&, const QString&) {
            return std::exchange(NextSaveFile, QString());
        });
        Window.show();
    }
    // Starts a survey of the first aCount primes and waits for its end.
    void SurveyCount(uint64_t aCount, int aPatternRows = 100) {
        Find<QRadioButton>(&Window, "rbCount")->setChecked(true);
        Find<QLineEdit>(&Window, "edtCount")->setText(QString::number(aCount));
        Find<QSpinBox>(&Window, "spnPattern")->setValue(aPatternRows);
        StartAndWait();
    }
    void StartAndWait() {
        QSignalSpy lEnded(&Window, &TFormSurvey::surveyEnded);
        Click(Window, "btnStart");
        WaitUntil([&] { return lEnded.count() > 0; });
    }
    QString Status() { return Find<QLabel>(&Window, "lblStatus")->text(); }

    TFormSurvey Window;
    QString NextSaveFile;
};

survey::TRow MakeRow(uint64_t aIndex, int64_t aPrime, int64_t aDifference, uint64_t aEquals, uint64_t aSiblings,
                     int64_t aOptimum = survey::kNoOptimum) {
    survey::TRow r;
    r.Index = aIndex;
    r.Prime = aPrime;
    r.Difference = aDifference;
    r.Equals = aEquals;
    r.Siblings = aSiblings;
    r.Optimum = aOptimum;
    r.Two = aIndex % 3 ? '^' : 'v';
    return r;
}

// A survey that reports some progress at once and then runs until it is
// asked to stop: what the window does at a close or a destruction during a
// survey, without waiting for a real survey to get going.
TSurveyFunction UntilStopped() {
    return [](const survey::TRange&, const survey::TCallbacks& aCallbacks, std::stop_token aStop) {
        aCallbacks.Row(MakeRow(1, 3, 1, 0, 0));
        aCallbacks.Progress(1, 2);
        std::mutex lMutex;
        std::condition_variable_any lNever;
        std::unique_lock lLock(lMutex);
        lNever.wait(lLock, aStop, [] { return false; });
        survey::TSummary lSummary;
        lSummary.Count = 1;
        lSummary.Total = 2;
        lSummary.Stopped = true;
        return lSummary;
    };
}

void CheckPng(const QString& aPath, QSize aSize) {
    QImage lImage;
    QVERIFY2(lImage.load(aPath, "PNG"), qPrintable(aPath));
    QCOMPARE(lImage.size(), aSize);
    // Not blank: a chart has more than the background's colour.
    QSet<QRgb> lColours;
    for (int y = 0; y < lImage.height(); y += 7)
        for (int x = 0; x < lImage.width(); x += 7) lColours.insert(lImage.pixel(x, y));
    QVERIFY2(lColours.size() > 3, qPrintable(aPath));
}

void CheckSvg(const QString& aPath, QSize aSize) {
    QFile lFile(aPath);
    QVERIFY2(lFile.open(QIODevice::ReadOnly), qPrintable(aPath));
    QXmlStreamReader lXml(&lFile);
    QString lViewBox;
    int lElements = 0;
    while (!lXml.atEnd()) {
        if (lXml.readNext() == QXmlStreamReader::StartElement) {
            if (++lElements == 1) {
                QCOMPARE(lXml.name().toString(), QStringLiteral("svg"));
                lViewBox = lXml.attributes().value(QStringLiteral("viewBox")).toString();
            }
        }
    }
    QVERIFY2(!lXml.hasError(), qPrintable(aPath + ": " + lXml.errorString()));
    QCOMPARE(lViewBox, QStringLiteral("0 0 %1 %2").arg(aSize.width()).arg(aSize.height()));
    QVERIFY2(lElements > 20, qPrintable(aPath));
}

}  // namespace

class TSurveyWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chartsHoldTheWorkedRun();
    void pictureAndTableOfAList();
    void bucketsMergeAndKeepEveryRow();
    void rowStoreReadsWhatWasWritten();
    void tablePagesThroughManyRows();
    void jumpAndCsvOfTheRowsShown();
    void stopKeepsWhatWasDone();
    void closeDuringSurveyEndsTheWorker();
    void destroyDuringSurveyEndsTheWorker();
    void zoomWithTheMouseAndReset();
    void exportsAreValidFiles();
    void exportNeverWritesThroughALinkOrIntoAPipe();
    void headlessExportDrawsEveryChart();
    void badFolderNamesTheFile();
    void fromAFileSurveysThatFile();
    void userTextIsPlainInEveryLabel();
    void rowFileCutShortShowsTheErrorAndTheWindowLives();
    void failedSurveyEndsTheProgressLine();
    void commandLine_data();
    void commandLine();
};

void TSurveyWindowTest::chartsHoldTheWorkedRun() {
    TWindowFixture f;
    f.SurveyCount(15, 14);
    QVERIFY2(!f.Status().startsWith(QStringLiteral("Błąd")), qPrintable(f.Status()));
    QCOMPARE(f.Window.LastSummary().Count, 14u);

    // Siblings by the definition, from the reference over the same primes.
    std::vector<survey::TRow> lReference;
    survey::TRange lRange;
    lRange.Count = 15;
    test::ReferenceSurvey(lRange, {[&](const survey::TRow& r) { lReference.push_back(r); }, {}, {}});
    QCOMPARE(lReference.size(), 14u);

    QXYSeries* lMin = Line(f.Window, "equals", "equalsMin");
    QXYSeries* lMean = Line(f.Window, "equals", "equalsMean");
    QXYSeries* lMax = Line(f.Window, "equals", "equalsMax");
    QXYSeries* lSiblings = Line(f.Window, "siblings", "siblingsMax");
    QXYSeries* lMisses = Line(f.Window, "optimum", "missShare");
    QCOMPARE(lMin->count(), 14);
    QCOMPARE(lMean->count(), 14);
    QCOMPARE(lMax->count(), 14);
    QCOMPARE(lMisses->count(), 14);
    int lSum = 2, lMissCount = 0, lSiblingPoint = 0;
    for (int i = 0; i < 14; ++i) {
        const TWorkedRow& w = kWorkedRun[i];
        lSum += w.Prime;
        for (QXYSeries* s : {lMin, lMean, lMax}) {
            QCOMPARE(s->at(i), QPointF(w.Prime, w.Equals));
        }
        // The stacked shares, a step per bucket from the prime before to this
        // one: all of the bucket in the row's difference.
        for (int c = 0; c < kDifferenceClasses; ++c) {
            QAreaSeries* lArea = Area(f.Window, c);
            if (!lArea->isVisible()) {  // a difference that never occurs
                QCOMPARE(lArea->upperSeries()->count(), 0);
                continue;
            }
            QCOMPARE(lArea->upperSeries()->count(), 28);
            for (int lEnd : {0, 1}) {
                const QPointF lUpper = lArea->upperSeries()->at(2 * i + lEnd);
                const QPointF lLower = lArea->lowerSeries()->at(2 * i + lEnd);
                QCOMPARE(lUpper.x(), double(lEnd ? w.Prime : i == 0 ? 3 : kWorkedRun[i - 1].Prime));
                QCOMPARE(lUpper.y() - lLower.y(), DifferenceClass(w.Difference) == c ? 1.0 : 0.0);
            }
        }
        // The optimum of the first i + 1 primes is their sum's parity.
        if (std::abs(w.Difference) > lSum % 2) ++lMissCount;
        QCOMPARE(lMisses->at(i), QPointF(w.Prime, double(lMissCount) / (i + 1)));
        if (lReference[size_t(i)].Siblings > 0) {
            QCOMPARE(lSiblings->at(lSiblingPoint++), QPointF(w.Prime, double(lReference[size_t(i)].Siblings)));
        }
    }
    QCOMPARE(lMissCount, 3);  // 31, 41 and 47 end at 2 where 0 is reachable
    QCOMPARE(lSiblings->count(), lSiblingPoint);
    // Only the differences that occur are shown.
    for (int c = 0; c < kDifferenceClasses; ++c) {
        QCOMPARE(Area(f.Window, c)->isVisible(), c >= DifferenceClass(0) && c <= DifferenceClass(2));
    }

    // The pattern picture: row r is the pure flow of index r + 1, lFlow read backwards.
    const QImage& lImage = Find<TPatternView>(&f.Window, "pattern")->Image();
    QCOMPARE(lImage.size(), QSize(15, 14));
    for (int r = 0; r < 14; ++r) {
        const std::string lFlow = kWorkedRun[r].Flow;
        for (int c = 0; c < 15; ++c) {
            const QRgb lExpected = c > r + 1 ? qRgb(255, 255, 255)
                                   : lFlow[lFlow.size() - 1 - size_t(c)] == '^' ? Captions::UpColour().rgb()
                                                                                 : Captions::DownColour().rgb();
            QCOMPARE(lImage.pixel(c, r), lExpected);
        }
    }

    // The table, and the rows against the reference.
    auto* lTable = Find<QTableView>(&f.Window, "tblRows");
    QCOMPARE(lTable->model()->rowCount(), 14);
    for (int i = 0; i < 14; ++i) {
        const TWorkedRow& w = kWorkedRun[i];
        auto lCell = [&](int c) { return lTable->model()->index(i, c).data().toString(); };
        QCOMPARE(lCell(0), QString::number(w.Index));
        QCOMPARE(lCell(1), QString::number(w.Prime));
        QCOMPARE(lCell(2), QString::number(w.Difference));
        QCOMPARE(lCell(3), QString::number(w.Equals));
        QCOMPARE(lCell(4), QString(QChar::fromLatin1(w.Two)));
        QCOMPARE(lCell(5), QString::number(lReference[size_t(i)].Siblings));
        QCOMPARE(lCell(6), QString::number(lReference[size_t(i)].Optimum));
    }
}

void TSurveyWindowTest::pictureAndTableOfAList() {
    // A list whose analysed entries do not ascend: the axes count indexes, the
    // optimum is absent, and the differences are negative.
    TTempDir lDir;
    lDir.Write("primes.txt", "10 3 4 3\r\n");
    TWindowFixture f;
    Find<QRadioButton>(&f.Window, "rbFolder")->setChecked(true);
    Find<QLineEdit>(&f.Window, "edtFolder")->setText(QString::fromStdString(lDir.Path()));
    f.StartAndWait();
    QVERIFY2(!f.Status().startsWith(QStringLiteral("Błąd")), qPrintable(f.Status()));
    QXYSeries* lMean = Line(f.Window, "equals", "equalsMean");
    QCOMPARE(lMean->count(), 3);
    for (int i = 0; i < 3; ++i) QCOMPARE(lMean->at(i).x(), i + 1.0);
    QCOMPARE(Line(f.Window, "optimum", "missShare")->count(), 0);
    auto* lTable = Find<QTableView>(&f.Window, "tblRows");
    QCOMPARE(lTable->model()->index(0, 2).data().toString(), QStringLiteral("-7"));
    QCOMPARE(lTable->model()->index(1, 2).data().toString(), QStringLiteral("-9"));
    QCOMPARE(lTable->model()->index(2, 2).data().toString(), QStringLiteral("-8"));
    QCOMPARE(lTable->model()->index(1, 6).data().toString(), QString());
    QCOMPARE(Area(f.Window, 0)->isVisible(), true);  // ≤ −3
}

void TSurveyWindowTest::bucketsMergeAndKeepEveryRow() {
    // Each bucket's figures equal those computed directly over its rows, the
    // buckets cover the rows in order, and there are never more than the limit.
    std::mt19937_64 lRandom(7);
    for (const uint64_t lRows : {1u, 4u, 5u, 9u, 1000u, 100003u}) {
        TChartData lData(4 * 2 + (lRows > 100 ? 56 : 0));
        std::vector<survey::TRow> lAll;
        for (uint64_t i = 1; i <= lRows; ++i) {
            lAll.push_back(MakeRow(i, int64_t(2 * i + 1), int64_t(lRandom() % 7) - 3, lRandom() % 5,
                                   lRandom() % 1000, i % 4 ? int64_t(i % 2) : survey::kNoOptimum));
            lData.Add(lAll.back());
        }
        const auto& lBuckets = lData.Buckets();
        QVERIFY(lBuckets.size() <= (lRows > 100 ? 64u : 8u));
        QCOMPARE(lData.Rows(), lRows);
        uint64_t lNext = 1;
        for (const TBucket& b : lBuckets) {
            QCOMPARE(b.FirstIndex, lNext);
            QVERIFY(b.Rows <= lData.RowsPerBucket());
            TBucket lDirect;
            for (uint64_t i = b.FirstIndex; i <= b.LastIndex; ++i) lDirect.Add(lAll[i - 1]);
            QCOMPARE(b.Rows, lDirect.Rows);
            QCOMPARE(b.LastPrime, lDirect.LastPrime);
            QVERIFY(b.Differences == lDirect.Differences);
            QCOMPARE(b.EqualsMin, lDirect.EqualsMin);
            QCOMPARE(b.EqualsMax, lDirect.EqualsMax);
            QCOMPARE(b.EqualsSum, lDirect.EqualsSum);
            QCOMPARE(b.SiblingsMax, lDirect.SiblingsMax);
            QCOMPARE(b.SiblingsSum, lDirect.SiblingsSum);
            QCOMPARE(b.WithOptimum, lDirect.WithOptimum);
            QCOMPARE(b.Misses, lDirect.Misses);
            lNext = b.LastIndex + 1;
        }
        QCOMPARE(lNext, lRows + 1);
        // Every bucket but the last is full.
        for (size_t i = 0; i + 1 < lBuckets.size(); ++i) QCOMPARE(lBuckets[i].Rows, lData.RowsPerBucket());
    }
}

void TSurveyWindowTest::rowStoreReadsWhatWasWritten() {
    TTempDir lDir;
    {
        TRowStore lStore(lDir.Path());
        QVERIFY(std::filesystem::is_empty(lDir.Path()));  // the file has no name
        std::mt19937_64 lRandom(3);
        std::vector<survey::TRow> lRows;
        for (uint64_t i = 1; i <= 20000; ++i) {
            lRows.push_back(MakeRow(i, int64_t(i * 3), int64_t(lRandom() % 5) - 2, lRandom() % 9, lRandom(),
                                    i % 2 ? 1 : survey::kNoOptimum));
            lRows.back().Siblings %= 1u << 31;
            lStore.Append(lRows.back());
            // Reads between appends see only what was flushed, and stay right
            // when the page they read grows.
            if (i % 1500 == 0) {
                lStore.Flush();
                const survey::TRow r = lStore.Read(i - 1);
                QCOMPARE(r.Prime, lRows[i - 1].Prime);
            }
        }
        lStore.Flush();
        QCOMPARE(lStore.Count(), 20000u);
        for (uint64_t k = 0; k < 3000; ++k) {
            const uint64_t p = lRandom() % 20000;
            const survey::TRow r = lStore.Read(p);
            const survey::TRow& e = lRows[p];
            QCOMPARE(r.Index, e.Index);
            QCOMPARE(r.Prime, e.Prime);
            QCOMPARE(r.Difference, e.Difference);
            QCOMPARE(r.Equals, e.Equals);
            QCOMPARE(r.Two, e.Two);
            QCOMPARE(r.Siblings, e.Siblings);
            QCOMPARE(r.Optimum, e.Optimum);
        }
        QCOMPARE(lStore.Find(3 * 777), std::optional<uint64_t>(776));
        QCOMPARE(lStore.Find(3 * 777 + 1), std::optional<uint64_t>());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, lStore.Append(MakeRow(5, 1, 0, 0, 0)));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, lStore.Read(20000));
    }
    // A list that goes down and up is searched by scanning.
    TRowStore lStore(lDir.Path());
    const int64_t lPrimes[] = {10, 3, 4, 3};
    for (uint64_t i = 0; i < 4; ++i) lStore.Append(MakeRow(i + 1, lPrimes[i], 0, 0, 0));
    lStore.Flush();
    QVERIFY(!lStore.Ascending());
    QCOMPARE(lStore.Find(3), std::optional<uint64_t>(1));
    QCOMPARE(lStore.Find(4), std::optional<uint64_t>(2));
}

void TSurveyWindowTest::tablePagesThroughManyRows() {
    auto lSink = std::make_shared<TSurveySink>(0);
    std::vector<survey::TRow> lBatch;
    const uint64_t lTotal = TRowTableModel::kPageRows * 2 + 123;
    for (uint64_t i = 1; i <= lTotal; ++i) lBatch.push_back(MakeRow(i, int64_t(2 * i + 1), 1, 0, 0));
    lSink->Add(lBatch);
    lSink->Finish();
    TRowTableModel lModel(nullptr);
    lModel.SetSink(lSink);
    QCOMPARE(lModel.rowCount(), int(TRowTableModel::kPageRows));
    QCOMPARE(lModel.Pages(), 3u);
    const int lRow = lModel.ShowPosition(TRowTableModel::kPageRows * 2 + 5);
    QCOMPARE(lRow, 5);
    QCOMPARE(lModel.rowCount(), 123);
    QCOMPARE(lModel.index(lRow, 0).data().toString(), QString::number(TRowTableModel::kPageRows * 2 + 6));
    QCOMPARE(lModel.PageRows().size(), 123u);
    QCOMPARE(lModel.PageRows().front().Index, TRowTableModel::kPageRows * 2 + 1);
}

void TSurveyWindowTest::jumpAndCsvOfTheRowsShown() {
    TTempDir lDir;
    TWindowFixture f;
    f.SurveyCount(15);
    Find<QLineEdit>(&f.Window, "edtJump")->setText(QStringLiteral("31"));
    Click(f.Window, "btnJump");
    auto* lTable = Find<QTableView>(&f.Window, "tblRows");
    QCOMPARE(lTable->currentIndex().row(), 9);
    Find<QLineEdit>(&f.Window, "edtJump")->setText(QStringLiteral("33"));
    Click(f.Window, "btnJump");
    QVERIFY2(f.Status().contains(QStringLiteral("33")), qPrintable(f.Status()));

    f.NextSaveFile = QString::fromStdString(lDir.File("rows.csv"));
    Click(f.Window, "btnCsv");
    const std::string lCsv = lDir.Read("rows.csv");
    QVERIFY(lCsv.starts_with("index,prime,difference,equals,two,siblings,optimum\n1,3,1,0,v,"));
    QCOMPARE(std::count(lCsv.begin(), lCsv.end(), '\n'), 15);
    QVERIFY(lCsv.find("\n10,31,2,1,^,") != std::string::npos);
    QVERIFY(lCsv.find('\r') == std::string::npos);
}

void TSurveyWindowTest::stopKeepsWhatWasDone() {
    TWindowFixture f;
    Find<QLineEdit>(&f.Window, "edtCount")->setText(QString::number(kLargeCount));
    QSignalSpy lEnded(&f.Window, &TFormSurvey::surveyEnded);
    Click(f.Window, "btnStart");
    QVERIFY(!Find<QPushButton>(&f.Window, "btnStart")->isEnabled());
    WaitUntil([&] { return f.Window.Progress().Done.load() > 0; });
    Click(f.Window, "btnStop");
    WaitUntil([&] { return lEnded.count() > 0; });
    QVERIFY(!f.Window.WorkerRunning());
    const survey::TSummary& lSummary = f.Window.LastSummary();
    QVERIFY2(lSummary.Stopped, qPrintable(f.Status()));
    QVERIFY(lSummary.Count < kLargeCount - 1);
    // What was done stays: every row in the table and the charts.
    QCOMPARE(f.Window.Sink()->Rows(), lSummary.Count);
    QCOMPARE(f.Window.Sink()->Charts().Rows(), lSummary.Count);
    QCOMPARE(uint64_t(Find<QTableView>(&f.Window, "tblRows")->model()->rowCount()),
             std::min(lSummary.Count, TRowTableModel::kPageRows));
    QVERIFY2(f.Status().contains(QStringLiteral("Zatrzymano")), qPrintable(f.Status()));
    // The window is usable: another survey runs to its end.
    QVERIFY(Find<QPushButton>(&f.Window, "btnStart")->isEnabled());
    QVERIFY(!Find<QPushButton>(&f.Window, "btnStop")->isEnabled());
    f.SurveyCount(15);
    QCOMPARE(f.Window.LastSummary().Count, 14u);
    QVERIFY(!f.Window.LastSummary().Stopped);
    QCOMPARE(Line(f.Window, "equals", "equalsMax")->count(), 14);
}

void TSurveyWindowTest::closeDuringSurveyEndsTheWorker() {
    TFormSurvey lWindow(UntilStopped());
    lWindow.show();
    Click(lWindow, "btnStart");
    WaitUntil([&] { return lWindow.Progress().Done.load() > 0; });
    QVERIFY(lWindow.close());
    QVERIFY(!lWindow.WorkerRunning());
    QVERIFY(!lWindow.isVisible());
}

void TSurveyWindowTest::destroyDuringSurveyEndsTheWorker() {
    auto lWindow = std::make_unique<TFormSurvey>(UntilStopped());
    lWindow->show();
    Click(*lWindow, "btnStart");
    WaitUntil([&] { return lWindow->Progress().Done.load() > 0; });
    lWindow.reset();  // the worker's last act posts to a window that is gone
    QTest::qWait(20);
}

void TSurveyWindowTest::zoomWithTheMouseAndReset() {
    TWindowFixture f;
    f.SurveyCount(200, 150);
    auto Drag = [](QWidget* aTarget, QPoint aFrom, QPoint aTo) {
        QTest::mousePress(aTarget, Qt::LeftButton, {}, aFrom);
        QMouseEvent lMove(QEvent::MouseMove, aTo, aTarget->mapToGlobal(aTo), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(aTarget, &lMove);
        QTest::mouseRelease(aTarget, Qt::LeftButton, {}, aTo);
    };
    // A chart: a rubber band zooms in, a right click shows it whole again,
    // and so does the reset button after another zoom.
    auto* lTabs = Find<QTabWidget>(&f.Window, "tabs");
    lTabs->setCurrentIndex(1);
    auto* lView = Find<QChartView>(&f.Window, "equals");
    QVERIFY(QTest::qWaitForWindowExposed(&f.Window));
    const QRectF lPlot = lView->chart()->plotArea();
    const QPoint lFrom = lView->mapFromScene(lPlot.topLeft() + QPointF(lPlot.width() * 0.2, lPlot.height() * 0.2));
    const QPoint lTo = lView->mapFromScene(lPlot.topLeft() + QPointF(lPlot.width() * 0.6, lPlot.height() * 0.7));
    Drag(lView->viewport(), lFrom, lTo);
    QVERIFY(lView->chart()->isZoomed());
    QTest::mouseClick(lView->viewport(), Qt::RightButton, {}, lFrom);
    QVERIFY(!lView->chart()->isZoomed());
    Drag(lView->viewport(), lFrom, lTo);
    QVERIFY(lView->chart()->isZoomed());
    Click(f.Window, "reset_equals");
    QVERIFY(!lView->chart()->isZoomed());
    // The value axes are ticked at round values, a handful of them, whatever
    // the range: zoomed deep, shown whole again, and grown by a survey of
    // many more primes (a tick interval kept from a small range would lay
    // out millions of ticks).
    auto CheckTicks = [](QChart* aChart) {
        for (QAbstractAxis* lAxis : aChart->axes()) {
            auto* a = qobject_cast<QValueAxis*>(lAxis);
            if (!a) continue;
            QCOMPARE(a->tickType(), QValueAxis::TicksDynamic);
            const double lStep = a->tickInterval();
            const double lMantissa = lStep / std::pow(10.0, std::floor(std::log10(lStep) + 1e-9));
            QVERIFY2(std::abs(lMantissa - 1) < 1e-9 || std::abs(lMantissa - 2) < 1e-9 || std::abs(lMantissa - 5) < 1e-9,
                     qPrintable(QString::number(lStep)));
            const double lTicks = (a->max() - a->min()) / lStep;
            QVERIFY2(lTicks >= 3 && lTicks <= 12, qPrintable(QStringLiteral("%1 ticks").arg(lTicks)));
        }
    };
    for (int i = 0; i < 4; ++i) {
        const QRectF lNow = lView->chart()->plotArea();
        Drag(lView->viewport(), lView->mapFromScene(lNow.center() - QPointF(20, 20)),
             lView->mapFromScene(lNow.center() + QPointF(20, 20)));
    }
    CheckTicks(lView->chart());
    Click(f.Window, "reset_equals");
    CheckTicks(lView->chart());
    f.SurveyCount(100000, 150);
    CheckTicks(lView->chart());
    QCOMPARE(static_cast<QValueAxis*>(lView->chart()->axes(Qt::Horizontal).front())->max(), 1299709.0);
    f.SurveyCount(200, 150);

    // The pattern picture: the band picks a part of the image.
    lTabs->setCurrentIndex(4);
    auto* lPattern = Find<TPatternView>(&f.Window, "pattern");
    const QRectF lWhole(0, 0, 151, 150);
    QCOMPARE(lPattern->Visible(), lWhole);
    const QRect lArea = TPatternView::PictureArea(lPattern->rect());
    Drag(lPattern, lArea.center() - QPoint(30, 30), lArea.center() + QPoint(30, 30));
    QVERIFY(lPattern->Visible().width() < lWhole.width() / 2);
    QVERIFY(lWhole.contains(lPattern->Visible()));
    QTest::mouseClick(lPattern, Qt::RightButton, {}, lArea.center());
    QCOMPARE(lPattern->Visible(), lWhole);
}

void TSurveyWindowTest::exportsAreValidFiles() {
    TTempDir lDir;
    TWindowFixture f;
    f.SurveyCount(15, 14);
    for (const char* lKey : kChartKeys) {
        QWidget* lView = Find<QWidget>(&f.Window, lKey);
        const QString lBase = QString::fromStdString(lDir.File(lKey));
        f.NextSaveFile = lBase + QStringLiteral(".png");
        Click(f.Window, qPrintable(QStringLiteral("png_") + QLatin1String(lKey)));
        f.NextSaveFile = lBase + QStringLiteral(".svg");
        Click(f.Window, qPrintable(QStringLiteral("svg_") + QLatin1String(lKey)));
        // The export draws the view at its own size, shown or not.
        CheckPng(lBase + QStringLiteral(".png"), lView->size());
        CheckSvg(lBase + QStringLiteral(".svg"), lView->size());
    }
}

void TSurveyWindowTest::exportNeverWritesThroughALinkOrIntoAPipe() {
    TTempDir lDir;
    lDir.Write("target.txt", "keep");
    std::filesystem::create_symlink(lDir.File("target.txt"), lDir.File("link.png"));
    QCOMPARE(::mkfifo(lDir.File("pipe.png").c_str(), 0600), 0);
    TWindowFixture f;
    f.SurveyCount(15);
    for (const char* lName : {"link.png", "pipe.png"}) {
        f.NextSaveFile = QString::fromStdString(lDir.File(lName));
        Click(f.Window, "png_equals");
        QVERIFY2(f.Status().startsWith(QStringLiteral("Błąd")) && f.Status().contains(QLatin1String(lName)),
                 qPrintable(f.Status()));
    }
    QCOMPARE(lDir.Read("target.txt"), std::string("keep"));
    // A write beyond the file size limit fails with its error, and the
    // file keeps what it held.
    {
        lDir.Write("kept.png", "old picture");
        struct sigaction lIgnore {}, lBefore {};
        lIgnore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &lIgnore, &lBefore);
        struct rlimit lLimit {}, lSmall {};
        ::getrlimit(RLIMIT_FSIZE, &lLimit);
        lSmall = lLimit;
        lSmall.rlim_cur = 1000;
        ::setrlimit(RLIMIT_FSIZE, &lSmall);
        f.NextSaveFile = QString::fromStdString(lDir.File("kept.png"));
        Click(f.Window, "png_equals");
        ::setrlimit(RLIMIT_FSIZE, &lLimit);
        ::sigaction(SIGXFSZ, &lBefore, nullptr);
        const QString lExpected = QStringLiteral("Cannot write %1: File too large").arg(QString::fromStdString(lDir.File("kept.png")));
        QVERIFY2(f.Status().contains(lExpected), qPrintable(f.Status()));
        QCOMPARE(lDir.Read("kept.png"), std::string("old picture"));
        QVERIFY(!std::filesystem::exists(lDir.File("kept.png.part")));
    }
    // An existing regular file is replaced whole.
    lDir.Write("old.png", std::string(500000, 'x'));
    f.NextSaveFile = QString::fromStdString(lDir.File("old.png"));
    Click(f.Window, "png_equals");
    CheckPng(QString::fromStdString(lDir.File("old.png")), Find<QWidget>(&f.Window, "equals")->size());
}

void TSurveyWindowTest::headlessExportDrawsEveryChart() {
    TTempDir lDir;
    TRangeSpec lRange;
    survey::ApplySurveyOption(lRange, *survey::FindSurveyOption("--count"), "200");
    const std::string lOut = lDir.File("charts");
    ExportCharts(LibrarySurvey(), lRange, 150, lOut);
    for (const char* lKey : kChartKeys) {
        const QString lBase = QString::fromStdString(lOut) + QLatin1Char('/') + QLatin1String(lKey);
        CheckPng(lBase + QStringLiteral(".png"), QSize(kExportWidth, kExportHeight));
        CheckSvg(lBase + QStringLiteral(".svg"), QSize(kExportWidth, kExportHeight));
    }
    // A path that is a file, not a directory.
    lDir.Write("file", "");
    QVERIFY_THROWS_EXCEPTION(ESurveyFileError, ExportCharts(LibrarySurvey(), lRange, 10, lDir.File("file")));
}

void TSurveyWindowTest::badFolderNamesTheFile() {
    TTempDir lDir;
    TWindowFixture f;
    Find<QRadioButton>(&f.Window, "rbFolder")->setChecked(true);
    Find<QLineEdit>(&f.Window, "edtFolder")->setText(QString::fromStdString(lDir.Path()));
    struct TCase {
        const char* Setup;  // what primes.txt is
        const char* Message;
    };
    for (const TCase& c : {TCase{"missing", "The specified file was not found."}, TCase{"pipe", "File access denied."},
                           TCase{"text", "is not a valid integer value"}}) {
        std::filesystem::remove(lDir.File("primes.txt"));
        if (std::string(c.Setup) == "pipe") QCOMPARE(::mkfifo(lDir.File("primes.txt").c_str(), 0600), 0);
        if (std::string(c.Setup) == "text") lDir.Write("primes.txt", "2 3 five\n");
        f.StartAndWait();
        QVERIFY2(f.Status().startsWith(QStringLiteral("Błąd")), qPrintable(c.Setup + (": " + f.Status())));
        QVERIFY2(f.Status().contains(QStringLiteral("primes.txt")), qPrintable(f.Status()));
        QVERIFY2(f.Status().contains(QLatin1String(c.Message)), qPrintable(f.Status()));
        QVERIFY(Find<QPushButton>(&f.Window, "btnStart")->isEnabled());
    }
    // A count that does not parse is refused before anything starts.
    Find<QRadioButton>(&f.Window, "rbCount")->setChecked(true);
    Find<QLineEdit>(&f.Window, "edtCount")->setText(QStringLiteral("-5"));
    Click(f.Window, "btnStart");
    QVERIFY(!f.Window.SurveyRunning());
    QVERIFY2(f.Status().startsWith(QStringLiteral("Błąd")), qPrintable(f.Status()));
}

void TSurveyWindowTest::fromAFileSurveysThatFile() {
    // --from names a file, not its folder: Start surveys that file. A folder
    // in the field means its primes.txt.
    TTempDir lDir;
    lDir.Write("list.txt", "2 3 5 7 11 13\n");
    lDir.Write("primes.txt", "2 3 5\n");
    TWindowFixture f;
    TRangeSpec lRange;
    survey::ApplySurveyOption(lRange, *survey::FindSurveyOption("--from"), lDir.File("list.txt"));
    f.Window.SetRange(lRange);
    f.StartAndWait();
    QCOMPARE(f.Window.LastSummary().Total, 5u);
    QCOMPARE(f.Window.LastSummary().Range, lDir.File("list.txt"));
    Find<QLineEdit>(&f.Window, "edtFolder")->setText(QString::fromStdString(lDir.Path()));
    f.StartAndWait();
    QCOMPARE(f.Window.LastSummary().Total, 2u);
    QCOMPARE(f.Window.LastSummary().Range, lDir.File("primes.txt"));
}

void TSurveyWindowTest::userTextIsPlainInEveryLabel() {
    TTempDir lDir;
    const std::string lMarkup = "<h1><b>2</b></h1>";
    lDir.Write("primes.txt", "2 3 " + lMarkup + "\n");
    TWindowFixture f;
    Find<QRadioButton>(&f.Window, "rbFolder")->setChecked(true);
    Find<QLineEdit>(&f.Window, "edtFolder")->setText(QString::fromStdString(lDir.Path()));
    f.StartAndWait();
    QVERIFY2(f.Status().contains(QString::fromStdString(lMarkup)), qPrintable(f.Status()));
    for (QLabel* lLabel : f.Window.findChildren<QLabel*>()) {
        QVERIFY2(lLabel->textFormat() == Qt::PlainText, qPrintable(lLabel->text()));
    }
}

void TSurveyWindowTest::rowFileCutShortShowsTheErrorAndTheWindowLives() {
    // The rows go to an unnamed file in TMPDIR; cut short from outside
    // (through /proc), a page never read before cannot be read back.
    TTempDir lDir;
    const QByteArray lTmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(lDir.Path()));
    TWindowFixture f;
    f.SurveyCount(TRowTableModel::kPageRows * 2 + 10);
    qputenv("TMPDIR", lTmpdir);
    int lCut = 0;
    for (const auto& lEntry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code lError;
        const std::string lTarget = std::filesystem::read_symlink(lEntry.path(), lError).string();
        if (!lError && lTarget.starts_with(lDir.Path() + "/")) {
            QCOMPARE(::ftruncate(std::stoi(lEntry.path().filename().string()), 0), 0);
            ++lCut;
        }
    }
    QCOMPARE(lCut, 1);
    TRowTableModel& lModel = f.Window.RowModel();
    lModel.ShowPage(2);
    QVERIFY(!lModel.index(0, 1).data().isValid());
    WaitUntil([&] { return f.Status().startsWith(QStringLiteral("Błąd")); });
    QVERIFY2(f.Status().contains(QStringLiteral("cut short")), qPrintable(f.Status()));
    // Jumping to a prime reads the file too: the error, not an end.
    Find<QLineEdit>(&f.Window, "edtJump")->setText(QStringLiteral("7"));
    Click(f.Window, "btnJump");
    QVERIFY2(f.Status().startsWith(QStringLiteral("Błąd")), qPrintable(f.Status()));
    // The window lives: another survey runs to its end.
    f.SurveyCount(15);
    QCOMPARE(f.Window.LastSummary().Count, 14u);
    QCOMPARE(lModel.index(0, 1).data().toString(), QStringLiteral("3"));
}

void TSurveyWindowTest::failedSurveyEndsTheProgressLine() {
    // A survey that fails part way (a full temporary disk, say): the error
    // in the status line, and the progress line at an end, not at the share
    // and time left it had.
    TFormSurvey lWindow([](const survey::TRange&, const survey::TCallbacks& aCallbacks, std::stop_token) {
        for (uint64_t i = 1; i <= 5; ++i) {
            aCallbacks.Row(MakeRow(i, int64_t(2 * i + 1), 1, 0, 0));
            aCallbacks.Progress(i, 8);
        }
        throw std::system_error(ENOSPC, std::generic_category(), "temporary file for the survey rows");
        return survey::TSummary();
    });
    lWindow.show();
    QSignalSpy lEnded(&lWindow, &TFormSurvey::surveyEnded);
    Click(lWindow, "btnStart");
    WaitUntil([&] { return lEnded.count() > 0; });
    QVERIFY(Find<QLabel>(&lWindow, "lblStatus")->text().startsWith(QStringLiteral("Błąd")));
    QCOMPARE(Find<QLabel>(&lWindow, "lblProgress")->text(), QString());
    QCOMPARE(Find<QProgressBar>(&lWindow, "barProgress")->value(), 0);
    QVERIFY(Find<QPushButton>(&lWindow, "btnStart")->isEnabled());
    QCOMPARE(lWindow.Sink()->Rows(), 5u);
}

void TSurveyWindowTest::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");  // empty: parses
    QTest::addColumn<QString>("exportDirectory");
    QTest::addColumn<int>("patternRows");
    QTest::newRow("none") << QStringList{} << "" << "" << kDefaultPatternRows;
    QTest::newRow("count export") << QStringList{"--count", "1000", "--export", "out"} << "" << "out"
                                  << kDefaultPatternRows;
    QTest::newRow("below pattern") << QStringList{"--below", "18446744073709551615", "--pattern", "4000"} << "" << ""
                                   << 4000;
    QTest::newRow("from, no picture") << QStringList{"--from", "p.txt", "--pattern", "0", "--export", "d"} << "" << "d"
                                      << 0;
    QTest::newRow("the survey's options") << QStringList{"--count", "9", "--threads", "2", "--rows", "2:5"} << "" << ""
                                          << kDefaultPatternRows;
    QTest::newRow("zero") << QStringList{"--count", "0"} << "COUNT must be a whole number from 1" << "" << 0;
    QTest::newRow("negative") << QStringList{"--below", "-3"} << "NUMBER must be" << "" << 0;
    QTest::newRow("plus sign") << QStringList{"--count", "+3"} << "COUNT must be" << "" << 0;
    QTest::newRow("not a number") << QStringList{"--count", "12x"} << "COUNT must be" << "" << 0;
    QTest::newRow("beyond 64 bits") << QStringList{"--count", "18446744073709551616"} << "COUNT must be" << "" << 0;
    QTest::newRow("no value") << QStringList{"--count"} << "needs a value" << "" << 0;
    QTest::newRow("two ranges") << QStringList{"--count", "5", "--below", "9"} << "exactly one" << "" << 0;
    QTest::newRow("twice") << QStringList{"--count", "5", "--count", "9"} << "given twice" << "" << 0;
    QTest::newRow("export alone") << QStringList{"--export", "d"} << "exactly one" << "" << 0;
    QTest::newRow("pattern too large") << QStringList{"--count", "5", "--pattern", "4001"}
                                       << "K must be a whole number from 0 to 4000" << "" << 0;
    QTest::newRow("pattern negative") << QStringList{"--count", "5", "--pattern", "-1"}
                                      << "K must be a whole number from 0 to 4000" << "" << 0;
    QTest::newRow("empty file name") << QStringList{"--from", ""} << "FILE must be" << "" << 0;
    QTest::newRow("unknown") << QStringList{"--count", "5", "-platform"} << "unknown argument" << "" << 0;
}

void TSurveyWindowTest::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    std::vector<std::string> lArguments;
    for (const QString& a : arguments) lArguments.push_back(a.toStdString());
    try {
        const TCommandLine lLine = ParseCommandLine(lArguments);
        QVERIFY2(error.isEmpty(), "parsed a bad command line");
        QFETCH(QString, exportDirectory);
        QFETCH(int, patternRows);
        QCOMPARE(QString::fromStdString(lLine.ExportDirectory), exportDirectory);
        QCOMPARE(lLine.PatternRows, patternRows);
    } catch (const EUsageError& e) {
        QVERIFY2(!error.isEmpty() && QString::fromUtf8(e.what()).contains(error), e.what());
    }
}

QTEST_MAIN(TSurveyWindowTest)
#include "SurveyWindow_test.moc"
