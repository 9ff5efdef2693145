// What the main window does after a text command, run through the data module's real
// command executor on the no-sound device.
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/libraryupdate.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/sysutils.h"
#include "core/settingsstartup.h"
#include "controls/sutrack.h"
#include "playback/playback.h"
#include "playback/playbackqueue.h"
#include "platform/audiolib/audiolib_testing.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/scheduler/vc_commandservices.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/scheduler/vc_scheduler.h"
#include "player/scheduler/vc_schedulerwiring.h"
#include "player/scheduler/ui/frm_event.h"
#include "testsupport/testutil.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QToolButton>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives the main form its input in three ways and checks what changes in its controls, the profile
// name and the scheduler. Run() takes a command through the data module's executor, other cases
// call AfterExecCmd() with the text and its command number, and the rest hand window messages to
// WndProc(). The schedule list, the player settings, the pending event texts and the message box
// presenter are shared by the whole program, so a case that changes them clears them or puts them
// back.
class AfterCommand : public mainwindowtest::WindowTest
{
protected:
    void Run(const QString &ACmd) { Dm->ExecCmd(ACmd, -1); }
};

TEST_F(AfterCommand, SetVolumeAtOnceAndSliding)
{
    // The slider has ten steps to a percent and ends at 999, so 7 gives 70 while 100 gives 999 and
    // not 1000. The order counts: "abc" comes after 0, so 999 shows that the text was taken as 100
    // and not ignored.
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
    // With a time the slider moves there over it, on the audio clock.
    Form->tbVol->SetPosition(0);
    Run(QStringLiteral("setvol 50 300"));
    // Right after the command the slider is still on its way; without a time it would already be
    // at 500.
    EXPECT_LT(Form->tbVol->Position(), 500);
    // Each poll moves the audio clock on by 480 and then runs the waiting events, so the loop
    // itself drives the slide.
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            vc::audiolib::AdvanceClock(480);
            QCoreApplication::processEvents();
            return Form->tbVol->Position() == 500;
        },
        10000));
    // A time that is not a number sets at once.
    Run(QStringLiteral("setvol 20 x"));
    // The slider stood at 500 and reaches 20 * 10 = 200 with no step of the clock in between.
    EXPECT_EQ(Form->tbVol->Position(), 200);
}

TEST_F(AfterCommand, OptionButtonsFollowThePlaybackOptions)
{
    ASSERT_NE(MainPlayback, nullptr);
    Run(QStringLiteral("set shuffle on"));
    // The button is compared with the option and then with the plain value, so the two cannot be
    // wrong together unnoticed.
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
    // The form is only told of the command, with its number 18, and the executor is not used: this
    // checks the button and needs no server.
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
    // Each name holds a slash: one climbs out of the folder, one names a subfolder and one is a
    // full path. "load" goes in as command 8 and "profile" as command 4.
    for (const char *refused : {"profile ../../etc/x", "profile a/b", "load /etc/passwd.prf"})
        Form->AfterExecCmd(QString::fromLatin1(refused), QString::fromLatin1(refused).startsWith("load") ? 8 : 4, err);
    EXPECT_EQ(ProfileFileName(), before);
    // "profile" takes a bare name and adds ".prf", while "load" below takes the extension as typed
    // and keeps its capitals. Both end up in the Profile folder under UsrDir().
    Form->AfterExecCmd(QStringLiteral("profile Evening"), 4, err);
    EXPECT_EQ(ProfileFileName(), UsrDir() + QStringLiteral("Profile/Evening.prf"));
    Form->AfterExecCmd(QStringLiteral("load Night.PRF"), 8, err);
    EXPECT_EQ(ProfileFileName(), UsrDir() + QStringLiteral("Profile/Night.PRF"));
}

TEST_F(AfterCommand, LoadTextGoesToTheNotepadsNotToTheProfiles)
{
    vc::InstallSchedulerWiring(*Dm);
    const QString before = ProfileFileName();
    // The second text is in capitals and ends in ".prf", so it would look like a profile to load
    // if "text" were not recognised first, whatever its case.
    for (const char *cmd : {"load text Notes;On air at six", "LOAD TEXT Notes;x.prf"}) {
        QString err;
        Form->AfterExecCmd(QString::fromLatin1(cmd), 8, err);
        // The profile has no notepad tab of that caption: the command's answer says so.
        EXPECT_EQ(err, QStringLiteral("Specified notepad tab does not exist.")) << cmd;
    }
    EXPECT_EQ(ProfileFileName(), before);
    vc::RemoveSchedulerWiring();
}

