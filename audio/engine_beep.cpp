/*
 * Synthesises a sine tone in a stream callback instead of decoding a file. CreateStream allocates
 * the oscillator state and hands it to the stream, which owns it from then on and frees it through
 * a sync.
 */
#include "audio/engine_beep.h"

#include "audio/beep_frequency.h"
#include "core/entrykinds.h"

#include <cmath>

namespace {

struct TSineProcState
{
    double sinepos = 0;
    int32_t tone = 0;
};

// The phase carries over between calls, so consecutive blocks join without a jump. At tone 441 the
// step is 2π/100, one cycle per 100 samples.
DWORD SineProc(HSTREAM, void *buffer, DWORD length, void *user)
{
    auto *d = static_cast<TSineProcState *>(user);
    auto *out = static_cast<float *>(buffer);
    const double step = d->tone * 2.0 * M_PI / 44100.0;
    for (DWORD i = 0; i < length / 4; ++i) {
        d->sinepos = std::fmod(d->sinepos + step, 2.0 * M_PI);
        out[i] = float(std::sin(d->sinepos));
    }
    return length;
}

void FreeSine(HSYNC, DWORD, DWORD, void *user)
{
    delete static_cast<TSineProcState *>(user);
}

TPlaybackEngine *MakeBeep(const QString &AFN, uint32_t AMixer)
{
    return new TPlaybackEngineBeep(AFN, AMixer);
}

} // namespace

const TPlaybackEngineClassRec TPlaybackEngineBeep::Class{"TPlaybackEngineBeep", &MakeBeep};

int32_t vc::BeepDuration(const QString &AEntry)
{
    const int32_t d = GetPauseDuration(AEntry);
    if (d > 0)
        return d;
    const qsizetype hash = AEntry.lastIndexOf(QLatin1Char('#'));
    if (hash < 0 || AEntry.lastIndexOf(QLatin1Char(' ')) > hash)
        return d;
    bool ok = false;
    const int n = AEntry.mid(hash + 1).trimmed().toInt(&ok);
    // The upper bound keeps n * 1000 within int32_t; zero, negative or unparsable text falls back
    // to d.
    return ok && n > 0 && n < 2147483 ? n * 1000 : d;
}

void TPlaybackEngineBeep::CreateStream()
{
    auto *d = new TSineProcState;
    d->tone = vc::BeepFrequency(FFN);
    FStream = BASS_StreamCreate(44100, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &SineProc, d);
    if (!FStream) {
        // Without a stream no free sync can run, so the state is deleted here.
        delete d;
        return;
    }
    BASS_ChannelSetSync(FStream, BASS_SYNC_FREE | BASS_SYNC_MIXTIME, 0, &FreeSine, d);
    FLength = vc::BeepDuration(FFN);
    FNoDuration = FLength == 0;
}
