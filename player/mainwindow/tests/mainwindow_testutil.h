#pragma once
// A real main window over the data module and the decoding outputs, made and torn down per
// test.
#include "core/profile.h"
#include "player/mainwindow/plmain.h"
#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tests/playout_testutil.h"

#include <QDir>

#include <gtest/gtest.h>

namespace mainwindowtest {

class WindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        playouttest::UseDecodingOutputs();
        vc::InstallPlayoutWiring();
        Dm = new TdmPlayer;
        Form = new TForm1(*Dm);
        SetPlayerForm(Form);
        Dm->Init();
    }
    void TearDown() override
    {
        Dm->Deinit();
        SetPlayerForm(nullptr);
        delete Form;
        Dm->Destroy();
        TdmPlayer::SetPlaybackControlFactory(nullptr);
        TdmPlayer::SetExecCmdHook(nullptr);
        vc::audiolib::SetManualClock(false);
    }

    // Empties the data folder's "Profile" folder and loads the window's profile "Work" from
    // it; the folder's path.
    QString LoadFreshProfile()
    {
        const QString dir = UsrDir() + QStringLiteral("Profile");
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        Form->LoadProfile(dir + QStringLiteral("/Work.prf"));
        return dir;
    }

    TdmPlayer *Dm = nullptr;
    TForm1 *Form = nullptr;
};

} // namespace mainwindowtest
