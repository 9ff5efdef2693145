// After the options dialog's OK the running player takes the settings over: the steps in
// their order for each set of change flags, the broadcast lock around the stream outputs
// and the player.ini save only, a failing step that stops nothing after it; and on the
// real window, settings changed in the dialog reaching the running player.
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_settingswindow.h"
#include "player/mainwindow/vc_settingsapply.h"
#include "player/playout/dm_player.h"
#include "player/settings/frm_settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Records every call; "lock"/"unlock" mark the broadcast lock.
class TRecordingTarget : public vc::ISettingsApplyTarget
{
public:
    // Holds the names in call order. The getters below add nothing here, so the tests pin the
    // order of actions and not when a state is queried.
    QStringList Calls;
    QStringList Errors;
    bool Mic = false;
    bool Broadcast = true;
    // One entry for each stream output, true where its encoder runs. Output 1 is the idle one, so
    // a run without an encoder source change is expected to give Start1 but neither Start0 nor
    // Start2.
    QList<bool> Running{true, false, true};
    // 0 stands for a line input and 1 for the network stream, as the case names below use them.
    int Dtmf = 0;
    // Compared with the full recorded name, so an output step needs its index, as in "Split1".
    QString Throw; // a call that raises

    // Records before it throws, so the failing call itself still shows up in Calls. The message
    // carries the step's name, which lets a test tell which failure was reported.
    void Rec(const QString &A)
    {
        Calls << A;
        if (A == Throw)
            throw std::runtime_error(("failed: " + A).toStdString());
    }
    bool MicOn() override { return Mic; }
    void ClickMic() override { Rec(QStringLiteral("ClickMic")); }
    void InitInputs() override { Rec(QStringLiteral("InitInputs")); }
    int DTMFSource() override { return Dtmf; }
    void RestartDTMFChecker() override { Rec(QStringLiteral("RestartDTMF")); }
    void ApplyResampleQuality() override { Rec(QStringLiteral("Resample")); }
    void ApplyNetworkProxies() override { Rec(QStringLiteral("Proxies")); }
    void UpdateStatusPanels() override { Rec(QStringLiteral("StatusPanels")); }
    void ApplyWindowColor() override { Rec(QStringLiteral("Color")); }
    void ApplyNowPlayingVis() override { Rec(QStringLiteral("Vis")); }
    void ApplyLevelMeterThread() override { Rec(QStringLiteral("Meters")); }
    void ApplyMixerFilters() override { Rec(QStringLiteral("Filters")); }
    void ApplyPushToTalk() override { Rec(QStringLiteral("PTT")); }
    void UpdateEncoderSource() override { Rec(QStringLiteral("EncSource")); }
    void EnterBroadcastLock() override { Rec(QStringLiteral("lock")); }
    void LeaveBroadcastLock() override { Rec(QStringLiteral("unlock")); }
    int OutputCount() override { return int(Running.size()); }
    bool EncoderRunning(int I) override { return Running.at(I); }
    bool BroadcastOn() override { return Broadcast; }
    void ResetOutputSplitChannel(int I) override { Rec(QStringLiteral("Split%1").arg(I)); }
    void CancelReconnectTimers() override { Rec(QStringLiteral("CancelReconnect")); }
    void StartBroadcastOutput(int I) override { Rec(QStringLiteral("Start%1").arg(I)); }
    void ResendCastTitle() override { Rec(QStringLiteral("CastTitle")); }
    void ApplyRemoteControl() override { Rec(QStringLiteral("Remote")); }
    void SavePlayerIni() override { Rec(QStringLiteral("SavePlayer")); }
    void SaveSystemIni() override { Rec(QStringLiteral("SaveSystem")); }
    void UpdateInterfaceFromProfile() override { Rec(QStringLiteral("Interface")); }
    void UpdateSilenceDetector() override { Rec(QStringLiteral("Silence")); }
    void SaveProfile() override { Rec(QStringLiteral("SaveProfile")); }
    void UpdateTimeZoneOffset() override { Rec(QStringLiteral("TimeZone")); }
    void UpdateDeviceControls() override { Rec(QStringLiteral("Devices")); }
    void ReloadPlaylistTitles() override { Rec(QStringLiteral("PlaylistTitles")); }
    void LoadButtonStyles() override { Rec(QStringLiteral("ButtonStyles")); }
    void ApplyTabSize() override { Rec(QStringLiteral("TabSize")); }
    void SetEncoderTitleUpdateTimer() override { Rec(QStringLiteral("TitleTimer")); }
    void ApplySidechainMark() override { Rec(QStringLiteral("Sidechain")); }
    void ForceWeatherUpdate() override { Rec(QStringLiteral("Weather")); }
    void ApplyScheduleFlashInterval() override { Rec(QStringLiteral("Flash")); }
    // Kept apart from Calls, so a reported failure doesn't disturb the recorded order.
    void ReportStepError(const QString &A) override { Errors << A; }
};

