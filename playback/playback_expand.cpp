// Items that are expanded when they come up: playlist and folder entries are replaced by
// their tracks, command items run through the owner's command executor.
#include "playback/playback.h"

#include "core/entrykinds.h"
#include "playback/commands.h"

#include <QFileInfo>

// ---- items expanded at play time -------------------------------------------------------------

bool TPlayback::IsListEntry(const QString &AFN)
{
    // A playlist at a network address is not expanded here; it stays an item of its own.
    if (IsM3UFile(AFN) && !IsURL(AFN))
        return true;
    return !AFN.isEmpty() && QFileInfo(AFN).isDir();
}

// Replaces the item at AIndex with the tracks of a playlist or folder and returns how many were
// inserted. An empty AFN means the item's own file; HandleSpecialItem passes a name when a command
// yielded the playlist. AIndex must be a valid row.
int TPlayback::InsertListItem(TPlaylist *APlaylist, int AIndex, const QString &AFN)
{
    TPlaylistItem *item = APlaylist->GetPlaylistItem(AIndex);
    const QString s = AFN.isEmpty() ? item->FN : AFN;
    // The queue state and the schedule, event and title values are taken before DelTrack, since
    // the item is no longer in the list afterwards. The new tracks inherit them through p.
    const bool queued = FPlaybackQueue.Queued(APlaylist, item);
    TPlaylistAddParams p;
    p.Init();
    p.Position = AIndex;
    const bool isFolder = QFileInfo(s).isDir();
    p.IsFolder = isFolder;
    p.BroadcastTitle = item->BroadcastTitle;
    p.Scheduled = item->Scheduled;
    p.Expires = item->Expires;
    p.ExpireAction = item->ExpireAction;
    p.EventId = item->EventId;
    p.EventName = item->EventName;
    p.DurationLimit = item->DurationLimit;
    p.DTMFExit = item->DTMFExit;
    APlaylist->DelTrack(AIndex);
    if (isFolder)
        DoReportEvent(QStringLiteral("Inserting from folder: ") + s, 2);
    else if (IsM3UFile(s))
        DoReportEvent(QStringLiteral("Inserting playlist: ") + s, 2);
    int n = APlaylist->InsertTracks(s, p);
    // A failed insert counts as no tracks; the entry has been removed all the same.
    if (n < 0)
        n = 0;
    DoReportEvent(QStringLiteral("Inserted %1 tracks.").arg(n), 2);
    if (!QFileInfo::exists(s))
        DoReportEvent(QStringLiteral("Playlist/folder does not exist: %1").arg(s), 0);
    // The first new track is left out, as HandleSpecialItem makes it the current one. With AIndex
    // 5 and three tracks, rows 6 and 7 are queued.
    if (queued)
        for (int i = AIndex + 1; i < AIndex + n && i < APlaylist->Count(); ++i)
            FPlaybackQueue.Add(APlaylist, APlaylist->GetPlaylistItem(i));
    return n;
}

void TPlayback::ExpandPlaylistItem(TPlaylist *APlaylist, int AIndex)
{
    InsertListItem(APlaylist, AIndex, QString());
}

// Expands or runs the current item. Returns 0 when there is something to play, with AFN set if the
// name changed; 1 when no item is left or a stop or fade-out ran; 2 when this item is done without
// giving a file. FCurrentPlaylist must be set.
int TPlayback::HandleSpecialItem(QString &AFN)
{
    int r = 0;
    for (int pass = 1; pass <= 2; ++pass) {
        TPlaylistItem *cur = FCurrentPlaylist->CurrentTrack();
        if (!cur)
            return 1;
        QString t = cur->FN;
        // On the second pass the current item is still the command, so the playlist it yielded is
        // expanded in its place.
        if (pass == 2 && !AFN.isEmpty())
            t = AFN;
        int expansions = 0;
        bool circular = false;
        // Loops because the first track of a list may itself be a list or folder.
        while (IsListEntry(t)) {
            if (FExternalProcs.GetFileAllowDelete)
                FExternalProcs.GetFileAllowDelete(t);
            const int x = FCurrentPlaylist->GetCurrentTrackIndex();
            const int n = InsertListItem(FCurrentPlaylist, x, t);
            if (n == 0) {
                if (x == FCurrentPlaylist->Count() || (x - 1 >= 0 && x - 1 < FCurrentPlaylist->Count())) {
                    // The empty entry is gone and its successor now sits at x. Remembering x - 1
                    // lets the count go on to x.
                    FLastStarted.Index = x - 1;
                    return 2;
                }
                return 1;
            }
            if (x < 0 || x >= FCurrentPlaylist->Count()) {
                FCurrentPlaylist->SetCurrentTrack(nullptr);
                return 1;
            }
            FCurrentPlaylist->SetCurrentTrack(FCurrentPlaylist->GetPlaylistItem(x));
            AFN = FCurrentPlaylist->CurrentTrack()->FN;
            t = AFN;
            // A playlist whose first line is itself would expand forever; ten rounds end it.
            if (++expansions >= 10) {
                DoReportEvent(QStringLiteral("Possible circular playlist reference detected."), 0);
                r = 2;
                circular = true;
                break;
            }
        }
        cur = FCurrentPlaylist->CurrentTrack();
        if (cur && IsCommandFile(cur->FN) && FExternalProcs.ExecCmd) {
            // Cuts off ".command", which is 8 characters long.
            const QString c = cur->FN.left(cur->FN.size() - 8);
            const TCommandKind k = GetCommandKind(c);
            if (int(k) != 0) {
                DoReportEvent(QStringLiteral("Command: ") + c, 3);
                if ((k == TCommandKind::ckNext || k == TCommandKind::ckPlay) && !FExternalProcs.IsSecondary) {
                    DoReportEvent(QStringLiteral("This command is not supported in the playlist."), 0);
                    return 2;
                }
                if (k == TCommandKind::ckStop && ProfileSettingsRef().AutoRemoveStop) {
                    // Removed before the command runs; c and k hold all that is needed, and cur
                    // must not be used any more.
                    FCurrentPlaylist->Remove(cur);
                    cur = nullptr;
                }
                const TScheduleCmdRes res = FExternalProcs.ExecCmd(c, -1);
                if (!res.ErrMsg.isEmpty())
                    DoReportEvent(res.ErrMsg, 0);
                if (k == TCommandKind::ckStop || k == TCommandKind::ckFadeOut)
                    return 1;
                if (k == TCommandKind::ckGetRandomPlaylist || k == TCommandKind::ckPlayRequestedSong ||
                    k == TCommandKind::ckGetFile) {
                    // These commands yield a file name. A playlist goes round once more to be
                    // expanded, any other name is returned for playing.
                    AFN = res.StrRes;
                    if (IsM3UFile(AFN)) {
                        if (!FCurrentPlaylist->CurrentTrack())
                            return 1;
                        if (circular)
                            return r;
                        continue;
                    }
                    return 0;
                }
                return 2;
            }
        }
        if (circular)
            return r;
        if (pass == 1)
            break; // a second pass only follows a command that yields a playlist
    }
    return r;
}
