#include "Numbers.h"

#include <QLocale>
#include <cmath>

#include "Captions.h"

namespace quillomar::surveywin {

namespace {

// Qt groups some locales' numbers by their own rules (Polish leaves four
// digits ungrouped and, in Qt 6.4, groups seven as "1234 567"): the digits
// come from the locale without separators and are grouped here by three.
QString Grouped(QString aDigits) {
    const QLocale lLocale;
    const QString lSeparator = lLocale.groupSeparator();
    qsizetype lStart = 0;
    while (lStart < aDigits.size() && !aDigits[lStart].isDigit()) ++lStart;
    qsizetype lEnd = lStart;
    while (lEnd < aDigits.size() && aDigits[lEnd].isDigit()) ++lEnd;
    for (qsizetype i = lEnd - 3; i > lStart; i -= 3) aDigits.insert(i, lSeparator);
    return aDigits;
}

QLocale Ungrouped() {
    QLocale lLocale;
    lLocale.setNumberOptions(lLocale.numberOptions() | QLocale::OmitGroupSeparator);
    return lLocale;
}

QString Superscript(int aValue) {
    static constexpr char16_t kDigits[] = u"⁰¹²³⁴⁵⁶⁷⁸⁹";
    const QString lPlain = QString::number(aValue);
    QString lText;
    for (const QChar c : lPlain) lText += c == u'-' ? QChar(u'⁻') : QChar(kDigits[c.unicode() - u'0']);
    return lText;
}

}  // namespace

QString Integer(int64_t aValue) {
    return Grouped(Ungrouped().toString(static_cast<qlonglong>(aValue)));
}

QString Integer(uint64_t aValue) {
    return Grouped(Ungrouped().toString(static_cast<qulonglong>(aValue)));
}

QString Decimal(double aValue, int aDecimals) {
    if (!std::isfinite(aValue)) return QStringLiteral("?");
    // No "-0" for a value that rounds to zero.
    if (std::abs(aValue) < 0.5 * std::pow(10.0, -aDecimals)) aValue = 0;
    return Grouped(Ungrouped().toString(aValue, 'f', aDecimals));
}

QString Percent(double aShare, int aDecimals) {
    return Captions::Percent(Decimal(aShare * 100, aDecimals));
}

QString PowerOfTen(int aExponent) {
    return QStringLiteral("10") + Superscript(aExponent);
}

QString AxisNumber(double aValue, double aStep) {
    if (!std::isfinite(aValue)) return QStringLiteral("?");
    const double lStep = std::abs(aStep) > 0 && std::isfinite(aStep) ? std::abs(aStep) : 1;
    const int lStepPower = static_cast<int>(std::floor(std::log10(lStep) + 1e-9));
    const double lMagnitude = std::abs(aValue);
    if (lMagnitude < lStep * 1e-6) return Decimal(0, 0);
    if (lMagnitude < 1e6 && lMagnitude >= 1e-3) return Decimal(aValue, std::max(0, -lStepPower));
    // Mantissa and power of ten; the mantissa keeps the digits the step needs.
    int lPower = static_cast<int>(std::floor(std::log10(lMagnitude) + 1e-9));
    double lMantissa = aValue / std::pow(10.0, lPower);
    int lDecimals = std::clamp(lPower - lStepPower, 0, 6);
    // Rounding may carry into the next power: 9.999·10⁶ → 10·10⁶.
    if (std::abs(std::round(lMantissa * std::pow(10.0, lDecimals))) >= 10 * std::pow(10.0, lDecimals)) {
        ++lPower;
        lMantissa /= 10;
        lDecimals = std::clamp(lPower - lStepPower, 0, 6);
    }
    QString lText = Decimal(lMantissa, lDecimals);
    // No trailing zeros in a mantissa: 1,50·10⁷ is 1,5·10⁷.
    const QString lPoint = QLocale().decimalPoint();
    if (lDecimals > 0) {
        while (lText.endsWith(QLatin1Char('0'))) lText.chop(1);
        if (lText.endsWith(lPoint)) lText.chop(lPoint.size());
    }
    const QString lMinus = QLocale().negativeSign();
    if (lText == QLatin1String("1")) return PowerOfTen(lPower);
    if (lText == lMinus + QLatin1String("1")) return lMinus + PowerOfTen(lPower);
    return lText + Captions::TimesSign() + PowerOfTen(lPower);
}

bool ParseInteger(const QString& aText, int64_t& aValue) {
    QString lText = aText.trimmed();
    const QString lSeparator = QLocale().groupSeparator();
    lText.remove(lSeparator);
    lText.remove(QChar(u' '));
    lText.remove(QChar(0x00A0));
    lText.remove(QChar(0x202F));
    bool lOk = false;
    const qlonglong lValue = lText.toLongLong(&lOk);
    if (lOk) aValue = lValue;
    return lOk;
}

}  // namespace quillomar::surveywin
