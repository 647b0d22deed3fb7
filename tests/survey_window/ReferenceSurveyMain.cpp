// quillomar-survey with the plain reference survey in place of the library.
#include "ReferenceSurvey.h"
#include "SurveyMain.h"

int main(int argc, char** argv) {
    return quillomar::surveywin::SurveyMain(argc, argv, quillomar::test::ReferenceSurvey);
}
