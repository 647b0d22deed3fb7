// The program start of quillomar-survey: the window, or with --export the
// charts drawn into a directory without one.
#pragma once

#include <string>

#include "Range.h"
#include "SurveyRunner.h"

namespace quillomar::surveywin {

// The size of an exported chart when no window decides it.
inline constexpr int kExportWidth = 1200;
inline constexpr int kExportHeight = 800;

// Runs the survey of aRange and writes <key>.png and <key>.svg for every
// chart into aDirectory (made when missing). Needs a QApplication. Throws
// ESurveyFileError or the survey's error.
void ExportCharts(const TSurveyFunction& aSurvey, const TRangeSpec& aRange, int aPatternRows,
                  const std::string& aDirectory);

// Exit status: 0, 1 for an error, 2 for a command line that does not parse.
int SurveyMain(int aArgc, char** aArgv, const TSurveyFunction& aSurvey);

}  // namespace quillomar::surveywin
