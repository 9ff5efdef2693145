/*
 * Turns a track list entry into one file to play, in list order, as a series or by a weighted
 * random pick under repeat rules. GetNextTrack enters the list's own lock, lets NeedTL load or
 * refresh the cached listing, works on copies of the cached data and writes them back.
 * GetNextTrackThrd runs the same pick on a worker thread and posts a window message at its end.
 * The per-list lock is taken first and held for the whole pick; FListCS guards the cache FTLS and
 * is held briefly, not while sources are listed or tags are read. SelectAbortState is shared by
 * the picks: 1 asks running ones to finish quickly, 2 means shut-down.
 */
#include "player/playout/vc_tracklist.h"

#include "core/tracklistpreset.h"

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/threadassert.h"
#include "data/tags_manager.h"
#include "platform/winapi/ipc_window.h"
#include "platform/winapi/thread.h"
#include "playback/filetypes.h"
#include "playback/reporting.h"
#include "player/playout/vc_playedhistory.h"

#include <QFileInfo>

namespace {

// True is written as -1, so a removing pick logs "del=-1" on its GNT-in line, while the GNT-out
// line writes 1.
QString BoolNum(bool B)
{
    return B ? QStringLiteral("-1") : QStringLiteral("0");
}

QString WarningText(const QString &AWarning, const QString &FN)
{
    return QStringLiteral("TrackList warning: %1. Please check repeat protection rules. [%2]").arg(AWarning, FN);
}

void CopyRules(const TRepeatProtection &ASource, TRepeatProtection &ADest)
{
    ADest.Init(ASource.DoNotRepeatArtist, ASource.DoNotRepeatArtistTime, ASource.DoNotRepeatTrack,
               ASource.DoNotRepeatTrackTime, ASource.DoNotRepeatAlbum, ASource.DoNotRepeatAlbumTime,
               ASource.DoNotRepeatTrackTitle, ASource.DoNotRepeatTrackTitleTime, ASource.SeparateArtists,
               &ASource.ArtistSeparator, ASource.CheckLastPlayed);
}

} // namespace

namespace vc {

void LoadTrackListPreset(const QString &AName, TRepeatProtection &APreset)
{
    // The name comes from playlist entries and commands: it must stay a plain file name
    // inside the preset folder (refused otherwise).
    const QString fn = GetTrackListPresetFileName(AName);
    // Read into a fresh object: a file that fails halfway leaves the rules as they were.
    TTrackListPreset fresh;
    ReadComponentTextFile(&fresh, fn);
    // Reached only when the whole file was read; an exception before this goes to the caller with
    // APreset untouched.
    CopyRules(fresh, APreset);
}

} // namespace vc

// ---------------------------------------------------------------- TSelectorUserData

TSelectorUserData::TSelectorUserData() : Preset(std::make_unique<TRepeatProtection>()) {}

// A named preset replaces the player's own rules completely. If it cannot be loaded, the error is
// reported and Preset keeps the rules it had; the player's settings are not used in its place.
// They apply only when the name is empty.
void TSelectorUserData::LoadPreset(const QString &APreset)
{
    if (!APreset.isEmpty()) {
        try {
            vc::LoadTrackListPreset(APreset, *Preset);
        } catch (const std::exception &e) {
            ReportPlaybackError(QStringLiteral("Error loading Track List preset: %1").arg(QString::fromUtf8(e.what())));
        }
        return;
    }
    const TPlayerIni *ini = PlayerIni();
    if (!ini)
        return;
    Preset->Init(ini->DoNotRepeatArtist, ini->DoNotRepeatArtistTime, ini->DoNotRepeatTrack, ini->DoNotRepeatTrackTime,
                 ini->DoNotRepeatAlbum, ini->DoNotRepeatAlbumTime, ini->DoNotRepeatTrackTitle,
                 ini->DoNotRepeatTrackTitleTime, ini->SeparateArtists, &ini->ArtistSeparator,
                 ini->TrackListCheckLastPlayed);
}

// ---------------------------------------------------------------- TTrackChecker

TTrackChecker::TTrackChecker(int32_t AIndex, TSelectorUserData *AUD, TDateTime ACurTime, TPlayedTracks *APlayed)
    : FUD(AUD), FCurTime(ACurTime), FT(AUD->Tracks->at(AIndex)), FPlayed(APlayed),
      FRepeatChecker(std::make_unique<TRepeatChecker>(AUD->Preset.get(), APlayed))
{
}

