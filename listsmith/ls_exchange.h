#pragma once
// What the generator's window sends to the player: the playlist-window request before a
// generation, the finished playlist (after a readiness probe) and a new scheduler event's
// command. Every send is synchronous; the player's endpoint is the id "-plwnd=" names.
#include "platform/winapi/ipc_window.h"

#include <QString>

class QWidget;

namespace vc::ls {


// Declares the messages above and the track-list hand-over (core/tracklisthandover.h) as
// ones that may go to another program.
void AllowPlayerMessages();

// Probes the player (at most 5000 ms) and, when it answers 10000, has it insert the
// temporary playlist at AInsPos. False when the probe failed (nothing was sent).
bool SendPlaylistToPlayer(HWND APlayer, int AInsPos);

// Sends ACommand as a new-event record, ASender as wParam. A command over 1025 code units
// is refused with a message and never cut; false then, or when the record was not delivered.
bool SendNewEventCommand(HWND APlayer, HWND ASender, const QString &ACommand);

// True for the endpoint of a running player ("TForm1"). Endpoints live in a folder only
// our own user can reach, so such a player runs as this user.
bool IsLivePlayerEndpoint(HWND AWnd);

// The start check of the window: a start with a live player's endpoint is not checked (the
// player checked its user); any other start asks IsProgramAllowed("pd1") and, when denied,
// tells the user. False: the program must end.
bool CheckStartRights(HWND APlayer);

} // namespace vc::ls
