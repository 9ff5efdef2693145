// What the controller does without a user's hand: on silence, on a DTMF exit code and when an
// event's duration limit is reached.
#include "player/playout/vc_playbackcontrol.h"

#include "core/datafolder.h"
#include "core/settingscollections.h"
#include "core/threadassert.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_settingsdefaults.h"

namespace {

const TProfileStd &Prof() { return vc::ProfileOrDefaults(); }
const TPlayerIni &Ini() { return vc::PlayerIniOrDefaults(); }

bool SameCode(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

// Removes the items of exit code DE from PL in one update (closed with AChangeId also when a
// removal fails); AKeep decides for each matching item whether it stays. The number removed.
template <class F> int RemoveEventItems(TPlaylist *PL, const QString &DE, int AChangeId, F &&AKeep)
{
    int removed = 0;
    PL->BeginUpdate();
    try {
        for (int i = 0; i < PL->Count();) {
            TPlaylistItem *item = PL->GetPlaylistItem(i);
            if (!SameCode(item->DTMFExit, DE) || AKeep(item)) {
                ++i;
                continue;
            }
            PL->DelTrack(i);
            ++removed;
        }
    } catch (...) {
        PL->EndUpdate(AChangeId, removed > 0);
        throw;
    }
    PL->EndUpdate(AChangeId, removed > 0);
    return removed;
}

} // namespace

// ---- loading a playlist file into a frame's playlist -----------------------------------------

bool IPlaylistFrame::LoadFromPlaylist(const QString &AFN, TPlaylistStateLoadFlags AFlags, bool AReport, bool AShuffle,
                                      bool ADirectInput)
{
    TPlaylist *pl = Playlist();
    return pl && vc::LoadPlaylistFile(*pl, AFN, AFlags, AReport, AShuffle, ADirectInput);
}

bool vc::LoadPlaylistFile(TPlaylist &APlaylist, const QString &AFN, TPlaylistStateLoadFlags AFlags, bool AReport,
                          bool AShuffle, bool ADirectInput)
{
    VC_ASSERT_MAIN_THREAD();
    if (AReport)
        WriteMainLog(QStringLiteral("Open playlist: ") + AFN, rtSystem);
    // A name relative to the data folder is resolved once, so the file read first is the
    // file inserted.
    QString fn = AFN;
    if (!ADirectInput && IsRelativePlaylistPath(fn)) {
        if (fn.size() > 1 && fn.startsWith(u'\\'))
            fn.remove(0, 1);
        fn = UsrDir() + fn;
    }
    // Read before anything is cleared: an unreadable file leaves the playlist on air as it was.
    // What was read is what gets inserted; the file is not read twice.
    TPlaylistEntryArr entries;
    if (const int rc = LoadM3U(fn, entries, ADirectInput); rc < 0) {
        // The playlist on air stays, and the file is never saved back over (see SaveM3UFile).
        WriteMainLog(M3UErrorText(rc, fn), rtError);
        return false;
    }
    TPlaylistAddParams params;
    params.Position = -1;
    params.UserDir = UsrDir();
    params.Shuffle = AShuffle;
    params.PlaylistDirectInput = ADirectInput;
    params.LoadFlags = AFlags;
    int inserted = -1;
    APlaylist.BeginUpdate();
    try {
        APlaylist.ClearPlaylist(TPlaylistClearFlag::cfAll);
        inserted = APlaylist.InsertEntries(fn, std::move(entries), params);
    } catch (...) {
        APlaylist.EndUpdate(19, true);
        throw;
    }
    APlaylist.EndUpdate(19, true);
    return inserted >= 0;
}

// ---- silence ---------------------------------------------------------------------------------

void TPlaybackControl::OnSilence(void *Sender)
{
    Q_UNUSED(Sender);
    VC_ASSERT_MAIN_THREAD();
    const TProfileStd &prof = Prof();
    TPlaylist *pl = FMainPlayback ? FMainPlayback->CurrentPlaylist() : nullptr;
    const int count = pl ? pl->Count() : 0;
    const int cur = pl ? pl->GetCurrentTrackIndex() : -1;
    vc::WriteMainLog(QStringLiteral("Silence detected (playlist tracks: %1, current track: %2)").arg(count).arg(cur),
                     vc::rtSystem);
    const QString action = QStringLiteral("[silence detector]: action %1").arg(prof.QAction);
    vc::WriteMainLog(action, vc::rtSystem);
    vc::SendNotification(vc::ntSilence, action);

    int a = prof.QAction;
    if (prof.QLoadAuxWhenEmpty && count == 0)
        a = 3;
    switch (a) {
    case 1:
        if (cur < 0 || cur == count - 1)
            DoStartPlayback(0, 0);
        else
            DoNextTrack(-1);
        break;
    case 2:
        DoStartPlayback(0, 0);
        break;
    case 3: {
        if (!pl)
            break;
        // The frame showing the playlist loads it as the user's "Open" would; without a
        // window the playlist itself takes the file.
        if (IPlaylistFrame *fr = CurPlaylistFr())
            fr->LoadFromPlaylist(prof.QListFile, {}, false, prof.QShuffleAux, false);
        else
            vc::LoadPlaylistFile(*pl, prof.QListFile, {}, false, prof.QShuffleAux, false);
        vc::WriteMainLog(QStringLiteral("[silence detector]: loaded %1 tracks").arg(pl->Count()), vc::rtSystem);
        DoStartPlayback(0, 0);
        break;
    }
    default:
        break;
    }
}

// ---- DTMF exit -------------------------------------------------------------------------------

bool TPlaybackControl::ItemTypeInDTMFSkipList(const TPlaylistItem *AItem) const
{
    if (!AItem)
        return false;
    const int t = AItem->GetFileType();
    const TFileTypesArray *types = Prof().FileTypes;
    if (t < 2 || !types || t >= types->Count())
        return false;
    const QString id = types->GetItem(t)->Id;
    // Empty lines name no type: a type without an identifier is never kept by them.
    const QStringList kept = Ini().DTMFSkipExitFTSelected.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : kept) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty() && SameCode(line, id))
            return true;
    }
    return false;
}

