// Benchmark of the survey window, not a test: prints figures.
//   bench_survey_window [--synthetic N | --count N | --below X]
// --synthetic (the default, 203,280,221 rows: as many as there are primes
// below 2^32) feeds the window made-up rows as fast as they can be made, so
// the figures are the window's own cost; --count and --below run the survey
// library. Figures:
//   - the longest stall of the window's event loop during the survey (a 1 ms
//     timer's largest gap);
//   - the time from the end of the survey to all the pictures drawn;
//   - the peak RSS of the process;
//   - the time to write every row as CSV;
//   - the time from Stop to the worker's end, for further surveys of the
//     same range stopped in each phase of the survey.
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Charts.h"
#include "frmSurvey.h"

using namespace quillomar;
using namespace quillomar::surveywin;
using TClock = std::chrono::steady_clock;

namespace {

std::atomic<int64_t> gSurveyReturnedNs{0};

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch()).count();
}

// A row made up from its index: plausible values at no cost, the same
// whenever it is made.
survey::TRow SyntheticRow(uint64_t i) {
    uint64_t x = i + 0x9E3779B97F4A7C15ull;  // splitmix64
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    survey::TRow r;
    r.Index = i;
    r.Prime = static_cast<int64_t>(2 * i + 1);
    r.Difference = static_cast<int64_t>(x % 3);
    r.Equals = (x >> 8) % 20;
    r.Two = (x >> 16) & 1 ? '^' : 'v';
    r.Siblings = (x >> 20) % 100000;
    r.Optimum = static_cast<int64_t>(i % 2);
    return r;
}

// The made-up rows again, as a survey's row source gives them.
class TSyntheticRows final : public survey::TRowSource {
public:
    explicit TSyntheticRows(uint64_t aCount) : fCount(aCount) {}
    uint64_t Last() const override { return fCount >= 2 ? fCount - 1 : 0; }
    bool Rows(uint64_t aFirst, uint64_t aLast, const std::function<void(const survey::TRow&)>& aRow,
              std::stop_token aStop, unsigned) const override {
        for (uint64_t i = std::max<uint64_t>(aFirst, 1); i <= std::min(aLast, Last()); ++i) {
            if ((i & 0xFFF) == 0 && aStop.stop_requested()) return false;
            aRow(SyntheticRow(i));
        }
        return true;
    }
    int64_t IndexOf(int64_t aValue) const override {
        if (aValue == 2) return 0;
        return aValue >= 3 && aValue % 2 == 1 && static_cast<uint64_t>(aValue / 2) <= Last() ? aValue / 2 : -1;
    }

private:
    uint64_t fCount;
};

survey::TSummary Synthetic(const survey::TRange& aRange, const survey::TCallbacks& aCallbacks, std::stop_token aStop) {
    survey::TSummary lSummary;
    lSummary.Total = aRange.Count - 1;
    if (aCallbacks.RowSource) aCallbacks.RowSource(std::make_shared<TSyntheticRows>(aRange.Count));
    for (uint64_t i = 1; i < aRange.Count; ++i) {
        if ((i & 0xFFF) == 0) {
            if (aStop.stop_requested()) {
                lSummary.Stopped = true;
                break;
            }
            if (aCallbacks.Progress) aCallbacks.Progress(i, lSummary.Total);
        }
        const survey::TRow r = SyntheticRow(i);
        ++lSummary.Count;
        aCallbacks.Row(r);
    }
    lSummary.SiblingsThrough = lSummary.Total;  // the made-up sibling counts are of the whole list
    gSurveyReturnedNs.store(NowNs());
    return lSummary;
}

TSurveyFunction Timed(TSurveyFunction aSurvey) {
    return [aSurvey](const survey::TRange& aRange, const survey::TCallbacks& aCallbacks, std::stop_token aStop) {
        survey::TSummary lSummary = aSurvey(aRange, aCallbacks, aStop);
        gSurveyReturnedNs.store(NowNs());
        return lSummary;
    };
}

