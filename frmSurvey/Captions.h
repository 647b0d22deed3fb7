// Every text the survey window shows, in one place, through Qt's
// translation: the source texts are English, the Polish translation
// (translations/quillomar-survey_pl.ts) is the window's language unless the
// system's is English. Numbers in these texts come formatted (Numbers.h).
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QString>

namespace quillomar::surveywin {

// Keeps no state: each member is static and builds its text anew on every call, so whichever
// translation is installed at that moment decides the language.
class Captions {
    // The macro gives the class its own tr with Captions as the translation context. A translation
    // is looked up by that context together with the exact English source text, so changing any
    // source string here leaves it untranslated until its entry in the .ts file is updated to
    // match.
    Q_DECLARE_TR_FUNCTIONS(Captions)

public:
    static QString WindowTitle() { return tr("Quillomar – survey"); }
    // Count and CountUnit are two separate source texts, so each is translated on its own and
    // neither carries a number.
    static QString Count() { return tr("First"); }
    static QString CountUnit() { return tr("primes"); }
    static QString Below() { return tr("Primes below"); }
    static QString Folder() { return tr("primes.txt of the folder"); }
    static QString ChooseFolder() { return tr("Choose…"); }
    static QString PatternRows() { return tr("Pattern: the first K ="); }
    static QString XAxis() { return tr("x axis:"); }
    static QString XByIndex() { return tr("index"); }
    static QString XByPrime() { return tr("prime"); }
    static QString XByLogPrime() { return tr("prime, log scale"); }
    static QString ExportSize() { return tr("Export size:"); }
    static QString ExportSizeUnit() { return tr("px"); }
    // One multi-argument arg fills all three markers in a single pass, matching them by number and
    // not by their order in the text. aText therefore lands in %1 even though it comes last, and a
    // "%2" typed inside aText stays as typed instead of being replaced by aLeast.
    static QString BadExportSize(const QString& aText, const QString& aLeast, const QString& aMost) {
        return tr("the export size must be WIDTH×HEIGHT in pixels, each from %2 to %3, not \"%1\"")
            .arg(aText, aLeast, aMost);
    }
    static QString Start() { return tr("Start"); }
    static QString Stop() { return tr("Stop"); }

    static QString TabDifferences() { return tr("Differences"); }
    static QString TabEquals() { return tr("Equals"); }
    static QString TabSiblings() { return tr("Siblings"); }
    static QString TabSiblingShares() { return tr("Sibling shares"); }
    static QString TabOptimum() { return tr("Optimum"); }
    static QString TabEqualsRatio() { return tr("Equals / Σ 1/ln q"); }
    static QString TabQuarter() { return tr("Shares near ¼"); }
    static QString TabStreams() { return tr("Streams"); }
    static QString TabPattern() { return tr("Pattern"); }
    static QString TabRows() { return tr("Rows"); }

    static QString ExportPng() { return tr("Export PNG…"); }
    static QString ExportSvg() { return tr("Export SVG…"); }
    static QString ResetZoom() { return tr("Whole chart"); }
    static QString ZoomHint() { return tr("Zoom: drag over the chart · whole chart: right click, double click or Esc"); }

