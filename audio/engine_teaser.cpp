/*
 * Plays a montage whose end is discovered only while it is running. CreateStream parses the entry,
 * asks the shared provider for upcoming tracks and starts the ready timer; once the builder
 * reports an end, that timer hands over to the playback timer. The second timer compares the
 * remaining time with the mix and fade-out marks and triggers those points itself.
 */
#include "audio/engine_teaser.h"

#include "audio/teaser_builder.h"

#include <mutex>

namespace {
TPlaybackEngine *MakeTeaser(const QString &AFN, uint32_t AMixer)
{
    return new TPlaybackEngineTeaser(AFN, AMixer);
}

// Guards GProvider, which all teaser engines share.
std::mutex GProviderLock;
TPlaybackEngineTeaser::TUpcomingProvider GProvider;
} // namespace

const TPlaybackEngineClassRec TPlaybackEngineTeaser::Class{"TPlaybackEngineTeaser", &MakeTeaser};

void TPlaybackEngineTeaser::SetUpcomingProvider(TUpcomingProvider AProvider)
{
    std::lock_guard g(GProviderLock);
    GProvider = std::move(AProvider);
}

bool TPlaybackEngineTeaser::HasUpcomingProvider()
{
    std::lock_guard g(GProviderLock);
    return bool(GProvider);
}

TPlaybackEngineTeaser::TPlaybackEngineTeaser(const QString &AFN, uint32_t AMixer) : TPlaybackEngineBass(AFN, AMixer)
{
    FReadyTimer.setInterval(150);
    QObject::connect(&FReadyTimer, &QTimer::timeout, [this] { ReadyTimerTick(); });
}

TPlaybackEngineTeaser::~TPlaybackEngineTeaser()
{
    FReadyTimer.stop();
    FPlaybackTimer.reset();
}

void TPlaybackEngineTeaser::CreateStream()
{
    if (!vc::ParseTeaserEntry(FFN, FTeaser)) {
        FStream = 0;
        // CreateTeaserStream sets the syntax error for GetEngineErrorCode.
        CreateTeaserStream(FFN, 0, {});
        return;
    }
    QString upcoming;
    {
        // The lock is held during the call and is not recursive, so a provider must not call
        // SetUpcomingProvider or HasUpcomingProvider.
        std::lock_guard g(GProviderLock);
        if (GProvider)
            upcoming = GProvider(this, FTeaser);
    }
    FStream = CreateTeaserStream(FFN, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, upcoming);
    if (FStream) {
        FLength = 0;
        // Marks the length as unknown until ReadyTimerTick clears it.
        FNoDuration = true;
        FReadyTimer.start();
    }
}

int TPlaybackEngineTeaser::GetEngineErrorCode()
{
    return GetLastTeaserError();
}

void TPlaybackEngineTeaser::ProcessMixSync()
{
    // The stream is asked for its error only at the first mix point, so repeated calls cannot
    // report it twice.
    if (!FErrorReported) {
        FErrorReported = true;
        const int code = GetTeaserErrorCode(FStream);
        if (code > 0 && FPlayback)
            FPlayback->ReportPlaybackError(QStringLiteral("Teaser playback error (code: %1)").arg(code));
    }
    TPlaybackEngineBass::ProcessMixSync();
}

void TPlaybackEngineTeaser::ReadyTimerTick()
{
    int64_t pos = 0, end = 0;
    if (!GetTeaserEndState(FStream, pos, end))
        return;
    // One success is enough. Creating FPlaybackTimer below also turns Ready() true.
    FReadyTimer.stop();
    FNoDuration = false;
    SetEndPointSync();
    FPlaybackTimer = std::make_unique<QTimer>();
    FPlaybackTimer->setInterval(75);
    QObject::connect(FPlaybackTimer.get(), &QTimer::timeout, [this] { PlaybackTimerTick(); });
    FPlaybackTimer->start();
}

void TPlaybackEngineTeaser::PlaybackTimerTick()
{
    if (FMixSyncCalled && FFadeOutSyncCalled)
        return;
    int64_t pos = 0, end = 0;
    if (!GetTeaserEndState(FStream, pos, end))
        return;
    // Both marks count back from the end here. With end 60000, position 57050 and a mix mark of
    // 3000, 2950 remain and the mix starts. The test is strict, so a mark of 0 does not fire at
    // exactly the end.
    const int64_t remaining = end - pos;
    if (!FMixSyncCalled && remaining < GetTimeMark(TTimeMarkType::tmMix))
        ProcessMixSync();
    if (!FFadeOutSyncCalled && remaining < GetTimeMark(TTimeMarkType::tmFadeOut))
        ProcessFadeOutSync();
}
