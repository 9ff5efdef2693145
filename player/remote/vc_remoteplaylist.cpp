// The remote actions on the current playlist and the play queue.
#include "core/datafolder.h"
#include "playback/playback.h"
#include "playback/playbackqueue.h"
#include "playback/playlist.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/playout/vc_execcmd.h"
#include "player/remote/vc_remote.h"

#include "core/exception.h"

#include <algorithm>

namespace vc {

namespace {

// Playlist changes made from outside, for the playlist's change listeners.
constexpr int cRemoteChange = 5;

const QString &InvalidPosition()
{
    static const QString text = QStringLiteral("E004: Invalid position");
    return text;
}

TPlaylist *CurrentPlaylist(TRemoteControl &ARemote)
{
    TPlayback *pb = ARemote.Host() ? ARemote.Host()->MainPlayback() : nullptr;
    return pb ? pb->CurrentPlaylist() : nullptr;
}

void ToggleShuffle(TRemoteControl &ARemote)
{
    TPlayback *pb = ARemote.Host() ? ARemote.Host()->MainPlayback() : nullptr;
    if (!pb)
        return;
    // Shuffle and repeat-list are switched as a pair; repeat-list stays as the client set it
    // when shuffle goes on again.
    pb->Options().SetShuffle(!pb->Options().Shuffle());
}

void ToggleQueueMode(TRemoteControl &ARemote)
{
    if (TPlaylist *pl = CurrentPlaylist(ARemote))
        pl->SetQueueMode(!pl->QueueMode());
}

// pos: 1-based positions separated by ","; all must be inside the playlist, else nothing
// is deleted.
bool DeleteTracks(TRemoteControl &ARemote, const QString &APos)
{
    QList<int> indexes;
    for (const QString &piece : APos.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = piece.trimmed().toInt(&ok);
        indexes << (ok ? n : 0) - 1;
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    bool valid = true;
    ARemote.RunMain([&] {
        TPlaylist *pl = CurrentPlaylist(ARemote);
        const int count = pl ? pl->Count() : 0;
        for (int i : indexes)
            valid = valid && i >= 0 && i < count;
        if (!valid)
            return;
        pl->BeginUpdate();
        for (auto it = indexes.crbegin(); it != indexes.crend(); ++it)
            pl->DelTrack(*it);
        pl->EndUpdate(cRemoteChange, true);
    });
    return valid;
}

bool MoveTrack(TRemoteControl &ARemote, int APos1, int APos2)
{
    bool valid = false;
    ARemote.RunMain([&] {
        TPlaylist *pl = CurrentPlaylist(ARemote);
        const int count = pl ? pl->Count() : 0;
        valid = APos1 > 0 && APos2 > 0 && APos1 <= count && APos2 <= count;
        if (valid)
            pl->Move(APos1 - 1, APos2 - 1);
    });
    return valid;
}

// queue 1: append to the play queue, 2: put at its head (both when not queued yet), 3:
// take out of it; other values do nothing.
bool SetNextTrack(TRemoteControl &ARemote, int APos, int AQueue)
{
    bool valid = false;
    ARemote.RunMain([&] {
        TPlayback *pb = ARemote.Host() ? ARemote.Host()->MainPlayback() : nullptr;
        TPlaylist *pl = pb ? pb->CurrentPlaylist() : nullptr;
        const int idx = APos - 1;
        valid = pl && idx >= 0 && idx < pl->Count();
        if (!valid)
            return;
        TPlaylistItem *item = pl->GetPlaylistItem(idx);
        TPlaybackQueue &queue = pb->PlaybackQueue();
        if (AQueue == 1 && !queue.Queued(pl, item))
            queue.Add(pl, item);
        else if (AQueue == 2 && !queue.Queued(pl, item))
            queue.AddFirst(pl, item);
        else if (AQueue == 3)
            queue.Delete(pl, item);
    });
    return valid;
}

// pos: 1-based; -1 the end, -2 after the current track, -3 after the scheduled items that
// follow the current track; anything else the top.
void InsertTrack(TRemoteControl &ARemote, const QString &AFileName, const QString &ATitle, int APos)
{
    ARemote.RunMain([&] {
        TPlaylist *pl = CurrentPlaylist(ARemote);
        if (!pl)
            return;
        const int count = pl->Count();
        int p = APos;
        if (APos > 0) {
            p = APos - 1;
        } else if (APos == -1) {
            p = count;
        } else if (APos == -2 || APos == -3) {
            p = pl->CurrentTrack() ? pl->GetCurrentTrackIndex() + 1 : 0;
            if (APos == -3)
                while (p < count && pl->GetPlaylistItem(p)->Scheduled)
                    ++p;
        }
        TPlaylistAddParams params;
        params.Position = std::clamp(p, 0, count);
        params.BroadcastTitle = ATitle;
        pl->AddTrack(AFileName, params);
    });
}

// from, to: 1-based, 0 for the first and the last item.
void GetPlaylist(TRemoteControl &ARemote, int AFrom, int ATo, TRemoteAnswer &AAnswer)
{
    TRemoteXml xml;
    xml.Line(QStringLiteral("<Playlist>"));
    QStringList lines;
    ARemote.RunMain([&] {
        TPlaylist *pl = CurrentPlaylist(ARemote);
        const int count = pl ? pl->Count() : 0;
        int a = AFrom - 1, b = ATo - 1;
        if (a == -1)
            a = 0;
        if (b == -1 || b >= count)
            b = count - 1;
        if (a < 0)
            throw Exception(QStringLiteral("Argument out of range (%1/%2).").arg(a).arg(count));
        for (int i = a; i <= b; ++i)
            lines << TrackToXMLElement(pl->GetPlaylistItem(i)->T, txLyrics, QString());
    });
    for (const QString &line : lines)
        xml.Line(line);
    xml.Line(QStringLiteral("</Playlist>"));
    xml.Into(AAnswer);
}

} // namespace

bool DispatchPlaylistAction(TRemoteControl &ARemote, const QString &AAction, const TRemoteQuery &AQuery,
                            TRemoteAnswer &AAnswer)
{
    if (AAction == QLatin1String("toggleshuffle")) {
        ARemote.RunMain([&] { ToggleShuffle(ARemote); });
    } else if (AAction == QLatin1String("togglequeuemode")) {
        ARemote.RunMain([&] { ToggleQueueMode(ARemote); });
    } else if (AAction == QLatin1String("delete")) {
        if (DeleteTracks(ARemote, AQuery.Value(QStringLiteral("pos"))))
            AAnswer.Text(QStringLiteral("OK"));
        else
            AAnswer.Text(InvalidPosition(), 400);
    } else if (AAction == QLatin1String("move")) {
        if (MoveTrack(ARemote, AQuery.Int(QStringLiteral("pos1"), -1), AQuery.Int(QStringLiteral("pos2"), -1)))
            AAnswer.Text(QStringLiteral("OK"));
        else
            AAnswer.Text(InvalidPosition(), 400);
    } else if (AAction == QLatin1String("inserttrack")) {
        const QString fn = AQuery.Value(QStringLiteral("filename"));
        if (!IsFileAccessAllowed(fn, true)) {
            AAnswer.Text(QStringLiteral("E007: Path not allowed"), 403);
            return true;
        }
        InsertTrack(ARemote, fn, AQuery.Value(QStringLiteral("streamingtitle")), AQuery.Int(QStringLiteral("pos"), -2));
        AAnswer.Text(QStringLiteral("OK"));
    } else if (AAction == QLatin1String("getplaylist")) {
        GetPlaylist(ARemote, AQuery.Int(QStringLiteral("from"), 0), AQuery.Int(QStringLiteral("to"), 0), AAnswer);
    } else if (AAction == QLatin1String("setnexttrack")) {
        if (SetNextTrack(ARemote, AQuery.Int(QStringLiteral("pos"), -1), AQuery.Int(QStringLiteral("queue"), 1)))
            AAnswer.Text(QString());
        else
            AAnswer.Text(InvalidPosition(), 400);
    } else {
        return false;
    }
    return true;
}

} // namespace vc
