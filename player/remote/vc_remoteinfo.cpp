// The now-playing report for remote clients: current, next and previous track, the
// playback's state and the station's switches.
#include "audio/engine_base.h"
#include "audio/engine_url.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/playedtracks.h"
#include "playback/filetypes.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/streammanager.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playedhistory.h"
#include "player/remote/vc_remote.h"


namespace vc {

namespace {

// States without a word of their own end up as "stop". That includes psNone, which GetPlaybackInfo
// passes when there is no main stream.
QString StateName(TPlaybackState AState)
{
    switch (AState) {
    case TPlaybackState::psPlay: return QStringLiteral("play");
    case TPlaybackState::psPause: return QStringLiteral("pause");
    case TPlaybackState::psEnd: return QStringLiteral("end");
    default: return QStringLiteral("stop");
    }
}

// The item title is escaped here because AddXmlAttribute inserts values as they are; the file type
// is a plain number and needs no escaping.
QString TrackLine(const TPlaylistEntry &AEntry, int AFlags, const QString &ACast, const QString &AItemTitle, int AFileType)
{
    QString line = TrackToXMLElement(AEntry, AFlags, ACast);
    line = AddXmlAttribute(line, QStringLiteral("ITEMTITLE"), XMLEscape(AItemTitle));
    return AddXmlAttribute(line, QStringLiteral("FT_IDX"), QString::number(AFileType));
}

} // namespace

// Collects the player's data in a single RunMain call, so the lines describe the player during one
// visit to the main thread. The lambda fills locals of this function by reference, and the XML is
// put together from them afterwards.
void GetPlaybackInfo(TRemoteControl &ARemote, TRemoteAnswer &AAnswer)
{
    TRemoteXml xml;
    xml.Line(QStringLiteral("<Info>"));
    QStringList lines;
    TPlaylistEntry next;
    QString ntTitle, ntCast;
    // File type reported when there is no next track; the current track line falls back to 1 as
    // well.
    int ntType = 1;
    ARemote.RunMain([&] {
        IRemoteHost *host = ARemote.Host();
        // Each pointer is taken from the one before it, so a missing host makes all that follow
        // null. The report is still written in full, with zeros and empty values.
        TPlayback *pb = host ? host->MainPlayback() : nullptr;
        TPlaylist *pl = pb ? pb->CurrentPlaylist() : nullptr;
        TPlaybackEngine *engine = pb ? pb->StreamManager()->MainStream() : nullptr;
        TPlaylistItem *current = pl ? pl->CurrentTrack() : nullptr;
        TPlaylistEntry entry;
        QString itemTitle;
        // Prefers the playlist's current track. Without one, but with a main stream, the item
        // started last is described instead. If neither applies, entry and title stay empty and
        // the CurrentTrack block is still sent.
        if (current) {
            entry = current->T;
            itemTitle = current->TrackTitle;
        } else if (engine && pb->LastStarted().Item) {
            entry = pb->LastStarted().Item->T;
            itemTitle = pb->LastStarted().Item->TrackTitle;
        }
        int pos = 0, len = 0;
        TPlaybackState state = TPlaybackState::psNone;
        // Empty without a main stream, "n/a" for a stream that is not a network stream, otherwise
        // "connected" or "connecting" depending on CheckStream().
        QString netstream;
        if (engine) {
            len = engine->GetPlaybackLen();
            pos = engine->GetPlaybackPos();
            state = engine->PlaybackState();
            netstream = QStringLiteral("n/a");
            if (engine->Kind() == TPlayerKind::pkNetworkStream)
                if (auto *url = dynamic_cast<TPlaybackEngineURL *>(engine))
                    netstream = url->CheckStream() ? QStringLiteral("connected") : QStringLiteral("connecting");
            // The length reported by the engine replaces the one in the playlist entry, so the
            // track's duration agrees with the len attribute of the Playback line.
            entry.Duration = len;
        }
        lines << QStringLiteral("<CurrentTrack>")
              << TrackLine(entry, txLyrics | txCast, TdmPlayer::CurrentCastTitle(), itemTitle,
                           current ? current->GetFileType() : 1)
              << QStringLiteral("</CurrentTrack>");
        // The host's titles are the starting point and remain in use when the playback names no
        // next item.
        if (host) {
            ntTitle = host->NextTrackTitle();
            ntCast = host->NextTrackCastTitle();
        }
        // An item from the playback supplies the entry, the cast title and the file type, while
        // ntTitle keeps the host's value. If the item has a NextTrackT, that entry is reported in
        // place of its own T.
        if (TPlaylistItem *nt = pb ? pb->NextTrack() : nullptr) {
            next = nt->NextTrackT ? *nt->NextTrackT : nt->T;
            ntCast = TdmPlayer::GetItemCastTitle(nt);
            ntType = nt->GetFileType();
        }
        // The index counts from 0 and playlistpos from 1: index 0 is sent as 1, and 0 means no
        // current track. Reading pl there needs no check of its own, since current is only set
        // when pl is.
        lines << QStringLiteral("<Playback pos=\"%1\" len=\"%2\" state=\"%3\" playlistpos=\"%4\" streams=\"%5\" netstream=\"%6\" "
                                "playingtimeleft=\"%7\" timestamp=\"%8\" volume=\"%9\" />")
                     .arg(pos)
                     .arg(len)
                     .arg(StateName(state))
                     .arg(current ? pl->GetCurrentTrackIndex() + 1 : 0)
                     .arg(pb ? pb->StreamManager()->Count() : 0)
                     .arg(netstream)
                     .arg(pl ? pl->RemainingPlaybackTime() : 0)
                     .arg(NowInTimeZone().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                     .arg(host ? host->OutputVolume() : 0);
        lines << QStringLiteral("<Options repeat_list=\"%1\" shuffle=\"%2\" queuemode=\"%3\" />")
                     .arg(pb && pb->Options().RepeatList() ? 1 : 0)
                     .arg(pb && pb->Options().Shuffle() ? 1 : 0)
                     .arg(pl && pl->QueueMode() ? 1 : 0);
        lines << QStringLiteral("<Features scheduler=\"%1\" />").arg(host && host->SchedulerOn() ? 1 : 0);
        lines << QStringLiteral("<Streaming listeners=\"%1\" />").arg(host ? host->TotalListeners() : 0);
        lines << QStringLiteral("<Relay On=\"%1\" Active=\"%2\" />")
                     .arg(host && host->IsRelayRunning() ? 1 : 0)
                     .arg(host && host->IsRelayActive() ? 1 : 0);
        for (const TRemoteOverlay &o : host ? host->Overlays() : QList<TRemoteOverlay>()) {
            // An overlay without an engine is still listed with its title and file, but without
            // the playing_file, len and pos attributes.
            const QString playing = o.HasEngine ? QStringLiteral("playing_file=\"%1\" len=\"%2\" pos=\"%3\"")
                                                      .arg(XMLEscape(o.PlayingFile))
                                                      .arg(o.Len)
                                                      .arg(o.Pos)
                                                : QString();
            // Passing the three texts in one arg() call replaces the markers in a single pass, so
            // a title that contains "%2" is kept literally.
            lines << QStringLiteral("<Overlay title=\"%1\" file=\"%2\" %3 />").arg(XMLEscape(o.Title), XMLEscape(o.File), playing);
        }
        {
            // The pointer from GetLastPlayedTrack leads into the shared history, so the lock is
            // held until both the check and the last read through prev are done. The inner braces
            // release it right after that.
            std::shared_lock lock(PlayedTracks().FTracksCS);
            if (const TPlayedTrack *prev = GetLastPlayedTrack(false)) {
                // The cast title is filled in only if it was sent; otherwise it is passed as empty
                // text. The block is left out completely when there is no previous track.
                lines << QStringLiteral("<PrevTrack>")
                      << TrackLine(prev->T, txLyrics, prev->TitleSent ? prev->Title : QString(), prev->PlaylistTitle,
                                   GetFileTypeIndex(prev->T.Filename, prev->PlaylistTitle, prev->T.Identifier, 1))
                      << QStringLiteral("</PrevTrack>");
            }
        }
    });
    for (const QString &line : lines)
        xml.Line(line);
    // Written even when nothing follows; the entry is then a default one with file type 1, so
    // clients find the element in every report.
    xml.Line(QStringLiteral("<NextTrack>"));
    xml.Line(TrackLine(next, txLyrics, ntCast, ntTitle, ntType));
    xml.Line(QStringLiteral("</NextTrack>"));
    xml.Line(QStringLiteral("</Info>"));
    xml.Into(AAnswer);
}

} // namespace vc