// The tests run from cheap to costly. IgnoreRepeat skips just the repeat rules: a disabled track
// or one outside its date range is still refused. The date comes from FGetTimeFunc, while the
// repeat check uses the FCurTime given at construction.
bool TTrackChecker::AcceptTrack()
{
    if (FT.DisableSong)
        return false;
    const QDate today = (FGetTimeFunc ? FGetTimeFunc() : NowInTimeZone()).date();
    if (!IsDayInDateRange(FT.StartDate, FT.EndDate, today.month(), today.day()))
        return false;
    if (FUD->IgnoreRepeat)
        return true;
    return FRepeatChecker->Check(FT, FCurTime);
}

// ---------------------------------------------------------------- the background pick

class TTrackListSelectThrd : public TSuThread
{
public:
    TTrackListSelectThrd(TTrackList *AOwner, const QString &AFN, bool ADel, bool ANoMsg, HWND AWnd)
        : TSuThread(true), FOwner(AOwner), FFN(AFN), FDel(ADel), FNoMsg(ANoMsg), FWnd(AWnd)
    {
        // The thread object deletes itself after running, so GetNextTrackThrd may delete it only
        // when Start has failed.
        SetFreeOnTerminate(true);
    }

protected:
    void Execute() override
    {
        SetThreadName(QStringLiteral("SelectTL"));
        // The window hears of the end of every pick, a failed one too; then the owner may go.
        struct TDone
        {
            TTrackListSelectThrd *T;
            // Being a destructor, this also runs when GetNextTrack throws. SelectThreadDone has to
            // come last: once the count reaches 0 the owner's destructor may finish, and FOwner
            // must not be used after that.
            ~TDone()
            {
                if (T->FWnd)
                    PostMessage(T->FWnd, WM_TRACKLIST_SELECTED, 0, 0);
                T->FOwner->SelectThreadDone();
            }
        } done{this};
        FOwner->LogTL(QStringLiteral("TLSelectExec-in [%1]").arg(FFN));
        FOwner->GetNextTrack(FFN, FDel, FNoMsg);
        FOwner->LogTL(QStringLiteral("TLSelectExec-out [%1]").arg(FFN));
    }

private:
    TTrackList *FOwner;
    QString FFN;
    bool FDel;
    bool FNoMsg;
    HWND FWnd;
};

// ---------------------------------------------------------------- TTrackList

TTrackList::TTrackList() = default;

// Workers hold a plain pointer to this object, so destruction blocks until the last one has
// reported through SelectThreadDone.
TTrackList::~TTrackList()
{
    {
        std::unique_lock l(FThrdLock);
        FThrdCond.wait(l, [this] { return FThrdRunning == 0; });
    }
    WaitForBackgroundSave();
}

// The shared history is the default, filled in on first use; SetPlayed with null brings it back at
// the next call.
TPlayedTracks *TTrackList::Played()
{
    std::lock_guard l(FPropLock);
    if (!FPlayed)
        FPlayed = &PlayedTracks();
    return FPlayed;
}

void TTrackList::SetPlayed(TPlayedTracks *APlayed)
{
    std::lock_guard l(FPropLock);
    FPlayed = APlayed;
}

// Returns a copy, so Now calls the clock after FPropLock is released and a clock function may
// itself use these accessors.
TGetCurrentTime TTrackList::GetTimeFunc()
{
    std::lock_guard l(FPropLock);
    if (!FGetTimeFunc)
        FGetTimeFunc = [] { return NowInTimeZone(); };
    return FGetTimeFunc;
}

void TTrackList::SetGetTimeFunc(TGetCurrentTime AFunc)
{
    std::lock_guard l(FPropLock);
    FGetTimeFunc = std::move(AFunc);
}

QDateTime TTrackList::Now()
{
    return GetTimeFunc()();
}

int32_t TTrackList::SelectThreadCount()
{
    std::lock_guard l(FThrdLock);
    return FThrdRunning;
}

void TTrackList::SelectThreadDone()
{
    std::lock_guard l(FThrdLock);
    FThrdRunning--;
    // Notified with the lock still held: the waiting destructor cannot go on and destroy FThrdCond
    // during this call.
    FThrdCond.notify_all();
}