    static QString TitleDifferences() { return tr("The difference by the parity of the index and where 2 went"); }
    static QString AxisGroup() { return tr("Parity of the index, pan of 2 (^ upper, v lower), primes"); }
    // The caret and the v in the short forms below stand for the upper and the lower pan, as
    // AxisGroup spells out.
    static QString GroupEvenUp() { return tr("even index, 2 in the upper pan"); }
    static QString GroupEvenDown() { return tr("even index, 2 in the lower pan"); }
    static QString GroupOddUp() { return tr("odd index, 2 in the upper pan"); }
    static QString GroupOddDown() { return tr("odd index, 2 in the lower pan"); }
    // The same, short, under the bars.
    static QString GroupEvenUpShort() { return tr("even, 2 ^"); }
    static QString GroupEvenDownShort() { return tr("even, 2 v"); }
    static QString GroupOddUpShort() { return tr("odd, 2 ^"); }
    static QString GroupOddDownShort() { return tr("odd, 2 v"); }
    static QString SplitFromSummary() { return tr("Counts from the survey's summary"); }
    static QString SplitFromRows() { return tr("Counts from the rows shown"); }
    static QString SplitTotal() { return tr("All"); }
    static QString TitleEquals() { return tr("Equals count per group of primes against C·p/ln²p"); }
    static QString TitleSiblings() {
        return tr("Siblings as a share of the later primes of the range, per group of primes");
    }
    static QString TitleSiblingShares() {
        return tr("Distribution of the sibling share (every prime, zeros included)");
    }
    static QString TitleOptimum() {
        return tr("Share of the primes so far at which the greedy rule misses the optimum");
    }
    static QString TitleNoOptimum() { return tr("The optimum is computed only for the first primes in order"); }
    // aRows arrives as text that is already formatted, so no plural form is chosen here.
    // RangeCount, by contrast, passes the count itself.
    static QString PatternTitle(const QString& aRows) {
        return tr("Pure flows of the first %1 primes (row: index of the prime, column: position from 2)").arg(aRows);
    }
    static QString PatternTitleEmpty() { return tr("Pure flows: no rows"); }
    static QString PatternUp() { return tr("^ upper pan"); }
    static QString PatternDown() { return tr("v lower pan"); }
    static QString PatternMixed() { return tr("a pixel is the share of ^ it covers"); }
    // The pan chooses between two complete source sentences instead of splicing a word into one.
    // Each sentence is translated whole, and both take the same four markers in one arg call.
    static QString PatternTip(const QString& aPrime, const QString& aIndex, const QString& aPosition,
                              const QString& aPlaced, bool aUp) {
        return (aUp ? tr("prime %1 (index %2), position %3 (%4): ^ upper pan")
                    : tr("prime %1 (index %2), position %3 (%4): v lower pan"))
            .arg(aPrime, aIndex, aPosition, aPlaced);
    }
    static QString AxisPosition() { return tr("Position (index of the placed prime)"); }
    // Plain RGB values outside tr, so the colours of the two pans are the same in every language.
    static QColor UpColour() { return QColor(31, 90, 180); }
    static QColor DownColour() { return QColor(245, 140, 20); }

    static QString AxisPrime() { return tr("Prime"); }
    static QString AxisLogPrime() { return tr("Prime (log scale)"); }
    static QString AxisIndex() { return tr("Index"); }
    static QString AxisLogIndex() { return tr("Index (log scale)"); }
    static QString AxisShare() { return tr("Share"); }
    static QString AxisShareOfPrimes() { return tr("Share of the primes"); }
    static QString AxisSiblingShare() { return tr("Sibling share (siblings / later primes)"); }
    static QString AxisEquals() { return tr("Equals"); }
    static QString SeriesMin() { return tr("minimum"); }
    static QString SeriesMean() { return tr("mean"); }
    static QString SeriesMax() { return tr("maximum"); }
    static QString SeriesMisses() { return tr("missed optimum"); }
    // aConstant comes in as text; its digits and format are decided by the caller.
    static QString SeriesFit(const QString& aConstant) { return tr("C·p/ln²p, C = %1 (least squares)").arg(aConstant); }
    static QString SeriesQuarter() { return tr("¼"); }
    static QString SeriesPrimes() { return tr("primes"); }
    static QString SeriesDifference(const QString& aValue) { return tr("difference %1").arg(aValue); }
    // Even the single digit goes through tr, so a translation may write it differently.
    static QString ShareZero() { return tr("0"); }
    static QString TitleEqualsRatio() { return tr("Equals count over Σ_{q≤p} 1/ln q, per group of primes"); }
    static QString TitleEqualsRatioNeedsFirst() {
        return tr("Equals over Σ_{q≤p} 1/ln q: drawn only for the first primes from index 1 on");
    }
    static QString AxisEqualsRatio() { return tr("E / Σ_{q≤p} 1/ln q"); }
    static QString SeriesHalf() { return tr("½ (random model of the gaps)"); }
    // In one pass, a fills %1 and b fills %2.
    static QString SeriesRatioFit(const QString& a, const QString& b) {
        return tr("a + b/ln p, a = %1, b = %2 (least squares)").arg(a, b);
    }
    static QString SeriesRatioNoFit() { return tr("a + b/ln p: too few primes to fit"); }
    static QString TitleQuarter() {
        return tr("Share of the primes with about ¼ of the later primes as siblings, per group of primes");
    }
    // The range 2^-2.5 … 2^-1.5 is the one binary step around ¼ = 2^-2. ShareBin in ChartData.cpp
    // rounds -log2 of a share to the nearest whole number. A share of 0.2 (about 2^-2.32)
    // therefore falls inside the range, and 0.15 (about 2^-2.74) falls outside it.
    static QString AxisQuarter() { return tr("Share of the primes (sibling share 2^-2.5 … 2^-1.5)"); }
    static QString AxisQuarterLog() { return tr("Share of the primes (sibling share 2^-2.5 … 2^-1.5), log scale"); }
    static QString SeriesQuarterShare() { return tr("sibling share near ¼"); }
    static QString SeriesTwoOverLog() { return tr("2/ln p"); }
    static QString TitleStreams() {
        return tr("Streams: the states of the later walks just before each sampled index (colour: walks)");
    }
    static QString TitleStreamsNone() { return tr("Streams: drawn once a survey has ended complete"); }
    static QString AxisState() { return tr("State (upper minus lower pan; the streams near ±p lie outside)"); }
    // Both bounds come in as text, in one arg pass: aLow fills %1 and aHigh fills %2.
    static QString SeriesWalks(const QString& aLow, const QString& aHigh) { return tr("%1 … %2 walks").arg(aLow, aHigh); }
    static QString SeriesLevel() { return tr("0 and 2"); }
    static QString SharesNeedEnd() { return tr("The shares are drawn once the survey's end of siblings is known"); }

