/*
 * Brings changed settings into the running player as a fixed series of steps.
 * RunSettingsApplySteps decides the order and, from the change flags, which optional steps run; it
 * reaches the player only through ISettingsApplyTarget. TWindowSettingsTarget carries the steps
 * out on the main form, the audio engine, the broadcaster and the settings files, and
 * MakeWindowSettingsTarget creates it. Each step catches its own failure, so a later step must not
 * assume that an earlier one succeeded.
 */
#include "player/mainwindow/vc_settingsapply.h"

#include "audio/audio_main.h"
#include "core/broadcastsettings.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsfailures.h"
#include "core/systemini.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "platform/audiolib/audiolib.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "player/broadcast/broadcast_main.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/onair/vc_onairwidgets.h"
#include "player/playout/commandhost.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/vc_vismeter.h"
#include "player/scheduler/vc_dtmfsource.h"
#include "player/scheduler/vc_schedulefields.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

namespace vc {

ISettingsApplyTarget::~ISettingsApplyTarget() = default;

namespace {

// One step; its failure is told and the steps after it still run, so the player ends up
// with as much of the new settings as it can take.
template <class F> void Step(ISettingsApplyTarget &T, F &&AStep)
{
    try {
        AStep();
    } catch (const std::exception &e) {
        // ReportStepError runs inside the handler, so an exception from it would leave Step and
        // end the whole series.
        T.ReportStepError(QString::fromUtf8(e.what()));
    } catch (...) {
        T.ReportStepError(QStringLiteral("Unknown error while applying the settings"));
    }
}

// Held over the steps that touch the stream outputs or save player.ini; left also when a
// step throws.
class TTargetLock
{
public:
    explicit TTargetLock(ISettingsApplyTarget &T) : FT(T) { FT.EnterBroadcastLock(); }
    ~TTargetLock() { FT.LeaveBroadcastLock(); }
    // A copy would leave the lock a second time in its destructor.
    TTargetLock(const TTargetLock &) = delete;
    TTargetLock &operator=(const TTargetLock &) = delete;

private:
    ISettingsApplyTarget &FT;
};

} // namespace

// The steps run at once on the calling thread and capture by reference, so T and F need to live
// only for the duration of the call.
void RunSettingsApplySteps(ISettingsApplyTarget &T, const TSettingsChangeFlags &F)
{
    // The microphone is off while its devices and routes change, and on again at the end.
    bool micWasOn = false;
    Step(T, [&] {
        micWasOn = T.MicOn();
        // ClickMic toggles, so it is called only when the microphone is on; otherwise this step
        // would switch it on.
        if (micWasOn)
            T.ClickMic();
    });
    if (F.FInputChanged)
        Step(T, [&] { T.InitInputs(); });
    // DTMF source 1 is the network stream: a changed line input does not touch it.
    Step(T, [&] {
        // Runs after InitInputs, so the checker restarts on the new inputs. With only
        // FInputChanged set, source 0 restarts and source 1 does not; NeedReinitDtmf restarts
        // either.
        if (F.NeedReinitDtmf || (F.FInputChanged && T.DTMFSource() != 1))
            T.RestartDTMFChecker();
    });
    Step(T, [&] { T.ApplyResampleQuality(); });
    Step(T, [&] { T.ApplyNetworkProxies(); });
    Step(T, [&] { T.UpdateStatusPanels(); });
    Step(T, [&] { T.ApplyWindowColor(); });
    Step(T, [&] { T.ApplyNowPlayingVis(); });
    Step(T, [&] { T.ApplyLevelMeterThread(); });
    Step(T, [&] { T.ApplyMixerFilters(); });
    Step(T, [&] { T.ApplyPushToTalk(); });
    if (F.EncoderSrcChanged)
        Step(T, [&] { T.UpdateEncoderSource(); });
    Step(T, [&] {
        // One lock covers the reset, the timers and the starts, so nobody else holding this lock
        // can change the outputs in between. The inner steps catch per output: if output 0 of 3
        // fails, 1 and 2 still get their turn.
        TTargetLock lock(T);
        const int n = T.OutputCount();
        if (F.EncoderSrcChanged)
            for (int i = 0; i < n; ++i)
                Step(T, [&] { T.ResetOutputSplitChannel(i); });
        // Pending reconnects are dropped before any output is started below, and also when
        // broadcasting is off.
        Step(T, [&] { T.CancelReconnectTimers(); });
        if (T.BroadcastOn())
            for (int i = 0; i < n; ++i)
                Step(T, [&] {
                    // A changed source starts all outputs anew. Otherwise running encoders are
                    // left undisturbed: if only output 1 of 3 has no encoder, only output 1 is
                    // started.
                    if (F.EncoderSrcChanged || !T.EncoderRunning(i))
                        T.StartBroadcastOutput(i);
                });
    });
    if (F.EncoderTitleFormatChanged)
        Step(T, [&] { T.ResendCastTitle(); });
    Step(T, [&] { T.ApplyRemoteControl(); });
    Step(T, [&] {
        // Taken anew for this step alone; the title and remote control steps before it run without
        // the lock.
        TTargetLock lock(T);
        T.SavePlayerIni();
    });
    Step(T, [&] { T.SaveSystemIni(); });
    Step(T, [&] { T.UpdateInterfaceFromProfile(); });
    Step(T, [&] { T.UpdateSilenceDetector(); });
    Step(T, [&] { T.SaveProfile(); });
    Step(T, [&] { T.UpdateTimeZoneOffset(); });
    Step(T, [&] { T.UpdateDeviceControls(); });
    // Uses the state remembered at the start, after the device controls are refreshed. A
    // microphone that was off stays off.
    if (micWasOn)
        Step(T, [&] { T.ClickMic(); });
    if (F.PlaylistTitleFormatChanged)
        Step(T, [&] { T.ReloadPlaylistTitles(); });
    if (F.PlaybackButtonStyleChanged)
        Step(T, [&] { T.LoadButtonStyles(); });
    Step(T, [&] { T.ApplyTabSize(); });
    Step(T, [&] { T.SetEncoderTitleUpdateTimer(); });
    Step(T, [&] { T.ApplySidechainMark(); });
    Step(T, [&] { T.ForceWeatherUpdate(); });
    Step(T, [&] { T.ApplyScheduleFlashInterval(); });
}

namespace {

// Saves one settings file; a failure is told and the steps go on.
void SaveOneSettingsFile(QObject *AObject, const QString &AFile, const char *AName)
{
    if (!AObject)
        return;
    try {
        SaveSettingsFile(AObject, AFile);
    } catch (const Exception &e) {
        // The failure is reported here, so the surrounding Step sees a normal return. Other
        // exception types pass on to that Step and are logged there.
        ReportSettingsSaveError(QStringLiteral("Error saving file (%1): %2").arg(QLatin1String(AName), WithFullStop(e.Message())), e);
    }
}

// Reads the settings objects anew in each call instead of keeping pointers, and mostly skips a
// step whose object is null. The exceptions are the methods taking an output index, which depend
// on OutputCount.
class TWindowSettingsTarget : public ISettingsApplyTarget
{
public:
    explicit TWindowSettingsTarget(TForm1 &AForm) : F(AForm) {}

