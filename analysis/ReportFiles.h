// The report files: which files there are, their names and header lines,
// the lines a balance step appends to them and in which order, the line
// layouts of the balance records, and the one operation that appends a
// line. The analysis writes by these tables; the tests and the benchmarks
// read them instead of keeping copies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "TextFile.h"

namespace quillomar {

inline constexpr std::string_view kShortHeader = "Liczba pierwsza|Suma|Równowag";
inline constexpr std::string_view kLongHeader = "Liczba pierwsza|Suma|Równowag|Ciągi";
inline constexpr std::string_view kFlowHeader = "Liczba pierwsza|Suma|Równowag|Flow";

enum class TReportFileId { ShortPrimes, LongPrimes, Flow, PureFlow, FlowReverse, FlowUp, FlowDown, Odds };

struct TReportFileInfo {
    TReportFileId Id;
    const char* Name;
    std::string_view Header;  // empty: the file has none
};

// The eight report files in the order of their creation. All but Odds.txt
// are closed once their header is written; Odds.txt stays open for writing.
inline constexpr TReportFileInfo kReportFiles[] = {
    {TReportFileId::ShortPrimes, "ShortPrimes.txt", kShortHeader},
    {TReportFileId::LongPrimes, "LongPrimes.txt", kLongHeader},
    {TReportFileId::Flow, "FlowPrimes.txt", kFlowHeader},
    {TReportFileId::PureFlow, "FlowPurePrimes.txt", {}},
    {TReportFileId::FlowReverse, "FlowReversePrimes.txt", kFlowHeader},
    {TReportFileId::FlowUp, "FlowUpPrimes.txt", kFlowHeader},
    {TReportFileId::FlowDown, "FlowDownPrimes.txt", kFlowHeader},
    {TReportFileId::Odds, "Odds.txt", {}},
};
inline constexpr size_t kReportFileCount = sizeof kReportFiles / sizeof kReportFiles[0];

// The lines of a balance step (values of the balance record, BalanceStep.h).
enum class TStepLine {
    Short,               // the short record
    LongUpper,           // the long record with the upper-pan list
    ContinuationLower,   // a continuation line with the lower-pan list
    LongFlowSign,        // the long record with the flow sign
    ContinuationFlow,    // a continuation line with the flow
    LongReverseSign,     // the long record with the reversed flow sign
    ContinuationReverse, // a continuation line with the reversed flow
    PureFlow,            // the reversed flow alone
};

struct TStepAppend {
    // FlowUp stands for FlowUpPrimes.txt or FlowDownPrimes.txt: the pan of
    // the step's last placement (its flow's last sign) picks the file.
    TReportFileId File;
    TStepLine Line;
};

// The ten appends of a balance step, in order. FlowPurePrimes.txt comes
// last: a step that fails earlier leaves no line there, and the repeated
// step writes the one line of its prime, so line k of FlowPurePrimes.txt
// stays the pure flow of the prime at index k + 1 (the sibling search
// relies on it). The order is the contract of a resumed step: the lines a
// failed step appended before the failing one appear twice.
inline constexpr TStepAppend kStepAppends[] = {
    {TReportFileId::ShortPrimes, TStepLine::Short},
    {TReportFileId::LongPrimes, TStepLine::LongUpper},
    {TReportFileId::LongPrimes, TStepLine::ContinuationLower},
    {TReportFileId::Flow, TStepLine::LongFlowSign},
    {TReportFileId::FlowUp, TStepLine::LongFlowSign},
    {TReportFileId::FlowReverse, TStepLine::LongReverseSign},
    {TReportFileId::Flow, TStepLine::ContinuationFlow},
    {TReportFileId::FlowUp, TStepLine::ContinuationFlow},
    {TReportFileId::FlowReverse, TStepLine::ContinuationReverse},
    {TReportFileId::PureFlow, TStepLine::PureFlow},
};

// The name of a report file.
constexpr const char* ReportFileName(TReportFileId aId) {
    for (const TReportFileInfo& lInfo : kReportFiles) {
        if (lInfo.Id == aId) return lInfo.Name;
    }
    return "";
}

// The file of an append of a step whose flow ends with aLastSign.
constexpr TReportFileId StepAppendFile(const TStepAppend& aAppend, char aLastSign) {
    if (aAppend.File == TReportFileId::FlowUp && aLastSign == 'v') return TReportFileId::FlowDown;
    return aAppend.File;
}

// 29 blanks and a bar: the start of a continuation line ("%29s|%s").
inline constexpr std::string_view kContinuation = "                             |";

// The short record "%15d|%4d|%8d" of (prime, difference, equals).
std::string ShortRecord(int64_t aPrime, int64_t aDifference, int64_t aEquals);

// Appends aValue as one line to aFile: open for appending (an open variable
// is closed first), write, close. When it returns the line is on disk.
void WriteToFile(TTextFile& aFile, std::string_view aValue);

// The same for a line made of two parts, written in one piece.
void WriteToFile(TTextFile& aFile, std::string_view aHead, std::string_view aTail);

}  // namespace quillomar
