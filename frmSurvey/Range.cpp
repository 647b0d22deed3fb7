/*
 * Reads the survey window's command line. ParseCommandLine hands a table of its own options to the
 * shared survey parser; each handler writes into one TCommandLine, and help or version ends
 * parsing before the range is checked. ParseSize reads the export picture size for --size, and
 * UsageText assembles the help text around the shared survey options.
 */
#include "Range.h"


namespace quillomar::surveywin {

bool ParseSize(const std::string& aText, int& aWidth, int& aHeight) {
    // The sides and the sign between them, blanks allowed around it.
    size_t lAt = 0;
    // Only plain spaces count as blanks; tabs make the text fail.
    auto Blanks = [&] {
        while (lAt < aText.size() && aText[lAt] == ' ') ++lAt;
    };
    auto Side = [&](int& aSide) {
        const size_t lStart = lAt;
        while (lAt < aText.size() && aText[lAt] >= '0' && aText[lAt] <= '9' && lAt - lStart < 6) ++lAt;
        // "1600" passes; an empty side or "123456" fails before any range check.
        if (lAt == lStart || lAt - lStart > 5) return false;
        aSide = std::stoi(aText.substr(lStart, lAt - lStart));
        return aSide >= kMinExportSide && aSide <= kMaxExportSide;
    };
    int lWidth = 0, lHeight = 0;
    Blanks();
    if (!Side(lWidth)) return false;
    Blanks();
    // The two-byte multiplication sign is matched first, then a Latin x in either case; anything
    // else between the sides fails.
    if (aText.compare(lAt, 2, "\xC3\x97") == 0) lAt += 2;  // ×
    else if (lAt < aText.size() && (aText[lAt] == 'x' || aText[lAt] == 'X')) ++lAt;
    else return false;
    Blanks();
    if (!Side(lHeight)) return false;
    Blanks();
    // Trailing text other than blanks fails, so "1600x1000px" is rejected; the outputs change only
    // on success.
    if (lAt != aText.size()) return false;
    aWidth = lWidth;
    aHeight = lHeight;
    return true;
}

std::string UsageText() {
    return "usage: quillomar-survey [--count N | --below X | --from FILE] [OPTIONS] [--pattern K] [--axis AXIS]\n"
           "                        [--export DIR] [--size WxH]\n"
           "       quillomar-survey --help | --version\n" +
           survey::SurveyOptionsUsage() +
           "  --pattern K                   rows of the pattern picture, 0 to 4000 (500)\n"
           "  --axis AXIS                   x axis of the charts over the range: index, prime or log (prime)\n"
           "  --export DIR                  draw every chart into DIR as PNG and SVG, without a window, and end\n"
           "                                (needs one of --count, --below, --from)\n"
           "  --size WxH                    size of the exported pictures in pixels, 200 to 10000 a side\n"
           "                                (1600x1000)\n"
           "  --help                        print this text and end\n"
           "  --version                     print the version and end\n"
           "The window is in Polish, or in English when the system's language is English or none is set\n"
           "(the C locale).\n";
}

TCommandLine ParseCommandLine(const std::vector<std::string>& aArguments) {
    TCommandLine lLine;
    // Both --help and -h set the same flag.
    const auto lHelp = [&](std::string_view) { lLine.Help = true; };
    const survey::TOwnOption kOwn[] = {
        {"--help", false, lHelp},
        {"-h", false, lHelp},
        {"--version", false, [&](std::string_view) { lLine.Version = true; }},
        {"--export", true,
         [&](std::string_view aValue) {
             if (aValue.empty()) throw EUsage("--export needs a directory");
             lLine.ExportDirectory = aValue;
         }},
        {"--pattern", true,
         [&](std::string_view aValue) {
             // K must be a whole number from 0 to kMaxPatternRows; the shared parser's errors
             // apply.
             lLine.PatternRows = static_cast<int>(survey::ParseWholeNumber(aValue, "K", 0, kMaxPatternRows));
         }},
        {"--size", true,
         [&](std::string_view aValue) {
             if (!ParseSize(std::string(aValue), lLine.Width, lLine.Height)) {
                 throw EUsage("--size must be WIDTHxHEIGHT, each from 200 to 10000, not \"" + std::string(aValue) + "\"");
             }
         }},
        {"--axis", true,
         [&](std::string_view aValue) {
             if (aValue == "index") lLine.XAxis = TXAxis::Index;
             else if (aValue == "prime") lLine.XAxis = TXAxis::Prime;
             else if (aValue == "log") lLine.XAxis = TXAxis::LogPrime;
             else throw EUsage("--axis must be index, prime or log, not \"" + std::string(aValue) + "\"");
         }},
    };
    bool lSurveyGiven = false;
    const TRangeSpec lSurvey = survey::ParseSurveyArguments(aArguments, kOwn, lSurveyGiven);
    // Help and version return before the range check, so they need no --count, --below or --from.
    if (lLine.Help || lLine.Version) return lLine;
    // Without --export the window may open with no range given.
    survey::CheckSurveyOptions(lSurvey, lLine.ExportDirectory.empty());
    // Range is set only when a survey range was given on the line.
    if (lSurveyGiven) lLine.Range = lSurvey;
    return lLine;
}

}  // namespace quillomar::surveywin
