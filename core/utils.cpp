/*
 * Parses and formats short texts, compares texts without regard to accents, shuffles lists and
 * converts decibels. The date readers and FormatISODateTime share one pattern match, and the
 * "tts=" parameter getters split the header anew on each call and pick a part by index, so a
 * missing part reads as empty. Comparison strips diacritics, folds case and asks the locale's
 * collation, with a shortcut for printable ASCII; TAccentKey keeps the prepared texts for repeated
 * use.
 */
#include "core/utils.h"
#include "core/entrykinds.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>
#include <limits>

// --- Media extensions --------------------------------------------------------------------

const QStringList &AudioFileExtensions()
{
    // Built once, on the first call, and shared by reference. "wmv" and "mp4" are in the video
    // list too, so a match here does not rule out video.
    static const QStringList list = {
        QStringLiteral("wav"),  QStringLiteral("mp3"),  QStringLiteral("ogg"),  QStringLiteral("wma"),
        QStringLiteral("wmv"),  QStringLiteral("cda"),  QStringLiteral("spx"),  QStringLiteral("aac"),
        QStringLiteral("mp4"),  QStringLiteral("ac3"),  QStringLiteral("alac"), QStringLiteral("mpc"),
        QStringLiteral("ofr"),  QStringLiteral("tta"),  QStringLiteral("wv"),   QStringLiteral("mp2"),
        QStringLiteral("m4a"),  QStringLiteral("m4b"),  QStringLiteral("m4r"),  QStringLiteral("flac"),
        QStringLiteral("mp3"),  QStringLiteral("ape"),  QStringLiteral("mac"),  QStringLiteral("mp+"),
        QStringLiteral("mpp"),  QStringLiteral("ofs"),  QStringLiteral("fla"),  QStringLiteral("oga"),
        QStringLiteral("midi"), QStringLiteral("mid"),  QStringLiteral("rmi"),  QStringLiteral("kar"),
        QStringLiteral("opus"), QStringLiteral("aif"),  QStringLiteral("aiff"), QStringLiteral("aifc"),
        QStringLiteral("dff"),  QStringLiteral("dsf"),  QStringLiteral("ts"),
    };
    return list;
}

const QStringList &VideoFileExtensions()
{
    static const QStringList list = {
        QStringLiteral("3gp"), QStringLiteral("avi"),  QStringLiteral("divx"), QStringLiteral("flv"),
        QStringLiteral("mkv"), QStringLiteral("mov"),  QStringLiteral("mpeg"), QStringLiteral("mpg"),
        QStringLiteral("vob"), QStringLiteral("wmv"),  QStringLiteral("mp4"),  QStringLiteral("m2ts"),
        QStringLiteral("m2v"), QStringLiteral("ogm"),  QStringLiteral("webm"),
    };
    return list;
}

// --- Dates and times with fixed separators ------------------------------------------------

namespace {

// Writes into ADate and ATime before it knows whether they are valid, so callers pass locals and
// use them only on true. A missing time means midnight, missing seconds mean 0. The pattern checks
// shape alone: "2023-02-30" matches, and the QDate validity test then rejects it.
bool ParseISO(const QString &S, QDate &ADate, QTime &ATime)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?: +(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    const QRegularExpressionMatch m = re.match(S.trimmed());
    if (!m.hasMatch())
        return false;
    ADate = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    ATime = QTime(0, 0);
    if (m.hasCaptured(4))
        ATime = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                      m.hasCaptured(6) ? m.captured(6).toInt() : 0);
    return ADate.isValid() && ATime.isValid();
}

QString ISOText(const QDate &d, const QTime &t)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second());
}

} // namespace

// The locale's long time without the time-zone name Qt adds to it.
QString LongTimeFormat(const QLocale &ALocale)
{
    const QString f = ALocale.timeFormat(QLocale::LongFormat);
    QString out;
    // A "t" inside quotes is literal text and stays; outside it asks for the zone name. "HH:mm:ss
    // t" becomes "HH:mm:ss", the blank left at the end going in simplified().
    bool quoted = false;
    for (const QChar c : f) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.simplified();
}

bool TryISOStrToDateTime(const QString &S, QDateTime &ADateTime)
{
    QDate d;
    QTime t;
    if (!ParseISO(S, d, t))
        return false;
    ADateTime = QDateTime(d, t);
    return true;
}

bool TryISOStrToDateTime(const QString &S, TDateTime &ADateTime)
{
    QDate d;
    QTime t;
    if (!ParseISO(S, d, t))
        return false;
    ADateTime = vc::ToTDateTime(QDateTime(d, t, Qt::UTC));   // wall clock, no zone shift
    return true;
}

