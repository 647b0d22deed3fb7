// QtTest tests of the survey window and the parts it is made of, on Qt's
// offscreen platform, with the library's survey. The plain reference survey
// gives the values the worked run is checked against. Widgets are found by
// objectName; clicks are real mouse events. The window runs in Polish, as
// on a system whose language is not English; a few tests switch to English.
#include <QtTest>

#include <QAbstractAxis>
#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableView>
#include <QXYSeries>
#include <QXmlStreamReader>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <random>

#include "Captions.h"
#include "ChartData.h"
#include "Charts.h"
#include "CsvExport.h"
#include "ElidedLabel.h"
#include "Export.h"
#include "Files.h"
#include "Language.h"
#include "NumberAxis.h"
#include "Numbers.h"
#include "PatternView.h"
#include "Options.h"
#include "Range.h"
#include "ReferenceSurvey.h"
#include "RowDetailDialog.h"
#include "RowPages.h"
#include "SplitTable.h"
#include "SurveyMain.h"
#include "SurveyRunner.h"
#include "TempDir.h"
#include "frmSurvey.h"

using namespace quillomar;
using namespace quillomar::surveywin;
using quillomar::test::TTempDir;

namespace {

// A survey that runs for long: long enough that Stop always comes first.
constexpr uint64_t kLargeCount = 50000000;
const QString kNbsp = QString(QChar(0x00A0));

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

// The pure flow of a worked row: its flow read backwards, index 0 first.
std::string PureFlow(const TWorkedRow& aRow) {
    const std::string lFlow = aRow.Flow;
    return std::string(lFlow.rbegin(), lFlow.rend());
}

template <typename T>
T* Find(QObject* aParent, const char* aName) {
    T* lChild = aParent->findChild<T*>(QString::fromLatin1(aName));
    if (!lChild) qFatal("no child %s", aName);
    return lChild;
}

QAbstractSeries* Series(TFormSurvey& aWindow, const char* aView, const char* aSeries) {
    auto* lView = Find<QChartView>(&aWindow, aView);
    for (QAbstractSeries* s : lView->chart()->series()) {
        if (s->objectName() == QLatin1String(aSeries)) return s;
    }
    qFatal("no series %s", aSeries);
}

QXYSeries* Line(TFormSurvey& aWindow, const char* aView, const char* aSeries) {
    return static_cast<QXYSeries*>(Series(aWindow, aView, aSeries));
}

template <typename T = TNumberAxis>
T* Axis(TFormSurvey& aWindow, const char* aView, Qt::Orientation aOrientation) {
    auto* lAxis = dynamic_cast<T*>(Find<QChartView>(&aWindow, aView)->chart()->axes(aOrientation).front());
    if (!lAxis) qFatal("no such axis on %s", aView);
    return lAxis;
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
    explicit TWindowFixture(TSurveyFunction aSurvey = LibrarySurvey()) : Window(std::move(aSurvey)) {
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
    void SurveyBelow(uint64_t aBound) {
        Find<QRadioButton>(&Window, "rbBelow")->setChecked(true);
        Find<QLineEdit>(&Window, "edtBelow")->setText(QString::number(aBound));
        StartAndWait();
    }
    void StartAndWait() {
        QSignalSpy lEnded(&Window, &TFormSurvey::surveyEnded);
        Click(Window, "btnStart");
        WaitUntil([&] { return lEnded.count() > 0; });
    }
    QString Status() { return Window.StatusText(); }
    // Every row the window holds.
    std::vector<survey::TRow> Rows() {
        std::vector<survey::TRow> lRows;
        Window.Sink()->ForEach(0, Window.Sink()->Rows(), [&](const survey::TRow& r) {
            lRows.push_back(r);
            return true;
        });
        return lRows;
    }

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

// An environment variable set for a scope, and as it was after it.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* aName, const QByteArray& aValue)
        : fName(aName), fWasSet(qEnvironmentVariableIsSet(aName)), fOld(qgetenv(aName)) {
        qputenv(aName, aValue);
    }
    ~TEnvironmentVariable() {
        if (fWasSet) {
            qputenv(fName, fOld);
        } else {
            qunsetenv(fName);
        }
    }
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

private:
    const char* fName;
    bool fWasSet;
    QByteArray fOld;
};

// Rows given whole, as a survey's row source gives them: index 0 is aFirst.
class TVectorRowSource final : public survey::TRowSource {
public:
    TVectorRowSource(int64_t aFirst, std::vector<survey::TRow> aRows) : fFirst(aFirst), fRows(std::move(aRows)) {}
    uint64_t Last() const override { return fRows.size(); }
    bool Rows(uint64_t aFirst, uint64_t aLast, const std::function<void(const survey::TRow&)>& aRow,
              std::stop_token aStop, unsigned) const override {
        for (uint64_t i = std::max<uint64_t>(aFirst, 1); i <= std::min<uint64_t>(aLast, fRows.size()); ++i) {
            if (aStop.stop_requested()) return false;
            aRow(fRows[i - 1]);
        }
        return true;
    }
    int64_t IndexOf(int64_t aValue) const override {
        if (aValue == fFirst) return 0;
        for (const survey::TRow& r : fRows) {
            if (r.Prime == aValue) return int64_t(r.Index);
        }
        return -1;
    }

private:
    int64_t fFirst;
    std::vector<survey::TRow> fRows;
};

// The sibling share of a row, and its bin, straight from the definitions:
// siblings over the later indexes up to aThrough; bin 0 for no siblings, else
// 1 + the halvings from 1 to the share, rounded on a logarithmic scale.
double DirectShare(const survey::TRow& aRow, uint64_t aThrough) {
    return double(aRow.Siblings) / double(aThrough - aRow.Index);
}
int DirectBin(double aShare) {
    if (aShare == 0) return 0;
    int lHalvings = 0;
    while (aShare < std::pow(2.0, -lHalvings - 0.5) && lHalvings < kShareBins - 2) ++lHalvings;
    return 1 + lHalvings;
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

// An SVG file: well formed, of the size asked for, with the texts drawn.
QString CheckSvg(const QString& aPath, QSize aSize) {
    QFile lFile(aPath);
    if (!lFile.open(QIODevice::ReadOnly)) {
        QTest::qFail(qPrintable(aPath), __FILE__, __LINE__);
        return {};
    }
    const QByteArray lBytes = lFile.readAll();
    QXmlStreamReader lXml(lBytes);
    QString lViewBox, lTexts;
    int lElements = 0;
    while (!lXml.atEnd()) {
        if (lXml.readNext() == QXmlStreamReader::StartElement) {
            if (++lElements == 1) lViewBox = lXml.attributes().value(QStringLiteral("viewBox")).toString();
            if (lXml.name() == QLatin1String("text") || lXml.name() == QLatin1String("title") ||
                lXml.name() == QLatin1String("desc")) {
                lTexts += lXml.readElementText(QXmlStreamReader::IncludeChildElements) + QLatin1Char('\n');
            }
        }
    }
    if (lXml.hasError()) QTest::qFail(qPrintable(aPath + ": " + lXml.errorString()), __FILE__, __LINE__);
    if (lViewBox != QStringLiteral("0 0 %1 %2").arg(aSize.width()).arg(aSize.height())) {
        QTest::qFail(qPrintable(aPath + ": view box " + lViewBox), __FILE__, __LINE__);
    }
    // No number in exponent notation anywhere in the file (the pictures
    // embedded in it are base64 and may hold any letters).
    const QString lPlain = QString::fromUtf8(lBytes).remove(QRegularExpression(QStringLiteral("data:image/[^\"]*")));
    if (lPlain.contains(QStringLiteral("e+0")) || lPlain.contains(QStringLiteral("e+1"))) {
        QTest::qFail(qPrintable(aPath + ": exponent notation"), __FILE__, __LINE__);
    }
    return lTexts;
}

// Switches the application's language for the life of the object.
struct TLanguageScope {
    explicit TLanguageScope(TLanguage aLanguage) { UseLanguage(aLanguage, *QCoreApplication::instance()); }
    ~TLanguageScope() { UseLanguage(TLanguage::Polish, *QCoreApplication::instance()); }
};

}  // namespace

class TSurveyWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chartsHoldTheWorkedRun();
    void streamsAndLawsAgainstADirectWalk();
    void lawsNeedTheFirstPrimes();
    void splitTableTakesTheSummary();
    void sharesAgainstTheRows_data();
    void sharesAgainstTheRows();
    void pictureAndTableOfAList();
    void bucketsMergeAndKeepEveryRow();
    void chartsFillInWhileTheSurveyRuns();
    void patternIsAveragedOverTheArea();
    void patternTooltipNamesTheCell();
    void rowPagesComputeTheSurveysRows();
    void tablePagesThroughManyRows();
    void jumpAndCsvOfThePage();
    void csvOfEveryRow();
    void csvExportCancelledOrRefused();
    void rowDetailOnDoubleClick();
    void stopKeepsWhatWasDone();
    void closeDuringSurveyEndsTheWorker();
    void destroyDuringSurveyEndsTheWorker();
    void timeLeftIsTheSurveysEstimate();
    void zoomWithTheMouseAndReset();
    void xAxisByIndexPrimeOrLog();
    void exportsAtTheSizeAskedWithACaption();
    void exportNeverWritesThroughALinkOrIntoAPipe();
    void statusLineElidesAndTheSummaryComesBack();
    void smallestWindowCutsNoLabel();
    void headlessExportInBothLanguages_data();
    void headlessExportInBothLanguages();
    void badFolderNamesTheFile();
    void numbersInTheLocale_data();
    void numbersInTheLocale();
    void axisTicks_data();
    void axisTicks();
    void translationsLoad();
    void fromAFileSurveysThatFile();
    void userTextIsPlainInEveryLabel();
    void rowsNeedNoTemporaryFile();
    void stopThenStartGoesOnFromTheKeptWork();
    void checkpointNamedByTheUserIsTheOneUsed();
    void cacheFolderThatCannotBeWrittenEndsDoneWithANote();
    void stopWhoseSaveFailsKeepsTheEarlierWork();
    void failedSurveyEndsTheProgressLine();
    void commandLine_data();
    void commandLine();
};

void TSurveyWindowTest::chartsHoldTheWorkedRun() {
    TWindowFixture f;
    f.SurveyCount(15, 14);
    QVERIFY2(!f.Status().startsWith(QStringLiteral("Błąd")), qPrintable(f.Status()));
    QCOMPARE(f.Window.LastSummary().Count, 14u);
    QCOMPARE(f.Window.LastSummary().SiblingsThrough, 14u);

    // Siblings by the definition, from the reference over the same primes.
    std::vector<survey::TRow> lReference;
    survey::TRange lRange;
    lRange.Count = 15;
    survey::TCallbacks lCollect;
    lCollect.Row = [&](const survey::TRow& r) { lReference.push_back(r); };
    test::ReferenceSurvey(lRange, lCollect, {});
    QCOMPARE(lReference.size(), 14u);

    QXYSeries* lMin = Line(f.Window, "equals", "equalsMin");
    QXYSeries* lMean = Line(f.Window, "equals", "equalsMean");
    QXYSeries* lMax = Line(f.Window, "equals", "equalsMax");
    QXYSeries* lFit = Line(f.Window, "equals", "equalsFit");
    QXYSeries* lShareMean = Line(f.Window, "siblings", "shareMean");
    QXYSeries* lShareMax = Line(f.Window, "siblings", "shareMax");
    QXYSeries* lMisses = Line(f.Window, "optimum", "missShare");
    for (QXYSeries* s : {lMin, lMean, lMax, lFit, lMisses}) QCOMPARE(s->count(), 14);
    // The last row has no later prime: no share.
    QCOMPARE(lShareMean->count(), 13);
    QCOMPARE(lShareMax->count(), 13);
    double lNumerator = 0, lDenominator = 0;
    for (const TWorkedRow& w : kWorkedRun) {
        const double lScale = w.Prime / std::pow(std::log(double(w.Prime)), 2);
        lNumerator += w.Equals * lScale;
        lDenominator += lScale * lScale;
    }
    const double lConstant = lNumerator / lDenominator;
    QVERIFY(lFit->name().contains(Decimal(lConstant, 3)));
    std::map<std::string, std::map<int64_t, uint64_t>> lSplit;
    int lSum = 2, lMissCount = 0;
    for (int i = 0; i < 14; ++i) {
        const TWorkedRow& w = kWorkedRun[i];
        lSum += w.Prime;
        for (QXYSeries* s : {lMin, lMean, lMax}) QCOMPARE(s->at(i), QPointF(w.Prime, w.Equals));
        QCOMPARE(lFit->at(i).x(), double(w.Prime));
        QVERIFY(qFuzzyCompare(lFit->at(i).y(), lConstant * w.Prime / std::pow(std::log(double(w.Prime)), 2)));
        // The optimum of the first i + 1 primes is their sum's parity.
        if (std::abs(w.Difference) > lSum % 2) ++lMissCount;
        QCOMPARE(lMisses->at(i), QPointF(w.Prime, double(lMissCount) / (i + 1)));
        if (i < 13) {
            const double lShare = double(lReference[size_t(i)].Siblings) / (14 - w.Index);
            QCOMPARE(lShareMean->at(i), QPointF(w.Prime, lShare));
            QCOMPARE(lShareMax->at(i), QPointF(w.Prime, lShare));
        }
        ++lSplit[std::string(w.Index % 2 ? "odd," : "even,") + w.Two][w.Difference];
    }
    QCOMPARE(lMissCount, 3);  // 31, 41 and 47 end at 2 where 0 is reachable

    // The split: per parity of the index and where 2 went, the count of each
    // difference, as the chart holds it and as its table shows it; the bars
    // are the shares within each group.
    const TSplitCounts& lShown = f.Window.Charts().ShownSplit();
    auto* lTable = Find<TSplitTable>(&f.Window, "splitTable");
    // The survey's summary has the table too, and its counts are the rows'.
    QVERIFY(lTable->FromSummary());
    QVERIFY(SplitOfSummary(f.Window.LastSummary()) == lShown);
    auto* lBars = static_cast<QStackedBarSeries*>(Series(f.Window, "differences", "split"));
    auto* lGroups = Axis<QBarCategoryAxis>(f.Window, "differences", Qt::Horizontal);
    QCOMPARE(lBars->count(), 3);  // differences 0, 1 and 2
    for (int g = 0; g < kSplitGroups; ++g) {
        const auto& lExpected = lSplit[SplitKey(g)];
        QVERIFY2(lShown[size_t(g)] == lExpected, SplitKey(g));
        uint64_t lTotal = 0;
        for (const auto& [d, n] : lExpected) lTotal += n;
        QVERIFY(lGroups->at(g).endsWith(QStringLiteral("<br>") + Integer(lTotal)));
        for (QBarSet* lSet : lBars->barSets()) {
            const int64_t d = lSet->objectName().mid(10).toLongLong();
            const auto lCount = lExpected.find(d);
            const uint64_t n = lCount == lExpected.end() ? 0 : lCount->second;
            QCOMPARE(lSet->at(g), double(n) / double(lTotal));
            QCOMPARE(lTable->Cell(g, d), Integer(n));
        }
    }
    // The explanation the chart shows: 1 at odd indexes, at even ones 0 when
    // 2 went down and 2 when it went up.
    QVERIFY((lSplit["odd,^"] == std::map<int64_t, uint64_t>{{1, 3}}));
    QVERIFY((lSplit["odd,v"] == std::map<int64_t, uint64_t>{{1, 4}}));
    QVERIFY((lSplit["even,^"] == std::map<int64_t, uint64_t>{{2, 3}}));
    QVERIFY((lSplit["even,v"] == std::map<int64_t, uint64_t>{{0, 4}}));

    // The distribution of the shares, zeros counted.
    std::array<uint64_t, kShareBins> lBins{};
    for (size_t i = 0; i + 1 < lReference.size(); ++i) ++lBins[size_t(DirectBin(DirectShare(lReference[i], 14)))];
    auto* lShares = static_cast<QBarSeries*>(Series(f.Window, "siblingShares", "shareBins"));
    auto* lShareAxis = Axis<QBarCategoryAxis>(f.Window, "siblingShares", Qt::Horizontal);
    QBarSet* lSet = lShares->barSets().front();
    QCOMPARE(lShareAxis->at(0), QStringLiteral("0"));
    QCOMPARE(lSet->at(0), double(lBins[0]) / 13);
    QCOMPARE(lShareAxis->at(lSet->count() - 1), QStringLiteral("1"));
    for (int k = 1; k < lSet->count(); ++k) {
        const int lBin = lSet->count() - k;  // the bins from the smallest share up to 1
        QCOMPARE(lSet->at(k), double(lBins[size_t(lBin)]) / 13);
    }

    // The pattern picture: row r is the pure flow of index r + 1.
    const TPatternPicture* lPicture = Find<TPatternView>(&f.Window, "pattern")->Picture();
    QVERIFY(lPicture);
    QCOMPARE(lPicture->Rows(), 14);
    QCOMPARE(lPicture->Columns(), 15);
    for (int r = 0; r < 14; ++r) {
        const std::string lFlow = PureFlow(kWorkedRun[r]);
        for (int c = 0; c < 15; ++c) {
            const auto lExpected = c > r + 1 ? TPatternPicture::Empty
                                   : lFlow[size_t(c)] == '^' ? TPatternPicture::Up : TPatternPicture::Down;
            QCOMPARE(lPicture->Cell(r, c), lExpected);
        }
    }

    // The table, and the rows against the reference.
    auto* lRows = Find<QTableView>(&f.Window, "tblRows");
    QCOMPARE(lRows->model()->rowCount(), 14);
    for (int i = 0; i < 14; ++i) {
        const TWorkedRow& w = kWorkedRun[i];
        auto lCell = [&](int c) { return lRows->model()->index(i, c).data().toString(); };
        QCOMPARE(lCell(0), QString::number(w.Index));
        QCOMPARE(lCell(1), QString::number(w.Prime));
        QCOMPARE(lCell(2), QString::number(w.Difference));
        QCOMPARE(lCell(3), QString::number(w.Equals));
        QCOMPARE(lCell(4), QString(QChar::fromLatin1(w.Two)));
        QCOMPARE(lCell(5), QString::number(lReference[size_t(i)].Siblings));
        QCOMPARE(lCell(6), QString::number(lReference[size_t(i)].Optimum));
    }
}

// The first aCount primes by trial division.
std::vector<int64_t> FirstPrimes(size_t aCount) {
    std::vector<int64_t> lPrimes;
    for (int64_t n = 2; lPrimes.size() < aCount; ++n) {
        bool lPrime = true;
        for (int64_t q : lPrimes) {
            if (q * q > n) break;
            if (n % q == 0) lPrime = false;
        }
        if (lPrime) lPrimes.push_back(n);
    }
    return lPrimes;
}

// The streams by walking every later index: the walk of j places w[j],
// w[j - 1], ... into the lighter pan (the upper when level); its state (upper
// minus lower) just before w[i] is counted for i.
std::vector<TStreamPoint> DirectStreams(const std::vector<int64_t>& w) {
    std::vector<TStreamPoint> lPoints;
    for (size_t i = 1; i + 1 < w.size(); ++i) {
        std::map<int64_t, uint64_t> lStates;
        for (size_t j = i + 1; j < w.size(); ++j) {
            int64_t s = 0;
            for (size_t k = j; k > i; --k) s += s <= 0 ? w[k] : -w[k];
            ++lStates[s];
        }
        for (const auto& [lState, lCount] : lStates) lPoints.push_back({i, w[i], lState, lCount});
    }
    return lPoints;
}

void TSurveyWindowTest::streamsAndLawsAgainstADirectWalk() {
    constexpr size_t kPrimes = 300;
    TWindowFixture f;
    f.SurveyCount(kPrimes);
    const std::vector<int64_t> w = FirstPrimes(kPrimes);
    const TChartData lData = f.Window.Sink()->Charts();

    // The streams: every index of so small a range is sampled. The last has
    // no later walk, so no state.
    const std::vector<TStreamPoint> lDirect = DirectStreams(w);
    QCOMPARE(lData.Streams().size(), lDirect.size());
    for (size_t k = 0; k < lDirect.size(); ++k) {
        QVERIFY2(lData.Streams()[k] == lDirect[k], qPrintable(QStringLiteral("point %1").arg(k)));
    }
    // Drawn: each state of each index once, in the series of its decade of walks.
    size_t lDrawn = 0;
    for (size_t d = 0; d < kStreamDecades; ++d) {
        const QByteArray lName = "streamsDecade" + QByteArray::number(qulonglong(d));
        QXYSeries* lDecade = Line(f.Window, "streams", lName.constData());
        for (const QPointF& q : lDecade->points()) {
            const auto lPoint = std::find_if(lDirect.begin(), lDirect.end(), [&](const TStreamPoint& p) {
                return double(p.Index) == q.x() && double(p.State) == q.y();
            });
            QVERIFY(lPoint != lDirect.end());
            QCOMPARE(StreamDecade(lPoint->Count), d);
        }
        lDrawn += size_t(lDecade->count());
    }
    QCOMPARE(lDrawn, lDirect.size());
    // The y range holds the states near the level, 0 and 2 among them.
    auto* lStateAxis = Axis(f.Window, "streams", Qt::Vertical);
    QVERIFY(lStateAxis->min() < 0 && lStateAxis->max() > 2 && lStateAxis->max() < double(w.back()) / 2);

    // E / Σ_{q≤p} 1/ln q, one row per point here, on log10 of the prime.
    const std::vector<survey::TRow> lRows = f.Rows();
    QCOMPARE(lRows.size(), kPrimes - 1);
    QXYSeries* lRatio = Line(f.Window, "equalsRatio", "ratioMean");
    QCOMPARE(size_t(lRatio->count()), lRows.size());
    double lSum = 1 / std::log(2.0);
    double lSx = 0, lSy = 0, lSxx = 0, lSxy = 0;
    for (size_t k = 0; k < lRows.size(); ++k) {
        const double x = 1 / std::log(double(w[k + 1]));
        lSum += x;
        const double y = double(lRows[k].Equals) / lSum;
        QCOMPARE(lRatio->at(qsizetype(k)).x(), std::log10(double(w[k + 1])));
        QCOMPARE(lRatio->at(qsizetype(k)).y(), y);
        lSx += x, lSy += y, lSxx += x * x, lSxy += x * y;
    }
    const double n = double(lRows.size());
    const double b = (n * lSxy - lSx * lSy) / (n * lSxx - lSx * lSx), a = (lSy - b * lSx) / n;
    double lA = 0, lB = 0;
    QVERIFY(lData.RatioFit(lA, lB));
    QVERIFY(std::abs(lA - a) < 1e-9 && std::abs(lB - b) < 1e-9);
    QVERIFY(Line(f.Window, "equalsRatio", "ratioFit")->name().contains(Decimal(a, 4)));
    QCOMPARE(Line(f.Window, "equalsRatio", "ratioHalf")->at(0).y(), 0.5);
    QCOMPARE(Axis(f.Window, "equalsRatio", Qt::Horizontal)->Scale(), TNumberAxis::TScale::Log10);

    // The share near ¼ against 2/ln p: each row with later primes is a point,
    // 1 where its sibling share is within 2^-2.5 … 2^-1.5, else 0.
    QXYSeries* lQuarter = Line(f.Window, "quarterShare", "quarterShare");
    QXYSeries* lTwo = Line(f.Window, "quarterShare", "twoOverLog");
    QCOMPARE(size_t(lQuarter->count()), lRows.size() - 1);
    uint64_t lNear = 0;
    for (size_t k = 0; k + 1 < lRows.size(); ++k) {
        const double lShare = double(lRows[k].Siblings) / double(lRows.size() - k - 1);
        const bool lIn = lShare >= std::pow(2.0, -2.5) && lShare < std::pow(2.0, -1.5);
        lNear += lIn;
        QCOMPARE(lQuarter->at(qsizetype(k)).y(), lIn ? 1.0 : 0.0);
        QCOMPARE(lTwo->at(qsizetype(k)).y(), 2 / std::log(double(w[k + 1])));
    }
    QVERIFY(lNear > 0);  // the fixture shows shares near ¼
    QCOMPARE(Axis(f.Window, "quarterShare", Qt::Vertical)->Scale(), TNumberAxis::TScale::Linear);
}

void TSurveyWindowTest::lawsNeedTheFirstPrimes() {
    // Sampled streams: at most the samples asked for, the states holding the
    // most walks kept, every index on the grid 1, 1 + K, ...
    std::vector<survey::TRow> lNone;
    const auto lPrimes = FirstPrimes(60);
    class TStreamSource final : public survey::TRowSource {
    public:
        uint64_t Last() const override { return 59; }
        bool Rows(uint64_t, uint64_t, const std::function<void(const survey::TRow&)>&, std::stop_token,
                  unsigned) const override {
            return true;
        }
        int64_t IndexOf(int64_t) const override { return -1; }
        bool Streams(uint64_t aFirst, uint64_t aLast, uint64_t aEvery, const TStreamState& aState,
                     std::stop_token) const override {
            for (uint64_t i = aFirst; i <= aLast; i += aEvery) {
                for (int64_t s = -3; s <= 3; ++s) aState(i, int64_t(i) * 2, s, uint64_t(10 + s * s));
            }
            return true;
        }
    } lSource;
    const std::vector<TStreamPoint> lSampled = SampleStreams(lSource, 59, {}, 10, 3);
    QCOMPARE(lSampled.size(), 10u * 3);  // every 6th of 59: 1, 7, ..., 55
    for (size_t k = 0; k < lSampled.size(); ++k) {
        QCOMPARE(lSampled[k].Index, 1 + 6 * (k / 3));
        // The counts are 10 + s²: ±3 hold the most, then ±2.
        if (k % 3 == 1) QCOMPARE(std::abs(lSampled[k].State), 2);
        else QCOMPARE(lSampled[k].State, k % 3 == 0 ? -3 : 3);
    }
    // A survey beyond a sweep's worth of rows: only the indexes whose
    // streams cost nothing are asked for, one at a time, at most the samples.
    class TLargeSource final : public survey::TRowSource {
    public:
        uint64_t Last() const override { return kStreamSweepRows * 4; }
        bool Rows(uint64_t, uint64_t, const std::function<void(const survey::TRow&)>&, std::stop_token,
                  unsigned) const override {
            return true;
        }
        int64_t IndexOf(int64_t) const override { return -1; }
        std::vector<uint64_t> CheapStreamIndexes() const override {
            std::vector<uint64_t> lTops;
            for (uint64_t i = 1000; i <= Last() + 5000; i += 1000) lTops.push_back(i);
            return lTops;
        }
        bool Streams(uint64_t aFirst, uint64_t aLast, uint64_t aEvery, const TStreamState& aState,
                     std::stop_token) const override {
            Asked.emplace_back(aFirst, aLast);
            if (aEvery != 1 || aFirst != aLast || aFirst % 1000 != 0 || aLast > Last()) return false;
            aState(aFirst, 7, 0, 1);
            return true;
        }
        mutable std::vector<std::pair<uint64_t, uint64_t>> Asked;
    } lLarge;
    const std::vector<TStreamPoint> lCheap = SampleStreams(lLarge, lLarge.Last(), {}, 10, 3);
    QVERIFY(!lCheap.empty());
    QVERIFY(lCheap.size() <= 10);
    QCOMPARE(lCheap.size(), lLarge.Asked.size());
    // A source that keeps no walks: no streams, no error.
    TVectorRowSource lPlain(2, lNone);
    QVERIFY(SampleStreams(lPlain, 10, {}).empty());

    // Rows that are not the first primes from index 1: no normalised law.
    TChartData lList;
    for (uint64_t i = 1; i < 50; ++i) lList.Add(MakeRow(i, lPrimes[i], 1, i, 0));  // no optimum: a list
    QVERIFY(!lList.FirstPrimes());
    TChartData lLater;
    for (uint64_t i = 5; i < 50; ++i) lLater.Add(MakeRow(i, lPrimes[i], 1, i, 0, 1));
    QVERIFY(!lLater.FirstPrimes());
    TChartData lFirst;
    for (uint64_t i = 1; i < 50; ++i) lFirst.Add(MakeRow(i, lPrimes[i], 1, i, 0, 1));
    QVERIFY(lFirst.FirstPrimes());
    QWidget lHolder;
    TSurveyCharts lCharts(&lHolder);
    lCharts.Update(lList);
    QCOMPARE(lCharts.Chart(kEqualsRatioChart)->title(), Captions::TitleEqualsRatioNeedsFirst());
    for (QAbstractSeries* s : lCharts.Chart(kEqualsRatioChart)->series()) {
        QCOMPARE(static_cast<QXYSeries*>(s)->count(), 0);
    }
    lCharts.Update(lFirst);
    QCOMPARE(lCharts.Chart(kEqualsRatioChart)->title(), Captions::TitleEqualsRatio());
    // No streams given: the chart says when they come.
    QCOMPARE(lCharts.Chart(kStreamsChart)->title(), Captions::TitleStreamsNone());

    // Values spanning decades: a logarithmic y, the zeros left out.
    TChartData lSparse(2);
    lSparse.SetSiblingsThrough(1000001);
    // Early rows with a share near ¼, then rows far away with none.
    for (uint64_t i = 1; i <= 1000000; ++i) {
        lSparse.Add(MakeRow(i, 2 * int64_t(i) + 1, 1, 0, i < 50 ? (1000001 - i) / 4 : (i % 1000 == 0 ? 250 : 0)));
    }
    lCharts.Update(lSparse);
    auto* lY = static_cast<TNumberAxis*>(lCharts.Chart(kQuarterChart)->axes(Qt::Vertical).front());
    QCOMPARE(lY->Scale(), TNumberAxis::TScale::Log10);
    for (QAbstractSeries* s : lCharts.Chart(kQuarterChart)->series()) {
        for (const QPointF& q : static_cast<QXYSeries*>(s)->points()) QVERIFY(q.y() <= 0.5);  // log10 of a share
    }
    // Only the last group, whose primes have few later ones, far below the
    // rest: the scale stays linear.
    TChartData lEdge(4);
    lEdge.SetSiblingsThrough(4001);
    for (uint64_t i = 1; i <= 4000; ++i) {
        const uint64_t lLater = 4001 - i;
        const bool lNear = i <= 3000 ? i % 4 == 0 : i == 3001;
        lEdge.Add(MakeRow(i, 1000 + 2 * int64_t(i) + 1, 1, 0, lNear ? lLater / 4 : 0));
    }
    lCharts.Update(lEdge);
    QCOMPARE(lY->Scale(), TNumberAxis::TScale::Linear);
}

void TSurveyWindowTest::splitTableTakesTheSummary() {
    // A survey whose summary has the split of its own: the table shows the
    // summary's counts (made up here, so their source is plain), the chart
    // those of the rows.
    TWindowFixture f([](const survey::TRange& aRange, const survey::TCallbacks& aCallbacks, std::stop_token aStop) {
        survey::TSummary lSummary = test::ReferenceSurvey(aRange, aCallbacks, aStop);
        lSummary.DifferenceByParityAndTwo = {{"even,^", {{2, 1000}}}, {"odd,v", {{1, 7}, {3, 1}}}};
        return lSummary;
    });
    f.SurveyCount(15);
    auto* lTable = Find<TSplitTable>(&f.Window, "splitTable");
    QVERIFY(lTable->FromSummary());
    QCOMPARE(lTable->Cell(0, 2), Integer(1000));
    QCOMPARE(lTable->Cell(3, 1), QStringLiteral("7"));
    QCOMPARE(lTable->Cell(3, 3), QStringLiteral("1"));
    QCOMPARE(lTable->Cell(1, 2), QStringLiteral("0"));
    QCOMPARE(lTable->Cell(1, 0), QString());  // no column for a difference the summary has not
    QCOMPARE(Find<QLabel>(&f.Window, "lblSplitSource")->text(), QStringLiteral("Liczności z podsumowania przeglądu"));
    QCOMPARE(f.Window.Charts().ShownSplit()[0].at(2), 3u);
}

void TSurveyWindowTest::sharesAgainstTheRows_data() {
    QTest::addColumn<QString>("survey");
    QTest::addColumn<bool>("below");
    QTest::addColumn<uint64_t>("number");
    // The survey's status tells where the sibling counts end, before the rows.
    QTest::newRow("count") << "library" << false << uint64_t(5000);
    QTest::newRow("below") << "library" << true << uint64_t(60000);
    // A survey without a status: the range tells it; the primes below a
    // bound are counted when the rows begin.
    QTest::newRow("count, no status") << "no status" << false << uint64_t(5000);
    QTest::newRow("below, no status") << "no status" << true << uint64_t(60000);
    // A survey whose counts end before the range does (as after a stop):
    // the charts' data is made again from the rows at the end.
    QTest::newRow("count, a shorter list") << "shorter" << false << uint64_t(5000);
}

void TSurveyWindowTest::sharesAgainstTheRows() {
    QFETCH(QString, survey);
    QFETCH(bool, below);
    QFETCH(uint64_t, number);
    TSurveyFunction lSurvey = LibrarySurvey();
    if (survey != QLatin1String("library")) {
        const bool lShorter = survey == QLatin1String("shorter");
        lSurvey = [lShorter](const survey::TRange& aRange, const survey::TCallbacks& aCallbacks, std::stop_token aStop) {
            survey::TCallbacks lCallbacks = aCallbacks;
            lCallbacks.Status = nullptr;
            survey::TRange lRange = aRange;
            if (lShorter) lRange.Count = aRange.Count * 3 / 4;
            return survey::Survey(lRange, lCallbacks, aStop);
        };
    }
    TWindowFixture f(lSurvey);
    if (below) f.SurveyBelow(number);
    else f.SurveyCount(number);
    const std::vector<survey::TRow> lRows = f.Rows();
    const uint64_t lThrough = f.Window.LastSummary().SiblingsThrough;
    QCOMPARE(lThrough, lRows.back().Index);
    // Per point of the chart: the mean and the largest share of its rows.
    const uint64_t lPerPoint = f.Window.Charts().RowsPerPoint(kSiblingsChart);
    QVERIFY(lPerPoint > 1);  // points stand for groups of rows here
    QXYSeries* lMean = Line(f.Window, "siblings", "shareMean");
    QXYSeries* lMax = Line(f.Window, "siblings", "shareMax");
    std::array<uint64_t, kShareBins> lBins{};
    int lPoint = 0;
    for (size_t lFirst = 0; lFirst < lRows.size(); lFirst += lPerPoint) {
        double lSum = 0, lLargest = 0;
        uint64_t lShared = 0;
        const size_t lEnd = std::min(lRows.size(), lFirst + lPerPoint);
        for (size_t i = lFirst; i < lEnd; ++i) {
            if (lRows[i].Index >= lThrough) continue;
            const double lShare = DirectShare(lRows[i], lThrough);
            lSum += lShare;
            lLargest = std::max(lLargest, lShare);
            ++lShared;
            ++lBins[size_t(DirectBin(lShare))];
        }
        if (lShared == 0) continue;
        QCOMPARE(lMean->at(lPoint).x(), double(lRows[lEnd - 1].Prime));
        QVERIFY(qFuzzyCompare(lMean->at(lPoint).y(), lSum / double(lShared)));
        QCOMPARE(lMax->at(lPoint).y(), lLargest);
        ++lPoint;
    }
    QCOMPARE(lMean->count(), lPoint);
    QBarSet* lSet = static_cast<QBarSeries*>(Series(f.Window, "siblingShares", "shareBins"))->barSets().front();
    const double lAll = double(lRows.size() - 1);
    QVERIFY(lBins[0] > 0);  // zeros are counted
    QCOMPARE(lSet->at(0), double(lBins[0]) / lAll);
    double lTotal = lSet->at(0);
    for (int k = 1; k < lSet->count(); ++k) {
        QCOMPARE(lSet->at(k), double(lBins[size_t(lSet->count() - k)]) / lAll);
        lTotal += lSet->at(k);
    }
    QVERIFY(qFuzzyCompare(lTotal, 1.0));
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
    auto* lAxis = Axis(f.Window, "equals", Qt::Horizontal);
    QCOMPARE(lAxis->titleText(), QStringLiteral("Indeks"));
    QCOMPARE(Line(f.Window, "optimum", "missShare")->count(), 0);
    auto* lTable = Find<QTableView>(&f.Window, "tblRows");
    QCOMPARE(lTable->model()->index(0, 2).data().toString(), Integer(-7));
    QCOMPARE(lTable->model()->index(1, 2).data().toString(), Integer(-9));
    QCOMPARE(lTable->model()->index(2, 2).data().toString(), Integer(-8));
    QCOMPARE(lTable->model()->index(1, 6).data().toString(), QString());
    // Index 1 is odd and 10, at index 0, went down.
    QCOMPARE(f.Window.Charts().ShownSplit()[3].at(-7), 1u);
}

void TSurveyWindowTest::bucketsMergeAndKeepEveryRow() {
    // Each bucket's figures equal those computed directly over its rows, the
    // buckets cover the rows in order, and there are never more than the limit.
    std::mt19937_64 lRandom(7);
    for (const uint64_t lRows : {1u, 4u, 5u, 9u, 1000u, 100003u}) {
        TChartData lData(4 * 2 + (lRows > 100 ? 56 : 0));
        lData.SetSiblingsThrough(lRows);
        std::vector<survey::TRow> lAll;
        for (uint64_t i = 1; i <= lRows; ++i) {
            lAll.push_back(MakeRow(i, int64_t(2 * i + 1), int64_t(lRandom() % 7) - 3, lRandom() % 5,
                                   lRandom() % (lRows - i + 1), i % 4 ? int64_t(i % 2) : survey::kNoOptimum));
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
            for (uint64_t i = b.FirstIndex; i <= b.LastIndex; ++i) lDirect.Add(lAll[i - 1], lRows);
            QCOMPARE(b.Rows, lDirect.Rows);
            QCOMPARE(b.LastPrime, lDirect.LastPrime);
            QCOMPARE(b.EqualsMin, lDirect.EqualsMin);
            QCOMPARE(b.EqualsMax, lDirect.EqualsMax);
            QCOMPARE(b.EqualsSum, lDirect.EqualsSum);
            QVERIFY(qFuzzyCompare(1 + b.ScaleSum, 1 + lDirect.ScaleSum));
            QCOMPARE(b.Shared, lDirect.Shared);
            QVERIFY(qFuzzyCompare(1 + b.ShareSum, 1 + lDirect.ShareSum));
            QCOMPARE(b.ShareMax, lDirect.ShareMax);
            QCOMPARE(b.WithOptimum, lDirect.WithOptimum);
            QCOMPARE(b.Misses, lDirect.Misses);
            lNext = b.LastIndex + 1;
        }
        QCOMPARE(lNext, lRows + 1);
        // Every bucket but the last is full.
        for (size_t i = 0; i + 1 < lBuckets.size(); ++i) QCOMPARE(lBuckets[i].Rows, lData.RowsPerBucket());
        // The split over every row, whatever the difference.
        TSplitCounts lSplit;
        for (const survey::TRow& r : lAll) ++lSplit[size_t((r.Index % 2 ? 2 : 0) + (r.Two == '^' ? 0 : 1))][r.Difference];
        QVERIFY(lData.Split() == lSplit);
    }
    // Differences beyond the usual ones are counted too.
    TChartData lData;
    lData.Add(MakeRow(1, 3, 1000, 0, 0));
    lData.Add(MakeRow(2, 5, -1000, 0, 0));
    lData.Add(MakeRow(3, 7, -1000, 0, 0));
    QCOMPARE(lData.Split()[2].at(1000), 1u);
    QCOMPARE(lData.Split()[0].at(-1000), 1u);
    QCOMPARE(lData.Split()[3].at(-1000), 1u);
    // Without the end of the sibling counts no share is taken; it cannot
    // change once rows came.
    QCOMPARE(lData.SharedRows(), 0u);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, lData.SetSiblingsThrough(3));
}

