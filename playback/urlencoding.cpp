/*
 * Turns text into URL form encoding and back, each in one pass over the UTF-16 units. Encoding
 * goes through UTF-8 bytes, so decoding gathers neighbouring escaped bytes and converts them
 * together. TryURLDecode does the decoding and reports failure by its result; URLDecode wraps it
 * and raises the same message.
 */
#include "playback/urlencoding.h"

#include <QByteArray>

namespace {

bool Unreserved(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c) {
    case u'!': case u'$': case u'\'': case u'(': case u')': case u'*': case u'-': case u'.':
    case u'@': case u'_':
        return true;
    default:
        return false;
    }
}

// Gives 0 to 15 for a digit in either letter case, or -1, which TryURLDecode takes as a bad
// escape.
int Hex(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

} // namespace

QString URLEncode(const QString &S)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString r;
    // Three units per input unit suffice for ASCII; U+20AC alone needs nine ("%E2%82%AC") and
    // makes the string grow.
    r.reserve(S.size() * 3);
    qsizetype i = 0;
    while (i < S.size()) {
        const char16_t c = S.at(i).unicode();
        if (Unreserved(c)) {
            r += QChar(c);
            ++i;
        } else if (c == u' ') {
            r += u'+';
            ++i;
        } else {
            // A surrogate pair is one character: encode both halves together.
            const qsizetype n = (QChar::isHighSurrogate(c) && i + 1 < S.size() &&
                                 QChar::isLowSurrogate(S.at(i + 1).unicode()))
                                    ? 2
                                    : 1;
            const QByteArray utf8 = S.mid(i, n).toUtf8();
            for (char b : utf8) {
                r += u'%';
                r += QLatin1Char(kHex[(uchar(b) >> 4) & 0xF]);
                r += QLatin1Char(kHex[uchar(b) & 0xF]);
            }
            i += n;
        }
    }
    return r;
}

namespace vc {

bool TryURLDecode(const QString &S, QString &AResult, QString *AError)
{
    QString r;
    r.reserve(S.size());
    // The bytes of the current "%XX" run. "%C3%A9" must reach fromUtf8 as two bytes to give one
    // character, so the run is converted only when an ordinary character or the end of the text
    // follows.
    QByteArray bytes;
    qsizetype i = 0;
    while (i < S.size()) {
        const char16_t c = S.at(i).unicode();
        if (c == u'%') {
            // In "a%4" the "%" is at 1 and 1 + 2 reaches the size 3, so a digit is missing.
            if (i + 2 >= S.size()) {
                if (AError)
                    *AError = QStringLiteral("Error decoding URL style (%XX) encoded string at position %1").arg(i);
                return false;
            }
            const int h = Hex(S.at(i + 1).unicode());
            const int l = Hex(S.at(i + 2).unicode());
            if (h < 0 || l < 0) {
                if (AError)
                    *AError = QStringLiteral("Invalid URL encoded character (%1) at position %2").arg(S.mid(i, 3), QString::number(i));
                return false;
            }
            bytes += char(h * 16 + l);
            i += 3;
            continue;
        }
        if (!bytes.isEmpty()) {
            r += QString::fromUtf8(bytes);
            bytes.clear();
        }
        r += c == u'+' ? QChar(u' ') : QChar(c);
        ++i;
    }
    if (!bytes.isEmpty())
        r += QString::fromUtf8(bytes);
    // Assigned last: a failed call leaves AResult as the caller had it.
    AResult = r;
    return true;
}

} // namespace vc

QString URLDecode(const QString &S)
{
    QString r, error;
    if (!vc::TryURLDecode(S, r, &error))
        throw EURLDecodeError(error);
    return r;
}
