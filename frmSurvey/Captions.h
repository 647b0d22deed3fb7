// Every text the survey window shows, in one place. Captions are Polish, like
// the main window's.
#pragma once

#include <QColor>
#include <QString>

namespace quillomar::surveywin::Captions {

inline QString WindowTitle() { return QStringLiteral("Quillomar – przegląd"); }
inline QString Count() { return QStringLiteral("Pierwsze"); }
inline QString CountUnit() { return QStringLiteral("liczb pierwszych"); }
inline QString Below() { return QStringLiteral("Liczby pierwsze poniżej"); }
inline QString Folder() { return QStringLiteral("primes.txt z folderu"); }
inline QString ChooseFolder() { return QStringLiteral("Wybierz…"); }
inline QString PatternRows() { return QStringLiteral("Wzór: pierwsze K ="); }
inline QString Start() { return QStringLiteral("Start"); }
inline QString Stop() { return QStringLiteral("Stop"); }

inline QString TabDifferences() { return QStringLiteral("Różnice"); }
inline QString TabEquals() { return QStringLiteral("Równowagi"); }
inline QString TabSiblings() { return QStringLiteral("Rodzeństwo"); }
inline QString TabOptimum() { return QStringLiteral("Optimum"); }
inline QString TabPattern() { return QStringLiteral("Wzór"); }
inline QString TabRows() { return QStringLiteral("Wiersze"); }

inline QString ExportPng() { return QStringLiteral("Eksport PNG…"); }
inline QString ExportSvg() { return QStringLiteral("Eksport SVG…"); }
inline QString ResetZoom() { return QStringLiteral("Cały wykres"); }
inline QString ZoomHint() {
    return QStringLiteral("Powiększ: zaznacz obszar myszą · cały wykres: prawy przycisk, dwuklik lub Esc");
}

inline QString TitleDifferences() { return QStringLiteral("Udział każdej różnicy w przedziałach kolejnych liczb"); }
inline QString TitleEquals() { return QStringLiteral("Liczba równowag w przedziale: minimum, średnia, maksimum"); }
inline QString TitleSiblings() {
    return QStringLiteral("Liczba rodzeństwa w przedziale: średnia i maksimum (skala logarytmiczna, zera pominięte)");
}
inline QString TitleOptimum() {
    return QStringLiteral("Udział liczb, przy których reguła zachłanna chybia optimum (narastająco)");
}
inline QString TitleNoOptimum() {
    return QStringLiteral("Optimum liczone tylko dla kolejnych pierwszych liczb pierwszych");
}
inline QString PatternTitle(int aRows) {
    return QStringLiteral("Przepływy czyste pierwszych %1 liczb (wiersz: liczba, kolumna: indeks od 2)").arg(aRows);
}
inline QString PatternTitleEmpty() { return QStringLiteral("Przepływy czyste: brak wierszy"); }
inline QString PatternUp() { return QStringLiteral("^ szalka górna"); }
inline QString PatternDown() { return QStringLiteral("v szalka dolna"); }
inline QColor UpColour() { return QColor(31, 90, 180); }
inline QColor DownColour() { return QColor(245, 140, 20); }

inline QString AxisPrime() { return QStringLiteral("Liczba pierwsza"); }
inline QString AxisIndex() { return QStringLiteral("Indeks"); }
inline QString AxisShare() { return QStringLiteral("Udział"); }
inline QString AxisEquals() { return QStringLiteral("Równowagi"); }
inline QString AxisSiblings() { return QStringLiteral("Rodzeństwo"); }
inline QString SeriesMin() { return QStringLiteral("minimum"); }
inline QString SeriesMean() { return QStringLiteral("średnia"); }
inline QString SeriesMax() { return QStringLiteral("maksimum"); }
inline QString SeriesMisses() { return QStringLiteral("chybione optimum"); }
inline QString SeriesDifference(const QString& aValue) { return QStringLiteral("różnica %1").arg(aValue); }

inline QString ColumnIndex() { return QStringLiteral("Indeks"); }
inline QString ColumnPrime() { return QStringLiteral("Liczba pierwsza"); }
inline QString ColumnDifference() { return QStringLiteral("Różnica"); }
inline QString ColumnEquals() { return QStringLiteral("Równowagi"); }
inline QString ColumnTwo() { return QStringLiteral("Dwójka"); }
inline QString ColumnSiblings() { return QStringLiteral("Rodzeństwo"); }
inline QString ColumnOptimum() { return QStringLiteral("Optimum"); }
inline QString Jump() { return QStringLiteral("Skocz do liczby"); }
inline QString JumpButton() { return QStringLiteral("Skocz"); }
inline QString ExportCsv() { return QStringLiteral("Eksport CSV…"); }
inline QString Page(quint64 aFirst, quint64 aLast, quint64 aAll) {
    return aAll == 0 ? QStringLiteral("Brak wierszy")
                     : QStringLiteral("Wiersze %L1–%L2 z %L3").arg(aFirst).arg(aLast).arg(aAll);
}
inline QString NotFound(const QString& aPrime) { return QStringLiteral("Nie ma liczby %1 w wierszach.").arg(aPrime); }

inline QString Idle() { return QStringLiteral("Wybierz zakres i naciśnij Start."); }
inline QString Loading() { return QStringLiteral("Wczytuję…"); }
inline QString Running() { return QStringLiteral("Przegląd trwa…"); }
inline QString Stopping() { return QStringLiteral("Zatrzymuję…"); }
// The survey reports its work in units of its own (the balance steps, the
// sibling sweep and the rows each count), not in primes: the line shows the
// share of the work done; the primes come with the end.
inline QString Progress(double aShare, const QString& aLeft) {
    return QStringLiteral("%L1 % pracy · zostało %2").arg(aShare * 100, 0, 'f', 1).arg(aLeft);
}
inline QString ProgressEnded(quint64 aRows, quint64 aTotal) {
    return QStringLiteral("%L1 z %L2 liczb pierwszych").arg(aRows).arg(aTotal);
}
inline QString Done(quint64 aRows, double aSeconds) {
    return QStringLiteral("Gotowe: %L1 wierszy w %L2 s.").arg(aRows).arg(aSeconds, 0, 'f', 2);
}
// The summary's extremes: largest |difference|, equals count and sibling
// count, each with the first prime reaching it, and the misses of the optimum.
inline QString Extremes(qint64 aGap, qint64 aGapPrime, quint64 aEquals, qint64 aEqualsPrime, quint64 aSiblings,
                        qint64 aSiblingsPrime) {
    return QStringLiteral(" Największa |różnica| %1 (%2) · najwięcej równowag %3 (%4) · najwięcej rodzeństwa %5 (%6)")
        .arg(aGap)
        .arg(aGapPrime)
        .arg(aEquals)
        .arg(aEqualsPrime)
        .arg(aSiblings)
        .arg(aSiblingsPrime);
}
inline QString AboveOptimum(quint64 aRows) { return QStringLiteral(" · chybione optimum: %L1").arg(aRows); }
inline QString Stopped(quint64 aRows, quint64 aTotal) {
    return QStringLiteral("Zatrzymano: %L1 wierszy z %L2.").arg(aRows).arg(aTotal);
}
inline QString Error(const QString& aMessage) { return QStringLiteral("Błąd: %1").arg(aMessage); }
inline QString NoFolder() { return QStringLiteral("Wybierz folder z plikiem primes.txt."); }
inline QString Saved(const QString& aPath) { return QStringLiteral("Zapisano %1").arg(aPath); }

}  // namespace quillomar::surveywin::Captions