long PeakRssMiB() {
    struct rusage lUsage {};
    ::getrusage(RUSAGE_SELF, &lUsage);
    return lUsage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
    QApplication lApplication(argc, argv);
    bool lSynthetic = true;
    bool lBelow = false;
    uint64_t lNumber = 203280222;  // rows + 1: the entry at index 0 has none
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string lOption = argv[i];
        const uint64_t lValue = std::stoull(argv[i + 1]);
        if (lOption == "--synthetic") lNumber = lValue;
        else if (lOption == "--count") lSynthetic = false, lNumber = lValue;
        else if (lOption == "--below") lSynthetic = false, lBelow = true, lNumber = lValue;
        else return std::fprintf(stderr, "unknown option %s\n", argv[i]), 2;
    }
    TFormSurvey lWindow(lSynthetic ? TSurveyFunction(Synthetic) : Timed(LibrarySurvey()));
    lWindow.show();
    auto* lStart = lWindow.findChild<QPushButton*>(QStringLiteral("btnStart"));
    auto* lStop = lWindow.findChild<QPushButton*>(QStringLiteral("btnStop"));
    auto SetRange = [&](uint64_t aNumber) {
        lWindow.findChild<QRadioButton*>(lBelow ? QStringLiteral("rbBelow") : QStringLiteral("rbCount"))->setChecked(true);
        lWindow.findChild<QLineEdit*>(lBelow ? QStringLiteral("edtBelow") : QStringLiteral("edtCount"))
            ->setText(QString::number(aNumber));
    };
    std::printf("survey: %s %llu (%s), platform %s\n", lBelow ? "below" : "count",
                static_cast<unsigned long long>(lNumber), lSynthetic ? "synthetic rows" : "the survey library",
                qPrintable(QGuiApplication::platformName()));

    // 1. A whole survey: event-loop stalls, then the end to all pictures drawn.
    QElapsedTimer lTick;
    qint64 lLongestStall = 0;
    QTimer lProbe;
    lProbe.setInterval(1);
    QObject::connect(&lProbe, &QTimer::timeout, [&] {
        if (lTick.isValid()) lLongestStall = std::max(lLongestStall, lTick.nsecsElapsed());
        lTick.start();
    });
    bool lEnded = false;
    QObject::connect(&lWindow, &TFormSurvey::surveyEnded, [&] { lEnded = true; });
    SetRange(lNumber);
    const auto lBegin = TClock::now();
    lProbe.start();
    lStart->click();
    while (!lEnded) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    lProbe.stop();
    // The window has taken in the end; now every picture is drawn.
    for (size_t i = 0; i < kChartKeys.size(); ++i) {
        QWidget* lView = lWindow.Charts().View(i);
        lView->resize(1200, 800);
        (void)lView->grab();
    }
    const int64_t lDrawnNs = NowNs();
    const double lSurveySeconds = std::chrono::duration<double>(TClock::now() - lBegin).count();
    std::printf("rows: %llu in %.2f s\n", static_cast<unsigned long long>(lWindow.Sink()->Rows()), lSurveySeconds);
    if (lWindow.Sink()->Rows() == 0) {
        std::printf("the survey gave no rows: %s\n",
                    qPrintable(lWindow.StatusText()));
        return 1;
    }
    std::printf("longest event-loop stall during the survey: %.1f ms\n", static_cast<double>(lLongestStall) / 1e6);
    std::printf("end of the survey to all %zu pictures drawn: %.1f ms\n", kChartKeys.size(),
                static_cast<double>(lDrawnNs - gSurveyReturnedNs.load()) / 1e6);
    std::printf("peak RSS: %ld MiB\n", PeakRssMiB());

    // Every row as CSV, streamed to a file in the temporary directory.
    {
        const std::string lCsv = (std::filesystem::temp_directory_path() / "quillomar-bench-rows.csv").string();
        lWindow.SetSaveFileChooser([&](const QString&, const QString&, const QString&) {
            return QString::fromStdString(lCsv);
        });
        bool lWritten = false;
        const auto lConnection = QObject::connect(&lWindow, &TFormSurvey::csvExportEnded, [&] { lWritten = true; });
        const auto lCsvBegin = TClock::now();
        lWindow.findChild<QAction*>(QStringLiteral("actCsvAll"))->trigger();
        while (!lWritten) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double lSeconds = std::chrono::duration<double>(TClock::now() - lCsvBegin).count();
        std::error_code lError;
        const auto lBytes = std::filesystem::file_size(lCsv, lError);
        std::printf("every row as CSV: %llu bytes in %.2f s (%.1f million rows a second)\n",
                    static_cast<unsigned long long>(lError ? 0 : lBytes), lSeconds,
                    static_cast<double>(lWindow.Sink()->Rows()) / lSeconds / 1e6);
        std::filesystem::remove(lCsv, lError);
        QObject::disconnect(lConnection);
    }

    // 2. Stop: from the click to the worker's end, at points through the
    // survey: shares of its work as its status reports them (made-up rows:
    // of the rows), and once while it counts the primes.
    const std::vector<double> lPoints =
        lSynthetic ? std::vector<double>{0.5} : std::vector<double>{-1, 0.15, 0.30, 0.45, 0.60, 0.75, 0.95};
    int lEndedCount = 0;
    QObject::connect(&lWindow, &TFormSurvey::surveyEnded, [&] { ++lEndedCount; });
    for (const double lPoint : lPoints) {
        SetRange(lNumber);
        const int lEndedBefore = lEndedCount;
        lStart->click();
        const auto lStarted = TClock::now();
        const TSurveyProgress& p = lWindow.Progress();
        auto Share = [&] {
            if (p.HasStatus.load()) return p.Fraction.load();
            const uint64_t lTotal = p.Total.load();
            return lTotal > 0 ? static_cast<double>(p.Done.load()) / static_cast<double>(lTotal) : 0.0;
        };
        auto Reached = [&] {
            if (lPoint < 0) return TClock::now() - lStarted > std::chrono::milliseconds(100);
            return Share() >= lPoint;
        };
        while (!Reached() && lWindow.WorkerRunning()) QApplication::processEvents(QEventLoop::AllEvents, 5);
        const double lShareAtStop = Share();
        const int lPhase = p.Phase.load();
        const auto lStopAt = TClock::now();
        lStop->click();
        while (lWindow.WorkerRunning()) {
        }
        const double lStopMs = std::chrono::duration<double, std::milli>(TClock::now() - lStopAt).count();
        while (lEndedCount == lEndedBefore) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        static const char* const kPhases[] = {"counting", "balance steps", "join", "rows", "done"};
        std::printf("Stop to the worker's end, %s (%.1f %% of the work, %.1f s in): %.2f ms; %llu rows kept\n",
                    lPhase >= 0 && lPhase < 5 ? kPhases[lPhase] : "rows", lShareAtStop * 100,
                    std::chrono::duration<double>(lStopAt - lStarted).count(), lStopMs,
                    static_cast<unsigned long long>(lWindow.LastSummary().Count));
    }
    std::printf("peak RSS at the end: %ld MiB\n", PeakRssMiB());
    return 0;
}
