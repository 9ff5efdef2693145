#pragma once
// The relay: puts an outside source (an Internet stream or a channel the caller has) on
// air over the running playlist, lowering the playlist through an overlay item while
// the relay is audible, reconnecting a dropped stream and stepping aside on silence.
// At most one relay exists; the unit functions below drive it from the main thread.
#include "audio/relay_netreader.h"
#include "audio/silence_detector.h"
#include "core/suthread.h"
#include "platform/audiolib/audiolib.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class TPlayerIni;

// What the relay takes from the player: settings, the programme mixer, the overlay
// manager, the playback's stream volume slider and the main log. Main thread only.
class TRelayHost
{
public:
    virtual ~TRelayHost();
    // Null: the default player settings.
    virtual const TPlayerIni *Settings() const;
    // The mixer the relay plays into: TAudio's main mixer when the microphone and music
    // chains are separate, else its music mixer.
    virtual HSTREAM TargetMixer() const;
    // A new custom overlay item (kept when all overlays close) asking for APlaylistVol
    // percent of the playlist volume; no pause, no player frame.
    virtual void *AddOverlay(int APlaylistVol);
    // Removes the item (null: nothing) and refreshes the overlay tabs.
    virtual void DelOverlay(void *AItem);
    // The lowest playlist volume all running overlays ask for; 100 when none asks less.
    virtual int PlaylistVolume() const;
    // Moves the main playback's stream volume slider from its current value to ATarget
    // percent within AMs.
    virtual void SlideStreamVolume(int ATarget, int AMs);
    // A line in the main log (report type 1, no file, no track, item -1).
    virtual void WriteReport(const QString &AText);
};

// Relay state codes passed to the state callback.
enum : int { rsStarted = 0, rsStopped = 1, rsConnected = 2, rsDisconnected = 3 };

class TRelay
{
public:
    // ASourceChan: the caller's channel (0 for a stream relay), freed by Stop.
    TRelay(DWORD ASourceChan, const QString &ASourceURL, TRelayHost *AHost);
    ~TRelay();
    TRelay(const TRelay &) = delete;
    TRelay &operator=(const TRelay &) = delete;

    void Start();
    // Main thread; once only. Waits for the reader while serving its main-thread calls.
    void Stop();

    TNetStreamReader *NetReader() const { return FNetReader.get(); }
    // Main thread.
    bool IsActive() const;
    bool IsStreamRelay() const { return !FNetReader->SourceURL().isEmpty(); }
    DWORD RelayChan() const { return FRelayChan; }
    TSilenceDetector *SilenceDetector() const { return FSilenceDet.get(); }
    void RemoveOverlay();
    // Fades the relay's channel out (a slide to -1 ends it) and removes the overlay.
    void FadeOut(int AMs);
    void SetMuted(bool AMute);

private:
    void Loop();
    // Runs AProc on the main thread unless the relay is being stopped meanwhile (Stop waits
    // for this thread on the main thread, so a pending call is given up instead).
    bool InMain(const std::function<void()> &AProc);
    void InputStep();
    void StreamStep();
    void Attach();
    // Takes the relay sound off the programme: to volume 0 (kept in the mixer, still
    // watched) or removed from the mixer.
    void Detach(bool AKeepInMixer);
    bool Silent() const;
    const TPlayerIni &Settings() const;

    TRelayHost *FHost;
    std::unique_ptr<TNetStreamReader> FNetReader;
    void *RefOverlay = nullptr;
    TEvent FEvent;
    std::unique_ptr<TSilenceDetector> FSilenceDet;
    std::atomic<DWORD> FSrcChan{0};
    std::atomic<DWORD> FRelayChan{0};
    std::atomic<bool> FInputActive{false};
    std::atomic<bool> FExpectedState{false};
    std::atomic<bool> FStoppedOnSilence{false};
    bool FStopped = false;
};

using TRelayTitleCallback = std::function<void(const QString &ATitle)>;
using TRelayStateCallback = std::function<void(int ACode)>;

// The player's side of the relay; set at start-up (null: defaults, no overlays).
void SetRelayHost(TRelayHost *AHost);
void SetRelayTitleCallback(TRelayTitleCallback ACallback);
void SetRelayStateCallback(TRelayStateCallback ACallback);
bool HasRelayTitleCallback();
bool HasRelayStateCallback();

// All on the main thread.
void StartRelay(DWORD ASourceChan, const QString &AURL);
void StopRelay(bool ANotify);
void FadeOutAndStopRelay();
void SetRelayMuted(bool AMute);
bool IsRelayActive();
bool RelayExists();
// Empty without a relay; never shows the address's credentials.
QString GetRelayStatusText();
// The current relay, or null (for the player's status queries and tests).
TRelay *CurrentRelay();