    // A caption under an exported chart: the range, the primes per group of
    // the chart and the date.
    static QString ExportCaption(const QString& aRange, uint64_t aBucket, const QString& aDate) {
        // The third argument of tr picks the plural form from Plural(aBucket). The text has no %n,
        // so that argument only chooses the form, and %2 shows Number(aBucket). The two values
        // differ only from 1000 up; for example, 2048 picks its form by 1048.
        return tr("%1 · %2 prime(s) per group · %3", "", Plural(aBucket)).arg(aRange, Number(aBucket), aDate);
    }
    static QString ExportCaptionNoBucket(const QString& aRange, const QString& aDate) {
        // Even a bare joining of two texts is translated, so a translation can change the
        // separator or the order.
        return tr("%1 · %2").arg(aRange, aDate);
    }
    // Plural chooses the form and Number supplies the digits, as in ExportCaption.
    static QString RangeCount(uint64_t aCount) { return tr("the first %1 prime(s)", "", Plural(aCount)).arg(Number(aCount)); }
    static QString RangeBelow(const QString& aBound) { return tr("the primes below %1").arg(aBound); }
    static QString RangeList(const QString& aFile) { return tr("the list %1").arg(aFile); }

    static QString ColumnIndex() { return tr("Index"); }
    static QString ColumnPrime() { return tr("Prime"); }
    static QString ColumnDifference() { return tr("Difference"); }
    static QString ColumnEquals() { return tr("Equals"); }
    static QString ColumnTwo() { return tr("Two"); }
    static QString ColumnSiblings() { return tr("Siblings"); }
    static QString ColumnOptimum() { return tr("Optimum"); }
    static QString Jump() { return tr("Jump to the number"); }
    static QString JumpButton() { return tr("Jump"); }
    static QString ExportCsv() { return tr("Export CSV…"); }
    // aRows is preformatted text, so no plural form is chosen for it.
    static QString CsvAllRows(const QString& aRows) { return tr("Every row of the survey (%1)").arg(aRows); }
    static QString CsvPageRows(const QString& aRows) { return tr("The rows of this page (%1)").arg(aRows); }
    static QString CsvWriting() { return tr("Writing the rows…"); }
    static QString CsvCancel() { return tr("Cancel"); }
    // aPath is shown as given.
    static QString CsvCancelled(const QString& aPath) { return tr("Export cancelled; %1 was not written.").arg(aPath); }
    static QString Page(const QString& aFirst, const QString& aLast, const QString& aAll) {
        // Three texts that are already formatted, joined by an en dash, such as 1–100 of 5000.
        return tr("Rows %1–%2 of %3").arg(aFirst, aLast, aAll);
    }
    static QString NoRows() { return tr("No rows"); }
    // aPrime is the text to report back as not found.
    static QString NotFound(const QString& aPrime) { return tr("There is no number %1 in the rows.").arg(aPrime); }
    static QString DetailHint() { return tr("Double-click a row: pans, pure flow, siblings."); }

