/*
 * Turns lengths, dates and text into the exact forms that files, records and other programs
 * expect, and reads some of them back. The functions share constants but no changing state, so
 * they can be called in any order. Both directions of the code page conversion use one table,
 * kAnsiHigh, and the fixed byte fields go through those same conversions. The day-number functions
 * likewise share one day zero and one rule for negative values, so a change in one direction needs
 * the same change in the other.
 */
#include "core/formatting.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// At least two digits, the sign in front ("%.2d").
QString Pad2(int64_t v)
{
    // The magnitude is taken in unsigned arithmetic because the smallest int64_t has no positive
    // counterpart. -5 gives "-05".
    const uint64_t mag = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    QString digits = QString::number(mag);
    if (digits.size() < 2)
        digits.prepend(QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

// Bytes 0x80..0x9F of Windows-1252; the five the code page leaves undefined map to the
// control characters of the same number.
constexpr char16_t kAnsiHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte for one UTF-16 unit, or -1 when the code page has none.
int AnsiByte(char16_t c)
{
    // These units have the same number in the code page. The range between them goes through the
    // table, where U+20AC is found at index 0 and gives byte 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kAnsiHigh[i] == c)
            return 0x80 + i;
    return -1;
}

const QDate &DayZero()
{
    static const QDate d(1899, 12, 30);
    return d;
}

constexpr int64_t kMsPerDay = 86400000;

} // namespace

QString FormatTimeTenths(int64_t ms)
{
    if (ms == 0)
        return QStringLiteral("00:00.0");
    // Each unit is the total in that unit less what the larger ones hold; the rest is cut, not
    // rounded. 3725400 gives h 1, m 62 - 60 = 2, s 3725 - 3720 = 5 and t 4: "1:02:05.4".
    const int64_t h = ms / 3600000;
    const int64_t m = ms / 60000 - 60 * h;
    const int64_t s = ms / 1000 - 60 * (ms / 60000);
    const int64_t t = (ms % 1000) / 100;
    if (h <= 0)
        return Pad2(m) + QLatin1Char(':') + Pad2(s) + QLatin1Char('.') + QString::number(t);
    return QString::number(h) + QLatin1Char(':') + Pad2(m) + QLatin1Char(':') + Pad2(s) +
           QLatin1Char('.') + QString::number(t);
}

QString FormatDurationMS(int64_t ms, const QString &ADaySuffix, bool AForceHours)
{
    if (ms < 0)
        return QStringLiteral("error");
    // 90061000 gives d 1, h 25 - 24 = 1, m 1501 - 1500 = 1 and s 90061 - 90060 = 1, shown as "1d
    // 1:01:01" with the default suffix.
    const int64_t d = ms / 86400000;
    const int64_t h = ms / 3600000 - 24 * d;
    const int64_t m = ms / 60000 - 60 * (ms / 3600000);
    const int64_t s = ms / 1000 - 60 * (ms / 60000);
    const QString hms = QString::number(h) + QLatin1Char(':') + Pad2(m) + QLatin1Char(':') + Pad2(s);
    if (d > 0)
        return QString::number(d) + ADaySuffix + QLatin1Char(' ') + hms;
    if (AForceHours || h > 0)
        return hms;
    return Pad2(m) + QLatin1Char(':') + Pad2(s);
}

QString FormatCueSheetTime(int64_t ms)
{
    const int64_t minutes = ms / 60000;
    const int64_t seconds = ms / 1000 - 60 * minutes;
    // 62500 ms leaves 500 ms, which is 37.5 frames and rounds to the even 38: "01:02:38".
    int64_t frames = vc::RoundHalfEven(double((ms % 1000) * 75) / 1000.0);
    // 999 ms is 74.925 frames and would round to 75, which is a whole second and no valid frame
    // number.
    frames = std::min<int64_t>(frames, 74);
    return Pad2(minutes) + QLatin1Char(':') + Pad2(seconds) + QLatin1Char(':') + Pad2(frames);
}

void ExpandDateTimeMacros(QString &S, const QDateTime &ADateTime, const QLocale &ALocale)
{
    const QDate date = ADateTime.date();
    const QTime time = ADateTime.time();
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    // The names of the months and days as they stand alone, as a calendar shows them.
    S.replace(QLatin1String("%M"), ALocale.standaloneMonthName(date.month(), QLocale::LongFormat));
    S.replace(QLatin1String("%D"), QString::number(date.day()));
    S.replace(QLatin1String("%dw"), ALocale.standaloneDayName(date.dayOfWeek(), QLocale::LongFormat));
    // Must come before "%h", which would otherwise take the first two characters and turn "%hp"
    // into "14p" at two in the afternoon.
    S.replace(QLatin1String("%hp"), QString::number(hour12));
    S.replace(QLatin1String("%h"), QString::number(time.hour()));
    S.replace(QLatin1String("%m"), QString::number(time.minute()));
    S.replace(QLatin1String("%s"), QString::number(time.second()));
}

QString LineBreaksToBlanks(QString S)
{
    // The pair goes first; replaced one by one, its two characters would leave two blanks.
    S.replace(QLatin1String("\r\n"), QLatin1String(" "));
    S.replace(u'\r', u' ');
    S.replace(u'\n', u' ');
    return S;
}

QString XMLEscape(const QString &S)
{
    QString out;
    out.reserve(S.size() + S.size() / 8);
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t c = S.at(i).unicode();
        // The "continue" in these cases goes on with the next character of the loop, so what was
        // written as a reference does not reach the range checks below.
        switch (c) {
        case u'&': out += QLatin1String("&amp;"); continue;
        case u'<': out += QLatin1String("&lt;"); continue;
        case u'>': out += QLatin1String("&gt;"); continue;
        case u'"': out += QLatin1String("&quot;"); continue;
        case u'\'': out += QLatin1String("&#39;"); continue;
        // Written raw, these three would be turned into blanks when a parser reads them in an
        // attribute value.
        case u'\r': out += QLatin1String("&#13;"); continue;
        case u'\n': out += QLatin1String("&#10;"); continue;
        case u'\t': out += QLatin1String("&#09;"); continue;
        default: break;
        }
        if ((c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)) {
            out += QChar(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < S.size() && S.at(i + 1).isLowSurrogate()) {
            out += QChar(c);
            // Takes the low half along and steps over it, so it is not met again as a broken pair.
            out += S.at(++i);
        } else if (QChar::isSurrogate(c)) {
            // A broken pair: no reference can carry it, so it shows as a replacement mark.
            out += QChar(QChar::ReplacementCharacter);
        }
        // Other controls, U+FFFE and U+FFFF cannot appear in XML at all: dropped.
    }
    return out;
}

QString RemoveInvalidFileNameChars(const QString &S)
{
    // A text made only of these characters comes back empty.
    static const QString invalid = QStringLiteral("\"*/:<>?\\|");
    QString out;
    out.reserve(S.size());
    for (const QChar c : S)
        if (!invalid.contains(c))
            out += c;
    return out;
}

int32_t RPos(const QString &Sub, const QString &S)
{
    // An empty Sub would otherwise be found at the end of S.
    if (Sub.isEmpty())
        return 0;
    // lastIndexOf gives -1 when nothing is found, so adding 1 yields both the 1-based position and
    // the 0 for no match.
    return int32_t(S.lastIndexOf(Sub) + 1);
}

// Compares a run of digits against a run of digits, and anything else one character at a time.
// Numbers are not converted, so a run of any length works. "a10" comes after "a9" because its run
// is longer, and "ABC" against "abc" gives 0.
int32_t CompareStrLogical(const QString &A, const QString &B)
{
    auto isDigit = [](QChar c) { return c.digitValue() >= 0 && c.isDigit(); };
    qsizetype i = 0, j = 0;
    int zeroTie = 0;   // fewer leading zeros first, when all else is equal
    while (i < A.size() && j < B.size()) {
        if (isDigit(A.at(i)) && isDigit(B.at(j))) {
            // Leading zeros are skipped and counted, since they do not change the value. In "007"
            // against "7", za is 2 and zb is 0, the digits are equal, and "7" comes first if
            // nothing later decides.
            qsizetype za = 0, zb = 0;
            while (i < A.size() && A.at(i).digitValue() == 0 && A.at(i).isDigit()) {
                ++i;
                ++za;
            }
            while (j < B.size() && B.at(j).digitValue() == 0 && B.at(j).isDigit()) {
                ++j;
                ++zb;
            }
            qsizetype ea = i, eb = j;
            while (ea < A.size() && isDigit(A.at(ea)))
                ++ea;
            while (eb < B.size() && isDigit(B.at(eb)))
                ++eb;
            // Significant digits: the longer run is the larger number.
            if (ea - i != eb - j)
                return ea - i < eb - j ? -1 : 1;
            for (; i < ea; ++i, ++j) {
                const int da = A.at(i).digitValue(), db = B.at(j).digitValue();
                if (da != db)
                    return da < db ? -1 : 1;
            }
            // Just the first difference in zeros is kept; any later difference in the text itself
            // outweighs it.
            if (zeroTie == 0 && za != zb)
                zeroTie = za < zb ? -1 : 1;
            continue;
        }
        const QChar fa = A.at(i).toCaseFolded(), fb = B.at(j).toCaseFolded();
        if (fa != fb) {
            const int r = QString::localeAwareCompare(QString(fa), QString(fb));
            if (r != 0)
                return r < 0 ? -1 : 1;
            // The locale may rank two different characters as equal; their code units then decide,
            // so that they do not count as the same.
            return fa.unicode() < fb.unicode() ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < A.size())
        return 1;
    if (j < B.size())
        return -1;
    return zeroTie;
}

void StrToAnsiBuf(const QString &S, char *Buf, int32_t MaxLen)
{
    if (!Buf || MaxLen < 0)
        return;
    const QByteArray bytes = vc::StringToAnsi(S);
    // Widened before adding 1, so the largest MaxLen does not overflow. With a field of 5 bytes,
    // MaxLen is 4: "ABC" copies 3 bytes and a 0, "ABCDE" copies all 5 and no 0.
    const qsizetype n = std::min<qsizetype>(bytes.size(), qsizetype(MaxLen) + 1);
    std::memcpy(Buf, bytes.constData(), size_t(n));
    if (n <= MaxLen)
        Buf[n] = 0;
}

void StrToWideBuf(const QString &S, char16_t *Buf, int32_t MaxLen)
{
    if (!Buf || MaxLen < 0)
        return;
    // Counts UTF-16 units, not bytes; the copy below multiplies by the unit size.
    const qsizetype n = std::min<qsizetype>(S.size(), qsizetype(MaxLen) + 1);
    std::memcpy(Buf, S.utf16(), size_t(n) * sizeof(char16_t));
    if (n <= MaxLen)
        Buf[n] = 0;
}

QString AnsiBufToStr(const char *Buf, int32_t ASize)
{
    if (!Buf || ASize <= 0)
        return {};
    // Bounded by ASize because a completely filled field has no terminator.
    const size_t n = strnlen(Buf, size_t(ASize));
    return vc::AnsiToString(QByteArray(Buf, qsizetype(n)));
}

QString WideBufToStr(const char16_t *Buf, int32_t ASize)
{
    if (!Buf || ASize <= 0)
        return {};
    qsizetype n = 0;
    while (n < ASize && Buf[n] != 0)
        ++n;
    return QString::fromUtf16(Buf, n);
}

namespace vc {

// 2.5 gives 2 and 3.5 gives 4.
int64_t RoundHalfEven(double AValue)
{
    // The default rounding mode rounds halves to the even neighbour.
    return int64_t(std::nearbyint(AValue));
}

// Also gives -1 when the result does not fit 32 bits, so -1 can be an error or a true result.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    // The product of two 32-bit values always fits 64 bits, so only the final quotient needs a
    // range check.
    const int64_t p = int64_t(a) * int64_t(b);
    int64_t q = p / c;
    const int64_t r = p % c;
    // Rounds away from zero when the remainder is at least half the divisor: 7 * 1 / 2 has q 3 and
    // r 1, and 2 >= 2 makes it 4. The direction comes from the signs of p and c because q may be
    // 0, as in -1 / 2.
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -int64_t(c) : int64_t(c)))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min())
        return -1;
    return int32_t(q);
}

