#include "Export.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include "Csv.h"
#include "Files.h"

namespace quillomar::surveywin {

QByteArray PngOf(QWidget* aView) {
    QImage lImage(aView->size(), QImage::Format_ARGB32_Premultiplied);
    lImage.fill(Qt::white);
    {
        QPainter lPainter(&lImage);
        aView->render(&lPainter);
    }
    QByteArray lBytes;
    QBuffer lBuffer(&lBytes);
    lBuffer.open(QIODevice::WriteOnly);
    lImage.save(&lBuffer, "PNG");
    return lBytes;
}

QByteArray SvgOf(QWidget* aView, const QString& aTitle) {
    QByteArray lBytes;
    QBuffer lBuffer(&lBytes);
    lBuffer.open(QIODevice::WriteOnly);
    QSvgGenerator lGenerator;
    lGenerator.setOutputDevice(&lBuffer);
    lGenerator.setSize(aView->size());
    lGenerator.setViewBox(QRect(QPoint(0, 0), aView->size()));
    lGenerator.setTitle(aTitle);
    {
        QPainter lPainter(&lGenerator);
        aView->render(&lPainter);
    }
    return lBytes;
}

void ExportPng(QWidget* aView, const QString& aPath) {
    const QByteArray lBytes = PngOf(aView);
    WriteFileSafely(aPath.toStdString(), std::string_view(lBytes.constData(), static_cast<size_t>(lBytes.size())));
}

void ExportSvg(QWidget* aView, const QString& aPath, const QString& aTitle) {
    const QByteArray lBytes = SvgOf(aView, aTitle);
    WriteFileSafely(aPath.toStdString(), std::string_view(lBytes.constData(), static_cast<size_t>(lBytes.size())));
}

std::string CsvOf(const std::vector<survey::TRow>& aRows) {
    std::string lText(survey::kCsvHeader);
    for (const survey::TRow& r : aRows) lText += survey::CsvRow(r);
    return lText;
}

}  // namespace quillomar::surveywin
