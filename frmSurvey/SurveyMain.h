// The program start of quillomar-survey: the window, or with --export the
// charts drawn into a directory without one.
#pragma once

#include <QSize>
#include <string>

#include "Range.h"
#include "SurveyRunner.h"

namespace quillomar::surveywin {

// What a headless export draws.
struct TExportOptions {
    int PatternRows = kDefaultPatternRows;
    QSize Size{kDefaultExportWidth, kDefaultExportHeight};
    TXAxis XAxis = TXAxis::Prime;
};

// Runs the survey of aRange and writes <key>.png and <key>.svg for every
// chart into aDirectory (made when missing), in the language installed.
// Needs a QApplication. Throws ESurveyFileError or the survey's error.
void ExportCharts(const TSurveyFunction& aSurvey, const TRangeSpec& aRange, const TExportOptions& aOptions,
                  const std::string& aDirectory);

// Exit status: 0, 1 for an error, 2 for a command line that does not parse.
int SurveyMain(int aArgc, char** aArgv, const TSurveyFunction& aSurvey);

}  // namespace quillomar::surveywin
