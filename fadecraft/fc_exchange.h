#pragma once
// What the transition editor says to the player window that started it: the edited
// transition (WM_COPYDATA 0x8087), the ask for the next or previous set (0x8163) and the
// preview's start and stop (0x80E7); and what it reads of the player's reply (WM_COPYDATA 1).
#include "core/crossfaderecords.h"
#include "fadecraft/fc_params.h"
#include "platform/winapi/ipc_window.h"

#include <QStringList>

#include <array>
#include <optional>

namespace vc::fadecraft {

constexpr UINT WM_ASK_SET = WM_APP + 0x163;
constexpr UINT WM_PREVIEW_STATE = WM_APP + 0xE7;
// A player that does not take the result within this time counts as hung.
constexpr int kSendTimeoutMs = 5000;

// Lets 0x8163 and 0x80E7 cross to the player's program.
void AllowExchangeMessages();

// The record from the edited copies ST of the first ACount tracks; the slots beyond are
// zero. False, with the reason in AError, when a path does not fit its field.
bool BuildResult(const std::array<TTrack, kMaxTracks> &ATracks, int ACount, TCrossfadeResultData &AOut,
                 QString &AError);
// Sends the record; false, with the reason in AError, when the player is gone or hung.
bool SendTransition(HWND APlayer, HWND ASelf, const TCrossfadeResultData &AData, QString &AError);

// wParam of 0x8163: the set's count in the high word, 1 for the next set or 2 for the
// previous one in the low word.
WPARAM AskSetWParam(int ACount, bool ANext);
bool AskForSet(HWND APlayer, HWND ASelf, int ACount, bool ANext);
bool SendPreviewState(HWND APlayer, bool AStopped);

struct TReplySet
{
    QStringList Files; // two or three
    QStringList Params;
};
// The set a reply names; empty for a record of another kind or size and for one that
// names no further set (the player's answer at the playlist's end).
std::optional<TReplySet> ReadReply(const COPYDATASTRUCT &AData);

} // namespace vc::fadecraft
