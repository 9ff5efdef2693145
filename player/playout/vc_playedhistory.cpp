/*
 * Keeps the list of played tracks, newest first, and moves it between memory and a state file.
 * Saving copies the entries into a storage object under a shared lock and writes the file after
 * releasing it; loading reads the file first and then appends the entries under an exclusive lock.
 * The queries read the same list, and a registered callback tells them whether the newest entry is
 * still on air.
 */
#include "player/playout/vc_playedhistory.h"

#include "core/datafolder.h"
#include "core/statefile.h"
#include "core/startuplog.h"
#include "core/utils.h"

#include <QLocale>
#include <mutex>

namespace {

// Entries kept in the file and read back from it: positions 0 to 10000.
constexpr int MaxStored = 10001;
constexpr double MaxAgeDays = 14.0;

std::mutex GOnAirLock;
std::function<bool()> GOnAir;

bool OnAir()
{
    std::function<bool()> f;
    {
        // Copied under the lock and called outside it, so the callback may itself register another
        // one without blocking on GOnAirLock.
        std::lock_guard lock(GOnAirLock);
        f = GOnAir;
    }
    return f && f();
}

const QString Caption = QStringLiteral("Played tracks");

} // namespace

TPlayedTracks &PlayedTracks()
{
    static TPlayedTracks history;
    return history;
}

TPlayedTracksStorage::TPlayedTracksStorage(QObject *AOwner) : QObject(AOwner), FC(new TPlayedTracksCol(this))
{
}

QString GetPlayedTracksFileName()
{
    return UsrDir() + QStringLiteral("Temp/PlayedTracks4.dat");
}

void SavePlayedTracks()
{
    const QString fn = GetPlayedTracksFileName();
    TPlayedTracksStorage storage;
    {
        TPlayedTracks &h = PlayedTracks();
        std::shared_lock lock(h.FTracksCS);
        const int n = std::min<int>(int(h.FTracks.size()), MaxStored);
        for (int i = 0; i < n; ++i) {
            const TPlayedTrack &pt = *h.FTracks[size_t(i)];
            TPlayedTrackColItem *item = storage.C()->Add();
            item->Artist = pt.T.Artist;
            item->Title = pt.T.Title;
            item->Album = pt.T.Album;
            // CastTitle takes the entry's own Title, and Title the one inside T; loading has to
            // map them back the same way.
            item->CastTitle = pt.Title;
            item->PlaylistTitle = pt.PlaylistTitle;
            item->Filename = pt.T.Filename;
            item->TitleSent = pt.TitleSent;
            item->TS = pt.TS;
            item->Duration = pt.T.Duration;
        }
    }
    // Written beside the old file and renamed over it: a failed write keeps the history
    // that was there; the next save tries again.
    vc::SaveStateFile(&storage, fn, Caption);
}

void LoadPlayedTracks()
{
    LoadPlayedTracksAt(vc::ToTDateTime(NowInTimeZone()));
}

void LoadPlayedTracksAt(TDateTime ANow)
{
    WriteStartupLog(QStringLiteral("PlayedLst"));
    const QString fn = GetPlayedTracksFileName();
    TPlayedTracksStorage storage;
    if (!vc::LoadStateFile(&storage, fn, Caption))
        return;
    TPlayedTracks &h = PlayedTracks();
    {
        std::unique_lock lock(h.FTracksCS);
        const int n = std::min(storage.C()->Count(), MaxStored);
        for (int i = 0; i < n; ++i) {
            const TPlayedTrackColItem *item = storage.C()->Items(i);
            // The difference of two TDateTime values is in days: 14.0 is kept, 14.5 is dropped.
            if (ANow - item->TS > MaxAgeDays)
                continue;
            auto pt = std::make_unique<TPlayedTrack>();
            pt->T.Artist = item->Artist;
            pt->T.Title = item->Title;
            pt->T.Album = item->Album;
            pt->Title = item->CastTitle;
            pt->PlaylistTitle = item->PlaylistTitle;
            pt->T.Filename = item->Filename;
            pt->TitleSent = item->TitleSent;
            pt->TS = item->TS;
            pt->T.Duration = int32_t(item->Duration);
            // Saving stores nothing of this step, so it is repeated here once the fields are
            // filled.
            FoldForRepeatCheck(*pt);
            h.FTracks.push_back(std::move(pt));
        }
    }
    // The exclusive lock ended with its block; taking this one while still holding it would block
    // the thread on itself.
    std::shared_lock lock(h.FTracksCS);
    WriteStartupLog(QStringLiteral("PlayedLst - %1").arg(h.FTracks.size()));
}

void SetPlayedHistoryOnAir(std::function<bool()> AOnAir)
{
    std::lock_guard lock(GOnAirLock);
    GOnAir = std::move(AOnAir);
}

// Takes no lock on the history: the caller must hold FTracksCS for as long as it uses the pointer.
// With a track on air and AIncludeCurrent false, the entry at index 1 is returned, or null if
// there is just one.
TPlayedTrack *GetLastPlayedTrack(bool AIncludeCurrent)
{
    TPlayedTracks &h = PlayedTracks();
    const size_t index = (!AIncludeCurrent && OnAir()) ? 1 : 0;
    return index < h.FTracks.size() ? h.FTracks[index].get() : nullptr;
}

QString GetLastPlayedPlaylistTitle(bool AIncludeCurrent)
{
    std::shared_lock lock(PlayedTracks().FTracksCS);
    const TPlayedTrack *pt = GetLastPlayedTrack(AIncludeCurrent);
    return pt ? pt->PlaylistTitle : QString();
}

QString GetPlayedHistoryText(int32_t ACount)
{
    QString text;
    const QLocale locale;
    const QString format = LongTimeFormat(locale);
    TPlayedTracks &h = PlayedTracks();
    std::shared_lock lock(h.FTracksCS);
    // ACount acts as the last position: 10 covers entries 0 to 10, and those without a playlist
    // title use up a position without adding a line. An empty history gives -1 and so an empty
    // text.
    const int64_t last = std::min<int64_t>(ACount, int64_t(h.FTracks.size()) - 1);
    for (int64_t i = 0; i <= last; ++i) {
        const TPlayedTrack &pt = *h.FTracks[size_t(i)];
        if (pt.PlaylistTitle.trimmed().isEmpty())
            continue;
        const QDateTime when = vc::FromTDateTime(pt.TS);
        const QString time = when.isValid() ? locale.toString(when.time(), format) : QString();
        text += QStringLiteral("(%1) %2\r\n").arg(time, pt.Title);
    }
    return text;
}

int32_t GetPlayedTracksAddCount()
{
    return PlayedTracks().AddCount();
}