// Makes sure the list is cached and current; the caller must hold the list's own lock. A cached
// list with tracks is listed again and compared by hash, and an unchanged one is kept with its
// selector and tags. A list cached without tracks is always listed afresh. A reload starts a new
// selector and unread tags but carries over the last position and access time.
void TTrackList::NeedTL(const QString &FN, bool NoMsg)
{
    LogTL(QStringLiteral("NeedTL-in [%1]").arg(FN));
    bool cached = false, hasTracks = false;
    uint32_t oldHash = 0;
    {
        std::lock_guard l(FListCS);
        if (const TTrackListItem *item = FindItem(FN)) {
            if (item->Loading)
                return;
            cached = true;
            hasTracks = !item->Tracks.isEmpty();
            oldHash = item->SrcHash;
        }
    }
    // The change check lists the source outside the list lock (the per-list lock keeps
    // this list to us), so other lists and the main thread do not wait for a folder walk.
    QStringList sl;
    bool failed = false;
    if (cached && hasTracks) {
        ListSource(FN, sl, &failed);
        const uint32_t h = HashListing(sl);
        LogTL(QStringLiteral("HashTL [%1] res=%2").arg(FN).arg(int32_t(h)));
        // A source that is unreachable for the moment must not replace a usable list with an empty
        // or partial one.
        if (failed) {
            LogTL(QStringLiteral("NeedTL [%1] source unreadable, cached list kept").arg(FN));
            return;
        }
        if (h == oldHash)
            return;
    }
    QString notedFN;
    int32_t notedIdx = 0;
    TDateTime notedAccess = 0;
    {
        std::lock_guard l(FListCS);
        if (TTrackListItem *item = FindItem(FN)) {
            // From here until the new item is stored, SetPositionInList and PurgeTrackList refuse
            // this list and AdvanceSeries queues its step. The position is noted under the same
            // lock, so no change can slip in between and be lost.
            item->Loading = true;
            notedFN = item->LastSelectedFN;
            notedIdx = item->LastSelectedIdx;
            notedAccess = item->LastAccess;
        }
    }
    try {
        LogTL(QStringLiteral("NeedTL-loading [%1]").arg(FN));
        // A changed list reuses the listing of the change check.
        if (!(cached && hasTracks))
            ListSource(FN, sl, &failed);
        if (sl.isEmpty() && !NoMsg)
            ReportPlaybackError(QStringLiteral("TrackList: source is empty (%1)").arg(GetTrackListSource(FN)));
        // The hash of the very listing the tracks come from: a change between two listings
        // would otherwise never be seen.
        const uint32_t hash = HashListing(sl);
        auto item = std::make_unique<TTrackListItem>();
        item->Tracks.reserve(sl.size());
        for (const QString &f : std::as_const(sl)) {
            TPlaylistEntry t = TPlaylistEntry::Empty();
            t.Filename = f;
            item->Tracks.append(std::move(t));
        }
        // Kept the same length as Tracks: entry i tells whether the tags of track i have been
        // read. Just the file names are known at this point.
        item->InfoRead.assign(size_t(sl.size()), 0);
        item->Selector.SetTrackCount(int32_t(sl.size()));
        item->SrcHash = hash;
        item->LastSelectedFN = notedFN;
        item->LastSelectedIdx = notedIdx;
        item->LastAccess = notedAccess;
        std::lock_guard l(FListCS);
        // Replacing the item also clears the loading mark, as the new one has not been set to
        // loading. Pointers from earlier FindItem calls are invalid after this.
        FTLS[FN] = std::move(item);
    } catch (...) {
        // A failed listing must not leave the list marked as loading for ever.
        std::lock_guard l(FListCS);
        if (TTrackListItem *item = FindItem(FN))
            item->Loading = false;
        // Rethrown so that the caller does not go on to pick from a list that failed to load.
        throw;
    }
    LogTL(QStringLiteral("NeedTL-out [%1]").arg(FN));
}

