/*
 * Range loading rewraps the survey's read and parse errors as ESurveyFileError prefixed with the
 * file, and whole-file writes go through one TReplacingFile.
 */
#include "Files.h"

#include "ReplacingFile.h"

namespace quillomar::surveywin {

ESurveyFileError::ESurveyFileError(const std::string& aPath, const std::string& aMessage)
    : Exception(aPath + ": " + aMessage, TErrorKind::File) {}

survey::TRange LoadRange(const TRangeSpec& aSpec, std::stop_token aStop) {
    try {
        // Only EInOutError and EConvertError are rewrapped; other exceptions pass through
        // unchanged.
        return survey::ResolveRange(aSpec, std::move(aStop));
    } catch (const EInOutError& e) {
        throw ESurveyFileError(aSpec.From, ErrorBoxText(MessageOf(e)));
    } catch (const EConvertError& e) {
        throw ESurveyFileError(aSpec.From, ErrorBoxText(MessageOf(e)));
    }
}

void WriteFileSafely(const std::string& aPath, std::string_view aBytes) {
    TReplacingFile lFile(aPath);
    lFile.Write(aBytes);
    // Commit is reached only after the whole Write succeeded.
    lFile.Commit();
}

}  // namespace quillomar::surveywin
