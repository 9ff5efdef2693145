// The remote actions on the current playlist and the play queue.
#include "playback/playback.h"
#include "playback/playbackqueue.h"
#include "playback/playlist.h"
#include "player/playout/vc_execcmd.h"
#include "player/remote/vc_remote.h"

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
