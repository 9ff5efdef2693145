/*
 * Turns the raw texts a network stream delivers (tag blocks, header lines, Ogg comments and
 * podcast feeds) into titles, station names, cover addresses and episode addresses. SplitTagBlock
 * cuts the library's tag memory into lines, which the header and comment functions then search
 * without regard to case. The functions keep no state between calls, and only GetPodcastEpisodeURL
 * touches the network, passing what it downloads to PodcastEpisodeFromFeed.
 */
#include "audio/netstream_parse.h"

#include "core/httpclient.h"
#include "core/urlsafety.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cstring>
#include <memory>

namespace vc {
namespace {

// One invalid sequence rejects the whole UTF-8 reading. A lone byte E9, for example, is not valid
// UTF-8 and comes out as "é" through windows-1252. Latin-1 stands in where Qt has no such decoder.
QString DecodeUtf8OrAnsi(const QByteArray &A)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString s = utf8.decode(A);
    if (!utf8.hasError())
        return s;
    QStringDecoder ansi("windows-1252");
    return ansi.isValid() ? QString(ansi.decode(A)) : QString::fromLatin1(A);
}

} // namespace

QList<QByteArray> SplitTagBlock(const char *ABlock)
{
    QList<QByteArray> res;
    if (!ABlock)
        return res;
    // Steps over each string and its terminator until it meets an empty one, so the block must end
    // in two zero bytes. Each line is copied and does not depend on the library's memory
    // afterwards.
    for (const char *p = ABlock; *p; p += std::strlen(p) + 1)
        res << QByteArray(p);
    return res;
}

QString ShoutcastArtworkProbe(const QByteArray &AMeta, const QList<QByteArray> &AHttp, const QList<QByteArray> &AIcy,
                              const QString &AEntry)
{
    if (!AMeta.contains("StreamTitle="))
        return QString();
    if (!IsShoutcastV2(AHttp) && !IsShoutcastV2(AIcy))
        return QString();
    return ShoutcastArtworkURL(AEntry);
}

bool ParseIcyStreamTitle(const QByteArray &AMeta, QString &ATitle)
{
    ATitle.clear();
    const int k = AMeta.indexOf("StreamTitle=");
    if (k < 0)
        return false;
    // 12 is the length of "StreamTitle=".
    int start = k + 12;
    QByteArray rest = AMeta.mid(start);
    if (rest.startsWith('\''))
        rest = rest.mid(1);
    // Searching for the quote and semicolon together keeps a semicolon within the title: from 'A;
    // B';StreamUrl=''; the result is "A; B".
    int end = rest.indexOf("';");
    if (end < 0) {
        end = rest.size();
        // Without a closing pair the title runs to the end of the block. Padding zeros and
        // semicolons go first, then a single quote, so 'Song' still gives "Song".
        while (end > 0 && (rest[end - 1] == '\0' || rest[end - 1] == ';'))
            --end;
        if (end > 0 && rest[end - 1] == '\'')
            --end;
    }
    ATitle = DecodeUtf8OrAnsi(rest.left(end));
    return true;
}

QString OggCommentsTitle(const QList<QByteArray> &AComments)
{
    QString title, artist;
    for (const QByteArray &c : AComments) {
        // Lowering changes only ASCII letters and keeps the length, so a position found in lower
        // is valid in c too.
        const QByteArray lower = c.toLower();
        int k = lower.indexOf("title=");
        if (k >= 0) {
            title = QString::fromUtf8(c.mid(k + 6));
            continue;
        }
        k = lower.indexOf("artist=");
        if (k >= 0)
            artist = QString::fromUtf8(c.mid(k + 7));
    }
    // "ARTIST=Duo" and "TITLE=Tune" give "Duo - Tune". An artist without a title gives an empty
    // text.
    if (!artist.trimmed().isEmpty() && !title.isEmpty())
        return artist + QStringLiteral(" - ") + title;
    return title;
}

QString StationNameFromHeaders(const QList<QByteArray> &AHeaders, const QString &AFallback)
{
    QString name, descr;
    for (const QByteArray &h : AHeaders) {
        const QByteArray lower = h.toLower();
        if (lower.startsWith("icy-name:"))
            name = QString::fromUtf8(h.mid(9));
        else if (lower.startsWith("icy-description:"))
            descr = QString::fromUtf8(h.mid(16));
    }
    // A name made only of spaces counts as missing, and so does such a description.
    if (name.trimmed().isEmpty())
        name = descr.trimmed().isEmpty() ? AFallback : descr;
    return name.trimmed();
}

bool IsShoutcastV2(const QList<QByteArray> &AHeaders)
{
    // Starts at 1 because the first line is the status line. Both words must stand in the same
    // header line.
    for (qsizetype i = 1; i < AHeaders.size(); ++i) {
        const QByteArray l = AHeaders[i].toLower();
        if (l.contains("shoutcast") && l.contains("v2"))
            return true;
    }
    return false;
}

