#pragma once
// Video files: libVLC decodes the file and draws the picture; its decoded audio is
// pushed into an ordinary library stream, so the sound of a video goes through the same
// mixers, fades, DSP and outputs as any track. libVLC is loaded at run time.
#include "audio/engine_bass.h"
#include "core/exception.h"

#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// Codes: 4001 loading libVLC failed, 4002 initialising it failed, 4003 creating the
// media failed, 4004 creating the media player failed.
class EVideoException : public Exception
{
public:
    explicit EVideoException(int32_t ACode) : Exception(QStringLiteral("Video error")), ErrorCode(ACode) {}
    static EVideoException CreateErrorCode(int32_t ACode) { return EVideoException(ACode); }
    int32_t ErrorCode;
};

// State shared with libVLC's audio callback.
struct TAudioCallbackData
{
    std::atomic<int64_t> SampleCount{0}; // blocks since the start or the last seek
    std::atomic<bool> Mixer{false};      // the audio channel was released into the engine mixer
    DWORD Chan = 0;
    std::atomic<int32_t> DelayState{0};  // 0 none, 1 a delay waits to be applied, 2 applied
};
using PAudioCallbackData = TAudioCallbackData *;

class TPlaybackEngineVideoVLC : public TPlaybackEngineBass
{
public:
    TPlaybackEngineVideoVLC(const QString &AFN, uint32_t AMixer);
    ~TPlaybackEngineVideoVLC() override;
    static const TPlaybackEngineClassRec Class;

    TPlayerKind GetKind() const override { return TPlayerKind::pkVideo; }
    // Starts libVLC and returns at once: the 50 ms poll watches it reach its playing
    // state (at most 5 s) and ends the item, with error 4005, when it ends or fails first.
    void Play() override;
    void Stop() override;
    void Pause(int32_t AFadeLen) override;
    void Unpause(int32_t AFadeLen) override;
    int32_t GetPlaybackPos() override;
    void SetPlaybackPos(int32_t Value) override;
    void DoStop() override;
    void CreateStream() override;
    int GetEngineErrorCode() override { return FError; }

    // The process-wide audio delay (ms) the next poll applies.
    static void SetAudioDelay(int32_t ADelayMS);
    // Set by an overlay player just before it plays a video; taken by the next engine.
    static void SetSecondaryVideo(bool AValue);
    // The window (X11 id) libVLC draws into: the video window's panel, or its form for a
    // secondary video. Set by the video window's owner; 0 lets libVLC pick its own output.
    static void SetVideoOutputProvider(std::function<uint64_t(bool ASecondary)> AProvider);
    static bool HasVideoOutputProvider();

    // For the tests and the status display.
    bool StartPending() const { return FStartWaiting; }
    bool Playing() const { return FPlaying; }
    DWORD AudioChan() const { return FAudioChan; }
    // One run of the 50 ms poll.
    void Poll();

private:
    void ReleaseVLC();
    void VideoLog(const QString &S) const;

    std::unique_ptr<QTimer> FTimer;
    void *vlcMediaPlayer = nullptr;
    void *vlcMedia = nullptr;
    int32_t FError = 0;
    bool FPlaying = false;
    DWORD FAudioChan = 0;
    std::unique_ptr<TAudioCallbackData> FData;
    bool FSecondaryHandle = false;
    bool FStartWaiting = false;
    int FStartPolls = 0;
};