QString DateTimeToISOStr(const QDateTime &ADateTime)
{
    if (!ADateTime.isValid())
        return {};
    return ISOText(ADateTime.date(), ADateTime.time());
}

QString DateTimeToISOStr(TDateTime ADateTime)
{
    return DateTimeToISOStr(vc::FromTDateTime(ADateTime));
}

QString FormatISODateTime(const QString &S, const QLocale &ALocale)
{
    QDate d;
    QTime t;
    if (!ParseISO(S, d, t))
        return {};
    return ALocale.toString(d, QLocale::ShortFormat) + QLatin1Char(' ') +
           ALocale.toString(t, LongTimeFormat(ALocale));
}

// --- "tts=" entries -----------------------------------------------------------------------

QStringList GetTTSParams(const QString &S)
{
    const qsizetype semi = S.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return {};
    // Skips the four characters of "tts=", which the caller must have made sure of.
    // "tts=2:Anna:en:f;Hello" has its ";" at 15, so 11 characters remain and split into "2",
    // "Anna", "en" and "f".
    const QString header = S.mid(4, semi - 4);
    if (header.isEmpty())
        return {};
    return header.split(QLatin1Char(':'));
}

QString GetTTSParam(const QString &S, int32_t AIndex)
{
    const QStringList params = GetTTSParams(S);
    return AIndex >= 0 && AIndex < params.size() ? params.at(AIndex) : QString();
}

int32_t GetTTSParamInt(const QString &S)
{
    bool ok = false;
    const int32_t v = GetTTSParam(S, 0).trimmed().toInt(&ok);
    return ok ? v : 0;
}

QString GetTTSVoice(const QString &S)
{
    return GetTTSParam(S, 1);
}

QString GetTTSLanguage(const QString &S)
{
    return GetTTSParam(S, 2);
}

QString GetTTSGender(const QString &S)
{
    return GetTTSParam(S, 3);
}

QString GetTTSText(const QString &S, bool AExpand, const QDateTime &ATime,
                   const std::function<bool(const QString &)> &AAllowFile, QString *AError)
{
    QString entry = S;
    if (AExpand)
        ResolveTTSEntry(entry, ATime, AAllowFile, AError);
    // The header is measured on the entry as resolved, since resolving may have changed it.
    return entry.mid(GetTTSHeader(entry).size());
}

// --- Stream server texts and credentials -------------------------------------------------

int32_t GetServerType(const QString &S)
{
    // The order of the tests decides: "WMA=" goes before the others because such a text may hold a
    // colon, slash or comma too. After it, "host" and "host:8000/live" give 1, "host:8000,32"
    // gives 2 and "host:8000" gives 0. The slash counts only within 100 characters from the first
    // colon.
    if (S.isEmpty())
        return 0;
    if (S.startsWith(QLatin1String("WMA=")))
        return 5;
    const qsizetype colon = S.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return 1;
    if (S.mid(colon, 100).contains(QLatin1Char('/')))
        return 1;
    if (S.contains(QLatin1Char(',')))
        return 2;
    return 0;
}

int32_t GetWMAPort(const QString &S)
{
    const QString rest = S.mid(4);
    int64_t v = 0;
    for (const QChar c : rest) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        v = v * 10 + (c.unicode() - '0');
        // Tested after each digit, so the 64-bit sum cannot overflow however long the text;
        // "WMA=2147483648" gives 0, as does a text with no leading digit.
        if (v > std::numeric_limits<int32_t>::max())
            return 0;
    }
    return int32_t(v);
}

int32_t GetWMAMaxClients(const QString &S)
{
    const QString rest = S.mid(4);
    qsizetype start = rest.size();
    // The digits that end the text; the first character never counts (it is the port's).
    while (start > 1 && rest.at(start - 1) >= QLatin1Char('0') && rest.at(start - 1) <= QLatin1Char('9'))
        --start;
    // For "WMA=8080,25" the walk back stops after the comma and gives 25.
    const QString digits = rest.mid(start, 2);
    return digits.isEmpty() ? 0 : digits.toInt();
}

QString GetWMAAddress(const QString &S)
{
    return S.mid(4);
}

bool IsWMAPublishAddress(const QString &S)
{
    return S.contains(QLatin1Char('/'));
}

QString GetCredentialUser(const QString &S)
{
    // Splitting at the first colon lets a password hold colons itself: "bob:a:b" gives "bob" here
    // and "a:b" from GetCredentialPassword. Without a colon the text is all password and the user
    // is empty.
    const qsizetype colon = S.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : S.left(colon);
}