void TSurveyWindowTest::chartsFillInWhileTheSurveyRuns() {
    // A survey that hands out half of its rows and then waits for the test:
    // the chart shown takes them in while the survey is still running.
    std::mutex lMutex;
    std::condition_variable lGo;
    bool lRelease = false;
    TWindowFixture f([&](const survey::TRange& aRange, const survey::TCallbacks& aCallbacks, std::stop_token aStop) {
        survey::TCallbacks lCallbacks = aCallbacks;
        uint64_t lRows = 0;
        lCallbacks.Row = [&](const survey::TRow& aRow) {
            aCallbacks.Row(aRow);
            if (++lRows == 500) {
                aCallbacks.Progress(lRows, 999);  // hands the batch to the window
                std::unique_lock lLock(lMutex);
                lGo.wait(lLock, [&] { return lRelease || aStop.stop_requested(); });
            }
        };
        return test::ReferenceSurvey(aRange, lCallbacks, aStop);
    });
    Find<QTabWidget>(&f.Window, "tabs")->setCurrentIndex(kEqualsChart);
    Find<QLineEdit>(&f.Window, "edtCount")->setText(QStringLiteral("1000"));
    QSignalSpy lEnded(&f.Window, &TFormSurvey::surveyEnded);
    Click(f.Window, "btnStart");
    QXYSeries* lMean = Line(f.Window, "equals", "equalsMean");
    WaitUntil([&] { return lMean->count() == 500; });
    QVERIFY(f.Window.WorkerRunning());
    QVERIFY(lEnded.isEmpty());
    {
        std::lock_guard lLock(lMutex);
        lRelease = true;
    }
    lGo.notify_all();
    WaitUntil([&] { return lEnded.count() > 0; });
    QCOMPARE(lMean->count(), 999);
}

