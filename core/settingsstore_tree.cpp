/*
 * Builds tree values with a fitting type tag, checks whether names can stand in the text form, and
 * decodes Windows-1252 bytes. The parser gets its integers, strings, identifiers and most floats
 * from here, so the tags are chosen in one place.
 */
#include "core/settingsstore.h"
#include "core/settingsstore_tree.h"

namespace vc::store {

// Picks the narrowest signed type that holds the value: 127 is vaInt8, 128 is vaInt16.
Value MakeInt(qint64 v)
{
    Value r;
    r.Int = v;
    if (v >= -128 && v <= 127)
        r.Type = vaInt8;
    else if (v >= -32768 && v <= 32767)
        r.Type = vaInt16;
    else if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
        r.Type = vaInt32;
    else
        r.Type = vaInt64;
    return r;
}

Value MakeString(const QString &s)
{
    Value r;
    r.Str = s;
    bool ascii = true;
    for (QChar c : s)
        if (c.unicode() > 127) {
            ascii = false;
            break;
        }
    if (ascii)
        r.Type = s.size() < 256 ? vaString : vaLString;
    else
        r.Type = s.toUtf8().size() < 2 * s.size() ? vaUTF8String : vaWString;
    return r;
}

// For the three special words the type says it all, and Str stays empty.
Value MakeIdent(const QString &s)
{
    Value r;
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        r.Type = vaFalse;
    else if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        r.Type = vaTrue;
    else if (s.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
        r.Type = vaNil;
    else {
        r.Type = vaIdent;
        r.Str = s;
    }
    return r;
}

Value MakeFloat(double d, VT t)
{
    Value r;
    r.Type = t;
    r.Float = d;
    return r;
}

bool IsTextName(const QString &AName, bool ADotted)
{
    // split keeps empty parts, so "A..B" and ".A" are refused.
    const QStringList parts = ADotted ? AName.split(QLatin1Char('.')) : QStringList{AName};
    for (const QString &n : parts) {
        if (n.isEmpty() || !(n[0] == QLatin1Char('_') || n[0].isLetter()))
            return false;
        for (QChar c : n)
            if (!(c == QLatin1Char('_') || c.isLetterOrNumber()))
                return false;
    }
    return true;
}

bool IsKeyName(const QString &AName)
{
    if (!IsTextName(AName, true))
        return false;
    // Only the first part can be mistaken for a word of the form: "Font.End" passes, "End.Font"
    // does not.
    const QString first = AName.section(QLatin1Char('.'), 0, 0);
    for (const char *w : {"end", "object", "inherited", "inline"})
        if (first.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

namespace {

const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QString DecodeCp1252(const char *p, qsizetype n)
{
    QString s(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(p[i]);
        // Bytes outside 0x80 to 0x9F equal their Unicode code and need no table.
        s[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return s;
}

} // namespace vc::store
