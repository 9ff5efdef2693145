/*
 * Gives tests control of the manual clock and sync delivery, and lets them inspect a channel by
 * its handle.
 */
#include "platform/audiolib/audiolib_testing.h"

#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/al_device.h"
#include "platform/audiolib/al_file.h"

namespace vc::audiolib {

void SetManualClock(bool on) { al::SetManualClock(on); }

void AdvanceClock(uint32_t frames) { al::AdvanceClock(frames); }

void DeliverSyncs() { al::DrainService(); }

int64_t StreamBufferBytes(DWORD handle)
{
    al::ChannelPtr ch = al::FindQuiet(handle);
    if (!ch)
        return -1;
    // Counts the memory scratch has reserved, not just the part in use.
    return ch->BufferBytes() + int64_t(ch->scratch.capacity() * sizeof(float));
}

bool LengthCounted(DWORD handle)
{
    const al::ChannelPtr ch = al::FindQuiet(handle);
    // The cast gives null both for an unknown handle and for another kind of channel.
    auto *s = dynamic_cast<al::DecodedStream *>(ch.get());
    return s && s->LengthCounted();
}

int64_t DecodedFrames(DWORD handle)
{
    const al::ChannelPtr ch = al::FindQuiet(handle);
    auto *s = dynamic_cast<al::DecodedStream *>(ch.get());
    return s ? s->DecodedFrames() : -1;
}

} // namespace vc::audiolib
