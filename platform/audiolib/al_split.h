#pragma once
// Splitters: copies of a channel's output that several readers take at their
// own pace from one shared buffer.
#include "platform/audiolib/al_channel.h"

namespace vc::al {

// The shared buffer of one source, fed by every Process of the source.
class SplitGroup
{
public:
    SplitGroup(int chans, int64_t capacityFrames);
    void Append(const float *data, int frames); // under the source's lock
    int chans;
    int64_t capacity; // frames
    std::vector<float> ring;
    int64_t written = 0; // frames ever appended
    int64_t resetAt = 0; // splitters skip what came before (a seek of the source)
    bool sourceEnded = false;
    bool sourceGone = false;
    // Copies frames starting at absolute frame `from` (must be within the ring).
    void CopyOut(int64_t from, float *out, int frames) const;
};

class Splitter : public Channel
{
public:
    Splitter(const ChannelPtr &source, DWORD flags);
    int ReadSource(float *out, int frames, bool &ended) override;
    int64_t Available() override;
    int64_t LengthFrames() override { return -1; }
    void Reset();
    ChannelPtr source;
    std::shared_ptr<SplitGroup> group;
    int64_t readPos = 0;
    bool slave;
};

} // namespace vc::al
