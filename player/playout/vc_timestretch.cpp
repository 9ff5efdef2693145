// The hour time-stretch of the playback control: after each start the rest of the playing
// item's hour gets one speed change so that the next hour's first item starts one second
// past the hour. Items keep their change until the next reset.
#include "core/datafolder.h"
#include "core/log.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "playback/filetypes.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/scheduling.h"
#include "player/playout/vc_playbackcontrol.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double SecPerDay = 86400.0;

// Seconds from the start of the current playlist's first day; start times past midnight
// continue above one day.
double Secs(double AStartTime) { return AStartTime * SecPerDay; }

// The hour a start time falls in, counted from that day; a small margin keeps an item
// placed exactly on the hour from falling into the hour before through rounding.
long long HourOf(double AStartTime) { return static_cast<long long>(std::floor((Secs(AStartTime) + 1e-6) / 3600.0)); }

// "2.09%": two decimals and "." whatever the locale; no "-0.00".
QString Percent(double P)
{
    QString s = QString::number(P, 'f', 2);
    if (s == QLatin1String("-0.00"))
        s = QStringLiteral("0.00");
    return s + u'%';
}

} // namespace

void TPlaybackControl::DebugLog(const QString &S)
{
    const TPlayerIni *ini = PlayerIni();
    if (!ini || !ini->MainPlayerDebugLog)
        return;
    if (!FLogger)
        FLogger = std::make_unique<TLog>(GetDataFolder() + QStringLiteral("Log/mainplayer.log"), 3,
                                         QStringConverter::Utf8);
    FLogger->Log(S, true);
}

void TPlaybackControl::ResetTimeStretch()
{
    FTimeStretch = false;
    TPlaylist *pl = FMainPlayback ? FMainPlayback->CurrentPlaylist() : nullptr;
    if (!pl)
        return;
    for (int i = 0; i < pl->Count(); ++i)
        pl->GetPlaylistItem(i)->TimeStretchPercent = 0;
}

bool TPlaybackControl::IsFixedLengthItem(const TPlaylistItem *AItem) const
{
    if (!AItem || !AItem->Playable())
        return false;
    return IsNonMusicFileType(AItem->GetFileType()) || IsGeneratedEntry(AItem->FN);
}

double TPlaybackControl::GetItemLengthSec(int AIndex) const
{
    TPlaylist *pl = FMainPlayback ? FMainPlayback->CurrentPlaylist() : nullptr;
    if (!pl || AIndex < 0 || AIndex >= pl->Count())
        return 0;
    const TPlaylistItem *it = pl->GetPlaylistItem(AIndex);
    const int next = vc::GetNextPlayableIndex(pl, FMainPlayback, AIndex, 1);
    if (next >= 0 && next < pl->Count())
        return Secs(pl->GetPlaylistItem(next)->StartTime) - Secs(it->StartTime);
    return it->GetDuration() / 1000.0;
}

void TPlaybackControl::UpdateTimeStretch()
{
    VC_ASSERT_MAIN_THREAD();
    const TProfileStd *prof = Profile();
    const bool enabled = prof && prof->TimeStretch;
    if (!enabled && !FTimeStretch)
        return;
    DebugLog(QStringLiteral("TimeStretch: init"));
    ResetTimeStretch();
    TPlaylist *pl = FMainPlayback ? FMainPlayback->CurrentPlaylist() : nullptr;
    if (!pl)
        return;
    if (pl->InfoLoadState() != TPlaylistInfoLoadState::lsDone) {
        DebugLog(QStringLiteral("TimeStretch skipped: track info not loaded"));
        return;
    }
    FMainPlayback->UpdateStartTime(nullptr, -1, false);

    const TPlaylistItem *cur = pl->CurrentTrack();
    if (!enabled || FMainPlayback->Options().Shuffle() || !cur) {
        DebugLog(QStringLiteral("TimeStretch skipped: not playing or playlist is in shuffle mode"));
        return;
    }
    const int first = pl->IndexOf(cur) + 1;
    if (first >= pl->Count()) {
        DebugLog(QStringLiteral("TimeStretch skipped: last track"));
        return;
    }

    // The hour's last playable item and the next hour's first one.
    const long long hour = HourOf(cur->StartTime);
    int hourLast = -1, nextFirst = -1, prev = -1;
    for (int i = first; i < pl->Count(); ++i) {
        const TPlaylistItem *it = pl->GetPlaylistItem(i);
        if (!it->Playable())
            continue;
        if (it->StartTime < 0 || HourOf(it->StartTime) != hour) {
            nextFirst = i;
            hourLast = prev;
            break;
        }
        prev = i;
    }
    if (cur->StartTime < 0 || hourLast < first || nextFirst < 0) {
        DebugLog(QStringLiteral("TimeStretch skipped: hour start/end is not valid"));
        return;
    }
    const TPlaylistItem *nextItem = pl->GetPlaylistItem(nextFirst);
    if (nextItem->StartTime < 0) {
        DebugLog(QStringLiteral("TimeStretch skipped: start time is not calculated"));
        return;
    }

    const double e = double(hour + 1) * 3600.0;
    const double fs = Secs(pl->GetPlaylistItem(first)->StartTime);
    const double ls = Secs(pl->GetPlaylistItem(hourLast)->StartTime);
    const double n = Secs(nextItem->StartTime);
    double fixed = 0;
    for (int i = first; i <= hourLast; ++i)
        if (IsFixedLengthItem(pl->GetPlaylistItem(i)))
            fixed += GetItemLengthSec(i);

    // Move whichever of the two items is nearer to one second past the hour.
    const double u = n - e - 1;
    const double t = e - ls + 1;
    const bool moveNext = std::fabs(t) > std::fabs(u);
    const double stretchable = moveNext ? n - fs - fixed : ls - fs - fixed;
    if (stretchable <= 0) {
        // Nothing up to the item that should move can change speed.
        DebugLog(QStringLiteral("TimeStretch skipped: no stretchable items"));
        return;
    }
    double p = (moveNext ? u : -t) / stretchable * 100.0;
    if (p < prof->TimeStretchMin || p > prof->TimeStretchMax) {
        DebugLog(QStringLiteral("TimeStretch skipped: speed change (%1) is out of range").arg(Percent(p)));
        return;
    }
    if (p != 0) {
        FTimeStretch = true;
        for (int i = first; i <= hourLast; ++i) {
            TPlaylistItem *it = pl->GetPlaylistItem(i);
            if (it->Playable() && !IsFixedLengthItem(it))
                it->TimeStretchPercent = p;
        }
    }
    FMainPlayback->UpdateStartTime(nullptr, -1, false);

    // An item pushed into the next hour plays at its normal speed.
    bool changed = false;
    for (int i = first; i <= nextFirst; ++i) {
        TPlaylistItem *it = pl->GetPlaylistItem(i);
        if (it->Playable() && !IsFixedLengthItem(it) && it->TimeStretchPercent != 0 && it->StartTime >= 0 &&
            HourOf(it->StartTime) != hour) {
            it->TimeStretchPercent = 0;
            changed = true;
        }
    }
    if (changed)
        FMainPlayback->UpdateStartTime(nullptr, -1, false);
    DebugLog(QStringLiteral("TimeStretch: speed change applied (%1)").arg(Percent(p)));
}
