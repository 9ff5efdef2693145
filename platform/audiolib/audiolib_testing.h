#pragma once
// Hooks for tests and benchmarks of the audio library. Not for the suite's
// own code.
#include "platform/audiolib/audiolib.h"

#include <cstdint>

namespace vc::audiolib {

// Device 0 driven by hand: while on, its software clock stands still and
// AdvanceClock pulls every channel playing on it for exactly `frames` frames
// on the calling thread; the syncs and frees this causes are delivered before
// it returns, and syncs queued by decoding reads wait for AdvanceClock or
// DeliverSyncs. Deterministic and much faster than real time.
void SetManualClock(bool on);
void AdvanceClock(uint32_t frames);
// Delivers queued syncs and deferred frees now (manual clock), or waits until
// the library's sync thread has delivered what was queued.
void DeliverSyncs();

// Bytes of stream buffers (decoded read-ahead, decoder scratch, queues) a
// channel holds; -1 for an unknown handle.
int64_t StreamBufferBytes(DWORD handle);
// Whether a file stream's exact length was counted from its packets (not
// found by decoding).
bool LengthCounted(DWORD handle);
// Frames a file stream's read-ahead worker has decoded since the stream was
// made; -1 for a handle that is no file stream.
int64_t DecodedFrames(DWORD handle);

} // namespace vc::audiolib
