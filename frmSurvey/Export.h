// Pictures of a view as PNG and SVG files, and rows as CSV.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <vector>

#include "Survey.h"

namespace quillomar::surveywin {

// The view as it is drawn, at its size.
QByteArray PngOf(QWidget* aView);
QByteArray SvgOf(QWidget* aView, const QString& aTitle);
// Writes the picture to aPath beside it and renames it into place
// (EFileError naming the file).
void ExportPng(QWidget* aView, const QString& aPath);
void ExportSvg(QWidget* aView, const QString& aPath, const QString& aTitle);

// The rows in the survey's CSV format (survey/Csv.h).
std::string CsvOf(const std::vector<survey::TRow>& aRows);

}  // namespace quillomar::surveywin
