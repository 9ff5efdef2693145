#pragma once
// How a companion hands a track list to the player (or to the track editor's voice-insert
// dialog): it writes the list file, asks the receiver whether it takes one
// (kTrackListReady, answered kTrackListReadyAnswer within kTrackListReadyTimeoutMs) and
// tells it to insert the file (kTrackListInsert, wParam the file's source, lParam where).
// One set of names and one send routine for every sender and receiver.
#include "platform/winapi/ipc_window.h"

#include <QString>

namespace vc {

constexpr UINT kTrackListReady = WM_APP + 0x6A;
constexpr LRESULT kTrackListReadyAnswer = 10000;
constexpr int kTrackListReadyTimeoutMs = 5000;
constexpr UINT kTrackListInsert = WM_APP + 0x69;

// wParam of kTrackListInsert: which file holds the list.
enum class TTrackListSource : int {
    tlGenerator = 0, // the generator's "Temp/LSTemp_000000.m3u8"
    tlLibrary = 1,   // the library's "Temp/TVTemp.m3u8", also the voice-track recorder's
};
// lParam of kTrackListInsert: where the receiver puts the tracks.
enum TTrackListPosition : int {
    tpEnd = 1,
    tpAfterCurrent = 2,
    tpAfterSelected = 3, // and the new item is selected
    tpReplace = 4,
};

// The list file of ASource in the data folder; empty for an unknown source.
QString TrackListFileName(int ASource);

// Both ends declare the two messages before their windows exist.
void AllowTrackListMessages();
// True when the receiver answered the probe with kTrackListReadyAnswer in time.
bool TrackListReceiverReady(HWND AReceiver);
// Tells the receiver to insert the list; with AWait it waits for the receiver (at most
// kTrackListReadyTimeoutMs), else it is queued. False when it could not be delivered.
bool SendTrackListInsert(HWND AReceiver, TTrackListSource ASource, int APosition, bool AWait);

// The generator asks the player for the list of its playing playlist: the player writes it
// to the playlist-window file of the number in wParam (GetPlaylistWindowTempFileName)
// before it returns.
constexpr UINT kPlaylistWindowRequest = WM_APP + 0xDE;
// Sends the request and waits for the player; nothing for window 0. Declares the message.
void RequestPlaylistWindow(HWND APlayer, int ANumber);

} // namespace vc
