#pragma once

#include "platform/NumberFormat.h"

#include <QString>

#include <cmath>

// How a revision text is valued: the digits of a firmware file name (0136 is
// 136) and the revision labels (01.36 is 1.36). Only plain decimal text counts:
// a text that does not start with a digit is worth 0, and nothing after the
// digits and one decimal point is read, so signs, exponents, hex and "inf"
// never give a value. A value that "00\.00" cannot show is no revision at all
// and is worth 0, so an absurd file name can never be taken for the newest.
namespace RevisionNumber {

// 99.99, the highest revision the "00\.00" form can show.
inline constexpr double kHighest = 9999;

inline double Value(const QString& text)
{
    if (text.isEmpty() || text.front() < u'0' || text.front() > u'9')
        return 0;
    const double value = NumberFormat::Val(text);
    return std::round(value) <= kHighest ? value : 0;
}

}
