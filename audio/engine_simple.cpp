/*
 * Gives each engine its BASS decoding stream in FStream and the length in milliseconds in FLength;
 * when creation fails, FStream stays 0. The file engine can adopt a stream handed in beforehand,
 * and it follows later length corrections: a sync callback queues a message from the decoding
 * thread and the engine window's handler does the work. Custom-seek engines leave the audio where
 * it is and shift the reported position by FPosAdjust. The tone generator keeps its progress in a
 * heap object that is freed together with its stream.
 */
#include "audio/engine_simple.h"

#include "core/entrykinds.h"
#include "platform/audiolib/audiolib_handover.h"

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace {
template <class T> TPlaybackEngine *MakeEngine(const QString &AFN, uint32_t AMixer)
{
    return new T(AFN, AMixer);
}

DWORD ZeroProc(HSTREAM, void *buffer, DWORD length, void *)
{
    // Zero bytes are silence in the 16-bit format used here, and returning the full length means
    // the stream never ends by itself.
    std::memset(buffer, 0, length);
    return length;
}
} // namespace

const TPlaybackEngineClassRec TPlaybackEngineFile::Class{"TPlaybackEngineFile", &MakeEngine<TPlaybackEngineFile>};
const TPlaybackEngineClassRec TPlaybackEnginePause::Class{"TPlaybackEnginePause", &MakeEngine<TPlaybackEnginePause>};
const TPlaybackEngineClassRec TPlaybackEngineDTMF::Class{"TPlaybackEngineDTMF", &MakeEngine<TPlaybackEngineDTMF>};

// ---- file ------------------------------------------------------------------------------
namespace {
int32_t LengthMs(HSTREAM AStream)
{
    // A length the library cannot tell becomes 0. In 44100 Hz stereo float, 882000 bytes are 2.5 s
    // and give 2500; fractions of a millisecond are cut off.
    const QWORD len = BASS_ChannelGetLength(AStream, BASS_POS_BYTE);
    return len == QWORD(-1) ? 0 : int32_t(BASS_ChannelBytes2Seconds(AStream, len) * 1000.0);
}

constexpr uint32_t WM_FILE_LENGTH = 1;

void LengthSyncProc(HSYNC, DWORD, DWORD, void *user)
{
    // Runs on the decoding thread, so it touches no engine field; user carries the window handle,
    // not the engine.
    QueueEngineMessage(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(user)), WM_FILE_LENGTH, 0, 0);
}
} // namespace

TPlaybackEngineFile::~TPlaybackEngineFile()
{
    // Still set only when a stream was accepted and CreateStream never ran to claim it.
    if (FScanStream)
        BASS_StreamFree(FScanStream);
    // The window's handler captures this, so the window must not outlive the engine.
    if (FLengthWnd)
        DeallocateEngineWindow(FLengthWnd);
}

// On true the engine owns the stream and frees it if it is never used; on false it remains the
// caller's. A second stream is refused so that no handle already held gets overwritten.
bool TPlaybackEngineFile::TakeScanStream(uint32_t AStream)
{
    if (!AStream || FStream || FScanStream)
        return false;
    FScanStream = AStream;
    return true;
}

void TPlaybackEngineFile::CreateStream()
{
    const DWORD flags = BASS_UNICODE | BASS_ASYNCFILE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | ExtraStreamFlags.load();
    // Emptied before use, so the destructor cannot free a handle that became FStream or was
    // already freed below.
    const HSTREAM scanned = std::exchange(FScanStream, 0);
    // A scan that asked for an exact length has one; the file is opened again when the
    // stream cannot be the one an open gives.
    if (scanned && vc::audiolib::TakeOverFileStream(scanned, flags))
        FStream = scanned;
    else {
        if (scanned)
            BASS_StreamFree(scanned);
        FStream = BASS_StreamCreateFile(FALSE, FFN.utf16(), 0, 0, flags);
    }
    if (!FStream)
        return;
    FLength = LengthMs(FStream);
    // Told on the decoding thread the moment the decoder finds the end, so that
    // marks near the end are still ahead when they move.
    if (!FLengthWnd)
        FLengthWnd = AllocateEngineWindow([this](uint32_t AMsg, uint64_t, int64_t) {
            if (AMsg == WM_FILE_LENGTH)
                ProcessLengthChange();
        });
    BASS_ChannelSetSync(FStream, BASS_SYNC_LENGTH | BASS_SYNC_MIXTIME, 0, &LengthSyncProc,
                        reinterpret_cast<void *>(static_cast<uintptr_t>(FLengthWnd)));
}