QString ShoutcastArtworkURL(const QString &AEntry)
{
    QString url = AEntry;
    // Whatever follows " #" in an entry is not part of the address.
    const int k = url.indexOf(QLatin1String(" #"));
    if (k >= 0)
        url = url.left(k);
    const int pls = url.indexOf(QLatin1String("listen.pls"), 0, Qt::CaseInsensitive);
    // "listen.pls" is 10 characters long and only those are replaced, so a query survives:
    // "host/listen.pls?sid=2" becomes "host/playingart?sid=2".
    if (pls >= 0)
        return url.replace(pls, 10, QStringLiteral("playingart"));
    if (url.isEmpty())
        return {};
    const QChar last = url.back();
    // Only an address ending in a digit, such as a port, or in a slash is taken for a server root:
    // "host:8000" gives "host:8000/playingart?sid=1", while "host/live" gives nothing.
    if (!(last.isDigit() || last == u'/' || last == u'\\'))
        return {};
    if (last != u'/' && last != u'\\')
        url += u'/';
    return url + QStringLiteral("playingart?sid=1");
}

QString PodcastEpisodeFromFeed(const QByteArray &AFeed, QString &AChannelTitle, QString &AItemTitle,
                               bool ATodayOnly, const QDate &AToday)
{
    QXmlStreamReader xml(AFeed);
    QString best, lastUrl, lastTitle;
    QDateTime bestDate;
    bool inItem = false, skipItem = false;
    QString itemUrl, itemTitle;
    QDateTime itemDate;
    auto usable = [](const QString &u) { return IsNetworkStreamAddress(u) && (u.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) || u.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)); };
    // The reader also counts as finished on malformed XML, so a feed that was cut off still yields
    // the episodes read up to that point, and an empty one yields none.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("item")) {
                inItem = true;
                skipItem = false;
                itemUrl.clear();
                itemTitle.clear();
                itemDate = {};
            } else if (inItem && skipItem) {
                continue;
            } else if (name == QLatin1String("title")) {
                // Moves the reader to the closing tag, so markup inside the title is taken in as
                // text.
                const QString t = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (inItem)
                    itemTitle = t;
                else
                    AChannelTitle = t;
            } else if (inItem && name == QLatin1String("enclosure")) {
                const QString u = xml.attributes().value(QLatin1String("url")).toString().trimmed();
                if (usable(u))
                    itemUrl = u;
            } else if (inItem && name == QLatin1String("pubDate")) {
                // The zone name is rewritten as a numeric offset for the RFC 2822 parser.
                itemDate = QDateTime::fromString(xml.readElementText().trimmed().replace(QLatin1String("GMT"), QLatin1String("+0000")),
                                                 Qt::RFC2822Date);
            }
            // Tested after every start tag, so an item is taken as soon as both its address and a
            // valid date are known; skipItem then passes over the rest of it. Of two items with
            // the same date the earlier one in the feed stays.
            if (inItem && !skipItem && !itemUrl.isEmpty() && itemDate.isValid() &&
                (!bestDate.isValid() || itemDate > bestDate) && (!ATodayOnly || itemDate.toLocalTime().date() == AToday)) {
                best = itemUrl;
                bestDate = itemDate;
                AItemTitle = itemTitle;
                skipItem = true;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item")) {
            inItem = false;
            lastUrl = itemUrl;
            lastTitle = itemTitle;
        }
    }
    // Without any dated episode the feed's last item is used, but not when only today's counts,
    // since its date is unknown.
    if (best.isEmpty() && !ATodayOnly && !lastUrl.isEmpty()) {
        best = lastUrl;
        AItemTitle = lastTitle;
    }
    return best;
}

} // namespace vc

QString GetPodcastEpisodeURL(const QString &AUrl, QString &AChannelTitle, QString &AItemTitle, bool ATodayOnly)
{
    QString url = AUrl;
    if (url.endsWith(QLatin1String(" podcast")))
        url.chop(8);
    QByteArray feed;
    THTTPClient *http = CreateHTTPClient();
    http->ConnectTimeout = 15000;
    http->ReadTimeout = 15000;
    http->MaxBodySize = vc::HTTPFeedBodyCap;
    try {
        feed = http->Get(url.trimmed());
    } catch (const EHTTPError &) {
        // A failed download becomes an empty feed: the result is empty, both titles stay as the
        // caller passed them, and the client is still freed below.
        feed.clear();
    }
    FreeHTTPClient(http);
    return vc::PodcastEpisodeFromFeed(feed, AChannelTitle, AItemTitle, ATodayOnly);
}