void TSurveyWindowTest::patternIsAveragedOverTheArea() {
    // The worked run as a picture: 14 rows, 15 columns.
    std::vector<int32_t> lValues{2};
    for (const TWorkedRow& w : kWorkedRun) lValues.push_back(w.Prime);
    const TPatternPicture lPicture(lValues);
    const QColor lUp = Captions::UpColour(), lDown = Captions::DownColour();
    // A pixel's colour from the cells it covers, each by its overlap.
    auto Expected = [&](const QRectF& aSource, QSize aSize, int x, int y) {
        const double w = aSource.width() / aSize.width(), h = aSource.height() / aSize.height();
        const QRectF lPixel(aSource.x() + x * w, aSource.y() + y * h, w, h);
        double lFilled = 0, lUpShare = 0;
        for (int r = 0; r < lPicture.Rows(); ++r) {
            for (int c = 0; c < lPicture.Columns(); ++c) {
                const QRectF lCell = QRectF(c, r, 1, 1).intersected(lPixel);
                if (lCell.isEmpty() || lPicture.Cell(r, c) == TPatternPicture::Empty) continue;
                const double lArea = lCell.width() * lCell.height() / (w * h);
                lFilled += lArea;
                if (lPicture.Cell(r, c) == TPatternPicture::Up) lUpShare += lArea;
            }
        }
        auto Channel = [&](int aUp, int aDown) {
            return 255 * (1 - lFilled) + aUp * lUpShare + aDown * (lFilled - lUpShare);
        };
        return std::array<double, 3>{Channel(lUp.red(), lDown.red()), Channel(lUp.green(), lDown.green()),
                                     Channel(lUp.blue(), lDown.blue())};
    };
    const QRectF lWhole(0, 0, 15, 14);
    struct TCase {
        QRectF Source;
        QSize Size;
    };
    for (const TCase& c : {TCase{lWhole, QSize(15, 14)},       // a pixel a cell
                           TCase{lWhole, QSize(5, 7)},         // 3 × 2 cells a pixel
                           TCase{lWhole, QSize(4, 3)},         // fractions of cells
                           TCase{lWhole, QSize(45, 28)},       // a cell over several pixels
                           TCase{QRectF(2.5, 3.25, 7, 6.5), QSize(3, 5)}}) {  // a zoomed part
        const QImage lImage = AreaAveraged(lPicture, c.Source, c.Size);
        QCOMPARE(lImage.size(), c.Size);
        for (int y = 0; y < c.Size.height(); ++y) {
            for (int x = 0; x < c.Size.width(); ++x) {
                const auto e = Expected(c.Source, c.Size, x, y);
                const QColor lGot = lImage.pixelColor(x, y);
                QVERIFY2(std::abs(lGot.red() - e[0]) <= 1 && std::abs(lGot.green() - e[1]) <= 1 &&
                             std::abs(lGot.blue() - e[2]) <= 1,
                         qPrintable(QStringLiteral("%1×%2 at %3,%4").arg(c.Size.width()).arg(c.Size.height()).arg(x).arg(y)));
            }
        }
    }
    // A pixel a cell is the cell's own colour.
    const QImage lSame = AreaAveraged(lPicture, lWhole, QSize(15, 14));
    QCOMPARE(lSame.pixelColor(0, 0), lDown);  // index 1: 2 went down
    QCOMPARE(lSame.pixelColor(1, 0), lUp);
    QCOMPARE(lSame.pixelColor(14, 0), QColor(Qt::white));
}

