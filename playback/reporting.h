#pragma once
// Events and errors for the operator, from any thread, and small helpers around the
// player: failed sound devices, the audio library's network proxies, the no-sound test,
// encoder names, recently-used lists and dated lines.
//
//   ReportPlayback("Playlist loaded", 1);       // main log and event list
//   ReportPlaybackError("Cannot open x.mp3");
//
// Reports go to the player's report window as WM_APP+0x86 (wParam the kind, lParam a
// pointer to the text), sent within this process only. Reports made before the window
// exists are kept (and errors shown in a message box) and handed over when it registers.
#include "platform/winapi/ipc_window.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class TCustomEncoders;

constexpr UINT WM_REPORT_PLAYBACK = WM_APP + 0x86;

// Report kinds: 0 error, 1 playback, 2 system, 3 plain.
constexpr int rkError = 0;
constexpr int rkPlayback = 1;
constexpr int rkSystem = 2;
constexpr int rkPlain = 3;

// Registers the report window (a window of this process; 0 unregisters). Reports kept
// before are handed to it at once, oldest first.
void SetReportWindow(HWND AWnd);
void ReportPlayback(const QString &LS, int AType);
void ReportPlaybackError(const QString &LS);
// Reports each output whose device failed to open ("'Main' Device init error: ..."),
// or only output OutputIndex when it is not -1.
void ReportDeviceInitErrors(int OutputIndex);
// The audio library's proxies for network streams and for cast encoders; an empty text
// switches the proxy off.
void SetNetworkProxies(const QString &StreamProxy, const QString &CastProxy);
// True when the main and monitor outputs both use the no-sound device.
bool OutputsOnNoSoundDevice();
// 0 "MP3" ... 6 "WMA", then the custom encoders' names; empty beyond them.
QString GetEncoderName(int Index, const TCustomEncoders *Encoders);
// Item first (any earlier copy, compared without regard to case, removed), at most 20
// lines, each followed by a line break.
QString AddToRecentList(const QString &ListText, const QString &Item);
// A stored "yyyy-mm-dd hh:nn[:ss]" shown in the locale's short date and a time; other
// texts unchanged.
QString FormatStoredDateTime(const QString &S);
// Each dated line before now gets " (N days|hours|minutes)".
QString AppendAgeToLines(const QString &Text, const QString &DaysWord, const QString &HoursWord,
                         const QString &MinutesWord);

// What the audio engine tells about its outputs, for ReportDeviceInitErrors: the
// display name ("Main", "Monitor", ...) and the open result (0 = opened) per output.
struct TOutputInitResult
{
    QString Name;
    int32_t Code = 0;
};

namespace vc {

// The audio engine registers where its outputs' open results come from.
void SetOutputInitResultsFunction(std::function<QList<TOutputInitResult>()> AFunction);
bool HasOutputInitResultsFunction();
// The text of a report message, on the receiving window (lParam of WM_REPORT_PLAYBACK).
QString ReportMessageText(LPARAM ALParam);
// The station clock for AppendAgeToLines (tests give their own).
QString AppendAgeToLinesAt(const QString &Text, const QString &DaysWord, const QString &HoursWord,
                           const QString &MinutesWord, const QDateTime &ANow);
// OutputsOnNoSoundDevice for explicit devices.
bool IsNoSoundDevice(int AMethod, int ADeviceIdx);
// How many reports wait for the report window.
int PendingReportCount();

} // namespace vc
