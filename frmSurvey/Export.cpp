/*
 * Every picture goes through PaintChart, which draws one chart into any QPainter. The pattern is
 * drawn straight from its view; the others are drawn by building a fresh TSurveyCharts fed the
 * window's data, x axis and ranges, then rendering its view. PngOf and SvgOf run it into an image
 * or an SVG generator writing to a memory buffer, and the Export functions hand those bytes to
 * WriteFileSafely.
 */
#include "Export.h"

#include <QBuffer>
#include <QChart>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>
#include <algorithm>

#include "Captions.h"
#include "Charts.h"
#include "Csv.h"
#include "Files.h"
#include "Numbers.h"

namespace quillomar::surveywin {

namespace {

// Height in layout units kept below the picture for the caption line.
constexpr int kCaptionHeight = 30;

// Charts are laid out at about this width and scaled to the size asked
// for, so their texts keep their proportion in a large picture.
constexpr double kLayoutWidth = 1100;

void WriteBytes(const QByteArray& aBytes, const QString& aPath) {
    WriteFileSafely(aPath.toStdString(), std::string_view(aBytes.constData(), static_cast<size_t>(aBytes.size())));
}

}  // namespace

bool ParseExportSize(const QString& aText, QSize& aSize) {
    int lWidth = 0, lHeight = 0;
    if (!ParseSize(aText.toStdString(), lWidth, lHeight)) return false;
    aSize = QSize(lWidth, lHeight);
    return true;
}

// The test ignores case, so "chart.PNG" is kept as it is instead of becoming "chart.PNG.png".
QString WithSuffix(const QString& aPath, const QString& aSuffix) {
    return aPath.endsWith(aSuffix, Qt::CaseInsensitive) ? aPath : aPath + aSuffix;
}

QString RangeCaption(const TRangeSpec& aRange) {
    switch (aRange.Range.Kind) {
        case survey::TRange::TKind::Count: return Captions::RangeCount(aRange.Range.Count);
        case survey::TRange::TKind::Below: return Captions::RangeBelow(Integer(aRange.Range.Below));
        // List leaves the switch, so the caption is built from aRange.From.
        case survey::TRange::TKind::List: break;
    }
    return Captions::RangeList(QString::fromStdString(aRange.From));
}

QString ExportCaption(const QString& aRange, uint64_t aRowsPerPoint, const QDate& aDate) {
    const QString lDate = QLocale().toString(aDate, QStringLiteral("d MMMM yyyy"));
    // Rows per point of 0 means the chart shows the whole range, so the caption leaves the bucket
    // size out.
    return aRowsPerPoint == 0 ? Captions::ExportCaptionNoBucket(aRange, lDate)
                              : Captions::ExportCaption(aRange, aRowsPerPoint, lDate);
}

void PaintChart(const TSurveyCharts& aCharts, size_t aChart, QPainter& aPainter, QSize aSize, const QString& aCaption) {
    // Pictures up to kLayoutWidth wide are drawn at scale 1, and wider ones are laid out at 1100
    // and scaled. For 2200 by 1400 the scale is 2, the logical size 1100 by 700, and the picture
    // 1100 by 670 above the caption.
    const double lScale = std::max(1.0, aSize.width() / kLayoutWidth);
    const QSize lLogical(static_cast<int>(aSize.width() / lScale), static_cast<int>(aSize.height() / lScale));
    const QRect lPicture(0, 0, lLogical.width(), lLogical.height() - kCaptionHeight);
    aPainter.save();
    // The fill comes before scaling, so it covers all of aSize in device pixels.
    aPainter.fillRect(QRect(QPoint(0, 0), aSize), Qt::white);
    aPainter.scale(lScale, lScale);
    aPainter.setRenderHint(QPainter::Antialiasing);
    aPainter.setRenderHint(QPainter::TextAntialiasing);
    if (aChart == kPatternChart) {
        TPatternCache lCache;
        const TPatternView* lView = aCharts.PatternView();
        PaintPattern(aPainter, lPicture, lView->Picture(), lView->Visible(), lCache);
    } else {
        // A copy of the chart at the size of the picture: the one on the
        // screen keeps its size.
        QWidget lHolder;
        // lHolder parents the copy's views, and they go with it at the end of this block.
        TSurveyCharts lCopy(&lHolder);
        lCopy.SetXAxis(aCharts.XAxis());
        // CopyRanges comes after Update, so the ranges Update sets are replaced by the window's.
        lCopy.Update(aCharts.Data());
        lCopy.CopyRanges(aCharts, aChart);
        TZoomChartView* lView = lCopy.ChartView(aChart);
        lView->resize(lPicture.size());
        // The view is rendered at the origin; the scale already applied maps its logical size onto
        // aSize.
        static_cast<QWidget*>(lView)->render(&aPainter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    }
    QFont lFont = aPainter.font();
    // The caption uses 95% of the painter's font, sits 12 units in from each side, and starts 2
    // below the picture.
    lFont.setPointSizeF(lFont.pointSizeF() * 0.95);
    aPainter.setFont(lFont);
    aPainter.setPen(QColor(60, 60, 60));
    aPainter.drawText(QRect(12, lPicture.bottom() + 2, lLogical.width() - 24, kCaptionHeight - 4),
                      Qt::AlignLeft | Qt::AlignVCenter, aCaption);
    aPainter.restore();
}

QByteArray PngOf(const TSurveyCharts& aCharts, size_t aChart, QSize aSize, const QString& aCaption) {
    // Filled white, so anything the chart leaves unpainted comes out white and not transparent.
    QImage lImage(aSize, QImage::Format_ARGB32_Premultiplied);
    lImage.fill(Qt::white);
    {
        QPainter lPainter(&lImage);
        PaintChart(aCharts, aChart, lPainter, aSize, aCaption);
    }
    QByteArray lBytes;
    QBuffer lBuffer(&lBytes);
    lBuffer.open(QIODevice::WriteOnly);
    lImage.save(&lBuffer, "PNG");
    return lBytes;
}

QByteArray SvgOf(const TSurveyCharts& aCharts, size_t aChart, QSize aSize, const QString& aCaption,
                 const QString& aTitle) {
    QByteArray lBytes;
    QBuffer lBuffer(&lBytes);
    lBuffer.open(QIODevice::WriteOnly);
    QSvgGenerator lGenerator;
    lGenerator.setOutputDevice(&lBuffer);
    lGenerator.setSize(aSize);
    // The view box equals the size, so one SVG unit is one pixel of aSize.
    lGenerator.setViewBox(QRect(QPoint(0, 0), aSize));
    lGenerator.setTitle(aTitle);
    lGenerator.setDescription(aCaption);
    {
        // The generator finishes its output when this painter ends at the close of the block, so
        // lBytes is read only after that.
        QPainter lPainter(&lGenerator);
        PaintChart(aCharts, aChart, lPainter, aSize, aCaption);
    }
    return lBytes;
}

void ExportPng(const TSurveyCharts& aCharts, size_t aChart, QSize aSize, const QString& aCaption, const QString& aPath) {
    WriteBytes(PngOf(aCharts, aChart, aSize, aCaption), aPath);
}

void ExportSvg(const TSurveyCharts& aCharts, size_t aChart, QSize aSize, const QString& aCaption,
               const QString& aTitle, const QString& aPath) {
    WriteBytes(SvgOf(aCharts, aChart, aSize, aCaption, aTitle), aPath);
}

std::string CsvOf(const std::vector<survey::TRow>& aRows) {
    // The header comes first, then one CsvRow per row; an empty vector yields only the header.
    std::string lText(survey::kCsvHeader);
    for (const survey::TRow& r : aRows) lText += survey::CsvRow(r);
    return lText;
}

}  // namespace quillomar::surveywin
