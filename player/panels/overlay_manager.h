#pragma once
// Everything that sounds over the main playlist asks it to be quieter, paused, or the relay
// to give way, through one registry: overlay players (one tab each on the main window's
// overlay page control) and custom entries of other sources (auxiliary players, the cart
// wall, the relay).
//
//   TOverlayItem *e = OverlayManager()->AddToList(30, false, nullptr);   // a custom source
//   e->IsCustomItem = true;
//   SlideMainVolume(OverlayManager()->GetPlaylistVolume(nullptr), 100);  // the holder ramps
//   ...
//   OverlayManager()->DelFromList(e, true);  e = nullptr;                // and ramps back
//
// The manager only answers; each holder ramps the main playback itself after adding or
// removing its entry. Main thread only.
#include "player/playout/playerservices.h"
#include "player/playout/vc_programsettings.h"
#include "player/remote/vc_remote.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TPlayback;
class TSuPageControl2;

namespace vc {

class TOverlayPlaybackFr;

enum class TOverlayStreamType { stJingle, stSchedule };

// A player on the overlay pages that the log strip's close button stops.
class IOverlayFrame
{
public:
    virtual ~IOverlayFrame();
    // Presses the frame's "Stop" button.
    virtual void StopOverlay() = 0;
};

struct TOverlayItem
{
    TOverlayPlaybackFr *Frame = nullptr; // not owned; null for custom entries
    int32_t PlaylistVol = 100;
    bool PlaylistPause = false;
    bool WMCloseSent = false;
    bool IsCustomItem = false;
    bool OverrideRelay = false;
};

// The tab strip above the overlay pages: tab i belongs to page i (tab 0 the main log).
class IOverlayTabStrip
{
public:
    virtual ~IOverlayTabStrip();
    // Appends a tab and makes it active.
    virtual void AddTab(const QString &ACaption) = 0;
    virtual void DeleteTab(int AIndex) = 0;
    virtual void SetActiveTab(int AIndex) = 0;
    virtual void Repaint() = 0;
};

// What the overlay players reach of the player; unset members take the program's own
// (the data module's main playback, the output slots). Tests set their own.
struct TOverlayServices
{
    std::function<TPlayback *()> MainPlayback;
    // The mixer an overlay of that kind plays on; 0xFFFFFFFF for a device that failed to
    // start. Set, it replaces the output slots and nothing is freed by the player.
    std::function<uint32_t(TOverlayStreamType)> OutputMixer;
    // The station clock (the maximum-wait deadline).
    std::function<QDateTime()> Clock;
};
TOverlayServices &OverlayServices();
TPlayback *OverlayMainPlayback();

// A playback beside the main one asks the playback control which engine plays an entry (the
// engine chooser itself without one).
void SetSidePlaybackStreamTypes(TPlayback &APlayback);

// Slides the main playback's stream volume from where it stands to ATarget in AMs.
void SlideMainVolume(int ATarget, int AMs);

class TOverlayManager : public QObject, public IOverlayService
{
public:
    // Page 0 of APages stands behind the main log and is never touched (one is added when
    // the control has none). ATabs may be null. The manager becomes OverlayManager(); it and
    // its players read ASettings.
    TOverlayManager(const IProgramSettings &ASettings, TSuPageControl2 *APages, std::unique_ptr<IOverlayTabStrip> ATabs);
    ~TOverlayManager() override;
    TOverlayManager(const TOverlayManager &) = delete;
    TOverlayManager &operator=(const TOverlayManager &) = delete;

    TOverlayItem *AddToList(int32_t APlaylistVol, bool APlaylistPause, TOverlayPlaybackFr *AFrame);
    // Null does nothing; an entry not in the list is left alone.
    void DelFromList(TOverlayItem *AItem, bool AUpdateTabs);
    // The smallest level of the entries whose frame is not AExclude (custom entries always
    // count); 100 without any.
    int32_t GetPlaylistVolume(const TOverlayPlaybackFr *AExclude) const;
    bool GetPlaylistPause(const TOverlayPlaybackFr *AExclude) const;
    bool GetOverrideRelayState(const TOverlayPlaybackFr *AExclude) const;
    // The first overlay player whose file or folder is exactly AFN; null when none.
    TOverlayItem *CheckIsPlaying(const QString &AFN) const;
    // Creates, registers and starts (or arms) an overlay player; AIdx is a scheduler event's
    // index or -1.
    TOverlayPlaybackFr *NewPlaybackWnd(const QString &AFN, const QString &ACaption, int AVolume, int AFadeTime,
                                       TOverlayStreamType AStreamType, int AIdx);
    // Unregisters every overlay player (custom entries stay) and drops their tabs.
    void CloseAll() override;
    void CloseByDtmf(const QString &ADtmf) override;
    void UpdateOverlayTabs() override;
    void DelayedUpdateOverlayTabs();
    // The main window's gain reaches every overlay player's playback.
    void SetPlayersGain(double AGain);

    const std::vector<std::unique_ptr<TOverlayItem>> &Items() const { return FWinList; }
    // The overlay players as the remote status lists them, in the list's order: tab name,
    // file, and what the playback's main engine plays when it has one.
    QList<TRemoteOverlay> RemoteOverlays() const;
    TSuPageControl2 *PageControl() const { return FPageControl; }

    // ---- IOverlayService (the relay, the data module) ----
    void *AddOverlay(int APlaylistVol) override;
    // Removes the entry (null: none) and refreshes the tabs either way.
    void DelOverlay(void *AItem) override;
    int PlaylistVolume() const override { return GetPlaylistVolume(nullptr); }
    void SlideStreamVolume(int ATarget, int AMs) override { SlideMainVolume(ATarget, AMs); }
    void UpdateAuxPlayersAutoAmp(const TFXParams &AParams) override;

private:
    bool MutedByRelay(const TOverlayItem *AItem) const;
    const IProgramSettings &FSettings;
    QTimer FUpdateTimer;
    TSuPageControl2 *FPageControl = nullptr;
    std::unique_ptr<IOverlayTabStrip> FTabControl;
    std::vector<std::unique_ptr<TOverlayItem>> FWinList;
};

// The one manager while the main window lives; null otherwise.
TOverlayManager *OverlayManager();
// The main window's close: every overlay player stops and goes (the audio goes after).
void CloseOverlayPlayers();
// The program's end, after the profile was saved: every auxiliary player and its playback
// goes (their tabs keep empty pages), before the audio engine.
void CloseAuxPlayers();

} // namespace vc