// Skipping empty parts lets a slot without steps add no entry to the expected list.
QStringList Split(const char *A) { return QString::fromLatin1(A).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The steps every OK runs, around the parts that depend on the flags.
QStringList Expected(const char *AHead, const char *ABroadcast, const char *AMiddle, const char *ATail)
{
    // Four slots sit between the fixed steps: AHead before Resample, ABroadcast between PTT and
    // the first lock, AMiddle up to Remote with the whole first locked section, and ATail between
    // Devices and TabSize. The second lock, around SavePlayer, belongs to the fixed part, so the
    // cases spell out just the first one.
    return Split(AHead) + Split("Resample Proxies StatusPanels Color Vis Meters Filters PTT") + Split(ABroadcast) +
           Split(AMiddle) + Split("Remote lock SavePlayer unlock SaveSystem Interface Silence SaveProfile TimeZone Devices") +
           Split(ATail) + Split("TabSize TitleTimer Sidechain Weather Flash");
}

// Filled as an aggregate, so the order of the fields must match the initialisers in the table. The
// running encoders are not part of a case; they keep the recorder's default.
struct TApplyCase
{
    const char *Name;
    vc::TSettingsChangeFlags Flags;
    bool Mic, Broadcast;
    int Dtmf;
    QStringList Calls;
};

} // namespace

TEST(SettingsApplySteps, RunInTheirOrderForEachSetOfFlags)
{
    vc::TSettingsChangeFlags none;
    vc::TSettingsChangeFlags source;
    source.EncoderSrcChanged = true;
    vc::TSettingsChangeFlags input;
    input.FInputChanged = true;
    vc::TSettingsChangeFlags titles;
    titles.EncoderTitleFormatChanged = titles.PlaylistTitleFormatChanged = titles.PlaybackButtonStyleChanged = true;
    // Set together with DTMF source 1 in the table: this flag restarts the detector even on the
    // network stream, whereas a changed input restarts it for source 0 and not for source 1.
    titles.NeedReinitDtmf = true;
    const TApplyCase cases[] = {
        {"nothing flagged, broadcasting on: only outputs without an encoder start", none, false, true, 0,
         Expected("", "", "lock CancelReconnect Start1 unlock", "")},
        {"microphone on: off first, on again after the device controls", none, true, true, 0,
         Expected("ClickMic", "", "lock CancelReconnect Start1 unlock", "ClickMic")},
        {"encoder source changed: every feed rebuilt, every output started", source, false, true, 0,
         Expected("", "EncSource", "lock Split0 Split1 Split2 CancelReconnect Start0 Start1 Start2 unlock", "")},
        {"broadcasting off: no output starts, reconnects still cancelled", source, false, false, 0,
         Expected("", "EncSource", "lock Split0 Split1 Split2 CancelReconnect unlock", "")},
        {"input changed, DTMF on a line input: inputs and detector again", input, false, false, 0,
         Expected("InitInputs RestartDTMF", "", "lock CancelReconnect unlock", "")},
        {"input changed, DTMF on the network stream: the detector stays", input, false, false, 1,
         Expected("InitInputs", "", "lock CancelReconnect unlock", "")},
        {"title formats, DTMF and button style flagged", titles, false, false, 1,
         Expected("RestartDTMF", "", "lock CancelReconnect unlock CastTitle", "PlaylistTitles ButtonStyles")},
    };
    for (const TApplyCase &c : cases) {
        // Puts the case name into the failure message, since all cases share the same assertions.
        SCOPED_TRACE(c.Name);
        // A fresh recorder for each case, so no calls carry over from the one before.
        TRecordingTarget t;
        t.Mic = c.Mic;
        t.Broadcast = c.Broadcast;
        t.Dtmf = c.Dtmf;
        vc::RunSettingsApplySteps(t, c.Flags);
        // Compares the complete list, so a missing, extra or misplaced step fails. A new step in
        // RunSettingsApplySteps therefore has to be added to Expected or to the slots of the cases
        // too.
        EXPECT_EQ(t.Calls, c.Calls) << t.Calls.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(t.Errors.isEmpty());
    }
}

