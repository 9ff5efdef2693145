#pragma once
// Services of the player's higher layers that the audio engine, the playlists and the
// engines call without depending on them: the player makes the concrete classes and
// hands them down as these bases. Also the small types through which commands, clocks
// and notifications travel.
#include "core/schedule.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

class QObject;

// The player's track lists: rule-based choice of the next track for a track-list entry.
class TTrackListBase
{
public:
    virtual ~TTrackListBase();
    // The file chosen for the entry FN; Del takes it off the list, NoMsg keeps quiet.
    virtual QString GetNextTrack(const QString &FN, bool Del, bool NoMsg) = 0;
    // What GetNextTrack would give, without consuming it.
    virtual QString PeekNextTrack(const QString &FN) = 0;
    // Whether a choice is already waiting for FN.
    virtual bool TrackSelected(const QString &FN) = 0;
    // Drops the waiting choice for FN.
    virtual void InvalidateTL(const QString &FN) = 0;
    // Some track of the list, regardless of the rules.
    virtual QString GetAnyTrack(const QString &FN) = 0;
    // Chooses on a thread and tells the window AWndHandle (an opaque 64-bit id) by message.
    virtual void GetNextTrackThrd(uint64_t AWndHandle, const QString &AFN, bool ARemoveFromList,
                                  bool ANoErrMsg) = 0;
    // Change counter of all track lists; 0 when the owner keeps none.
    virtual int32_t GetSerialNumber() = 0;
    // Change counter of FN's list.
    virtual int32_t GetTLSerialNumber(const QString &FN) = 0;
};

// The audio inputs; the objects come back as plain references, nullptr when absent.
class TInputManager
{
public:
    virtual ~TInputManager();
    virtual QObject *GetLineInput(int32_t AInputIdx) = 0;
    virtual QObject *GetMicInput(int32_t AInputIdx) = 0;
};

// The player's microphone control.
class TMicrophoneBase
{
public:
    virtual ~TMicrophoneBase();
    // Whether music is playing, so the microphone can start or stop its music bed.
    virtual void UpdateBedState(bool AMusicPlaying) = 0;
};

// The silence detector of a playback.
class TSilenceDetectorBase
{
public:
    virtual ~TSilenceDetectorBase();
    // Restarts the silence measurement.
    virtual void Reset() = 0;
};

// Outcome of one text command.
struct TScheduleCmdRes
{
    int32_t Code = 0; // the command kind
    QString StrRes;   // result text
    QString ErrMsg;   // error message
};

enum class TErrorNotificationEventType { ntError, ntInfo };

// The command executor handed to each playback.
using TExecCmdHandler = std::function<TScheduleCmdRes(const QString &Cmd, int32_t Idx)>;
// The station clock handed to playbacks and schedulers.
using TGetCurrentTime = std::function<QDateTime()>;
// Translates a window made later: (component, language section, include frames, property name).
using TTranslateFormCallback = std::function<void(QObject *AComponent, const QString &ASection,
                                                  bool AIncludeFrames, const QString &APropName)>;
// Error or information notice.
using TErrorNotificationEvent =
    std::function<void(QObject *Sender, const QString &AError, TErrorNotificationEventType AType)>;

// The track source of the pre-listen window.
class IPrelistenTrackEnum
{
public:
    virtual ~IPrelistenTrackEnum();
    // Finds the playable row to play from row AIndex on (upwards when AUp, else
    // downwards), selects it alone, stores its index in AIndex and gives its file; false
    // when there is none.
    virtual bool PrelistenGetNextTrack(int32_t &AIndex, bool AUp, QString &AFileName) = 0;
    // The index the pre-listen window starts from.
    virtual int32_t PrelistenGetInitialIndex() = 0;
};

// The main window as the rest of the player reaches it: the window registers itself once
// (SetPlayerForm) and every caller does nothing while none is registered. The operations in
// their fixed order; the window's own bodies say what each does.
class IPlayerForm
{
public:
    virtual ~IPlayerForm();
    // True while the MIC button is down (the microphone on).
    virtual bool GetMicButtonState() const { return false; }
    // Switches the microphone on or off as a press of the MIC button does.
    virtual void SetMicButtonState(bool AState) { (void)AState; }
    // After every text command: the command as run, its kind (0 not a command) and the
    // error text the command answers, which the window may replace.
    virtual void AfterExecCmd(const QString &Cmd, int32_t Idx, QString &AErrMsg)
    {
        (void)Cmd;
        (void)Idx;
        (void)AErrMsg;
    }
    // The scheduler was switched on or off, or its manual mode changed: the window logs it.
    virtual void SchedulerStateChanged() {}
    virtual void SchedulerManualChanged() {}
    // Saves the window's profile to AFileName with its events; false when nothing was saved.
    virtual bool DoSaveProfile(const QString &AFileName, TScheduleSaveOptions AScheduleOptions, bool ASkipMenuUpdate)
    {
        (void)AFileName;
        (void)AScheduleOptions;
        (void)ASkipMenuUpdate;
        return false;
    }
    // A relayed stream's new title, as the listeners get it.
    virtual void UpdateRelayTitle(const QString &ANewTitle) { (void)ANewTitle; }
    // The gain control's position in dB (-31 for minus infinity), and a new one (whole dB).
    virtual double GetGain() const { return 0.0; }
    virtual void SetGain(double AValue) { (void)AValue; }
};

enum class TEmailServiceType { esHosted, esSMTP };
enum class TOverlayStreamType { stJingle, stSchedule };
enum class TNPVisMode { visNone, visWave, visSpectrum };
enum class TNPVisSource { vsAudioMix, vsInput1, vsInput2, vsInput3 };
// Where the additional track information is stored.
enum class TAddInfoStorageType { aiNotSet, aiAPE, aiSQLite, aiMySQL, aiFile, aiFileSubdir };
