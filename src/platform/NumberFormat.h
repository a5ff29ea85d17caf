#pragma once

#include <QString>

// Number texts as the program shows and reads them.
namespace NumberFormat {

// Formats a value with a digit pattern: "0" shows a digit or a leading zero,
// "#" shows a digit but drops a leading zero, "\" makes the next character
// literal; any other character is shown as it is. The value is rounded to a
// whole number; digits beyond the pattern's are shown in front.
// "00\.00" turns 123 into "01.23", "#####" turns 38400 into "38400".
QString Format(double value, const QString& pattern);

// The decimal number at the start of a text: optional blanks and sign, digits,
// a decimal point and more digits. No exponent, no hex, no "inf" or "nan":
// a text that does not begin with such a number is worth 0.
double Val(const QString& text);

}