// Arrives through the message queue some time after the sync fired, so the stream may be gone or
// playback over by then.
void TPlaybackEngineFile::ProcessLengthChange()
{
    // FStream may be the tempo stream by now: its length counts in the file's time.
    if (!FStream || FPlaybackState == TPlaybackState::psEnd)
        return;
    const int32_t len = LengthMs(FStream);
    // 0 means the library knows no length; the old value and its syncs then stay.
    if (len <= 0 || len == FLength)
        return;
    EngineDebugLog(QStringLiteral("Length corrected from %1 to %2 ms").arg(FLength).arg(len));
    // Must change before UpdateSyncPoints, which places the marks anew. If 180000 was estimated
    // and 178500 found, a point 5000 before the end moves from 175000 to 173500.
    FLength = len;
    UpdateSyncPoints();
    if (FPlaybackState == TPlaybackState::psPlay || FPlaybackState == TPlaybackState::psPause)
        ProcessTimeMarks();
}

// ---- custom seek -----------------------------------------------------------------------
int32_t TPlaybackEngineBassCustomSeek::GetPlaybackPos()
{
    return int32_t(TPlaybackEngineBass::GetPlaybackPos() + FPosAdjust);
}

int64_t TPlaybackEngineBassCustomSeek::GetPosAdjust()
{
    return FPosAdjust;
}

void TPlaybackEngineBassCustomSeek::SetPlaybackPos(int32_t Value)
{
    // GetPlaybackPos adds the offset, so it is cleared first to read the plain stream position.
    // With the stream at 4000 and Value 10000 the offset becomes 6000, and the position reads
    // 10000 from then on.
    FPosAdjust = 0;
    FPosAdjust = Value - GetPlaybackPos();
    UpdateSyncPoints();
    if (FPlaybackState == TPlaybackState::psPlay || FPlaybackState == TPlaybackState::psPause)
        ProcessTimeMarks();
}

// ---- pause -----------------------------------------------------------------------------
void TPlaybackEnginePause::CreateStream()
{
    // Endless silence: the cue-out the controller sets ends it.
    FStream = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE, &ZeroProc, nullptr);
    if (FStream)
        FLength = GetPauseDuration(FFN);
}

