#include "player/scheduler/vc_commandtemplates.h"

namespace vc {

const QStringList &CommandTemplates()
{
    static const QStringList GTemplates = {
        "play ", "stop", "next", "prev", "pause", "generate ", "setvol ", "fadeout ",
        "profile ", "playfile ", "load ", "read_folder ", "run ", "getrandomplaylist ",
        "clearplaylist", "poweroff", "reboot", "set ", "clr ", "connect ", "disconnect ",
        "scheduler on", "scheduler off", "streamarchive on", "streamarchive off",
        "makelibrary ", "adsupdate", "adsremote", "createbackup ", "setencodersource ",
        "silencedetector ", "playrequestedsong ", "download ", "eqpreset ", "relaystart ",
        "relaystop", "weather ", "stopoverlays", "enablegroup ", "disablegroup ",
        "resetplayedstate", "enableevent ", "disableevent ", "clearplaylist ", "runevent ",
        "getfile "};
    return GTemplates;
}

} // namespace vc
