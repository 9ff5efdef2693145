/*
 * Runs a source channel through a tempo processor while counting position in the source's frames.
 * ReadSource lets the processor pull what it needs from the source, and AdvancePos and FramesUntil
 * convert between output and source frames with the processor's current ratio. A seek goes to the
 * source first, then resets the processor and the position here.
 */
#include "platform/audiolib/al_tempo.h"

#include "platform/audiolib/dsp_tempo.h"

#include <cmath>

namespace vc::al {

TempoStream::TempoStream(const ChannelPtr &src, DWORD fl)
    : Channel(Kind::Tempo, src->freq, src->chans, fl, BASS_CTYPE_STREAM_TEMPO), source(src),
      proc(std::make_unique<dsp::TempoProcessor>(int(src->freq), int(src->chans), kMaxBlock)),
      freeSource((fl & BASS_FX_FREESOURCE) != 0)
{
    src->Attached();
    origres = src->origres;
    fileName = src->fileName;
    pos = src->pos;
    posAcc = double(pos);
}

TempoStream::~TempoStream() = default;

static int PullTempoSource(void *user, float *buf, int frames)
{
    auto *t = static_cast<TempoStream *>(user);
    return t->source->Process(buf, frames, false);
}

int TempoStream::ReadSource(float *out, int frames, bool &isEnded)
{
    const int got = proc->read(out, frames, &PullTempoSource, this);
    // The end counts only when the source has finished and the processor has nothing left to give
    // out.
    if (got < frames && proc->inputEnded() && proc->availableFrames() == 0 && source->ended)
        isEnded = true;
    return got;
}

void TempoStream::AdvancePos(int produced)
{
    // At a ratio of 1.5, 1000 output frames add 1500. The sum is kept as a double because rounding
    // each block would let the position drift.
    posAcc += double(produced) * proc->sourceFramesPerOutputFrame();
    pos = std::llround(posAcc);
}

int64_t TempoStream::FramesUntil(int64_t target)
{
    const double r = proc->sourceFramesPerOutputFrame();
    // The reverse of AdvancePos, rounded up so the target is reached: 3000 source frames at a
    // ratio of 1.5 take 2000 output frames.
    return int64_t(std::ceil(double(target - pos) / (r > 0 ? r : 1.0)));
}

bool TempoStream::SeekFrames(int64_t frame, DWORD mode)
{
    if (!source->SeekFrames(frame, mode))
        return false;
    std::lock_guard g(lock);
    proc->clear();
    // Read back from the source, which decides where the seek landed.
    pos = source->pos;
    posAcc = double(pos);
    ended = false;
    endFired = false;
    lastSyncPos = -1;
    return true;
}

bool TempoStream::SetTempoAttrib(DWORD attrib, float value)
{
    switch (attrib) {
    case BASS_ATTRIB_TEMPO:
        if (!proc->setTempo(value))
            return false;
        // Stored only once the processor has accepted the value, so a refused one leaves the old
        // in place.
        tempo = value;
        return true;
    case BASS_ATTRIB_TEMPO_PITCH:
        if (!proc->setPitch(value))
            return false;
        tempoPitch = value;
        return true;
    case BASS_ATTRIB_TEMPO_FREQ:
        if (!proc->setRate(value))
            return false;
        tempoFreq = value;
        return true;
    default:
        return false;
    }
}

void TempoStream::Shutdown()
{
    if (freeSource)
        FreeChannel(source);
}

} // namespace vc::al
