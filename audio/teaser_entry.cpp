/*
 * Converts teaser records to and from their one-line text form, whose fields are separated by "|".
 * Only the tag list is encoded, so the other text fields must be free of "|". The writer puts out
 * eleven fields, while the reader also takes nine or ten and fills in defaults for the rest.
 * Parsing fills a copy and assigns it to the caller's record as its last step.
 */
#include "audio/teaser_entry.h"

#include <QStringList>

namespace vc {
namespace {

// Blanks around the number are accepted; empty or out-of-range text fails and leaves AValue as it
// was.
bool ParseIntField(const QString &S, int32_t &AValue)
{
    bool ok = false;
    const int v = S.trimmed().toInt(&ok);
    if (ok)
        AValue = v;
    return ok;
}

int HexValue(QChar C)
{
    const char16_t c = C.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

} // namespace

QString TeaserURLEncode(const QString &S)
{
    static const QByteArray keep = "!$'()*-.@_";
    QString out;
    const QByteArray utf8 = S.toUtf8();
    for (const char ch : utf8) {
        // Unsigned, so that bytes from 0x80 up give two hex digits: "ä" becomes "%C3%A4".
        const auto b = uint8_t(ch);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || keep.contains(char(b)))
            out += QChar(b);
        else if (b == ' ')
            out += u'+';
        else
            out += u'%' + QStringLiteral("%1").arg(uint(b), 2, 16, QChar(u'0')).toUpper();
    }
    return out;
}

bool TeaserURLDecode(const QString &S, QString &AResult)
{
    // Bytes are collected first and read as UTF-8 at the end, because one character may span
    // several escapes.
    QByteArray bytes;
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        if (c == u'+') {
            bytes += ' ';
        } else if (c == u'%') {
            // Both digits must exist: "%4" at the end of the text fails, "%41" passes.
            if (i + 2 >= S.size())
                return false;
            const int hi = HexValue(S[i + 1]), lo = HexValue(S[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            bytes += char(hi * 16 + lo);
            i += 2;
        } else {
            bytes += QString(c).toUtf8();
        }
    }
    AResult = QString::fromUtf8(bytes);
    return true;
}

bool ParseTeaserEntry(const QString &S, TTeaser &ATeaser)
{
    if (!S.startsWith(QLatin1String("teaser="), Qt::CaseInsensitive))
        return false;
    // Empty fields are kept by the split, so the later ones hold their index.
    const QStringList f = S.mid(7).split(u'|');
    if (f.size() < 9)
        return false;
    // Starting from the caller's record preserves members that the text does not carry, such as
    // Upcoming.
    TTeaser t = ATeaser;
    t.S = f[0];
    t.T = f[1];
    t.E = f[2];
    t.TrackSrcType = f[3];
    t.TrackSrc = f[5];
    t.Shuffle = f[7] == QLatin1String("R");
    if (!ParseIntField(f[4], t.TrackAhead) || !ParseIntField(f[6], t.Cnt) || !ParseIntField(f[8], t.AutoHook))
        return false;
    // A nine-field entry has no transition flag and counts as shuffled.
    t.ShuffleTransition = f.size() == 9 ? true : f[9] == QLatin1String("R");
    t.TagsFilter = false;
    t.TagsList.clear();
    // One flag character, then the encoded list: "1a+b" turns the filter on with "a b". With "0"
    // the list is still read.
    if (f.size() > 10 && !f[10].isEmpty()) {
        t.TagsFilter = f[10].front() == u'1';
        if (!TeaserURLDecode(f[10].mid(1), t.TagsList))
            return false;
    }
    ATeaser = t;
    return true;
}

QString MakeTeaserEntry(const TTeaser &A)
{
    // Joined field by field: a chain of arg() calls would substitute "%10" inside a file
    // name with a later field.
    const QStringList fields{A.S,
                             A.T,
                             A.E,
                             A.TrackSrcType,
                             QString::number(A.TrackAhead),
                             A.TrackSrc,
                             QString::number(A.Cnt),
                             A.Shuffle ? QStringLiteral("R") : QStringLiteral("S"),
                             QString::number(A.AutoHook),
                             A.ShuffleTransition ? QStringLiteral("R") : QStringLiteral("S"),
                             (A.TagsFilter ? QStringLiteral("1") : QStringLiteral("0")) + TeaserURLEncode(A.TagsList)};
    return QStringLiteral("TEASER=") + fields.join(QLatin1Char('|'));
}

} // namespace vc

QString GetTeaserTitle(const TTeaser &A, const QString &AStrTeaser)
{
    const bool upcoming = A.TrackSrcType == QLatin1String("P");
    // The arg() calls bind to the literal alone, so a "%1" in AStrTeaser stays as it is. AutoHook
    // is cut to whole seconds: 5500 shows "5s".
    return AStrTeaser + QStringLiteral(" %1 %2%3T %4 %5")
                            .arg(upcoming ? QStringLiteral("upcoming") : QStringLiteral("folder"))
                            .arg(A.Cnt)
                            .arg(upcoming ? QStringLiteral("/%1").arg(A.TrackAhead) : QString())
                            .arg(A.Shuffle ? QStringLiteral("shuffle") : QStringLiteral("order"))
                            .arg(A.AutoHook > 0 ? QStringLiteral("AutoHook %1s").arg(A.AutoHook / 1000) : QString());
}