void TSurveyWindowTest::patternTooltipNamesTheCell() {
    TWindowFixture f;
    f.SurveyCount(15, 14);
    Find<QTabWidget>(&f.Window, "tabs")->setCurrentIndex(kPatternChart);
    auto* lView = Find<TPatternView>(&f.Window, "pattern");
    QVERIFY(QTest::qWaitForWindowExposed(&f.Window));
    const QRectF lTarget = PictureRect(lView->rect(), lView->Visible().size());
    const double lCell = lTarget.width() / 15;
    auto At = [&](int aRow, int aColumn) {
        return lTarget.topLeft() + QPointF((aColumn + 0.5) * lCell, (aRow + 0.5) * lCell);
    };
    // Row 9 is index 10, the prime 31; column 3 is position 3, where 7 went.
    QCOMPARE(lView->TipAt(At(9, 3)), QStringLiteral("liczba 31 (indeks 10), pozycja 3 (7): ") +
                                         (PureFlow(kWorkedRun[9])[3] == '^' ? QStringLiteral("^ szalka górna")
                                                                             : QStringLiteral("v szalka dolna")));
    QCOMPARE(lView->TipAt(At(0, 14)), QString());  // empty cell
    QCOMPARE(lView->TipAt(QPointF(1, 1)), QString());  // outside the picture
    // The axes of a zoomed picture still name the right cell.
    lView->SetVisible(QRectF(5, 8, 4, 4));
    const QRectF lZoomed = PictureRect(lView->rect(), QSizeF(4, 4));
    const QPointF lInside = lZoomed.topLeft() + QPointF(lZoomed.width() * 0.6, lZoomed.height() * 0.1);
    // Columns 5 to 8 and rows 8 to 11 shown: the point is column 7, row 8.
    QVERIFY2(lView->TipAt(lInside).startsWith(QStringLiteral("liczba 29 (indeks 9), pozycja 7 (19): ")),
             qPrintable(lView->TipAt(lInside)));
}
void TSurveyWindowTest::rowPagesComputeTheSurveysRows() {
    // Pages read back from a survey's row source equal the rows the survey
    // gave, across the stretches cached and the chunks computed again, in a
    // list that goes down and up as in the first primes.
    const std::vector<int32_t> lShuffled = {10, 3, 4, 3, 7, 2, 11, 10, 3};
    for (const bool lList : {false, true}) {
        survey::TRange lRange;
        if (lList) {
            lRange.Kind = survey::TRange::TKind::List;
            lRange.List = lShuffled;
        } else {
            lRange.Kind = survey::TRange::TKind::Count;
            lRange.Count = TRowPages::kStretchRows * 2 + 777;
            lRange.ChunkSize = 5000;  // chunks that do not line up with the stretches
        }
        std::vector<survey::TRow> lRows;
        std::shared_ptr<const survey::TRowSource> lSource;
        survey::TCallbacks lCallbacks;
        lCallbacks.Row = [&](const survey::TRow& r) { lRows.push_back(r); };
        lCallbacks.RowSource = [&](std::shared_ptr<const survey::TRowSource> aSource) { lSource = aSource; };
        survey::Survey(lRange, lCallbacks, {});
        QVERIFY(lSource);
        TRowPages lPages;
        QVERIFY(lPages.Read(0, 10).empty());  // no source yet
        lPages.SetSource(lSource);
        const uint64_t n = lRows.size();
        std::mt19937_64 lRandom(5);
        for (int k = 0; k < 40; ++k) {
            const uint64_t lFirst = k < 4 ? (n - 3) * uint64_t(k % 2) : lRandom() % n;
            const uint64_t lCount = k % 3 == 0 ? TRowPages::kStretchRows + 9 : lRandom() % 300;
            const std::vector<survey::TRow> lGot = lPages.Read(lFirst, lCount);
            const uint64_t lEnd = std::min(n, lFirst + lCount);
            QCOMPARE(lGot.size(), size_t(lEnd - lFirst));
            QVERIFY(std::equal(lGot.begin(), lGot.end(), lRows.begin() + std::ptrdiff_t(lFirst)));
        }
        QVERIFY(lPages.Read(n, 5).empty());
        QCOMPARE(lPages.Read(n - 1, UINT64_MAX).size(), size_t(1));
        if (lList) {
            // The first row of a value; the entry at index 0 has none, the
            // same value later has one.
            QCOMPARE(lPages.Find(3), std::optional<uint64_t>(0));
            QCOMPARE(lPages.Find(7), std::optional<uint64_t>(3));
            QCOMPARE(lPages.Find(10), std::optional<uint64_t>(6));
            QCOMPARE(lPages.Find(12), std::optional<uint64_t>());
            QCOMPARE(lPages.Find(5), std::optional<uint64_t>());
        } else {
            QCOMPARE(lPages.Find(lRows[12345].Prime), std::optional<uint64_t>(12345));
            QCOMPARE(lPages.Find(lRows[12345].Prime + 1), std::optional<uint64_t>());
        }
        // Every row for an export, and an export that stops part way.
        std::vector<survey::TRow> lAll;
        QVERIFY(lPages.ForEach(0, n, [&](const survey::TRow& r) {
            lAll.push_back(r);
            return true;
        }));
        QVERIFY(lAll == lRows);
        uint64_t lSeen = 0;
        QVERIFY(!lPages.ForEach(0, n, [&](const survey::TRow&) { return ++lSeen < 3; }));
        QCOMPARE(lSeen, 3u);
    }
}

void TSurveyWindowTest::tablePagesThroughManyRows() {
    auto lSink = std::make_shared<TSurveySink>(0);
    std::vector<survey::TRow> lBatch;
    const uint64_t lTotal = TRowTableModel::kPageRows * 2 + 123;
    for (uint64_t i = 1; i <= lTotal; ++i) lBatch.push_back(MakeRow(i, int64_t(2 * i + 1), 1, 0, 0));
    lSink->SetRowSource(std::make_shared<TVectorRowSource>(1, lBatch));
    lSink->Add(lBatch);
    lSink->Finish();
    TRowTableModel lModel(nullptr);
    lModel.SetSink(lSink);
    QCOMPARE(lModel.rowCount(), int(TRowTableModel::kPageRows));
    QCOMPARE(lModel.Pages(), 3u);
    const int lRow = lModel.ShowPosition(TRowTableModel::kPageRows * 2 + 5);
    QCOMPARE(lRow, 5);
    QCOMPARE(lModel.rowCount(), 123);
    QCOMPARE(lModel.index(lRow, 0).data().toString(), Integer(TRowTableModel::kPageRows * 2 + 6));
    QCOMPARE(lModel.PageRows().size(), 123u);
    QCOMPARE(lModel.PageRows().front().Index, TRowTableModel::kPageRows * 2 + 1);
}

