#pragma once
// Tempo streams: a decoding source played faster or slower (SoundTouch).
// Positions, lengths and syncs of a tempo stream count in its source's
// frames, so times taken from the file stay valid at any tempo.
#include "platform/audiolib/al_channel.h"

#include <memory>

namespace vc::dsp {
class TempoProcessor;
}

namespace vc::al {

class TempoStream : public Channel
{
public:
    TempoStream(const ChannelPtr &source, DWORD flags);
    ~TempoStream() override;
    int ReadSource(float *out, int frames, bool &ended) override;
    int64_t LengthFrames() override { return source->LengthFrames(); }
    bool SeekFrames(int64_t frame, DWORD mode) override;
    bool CanSeek() const override { return source->CanSeek(); }
    void AdvancePos(int produced) override;
    int64_t FramesUntil(int64_t target) override;
    void Shutdown() override;
    bool SetTempoAttrib(DWORD attrib, float value);

    ChannelPtr source;
    std::unique_ptr<dsp::TempoProcessor> proc;
    double posAcc = 0;
    bool freeSource;
};

} // namespace vc::al