    static QString Idle() { return tr("Choose a range and press Start."); }
    static QString Loading() { return tr("Loading…"); }
    static QString Running() { return tr("Survey in progress…"); }
    static QString Stopping() { return tr("Stopping…"); }
    // The survey reports its work in units of its own (the balance steps, the
    // sibling sweep and the rows each count), not in primes: the line shows
    // the share of the work done; the primes come with the end.
    static QString Progress(const QString& aPercent, const QString& aLeft) {
        return tr("%1 of the work · %2 left").arg(aPercent, aLeft);
    }
    static QString ProgressEnded(const QString& aRows, const QString& aTotal) {
        return tr("%1 of %2 primes").arg(aRows, aTotal);
    }
    // Each pairing of units is one source text, so a translation can reorder the numbers or spell
    // the units its own way.
    static QString Seconds(const QString& aSeconds) { return tr("%1 s").arg(aSeconds); }
    static QString MinutesSeconds(const QString& aMinutes, const QString& aSeconds) {
        return tr("%1 min %2 s").arg(aMinutes, aSeconds);
    }
    static QString HoursMinutes(const QString& aHours, const QString& aMinutes) {
        return tr("%1 h %2 min").arg(aHours, aMinutes);
    }
    static QString Done(uint64_t aRows, const QString& aSeconds) {
        // The row count picks the plural form and is shown through Number; aSeconds arrives
        // already formatted.
        return tr("Done: %1 row(s) in %2 s.", "", Plural(aRows)).arg(Number(aRows), aSeconds);
    }
    // The summary's extremes: largest |difference|, equals count and sibling
    // count, each with the first prime reaching it.
    static QString Extremes(const QString& aGap, const QString& aGapPrime, const QString& aEquals,
                            const QString& aEqualsPrime, const QString& aSiblings, const QString& aSiblingsPrime) {
        // The leading space is part of the source text, and a translation has to keep it so that
        // the caption stays separated from whatever precedes it.
        return tr(" Largest |difference| %1 (%2) · most equals %3 (%4) · most siblings %5 (%6)")
            .arg(aGap, aGapPrime, aEquals, aEqualsPrime, aSiblings, aSiblingsPrime);
    }
    // Starts with a space and a middle dot, which the translation must also keep.
    static QString AboveOptimum(const QString& aRows) { return tr(" · missed optimum: %1").arg(aRows); }
    static QString Stopped(uint64_t aRows, const QString& aTotal) {
        // aRows picks the plural form; aTotal arrives as text.
        return tr("Stopped: %1 row(s) of %2.", "", Plural(aRows)).arg(Number(aRows), aTotal);
    }
    static QString Error(const QString& aMessage) { return tr("Error: %1").arg(aMessage); }
    // Like Extremes, this one starts with a space.
    static QString NotKept(const QString& aMessage) { return tr(" Progress not kept: %1").arg(aMessage); }
    static QString BadNumber(const QString& aField, const QString& aMost, const QString& aText) {
        // All three markers are filled in one pass, so a "%1" or "%2" inside the user's aText is
        // shown as typed and is not substituted.
        return tr("%1: a whole number from 1 to %2 is needed, not \"%3\"").arg(aField, aMost, aText);
    }
    static QString NoFolder() { return tr("Choose a folder with a primes.txt file."); }
    static QString Saved(const QString& aPath) { return tr("Saved %1").arg(aPath); }

