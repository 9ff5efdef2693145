// Effects behind BASS_ChannelSetFX: adapters from the callers' parameter
// structures to the effect processors.
#include "platform/audiolib/al_fx.h"

#include "platform/audiolib/dsp_biquad.h"
#include "platform/audiolib/dsp_dynamics.h"
#include "platform/audiolib/dsp_peakeq.h"

namespace vc::al {

namespace {

// Each adapter in this namespace owns one effect from the dsp code and forwards to it: Process
// changes the caller's buffer in place, Reset passes straight through, and SetParams and GetParams
// translate between the caller's structure and the effect's own. The void pointer is cast without
// a check, so the caller must pass the structure that belongs to the effect type given to MakeFx.
// Rate and channel count go in at construction only.
class VolumeFx : public FxProcessor
{
public:
    VolumeFx(int rate, int chans) : m_fx(rate, chans) {}
    void Process(float *buf, int frames) override { m_fx.process(buf, frames); }
    bool SetParams(const void *p) override
    {
        auto *v = static_cast<const BASS_BFX_VOLUME *>(p);
        dsp::VolumeParams vp;
        vp.channelMask = v->lChannel;
        vp.volume = v->fVolume;
        // The effect's own verdict is returned, so a refusal reaches the caller as false.
        return m_fx.setParameters(vp);
    }
    // Volume is looked up per channel mask: lChannel is an input here and must be filled in before
    // the call.
    bool GetParams(void *p) override
    {
        auto *v = static_cast<BASS_BFX_VOLUME *>(p);
        dsp::VolumeParams vp;
        // On a failed lookup the caller's structure is left as it was.
        if (!m_fx.parameters(v->lChannel, &vp))
            return false;
        v->fVolume = vp.volume;
        return true;
    }
    void Reset() override { m_fx.reset(); }

private:
    dsp::VolumeEffect m_fx;
};

class PeakEqFx : public FxProcessor
{
public:
    PeakEqFx(int rate, int chans) : m_fx(rate, chans) {}
    void Process(float *buf, int frames) override { m_fx.process(buf, frames); }
    // Every field is copied, with no notion of "unchanged". To alter only the gain of band 2, a
    // caller can set lBand to 2, call GetParams, change fGain and pass the same structure back.
    bool SetParams(const void *p) override
    {
        auto *v = static_cast<const BASS_BFX_PEAKEQ *>(p);
        dsp::PeakEqParams pp;
        pp.band = v->lBand;
        pp.bandwidth = v->fBandwidth;
        pp.q = v->fQ;
        pp.center = v->fCenter;
        pp.gain = v->fGain;
        pp.channelMask = v->lChannel;
        return m_fx.setParameters(pp);
    }
    // lBand selects the band to read and must be set first; the other fields, the channel mask
    // included, are overwritten.
    bool GetParams(void *p) override
    {
        auto *v = static_cast<BASS_BFX_PEAKEQ *>(p);
        dsp::PeakEqParams pp;
        if (!m_fx.parameters(v->lBand, &pp))
            return false;
        v->fBandwidth = pp.bandwidth;
        v->fQ = pp.q;
        v->fCenter = pp.center;
        v->fGain = pp.gain;
        v->lChannel = pp.channelMask;
        return true;
    }
    void Reset() override { m_fx.reset(); }

private:
    dsp::PeakEqEffect m_fx;
};

class CompressorFx : public FxProcessor
{
public:
    CompressorFx(int rate, int chans) : m_fx(rate, chans) {}
    void Process(float *buf, int frames) override { m_fx.process(buf, frames); }
    bool SetParams(const void *p) override
    {
        auto *v = static_cast<const BASS_BFX_COMPRESSOR2 *>(p);
        dsp::CompressorParams cp;
        cp.gain = v->fGain;
        cp.threshold = v->fThreshold;
        cp.ratio = v->fRatio;
        cp.attack = v->fAttack;
        cp.release = v->fRelease;
        cp.channelMask = v->lChannel;
        return m_fx.setParameters(cp);
    }
    // There is one parameter set and no selector, so nothing in the structure is read and the call
    // cannot fail.
    bool GetParams(void *p) override
    {
        auto *v = static_cast<BASS_BFX_COMPRESSOR2 *>(p);
        dsp::CompressorParams cp = m_fx.parameters();
        v->fGain = cp.gain;
        v->fThreshold = cp.threshold;
        v->fRatio = cp.ratio;
        v->fAttack = cp.attack;
        v->fRelease = cp.release;
        v->lChannel = cp.channelMask;
        return true;
    }
    void Reset() override { m_fx.reset(); }

private:
    dsp::CompressorEffect m_fx;
};

class BqfFx : public FxProcessor
{
public:
    BqfFx(int rate, int chans) : m_fx(rate, chans) {}
    void Process(float *buf, int frames) override { m_fx.process(buf, frames); }
    bool SetParams(const void *p) override
    {
        auto *v = static_cast<const BASS_BFX_BQF *>(p);
        dsp::BiquadFilterParams bp;
        bp.filter = v->lFilter;
        bp.center = v->fCenter;
        bp.gain = v->fGain;
        bp.bandwidth = v->fBandwidth;
        bp.q = v->fQ;
        bp.s = v->fS;
        bp.channelMask = v->lChannel;
        return m_fx.setParameters(bp);
    }
    // Unlike the peaking equaliser there is no band to choose: the filter type and the channel
    // mask are results here, not keys.
    bool GetParams(void *p) override
    {
        auto *v = static_cast<BASS_BFX_BQF *>(p);
        dsp::BiquadFilterParams bp = m_fx.parameters();
        v->lFilter = bp.filter;
        v->fCenter = bp.center;
        v->fGain = bp.gain;
        v->fBandwidth = bp.bandwidth;
        v->fQ = bp.q;
        v->fS = bp.s;
        v->lChannel = bp.channelMask;
        return true;
    }
    void Reset() override { m_fx.reset(); }

private:
    dsp::BiquadFilterEffect m_fx;
};

} // namespace

// The type chosen here also fixes which structure SetParams and GetParams expect from then on.
// Each call builds a new processor, so no two share settings or filter state.
std::shared_ptr<FxProcessor> MakeFx(DWORD type, int rate, int chans)
{
    switch (type) {
    case BASS_FX_BFX_VOLUME:
        return std::make_shared<VolumeFx>(rate, chans);
    case BASS_FX_BFX_PEAKEQ:
        return std::make_shared<PeakEqFx>(rate, chans);
    case BASS_FX_BFX_COMPRESSOR2:
        return std::make_shared<CompressorFx>(rate, chans);
    case BASS_FX_BFX_BQF:
        return std::make_shared<BqfFx>(rate, chans);
    // An unknown type gives a null pointer, which the caller must test before use.
    default:
        return nullptr;
    }
}

} // namespace vc::al