TEST_F(AfterCommand, RenameNoticeArmsTrackInformationRefresh)
{
    // The timer is stopped first, so that finding it active proves the notice started it.
    Form->tmrUpdateTagInfo.stop();
    EXPECT_EQ(Form->WndProc(WM_APP + 0xC9, 0, 0), 0);
    EXPECT_TRUE(Form->tmrUpdateTagInfo.isActive());
}

TEST_F(AfterCommand, PrelistenMuteFollowsCompanionsOnlyWhenAsked)
{
    PlayerIni()->MutePlaybackOnPrelistenSecondary = false;
    // With the setting off, even notice 0, which mutes below, changes nothing.
    Form->WndProc(WM_APP + 0xE7, 0, 0);
    EXPECT_FALSE(Form->GetPrelistenMute());
    PlayerIni()->MutePlaybackOnPrelistenSecondary = true;
    // Of the notices sent here only 1 lifts the mute; 0 and 7 both set it. The mute is a state and
    // not a count: after two notices of 0 a single 1 clears it, and a second 1 does no harm.
    struct
    {
        WPARAM Notice;
        bool Muted;
    } steps[] = {{0, true}, {0, true}, {1, false}, {1, false}, {7, true}};
    for (const auto &s : steps) {
        Form->WndProc(WM_APP + 0xE7, s.Notice, 0);
        EXPECT_EQ(Form->GetPrelistenMute(), s.Muted) << s.Notice;
    }
    PlayerIni()->MutePlaybackOnPrelistenSecondary = false;
}

TEST_F(AfterCommand, TrackEditorAlwaysGetsAnAnswer)
{
    // Without a list to step through, the requester hears "no further file".
    QList<UINT> got;
    // A bare window plays the requester and records the number of each message it gets.
    const HWND requester = AllocateHWnd([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        got << m;
        return 0;
    });
    ASSERT_NE(requester, 0u);
    // The request carries the requester's handle in LPARAM, which is where the answer is sent.
    Form->WndProc(WM_APP + 0xD4, 1, LPARAM(requester));
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return !got.isEmpty();
        },
        5000));
    // The whole list is compared, so a second answer or another message before it would fail as
    // well.
    EXPECT_EQ(got, QList<UINT>({WM_APP + 0xE4}));
    // The window's handler writes to the local list by reference, so the window must go before the
    // list does.
    DeallocateHWnd(requester);
}

TEST_F(AfterCommand, LibraryUpdateAnswersOneOnlyWhenAdded)
{
    // Time is a fraction of a day: 0.25 is six in the morning, and 1.5 lies beyond one day and is
    // refused. Answer is both the expected return value and the number of events the list should
    // then hold.
    struct Case
    {
        const char *Name;
        double Time;
        LRESULT Answer;
    };
    const QString cmd = QStringLiteral("makelibrary Rock");
    for (const Case &c : {Case{"a time of day is added", 0.25, 1}, Case{"no time of day is refused", 1.5, 0}}) {
        SCOPED_TRACE(c.Name);
        vc::ClearAllEvents(false);
        const auto b = vc::EncodeLibraryUpdateEvent({QStringLiteral("1000001"), c.Time, cmd});
        ASSERT_TRUE(b);
        // The structure only points at the encoded bytes, so b must live until WndProc returns.
        COPYDATASTRUCT cds{0x80D0, DWORD(b->size()), b->constData()};
        EXPECT_EQ(Form->WndProc(WM_COPYDATA, 0, LPARAM(&cds)), c.Answer);
        ASSERT_EQ(vc::ScheduleList().Count(), int(c.Answer));
        if (c.Answer) {
            EXPECT_EQ(vc::ScheduleList()[0]->FileName, cmd);
            EXPECT_DOUBLE_EQ(vc::ScheduleList()[0]->Time, c.Time);
        }
    }
    vc::ClearAllEvents(false);
}

