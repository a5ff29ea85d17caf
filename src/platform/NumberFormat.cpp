/*
 * Turns numbers into pattern-shaped text and reads them back from loose text. Format() first
 * counts the pattern's placeholders, then walks the pattern again to place the digits; Val()
 * gathers the characters of the leading number and converts them in one go. Neither lets infinity
 * or NaN through: both become 0.
 */
#include "platform/NumberFormat.h"

#include <cmath>

namespace NumberFormat {

QString Format(double value, const QString& pattern)
{
    if (!std::isfinite(value))
        value = 0;
    const double rounded = std::round(std::fabs(value));
    // Zero has no digits here, so "#" gives an empty text while "0" still gives "0".
    QString digits = rounded == 0 ? QString() : QString::number(rounded, 'f', 0);

    int placeholders = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'\\') {
            ++i;
            continue;
        }
        if (pattern[i] == u'0' || pattern[i] == u'#')
            ++placeholders;
    }
    // Right-align the digits on the placeholders; surplus digits go to the first.
    const int surplus = std::max(0, int(digits.size()) - placeholders);
    // With 12345 and "00\.00" the surplus is 1: "1" goes in front and "2345" fills the slots,
    // giving "123.45".
    const QString front = digits.left(surplus);
    digits = digits.mid(surplus).rightJustified(placeholders, u' ');

    QString out;
    bool leading = front.isEmpty();
    int slot = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\') {
            if (i + 1 < pattern.size())
                out += pattern[++i];
            continue;
        }
        if (c != u'0' && c != u'#') {
            out += c;
            continue;
        }
        if (slot == 0)
            out += front;
        const QChar d = digits[slot++];
        if (d != u' ') {
            out += d;
            leading = false;
        } else if (c == u'0') {
            out += u'0';
            leading = false;
        } else if (!leading) {
            // After a shown zero, blank slots must be zeros too: 5 in "0##" gives "005".
            out += u'0';
        }
    }
    // -0.4 rounds to 0 and so gets no minus sign.
    if (value < 0 && rounded != 0)
        out.prepend(u'-');
    return out;
}

double Val(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    QString number;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        number += text[i++];
    bool anyDigit = false;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        number += text[i++];
        anyDigit = true;
    }
    if (i < n && text[i] == u'.') {
        number += text[i++];
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            number += text[i++];
            anyDigit = true;
        }
    }
    // A lone sign or point is worth 0.
    if (!anyDigit)
        return 0;
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

}
