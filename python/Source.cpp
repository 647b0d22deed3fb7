/*
 * Fills a TSource's range from survey options and, when a list range names a file, leaves reading
 * that file to Load, which the counting thread calls.
 */
#include "Source.h"

#include "Errors.h"
#include "NumberList.h"

namespace quillomar::python {

void TSource::Load(std::stop_token aStop) {
    if (Path.empty()) return;
    try {
        Range.List = LoadNumberList(Path, std::move(aStop));
    } catch (const EInOutError& e) {
        // Read errors keep the loader's code, and conversion errors get code 0, which EListFile
        // turns into a data error rather than a file error.
        throw EListFile(e.ErrorCode(), ErrorBoxText(e.Message()), Path);
    } catch (const EConvertError& e) {
        throw EListFile(0, ErrorBoxText(e.Message()), Path);
    }
    // With Path cleared, a later Load returns at once, so the file is read only once.
    Path.clear();
}

void TSource::Option(std::string_view aFlag, std::string_view aValue) {
    const survey::TSurveyOption* lOption = survey::FindSurveyOption(aFlag);
    if (!lOption) throw std::logic_error("no survey option " + std::string(aFlag));
    survey::ApplySurveyOption(Options, *lOption, aValue);
    // Applying an option rebuilds Range from Options.Range, so the values already in Range.List
    // are moved aside and put back.
    std::vector<int32_t> lList = std::move(Range.List);
    Range = Options.Range;
    Range.List = std::move(lList);
    Range.At = Options.At;
    if (Options.Range.Kind == survey::TRange::TKind::List && !Options.From.empty()) {
        Path = Options.From;
        Range.Name = Options.From;
    }
}

void TSource::SetList(std::vector<int32_t> aValues) {
    ++Options.RangesGiven;
    Options.Range.Kind = Range.Kind = survey::TRange::TKind::List;
    Range.List = std::move(aValues);
}

}  // namespace quillomar::python