    static QString DetailTitle(const QString& aPrime) { return tr("Prime %1").arg(aPrime); }
    static QString DetailRow(const QString& aIndex, const QString& aPrime, const QString& aDifference,
                             const QString& aEquals, bool aTwoUp, const QString& aSiblings) {
        // Two complete sentences chosen by aTwoUp, both with the same five markers. Note that 2's
        // pan has no marker of its own, so it is translated as part of the sentence.
        return (aTwoUp ? tr("Index %1 · prime %2 · difference %3 · equals %4 · 2 in the upper pan · siblings %5")
                       : tr("Index %1 · prime %2 · difference %3 · equals %4 · 2 in the lower pan · siblings %5"))
            .arg(aIndex, aPrime, aDifference, aEquals, aSiblings);
    }
    static QString DetailComputing() { return tr("Computing…"); }
    static QString DetailGreedy(const QString& aDifference) { return tr("Greedy pans, difference %1").arg(aDifference); }
    static QString DetailOptimal(const QString& aDifference) { return tr("Optimal split, difference %1").arg(aDifference); }
    static QString DetailPan(bool aUpper, uint64_t aCount, const QString& aSum) {
        // Each pan has its own pair of plural sentences. aCount selects the form and is shown
        // through Number, while aSum is text.
        return (aUpper ? tr("Upper pan: %1 prime(s), sum %2", "", Plural(aCount))
                       : tr("Lower pan: %1 prime(s), sum %2", "", Plural(aCount)))
            .arg(Number(aCount), aSum);
    }
    static QString DetailMore(const QString& aCount) { return tr("… and %1 more").arg(aCount); }
    static QString DetailNoOptimum() { return tr("The optimal split is computed only for the first primes in order."); }
    static QString DetailBeyondPartition(const QString& aLimit) {
        return tr("The optimal split is computed for primes up to %1.").arg(aLimit);
    }
    static QString DetailTooFar(const QString& aLimit) {
        return tr("Pans, flow and siblings are shown for the first %1 indexes.").arg(aLimit);
    }
    static QString DetailFlow() { return tr("Pure flow, from 2 up"); }
    static QString DetailSiblings(const QString& aShown, const QString& aAll) {
        return tr("First siblings (%1 of %2)").arg(aShown, aAll);
    }
    static QString DetailNoSiblings() { return tr("No siblings."); }
    static QString DetailLeastPositive(const QString& aLeast, const QString& aLow) {
        // aLow is the lower end of the closed interval [aLow, 0]; both values come in
        // preformatted.
        return tr("Least positive state of the walk: %1 (a later prime is a sibling when its state before this "
                  "one lies in [%2, 0])").arg(aLeast, aLow);
    }
    static QString DetailNoLeastPositive() {
        return tr("The walk never goes above 0 (a later prime is a sibling when its state before this one is at "
                  "most 0)");
    }
    static QString DetailSearchCut(const QString& aThrough) {
        return tr("The search for more stopped at index %1.").arg(aThrough);
    }
    static QString DetailClose() { return tr("Close"); }

    // The trailing % is not a marker because no digit follows it, so "50" becomes "50%". The
    // comment argument tells the translator the text is a percentage, and a translation may add a
    // space or put the sign first.
    static QString Percent(const QString& aNumber) { return tr("%1%", "a percentage").arg(aNumber); }
    // The comment argument shows the translator where the sign is used.
    static QString TimesSign() { return tr("×", "the sign in 2×10⁶"); }

private:
    // The plural form is chosen by an int: a count beyond it keeps its last
    // three digits, which decide the form, and is never taken for one.
    static int Plural(uint64_t aCount) {
        // For example, 7 stays 7, 2021 becomes 1021 and 1000001 becomes 1001. The result never
        // exceeds 1999, so the cast to int cannot overflow.
        return static_cast<int>(aCount < 1000 ? aCount : 1000 + aCount % 1000);
    }
    // Defined in Captions.cpp, where it forwards to Integer from Numbers.h.
    static QString Number(uint64_t aCount);
};

}  // namespace quillomar::surveywin
