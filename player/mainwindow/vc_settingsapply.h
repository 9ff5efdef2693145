#pragma once
// After the options dialog's OK the running player takes the changed settings over, one
// step after the other in a fixed order. The order lives in RunSettingsApplySteps; what
// each step does to the player is an ISettingsApplyTarget (the main window's, or a test's).
#include <QString>
#include <memory>

class TForm1;

namespace vc {

// What the dialog reports as changed, and what the opener saw change around it.
struct TSettingsChangeFlags
{
    bool NeedReinitDtmf = false;
    bool EncoderSrcChanged = false;
    bool FInputChanged = false;
    bool EncoderTitleFormatChanged = false;
    bool PlaylistTitleFormatChanged = false;
    bool PlaybackButtonStyleChanged = false;
};

class ISettingsApplyTarget
{
public:
    virtual ~ISettingsApplyTarget();

    virtual bool MicOn() = 0;
    virtual void ClickMic() = 0;
    virtual void InitInputs() = 0;
    virtual int DTMFSource() = 0;
    virtual void RestartDTMFChecker() = 0;
    virtual void ApplyResampleQuality() = 0;
    virtual void ApplyNetworkProxies() = 0;
    virtual void UpdateStatusPanels() = 0;
    virtual void ApplyWindowColor() = 0;
    virtual void ApplyNowPlayingVis() = 0;
    virtual void ApplyLevelMeterThread() = 0;
    virtual void ApplyMixerFilters() = 0;
    virtual void ApplyPushToTalk() = 0;
    virtual void UpdateEncoderSource() = 0;
    // The broadcast settings lock; every Enter is followed by a Leave.
    virtual void EnterBroadcastLock() = 0;
    virtual void LeaveBroadcastLock() = 0;
    virtual int OutputCount() = 0;
    virtual bool EncoderRunning(int AIndex) = 0;
    virtual bool BroadcastOn() = 0;
    virtual void ResetOutputSplitChannel(int AIndex) = 0;
    virtual void CancelReconnectTimers() = 0;
    virtual void StartBroadcastOutput(int AIndex) = 0;
    virtual void ResendCastTitle() = 0;
    virtual void ApplyRemoteControl() = 0;
    virtual void SavePlayerIni() = 0;
    virtual void SaveSystemIni() = 0;
    virtual void UpdateInterfaceFromProfile() = 0;
    virtual void UpdateSilenceDetector() = 0;
    virtual void SaveProfile() = 0;
    virtual void UpdateTimeZoneOffset() = 0;
    virtual void UpdateDeviceControls() = 0;
    virtual void ReloadPlaylistTitles() = 0;
    virtual void LoadButtonStyles() = 0;
    virtual void ApplyTabSize() = 0;
    virtual void SetEncoderTitleUpdateTimer() = 0;
    virtual void ApplySidechainMark() = 0;
    virtual void ForceWeatherUpdate() = 0;
    virtual void ApplyScheduleFlashInterval() = 0;
    // A step that failed; the ones after it still run.
    virtual void ReportStepError(const QString &AText) = 0;
};

void RunSettingsApplySteps(ISettingsApplyTarget &ATarget, const TSettingsChangeFlags &AFlags);

// The running player behind the main window.
std::unique_ptr<ISettingsApplyTarget> MakeWindowSettingsTarget(TForm1 &AForm);

} // namespace vc
