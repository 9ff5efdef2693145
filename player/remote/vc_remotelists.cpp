// The remote actions on the played-tracks history, the song requests and the stream title.
#include "core/formatting.h"
#include "core/playedtracks.h"
#include "core/utils.h"
#include "playback/filetypes.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/playout/commandhost.h"
#include "player/playout/vc_playedhistory.h"
#include "player/playout/vc_songrequest.h"
#include "player/remote/vc_remote.h"

#include <QReadLocker>

namespace vc {

QString AddXmlAttribute(const QString &AElement, const QString &AName, const QString &AValue)
{
    QString e = AElement;
    if (e.endsWith(QLatin1String(" />")))
        e.chop(3);
    return e + QLatin1Char(' ') + AName + QStringLiteral("=\"") + AValue + QStringLiteral("\" />");
}

namespace {

// The newest 101 entries; with AOnlySent those whose title was not sent are left out (they
// still count).
void GetLastPlayed(bool AOnlySent, TRemoteAnswer &AAnswer)
{
    TRemoteXml xml;
    xml.Line(QStringLiteral("<LastPlayed>"));
    {
        TPlayedTracks &history = PlayedTracks();
        QReadLocker lock(&history.FTracksCS);
        const size_t n = std::min<size_t>(history.FTracks.size(), 101);
        for (size_t i = 0; i < n; ++i) {
            const TPlayedTrack &pt = *history.FTracks[i];
            if (AOnlySent && !pt.TitleSent)
                continue;
            QString line = TrackToXMLElement(pt.T, txLyrics, QString());
            line = AddXmlAttribute(line, QStringLiteral("STARTTIME"), DateTimeToISOStr(pt.TS));
            line = AddXmlAttribute(line, QStringLiteral("CASTTITLE"), pt.TitleSent ? XMLEscape(pt.Title) : QString());
            line = AddXmlAttribute(line, QStringLiteral("TRACKTITLE"), XMLEscape(pt.PlaylistTitle));
            line = AddXmlAttribute(line, QStringLiteral("ARTWORKID"), QString::number(pt.ArtworkID));
            line = AddXmlAttribute(line, QStringLiteral("TITLESENT"),
                                   pt.TitleSent ? QStringLiteral("True") : QStringLiteral("False"));
            line = AddXmlAttribute(line, QStringLiteral("FT_IDX"),
                                   QString::number(GetFileTypeIndex(pt.T.Filename, pt.PlaylistTitle, pt.T.Identifier, 1)));
            xml.Line(line);
        }
    }
    xml.Line(QStringLiteral("</LastPlayed>"));
    xml.Into(AAnswer);
}

void GetRequestedSongList(const TRemoteControl &ARemote, TRemoteAnswer &AAnswer)
{
    TRemoteXml xml;
    xml.Line(QStringLiteral("<SongRequest>"));
    QStringList lines;
    ARemote.RunMain([&] {
        const TSongRequest &requests = SongRequests();
        const int64_t now = GetTickCountMS();
        for (int i = 0; i < requests.Count(); ++i) {
            const TSongRequest::TRequest &r = requests.Items(i);
            lines << QStringLiteral("<Request filename=\"%1\" message=\"%2\" played=\"%3\" age=\"%4\" />")
                         .arg(XMLEscape(r.FN), XMLEscape(r.Msg), r.Played ? QStringLiteral("True") : QStringLiteral("False"))
                         .arg((now - r.TS) / 1000);
        }
    });
    for (const QString &line : lines)
        xml.Line(line);
    xml.Line(QStringLiteral("</SongRequest>"));
    xml.Into(AAnswer);
}

} // namespace

bool DispatchListAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                        TRemoteAnswer &AAnswer)
{
    if (AAction == QLatin1String("getlastplayed")) {
        GetLastPlayed(AQuery.Value(QStringLiteral("filter")) == QLatin1String("1"), AAnswer);
    } else if (AAction == QLatin1String("songrequestlist")) {
        GetRequestedSongList(ARemote, AAnswer);
    } else if (AAction == QLatin1String("songrequestclear")) {
        ARemote.RunMain([] { SongRequests().Clear(-1); });
        AAnswer.Text(QStringLiteral("OK"));
    } else if (AAction == QLatin1String("setcasttitle")) {
        const QString title = AQuery.Value(QStringLiteral("title"));
        ARemote.RunMain([&] {
            ICommandHost *host = ARemote.Host() ? ARemote.Host()->CommandHost() : nullptr;
            if (host && host->PlayerServices())
                host->PlayerServices()->DoSetCastTitle(title);
        });
        AAnswer.Text(QStringLiteral("OK"));
    } else {
        return false;
    }
    return true;
}

} // namespace vc
