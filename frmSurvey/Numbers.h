// Numbers as the survey window shows them, in the default locale (the one
// of the window's language): digits grouped by three with the locale's
// separator ("2 565" in Polish, "2,565" in English), the locale's decimal
// point, and powers of ten written out ("2·10⁶"), never in exponent notation.
// Files meant for programs (CSV) never go through here.
#pragma once

#include <QString>
#include <cstdint>

namespace quillomar::surveywin {

QString Integer(int64_t aValue);
QString Integer(uint64_t aValue);
inline QString Integer(int aValue) { return Integer(static_cast<int64_t>(aValue)); }
// aValue with aDecimals digits after the decimal point.
QString Decimal(double aValue, int aDecimals);
// A share of 1 as a percentage: 0.25 → "25 %" (Polish), "25%" (English).
QString Percent(double aShare, int aDecimals);
// "10⁶", "10⁻³".
QString PowerOfTen(int aExponent);
// A tick label of an axis whose ticks lie aStep apart: the value grouped
// below a million, from a million on (and below a thousandth) as a mantissa
// times a power of ten, "2·10⁶", "1,5·10⁷", "10⁸".
QString AxisNumber(double aValue, double aStep);
// The number a user typed, with or without the locale's group separators
// or blanks; nothing when it is no whole number.
bool ParseInteger(const QString& aText, int64_t& aValue);

}  // namespace quillomar::surveywin
