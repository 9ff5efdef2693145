/*
 * Matches a demuxer name against a fixed list of raw formats; the comparison is exact, so "mp3" is
 * found and "MP3" is not.
 */
#include "platform/audiolib/al_trailtags.h"

#include <cstring>

namespace vc::al {

bool RawStreamFormat(const char *name)
{
    static const char *const kRaw[] = {"mp3", "aac", "ac3", "eac3", "dts", "truehd", "mlp", "flac",
                                       "loas", "ape", "mpc", "mpc8", "wv", "tta", "shn"};
    if (!name)
        return false;
    for (const char *r : kRaw)
        if (std::strcmp(name, r) == 0)
            return true;
    return false;
}

} // namespace vc::al