// Del takes the track: an in-order list moves on and a random list forgets its pick. Without Del
// the same track is returned again next time, which makes it a preview. A series never moves here,
// only through AdvanceSeries. NoMsg silences warnings, but an invalid selection is still reported.
// The result is empty for a name that is no track list, an empty list or shut-down.
QString TTrackList::GetNextTrack(const QString &FN, bool Del, bool NoMsg)
{
    QString result;
    LogTL(QStringLiteral("GNT-in [%1] del=%2").arg(FN, BoolNum(Del)));
    if (!IsTrackListEntry(FN))
        return result;
    std::atomic<int32_t> &abort = SelectAbortState();
    if (Del && vc::OnMainThread()) {
        // Running picks end with their quick pick, so the lock comes soon. The shut-down
        // mark (2) is never overwritten.
        int32_t idle = 0;
        abort.compare_exchange_strong(idle, 1);
    }
    if (abort.load() == 2)
        return result;
    auto sel = std::make_unique<TTrackSelector>(TTrackSelectorAlgo::stWeighted);
    TTLCSGuard listLock(this, FN);
    int32_t one = 1;
    // Takes back the hurry mark now that the lock is held; otherwise OnCheckTerminate would cut
    // short the very pick that is about to start. A 2 does not match and stays.
    abort.compare_exchange_strong(one, 0);
    // Asked again because shut-down may have begun while this thread waited for the lock.
    if (abort.load() == 2)
        return result;
    NeedTL(FN, NoMsg);

    const bool series = HasTLFlags(FN, tlSeries);
    // In order is the case left when neither flag is set. With both flags set, series wins and
    // random is ignored.
    const bool inOrder = !series && !HasTLFlags(FN, tlRandom);
    const bool ignoreRepeat = HasTLFlags(FN, tlIgnoreRepeat);

    TPlaylistEntryArr tracks;
    std::vector<uint8_t> infoRead;
    QString lastFN;
    bool isSelected = false;
    int32_t lastIdx = 0;
    const QDateTime now = Now();
    {
        // The data is copied out so that tags can be read without FListCS. The list's own lock
        // keeps other picks away until the copies are written back.
        std::lock_guard l(FListCS);
        if (TTrackListItem *item = FindItem(FN)) {
            tracks = item->Tracks;
            infoRead = item->InfoRead;
            item->LastAccess = vc::ToTDateTime(now);
            lastFN = item->LastSelectedFN;
            isSelected = item->IsTrackSelected;
            lastIdx = item->LastSelectedIdx;
            item->Selector.CloneTo(sel.get());
            // The selector returns indexes into tracks, so differing sizes would point at the
            // wrong file or past the end.
            if (sel->TrackCount() != tracks.size())
                throw Exception(QStringLiteral("TL: Selector/list size mismatch."));
        }
    }
    if (tracks.isEmpty())
        return result;
    infoRead.resize(size_t(tracks.size()), 0);

    int32_t index;
    // A random pick made earlier without Del is still pending: it is returned as it is, so the
    // track shown beforehand is the one played.
    if (!series && !inOrder && isSelected) {
        index = sel->LastSelected();
        if (!sel->LastSelectedWarning().isEmpty() && !NoMsg)
            ReportPlaybackError(WarningText(sel->LastSelectedWarning(), FN));
        LogTL(QStringLiteral("GNT [%1] isselected res=%2").arg(FN).arg(index));
    } else if (inOrder || series) {
        LogTL(QStringLiteral("GNT [%1] order/series").arg(FN));
        // Starts at the first track when nothing was selected yet or when the last file is no
        // longer in the list.
        index = lastFN.isEmpty() ? 0 : std::max(FindLastSelected(tracks, lastFN, lastIdx), 0);
    } else {
        LogTL(QStringLiteral("GNT [%1] random").arg(FN));
        TSelectorUserData ud;
        ud.LoadPreset(GetTrackListPreset(FN));
        LogTL(QStringLiteral("GNT [%1] random selector trackcount=%2 lastsel=%3")
                  .arg(FN)
                  .arg(sel->TrackCount())
                  .arg(sel->LastSelected()));
        ud.IgnoreRepeat = ignoreRepeat;
        ud.Tracks = &tracks;
        ud.InfoRead = &infoRead;
        ud.Played = Played();
        ud.GetTimeFunc = GetTimeFunc();
        sel->UserData = &ud;
        sel->OnCheckTrack = [](TTrackSelector *ASel, int32_t AIndex, bool &AAccept) {
            auto *u = static_cast<TSelectorUserData *>(ASel->UserData);
            TPlaylistEntry &t = (*u->Tracks)[AIndex];
            // Tags are read the first time a track is considered, not for the whole list. The mark
            // is set after a failed read too, so a broken file is not tried again until the list
            // is reloaded.
            if (!(*u->InfoRead)[size_t(AIndex)]) {
                TPlaylistEntry read;
                try {
                    GetTrackInfo(t.Filename, read, rfAddInfo, nullptr);
                } catch (const Exception &) {
                    // Tested with what could be read.
                }
                read.Filename = t.Filename;
                // Names are derived from the file name when both tags are blank; a track with just
                // a title keeps it and an empty artist.
                if (read.Title.trimmed().isEmpty() && read.Artist.trimmed().isEmpty())
                    SplitArtistTitle(read.Filename, read.Artist, read.Title);
                t = std::move(read);
                (*u->InfoRead)[size_t(AIndex)] = 1;
            }
            // Built after the tags are filled in, since its constructor takes the track from the
            // array.
            TTrackChecker checker(AIndex, u, ASel->Timestamp(), u->Played);
            checker.FGetTimeFunc = u->GetTimeFunc;
            AAccept = checker.AcceptTrack();
        };
        // Declared after ud, so the connection is cut before the ud it refers to is destroyed.
        vc::ScopedConnection warn =
            sel->OnWarning.connect([&ud](TTrackSelector *, const QString &AText) { ud.Warning = AText; });
        sel->OnCheckTerminate = [](TTrackSelector *, bool &ATerminate) { ATerminate = SelectAbortState().load() != 0; };
        index = sel->SelectTrack(vc::ToTDateTime(now));
        // The callback and user data are removed while ud still exists, so that sel is not left
        // pointing at a local variable when it is cloned back.
        sel->OnCheckTrack = nullptr;
        sel->OnCheckTerminate = nullptr;
        sel->UserData = nullptr;
        LogTL(QStringLiteral("GNT [%1] random res=%2 size=%3").arg(FN).arg(index).arg(tracks.size()));
        if (!ud.Warning.isEmpty() && !NoMsg)
            ReportPlaybackError(WarningText(ud.Warning, FN));
    }

    if (index < 0 || index >= tracks.size()) {
        ReportPlaybackError(QStringLiteral("TrackList error: Invalid track selected (%1,%2,%3,%4,%5)")
                                .arg(index)
                                .arg(tracks.size())
                                .arg(BoolNum(series), BoolNum(inOrder), BoolNum(isSelected)));
    } else {
        result = tracks.at(index).Filename;
    }
    LogTL(QStringLiteral("GNT [%1] res_fn=%2").arg(FN, result));

    {
        std::lock_guard l(FListCS);
        if (TTrackListItem *item = FindItem(FN)) {
            // Stores the tags read during this pick along with the selector state, so later picks
            // need not read them again. The item is looked up anew because the earlier pointer was
            // not protected once FListCS was released.
            item->Tracks = std::move(tracks);
            item->InfoRead = std::move(infoRead);
            sel->CloneTo(&item->Selector);
            item->LastSelectedFN = result;
            item->LastSelectedIdx = index;
            // Runs after the position was stored, because the step starts from the track just
            // returned.
            if (inOrder && Del)
                StepPosition(*item, vc::ToTDateTime(Now()));
            // Done on the cached selector after cloning, so the finished pick is no longer
            // pending. IsTrackSelected below then becomes false for a random list and the next
            // call picks anew.
            if (Del && !series)
                item->Selector.ResetSelected();
            item->IsTrackSelected = item->Selector.LastSelected() != -1 || inOrder || series;
            item->SerialNumber = GetSerialNumber();
        }
    }
    LogTL(QStringLiteral("GNT-out [%1] del=%2").arg(FN).arg(Del ? 1 : 0));
    return result;
}

