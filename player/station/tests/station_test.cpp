// The station without any window: started whole on the no-sound device, it plays a list
// through its main playback (the position moves, the first item ends and the next starts)
// and stops again, the data module's end in its main log.
#include "audio/audio_main.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "audio/engine_base.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/station/vc_station.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A tone of ASeconds made by sox, as a station's files are made elsewhere.
QString Tone(const QTemporaryDir &ADir, const QString &AName, double ASeconds, int AFreq)
{
    const QString f = ADir.filePath(AName);
    const int rc = QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                             QStringLiteral("-c"), QStringLiteral("2"), f,
                                                             QStringLiteral("synth"), QString::number(ASeconds),
                                                             QStringLiteral("sine"), QString::number(AFreq)});
    EXPECT_EQ(rc, 0) << "sox failed for " << f.toStdString();
    return f;
}

class Station : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        playouttest::UseDecodingOutputs();
        vc::SetMainLogService(&Log);
    }
    void TearDown() override
    {
        vc::SetMainLogService(nullptr);
        vc::audiolib::SetManualClock(false);
    }
    // Pulls the output for AMs of audio time, the syncs and queued work handled after
    // each 20 ms.
    static void Play(int AMs)
    {
        const uint32_t rate = SystemIni()->MixerFreq > 0 ? uint32_t(SystemIni()->MixerFreq) : 44100;
        for (int t = 0; t < AMs; t += 20) {
            vc::audiolib::AdvanceClock(rate / 50);
            vc::audiolib::DeliverSyncs();
            QCoreApplication::processEvents();
        }
    }
    QTemporaryDir Dir;
    playouttest::TKeptMainLog Log;
};

TEST_F(Station, PlaysAListWithoutAWindowAndStopsInOrder)
{
    const QString first = Tone(Dir, QStringLiteral("first.wav"), 1.5, 440);
    const QString second = Tone(Dir, QStringLiteral("second.wav"), 3, 660);
    vc::TStation station;
    station.Start();
    station.StartPlayout();
    ASSERT_NE(MainPlayback, nullptr);
    ASSERT_NE(Audio, nullptr);

    QStringList started;
    MainPlayback->OnAfterPlay.connect([&](TPlayback *APb, bool) {
        if (APb->CurrentTrack())
            started << APb->CurrentTrack()->FN;
    });
    TPlaylist list;
    TPlaylistAddParams p;
    list.AddTrack(first, p);
    list.AddTrack(second, p);
    MainPlayback->SetCurrentPlaylist(&list);
    list.SetCurrentTrack(list.GetPlaylistItem(0));
    MainPlayback->Play(-1, true);
    ASSERT_TRUE(MainPlayback->ExpectedPlaying());

    Play(500);
    ASSERT_NE(MainPlayback->MainStream(), nullptr);
    const int32_t early = MainPlayback->MainStream()->GetPlaybackPos();
    Play(300);
    EXPECT_GT(MainPlayback->MainStream()->GetPlaybackPos(), early) << "the position does not move";
    ASSERT_EQ(started.value(0), first);

    // The first item ends; the list goes on with the next.
    for (int i = 0; i < 40 && started.size() < 2; ++i)
        Play(100);
    ASSERT_EQ(started.size(), 2) << Log.Lines.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(started.value(1), second);
    EXPECT_EQ(MainPlayback->CurrentTrack()->FN, second);

    station.StopInputs();
    station.StopOutputs();
    station.StopSchedulerAndSave();
    station.StopPlayout();
    EXPECT_TRUE(station.DataModule().Deinitialized());
    EXPECT_TRUE(Log.Lines.contains(QStringLiteral("%1 Exit").arg(int(vc::rtSystem))))
        << Log.Lines.join(QStringLiteral(" | ")).toStdString();
    station.Stop();
    EXPECT_FALSE(station.Started());
    EXPECT_EQ(vc::StatsService(), nullptr);
}

} // namespace