void TSurveyWindowTest::jumpAndCsvOfThePage() {
    TTempDir lDir;
    TWindowFixture f;
    f.SurveyCount(150000);
    // A number as the window writes it, grouped, is found too.
    Find<QLineEdit>(&f.Window, "edtJump")->setText(Integer(int64_t(1299709)));
    Click(f.Window, "btnJump");
    auto* lTable = Find<QTableView>(&f.Window, "tblRows");
    QCOMPARE(f.Window.RowModel().Page(), 0u);
    QCOMPARE(lTable->currentIndex().row(), 99998);
    Find<QLineEdit>(&f.Window, "edtJump")->setText(QStringLiteral("33"));
    Click(f.Window, "btnJump");
    QVERIFY2(f.Status().contains(QStringLiteral("33")), qPrintable(f.Status()));
    Click(f.Window, "btnPageNext");
    QCOMPARE(Find<QLabel>(&f.Window, "lblPage")->text(),
             QStringLiteral("Wiersze 100") + kNbsp + QStringLiteral("001–149") + kNbsp + QStringLiteral("999 z 149") +
                 kNbsp + QStringLiteral("999"));

    // The page shown, to a name without the suffix: it is added.
    f.NextSaveFile = QString::fromStdString(lDir.File("page"));
    Find<QAction>(&f.Window, "actCsvPage")->trigger();
    const std::string lCsv = lDir.Read("page.csv");
    QVERIFY(lCsv.starts_with("index,prime,difference,equals,two,siblings,optimum\n100001,"));
    QCOMPARE(std::count(lCsv.begin(), lCsv.end(), '\n'), 50000);
    QVERIFY(lCsv.find('\r') == std::string::npos);
}

void TSurveyWindowTest::csvOfEveryRow() {
    TTempDir lDir;
    TWindowFixture f;
    f.SurveyCount(150000);
    QCOMPARE(Find<QAction>(&f.Window, "actCsvAll")->text(),
             QStringLiteral("Wszystkie wiersze przeglądu (149") + kNbsp + QStringLiteral("999)"));
    lDir.Write("all.csv", "old");
    f.NextSaveFile = QString::fromStdString(lDir.File("all.csv"));
    QSignalSpy lEnded(&f.Window, &TFormSurvey::csvExportEnded);
    Find<QAction>(&f.Window, "actCsvAll")->trigger();
    WaitUntil([&] { return lEnded.count() > 0; });
    QVERIFY2(f.Status().startsWith(QStringLiteral("Zapisano")), qPrintable(f.Status()));
    // Every row, as the rows hold them, and nothing left beside the file.
    QCOMPARE(lDir.Read("all.csv"), CsvOf(f.Rows()));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(lDir.Path()), std::filesystem::directory_iterator()), 1);
}

void TSurveyWindowTest::csvExportCancelledOrRefused() {
    TTempDir lDir;
    // A source that gives rows until the export is cancelled: the target
    // keeps what it held and no temporary file stays.
    lDir.Write("rows.csv", "keep");
    std::promise<void> lStarted;
    TRowFeed lEndless = [&](const TRowVisitor& aVisit) {
        for (uint64_t i = 1;; ++i) {
            if (!aVisit(MakeRow(i, int64_t(2 * i + 1), 1, 0, 0))) return;
            if (i == 1000) lStarted.set_value();
        }
    };
    std::promise<TCsvOutcome> lOutcome;
    {
        TCsvExport lExport(lEndless, 1u << 30, lDir.File("rows.csv"),
                           [&](const TCsvOutcome& aOutcome) { lOutcome.set_value(aOutcome); });
        lStarted.get_future().wait();
        lExport.Cancel();
    }
    const TCsvOutcome lCancelled = lOutcome.get_future().get();
    QVERIFY(lCancelled.Cancelled);
    QCOMPARE(lDir.Read("rows.csv"), std::string("keep"));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(lDir.Path()), std::filesystem::directory_iterator()), 1);

    // A link or a folder in the target's place is refused, the error names it.
    std::filesystem::create_symlink(lDir.File("rows.csv"), lDir.File("link.csv"));
    std::filesystem::create_directory(lDir.File("folder.csv"));
    TRowFeed lTwo = [](const TRowVisitor& aVisit) {
        aVisit(MakeRow(1, 3, 1, 0, 0)) && aVisit(MakeRow(2, 5, 0, 1, 0));
    };
    for (const char* lName : {"link.csv", "folder.csv"}) {
        std::promise<TCsvOutcome> lRefused;
        TCsvExport lExport(lTwo, 2, lDir.File(lName), [&](const TCsvOutcome& o) { lRefused.set_value(o); });
        const TCsvOutcome o = lRefused.get_future().get();
        QVERIFY2(!o.Cancelled && o.Error.find(lDir.File(lName)) != std::string::npos, o.Error.c_str());
    }
    QCOMPARE(lDir.Read("rows.csv"), std::string("keep"));
    // A regular file is replaced whole.
    std::promise<TCsvOutcome> lWritten;
    TCsvExport lExport(lTwo, 2, lDir.File("rows.csv"), [&](const TCsvOutcome& o) { lWritten.set_value(o); });
    const TCsvOutcome lDone = lWritten.get_future().get();
    QVERIFY(lDone.Error.empty() && !lDone.Cancelled);
    QCOMPARE(lDir.Read("rows.csv"), CsvOf({MakeRow(1, 3, 1, 0, 0), MakeRow(2, 5, 0, 1, 0)}));
}

void TSurveyWindowTest::rowDetailOnDoubleClick() {
    TWindowFixture f;
    f.SurveyCount(15);
    // The row of 31, double-clicked in the table.
    auto* lTabs = Find<QTabWidget>(&f.Window, "tabs");
    lTabs->setCurrentIndex(kChartKeys.size());
    auto* lTable = Find<QTableView>(&f.Window, "tblRows");
    QVERIFY(QTest::qWaitForWindowExposed(&f.Window));
    QCoreApplication::processEvents();  // the table laid out in its tab
    const QRect lCell = lTable->visualRect(lTable->model()->index(9, 1));
    // A double click as a mouse makes it: a click, then the second press
    // as a double click.
    QTest::mouseClick(lTable->viewport(), Qt::LeftButton, {}, lCell.center());
    QTest::mouseDClick(lTable->viewport(), Qt::LeftButton, {}, lCell.center());
    TRowDetailDialog* lDetail = f.Window.Detail();
    QVERIFY(lDetail);
    QSignalSpy lReady(lDetail, &TRowDetailDialog::detailReady);
    WaitUntil([&] { return lDetail->Ready(); });
    const QString lText = lDetail->Text();
    // The greedy pans of the run (the flow "^vv^^vv^^v^" from 31 down to 2),
    // an exact split, the pure flow and the siblings the reference finds.
    QVERIFY2(lText.contains(QStringLiteral("Szalki zachłanne, różnica 2\nSzalka górna: 6 liczb, suma 81\n  31 19 17 7 5 2\n"
                                           "Szalka dolna: 5 liczb, suma 79\n  29 23 13 11 3\n")),
             qPrintable(lText));
    QVERIFY2(lText.contains(QStringLiteral("Podział optymalny, różnica 0\n")), qPrintable(lText));
    QVERIFY2(lText.contains(QStringLiteral("Przepływ czysty, od 2 w górę\n  ") + QString::fromStdString(PureFlow(kWorkedRun[9]))),
             qPrintable(lText));
    // 31's walk: least positive state 2, so siblings stand at -1 or 0 before it.
    QVERIFY2(lText.contains(QStringLiteral("Najmniejszy dodatni stan ścieżki: 2 (późniejsza liczba jest rodzeństwem, gdy "
                                           "jej stan przed tą leży w [")),
             qPrintable(lText));
    std::vector<survey::TRow> lReference;
    survey::TRange lRange;
    lRange.Count = 15;
    survey::TCallbacks lCollect;
    lCollect.Row = [&](const survey::TRow& r) { lReference.push_back(r); };
    test::ReferenceSurvey(lRange, lCollect, {});
    QStringList lSiblings;
    const std::string lFlow = PureFlow(kWorkedRun[9]);
    for (const TWorkedRow& w : kWorkedRun) {
        if (w.Index > 10 && PureFlow(w).starts_with(lFlow)) lSiblings << QString::number(w.Prime);
    }
    QCOMPARE(uint64_t(lSiblings.size()), lReference[9].Siblings);
    QVERIFY2(lText.contains(QStringLiteral("Pierwsze rodzeństwo (%1 z %1)\n  ").arg(lSiblings.size()) + lSiblings.join(' ')),
             qPrintable(lText));
    QCOMPARE(Find<QLabel>(lDetail, "lblDetailRow")->text(),
             QStringLiteral("Indeks 10 · liczba 31 · różnica 2 · równowagi 1 · 2 na szalce górnej · rodzeństwo ") +
                 QString::number(lReference[9].Siblings));

    // A list that is not the first primes: no optimal split.
    const TRowDetail lList =
        ComputeDetail(MakeRow(2, 4, -9, 0, 0), [](uint64_t k) { return int64_t(k == 0 ? 10 : k == 1 ? 3 : 4); }, 2, {});
    QVERIFY(lList.HasGreedy && !lList.HasOptimal && !lList.OptimalBeyondLimit);
    QCOMPARE(lList.GreedyUpper.Primes, (std::vector<int64_t>{4}));
    QCOMPARE(lList.GreedyLower.Primes, (std::vector<int64_t>{3, 10}));
    QVERIFY(DetailText(lList).contains(QStringLiteral("Podział optymalny liczony tylko dla kolejnych")));
    // Beyond the index limit only the split is computed.
    const TRowDetail lFar =
        ComputeDetail(MakeRow(kDetailIndexLimit + 1, 15485917, 0, 0, 0, 0), [](uint64_t) -> int64_t { throw 1; }, 0, {});
    QVERIFY(!lFar.HasGreedy && lFar.HasOptimal);
    // An exact split: the pans differ by the parity of their total.
    QCOMPARE(std::abs(lFar.OptimalUpper.Sum - lFar.OptimalLower.Sum), (lFar.OptimalUpper.Sum + lFar.OptimalLower.Sum) % 2);
}
void TSurveyWindowTest::stopKeepsWhatWasDone() {
    TWindowFixture f;
    Find<QLineEdit>(&f.Window, "edtCount")->setText(QString::number(kLargeCount));
    QSignalSpy lEnded(&f.Window, &TFormSurvey::surveyEnded);
    Click(f.Window, "btnStart");
    QVERIFY(!Find<QPushButton>(&f.Window, "btnStart")->isEnabled());
    WaitUntil([&] { return f.Window.Progress().Fraction.load() > 0 || f.Window.Progress().Done.load() > 0; });
    Click(f.Window, "btnStop");
    WaitUntil([&] { return lEnded.count() > 0; });
    QVERIFY(!f.Window.WorkerRunning());
    const survey::TSummary& lSummary = f.Window.LastSummary();
    QVERIFY2(lSummary.Stopped, qPrintable(f.Status()));
    QVERIFY(lSummary.Count < kLargeCount - 1);
    // What was done stays: every row in the table and the charts.
    QCOMPARE(f.Window.Sink()->Rows(), lSummary.Count);
    QCOMPARE(f.Window.Sink()->Charts().Rows(), lSummary.Count);
    // The shares are those of the sibling counts the stop left.
    QCOMPARE(f.Window.Sink()->Charts().SiblingsThrough(), lSummary.SiblingsThrough);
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
    // Set by the worker once its survey has returned on a stop request.
    auto lStopped = std::make_shared<std::atomic<bool>>(false);
    TSurveyFunction lSurvey = [lStopped, lUntilStopped = UntilStopped()](
                                  const survey::TRange& aRange, const survey::TCallbacks& aCallbacks,
                                  std::stop_token aStop) {
        const survey::TSummary lSummary = lUntilStopped(aRange, aCallbacks, aStop);
        lStopped->store(aStop.stop_requested());
        return lSummary;
    };
    auto lWindow = std::make_unique<TFormSurvey>(std::move(lSurvey));
    lWindow->show();
    Click(*lWindow, "btnStart");
    WaitUntil([&] { return lWindow->Progress().Fraction.load() > 0 || lWindow->Progress().Done.load() > 0; });
    QPointer<TFormSurvey> lGone(lWindow.get());
    lWindow.reset();
    // The destruction asked the survey to stop and joined the worker.
    QVERIFY(lStopped->load());
    QVERIFY(lGone.isNull());
    // The worker's last act posted to a window that is gone: handled
    // without effect, and no window is left open.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (QWidget* lWidget : QApplication::topLevelWidgets()) QVERIFY2(!lWidget->isVisible(), qPrintable(lWidget->objectName()));
}

