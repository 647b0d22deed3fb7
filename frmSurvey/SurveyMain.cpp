#include "SurveyMain.h"

#include <sys/stat.h>

#include <QApplication>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Charts.h"
#include "Errors.h"
#include "Escape.h"
#include "Export.h"
#include "Files.h"
#include "frmSurvey.h"

namespace quillomar::surveywin {

namespace {

// A message on standard error whole, NULs and all.
void PutError(const std::string& aText) { std::fwrite(aText.data(), 1, aText.size(), stderr); }

}  // namespace

void ExportCharts(const TSurveyFunction& aSurvey, const TRangeSpec& aRange, int aPatternRows,
                  const std::string& aDirectory) {
    if (::mkdir(aDirectory.c_str(), 0755) != 0 && errno != EEXIST) {
        throw ESurveyFileError(aDirectory, "The directory could not be made.");
    }
    struct stat lStat {};
    if (::stat(aDirectory.c_str(), &lStat) != 0 || !S_ISDIR(lStat.st_mode)) {
        throw ESurveyFileError(aDirectory, "Not a directory.");
    }
    TSurveySink lSink(aPatternRows);
    TSurveyProgress lProgress;
    const TSurveyOutcome lOutcome = RunSurvey(aSurvey, aRange, lSink, lProgress, {});
    if (lOutcome.Failed) throw Exception(lOutcome.Error);

    QWidget lHolder;
    TSurveyCharts lCharts(&lHolder);
    lCharts.Update(lSink.Charts());
    lCharts.SetPattern(*lSink.Pattern());
    for (size_t i = 0; i < kChartKeys.size(); ++i) {
        QWidget* lView = lCharts.View(i);
        lView->setParent(nullptr, Qt::Window);  // a top-level of its own size, on the offscreen platform
        lView->setAttribute(Qt::WA_DontShowOnScreen);
        lView->resize(kExportWidth, kExportHeight);
        lView->show();
        QApplication::processEvents();
        const QString lBase = QString::fromStdString(aDirectory) + QLatin1Char('/') + QLatin1String(kChartKeys[i]);
        ExportPng(lView, lBase + QStringLiteral(".png"));
        ExportSvg(lView, lBase + QStringLiteral(".svg"), QString::fromLatin1(kChartKeys[i]));
        lView->hide();
        lView->setParent(&lHolder);  // owned again, deleted with the holder
    }
}

int SurveyMain(int aArgc, char** aArgv, const TSurveyFunction& aSurvey) {
    TCommandLine lLine;
    try {
        lLine = ParseCommandLine(std::vector<std::string>(aArgv + 1, aArgv + aArgc));
    } catch (const EUsageError& e) {
        PutError("quillomar-survey: " + Printable(e.what()) + "\n" + UsageText());
        return 2;
    }
    if (!lLine.ExportDirectory.empty()) {
        // No window: Qt's offscreen platform, whatever the environment says.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication lApplication(aArgc, aArgv);
        try {
            ExportCharts(aSurvey, *lLine.Range, lLine.PatternRows, lLine.ExportDirectory);
        } catch (const std::exception& e) {
            PutError("quillomar-survey: " + Printable(ErrorBoxText(MessageOf(e))) + "\n");
            return 1;
        }
        return 0;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fputs("quillomar-survey: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                   "Draw the charts without the window: quillomar-survey --count N --export DIR\n",
                   stderr);
        return 1;
    }
    QApplication lApplication(aArgc, aArgv);
    QApplication::setApplicationVersion(QStringLiteral(QUILLOMAR_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("quillomar-survey"));
    TFormSurvey lWindow(aSurvey);
    if (lLine.Range) lWindow.SetRange(*lLine.Range);
    lWindow.SetPatternRows(lLine.PatternRows);
    lWindow.show();
    return QApplication::exec();
}

}  // namespace quillomar::surveywin
