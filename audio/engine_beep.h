#pragma once
// "beep." entries: a full-scale sine tone for the item's planned time.
#include "audio/engine_simple.h"

class TPlaybackEngineBeep : public TPlaybackEngineBassCustomSeek
{
public:
    using TPlaybackEngineBassCustomSeek::TPlaybackEngineBassCustomSeek;
    static const TPlaybackEngineClassRec Class;

protected:
    void CreateStream() override;
};

namespace vc {
// The planned length of a beep entry in ms: the entry's last word ("#N" seconds, N
// minutes), or the seconds after a "#" written without a blank ("beep.1000#5"); 0 = until stopped.
int32_t BeepDuration(const QString &AEntry);
}
