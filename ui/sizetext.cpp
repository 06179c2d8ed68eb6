// sizetext.cpp: parses the text of size edits into int32 and formats sizes for display.
#include "ui/sizetext.h"

#include <QStringView>

#include <bit>
#include <cstdint>

namespace {

QString messageFor(const QString& text) {
    // Built by concatenation rather than QString::arg so a '%' in the typed text stays as typed.
    return QLatin1Char('\'') + text + QStringLiteral("' は整数ではありません");
}

// Only ASCII digits count: QChar::isDigit would also accept full-width and other scripts' digits.
int decimalDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') ? c - u'0' : -1;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool isHexMarker(char16_t c) {
    return c == u'$' || c == u'x' || c == u'X';
}

} // namespace

ConversionError::ConversionError(const QString& text)
    : std::runtime_error(messageFor(text).toStdString()), message_(messageFor(text)) {}

std::int32_t sizeFromText(const QString& text) {
    const QStringView s(text);
    const qsizetype n = s.size();
    qsizetype i = 0;

    while (i < n && s[i] == u' ')
        ++i;

    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }

    qsizetype prefixLength = 0;
    if (i < n && isHexMarker(s[i].unicode()))
        prefixLength = 1;
    else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X'))
        prefixLength = 2;
    i += prefixLength;
    const qsizetype digitsStart = i;

    // All arithmetic is on the unsigned 32-bit pattern, so nothing can overflow a signed type.
    std::uint32_t magnitude = 0;
    if (prefixLength > 0) {
        int significant = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(s[i].unicode());
            if (d < 0) break;
            if (significant > 0 || d != 0) ++significant;
            if (significant > 8) throw ConversionError(text);
            magnitude = magnitude * 16 + std::uint32_t(d);
        }
    } else {
        // -2147483648 has a magnitude one larger than the largest positive value.
        const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
        for (; i < n; ++i) {
            const int d = decimalDigit(s[i].unicode());
            if (d < 0) break;
            if (magnitude > (limit - std::uint32_t(d)) / 10) throw ConversionError(text);
            magnitude = magnitude * 10 + std::uint32_t(d);
        }
    }

    // No digits at all, or something after them.
    if (i == digitsStart || i != n) throw ConversionError(text);

    // Negating the unsigned pattern wraps modulo 2^32, which is what -$80000000 and -$FFFFFFFF
    // need; for decimals the range check above keeps the result exact.
    const std::uint32_t pattern = negative ? 0u - magnitude : magnitude;
    return std::bit_cast<std::int32_t>(pattern);
}

QString sizeToText(std::int32_t value) {
    // QString::number always formats in the C locale: no grouping, no '+', '-' for negatives.
    return QString::number(value);
}
