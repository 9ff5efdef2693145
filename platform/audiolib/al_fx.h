#pragma once
#include "platform/audiolib/al_channel.h"

#include <memory>

namespace vc::al {

// The processor of an effect type (BASS_FX_BFX_*); null for a type not offered.
std::shared_ptr<FxProcessor> MakeFx(DWORD type, int rate, int chans);

} // namespace vc::al