// A step that raises is reported; the lock it was taken under is left and every later
// step still runs, the microphone included.
TEST(SettingsApplySteps, AFailingStepIsReportedAndTheRestRun)
{
    vc::TSettingsChangeFlags source;
    source.EncoderSrcChanged = true;
    // Split1 and Start0 fail inside the first locked section, SavePlayer inside the second, and
    // Color outside both.
    for (const char *failing : {"Split1", "Start0", "SavePlayer", "Color"}) {
        SCOPED_TRACE(failing);
        TRecordingTarget t;
        // With the microphone on, ClickMic is due twice, before and after the other steps, so the
        // second click shows that a failure in between doesn't leave it off.
        t.Mic = true;
        t.Throw = QLatin1String(failing);
        vc::RunSettingsApplySteps(t, source);
        // Must be an ASSERT, because first() below needs an entry. Exactly one also shows that a
        // failure is not reported again by an enclosing step.
        ASSERT_EQ(t.Errors.size(), 1);
        EXPECT_TRUE(t.Errors.first().contains(QLatin1String(failing))) << t.Errors.first().toStdString();
        EXPECT_EQ(t.Calls.count(QStringLiteral("lock")), 2);
        // As many unlocks as locks, even when the step that threw ran between them; a missing one
        // would leave the broadcast lock held.
        EXPECT_EQ(t.Calls.count(QStringLiteral("unlock")), 2);
        EXPECT_EQ(t.Calls.count(QStringLiteral("ClickMic")), 2);
        EXPECT_EQ(t.Calls.last(), QStringLiteral("Flash"));
        // The outputs after a failing one are still handled.
        EXPECT_TRUE(t.Calls.contains(QStringLiteral("Start2")));
        // When Split1 throws, Split2 must still come: the outputs are guarded one by one, not as a
        // whole loop.
        EXPECT_TRUE(t.Calls.contains(QStringLiteral("Split2")));
    }
}

// The lock is held over the output steps and the player.ini save, nothing else.
TEST(SettingsApplySteps, TheBroadcastLockCoversOutputsAndThePlayerSaveOnly)
{
    vc::TSettingsChangeFlags all;
    // Sets the flags of the earlier cases together, so their optional steps all occur in one run
    // and would be caught if they moved under the lock.
    all.EncoderSrcChanged = all.FInputChanged = all.NeedReinitDtmf = true;
    all.EncoderTitleFormatChanged = all.PlaylistTitleFormatChanged = all.PlaybackButtonStyleChanged = true;
    TRecordingTarget t;
    t.Mic = true;
    vc::RunSettingsApplySteps(t, all);
    QStringList inside;
    bool held = false;
    for (const QString &c : t.Calls) {
        if (c == QLatin1String("lock")) {
            // A second lock before the unlock fails here, so the two sections must not nest.
            ASSERT_FALSE(held);
            held = true;
        } else if (c == QLatin1String("unlock")) {
            ASSERT_TRUE(held);
            held = false;
        } else if (held) {
            // Both locked sections collect into the same list; where the first ends and the second
            // starts is checked by the ordered lists above.
            inside << c;
        }
    }
    EXPECT_FALSE(held);
    EXPECT_EQ(inside, Split("Split0 Split1 Split2 CancelReconnect Start0 Start1 Start2 SavePlayer"));
}