// The advertisement events file replaces the scheduler's advertisement events (with the
// flag) and keeps the others; a new-event command becomes the editor's action.
TEST_F(AfterCommand, EventsHandOverReachesTheScheduler)
{
    vc::ClearAllEvents(false);
    // The two events differ only in their task name, so that name decides which one is replaced.
    for (const char *task : {"[Spotwright]", "Mine"}) {
        // The list takes ownership of the event; the pointer it returns is only for filling in the
        // fields.
        TSchedule *old = vc::ScheduleList().Add(std::make_unique<TSchedule>());
        old->TaskName = QString::fromLatin1(task);
        old->FileName = QStringLiteral("old.wav");
    }
    const QString fn = UsrDir() + QStringLiteral("ads.sdl");
    ASSERT_TRUE(vctest::writeFile(fn, "\xEF\xBB\xBF[a]\r\nTaskName=[Spotwright]\r\nFileName=ad.wav\r\n"));
    // The block is 2052 bytes: UTF-16 text from the start, ended by the zero fill, and the flag at
    // byte 2050.
    QByteArray b(2052, '\0');
    std::memcpy(b.data(), fn.utf16(), size_t(fn.size()) * 2);
    b[2050] = 1;
    COPYDATASTRUCT cds{0x8089, DWORD(b.size()), b.constData()};
    EXPECT_EQ(Form->WndProc(WM_COPYDATA, 0, LPARAM(&cds)), 0);
    QStringList files;
    for (int i = 0; i < vc::ScheduleList().Count(); ++i)
        files << vc::ScheduleList()[i]->TaskName + u':' + vc::ScheduleList()[i]->FileName;
    // The kept event stays in front and the one read from the file is added after it.
    EXPECT_EQ(files, (QStringList{QStringLiteral("Mine:old.wav"), QStringLiteral("[Spotwright]:ad.wav")}));
    vc::ClearAllEvents(false);

    const QString cmd = QStringLiteral("playlist Evening");
    QByteArray e(2052, '\0');
    std::memcpy(e.data(), cmd.utf16(), size_t(cmd.size()) * 2);
    COPYDATASTRUCT ev{0x80DF, DWORD(e.size()), e.constData()};
    // Emptied first, so the text found afterwards can only come from this message.
    vc::PendingEventAction().clear();
    Form->WndProc(WM_COPYDATA, 0, LPARAM(&ev));
    EXPECT_EQ(vc::PendingEventAction(), cmd);
    vc::PendingEventAction().clear();
}

TEST_F(AfterCommand, NewEventCommandIsKeptForTheEventEditor)
{
    QByteArray b(2052, '\0');
    const QString cmd = QStringLiteral("generate Morning");
    // Sixteen characters take 32 bytes, and the zeros after them end the text.
    std::memcpy(b.data(), cmd.utf16(), size_t(cmd.size()) * 2);
    COPYDATASTRUCT cds{0x80DF, DWORD(b.size()), b.constData()};
    Form->WndProc(WM_COPYDATA, 0, LPARAM(&cds));
    EXPECT_EQ(vc::PendingEventCommand(), cmd);
    // The same bytes are announced one short of 2052. The size has to match exactly, so the
    // message is ignored and the text cleared below stays empty.
    COPYDATASTRUCT wrong{0x80DF, 2051, b.constData()};
    vc::PendingEventCommand().clear();
    Form->WndProc(WM_COPYDATA, 0, LPARAM(&wrong));
    EXPECT_TRUE(vc::PendingEventCommand().isEmpty());
}

TEST_F(AfterCommand, MainDeviceQuestionOnlyForAFailedOutput)
{
    int boxes = 0;
    // The presenter counts the boxes and answers Cancel, so no real dialog can hold up the run. It
    // refers to the local counter, so the old presenter must be back before the test ends.
    vc::TMessageBoxPresenter old = vc::SetMessageBoxPresenter([&](const QString &, const QString &C, int) {
        ++boxes;
        EXPECT_EQ(C, QStringLiteral("Audio Device Error"));
        return IDCANCEL;
    });
    Form->CheckMainSoundDevice(); // the no-sound device opened: no question
    EXPECT_EQ(boxes, 0);
    vc::SetMessageBoxPresenter(old);
}

TEST_F(AfterCommand, OnOffTextsAreTheInterfaceWords)
{
    // The words are looked up by number, 7 for on and 8 for off, so the check does not depend on
    // the interface language.
    EXPECT_EQ(TForm1::OnOffText(true), InterfaceString(7));
    EXPECT_EQ(TForm1::OnOffText(false), InterfaceString(8));
}

} // namespace
