#include "player/playout/vc_uac.h"

#include "core/sysutils.h"

bool UAC::HasPerm(TUACPerm APerm, bool AMsgBox)
{
    // Nobody can log in yet: everything is allowed.
    (void)APerm;
    (void)AMsgBox;
    return true;
}
