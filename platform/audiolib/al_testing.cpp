#include "platform/audiolib/audiolib_testing.h"

#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/al_device.h"

namespace vc::audiolib {

void SetManualClock(bool on) { al::SetManualClock(on); }

void AdvanceClock(uint32_t frames) { al::AdvanceClock(frames); }

void DeliverSyncs() { al::DrainService(); }

int64_t StreamBufferBytes(DWORD handle)
{
    al::ChannelPtr ch = al::FindQuiet(handle);
    if (!ch)
        return -1;
    return ch->BufferBytes() + int64_t(ch->scratch.capacity() * sizeof(float));
}

} // namespace vc::audiolib