// The time left shown is the survey's own estimate, never one the window
// makes up from its clock: unknown ("?") until the survey's status gives one.
void TSurveyWindowTest::timeLeftIsTheSurveysEstimate() {
    const struct {
        bool Status;
        double SecondsLeft;
        QString Left;
    } kCases[] = {
        {true, 3725, Captions::HoursMinutes(Integer(1), Integer(2))},
        {true, 41.4, Captions::Seconds(Integer(41))},
        {true, -1, QStringLiteral("?")},  // not known yet
        {false, 0, QStringLiteral("?")},  // units of work only
    };
    for (const auto& c : kCases) {
        std::atomic<bool> lReported{false};
        TFormSurvey lWindow([&c, &lReported](const survey::TRange&, const survey::TCallbacks& aCallbacks,
                                             std::stop_token aStop) {
            aCallbacks.Progress(1, 2);
            if (c.Status) {
                survey::TStatus lStatus;
                lStatus.Phase = survey::TStatus::TPhase::Steps;
                lStatus.Fraction = 0.5;
                lStatus.SecondsLeft = c.SecondsLeft;
                aCallbacks.Status(lStatus);
            }
            lReported.store(true);
            std::mutex lMutex;
            std::condition_variable_any lNever;
            std::unique_lock lLock(lMutex);
            lNever.wait(lLock, aStop, [] { return false; });
            survey::TSummary lSummary;
            lSummary.Total = 2;
            lSummary.Stopped = true;
            return lSummary;
        });
        lWindow.show();
        Click(lWindow, "btnStart");
        WaitUntil([&] { return lReported.load(); });
        // What a tick shows once everything is reported.
        auto* lLabel = Find<QLabel>(&lWindow, "lblProgress");
        lLabel->clear();
        WaitUntil([&] { return !lLabel->text().isEmpty(); });
        QCOMPARE(lLabel->text(), Captions::Progress(Percent(0.5, 1), c.Left));
        QVERIFY(lWindow.close());
    }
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
    lTabs->setCurrentIndex(kEqualsChart);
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
    // The axes are labelled at round values, a handful of them, whatever
    // the range: zoomed deep, shown whole again, and grown by a survey of
    // many more primes.
    auto CheckTicks = [](QChart* aChart) {
        for (QAbstractAxis* lAxis : aChart->axes()) {
            auto* a = dynamic_cast<TNumberAxis*>(lAxis);
            if (!a) continue;
            const TTicks& t = a->Ticks();
            QVERIFY2(t.Values.size() >= 2 && t.Values.size() <= 12, qPrintable(QString::number(t.Values.size())));
            QCOMPARE(a->categoriesLabels().size(), qsizetype(t.Values.size()));
            for (size_t i = 0; i + 1 < t.Values.size(); ++i) {
                const double lStep = t.Values[i + 1] - t.Values[i];
                const double lMantissa = lStep / std::pow(10.0, std::floor(std::log10(lStep) + 1e-9));
                QVERIFY2(std::abs(lMantissa - 1) < 1e-6 || std::abs(lMantissa - 2) < 1e-6 ||
                             std::abs(lMantissa - 5) < 1e-6,
                         qPrintable(QString::number(lStep)));
            }
            for (const QString& lLabel : a->categoriesLabels()) QVERIFY2(!lLabel.contains('e'), qPrintable(lLabel));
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
    auto* lX = static_cast<TNumberAxis*>(lView->chart()->axes(Qt::Horizontal).front());
    QCOMPARE(lX->max(), 1299709.0);
    QVERIFY(lX->categoriesLabels().contains(PowerOfTen(6)));
    f.SurveyCount(200, 150);

    // The pattern picture: the band picks a part of the image.
    lTabs->setCurrentIndex(kPatternChart);
    auto* lPattern = Find<TPatternView>(&f.Window, "pattern");
    const QRectF lWhole(0, 0, 151, 150);
    QCOMPARE(lPattern->Visible(), lWhole);
    const QRectF lArea = PictureRect(lPattern->rect(), lWhole.size());
    const QPoint lCentre = lArea.center().toPoint();
    Drag(lPattern, lCentre - QPoint(30, 30), lCentre + QPoint(30, 30));
    QVERIFY(lPattern->Visible().width() < lWhole.width() / 2);
    QVERIFY(lWhole.contains(lPattern->Visible()));
    QTest::mouseClick(lPattern, Qt::RightButton, {}, lCentre);
    QCOMPARE(lPattern->Visible(), lWhole);
}

void TSurveyWindowTest::xAxisByIndexPrimeOrLog() {
    TWindowFixture f;
    f.SurveyCount(1000);
    QXYSeries* lMean = Line(f.Window, "equals", "equalsMean");
    auto* lX = Axis(f.Window, "equals", Qt::Horizontal);
    auto* lAxis = Find<QComboBox>(&f.Window, "cmbXAxis");
    QCOMPARE(lMean->at(lMean->count() - 1).x(), 7919.0);  // the prime, first
    lAxis->setCurrentIndex(lAxis->findData(int(TXAxis::Index)));
    QCOMPARE(lMean->at(lMean->count() - 1).x(), 999.0);
    QCOMPARE(lX->titleText(), QStringLiteral("Indeks"));
    QCOMPARE(lX->max(), 999.0);
    lAxis->setCurrentIndex(lAxis->findData(int(TXAxis::LogPrime)));
    QCOMPARE(lMean->at(lMean->count() - 1).x(), std::log10(7919.0));
    QCOMPARE(lX->titleText(), QStringLiteral("Liczba pierwsza (skala logarytmiczna)"));
    QCOMPARE(lX->Scale(), TNumberAxis::TScale::Log10);
    QVERIFY2(lX->categoriesLabels().contains(QStringLiteral("100")) && lX->categoriesLabels().contains(Integer(1000)),
             qPrintable(lX->categoriesLabels().join('|')));
    // The reference line spans the same axis.
    QXYSeries* lQuarter = Line(f.Window, "optimum", "missQuarter");
    QCOMPARE(lQuarter->at(1), QPointF(std::log10(7919.0), 0.25));
}

void TSurveyWindowTest::exportsAtTheSizeAskedWithACaption() {
    TTempDir lDir;
    TWindowFixture f;
    f.SurveyCount(15, 14);
    f.Window.SetMessageDuration(0);
    const QString lSummary = f.Status();
    Find<QLineEdit>(&f.Window, "edtExportSize")->setText(QStringLiteral("900×700"));
    for (size_t i = 0; i < kChartKeys.size(); ++i) {
        const char* lKey = kChartKeys[i];
        const QString lBase = QString::fromStdString(lDir.File(lKey));
        // No suffix given: it is added.
        f.NextSaveFile = lBase;
        Click(f.Window, qPrintable(QStringLiteral("png_") + QLatin1String(lKey)));
        QVERIFY2(f.Status().startsWith(QStringLiteral("Zapisano")), qPrintable(f.Status()));
        f.NextSaveFile = lBase + QStringLiteral(".svg");
        Click(f.Window, qPrintable(QStringLiteral("svg_") + QLatin1String(lKey)));
        CheckPng(lBase + QStringLiteral(".png"), QSize(900, 700));
        const QString lTexts = CheckSvg(lBase + QStringLiteral(".svg"), QSize(900, 700));
        // The caption: the range, the primes per point where a point stands
        // for a group, and the date.
        QVERIFY2(lTexts.contains(QStringLiteral("pierwsze 15 liczb pierwszych")), qPrintable(lTexts));
        QVERIFY2(lTexts.contains(QLocale().toString(QDate::currentDate(), QStringLiteral("d MMMM yyyy"))),
                 qPrintable(lTexts));
        QCOMPARE(lTexts.contains(QStringLiteral("1 liczba w przedziale")),
                 f.Window.Charts().RowsPerPoint(i) == 1);
    }
    // The summary comes back after the export's message.
    WaitUntil([&] { return f.Status() == lSummary; });
    // A size that is no size is refused, and nothing is asked.
    Find<QLineEdit>(&f.Window, "edtExportSize")->setText(QStringLiteral("9×9"));
    f.NextSaveFile = QString::fromStdString(lDir.File("never.png"));
    Click(f.Window, "png_equals");
    QVERIFY2(f.Status().startsWith(QStringLiteral("Błąd")) && f.Status().contains(QStringLiteral("9×9")),
             qPrintable(f.Status()));
    QVERIFY(!std::filesystem::exists(lDir.File("never.png")));
    WaitUntil([&] { return f.Status() == lSummary; });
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
    lDir.Write("old.png", std::string(50000000, 'x'));
    f.NextSaveFile = QString::fromStdString(lDir.File("old.png"));
    Click(f.Window, "png_equals");
    CheckPng(QString::fromStdString(lDir.File("old.png")), kDefaultExportSize);
}

void TSurveyWindowTest::statusLineElidesAndTheSummaryComesBack() {
    TWindowFixture f;
    f.SurveyCount(2000);
    // A message stands for a while, then the summary comes back.
    const QString lSummary = f.Status();
    QVERIFY(lSummary.contains(QStringLiteral("najwięcej rodzeństwa")));
    f.Window.SetMessageDuration(1);
    Find<QLineEdit>(&f.Window, "edtJump")->setText(QStringLiteral("4"));
    Click(f.Window, "btnJump");
    QCOMPARE(f.Status(), QStringLiteral("Nie ma liczby 4 w wierszach."));
    WaitUntil([&] { return f.Status() == lSummary; });

    // A status longer than the line (an error naming a file deep in folders)
    // is cut with "…" and whole in the tooltip; the line neither wraps nor
    // widens the window.
    auto* lStatus = Find<TElidedLabel>(&f.Window, "lblStatus");
    const int lHeight = lStatus->height();
    f.Window.resize(f.Window.minimumSizeHint());
    const int lWidth = f.Window.width();
    TTempDir lDir;
    const QString lDeep = QString::fromStdString(lDir.Path()) + QStringLiteral("/") + QString(200, QLatin1Char('a'));
    Find<QRadioButton>(&f.Window, "rbFolder")->setChecked(true);
    Find<QLineEdit>(&f.Window, "edtFolder")->setText(lDeep);
    f.StartAndWait();
    QVERIFY2(f.Status().startsWith(QStringLiteral("Błąd: ") + lDeep), qPrintable(f.Status()));
    QTest::qWait(0);
    QVERIFY(lStatus->ShownText().endsWith(QStringLiteral("…")));
    QVERIFY(f.Status().startsWith(lStatus->ShownText().chopped(1)));
    QCOMPARE(lStatus->toolTip(), f.Status());
    QCOMPARE(lStatus->height(), lHeight);
    QCOMPARE(f.Window.width(), lWidth);
}

void TSurveyWindowTest::smallestWindowCutsNoLabel() {
    // At the smallest size the window allows, in both languages, every label
    // has the room its text needs; a hint that has not is cut with "…"
    // and whole in its tooltip.
    for (const TLanguage lLanguage : {TLanguage::Polish, TLanguage::English}) {
        TLanguageScope lScope(lLanguage);
        TWindowFixture f;
        f.Window.resize(f.Window.minimumSizeHint());
        auto* lTabs = Find<QTabWidget>(&f.Window, "tabs");
        for (int t = 0; t < lTabs->count(); ++t) {
            lTabs->setCurrentIndex(t);
            QVERIFY(QTest::qWaitForWindowExposed(&f.Window));
            for (QLabel* lLabel : f.Window.findChildren<QLabel*>()) {
                if (!lLabel->isVisible() || lLabel->wordWrap()) continue;
                QVERIFY2(lLabel->width() >= lLabel->fontMetrics().horizontalAdvance(lLabel->text()),
                         qPrintable(lLabel->text()));
            }
            for (QPushButton* lButton : f.Window.findChildren<QPushButton*>()) {
                if (!lButton->isVisible()) continue;
                QVERIFY2(lButton->width() >= lButton->minimumSizeHint().width(), qPrintable(lButton->text()));
            }
            for (TElidedLabel* lHint : f.Window.findChildren<TElidedLabel*>()) {
                if (!lHint->isVisible()) continue;
                QVERIFY2(lHint->ShownText() == lHint->text() ||
                             (lHint->ShownText().size() > 1 && lHint->ShownText().endsWith(QStringLiteral("…"))),
                         qPrintable(lHint->objectName() + ": " + lHint->ShownText()));
                QCOMPARE(lHint->toolTip(), lHint->text());
            }
        }
    }
}

void TSurveyWindowTest::headlessExportInBothLanguages_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("texts");  // some of the texts its SVG files hold
    QTest::newRow("Polish, the default size")
        << false << kDefaultExportSize
        << QStringList{"Udział", "Równowagi", "Liczba pierwsza", "pierwsze 3" + kNbsp + "000 liczb pierwszych", "średnia",
                       "Strumienie", "losowy model przerw", "2/ln p"};
    QTest::newRow("English, 800×500") << true << QSize(800, 500)
                                      << QStringList{"Share", "Equals", "Prime", "the first 3,000 primes", "mean",
                                                     "Streams", "random model of the gaps", "2/ln p"};
}

void TSurveyWindowTest::headlessExportInBothLanguages() {
    QFETCH(bool, english);
    QFETCH(QSize, size);
    QFETCH(QStringList, texts);
    TLanguageScope lScope(english ? TLanguage::English : TLanguage::Polish);
    TTempDir lDir;
    TRangeSpec lRange;
    survey::ApplySurveyOption(lRange, *survey::FindSurveyOption("--count"), "3000");
    const std::string lOut = lDir.File("charts");
    ExportCharts(LibrarySurvey(), lRange, {150, size, TXAxis::Prime}, lOut);
    QString lAll;
    for (const char* lKey : kChartKeys) {
        const QString lBase = QString::fromStdString(lOut) + QLatin1Char('/') + QLatin1String(lKey);
        CheckPng(lBase + QStringLiteral(".png"), size);
        lAll += CheckSvg(lBase + QStringLiteral(".svg"), size);
    }
    for (const QString& t : texts) QVERIFY2(lAll.contains(t), qPrintable(t));
    // Not a word of the other language.
    QVERIFY(lAll.contains(QStringLiteral("Udział")) != english);
    QVERIFY(lAll.contains(QStringLiteral("Share")) == english);
    // A path that is a file, not a directory.
    lDir.Write("file", "");
    QVERIFY_THROWS_EXCEPTION(ESurveyFileError, ExportCharts(LibrarySurvey(), lRange, {}, lDir.File("file")));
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
    QCOMPARE(f.Status(), QStringLiteral("Błąd: Pierwsze: potrzebna liczba całkowita od 1 do ") +
                             Integer(std::numeric_limits<uint64_t>::max()) + QStringLiteral(", a nie „-5”"));
}

void TSurveyWindowTest::numbersInTheLocale_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    const QString n = kNbsp;
    struct TCase {
        const char* Name;
        std::function<QString()> Got;
        QString Polish, English;
    };
    const TCase lCases[] = {
        {"four digits", [] { return Integer(2565); }, "2" + n + "565", "2,565"},
        {"seven digits", [] { return Integer(int64_t(1234567)); }, "1" + n + "234" + n + "567", "1,234,567"},
        {"three digits", [] { return Integer(999); }, "999", "999"},
        {"negative", [] { return Integer(-25656); }, "-25" + n + "656", "-25,656"},
        {"64 bits", [] { return Integer(uint64_t(18446744073709551615u)); },
         "18" + n + "446" + n + "744" + n + "073" + n + "709" + n + "551" + n + "615", "18,446,744,073,709,551,615"},
        {"decimal", [] { return Decimal(12345.678, 2); }, "12" + n + "345,68", "12,345.68"},
        {"no minus zero", [] { return Decimal(-0.0001, 2); }, "0,00", "0.00"},
        {"percent", [] { return Percent(0.25, 0); }, "25" + n + "%", "25%"},
        {"axis: below a million", [] { return AxisNumber(500000, 100000); }, "500" + n + "000", "500,000"},
        {"axis: a share", [] { return AxisNumber(0.25, 0.05); }, "0,25", "0.25"},
        {"axis: two million", [] { return AxisNumber(2e6, 1e6); }, "2·10⁶", "2×10⁶"},
        {"axis: a mantissa", [] { return AxisNumber(1.5e7, 5e6); }, "1,5·10⁷", "1.5×10⁷"},
        {"axis: a power", [] { return AxisNumber(1e8, 2e7); }, "10⁸", "10⁸"},
        {"axis: rounding up", [] { return AxisNumber(9.9999e6, 1e6); }, "10⁷", "10⁷"},
        {"axis: small", [] { return AxisNumber(2e-5, 1e-5); }, "2·10⁻⁵", "2×10⁻⁵"},
        {"axis: zero", [] { return AxisNumber(1e-12, 1e6); }, "0", "0"},
        {"a caption", [] { return ExportCaption(Captions::RangeCount(1000000), 4, QDate(2026, 5, 2)); },
         "pierwsze 1" + n + "000" + n + "000 liczb pierwszych · 4 liczby w przedziale · 2 maja 2026",
         "the first 1,000,000 primes · 4 primes per group · 2 May 2026"},
    };
    for (const TCase& c : lCases) {
        for (const bool lEnglish : {false, true}) {
            TLanguageScope lScope(lEnglish ? TLanguage::English : TLanguage::Polish);
            QTest::addRow("%s, %s", c.Name, lEnglish ? "en" : "pl") << lEnglish << c.Got() << (lEnglish ? c.English : c.Polish);
        }
    }
}

