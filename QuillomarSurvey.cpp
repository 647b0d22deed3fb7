// The program start of quillomar-survey, with the survey library: the
// descriptors 0-2 and the signals set up as every program does first.
#include "ProcessStart.h"
#include "SurveyMain.h"

int main(int argc, char** argv) {
    if (!quillomar::PrepareProcess()) return 1;
    return quillomar::surveywin::SurveyMain(argc, argv, quillomar::surveywin::LibrarySurvey());
}
