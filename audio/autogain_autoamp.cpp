/*
 * Evens out a track's loudness by multiplying its float samples by a gain that adapts while the
 * track plays. Add copies the preset, resets the running values and hooks Stage into the engine's
 * source stream; BASS then calls Stage with each block, and Stage hands it to Process. FStateData
 * is shared between the caller's thread and the BASS thread and is guarded by FDataLock, whereas
 * the handle, channel and attached flag are not. Prescan has to follow Add, because Add puts the
 * gain back to 1.0.
 */
#include "audio/autogain_autoamp.h"

#include "audio/engine_bass.h"
#include "core/entrykinds.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {
constexpr int StagePriority = 100;
constexpr qint64 PrescanBytes = 0x200000;
} // namespace

TAutoAmp::TAutoAmp(TPlaybackEngineBass *AEngine) : FStateData(std::make_unique<AUTOAMPSTUFF>()), FEngine(AEngine) {}

TAutoAmp::~TAutoAmp()
{
    // BASS holds a raw pointer to this object as the callback's user data, so the stage must be
    // unhooked before the object goes.
    if (FhAutoAmp)
        Delete();
}

void TAutoAmp::Update()
{
    std::unique_lock lock(FDataLock);
    FStateData->target_lev = FPreset.target_lev;
    FStateData->quiet_lev = FPreset.quiet_lev;
    FStateData->rate = FPreset.rate;
    FStateData->delay = FPreset.delay;
}

void TAutoAmp::ResetState()
{
    std::unique_lock lock(FDataLock);
    // The playback pre-scans after attaching, so a fresh stage starts at 1.0 and a stage
    // attached again does not inherit the gain it had adapted to before.
    FStateData->multiplier = 1.0f;
    FStateData->count = 0;
    FStateData->high = 0;
    FStateData->quiet = 0;
}

void TAutoAmp::Add()
{
    // A second Add would hook the stage twice and apply the gain twice, hence the early return
    // while attached.
    if (FIsAutoAmp || !FEngine || FEngine->HasReplayGain())
        return;
    const DWORD chan = FEngine->SourceStream();
    // Both calls take FDataLock themselves and the lock is not recursive, so they must stay
    // outside the locked block below.
    Update();
    ResetState();
    {
        std::unique_lock lock(FDataLock);
        // The window depends on the channel's format, so it is worked out here and not in Update:
        // a delay of 1 s on 44.1 kHz stereo float gives 44100 * 2 * 4 = 352800 bytes. Update alone
        // leaves delay_b as it was.
        FStateData->delay_b =
            int32_t(std::trunc(double(BASS_ChannelSeconds2Bytes(chan, 1.0)) * double(FStateData->delay)));
    }
    // The callback may run as soon as this returns, so the state has to be complete by now.
    FhAutoAmp = BASS_ChannelSetDSP(chan, &TAutoAmp::Stage, this, StagePriority);
    // Remembered so that Delete addresses the channel the stage was hooked to, even if the
    // engine's source stream has changed since.
    FStageChan = chan;
    FIsAutoAmp = FhAutoAmp != 0;
}

void TAutoAmp::Delete()
{
    FIsAutoAmp = false;
    if (FhAutoAmp)
        BASS_ChannelRemoveDSP(FStageChan, FhAutoAmp);
    FhAutoAmp = 0;
    FStageChan = 0;
}

void TAutoAmp::Prescan(const QString &AFileName)
{
    // The file is decoded before the lock is taken; holding it meanwhile would stall Stage, and
    // with it the audio.
    const float gain = PrescanGain(AFileName);
    std::unique_lock lock(FDataLock);
    FStateData->multiplier = gain;
}

AUTOAMPSTUFF TAutoAmp::StateData() const
{
    std::shared_lock lock(FDataLock);
    return *FStateData;
}

