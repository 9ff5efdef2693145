// The remote actions on the played-tracks history, the song requests and the stream title.
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/playedtracks.h"
#include "core/utils.h"
#include "playback/filetypes.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/reporting.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/playout/commandhost.h"
#include "player/playout/vc_playedhistory.h"
#include "player/playout/vc_songrequest.h"
#include "player/remote/vc_remote.h"

#include <QFileInfo>

namespace vc {

// Expects a self-closing element and puts the attribute before its end: "<A />" with name X and
// value 1 becomes "<A X="1" />". The three characters cut off are the space, slash and bracket,
// and they are added again, which lets calls be chained. The value is not escaped here, so callers
// must do that for free text.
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
        // Held for the whole loop, because pt refers directly to entries of the shared history
        // while the lines are built.
        std::shared_lock lock(history.FTracksCS);
        // Limits the entries looked at, not the lines written: with 150 tracks, 101 are examined,
        // and if 30 of those are skipped as unsent, 71 lines result. A shorter history is simply
        // read to its end.
        const size_t n = std::min<size_t>(history.FTracks.size(), 101);
        for (size_t i = 0; i < n; ++i) {
            const TPlayedTrack &pt = *history.FTracks[i];
            if (AOnlySent && !pt.TitleSent)
                continue;
            QString line = TrackToXMLElement(pt.T, txLyrics, QString());
            line = AddXmlAttribute(line, QStringLiteral("STARTTIME"), DateTimeToISOStr(pt.TS));
            // The attribute is present for unsent titles too, but empty; TITLESENT below tells the
            // two cases apart.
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

// The request list is read only on the main thread. The lines are collected there and written to
// the XML once RunMain is done.
void GetRequestedSongList(const TRemoteControl &ARemote, TRemoteAnswer &AAnswer)
{
    TRemoteXml xml;
    xml.Line(QStringLiteral("<SongRequest>"));
    QStringList lines;
    ARemote.RunMain([&] {
        const TSongRequest &requests = SongRequests();
        // Read once so that all ages refer to the same moment. TS comes from the same millisecond
        // counter in AddSongRequest, and the division drops the remainder: a request made 95,500
        // ms ago has age 95.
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

void AddSongRequest(const TRemoteControl &ARemote, const QString &AFileName, const QString &AMessage,
                    TRemoteAnswer &AAnswer)
{
    // The request is filled in before the switch to the main thread, so its time stamp does not
    // include the wait for that thread.
    auto q = std::make_unique<TSongRequest::TRequest>();
    q->FN = AFileName;
    q->Msg = AMessage;
    q->TS = GetTickCountMS();
    ARemote.RunMain([&] {
        // The path is checked before the list is touched, so a file that is not allowed is
        // answered with 403 and never added. A refusal by Add itself gives 409.
        if (!IsFileAccessAllowed(q->FN, true))
            AAnswer.Text(QStringLiteral("E007: Path not allowed"), 403);
        else if (SongRequests().Add(q))
            AAnswer.Text(QStringLiteral("OK"));
        else
            AAnswer.Text(QStringLiteral("E008: Song is already requested or was played recently."), 409);
    });
}

// type 0 replaces the playing playlist, 1 appends, 2 inserts after the current track.
bool LoadPlaylist(const TRemoteControl &ARemote, const QString &AFileName, int AType)
{
    // Starts as false so that every way of not loading, be it a path that is not allowed, another
    // file type, a missing playlist or an unknown AType, ends in the same error report and return
    // value.
    bool result = false;
    ARemote.RunMain([&] {
        if (IsFileAccessAllowed(AFileName, true) && IsM3UFile(AFileName)) {
            ICommandHost *host = ARemote.Host() ? ARemote.Host()->CommandHost() : nullptr;
            TPlayback *pb = ARemote.Host() ? ARemote.Host()->MainPlayback() : nullptr;
            TPlaylist *pl = pb ? pb->CurrentPlaylist() : nullptr;
            // Replacing goes through the playback control and does not need pl; appending and
            // inserting work directly on the current playlist and fail without one.
            if (AType == 0) {
                result = host && host->PlaybackControl() && host->PlaybackControl()->LoadCurrentPlaylist(AFileName);
            } else if ((AType == 1 || AType == 2) && pl) {
                TPlaylistAddParams params;
                // The end of the list is the default position. For type 2 with a current index of
                // 3 in a list of 10 it becomes 4, right behind the current track; with no current
                // track the index is negative and the new tracks go to the end, as with type 1.
                params.Position = pl->Count();
                if (AType == 2 && pl->GetCurrentTrackIndex() >= 0)
                    params.Position = pl->GetCurrentTrackIndex() + 1;
                // InsertTracks signals failure with -1, so any other return value counts as
                // loaded.
                result = pl->InsertTracks(AFileName, params) != -1;
            }
        }
        // Reported on the main thread in addition to the answer the remote client gets, and with
        // the file name only, without its folder.
        if (!result)
            ReportPlaybackError(QStringLiteral("Unable to load playlist ") + QFileInfo(AFileName).fileName());
    });
    return result;
}

} // namespace

// Returns false, with the answer untouched, only for an action that is not handled here. A handled
// action returns true even when it failed, because its error answer has already been written.
bool DispatchListAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                        TRemoteAnswer &AAnswer)
{
    if (AAction == QLatin1String("getlastplayed")) {
        // Only the exact value "1" leaves out the unsent titles; any other value lists them as
        // well.
        GetLastPlayed(AQuery.Value(QStringLiteral("filter")) == QLatin1String("1"), AAnswer);
    } else if (AAction == QLatin1String("songrequestlist")) {
        GetRequestedSongList(ARemote, AAnswer);
    } else if (AAction == QLatin1String("songrequestclear")) {
        ARemote.RunMain([] { SongRequests().Clear(-1); });
        AAnswer.Text(QStringLiteral("OK"));
    } else if (AAction == QLatin1String("songrequest")) {
        AddSongRequest(ARemote, AQuery.Value(QStringLiteral("filename")), AQuery.Value(QStringLiteral("message")), AAnswer);
    } else if (AAction == QLatin1String("playlistload")) {
        if (LoadPlaylist(ARemote, AQuery.Value(QStringLiteral("fn")), AQuery.Int(QStringLiteral("type"), 0)))
            AAnswer.Text(QStringLiteral("OK"));
        else
            AAnswer.Text(QStringLiteral("Failed loading playlist"), 400);
    } else if (AAction == QLatin1String("setcasttitle")) {
        const QString title = AQuery.Value(QStringLiteral("title"));
        // The title is captured by reference, so it must outlive the lambda; it does because the
        // function goes on only after RunMain returns. Host and services are looked up inside, on
        // the main thread.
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
