#pragma once
// Local users and their permissions. One user at a time is logged in; before the first
// login everything is allowed. Every guarded command of the user interface asks
// UAC::HasPerm first. Main thread only.
#include <QString>
#include <cstdint>

// Bit n of a TUACPerms set is value n; the order is stored in the users' settings.
enum TUACPerm : int {
    ucAdmin,
    ucClose,
    ucSettings,
    ucBroadcast,
    ucScheduler,
    ucRunNow,
    ucProfile,
    ucProfileDelete,
    ucPlayback,
    ucDSP,
    ucMoveUI,
    ucAddDelTabs,
    ucPlaylistLayout,
    ucEditPlaylist,
    ucListsmith,
    ucAds,
    ucLibrary,
    ucLogo,
    ucCartWall,
};
constexpr int UACPermCount = ucCartWall + 1;

using TUACPerms = uint32_t;
constexpr TUACPerms UACPermBit(TUACPerm APerm) { return TUACPerms(1) << APerm; }

class UAC
{
public:
    // True when nobody is logged in, else whether the logged-in user holds APerm (or
    // ucAdmin). When refused and AMsgBox is set the user is told; the caller then does
    // nothing.
    static bool HasPerm(TUACPerm APerm, bool AMsgBox);
};