QString TTrackList::PeekNextTrack(const QString &FN)
{
    LogTL(QStringLiteral("PeekNextTrack-in [%1]").arg(FN));
    // With no track selected yet the entry's own name comes back, so a peek does not start a
    // random search.
    const QString res = TrackSelected(FN) ? GetNextTrack(FN, false, true) : FN;
    LogTL(QStringLiteral("PeekNextTrack-out [%1] res=%2").arg(FN, res));
    return res;
}

// Gives the first file of the list without touching its position or selection. FN itself is
// returned when the list is empty or shut-down has begun.
QString TTrackList::GetAnyTrack(const QString &FN)
{
    LogTL(QStringLiteral("GetAnyTrack-in [%1]").arg(FN));
    QString result = FN;
    {
        TTLCSGuard listLock(this, FN);
        std::atomic<int32_t> &abort = SelectAbortState();
        int32_t one = 1;
        abort.compare_exchange_strong(one, 0);
        if (abort.load() == 2)
            return FN;
        NeedTL(FN, true);
        std::lock_guard l(FListCS);
        if (const TTrackListItem *item = FindItem(FN); item && !item->Tracks.isEmpty())
            result = item->Tracks.first().Filename;
    }
    LogTL(QStringLiteral("GetAnyTrack-out [%1] res=%2").arg(FN, result));
    return result;
}

