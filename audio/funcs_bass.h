#pragma once
// Free functions other parts call without the audio engine object: the device lists of
// the device settings dialog, the duration of any media file, and the run-time loading
// of libVLC (also used by the video engine).
#include "core/sounddevices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The library's current list of a kind, for TSoundDevice::GetDeviceIdx (TAudio
// registers it at start-up).
vc::TSoundDeviceList GetSoundDeviceList(vc::TSoundDeviceListKind AKind);

// Each list function appends names to ANames (and each name's device number to
// AIndices when given) and clears AIds before filling it.
void GetRecordingDevices(QStringList &ANames, QStringList &AIds, QList<int> *AIndices = nullptr);
// Enabled, non-loopback input devices of the WASAPI method.
void GetWASAPIInputDevices(QStringList &ANames, QStringList &AIds, QList<int> *AIndices = nullptr);
void GetASIODevices(QStringList &ANames, QStringList &AIds, QList<int> *AIndices = nullptr);
// "[i]: name" per input channel of the driver; ATarget gets the same lines.
void GetASIOInputChannels(int ADevice, QStringList &AChannels, QStringList &ATarget);

// Duration in ms: the exact length of the file's sound (packets counted or the
// file decoded, never a header's claim), of a silent video's pictures, or of a
// pseudo entry's text. 0 when it cannot be found, and then AError (when given)
// says why. Any thread; a long file that must be decoded whole takes a while,
// so callers run it off the main thread (the track-info loader does).
int64_t GetMediaDuration(const QString &AFileName, int64_t ATrackID, QString *AError = nullptr);
// The duration cache (the track database's tag cache): lookup answers true with the
// duration when it has one; store keeps a found duration.
using TDurationLookup = std::function<bool(const QString &AFileName, uint64_t &ADuration, int64_t ATrackID)>;
using TDurationStore = std::function<void(const QString &AFileName, uint64_t &ADuration, int64_t ATrackID)>;
void SetDurationCacheCallbacks(TDurationLookup ALookup, TDurationStore AStore);
bool HasDurationCacheCallbacks();

// libVLC. The folder may hold a private copy ("libvlccore.so.9" and "libvlc.so.5");
// when it does not, the system's libVLC is used.
QString GetLibVLCFolder(); // the program folder + "Plugins/vlc-video/"
bool IsLibVLCAvailable();
bool LoadLibVLC(const QString &AFolder);
// The window (X11 id) for the hidden player; 0: no video output at all.
void SetVLCWindowHandle(uint64_t AWnd);
// Plays the file on a hidden player until its first position change (at most 4 s) and
// answers the player's length; 0 on failure.
int64_t GetVLCMediaDuration(const QString &AFileName);
// Where Windows asks DirectShow, the audio library's decoder (FFmpeg) answers here.
int64_t GetDirectShowDuration(const QString &AFileName);
