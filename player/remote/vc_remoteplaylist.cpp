// The remote actions on the current playlist and the play queue.
#include "core/datafolder.h"
#include "playback/playback.h"
#include "playback/playbackqueue.h"
#include "playback/playlist.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/playout/vc_execcmd.h"
#include "player/remote/vc_remote.h"

#include "core/exception.h"
#include "core/formatting.h"
#include "playback/filetypes.h"
#include "player/playout/dm_player.h"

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

// Null when the host, its main playback or the current playlist is missing; callers treat that as
// an empty list or do nothing. It does not switch threads itself, so it is called from inside
// RunMain.
TPlaylist *CurrentPlaylist(TRemoteControl &ARemote)
{
    TPlayback *pb = ARemote.Host() ? ARemote.Host()->MainPlayback() : nullptr;
    return pb ? pb->CurrentPlaylist() : nullptr;
}

// Expects to be on the main thread already: DispatchPlaylistAction wraps the call in RunMain,
// unlike the helpers below that do so themselves.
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
        // Text that is no number counts as 0 and so becomes index -1, which fails the range check
        // later. An empty pos still yields one piece and is refused the same way.
        indexes << (ok ? n : 0) - 1;
    }
    // Sorted for the backward deletion below, and freed of duplicates so that no position is
    // deleted twice: "3,1,3" becomes the indexes 0 and 2.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    bool valid = true;
    ARemote.RunMain([&] {
        TPlaylist *pl = CurrentPlaylist(ARemote);
        const int count = pl ? pl->Count() : 0;
        // All indexes are checked before the first deletion, in the same main-thread call, so the
        // count they are checked against is the one the deletion works on.
        for (int i : indexes)
            valid = valid && i >= 0 && i < count;
        if (!valid)
            return;
        pl->BeginUpdate();
        // From the highest index down, because deleting a track moves up those behind it. For 0
        // and 2, removing 2 first leaves 0 correct; the other way round, 2 would hit the wrong
        // track.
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
        // Both positions are 1-based and must name existing tracks: with five tracks, 1 to 5 pass
        // and 0 or 6 fail. Without a playlist the count is 0 and nothing passes.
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
        // The result speaks only about the position. An item that is already queued, or an unknown
        // queue value, changes nothing and still returns true.
        valid = pl && idx >= 0 && idx < pl->Count();
        if (!valid)
            return;
        TPlaylistItem *item = pl->GetPlaylistItem(idx);
        TPlaybackQueue &queue = pb->PlaybackQueue();
        // The Queued checks keep an item from entering the queue twice. As a result, value 2 does
        // not bring an item forward that is already waiting.
        if (AQueue == 1 && !queue.Queued(pl, item))
            queue.Add(pl, item);
        else if (AQueue == 2 && !queue.Queued(pl, item))
            queue.AddFirst(pl, item);
        else if (AQueue == 3)
            queue.Delete(pl, item);
    });
    return valid;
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
        // The defaults show up as -1 after the shift to 0-based. With ten items, from 3 and to 5
        // give the indexes 2 to 4, while 0 and 0 give 0 to 9.
        int a = AFrom - 1, b = ATo - 1;
        if (a == -1)
            a = 0;
        // An end past the list is cut to the last item. For an empty playlist b becomes -1, so the
        // loop below does not run.
        if (b == -1 || b >= count)
            b = count - 1;
        // Only a negative from gets here, since 0 was turned into the first item above. The
        // message shows the shifted index: -4 with ten items reads "(-5/10)".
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

// Whole seconds as "mm:ss", from an hour "h:mm:ss".
QString FormatSeconds(int64_t AMs)
{
    // Fractions of a second are cut off, not rounded: 185500 ms gives 185 and "03:05". The hour
    // form starts at exactly 3600 seconds, and 3725 gives "1:02:05".
    const int64_t s = AMs / 1000;
    if (s < 3600)
        return QString::asprintf("%.2d:%.2d", int(s / 60), int(s % 60));
    return QString::asprintf("%d:%.2d:%.2d", int(s / 3600), int(s / 60 % 60), int(s % 60));
}

// Zero and negative lengths show as dashes. A positive length under one second is still a length
// and shows as "00:00".
QString FormatLength(int64_t AMs)
{
    return AMs > 0 ? FormatSeconds(AMs) : QStringLiteral("\u2013\u2013:\u2013\u2013");
}