// ---- DTMF ------------------------------------------------------------------------------
namespace {

// Everything that must survive between callbacks, because a requested block can end in the middle
// of a tone. Low and High are in Hz, the phases in radians.
struct TDTMFState
{
    int Low = 0, High = 0;
    double PhaseLow = 0, PhaseHigh = 0;
    int32_t KeyIndex = 0;
    int64_t Counter = 0; // bytes in the current envelope phase
    int32_t Phase = 0;   // 0 attack, 2 sustain, 1 release, 3 gap
    std::array<char, TPlaybackEngineDTMF::MaxKeys + 1> Keys{};
    int32_t Length = 0;  // keys stored, at most MaxKeys
    uint32_t Bytes80ms = 0;
};

constexpr double kTwoPi = 2.0 * M_PI;

DWORD DTMFProc(HSTREAM, void *buffer, DWORD length, void *user)
{
    auto *st = static_cast<TDTMFState *>(user);
    auto *out = static_cast<int16_t *>(buffer);
    const DWORD samples = length / 2;
    // At 44100 Hz mono 16-bit, Bytes80ms is 7056, so q is 1764 bytes or 882 samples.
    const int64_t q = st->Bytes80ms / 4; // 20 ms
    for (DWORD i = 0; i < samples; ++i) {
        // Two keys use indexes 0 and 1, index 2 is the silent one, and index 3 ends the stream.
        // The end is tested before Keys is read, since with MaxKeys keys that index lies outside
        // the array.
        if (st->Phase == 0 && st->Counter == 0) {
            // A new key begins (the key after the last one is the terminator: silence).
            if (st->KeyIndex > st->Length)
                return DWORD(i * 2) | BASS_STREAMPROC_END;
            vc::DTMFKeyFrequencies(st->Keys[size_t(st->KeyIndex)], st->Low, st->High);
            // Phases start at 0 with every key: a silent key stays at 0 instead of holding
            // the level the gap's phases left (a DC step).
            st->PhaseLow = st->PhaseHigh = 0;
        }
        // Wrapping at a full turn keeps the phase small, so precision does not fade over a long
        // tone.
        st->PhaseLow = std::fmod(st->PhaseLow + st->Low * kTwoPi / 44100.0, kTwoPi);
        st->PhaseHigh = std::fmod(st->PhaseHigh + st->High * kTwoPi / 44100.0, kTwoPi);
        // Each tone peaks at 12000, so the sum stays within 24000 and fits 16 bits.
        double sample = std::trunc(std::sin(st->PhaseLow) * 12000.0) + std::trunc(std::sin(st->PhaseHigh) * 12000.0);
        st->Counter += 2;
        double factor = 0;
        switch (st->Phase) {
        case 0: // attack
            // Counter was already advanced, so the ramp ends on exactly 1.0 and sustain joins
            // without a step.
            factor = double(st->Counter) / double(q);
            if (st->Counter >= q) {
                st->Counter = 0;
                st->Phase = 2;
            }
            break;
        case 2: // sustain
            factor = 1.0;
            if (st->Counter >= int64_t(st->Bytes80ms)) {
                st->Counter = 0;
                st->Phase = 1;
            }
            break;
        case 1: // release
            factor = 1.0 - double(st->Counter) / double(q);
            if (st->Counter >= q) {
                st->Counter = 0;
                st->Phase = 3;
                // Moves on at the end of the release; the new key's frequencies are read only
                // after the gap, when phase 0 starts.
                ++st->KeyIndex;
                st->PhaseLow = st->PhaseHigh = 0;
            }
            break;
        default: // gap
            factor = 0;
            if (st->Counter >= int64_t(st->Bytes80ms / 2)) {
                st->Counter = 0;
                st->Phase = 0;
            }
            break;
        }
        out[i] = int16_t(std::trunc(sample * factor));
    }
    return length;
}

void FreeDTMFState(HSYNC, DWORD, DWORD, void *user)
{
    delete static_cast<TDTMFState *>(user);
}

} // namespace

// Row and column of the keypad pick the pair: '5' is row 1, column 1, giving 770 and 1336.
// Lower-case letters do not match and sound as a silent key of normal duration.
void vc::DTMFKeyFrequencies(char AKey, int &ALow, int &AHigh)
{
    static const char *rows[4] = {"123A", "456B", "789C", "*0#D"};
    static const int low[4] = {697, 770, 852, 941};
    static const int high[4] = {1209, 1336, 1477, 1633};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (AKey != 0 && rows[r][c] == AKey) {
                ALow = low[r];
                AHigh = high[c];
                return;
            }
    ALow = 0;
    AHigh = 0;
}

// DTMFProc writes 16-bit samples, so AFlags must not ask for another sample format.
HSTREAM vc::CreateDTMFStream(const QString &AKeys, DWORD AFlags)
{
    auto *st = new TDTMFState;
    const QByteArray keys = AKeys.toLatin1();
    st->Length = int32_t(std::min<qsizetype>(keys.size(), TPlaybackEngineDTMF::MaxKeys));
    std::memcpy(st->Keys.data(), keys.constData(), size_t(st->Length));
    st->Keys[size_t(st->Length)] = 0;
    const HSTREAM h = BASS_StreamCreate(44100, 1, AFlags, &DTMFProc, st);
    if (!h) {
        // Without a stream there is no free sync to release the state.
        delete st;
        return 0;
    }
    // Needs the stream handle to convert, and must be set before data is first pulled, as DTMFProc
    // takes its envelope lengths from it.
    st->Bytes80ms = uint32_t(BASS_ChannelSeconds2Bytes(h, 0.08));
    // MIXTIME: the state goes the moment the stream is freed, on the freeing thread.
    BASS_ChannelSetSync(h, BASS_SYNC_FREE | BASS_SYNC_MIXTIME, 0, &FreeDTMFState, st);
    return h;
}

void TPlaybackEngineDTMF::CreateStream()
{
    const QString keys = GetDTMFSequence(FFN);
    FStream = vc::CreateDTMFStream(keys, BASS_STREAM_DECODE);
    // Three keys give 160 * 3 + 200 = 680 ms. Keys beyond MaxKeys are not counted because the
    // generator drops them.
    if (FStream)
        FLength = 160 * int32_t(std::min<qsizetype>(keys.size(), MaxKeys)) + 200;
}
