// What the main window does after a text command, run through the data module's real
// command executor on the no-sound device.
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "controls/sutrack.h"
#include "playback/playback.h"
#include "playback/playbackqueue.h"
#include "player/mainwindow/plmain.h"
#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tests/playout_testutil.h"
#include "testsupport/testutil.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

class AfterCommand : public ::testing::Test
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
    void Run(const QString &ACmd) { Dm->ExecCmd(ACmd, -1); }

    TdmPlayer *Dm = nullptr;
    TForm1 *Form = nullptr;
};

TEST_F(AfterCommand, SetVolumeAtOnceAndSliding)
{
    struct
    {
        const char *Cmd;
        int Expected;
    } cases[] = {
        {"setvol 50", 500},
        {"setvol 0", 0},
        {"setvol abc", 999}, // 100 asked, the slider's top kept
        {"setvol 100", 999},
        {"setvol 7", 70},
    };
    for (const auto &c : cases) {
        Run(QString::fromLatin1(c.Cmd));
        EXPECT_EQ(Form->tbVol->Position(), c.Expected) << c.Cmd;
    }
    // With a time the slider moves there over it.
    Form->tbVol->SetPosition(0);
    Run(QStringLiteral("setvol 50 300"));
    EXPECT_LT(Form->tbVol->Position(), 500);
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return Form->tbVol->Position() == 500;
        },
        10000));
    // A time that is not a number sets at once.
    Run(QStringLiteral("setvol 20 x"));
    EXPECT_EQ(Form->tbVol->Position(), 200);
}

TEST_F(AfterCommand, OptionButtonsFollowThePlaybackOptions)
{
    ASSERT_NE(MainPlayback, nullptr);
    Run(QStringLiteral("set shuffle on"));
    EXPECT_EQ(Form->btShuffle->isChecked(), MainPlayback->Options().Shuffle());
    EXPECT_TRUE(Form->btShuffle->isChecked());
    Run(QStringLiteral("clr shuffle"));
    EXPECT_FALSE(Form->btShuffle->isChecked());
    EXPECT_EQ(Form->btRepeat->isChecked(), MainPlayback->Options().RepeatTrack());
    EXPECT_EQ(Form->btBreak->isChecked(), MainPlayback->Options().Break());
    EXPECT_EQ(Form->btRepeatList->isChecked(), MainPlayback->Options().RepeatList());
}

TEST_F(AfterCommand, BroadcastButtonAndOneOutputsDisconnect)
{
    QString err;
    Form->AfterExecCmd(QStringLiteral("connect"), 18, err);
    EXPECT_TRUE(Form->tbBroadcastOn->isChecked());
    Form->AfterExecCmd(QStringLiteral("disconnect 2"), 19, err);
    EXPECT_TRUE(Form->tbBroadcastOn->isChecked()); // one output only: unchanged
    Form->AfterExecCmd(QStringLiteral("disconnect"), 19, err);
    EXPECT_FALSE(Form->tbBroadcastOn->isChecked());
}

TEST_F(AfterCommand, ProfileCommandsLoadOnlyWhatTheyMayName)
{
    const QString before = ProfileFileName();
    QString err;
    for (const char *refused : {"profile ../../etc/x", "profile a/b", "load /etc/passwd.prf"})
        Form->AfterExecCmd(QString::fromLatin1(refused), QString::fromLatin1(refused).startsWith("load") ? 8 : 4, err);
    EXPECT_EQ(ProfileFileName(), before);
    Form->AfterExecCmd(QStringLiteral("profile Evening"), 4, err);
    EXPECT_EQ(ProfileFileName(), UsrDir() + QStringLiteral("Profile/Evening.prf"));
    Form->AfterExecCmd(QStringLiteral("load Night.PRF"), 8, err);
    EXPECT_EQ(ProfileFileName(), UsrDir() + QStringLiteral("Profile/Night.PRF"));
}

TEST_F(AfterCommand, OnOffTextsAreTheInterfaceWords)
{
    EXPECT_EQ(TForm1::OnOffText(true), InterfaceString(7));
    EXPECT_EQ(TForm1::OnOffText(false), InterfaceString(8));
}

} // namespace