QString AnsiToString(const QByteArray &ABytes)
{
    QString out(ABytes.size(), Qt::Uninitialized);
    QChar *d = out.data();
    for (qsizetype i = 0; i < ABytes.size(); ++i) {
        const uchar b = uchar(ABytes.at(i));
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kAnsiHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray StringToAnsi(const QString &S)
{
    QByteArray out;
    out.reserve(S.size());
    for (qsizetype i = 0; i < S.size(); ++i) {
        const char16_t c = S.at(i).unicode();
        const int b = AnsiByte(c);
        if (b >= 0) {
            out += char(b);
        } else {
            out += '?';
            // Skips the low half, so that a pair does not give a second "?".
            if (QChar::isHighSurrogate(c) && i + 1 < S.size() && S.at(i + 1).isLowSurrogate())
                ++i;
        }
    }
    return out;
}

bool IsAnsiRepresentable(const QString &S)
{
    for (const QChar c : S)
        if (AnsiByte(c.unicode()) < 0)
            return false;
    return true;
}

// An invalid date gives 0, the same value as 1899-12-30 itself.
TDateTime ToTDateTime(const QDate &ADate)
{
    if (!ADate.isValid())
        return 0;
    return double(DayZero().daysTo(ADate));
}

TDateTime ToTDateTime(const QDateTime &ADateTime)
{
    if (!ADateTime.isValid())
        return 0;
    const double days = double(DayZero().daysTo(ADateTime.date()));
    const double frac = double(ADateTime.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before day zero the time of day still counts forward: -1.25 is the day before, 06:00.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime FromTDateTime(TDateTime AValue)
{
    // The bound keeps the conversion to an integer in range; the exact limit on the year is
    // checked further down.
    if (!std::isfinite(AValue) || std::fabs(AValue) > 3.0e6)
        return {};
    const double whole = std::trunc(AValue);
    int64_t days = int64_t(whole);
    // The fraction counts forward on both sides of day zero, so its sign is dropped: -0.25 and
    // 0.25 both mean 06:00 on 1899-12-30.
    int64_t ms = std::llround(std::fabs(AValue - whole) * double(kMsPerDay));
    // Rounding can reach a full day, which is no valid time. It becomes midnight of the following
    // day, and that is one day up for negative values too.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++days;
    }
    const QDate date = DayZero().addDays(days);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

} // namespace vc
