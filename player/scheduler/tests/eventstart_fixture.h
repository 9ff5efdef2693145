/*
 * Puts a playlist, a playback, a profile and a log under the scheduler's global hooks, so a test
 * can start an event and read what came of it. ConfigurePlayback points the globals at the
 * fixture's members, and its callbacks turn playback starts and commands into entries of Started
 * and Commands. A test then shapes the playlist with Fill, may begin playing with PlayAt, adds
 * events and starts them. TearDown takes the globals back.
 */
#pragma once
// A real main playback on the manual clock for the scheduler's insertion tests.
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "playback/commands.h"
#include "playback/playlistitem.h"
#include "playback/tests/playout_fixture.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/scheduler/vc_scheduler.h"

#include <QDir>
#include <QFile>

namespace vc::schedtest {

using namespace vc;

struct TKeptLog : IMainLogService
{
    QStringList Lines;
    // The kind leads each kept line, so one string comparison checks kind and text: "Event
    // skipped: event.wav" of kind 5 is kept as "5 Event skipped: event.wav".
    void WriteMainLog(const QString &AText, int AKind) override { Lines << QString::number(AKind) + " " + AText; }
};

// A real main playback on the manual clock; starts of playback and commands are recorded.
class EventStartTest : public vctest::PlayoutFixture
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void ConfigurePlayback() override
    {
        Prof.NextTrackFadeOut = 700;
        Prof.StopFadeDuration = 300;
        Prof.DoNotStartEventsWhenMicOn = false;
        SetProfile(&Prof);
        SetMainLogService(&Log);
        PlayerIni()->VoiceTracksFolder = Dir.filePath("vt");
        QDir().mkpath(Dir.filePath("vt"));
        Pb->SetCurrentPlaylist(&Pl);
        ClearAllEvents(false);
        SchedulerHost().MainPlayback = [this] { return Pb.get(); };
        // Only the index and fade are noted and nothing starts, so the playback stays as the test
        // left it.
        SchedulerHost().DoStartPlayback = [this](int32_t i, int32_t f) { Started.push_back({i, f}); };
        SchedulerHost().MicButtonDown = [this] { return Mic; };
        SchedulerHost().ExecCmd = [this](const QString &c, int32_t idx) {
            Commands << QString("%1@%2").arg(c).arg(idx);
            TScheduleCmdRes r;
            r.Code = GetCommandKind(c);
            return r;
        };
    }
    void TearDown() override
    {
        // The callbacks capture this, and the globals point at Log and Prof, so all of them are
        // detached before these members are destroyed.
        SchedulerHost() = TSchedulerHost();
        ClearAllEvents(false);
        SetMainLogService(nullptr);
        SetProfile(nullptr);
        PlayerIni()->VoiceTracksFolder.clear();
        vctest::PlayoutFixture::TearDown();
    }
    // One letter per item: T a track, S a scheduled track, V a voice track, C a comment.
    void Fill(const char *AShape)
    {
        for (int i = 0; AShape[i]; ++i) {
            TPlaylistAddParams p;
            const char k = AShape[i];
            if (k == 'C') {
                Pl.AddTrack(QString("note%1.comment").arg(i), p);
                continue;
            }
            p.Scheduled = k == 'S';
            // The position goes into the name, which keeps files distinct: "VTT" yields vt/v0.wav,
            // t1.wav and t2.wav.
            const QString name = k == 'V' ? QString("vt/v%1.wav").arg(i) : QString("t%1.wav").arg(i);
            Pl.AddTrack(Track(name, 3, 200 + 40 * i), p);
        }
    }
    void PlayAt(int AIndex)
    {
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(AIndex));
        Pb->Play(-1, true);
        Run(vctest::Rate / 5);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(Pb->PlaybackState(), TPlaybackState::psPlay);
    }
    TSchedule *AddEvent(const QString &AAction)
    {
        auto e = std::make_unique<TSchedule>();
        e->FileName = AAction;
        return ScheduleList().Add(std::move(e));
    }
    int IndexOf(const QString &AFile) const
    {
        for (int i = 0; i < Pl.Count(); ++i)
            if (Pl.GetPlaylistItem(i)->FN == AFile)
                return i;
        return -1;
    }
    bool Queued(const QString &AFile)
    {
        // A file that is not in the playlist counts as not queued.
        const int i = IndexOf(AFile);
        return i >= 0 && Pb->PlaybackQueue().Queued(&Pl, Pl.GetPlaylistItem(i));
    }

    TProfileStd Prof;
    TKeptLog Log;
    bool Mic = false;
    std::vector<std::pair<int, int>> Started;
    QStringList Commands;
};

} // namespace vc::schedtest
