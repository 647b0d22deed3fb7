// Where the values of a call come from: a survey range, with a list given
// either as values or as a file read as quillomar-cli survey --from reads it.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "Errors.h"
#include "Options.h"
#include "Survey.h"

namespace quillomar::python {

// A list file that could not be read: the loader's error code (as the
// error table gives it; 0 for a number that does not convert), its
// message as the command line shows it, and the file.
class EListFile : public Exception {
public:
    EListFile(int aCode, const std::string& aMessage, std::string aPath)
        : Exception(aMessage, aCode == 0 ? TErrorKind::Data : TErrorKind::File), fCode(aCode), fPath(std::move(aPath)) {}
    int Code() const noexcept { return fCode; }
    const std::string& Path() const noexcept { return fPath; }

private:
    int fCode;
    std::string fPath;
};

struct TSource {
    survey::TRange Range;
    // When not empty, Range.List is read from this file by Load.
    std::string Path;
    // What the options of the survey's table gave (Option), checked by Check.
    survey::TSurveyOptions Options;

    // The option aFlag of the survey's table with the text aValue, parsed
    // and refused as the command line does (survey::EUsage).
    void Option(std::string_view aFlag, std::string_view aValue);
    // The values as a list, of a range given by them.
    void SetList(std::vector<int32_t> aValues);
    // The options given, checked together as the command line checks them.
    void Check() const { survey::CheckSurveyOptions(Options); }

    // Reads the list file, if there is one, into Range.List and forgets
    // Path; EListFile when it cannot be read. A stop ends the reading early.
    void Load(std::stop_token aStop);
};

}  // namespace quillomar::python