int TPlaybackControl::ProcessDTMFExitSkip(TPlaylist *PL, const QString &DE, bool &Found)
{
    VC_ASSERT_MAIN_THREAD();
    // Every ordinary item has an empty exit code: an empty code ends no event.
    if (!PL || DE.isEmpty())
        return 0;
    return RemoveEventItems(PL, DE, 12, [&](TPlaylistItem *AItem) {
        if (!ItemTypeInDTMFSkipList(AItem))
            return false;
        AItem->DTMFExit.clear(); // plays on as an ordinary item
        Found = true;
        return true;
    });
}

void TPlaybackControl::ProcessDTMFExit(const QString &DE)
{
    VC_ASSERT_MAIN_THREAD();
    if (vc::IOverlayService *s = vc::OverlayService())
        s->CloseByDtmf(DE);
    if (DE.isEmpty())
        return;
    TPlaylist *PL = FMainPlayback ? FMainPlayback->CurrentPlaylist() : nullptr;
    int i = PL ? PL->GetCurrentTrackIndex() : -1;
    if (i < 0)
        return;

    bool found = false;
    TPlaylistItem *cur = PL->GetPlaylistItem(i);
    if (Ini().DTMFSkipExitFT && ItemTypeInDTMFSkipList(cur)) {
        // The playing item is of a kept type: it plays on; the event's other items go.
        const int removed = ProcessDTMFExitSkip(PL, DE, found);
        found = found || removed > 0;
    } else {
        bool skipped = false;
        bool started = false;
        if (SameCode(cur->DTMFExit, DE)) {
            for (; i < PL->Count() && SameCode(PL->GetPlaylistItem(i)->DTMFExit, DE); ++i) {
                PL->GetPlaylistItem(i)->Played = true;
                skipped = true;
            }
            if (skipped && i < PL->Count()) {
                PL->SetCurrentTrack(PL->GetPlaylistItem(i));
                FMainPlayback->Play(Prof().NextTrackFadeOut, false);
                started = true;
            }
            found = skipped;
        }
        const int removed = RemoveEventItems(PL, DE, 13, [](TPlaylistItem *) { return false; });
        // The event ran to the end of the list: playout goes on from wherever it can.
        if (removed > 0 && skipped && !started)
            DoNextTrack(-1);
        found = found || removed > 0;
    }
    if (found)
        vc::WriteMainLog(QStringLiteral("Event ended by DTMF [%1]").arg(DE), vc::rtScheduler);
}

// ---- duration limit --------------------------------------------------------------------------

void TPlaybackControl::OnDurationLimit(TPlayback *Sender)
{
    Q_UNUSED(Sender);
    QString text = QStringLiteral("Event duration limit reched. Playing next track. ");
    if (const TPlaylistItem *cur = CurrentItem())
        text += QStringLiteral("Event: ") + cur->EventName;
    vc::WriteMainLog(text, vc::rtScheduler);
}
