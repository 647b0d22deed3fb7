/*
 * Starts the survey program. It parses the command line, prints help or the version on stdout, and
 * then either exports the charts without a window or opens the window. ExportCharts makes the
 * folder if needed, runs the survey on the calling thread with a stop token that is never
 * triggered, then draws each chart key to a PNG and an SVG. The window path blocks the stop
 * signals before QApplication exists and turns a stop signal into a queued close-and-exit on the
 * GUI thread.
 */
#include "SurveyMain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Captions.h"
#include "Charts.h"
#include "Errors.h"
#include "Escape.h"
#include "Export.h"
#include "Files.h"
#include "Numbers.h"
#include "Language.h"
#include "StopSignals.h"
#include "Version.h"
#include "frmSurvey.h"

namespace quillomar::surveywin {

namespace {

// A message on standard error whole, NULs and all.
void PutError(const std::string& aText) { std::fwrite(aText.data(), 1, aText.size(), stderr); }

}  // namespace

void ExportCharts(const TSurveyFunction& aSurvey, const TRangeSpec& aRange, const TExportOptions& aOptions,
                  const std::string& aDirectory) {
    // A failure with EEXIST is accepted; the stat below still checks that the path is a directory.
    const bool lMade = ::mkdir(aDirectory.c_str(), 0755) == 0;
    if (!lMade && errno != EEXIST) throw ESurveyFileError(aDirectory, "The directory could not be made.");
    // A survey that is refused or fails leaves no folder it made behind
    // (rmdir takes only an empty one).
    struct TMadeFolder {
        // A reference to aDirectory, which outlives lFolder.
        const std::string& Path;
        bool Made;
        bool Kept = false;
        // Only a folder this call made, and only when the survey did not succeed; rmdir fails on a
        // folder that has files, so such a folder stays.
        ~TMadeFolder() {
            if (Made && !Kept) ::rmdir(Path.c_str());
        }
    } lFolder{aDirectory, lMade};
    struct stat lStat {};
    if (::stat(aDirectory.c_str(), &lStat) != 0 || !S_ISDIR(lStat.st_mode)) {
        throw ESurveyFileError(aDirectory, "Not a directory.");
    }
    TSurveySink lSink(aOptions.PatternRows);
    TSurveyProgress lProgress;
    // The default stop token never requests a stop, and no checkpoint directory is passed, so no
    // checkpoint file is made.
    const TSurveyOutcome lOutcome = RunSurvey(aSurvey, aRange, lSink, lProgress, {});
    if (lOutcome.Failed) throw Exception(lOutcome.Error);
    // From here on, a failure while drawing leaves the folder and any files in it.
    lFolder.Kept = true;

    // An unshown parent widget for the charts, which are only drawn into files.
    QWidget lHolder;
    TSurveyCharts lCharts(&lHolder);
    lCharts.SetXAxis(aOptions.XAxis);
    lCharts.Update(lSink.Charts());
    lCharts.SetPattern(lSink.Pattern());
    const QString lRange = RangeCaption(aRange);
    const QDate lToday = QDate::currentDate();
    for (size_t i = 0; i < kChartKeys.size(); ++i) {
        const QString lBase = QString::fromStdString(aDirectory) + QLatin1Char('/') + QLatin1String(kChartKeys[i]);
        const QString lCaption = ExportCaption(lRange, lCharts.RowsPerPoint(i), lToday);
        ExportPng(lCharts, i, aOptions.Size, lCaption, lBase + QStringLiteral(".png"));
        // When index i has no chart, the SVG takes the pattern tab's caption as its title.
        ExportSvg(lCharts, i, aOptions.Size, lCaption, lCharts.Chart(i) ? lCharts.Chart(i)->title() : Captions::TabPattern(),
                  lBase + QStringLiteral(".svg"));
    }
}

int SurveyMain(int aArgc, char** aArgv, const TSurveyFunction& aSurvey) {
    TCommandLine lLine;
    try {
        lLine = ParseCommandLine(std::vector<std::string>(aArgv + 1, aArgv + aArgc));
    } catch (const EUsage& e) {
        // The message goes through Printable before it is written, followed by the usage text.
        PutError("quillomar-survey: " + Printable(e.what()) + "\n" + UsageText());
        return ExitStatusOf(e);
    }
    if (lLine.Help) {
        // A failed write or flush (for example, to a closed pipe) gives status 1, not 0.
        if (std::fputs(UsageText().c_str(), stdout) < 0 || std::fflush(stdout) != 0) return 1;
        return 0;
    }
    if (lLine.Version) {
        if (std::puts(VersionLine("quillomar-survey").c_str()) < 0 || std::fflush(stdout) != 0) return 1;
        return 0;
    }
    if (!lLine.ExportDirectory.empty()) {
        // No window: Qt's offscreen platform, whatever the environment says.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication lApplication(aArgc, aArgv);
        UseLanguage(SystemLanguage(), lApplication);
        try {
            ExportCharts(aSurvey, *lLine.Range, {lLine.PatternRows, QSize(lLine.Width, lLine.Height), lLine.XAxis},
                         lLine.ExportDirectory);
        } catch (const std::exception& e) {
            PutError("quillomar-survey: " + Printable(ErrorBoxText(MessageOf(e))) + "\n");
            return ExitStatusOf(e);
        }
        return 0;
    }
    // A QT_QPA_PLATFORM that is already set counts as a display, so a chosen platform such as
    // offscreen still starts the window.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fputs("quillomar-survey: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                   "Draw the charts without the window: quillomar-survey --count N --export DIR\n",
                   stderr);
        return 1;
    }
    // Before Qt starts threads: they all leave the stop signals pending for
    // the thread that takes them up.
    const TStopSignalBlock lBlock;
    QApplication lApplication(aArgc, aArgv);
    QApplication::setApplicationVersion(QString::fromUtf8(kVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillomar-survey"));
    UseLanguage(SystemLanguage(), lApplication);
    TFormSurvey lWindow(aSurvey);
    if (lLine.Range) lWindow.SetRange(*lLine.Range);
    lWindow.SetPatternRows(lLine.PatternRows);
    lWindow.SetXAxis(lLine.XAxis);
    lWindow.SetExportSize(QSize(lLine.Width, lLine.Height));
    lWindow.show();
    // A stop signal closes every window as the user would (a survey under
    // way stops and saves its checkpoint, an export of the rows ends) and
    // ends the program with the signal's status.
    const TStopSignals lSignals(std::stop_source{}, [&lApplication](int aSignal) {
        QMetaObject::invokeMethod(
            &lApplication,
            [aSignal] {
                QApplication::closeAllWindows();
                // StopStatus(aSignal) becomes the value QApplication::exec returns, and so the
                // program's exit status.
                QCoreApplication::exit(StopStatus(aSignal));
            },
            Qt::QueuedConnection);
    });
    return QApplication::exec();
}

}  // namespace quillomar::surveywin
