#pragma once
// The simplest engines: audio files, sources that cannot seek (a seek only moves a
// position offset), pauses (silence of a given length) and DTMF tone sequences.
#include "audio/engine_bass.h"

#include <atomic>

class TPlaybackEngineFile : public TPlaybackEngineBass
{
public:
    using TPlaybackEngineBass::TPlaybackEngineBass;
    ~TPlaybackEngineFile() override;
    static const TPlaybackEngineClassRec Class;
    // Flags every later file stream is opened with besides its own (the track editor's
    // exact positions: BASS_STREAM_PRESCAN).
    static inline std::atomic<DWORD> ExtraStreamFlags{0};

    bool TakeScanStream(uint32_t AStream) override;

protected:
    void CreateStream() override;
    // The decoder reached the file's real end and its length is not the one the
    // file gave at opening (an estimate, a file cut short): the length and every
    // mark counted from the end follow it, as after a rescan. Main thread.
    void ProcessLengthChange();

private:
    uint64_t FLengthWnd = 0; // where the stream's length sync reports
    uint32_t FScanStream = 0; // the scan's stream, until CreateStream takes it over
};

class TPlaybackEngineBassCustomSeek : public TPlaybackEngineBass
{
public:
    using TPlaybackEngineBass::TPlaybackEngineBass;
    int32_t GetPlaybackPos() override;
    int64_t GetPosAdjust() override;
    // Moves only the offset; the audio goes on and the syncs are re-armed around it.
    void SetPlaybackPos(int32_t Value) override;

protected:
    int64_t FPosAdjust = 0;
};

class TPlaybackEnginePause : public TPlaybackEngineBassCustomSeek
{
public:
    using TPlaybackEngineBassCustomSeek::TPlaybackEngineBassCustomSeek;
    static const TPlaybackEngineClassRec Class;

protected:
    void CreateStream() override;
};

class TPlaybackEngineDTMF : public TPlaybackEngineBass
{
public:
    using TPlaybackEngineBass::TPlaybackEngineBass;
    static const TPlaybackEngineClassRec Class;
    // Keys the tone buffer holds; a longer sequence plays its first keys only.
    static constexpr int MaxKeys = 128;

protected:
    void CreateStream() override;
};

namespace vc {
// The DTMF tone generator as a stream procedure (44100 Hz mono 16-bit): each key 20 ms
// rising, 80 ms full, 20 ms falling, 40 ms silence; one silent key after the last. The
// state frees itself when its stream is freed.
HSTREAM CreateDTMFStream(const QString &AKeys, DWORD AFlags);
// The ITU-T Q.23 pair of a key; (0, 0) for any other character.
void DTMFKeyFrequencies(char AKey, int &ALow, int &AHigh);
} // namespace vc