// The suffix marks opposite states: for scheduled items it is the unplayed one that gets "_NP",
// for plain tracks the played one that gets "_PLAYED".
QString ItemTypeName(const TPlaylistItem &AItem)
{
    if (AItem.Scheduled)
        return AItem.Played ? QStringLiteral("SCHEDULE") : QStringLiteral("SCHEDULE_NP");
    return AItem.Played ? QStringLiteral("TRACK_PLAYED") : QStringLiteral("TRACK");
}

// The window of cnt items around the current track (all for 0), as first and last index.
std::pair<int, int> PlaylistWindow(int ACount, int ACurrent, int ACnt)
{
    const int last = ACount - 1;
    if (ACnt == 0)
        return {0, last};
    const int m = ACnt - 1;
    // With no current track the window is the first cnt items. The inner max keeps the upper bound
    // of the clamp from falling below 0 when the list is empty.
    if (ACurrent < 0)
        return {0, std::clamp(m, 0, std::max(last, 0))};
    const auto lim = [last](int v) { return std::clamp(v, 0, std::max(last, 0)); };
    // Centres the window on the current track. With 20 items, cnt 5 and current index 10, m is 4
    // and the result is 8 to 12.
    int s = lim(ACurrent - m / 2);
    const int e = lim(s + m);
    // Near the end the window is cut short, so its start is pulled back to keep the size. With 20
    // items, cnt 5 and current index 19, it is first 17 to 19 and then becomes 15 to 19.
    if (e - s < m)
        s = lim(e - m);
    return {s, e};
}

