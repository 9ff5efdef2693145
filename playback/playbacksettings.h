#pragma once
// What the playlist code reads of the profile, the player and system settings and the
// running program. The player registers one object at start-up (after its settings are
// loaded) and keeps it for the life of the process; until then every reader sees
// "no settings loaded". Each value has a default here so a program that lacks a setting
// simply does not override it.
//
// Readers run on the main thread and on workers (stream titles, now-playing export), so
// an implementation answers from values that the main thread changes only while no
// worker formats titles, as the settings dialogs do.
#include <QString>
#include <cstdint>

class TFileTypesArray;

class IPlaybackSettings
{
public:
    virtual ~IPlaybackSettings();

    // ---- profile ----
    // The title format of playlists; "%artist - %title" by default.
    virtual QString TitleFormat() const;
    virtual int WeatherUnit() const { return 0; }
    virtual bool ForceClock24h() const { return false; }
    virtual bool HideStreamURL() const { return true; }
    // Background colour of playlists, 0x00BBGGRR (or a system colour).
    virtual int32_t PlaylistBg() const { return int32_t(0xFF000005); }
    // The file types (index 0 unused, 1 the default music type); null when none.
    virtual const TFileTypesArray *FileTypes() const { return nullptr; }

    // ---- player settings ----
    virtual QString StrTimeAnnouncement() const { return QStringLiteral("Time Announcement"); }
    virtual QString StrTeaser() const { return QStringLiteral("Teaser"); }
    virtual QString StrStreamHideURL() const { return QStringLiteral("Network Stream"); }
    virtual bool Preload() const { return true; }
    virtual int PreloadTime() const { return 5000; }

    // ---- system settings ----
    // The output device of slot ASlot (0 main, 1 monitor): its method (-1 none,
    // 0 the default-device method) and the audio library's device index. False when the
    // slot is not configured.
    virtual bool OutputDevice(int ASlot, int &AMethod, int &ADeviceIdx) const { return false; }

    // ---- running program ----
    // True once the main window exists.
    virtual bool MainFormCreated() const { return false; }
    // Current listeners of all stream outputs together.
    virtual int TotalListeners() const { return 0; }
};

// The registered settings, null before the player registers them (or after it cleared
// them at shutdown). The object is not owned.
IPlaybackSettings *GetPlaybackSettings();
void SetPlaybackSettings(IPlaybackSettings *ASettings);