void TTrackList::GetNextTrackThrd(uint64_t AWndHandle, const QString &AFN, bool ARemoveFromList, bool ANoErrMsg)
{
    {
        std::lock_guard l(FThrdLock);
        // Counted before the thread exists; counting inside Execute would let the owner be
        // destroyed between Start and the thread's first step.
        FThrdRunning++;
    }
    auto *t = new TTrackListSelectThrd(this, AFN, ARemoveFromList, ANoErrMsg, AWndHandle);
    try {
        t->Start();
    } catch (const Exception &e) {
        delete t;
        // Execute never ran, so its closing steps are done by hand here: the count goes down and
        // the window gets its message.
        SelectThreadDone();
        ReportPlaybackError(e.Message());
        // The window still hears that no pick is coming.
        if (AWndHandle)
            PostMessage(AWndHandle, WM_TRACKLIST_SELECTED, 0, 0);
    }
}

// Moves a series on by one step. A list that is not cached has no position to move, so the call
// does nothing.
void TTrackList::AdvanceSeries(const QString &FN)
{
    LogTL(QStringLiteral("AdvanceSeries [%1]").arg(FN));
    const TDateTime now = vc::ToTDateTime(Now());
    std::lock_guard l(FListCS);
    TTrackListItem *item = FindItem(FN);
    if (!item)
        return;
    // A counter rather than a flag, so two calls during one long pick are kept as two steps.
    if (item->Loading || ListBusy(FN)) {
        // Applied by whoever leaves the list's lock last (see LeaveTLCS); never waited for.
        FPendingAdvance[FN]++;
        return;
    }
    StepPosition(*item, now);
}

int32_t TTrackList::GetPositionInList(const QString &FN)
{
    std::lock_guard l(FListCS);
    const TTrackListItem *item = FindItem(FN);
    if (!item)
        return 0;
    return std::max(FindLastSelected(item->Tracks, item->LastSelectedFN, item->LastSelectedIdx), 0);
}

bool TTrackList::SetPositionInList(const QString &FN, int32_t APosition)
{
    // Refused as well for a list that is not cached, is loading or is inside its lock: the running
    // load or pick writes back its own noted position and would overwrite this one.
    if (APosition < 0)
        return false;
    const TDateTime now = vc::ToTDateTime(Now());
    std::lock_guard l(FListCS);
    TTrackListItem *item = FindItem(FN);
    if (!item || item->Loading || InsideTLCS(FN))
        return false;
    const int32_t n = int32_t(item->Tracks.size());
    if (n == 0) {
        item->LastSelectedFN.clear();
        return false;
    }
    // Positions past the end wrap round: with 10 tracks, 12 selects index 2.
    const int32_t index = APosition % n;
    item->LastAccess = now;
    item->LastSelectedFN = item->Tracks.at(index).Filename;
    // The index too: with the same file twice the position must land on the one chosen.
    item->LastSelectedIdx = index;
    item->IsTrackSelected = true;
    return true;
}

void TTrackList::PurgeTrackList(const QString &FN)
{
    LogTL(QStringLiteral("PurgeTrackList [%1]").arg(FN));
    std::lock_guard l(FListCS);
    const TTrackListItem *item = FindItem(FN);
    if (!item || item->Loading || InsideTLCS(FN))
        return;
    FTLS.erase(FN);
    // Queued steps go too, or they would move the position of a list loaded later under the same
    // name.
    FPendingAdvance.erase(FN);
}

TTrackList &CommonTrackList()
{
    static TTrackList list;
    return list;
}

// Plain file names pass through unchanged. For a track list the track is really taken, with
// warnings shown, and on the main thread this hurries running picks; the result can be empty.
QString ResolveTrackListItem(const QString &S)
{
    if (!IsTrackListEntry(S))
        return S;
    return CommonTrackList().GetNextTrack(S, true, false);
}
