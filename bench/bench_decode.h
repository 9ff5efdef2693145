#pragma once
// The reference of the waveform benchmarks: a file decoded whole with the audio library on
// the calling thread, in reads of ABlockBytes.
#include "platform/audiolib/audiolib.h"

#include <QString>
#include <vector>

namespace vcbench {

inline double DecodeWithAudioLib(const QString &AFile, DWORD AExtraFlags, DWORD ABlockBytes)
{
    BASS_SetDevice(0);
    const HSTREAM s = BASS_StreamCreateFile(FALSE, AFile.utf16(), 0, 0,
                                            BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | AExtraFlags);
    std::vector<float> buf(ABlockBytes / 4);
    double sum = 0;
    for (;;) {
        const DWORD got = BASS_ChannelGetData(s, buf.data(), ABlockBytes);
        if (got == 0 || got == DWORD(-1))
            break;
        sum += buf[0];
    }
    BASS_StreamFree(s);
    return sum;
}

} // namespace vcbench
