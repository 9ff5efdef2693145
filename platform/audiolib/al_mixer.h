#pragma once
// Mixers: sum their sources (each resampled to the mixer's rate, channel-
// mapped, volume/envelope applied) into one decoding or playing channel.
#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/al_resample.h"

#include <memory>
#include <vector>

namespace vc::al {

struct MixSource
{
    ChannelPtr ch;
    DWORD flags = 0;        // BASS_MIXER_CHAN_* and BASS_STREAM_AUTOFREE
    int64_t delay = 0;      // mixer frames still to wait before it starts
    int64_t remaining = -1; // mixer frames it may still play; -1 = no limit
    int64_t mixPos = 0;     // mixer frames played since it started (envelope time)
    bool ended = false;
    bool removed = false;
    int rampIn = 0;         // frames of the fade-in still to apply
    std::vector<float> matrix; // [out][in]; empty = default mapping
    std::vector<BASS_MIXER_NODE> env; // positions already in mixer frames
    bool envLoop = false;
    std::unique_ptr<Resampler> rs;
    std::vector<float> srcBuf; // source frames (source channel count)
    std::vector<float> mapBuf; // mapped to the mixer's channel count
};

class Mixer : public Channel
{
public:
    Mixer(DWORD freq, DWORD chans, DWORD flags);
    int ReadSource(float *out, int frames, bool &ended) override;
    int64_t Available() override;
    bool SeekFrames(int64_t frame, DWORD mode) override;
    bool CanSeek() const override { return true; }

    // Called with the mixer locked.
    bool Add(const ChannelPtr &src, DWORD flags, int64_t startFrames, int64_t lengthFrames);
    MixSource *FindSource(const Channel *src);
    void Remove(MixSource *s, bool freeIt);
    void Compact();

    std::vector<std::unique_ptr<MixSource>> sources;
    int depth = 0;          // > 0 while processing (removals are only marked)
    bool internalDevice = false; // the output mixer of a device: sources are playing channels
    std::vector<float> accBuf;
    // removed sources wait here so processing threads never free memory
    std::vector<std::unique_ptr<MixSource>> graveyard;
    void ClearGraveyard();
    void MapChannelsPublic(MixSource &s, const float *in, float *outBuf, int frames);
    // Frames into the block being mixed at which the current source's MIXTIME sync
    // fires; -1 outside such a sync.
    int64_t SyncOffset() const;

private:
    // the source being mixed now, so a source added from its MIXTIME sync
    // starts on the sync's sample
    MixSource *m_current = nullptr;
    int m_curOff = 0;
    int64_t m_curSrcPos0 = 0;
    // Adds the source's next frames into out; with AInPlace (out not yet written in this
    // block, and nothing to shape: no delay, ramp or envelope) reads them straight into
    // out and silences the rest of the block instead.
    int MixOne(MixSource &s, float *out, int frames, bool AInPlace);
    int ReadMapped(MixSource &s, float *dst, int frames, bool &srcEnded);
    void MapChannels(MixSource &s, const float *in, float *outBuf, int frames);
};

std::shared_ptr<Mixer> AsMixer(const ChannelPtr &ch);

} // namespace vc::al