void GetPlaylistFast(TRemoteControl &ARemote, int ACnt, TRemoteAnswer &AAnswer)
{
    TRemoteXml xml;
    QStringList lines;
    ARemote.RunMain([&] {
        TPlayback *pb = ARemote.Host() ? ARemote.Host()->MainPlayback() : nullptr;
        TPlaylist *pl = pb ? pb->CurrentPlaylist() : nullptr;
        const int count = pl ? pl->Count() : 0;
        // The opening tag is built in the same main-thread call as the rows, so count and time
        // stamp belong to the list shown. COUNT is the size of the whole playlist, not of the
        // window. It is written without a playlist too, which keeps the closing tag below matched.
        lines << QStringLiteral("<Playlist COUNT=\"%1\" TS=\"%2\" FILE=\"%3\">")
                     .arg(count)
                     .arg(pl ? pl->LastChanged() : 0)
                     .arg(XMLEscape(ARemote.Host() ? ARemote.Host()->LastLoadedPlaylist() : QString()));
        if (!pl || count == 0)
            return;
        const auto [from, to] = PlaylistWindow(count, pl->CurrentTrack() ? pl->GetCurrentTrackIndex() : -1, ACnt);
        const TPlaybackQueue &queue = pb->PlaybackQueue();
        for (int i = from; i <= to; ++i) {
            TPlaylistItem *item = pl->GetPlaylistItem(i);
            const TPlaylistEntry &t = item->T;
            const QString title = TdmPlayer::GetItemDisplayTitle(item, pl, pb);
            // This name is used only to find the file type. The FILENAME attribute is taken from
            // the item itself, also for the current track.
            const QString file = item == pl->CurrentTrack() ? t.Filename : item->FN;
            int pqueue = 0;
            // PQUEUE is the 1-based place of the first match in the play queue, 0 when the item is
            // not queued. The playlist is compared as well as the item, as the queue stores both.
            for (int q = 0; q < queue.Count() && pqueue == 0; ++q) {
                const TPlaybackQueueItem e = queue.GetItem(q);
                if (e.Playlist == pl && e.Item == item)
                    pqueue = q + 1;
            }
            // A negative intro means none and gives "00:00". Otherwise it is counted from where
            // the track starts playing: an intro at 15000 with a start at 3000 gives "00:12". An
            // intro that does not reach past the start shows as dashes.
            const QString intro = t.Intro < 0 ? QStringLiteral("00:00") : FormatLength(t.Intro - item->GetTrackStartPos());
            // The part cut off behind the end position is taken from the outro: 20000 with a
            // duration of 200000 and an end at 195000 leaves 15000, shown as "00:15".
            const QString outro = t.Outro < 0 ? QStringLiteral("00:00")
                                              : FormatLength(t.Outro - (t.Duration - item->GetTrackEndPos()));
            QString line = QStringLiteral("<TRACK STARTTIME=\"%1\" CASTTITLE=\"%2\" DURATION=\"%3\" FILENAME=\"%4\" "
                                          "RATING=\"%5\" PLAYCOUNT=\"%6\" INTRO=\"%7\" OUTRO=\"%8\" BPM=\"%9\" ")
                               .arg(item->StartTime >= 0 ? FromTDateTime(item->StartTime).toString(QStringLiteral("hh:mm:ss"))
                                                         : QString(),
                                    XMLEscape(title), FormatLength(item->GetDuration()), XMLEscape(item->FN))
                               .arg(t.Rating)
                               .arg(t.PlayCount)
                               .arg(intro, outro, XMLEscape(t.BPM));
            // PLAYLISTINDEX counts from 0 and INDEX from 1. INDEX is the number that the delete,
            // move and setnexttrack actions take as a position.
            line += QStringLiteral("PLAYLISTINDEX=\"%1\" INDEX=\"%2\" FT_IDX=\"%3\" ITEMTYPE=\"%4\" PQUEUE=\"%5\" ")
                        .arg(i)
                        .arg(i + 1)
                        .arg(GetFileTypeIndex(file, title, QString(), -1))
                        .arg(ItemTypeName(*item))
                        .arg(pqueue);
            line += QStringLiteral("ARTIST=\"%1\" TITLE=\"%2\" ALBUM=\"%3\" YEAR=\"%4\" GENRE=\"%5\" COMMENT=\"%6\" "
                                   "LASTPLAYED=\"%7\" LANGUAGE=\"%8\" ")
                        .arg(XMLEscape(t.Artist.trimmed()), XMLEscape(t.Title.trimmed()), XMLEscape(t.Album.trimmed()),
                             XMLEscape(t.Year.trimmed()), XMLEscape(t.Genre.trimmed()), XMLEscape(t.Comment.trimmed()),
                             XMLEscape(t.DateLastPlayed), XMLEscape(t.Language));
            line += QStringLiteral("F1=\"%1\" F2=\"%2\" F3=\"%3\" F4=\"%4\" F5=\"%5\" />")
                        .arg(XMLEscape(t.VcField[0]), XMLEscape(t.VcField[1]), XMLEscape(t.VcField[2]),
                             XMLEscape(t.VcField[3]), XMLEscape(t.VcField[4]));
            lines << line;
        }
    });
    for (const QString &line : lines)
        xml.Line(line);
    xml.Line(QStringLiteral("</Playlist>"));
    xml.Into(AAnswer);
}

} // namespace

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
            // Without a current track both values mean the top of the list.
            p = pl->CurrentTrack() ? pl->GetCurrentTrackIndex() + 1 : 0;
            // Steps over the unbroken run of scheduled items only. With the current track at index
            // 4 and scheduled items at 5 and 6, the new track goes to 7.
            if (APos == -3)
                while (p < count && pl->GetPlaylistItem(p)->Scheduled)
                    ++p;
        }
        TPlaylistAddParams params;
        // Brings every position into the list, the end included: 50 in a list of ten becomes 10
        // and appends, while an unknown negative value such as -7 becomes 0.
        params.Position = std::clamp(p, 0, count);
        params.BroadcastTitle = ATitle;
        pl->AddTrack(AFileName, params);
    });
}

// Returns true for each action it knows, including those answered with an error, and false with
// the answer untouched for the rest. The two toggles leave the answer as it was.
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
        // The check belongs before InsertTrack, which adds whatever name it is given. A refusal
        // still returns true, because the action was recognised and has its answer.
        if (!IsFileAccessAllowed(fn, true)) {
            AAnswer.Text(QStringLiteral("E007: Path not allowed"), 403);
            return true;
        }
        // Without pos the track goes right after the current one.
        InsertTrack(ARemote, fn, AQuery.Value(QStringLiteral("streamingtitle")), AQuery.Int(QStringLiteral("pos"), -2));
        AAnswer.Text(QStringLiteral("OK"));
    } else if (AAction == QLatin1String("getplaylist2")) {
        GetPlaylistFast(ARemote, AQuery.Int(QStringLiteral("cnt"), 0), AAnswer);
    } else if (AAction == QLatin1String("getplaylist")) {
        GetPlaylist(ARemote, AQuery.Int(QStringLiteral("from"), 0), AQuery.Int(QStringLiteral("to"), 0), AAnswer);
    } else if (AAction == QLatin1String("setnexttrack")) {
        // A missing pos becomes -1 and is refused, while a missing queue value means append.
        // Success is answered with an empty text, not with "OK" as for delete and move.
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