void TSurveyWindowTest::numbersInTheLocale() {
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
    // Nothing a window shows is written with an exponent.
    QVERIFY(!got.contains(QRegularExpression(QStringLiteral("\\de[-+]?\\d"))));
}

void TSurveyWindowTest::axisTicks_data() {
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("labels");
    QTest::newRow("primes") << 3.0 << 179424673.0 << false << true
                            << "2·10⁷|4·10⁷|6·10⁷|8·10⁷|10⁸|1,2·10⁸|1,4·10⁸|1,6·10⁸";
    QTest::newRow("shares") << 0.0 << 0.3 << false << false << "0|0,05|0,10|0,15|0,20|0,25|0,30";
    QTest::newRow("an empty chart's counts") << 0.0 << 1.0 << false << true << "0|1";
    QTest::newRow("counts") << 0.0 << 4200.0 << false << true << "0|500|1 000|1 500|2 000|2 500|3 000|3 500|4 000";
    QTest::newRow("decades") << 0.0 << 9.3 << true << false << "1|100|10 000|10⁶|10⁸";
    QTest::newRow("a decade and more") << 1.0 << 2.5 << true << false << "10|20|50|100|200";
    QTest::newRow("within a decade") << std::log10(2000.0) << std::log10(3000.0) << true << true
                                     << "2 000|2 200|2 400|2 600|2 800|3 000";
}

void TSurveyWindowTest::axisTicks() {
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(bool, log);
    QFETCH(bool, whole);
    QFETCH(QString, labels);
    TNumberAxis lAxis(QStringLiteral("x"), whole);
    lAxis.SetScale(log ? TNumberAxis::TScale::Log10 : TNumberAxis::TScale::Linear);
    lAxis.setRange(low, high);
    QCOMPARE(lAxis.categoriesLabels().join('|').replace(kNbsp, QStringLiteral(" ")), labels);
    // Each label stands at its tick.
    for (size_t i = 0; i < lAxis.Ticks().Values.size(); ++i) {
        QCOMPARE(lAxis.endValue(lAxis.categoriesLabels()[qsizetype(i)]), lAxis.Ticks().Values[i]);
    }
}

