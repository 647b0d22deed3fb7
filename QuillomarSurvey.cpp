// The program start of quillomar-survey, with the survey library.
#include "SurveyMain.h"

int main(int argc, char** argv) {
    return quillomar::surveywin::SurveyMain(argc, argv, quillomar::surveywin::LibrarySurvey());
}