    bool MicOn() override { return F.MicBtn && F.MicBtn->isChecked(); }
    void ClickMic() override { F.ToggleMic(false); }
    void InitInputs() override
    {
        if (::Audio)
            ::Audio->InitInputs();
    }
    // Without player settings this gives 0, which is not the network stream, so a changed input
    // still restarts the checker.
    int DTMFSource() override { return PlayerIni() ? PlayerIni()->DTMFSource : 0; }
    void RestartDTMFChecker() override
    {
        StopDTMFChecker();
        UpdateDTMFChecker();
    }
    void ApplyResampleQuality() override
    {
        // A negative setting becomes 0; cast directly to the unsigned DWORD, -1 would turn into
        // 4294967295.
        if (const TPlayerIni *pl = PlayerIni())
            BASS_SetConfig(BASS_CONFIG_SRC, DWORD(std::max(0, pl->ResampleQuality)));
    }
    void ApplyNetworkProxies() override
    {
        if (const TSystemIni *sys = SystemIni())
            SetNetworkProxies(sys->InetStreamProxy, sys->BroadcastProxy);
    }
    void UpdateStatusPanels() override { F.UpdateStatusPanels(); }
    void ApplyWindowColor() override
    {
        if (const TProfileStd *p = Profile())
            F.SetFormBackColor(p->WindowColor);
    }
    void ApplyNowPlayingVis() override
    {
        const TPlayerIni *pl = PlayerIni();
        if (!pl || !F.NPBar)
            return;
        F.NPBar->SetVisMode(pl->NowPlayingVis);
        // Read back from the bar instead of copied from the setting, so both hold the mode the bar
        // really uses.
        VisValues().BarMode = F.NPBar->VisMode();
    }
    void ApplyLevelMeterThread() override
    {
        const TSystemIni *sys = SystemIni();
        if (sys && sys->DisableVisThread) {
            // The updates stop before the meters are reset, or a late one could draw old levels
            // over the cleared display. Without system settings the other branch runs and the
            // updates start.
            StopVisUpdate();
            F.ResetLevelMeters();
            if (F.NPBar)
                F.NPBar->Reset();
        } else {
            // A start-up with the thread off never attached the window's meters.
            VisValues().WindowAttached = true;
            StartVisUpdate();
        }
    }
    void ApplyMixerFilters() override
    {
        if (::Audio) {
            ::Audio->AddLPF();
            ::Audio->AddHPF();
        }
    }
    void ApplyPushToTalk() override
    {
        if (const TProfileStd *p = Profile(); p && F.lbPTT1)
            F.lbPTT1->setVisible(p->MicPushToTalk);
        // Runs even without a profile or label, since the button's display does not depend on them
        // here.
        F.UpdateMicButtonDisplay();
    }
    void UpdateEncoderSource() override
    {
        if (ICmdBroadcast *b = CommandBroadcast())
            b->UpdateEncoderSource();
    }
    void EnterBroadcastLock() override { TBroadcastSettings::EnterCS(); }
    void LeaveBroadcastLock() override { TBroadcastSettings::LeaveCS(); }
    int OutputCount() override
    {
        const TPlayerIni *pl = PlayerIni();
        // Returning 0 when the settings, the output list or the broadcast interface is missing
        // keeps the index loops from running. EncoderRunning, ResetOutputSplitChannel and
        // StartBroadcastOutput use those pointers unchecked, so call them only with an index below
        // this count.
        return pl && pl->BOutputs && CommandBroadcast() ? pl->BOutputs->Count() : 0;
    }
    bool EncoderRunning(int AIndex) override { return PlayerIni()->BOutputs->Items(AIndex)->hEncoder != 0; }
    bool BroadcastOn() override { return PlayerIni() && PlayerIni()->bEnableBroadcast; }
    void ResetOutputSplitChannel(int AIndex) override { CommandBroadcast()->ResetOutputSplitChannel(AIndex); }
    void CancelReconnectTimers() override
    {
        if (TBroadcaster *b = TBroadcaster::Instance())
            b->CancelReconnectTimer(QString());
    }
    void StartBroadcastOutput(int AIndex) override { CommandBroadcast()->StartBroadcastOutput(AIndex); }
    void ResendCastTitle() override
    {
        if (MainPlayback)
            TdmPlayer::UpdateCastTitle(MainPlayback->CurrentTrack(), MainPlayback, false);
    }
    void ApplyRemoteControl() override
    {
        if (!HasRemoteControlSwitch() || !PlayerIni())
            return;
        // The services pointer comes from this host, so it is used only while the local host
        // object exists.
        std::unique_ptr<ICommandHost> host = MakeModuleCommandHost(F.DataModule());
        if (ICmdPlayerServices *s = host->PlayerServices())
            s->SetRemoteControlEnabled(PlayerIni()->RemoteEnable);
    }
    void SavePlayerIni() override { SaveOneSettingsFile(PlayerIni(), TPlayerIni::FileName(), "player.ini"); }
    void SaveSystemIni() override { SaveOneSettingsFile(SystemIni(), TSystemIni::FileName(), "system.ini"); }
    void UpdateInterfaceFromProfile() override { F.UpdateInterfaceFromProfile(true); }
    void UpdateSilenceDetector() override { TdmPlayer::UpdateSilenceDetector(); }
    void SaveProfile() override
    {
        // With no profile file name there is nowhere to write, and the step ends quietly.
        const QString file = ProfileFileName();
        if (!file.isEmpty())
            F.SaveProfile(file, TScheduleSaveOption::soDoNotChangeCurrentFile, true);
    }
    // The leading :: is needed: without it the method would call itself without end.
    void UpdateTimeZoneOffset() override { ::UpdateTimeZoneOffset(); }
    void UpdateDeviceControls() override { F.UpdateDeviceControls(); }
    void ReloadPlaylistTitles() override
    {
        TPlaylistZone *zone = F.PlaylistZone();
        // A null zone ends the loop before its first pass. Tabs without a playlist are skipped,
        // and the remaining ones are still reloaded.
        for (int p = 0; zone && p < zone->PageCount(); ++p) {
            TPlaylist *pl = zone->TabPlaylist(p);
            if (!pl)
                continue;
            // The flags are cleared for the whole list before LoadTrackInfo is called, so no item
            // still counts as loaded when it starts.
            for (int i = 0; i < pl->Count(); ++i)
                if (TPlaylistItem *it = pl->GetPlaylistItem(i))
                    it->InfoLoaded = false;
            pl->LoadTrackInfo();
        }
    }
    void LoadButtonStyles() override { F.LoadButtonStyles(false); }
    void ApplyTabSize() override
    {
        F.ApplyTabSize();
        F.update();
    }
    void SetEncoderTitleUpdateTimer() override { F.DataModule().SetEncoderTitleUpdateTimer(); }
    void ApplySidechainMark() override
    {
        if (const TSystemIni *sys = SystemIni(); sys && F.Sidechaincompressor1)
            F.Sidechaincompressor1->setChecked(sys->MicSidechain);
    }
    // Only raises a flag on the form; no weather request is made in this step.
    void ForceWeatherUpdate() override { F.FForceUpdateWeather = true; }
    void ApplyScheduleFlashInterval() override
    {
        // 0 or a negative value becomes 1, while 500 stays 500. A Qt timer with interval 0 would
        // fire on every pass of the event loop.
        if (const TProfileStd *p = Profile())
            F.ScheduleEventFlash.setInterval(std::max(1, p->ScheduleFlashInterval));
    }
    void ReportStepError(const QString &AText) override
    {
        WriteMainLog(QStringLiteral("Applying the settings: ") + AText, rtError);
    }

private:
    // Not owned: the form must outlive the target that MakeWindowSettingsTarget returns.
    TForm1 &F;
};

} // namespace

std::unique_ptr<ISettingsApplyTarget> MakeWindowSettingsTarget(TForm1 &AForm)
{
    return std::make_unique<TWindowSettingsTarget>(AForm);
}

} // namespace vc
