// The files the survey window reads and writes on a user's word: the list of
// a chosen folder and the exported pictures and rows. Errors are
// ESurveyFileError, whose message names the file.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillomar::surveywin {

class ESurveyFileError : public std::runtime_error {
public:
    ESurveyFileError(const std::string& aPath, const std::string& aMessage);
};

// The message for a failed file operation's errno, as the error box gives it.
std::string ErrnoMessage(int aErrno);

// The largest list file read: its numbers are held in memory.
inline constexpr uint64_t kMaxListFileBytes = 256ull << 20;

// The numbers of aFile, read by the analysis' loader with its messages. A
// file that is not a regular one (a pipe, a device) or is larger than
// kMaxListFileBytes is refused before it is opened for reading.
std::vector<int32_t> LoadList(const std::string& aFile);

// Writes aBytes to aPath: never through a link, never into anything but a
// regular file, replacing what it held.
void WriteFileSafely(const std::string& aPath, std::string_view aBytes);

}  // namespace quillomar::surveywin