// The real window: settings changed in the options dialog and confirmed reach the running
// player; Cancel leaves it as it was.
class SettingsApplyWindow : public mainwindowtest::UserWindowTest
{
protected:
    // Opens the dialog at ACat; AEdit changes it and presses OK or, when it answers false,
    // Cancel.
    bool OpenAndAnswer(int ACat, const std::function<bool(TfrmSettings &)> &AEdit)
    {
        // Tells a real Cancel from a dialog that never came up, since both could give false.
        bool seen = false;
        // A std::function rather than a plain lambda, because it has to name itself to be queued
        // again. It captures locals by reference, which works because it runs while
        // OpenSettingsWindow is still waiting for the answer.
        std::function<void()> answer = [&] {
            auto *d = qobject_cast<TfrmSettings *>(QApplication::activeModalWidget());
            if (!d) {
                // The dialog may not be the active modal widget yet, so look again in 10 ms.
                QTimer::singleShot(10, answer);
                return;
            }
            seen = true;
            if (AEdit(*d))
                d->Button1->click();
            else
                d->Button3->click();
        };
        // Queued before the dialog opens: the call below doesn't return until the dialog is
        // answered, so the answer has to come from the event loop running inside it.
        QTimer::singleShot(0, answer);
        const bool ok = vc::OpenSettingsWindow(*Form, ACat, -1);
        EXPECT_TRUE(seen);
        return ok;
    }
};

TEST_F(SettingsApplyWindow, ConfirmedSettingsReachTheRunningPlayer)
{
    ASSERT_TRUE(Profile());
    // Start from a known state with no silence detector, so that one found later must come from
    // the confirmed dialog.
    Profile()->QOn = false;
    TdmPlayer::UpdateSilenceDetector();
    ASSERT_EQ(TdmPlayer::SilenceDetector(), nullptr);
    PlayerIni()->TimeZoneS.clear();
    UpdateTimeZoneOffset();
    PlayerIni()->ResampleQuality = 1;
    // Sets the library's value directly to match the ini, so the 3 read back later shows that the
    // new quality reached the audio library and not just the settings.
    BASS_SetConfig(BASS_CONFIG_SRC, 1);
    // Read from the live timer, so the new value of flash + 250 differs from the current one
    // whatever the default is.
    const int flash = Form->ScheduleEventFlash.interval();

    // Cancel: nothing changes in the running player.
    EXPECT_FALSE(OpenAndAnswer(9, [](TfrmSettings &D) {
        // The box is really changed before Cancel, so the checks below show that an edit is
        // dropped, not merely that nothing was touched.
        D.Control<QCheckBox>("cbQuiet")->setChecked(true);
        return false;
    }));
    EXPECT_EQ(TdmPlayer::SilenceDetector(), nullptr);
    EXPECT_FALSE(Profile()->QOn);

    EXPECT_TRUE(OpenAndAnswer(9, [flash](TfrmSettings &D) {
        D.Control<QCheckBox>("cbQuiet")->setChecked(true);
        D.Control<QSpinBox>("nbHour")->setValue(2);
        D.Control<QSpinBox>("nbMin")->setValue(30);
        D.Control<QComboBox>("chResampleQuality")->setCurrentIndex(3);
        D.Control<QSpinBox>("nbScheduleFlashInterval")->setValue(flash + 250);
        return true;
    }));
    EXPECT_TRUE(Profile()->QOn);
    // The profile flag and the detector are checked separately: the first shows the setting was
    // stored, the second that the running player acted on it.
    EXPECT_NE(TdmPlayer::SilenceDetector(), nullptr);
    // The offset is a fraction of a day: 2 hours 30 minutes are 2.5 hours, and 2.5 / 24 is about
    // 0.104.
    EXPECT_DOUBLE_EQ(GetTimeZoneOffset(), 2.5 / 24.0);
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_SRC), 3u);
    EXPECT_EQ(Form->ScheduleEventFlash.interval(), flash + 250);

    // Switched off again, the detector goes.
    EXPECT_TRUE(OpenAndAnswer(9, [](TfrmSettings &D) {
        D.Control<QCheckBox>("cbQuiet")->setChecked(false);
        return true;
    }));
    EXPECT_EQ(TdmPlayer::SilenceDetector(), nullptr);
}