void TSurveyWindowTest::translationsLoad() {
    QCOMPARE(LanguageOf({QStringLiteral("en-US"), QStringLiteral("pl-PL")}), TLanguage::English);
    QCOMPARE(LanguageOf({QStringLiteral("en-GB")}), TLanguage::English);
    QCOMPARE(LanguageOf({QStringLiteral("pl-PL")}), TLanguage::Polish);
    QCOMPARE(LanguageOf({QStringLiteral("de-DE"), QStringLiteral("en-US")}), TLanguage::Polish);
    // No language asked for: English.
    QCOMPARE(LanguageOf({QStringLiteral("C")}), TLanguage::English);
    QCOMPARE(LanguageOf({QStringLiteral("POSIX")}), TLanguage::English);
    QCOMPARE(LanguageOf({}), TLanguage::English);
    {
        TLanguageScope lScope(TLanguage::English);
        QVERIFY(UseLanguage(TLanguage::English, *QCoreApplication::instance()));
        QCOMPARE(QLocale().language(), QLocale::English);
        QCOMPARE(Captions::Done(1, QStringLiteral("0.5")), QStringLiteral("Done: 1 row in 0.5 s."));
        QCOMPARE(Captions::Done(2, QStringLiteral("0.5")), QStringLiteral("Done: 2 rows in 0.5 s."));
        TWindowFixture f;
        QCOMPARE(f.Window.windowTitle(), QStringLiteral("Quillomar – survey"));
        QCOMPARE(Find<QTabWidget>(&f.Window, "tabs")->tabText(0), QStringLiteral("Differences"));
        QCOMPARE(Find<QPushButton>(&f.Window, "btnCsv")->text(), QStringLiteral("Export CSV…"));
    }
    QVERIFY(UseLanguage(TLanguage::Polish, *QCoreApplication::instance()));
    QCOMPARE(QLocale().language(), QLocale::Polish);
    QCOMPARE(Captions::WindowTitle(), QStringLiteral("Quillomar – przegląd"));
    // Polish plurals: one, a few (2–4, 22–24, ... but not 12–14), many.
    const std::pair<uint64_t, const char*> lPlurals[] = {
        {1, "wiersz"}, {2, "wiersze"}, {4, "wiersze"}, {5, "wierszy"}, {12, "wierszy"}, {22, "wiersze"},
        {1001, "wierszy"}, {1002, "wiersze"}, {4294967302ull, "wiersze"}, {0, "wierszy"}};
    for (const auto& [lCount, lWord] : lPlurals) {
        QCOMPARE(Captions::Done(lCount, QStringLiteral("1")),
                 QStringLiteral("Gotowe: %1 %2 w 1 s.").arg(Integer(lCount), QLatin1String(lWord)));
    }
    TWindowFixture f;
    QCOMPARE(f.Window.windowTitle(), QStringLiteral("Quillomar – przegląd"));
    QCOMPARE(Find<QTabWidget>(&f.Window, "tabs")->tabText(0), QStringLiteral("Różnice"));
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

void TSurveyWindowTest::rowsNeedNoTemporaryFile() {
    // The table's rows are computed again from the survey, not kept in a
    // file: a TMPDIR that cannot be written takes nothing away.
    TEnvironmentVariable lTmpdir("TMPDIR", "/nonexistent/quillomar");
    TWindowFixture f;
    f.SurveyCount(TRowTableModel::kPageRows * 2 + 10);
    QVERIFY2(!f.Status().startsWith(QStringLiteral("Błąd")), qPrintable(f.Status()));
    TRowTableModel& lModel = f.Window.RowModel();
    lModel.ShowPage(2);
    QCOMPARE(lModel.rowCount(), 9);
    QCOMPARE(lModel.index(0, 1).data().toString(), Integer(f.Rows()[TRowTableModel::kPageRows * 2].Prime));
    Find<QLineEdit>(&f.Window, "edtJump")->setText(QStringLiteral("7"));
    Click(f.Window, "btnJump");
    QCOMPARE(lModel.Page(), 0u);
}

void TSurveyWindowTest::stopThenStartGoesOnFromTheKeptWork() {
    // A stopped survey keeps its work in the user's cache folder; Start on
    // the same range goes on from it and ends with the rows of a survey
    // never stopped; the file goes when the survey ends complete. The
    // survey holds at the start of its rows until the stop comes.
    TTempDir lCache;
    TEnvironmentVariable lCacheHome("XDG_CACHE_HOME", QByteArray::fromStdString(lCache.Path()));
    {
        std::atomic<bool> lHold{true};
        TWindowFixture f([&](const survey::TRange& aRange, const survey::TCallbacks& aCallbacks, std::stop_token aStop) {
            survey::TCallbacks lCallbacks = aCallbacks;
            lCallbacks.Status = [&, aStop](const survey::TStatus& aStatus) {
                aCallbacks.Status(aStatus);
                if (lHold && aStatus.Phase == survey::TStatus::TPhase::Rows) {
                    std::mutex lMutex;
                    std::condition_variable_any lStopped;
                    std::unique_lock lLock(lMutex);
                    lStopped.wait(lLock, aStop, [] { return false; });
                }
            };
            return survey::Survey(aRange, lCallbacks, aStop);
        });
        survey::TRange lRange;
        lRange.Kind = survey::TRange::TKind::Count;
        lRange.Count = 300000;
        const std::string lFile = CheckpointFileOf(lCache.Path() + "/quillomar/surveys", lRange);
        const auto lStopInTheRows = [&] {
            Find<QLineEdit>(&f.Window, "edtCount")->setText(QString::number(lRange.Count));
            QSignalSpy lEnded(&f.Window, &TFormSurvey::surveyEnded);
            Click(f.Window, "btnStart");
            WaitUntil([&] { return f.Window.Progress().Phase.load() == int(survey::TStatus::TPhase::Rows); });
            Click(f.Window, "btnStop");
            WaitUntil([&] { return lEnded.count() > 0; });
        };
        lStopInTheRows();
        QVERIFY(f.Window.LastSummary().Stopped);
        QVERIFY(std::filesystem::is_regular_file(lFile));
        // A damaged file is dropped, not shown as an error.
        std::filesystem::resize_file(lFile, std::filesystem::file_size(lFile) / 2);
        lHold = false;
        f.SurveyCount(lRange.Count);
        QVERIFY2(!f.Window.LastSummary().Stopped, qPrintable(f.Status()));
        QVERIFY(!std::filesystem::exists(lFile));
        // Stopped again, then gone on with from its file.
        lHold = true;
        lStopInTheRows();
        QVERIFY(std::filesystem::is_regular_file(lFile));
        lHold = false;
        f.SurveyCount(lRange.Count);
        const survey::TSummary lResumed = f.Window.LastSummary();
        QVERIFY2(!lResumed.Stopped, qPrintable(f.Status()));
        QVERIFY(!std::filesystem::exists(lFile));
        const survey::TSummary lWhole = survey::Survey(lRange, {}, {});
        QCOMPARE(lResumed.Count, lWhole.Count);
        QCOMPARE(lResumed.MaxEquals, lWhole.MaxEquals);
        QCOMPARE(lResumed.MaxSiblings, lWhole.MaxSiblings);
        QCOMPARE(lResumed.DifferenceByParityAndTwo, lWhole.DifferenceByParityAndTwo);
        QCOMPARE(f.Window.Sink()->Rows(), lWhole.Count);
        QCOMPARE(f.Window.Sink()->Charts().Rows(), lWhole.Count);
    }
}

void TSurveyWindowTest::checkpointNamedByTheUserIsTheOneUsed() {
    // --checkpoint FILE: the survey keeps its work there, not in the cache
    // folder, and the file stays after the survey ends.
    TTempDir lDir;
    TRangeSpec lSpec;
    lSpec.Range.Kind = survey::TRange::TKind::Count;
    lSpec.Range.Count = 2000;
    lSpec.Range.Checkpoint = lDir.File("mine.checkpoint");
    std::filesystem::create_directory(lDir.File("cache"));
    TSurveySink lSink(10);
    TSurveyProgress lProgress;
    const TSurveyOutcome lOutcome = RunSurvey(LibrarySurvey(), lSpec, lSink, lProgress, {}, lDir.File("cache"));
    QVERIFY2(!lOutcome.Failed, lOutcome.Error.c_str());
    QVERIFY(std::filesystem::is_regular_file(lDir.File("mine.checkpoint")));
    QVERIFY(std::filesystem::is_empty(lDir.File("cache")));
    // A damaged file of the user's is an error, never removed.
    std::filesystem::resize_file(lDir.File("mine.checkpoint"), 10);
    TSurveySink lAgain(10);
    const TSurveyOutcome lRefused = RunSurvey(LibrarySurvey(), lSpec, lAgain, lProgress, {}, lDir.File("cache"));
    QVERIFY(lRefused.Failed);
    QVERIFY2(QString::fromStdString(lRefused.Error).contains(QStringLiteral("mine.checkpoint")), lRefused.Error.c_str());
    QCOMPARE(std::filesystem::file_size(lDir.File("mine.checkpoint")), 10u);
}

void TSurveyWindowTest::cacheFolderThatCannotBeWrittenEndsDoneWithANote() {
    // The cache folder cannot hold a file (a file stands where a folder on
    // its path should be): the survey runs without a checkpoint, ends
    // complete, and the outcome says that its work was not kept.
    TTempDir lDir;
    lDir.Write("file", "keep");
    TRangeSpec lSpec;
    lSpec.Range.Kind = survey::TRange::TKind::Count;
    lSpec.Range.Count = 2000;
    TSurveySink lSink(10);
    TSurveyProgress lProgress;
    const TSurveyOutcome lOutcome = RunSurvey(LibrarySurvey(), lSpec, lSink, lProgress, {}, lDir.File("file/surveys"));
    QVERIFY2(!lOutcome.Failed, lOutcome.Error.c_str());
    QVERIFY(!lOutcome.Summary.Stopped);
    QCOMPARE(lOutcome.Summary.Count, 1999u);
    QVERIFY2(QString::fromStdString(lOutcome.NotKept).contains(QStringLiteral("cannot create a temporary file")),
             lOutcome.NotKept.c_str());
    QCOMPARE(lDir.Read("file"), std::string("keep"));
}

void TSurveyWindowTest::stopWhoseSaveFailsKeepsTheEarlierWork() {
    // A survey stopped in its first pass keeps its work in the cache folder.
    // Started again, the folder goes away under it once the first pass is
    // done (a full or lost disk) and Stop comes: the earlier file stays as
    // it was, the survey is not started over, and the outcome says that the
    // work was not kept.
    TTempDir lDir;
    const std::string lCache = lDir.File("cache");
    std::filesystem::create_directory(lCache);
    TRangeSpec lSpec;
    lSpec.Range.Kind = survey::TRange::TKind::Count;
    lSpec.Range.Count = 20000;
    const std::string lFile = CheckpointFileOf(lCache, lSpec.Range);
    // The survey, stopped once it reaches aPhase, after aBeforeStop.
    const auto lStoppedIn = [&](survey::TStatus::TPhase aPhase, const std::function<void()>& aBeforeStop) {
        std::stop_source lStop;
        uint64_t lRuns = 0;
        const TSurveyFunction lSurvey = [&](const survey::TRange& aRange, const survey::TCallbacks& aCallbacks,
                                            std::stop_token aToken) {
            ++lRuns;
            survey::TCallbacks lCallbacks = aCallbacks;
            lCallbacks.Status = [&](const survey::TStatus& aStatus) {
                aCallbacks.Status(aStatus);
                if (aStatus.Phase == aPhase && !lStop.stop_requested()) {
                    aBeforeStop();
                    lStop.request_stop();
                }
            };
            return survey::Survey(aRange, lCallbacks, aToken);
        };
        TSurveySink lSink(10);
        TSurveyProgress lProgress;
        const TSurveyOutcome lOutcome = RunSurvey(lSurvey, lSpec, lSink, lProgress, lStop.get_token(), lCache);
        if (lRuns != 1) qWarning("the survey ran %llu times", static_cast<unsigned long long>(lRuns));
        return std::make_pair(lOutcome, lRuns);
    };
    const auto [lFirst, lFirstRuns] = lStoppedIn(survey::TStatus::TPhase::Steps, [] {});
    QVERIFY2(!lFirst.Failed, lFirst.Error.c_str());
    QVERIFY(lFirst.Summary.Stopped);
    QVERIFY2(lFirst.NotKept.empty(), lFirst.NotKept.c_str());
    QVERIFY(std::filesystem::is_regular_file(lFile));
    const std::string lKept = lDir.Read("cache/" + std::filesystem::path(lFile).filename().string());

    const auto [lSecond, lSecondRuns] = lStoppedIn(survey::TStatus::TPhase::Rows, [&] {
        std::filesystem::rename(lCache, lDir.File("away"));
        lDir.Write("cache", "");
    });
    QVERIFY2(!lSecond.Failed, lSecond.Error.c_str());
    QVERIFY(lSecond.Summary.Stopped);
    QCOMPARE(lSecondRuns, uint64_t{1});
    QVERIFY2(QString::fromStdString(lSecond.NotKept).contains(QString::fromStdString(lFile)), lSecond.NotKept.c_str());
    std::filesystem::remove(lCache);
    std::filesystem::rename(lDir.File("away"), lCache);
    QCOMPARE(lDir.Read("cache/" + std::filesystem::path(lFile).filename().string()), lKept);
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
    QVERIFY(lWindow.StatusText().startsWith(QStringLiteral("Błąd")));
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
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("axis");
    QTest::addColumn<bool>("help");
    const QSize d(kDefaultExportWidth, kDefaultExportHeight);
    const int p = int(TXAxis::Prime);
    QTest::newRow("none") << QStringList{} << "" << "" << kDefaultPatternRows << d << p << false;
    QTest::newRow("count export") << QStringList{"--count", "1000", "--export", "out"} << "" << "out"
                                  << kDefaultPatternRows << d << p << false;
    QTest::newRow("below pattern") << QStringList{"--below", "18446744073709551615", "--pattern", "4000"} << "" << ""
                                   << 4000 << d << p << false;
    QTest::newRow("from, no picture") << QStringList{"--from", "p.txt", "--pattern", "0", "--export", "d"} << "" << "d"
                                      << 0 << d << p << false;
    QTest::newRow("the survey's options") << QStringList{"--count", "9", "--threads", "2", "--rows", "2:5"} << "" << ""
                                          << kDefaultPatternRows << d << p << false;
    QTest::newRow("size and axis") << QStringList{"--count", "9", "--size", "800x600", "--axis", "log"} << "" << ""
                                   << kDefaultPatternRows << QSize(800, 600) << int(TXAxis::LogPrime) << false;
    QTest::newRow("size with ×") << QStringList{"--size", "200 × 10000", "--axis", "index"} << "" << ""
                                 << kDefaultPatternRows << QSize(200, 10000) << int(TXAxis::Index) << false;
    // Values after "=" as quillomar-cli survey takes them.
    QTest::newRow("values after =") << QStringList{"--count=9", "--pattern=0", "--size=800x600", "--export", "a=b"} << ""
                                    << "a=b" << 0 << QSize(800, 600) << p << false;
    QTest::newRow("help") << QStringList{"--help"} << "" << "" << kDefaultPatternRows << d << p << true;
    QTest::newRow("help among others") << QStringList{"--export", "d", "-h"} << "" << "d" << kDefaultPatternRows << d
                                       << p << true;
    // --version ends the parse as --help does: no range needed.
    QTest::newRow("version among others") << QStringList{"--export", "d", "--version"} << "" << "d"
                                          << kDefaultPatternRows << d << p << false;
    QTest::newRow("zero") << QStringList{"--count", "0"} << "COUNT must be a whole number from 1" << "" << 0 << d << p
                          << false;
    QTest::newRow("negative") << QStringList{"--below", "-3"} << "NUMBER must be" << "" << 0 << d << p << false;
    QTest::newRow("plus sign") << QStringList{"--count", "+3"} << "COUNT must be" << "" << 0 << d << p << false;
    QTest::newRow("not a number") << QStringList{"--count", "12x"} << "COUNT must be" << "" << 0 << d << p << false;
    QTest::newRow("beyond 64 bits") << QStringList{"--count", "18446744073709551616"} << "COUNT must be" << "" << 0
                                    << d << p << false;
    QTest::newRow("no value") << QStringList{"--count"} << "needs a value" << "" << 0 << d << p << false;
    QTest::newRow("two ranges") << QStringList{"--count", "5", "--below", "9"} << "exactly one" << "" << 0 << d << p
                                << false;
    QTest::newRow("twice") << QStringList{"--count", "5", "--count", "9"} << "given more than once" << "" << 0 << d << p
                           << false;
    QTest::newRow("export alone") << QStringList{"--export", "d"} << "exactly one" << "" << 0 << d << p << false;
    QTest::newRow("pattern too large") << QStringList{"--count", "5", "--pattern", "4001"}
                                       << "K must be a whole number from 0 to 4000" << "" << 0 << d << p << false;
    QTest::newRow("pattern negative") << QStringList{"--count", "5", "--pattern", "-1"}
                                      << "K must be a whole number from 0 to 4000" << "" << 0 << d << p << false;
    QTest::newRow("empty file name") << QStringList{"--from", ""} << "FILE must be" << "" << 0 << d << p << false;
    QTest::newRow("size too small") << QStringList{"--size", "199x500"} << "--size must be" << "" << 0 << d << p
                                    << false;
    QTest::newRow("size not a size") << QStringList{"--size", "800"} << "--size must be" << "" << 0 << d << p << false;
    QTest::newRow("size twice") << QStringList{"--size", "800x600", "--size", "800x600"} << "given more than once" << "" << 0
                                << d << p << false;
    QTest::newRow("axis unknown") << QStringList{"--axis", "time"} << "--axis must be" << "" << 0 << d << p << false;
    QTest::newRow("unknown") << QStringList{"--count", "5", "-platform"} << "unknown argument" << "" << 0 << d << p
                             << false;
    QTest::newRow("a flag given a value") << QStringList{"--count", "5", "--help=yes"} << "unknown argument \"--help=yes\""
                                          << "" << 0 << d << p << false;
    QTest::newRow("empty after =") << QStringList{"--count="} << "COUNT must be a whole number from 1" << "" << 0 << d << p
                                   << false;
    QTest::newRow("twice, once after =") << QStringList{"--count=5", "--count", "9"} << "--count given more than once"
                                         << "" << 0 << d << p << false;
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
        QFETCH(QSize, size);
        QFETCH(int, axis);
        QFETCH(bool, help);
        QCOMPARE(lLine.Help, help);
        QCOMPARE(QString::fromStdString(lLine.ExportDirectory), exportDirectory);
        if (help) return;
        QCOMPARE(lLine.PatternRows, patternRows);
        QCOMPARE(QSize(lLine.Width, lLine.Height), size);
        QCOMPARE(int(lLine.XAxis), axis);
    } catch (const EUsage& e) {
        QVERIFY2(!error.isEmpty() && QString::fromUtf8(e.what()).contains(error), e.what());
    }
}

int main(int argc, char** argv) {
    QApplication lApplication(argc, argv);
    // The window's language on a system whose language is not English.
    if (!UseLanguage(TLanguage::Polish, lApplication)) qFatal("no Polish translation");
    TSurveyWindowTest lTest;
    return QTest::qExec(&lTest, argc, argv);
}

#include "SurveyWindow_test.moc"
