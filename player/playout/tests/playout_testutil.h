#pragma once
// A data folder of its own for the playout tests, history entries made to order, and a
// main log to read.
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/playedtracks.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/playlist.h"
#include "playback/reporting.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/vc_nowplaying.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace playouttest {

// The broadcasting side that keeps nothing; tests override what they watch.
struct TNowPlayingStub : vc::INowPlayingService
{
    void SetCastTitle(const QString &, const TPlaylistEntry *) override {}
    QString GetBroadcastTitle() override { return {}; }
    void SetBroadcastArtwork(const QByteArray &) override {}
    void ExportNowPlaying(const TPlaylistEntry &, const TPlaylistEntry *, const TPlaylistEntry *) override {}
    std::optional<vc::TNowPlayingRecord> GetLastExportData() override { return std::nullopt; }
    void SetStoredCurrentArtwork(const QByteArray &) override {}
    void SetCurrentArtwork(const QByteArray &) override {}
    QByteArray CurrentTrackPicture() override { return {}; }
    void DoExportPlayed(const QByteArray &, int32_t) override {}
    void DoExportCurrent() override {}
    int64_t LastArtworkTS() override { return 0; }
    int32_t LastPlayedId() override { return 0; }
    void UpdateArchiveTrackTitle(const QString &, const QString &, const QString &) override {}
    int GetTotalListeners() override { return 0; }
};

// The program folder without "uid.ini" is the data folder.
class DataFolderTest : public ::testing::Test
{
protected:
    QTemporaryDir Tmp;
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        vc::SetupDataFolder(Tmp.path() + QLatin1Char('/'), {});
        ASSERT_TRUE(UsrDir().startsWith(Tmp.path()));
    }
};

inline std::unique_ptr<TPlayedTrack> Played(const QString &AArtist, const QString &ATitle, TDateTime ATS,
                                            const QString &AFile = {}, const QString &AAlbum = {})
{
    auto pt = std::make_unique<TPlayedTrack>();
    pt->T.Artist = AArtist;
    pt->T.Title = ATitle;
    pt->T.Album = AAlbum;
    pt->T.Filename = AFile;
    pt->Title = ATitle;
    pt->PlaylistTitle = ATitle;
    pt->TS = ATS;
    return pt;
}

// The process's settings module (player and system settings), started once in a program
// folder of its own unless a test started it before.
inline void EnsureSettingsModule()
{
    if (PlayerIni())
        return;
    static QTemporaryDir prog;
    vc::StartSettingsModule(prog.filePath(QStringLiteral("player")), {});
}

// The process's system settings with every output on the no-sound device (the engine's own
// reader pulls the graph) and the screen saver left alone.
inline void UseNoSoundOutputs()
{
    TSystemIni &sys = *SystemIni();
    sys.PadDevices();
    for (int i = 0; i < sys.OutputDevice->Count(); ++i) {
        TOutputDevice *d = sys.OutputDevice->Items(i);
        d->Method = 0;
        d->DeviceID = TSoundDevice::DecodeDeviceID;
        d->DeviceName2.clear();
        d->DevType = TOutputDevType::odMixer;
    }
    sys.DisableScreensaver = false;
}

// The data module's outputs on the manual clock: every output a decoding mixer, no device,
// no screen-saver inhibit.
inline void UseDecodingOutputs()
{
    vc::audiolib::SetManualClock(true);
    UseNoSoundOutputs();
}

// The name of a table case in the test list: its description, every character that is not a
// letter or digit made "_".
template <class T> std::string CaseName(const ::testing::TestParamInfo<T> &AInfo)
{
    std::string n;
    for (const char *p = AInfo.param.Name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

// A main log that keeps its lines as "<kind> <text>".
struct TKeptMainLog : vc::IMainLogService
{
    QStringList Lines;
    void WriteMainLog(const QString &AText, int AKind) override
    {
        Lines << QStringLiteral("%1 %2").arg(AKind).arg(AText);
    }
};

// A report window of the test: the operator's reports made while it lives are kept here
// (and never reach a later test's window).
class TReportWindow
{
public:
    TReportWindow()
    {
        FWnd = AllocateHWnd([this](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg != WM_REPORT_PLAYBACK)
                return DefWindowProc(w, msg, wp, lp);
            Reports << vc::ReportMessageText(lp);
            return 0;
        });
        SetReportWindow(FWnd);
    }
    ~TReportWindow()
    {
        SetReportWindow(0);
        if (FWnd)
            DeallocateHWnd(FWnd);
    }
    TReportWindow(const TReportWindow &) = delete;
    TReportWindow &operator=(const TReportWindow &) = delete;
    bool Valid() const { return FWnd != 0; }
    QStringList Reports;

private:
    HWND FWnd = 0;
};

// Empties a history.
inline void ClearHistory(TPlayedTracks &H)
{
    std::unique_lock lock(H.FTracksCS);
    H.FTracks.clear();
}

// The wired data module on the manual clock, started as the player starts it, its log in
// ALog; StopWiredModule undoes it (the main playback goes before any playlist it plays).
inline TdmPlayer *StartWiredModule(vc::IMainLogService &ALog)
{
    UseDecodingOutputs();
    vc::SetMainLogService(&ALog);
    vc::InstallPlayoutWiring();
    auto *dm = new TdmPlayer;
    dm->Init();
    return dm;
}

inline void StopWiredModule(TdmPlayer *ADm)
{
    ADm->Deinit();
    ADm->Destroy();
    TdmPlayer::SetPlaybackControlFactory(nullptr);
    TdmPlayer::SetExecCmdHook(nullptr);
    vc::SetMainLogService(nullptr);
    vc::SetPlaybackShutdown(false);
    vc::audiolib::SetManualClock(false);
}

} // namespace playouttest
