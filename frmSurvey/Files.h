// The files the survey window reads and writes on a user's word: the list of
// a survey and the exported pictures and rows. A list's errors are
// ESurveyFileError, whose message names the file; a written file's errors
// are EFileError ("Cannot write FILE: ...").
#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "Errors.h"
#include "Range.h"

namespace quillomar::surveywin {

class ESurveyFileError : public Exception {
public:
    ESurveyFileError(const std::string& aPath, const std::string& aMessage);
};

// The range to survey, a --from list read by the survey's rules with its
// messages, named after the file (ESurveyFileError). A stop request ends
// the reading early.
survey::TRange LoadRange(const TRangeSpec& aSpec, std::stop_token aStop = {});

// Writes aBytes to aPath beside it and renames them into place: never
// through a link, never into anything but a regular file, and the file
// keeps what it held when the writing fails (TReplacingFile).
void WriteFileSafely(const std::string& aPath, std::string_view aBytes);

}  // namespace quillomar::surveywin
