#pragma once
// A playlist frame shown offscreen over the real playback of the playout fixture, with its
// own profile and playback settings; derived fixtures add their wiring around the frame.
#include "player/panels/fr_playlist.h"

#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "player/playout/tests/playlistframe_testutil.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_playbackcontrol.h"

#include <memory>
#include <optional>

namespace paneltest {

// A playback control whose one page is the frame, on the profile's first tab.
struct PlayingTab
{
    PlayingTab(TProfileStd &AProfile, vc::TPlaylistFr *AFrame) : Tabs(AFrame)
    {
        Tab = AProfile.PlaylistTabs->Count() > 0 ? AProfile.PlaylistTabs->GetItem(0) : AProfile.PlaylistTabs->Add();
        Tab->TabType = 0;
        Control.SetPageControl(&Tabs);
    }
    playouttest::TOneTab Tabs;
    TPlaybackControl Control;
    TPlaylistTab *Tab = nullptr;
};

class PlaylistFrameFixture : public vctest::PlayoutFixture
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void ConfigurePlayback() override
    {
        SetProfile(&Prof);
        OldSettings = GetPlaybackSettings();
        Settings.emplace();
        Settings->Types = &Types;
        Settings->Hide = false;
        OldMark = PlayerIni()->MarkPlayedFiles;
        PlayerIni()->MarkPlayedFiles = true;
        ConfigureFrame();
        Fr = std::make_unique<vc::TPlaylistFr>();
        Fr->resize(900, 400);
        Fr->Init(Pb.get());
        Fr->show();
    }
    // Before the frame is made, and after it is gone.
    virtual void ConfigureFrame() {}
    virtual void ReleaseFrame() {}
    void TearDown() override
    {
        Fr.reset();
        ReleaseFrame();
        PlayerIni()->MarkPlayedFiles = OldMark;
        Settings.reset();
        SetPlaybackSettings(OldSettings);
        SetProfile(nullptr);
        vctest::PlayoutFixture::TearDown();
    }
    TPlaylist &L() { return *Fr->Playlist(); }

    TProfileStd Prof;
    IPlaybackSettings *OldSettings = nullptr;
    std::optional<TTestSettings> Settings;
    bool OldMark = true;
    std::unique_ptr<vc::TPlaylistFr> Fr;
};

} // namespace paneltest
