#include "Range.h"

#include <set>

namespace quillomar::surveywin {

std::string UsageText() {
    return "usage: quillomar-survey [--count N | --below X | --from FILE] [OPTIONS] [--pattern K] [--export DIR]\n" +
           survey::SurveyOptionsUsage() +
           "  --pattern K                   rows of the pattern picture, 0 to 4000 (500)\n"
           "  --export DIR                  draw every chart into DIR as PNG and SVG, without a window, and end\n"
           "                                (needs one of --count, --below, --from)\n";
}

TCommandLine ParseCommandLine(const std::vector<std::string>& aArguments) {
    TCommandLine lLine;
    TRangeSpec lSurvey;
    bool lSurveyGiven = false;
    std::set<std::string> lGiven;
    for (size_t i = 0; i < aArguments.size(); ++i) {
        const std::string& lOption = aArguments[i];
        const survey::TSurveyOption* lSurveyOption = survey::FindSurveyOption(lOption);
        if (!lSurveyOption && lOption != "--export" && lOption != "--pattern") {
            throw EUsageError("unknown argument \"" + lOption + "\"");
        }
        if (i + 1 >= aArguments.size()) throw EUsageError(lOption + " needs a value");
        if (!lGiven.insert(lOption).second) throw EUsageError(lOption + " given twice");
        const std::string& lValue = aArguments[++i];
        if (lSurveyOption) {
            survey::ApplySurveyOption(lSurvey, *lSurveyOption, lValue);
            lSurveyGiven = true;
        } else if (lOption == "--export") {
            if (lValue.empty()) throw EUsageError("--export needs a directory");
            lLine.ExportDirectory = lValue;
        } else {
            lLine.PatternRows = static_cast<int>(survey::ParseWholeNumber(lValue, "K", 0, kMaxPatternRows));
        }
    }
    // Without --export the window may open with no range given.
    survey::CheckSurveyOptions(lSurvey, lLine.ExportDirectory.empty());
    if (lSurveyGiven) lLine.Range = lSurvey;
    return lLine;
}

}  // namespace quillomar::surveywin