QString GetCredentialPassword(const QString &S)
{
    const qsizetype colon = S.indexOf(QLatin1Char(':'));
    return colon < 0 ? S : S.mid(colon + 1);
}

// --- Text helpers ------------------------------------------------------------------------------

QString EscapeAmpersands(const QString &S)
{
    QString out = S;
    out.replace(QLatin1String("&"), QLatin1String("&&"));
    return out;
}

QString RemoveAmpersands(const QString &S)
{
    QString out = S;
    out.remove(QLatin1Char('&'));
    return out;
}

int32_t CompareTextIgnoreAccents(const QString &A, const QString &B)
{
    const int r = QString::localeAwareCompare(RemoveDiacritics(A).toCaseFolded(),
                                              RemoveDiacritics(B).toCaseFolded());
    // The collation promises only the sign of its result, so it is brought to exactly -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

namespace {

// Printable ASCII only: no accents, no characters a collation ignores.
bool PlainAscii(const QString &S)
{
    for (const QChar c : S)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

} // namespace

bool SameTextIgnoreAccents(const QString &A, const QString &B)
{
    // Texts equal but for case are equal; printable ASCII texts that are not, are not.
    if (A.compare(B, Qt::CaseInsensitive) == 0)
        return true;
    if (PlainAscii(A) && PlainAscii(B))
        return false;
    return CompareTextIgnoreAccents(A, B) == 0;
}

TAccentKey MakeAccentKey(const QString &S)
{
    // Printable ASCII has no diacritics to remove.
    if (PlainAscii(S)) {
        const QString folded = S.toCaseFolded();
        // The braces fill Text, Lower, Folded and Ascii by position, so reordering the fields of
        // TAccentKey means changing both returns.
        return {S, folded, folded, true};
    }
    return {S, S.toCaseFolded(), RemoveDiacritics(S).toCaseFolded(), false};
}

bool SameTextIgnoreAccents(const TAccentKey &A, const TAccentKey &B)
{
    // Folded ASCII is exact; other texts that differ once folded go to the collation,
    // which ignores case as well.
    if (A.Lower == B.Lower)
        return true;
    if (A.Ascii && B.Ascii)
        return false;
    // Reached when at least one text is not plain ASCII: "Ångström" and "Angstrom" differ in Lower
    // but agree in Folded.
    return A.Text.compare(B.Text, Qt::CaseInsensitive) == 0 || QString::localeAwareCompare(A.Folded, B.Folded) == 0;
}

QString RemoveDiacritics(const QString &S)
{
    // Decomposition turns "é" into "e" plus a combining accent, which the loop drops; a letter
    // with no decomposition, such as "ø", stays. Whole code points are tested, since a mark
    // outside the basic plane would otherwise appear as two surrogates and be kept.
    const QString decomposed = S.normalized(QString::NormalizationForm_D);
    QList<uint> kept;
    kept.reserve(decomposed.size());
    for (const uint ucs : decomposed.toUcs4()) {
        const QChar::Category cat = QChar::category(char32_t(ucs));
        if (cat != QChar::Mark_NonSpacing && cat != QChar::Mark_SpacingCombining)
            kept << ucs;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.constData()), kept.size());
}

void RemoveEmptyLines(QStringList &AList)
{
    // Runs backwards so that a removal shifts only lines already looked at.
    for (qsizetype i = AList.size() - 1; i >= 0; --i)
        if (AList.at(i).trimmed().isEmpty())
            AList.removeAt(i);
}

void ShuffleStrings(QStringList &AList)
{
    // The global generator is thread-safe, so selection threads may shuffle at the same time.
    for (qsizetype i = AList.size() - 1; i >= 1; --i) {
        // bounded() excludes its limit, so i + 1 lets an item stay where it is, which an even
        // shuffle needs. Three items draw from 3 and then 2 places, giving 6 equally likely
        // orders.
        const qsizetype j = qsizetype(QRandomGenerator::global()->bounded(quint64(i) + 1));
        AList.swapItemsAt(i, j);
    }
}

QString RandomLetters(int32_t ACount)
{
    QString out;
    for (int32_t i = 0; i < ACount; ++i)
        out += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    return out;
}

double AmplitudeToDB(double AValue, double AReference)
{
    // Keeps log10 away from 0 and negatives. The -101 is a marker, not a floor: an amplitude of
    // 0.000001 against 1 gives -120. DBToAmplitude turns it into about 0.0000089, not back into 0.
    if (AValue <= 0)
        return -101;
    return 20.0 * std::log10(AValue / AReference);
}

double DBToAmplitude(double ADecibels)
{
    return std::pow(10.0, ADecibels / 20.0);
}
