#pragma once
// "tts=" entries spoken into a temporary WAV file that then plays like a file, levelled
// towards full scale; "saytime=" entries announcing the station time from two recorded
// files.
#include "audio/engine_bass.h"
#include "core/signal.h"

#include <functional>

class TPlaybackEngineTTS : public TPlaybackEngineBass
{
public:
    struct TParams
    {
        int32_t Rate = 0;
        QString Voice, Lang, Gender;
    };
    struct TResult
    {
        bool IsError = false;
        QString ErrorText;
        QString FN;
        bool IsAsync = false;
    };

    using TPlaybackEngineBass::TPlaybackEngineBass;
    ~TPlaybackEngineTTS() override;

    virtual TResult SynthesizeSpeech(const QString &AText, const TParams &AParams) = 0;
    // Peak of the file's first 128000 samples in dBFS; 0 when it cannot be opened.
    static float PeakLevel(const QString &AFN);
    // The synthesized file while the engine holds it.
    const QString &SpeechFile() const { return FSpeechFile; }
    // Error reports ("TTS Error: ..."), kind 0; the player connects its event report.
    vc::SignalOf<void(const QString &AText, int AKind)> OnReportEvent;

protected:
    void CreateStream() override;
    void DoStop() override;

    QString FSpeechFile;
};

class TPlaybackEngineTTS_SpeechAPI : public TPlaybackEngineTTS
{
public:
    using TPlaybackEngineTTS::TPlaybackEngineTTS;
    static const TPlaybackEngineClassRec Class;
    TResult SynthesizeSpeech(const QString &AText, const TParams &AParams) override;
};

class TPlaybackEngineTimeAnn : public TPlaybackEngineBass
{
public:
    using TPlaybackEngineBass::TPlaybackEngineBass;
    static const TPlaybackEngineClassRec Class;
    int GetEngineErrorCode() override { return FErrCode; }

protected:
    void CreateStream() override;
    int32_t FErrCode = 0;
};

namespace vc {
// The announcement of AHour:AMinute from the files in AFolder as a decoding push stream;
// 0 with AErrCode 3002 (no hour file), 3003 (no minute file) or the library's code.
HSTREAM BuildAnnouncement(const QString &AFolder, int AHour, int AMinute, int32_t &AErrCode);
}