// Works value by value, without regard to channels, and carries its window in s, so a window may
// span several blocks. Output below target_lev lets the gain rise once per window; output at or
// above it lowers the gain at once and starts a new window.
void TAutoAmp::Process(AUTOAMPSTUFF &s, float *AData, size_t ACount)
{
    for (size_t i = 0; i < ACount; ++i) {
        const float x = AData[i];
        if (s.multiplier < 0)
            s.multiplier = 0;
        float y = x * s.multiplier;
        const float a = std::fabs(y);
        // Quietness is judged on the input, so the current gain has no influence on it.
        if (std::fabs(x) < s.quiet_lev)
            ++s.quiet;
        else
            s.quiet = 0;
        if (a < s.target_lev) {
            if (a > s.high)
                s.high = a;
            // Four bytes per float value, to match delay_b.
            s.count += 4;
            if (s.count >= s.delay_b) {
                // quiet counts values while delay_b counts bytes, so the drift needs about four
                // windows of unbroken quiet. A rate of 0.1 covers the whole distance to 1 in one
                // step, 0.05 half of it.
                if (s.quiet > s.delay_b)
                    s.multiplier += s.rate * 10 * (1 - s.multiplier); // drift back toward 1
                else if (s.high != 0)
                    s.multiplier += s.rate * s.target_lev / s.high;
                else
                    s.multiplier = 1;
                s.high = 0;
                s.count = 0;
            }
        } else {
            y = std::clamp(y, -1.0f, 1.0f);
            // bounded per value and floored: one loud value cannot mute the track
            // (a factor already below the floor is never raised here)
            const float bound = std::min(s.multiplier, std::max(s.multiplier * MaxStepFactor, MultiplierFloor));
            // Uses the magnitude before clamping, so a stronger overshoot lowers the gain further:
            // factor 1.5, rate 0.1, target 1.0 and a = 1.5 give 1.5 - 0.3 = 1.2, well above the
            // bound of 0.75.
            const float lowered = s.multiplier - s.rate * 2 * a / s.target_lev;
            s.multiplier = lowered >= bound ? lowered : bound; // also catches NaN
            s.high = 0;
            s.count = 0;
        }
        AData[i] = y;
    }
}

void TAutoAmp::Stage(HDSP, DWORD, void *ABuffer, DWORD ALength, void *AUser)
{
    auto *self = static_cast<TAutoAmp *>(AUser);
    AUTOAMPSTUFF s;
    {
        std::shared_lock lock(self->FDataLock);
        s = *self->FStateData;
    }
    // Runs on the copy with no lock held. ALength is in bytes and the samples are read as 32-bit
    // floats.
    Process(s, static_cast<float *>(ABuffer), ALength / 4);
    std::unique_lock lock(self->FDataLock);
    // Just the running values go back; writing the whole struct would undo a preset that Update
    // stored during Process.
    self->FStateData->multiplier = s.multiplier;
    self->FStateData->high = s.high;
    self->FStateData->count = s.count;
    self->FStateData->quiet = s.quiet;
}

float TAutoAmp::PrescanGain(const QString &AFileName)
{
    if (IsVideoFile(AFileName))
        return 1.0f;
    QElapsedTimer t;
    t.start();
    float result = 1.0f;
    // Only the first 2 MiB are looked at: a copy of them is decoded, so a long or slow
    // file costs no more than a short one.
    QFile in(AFileName);
    const QString suffix = QFileInfo(AFileName).suffix();
    QTemporaryFile part(QDir::tempPath() + QStringLiteral("/vc_autoamp_XXXXXX") +
                        (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix));
    if (in.open(QIODevice::ReadOnly) && part.open()) {
        const QByteArray head = in.read(PrescanBytes);
        // BASS opens the copy by name, so the bytes must have left Qt's buffer first.
        if (!head.isEmpty() && part.write(head) == head.size() && part.flush()) {
            // Device 0 is BASS's "no sound" device; a decoding channel needs no real output.
            BASS_SetDevice(0);
            const DWORD chan = BASS_StreamCreateFile(FALSE, part.fileName().utf16(), 0, 0,
                                                     BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_UNICODE);
            if (chan) {
                const QWORD from = BASS_ChannelSeconds2Bytes(chan, 20.0);
                const QWORD len = BASS_ChannelGetLength(chan, BASS_POS_BYTE);
                // A part that decodes to 20 s or less keeps the gain of 1.0.
                if (len != QWORD(-1) && from < len && BASS_ChannelSetPosition(chan, from, BASS_POS_BYTE)) {
                    int64_t want = int64_t(BASS_ChannelSeconds2Bytes(chan, 10.0));
                    std::vector<float> buf(65536);
                    float peak = 0;
                    bool failed = false;
                    while (want > 0) {
                        const DWORD ask = DWORD(std::min<int64_t>(want, int64_t(buf.size() * 4)));
                        const DWORD got = BASS_ChannelGetData(chan, buf.data(), ask | BASS_DATA_FLOAT);
                        if (got == DWORD(-1) || got == 0) {
                            // Running out of data early is no failure: the peak found so far still
                            // counts. Other errors discard it.
                            failed = BASS_ErrorGetCode() != BASS_ERROR_ENDED && got == DWORD(-1);
                            break;
                        }
                        for (size_t i = 0; i < got / 4; ++i)
                            peak = std::max(peak, std::fabs(buf[i]));
                        want -= int64_t(got);
                    }
                    // A peak of 0.25 gives 4.0, and 0.05 would give 20 but is held at 14. Silence
                    // gives 1.0 instead of a division by zero.
                    if (!failed && std::isfinite(peak))
                        result = peak == 0 ? 1.0f : std::clamp(1.0f / peak, 0.1f, 14.0f);
                }
                BASS_StreamFree(chan);
            }
        }
    }
    qDebug().noquote() << QString::asprintf("AutoAmp prescan took %d ms", int(t.elapsed()));
    return result;
}
