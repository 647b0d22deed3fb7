// Pictures as PNG and SVG files fit for a paper (a chosen size, a caption
// with the range, the primes per point and the date), and rows as CSV.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QSize>
#include <QString>
#include <string>
#include <vector>

#include "Range.h"
#include "Survey.h"

class QPainter;

namespace quillomar::surveywin {

class TSurveyCharts;

inline constexpr QSize kDefaultExportSize(kDefaultExportWidth, kDefaultExportHeight);

// See ParseSize.
bool ParseExportSize(const QString& aText, QSize& aSize);

// aPath, with aSuffix (".png") added when it does not end in it.
QString WithSuffix(const QString& aPath, const QString& aSuffix);

// The range as a caption names it: "the first 1 000 000 primes".
QString RangeCaption(const TRangeSpec& aRange);

// The caption under an exported chart: the range, the primes per point
// (none for a chart of the whole range at once) and the date.
QString ExportCaption(const QString& aRange, uint64_t aRowsPerPoint, const QDate& aDate);

// Chart aChart of aCharts as the window shows it (data, x axis, zoom),
// drawn at aSize pixels with aCaption under it.
void PaintChart(const TSurveyCharts& aCharts, size_t aChart, QPainter& aPainter, QSize aSize, const QString& aCaption);
QByteArray PngOf(const TSurveyCharts& aCharts, size_t aChart, QSize aSize, const QString& aCaption);
QByteArray SvgOf(const TSurveyCharts& aCharts, size_t aChart, QSize aSize, const QString& aCaption,
                 const QString& aTitle);
// Writes the picture to aPath beside it and renames it into place
// (EFileError naming the file).
void ExportPng(const TSurveyCharts& aCharts, size_t aChart, QSize aSize, const QString& aCaption, const QString& aPath);
void ExportSvg(const TSurveyCharts& aCharts, size_t aChart, QSize aSize, const QString& aCaption,
               const QString& aTitle, const QString& aPath);

// The rows in the survey's CSV format (survey/Csv.h).
std::string CsvOf(const std::vector<survey::TRow>& aRows);

}  // namespace quillomar::surveywin
