#pragma once
// A shown playlist frame over a real playback (generated tracks on the null device), with
// its own profile and playback settings put back afterwards.
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "player/panels/fr_playlist.h"
#include "player/playout/tests/playout_testutil.h"

#include <memory>
#include <optional>

namespace paneltest {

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
        Fr = std::make_unique<vc::TPlaylistFr>();
        Fr->resize(900, 400);
        Fr->Init(Pb.get());
        Fr->show();
    }
    void TearDown() override
    {
        Fr.reset();
        Settings.reset();
        SetPlaybackSettings(OldSettings);
        PlayerIni()->MarkPlayedFiles = OldMark;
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
