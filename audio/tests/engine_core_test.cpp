// The engines' message thread, volume ramps, duration limits, the base contract, the
// DTMF generator and engine selection.
#include "audio/engine_cuesheet.h"
#include "audio/engine_msgthread.h"
#include "audio/engine_ramps.h"
#include "audio/engine_select.h"
#include "audio/funcs_bass.h"
#include "audio/video_engine.h"
#include "audio/engine_simple.h"
#include "core/audioexception.h"
#include "core/entrykinds.h"
#include "core/exception.h"
#include "platform/audiolib/audiolib_testing.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Everything queued so far has been handled on this (main) thread.
bool Pump()
{
    // Syncs go out before the wait, so a message that one of them queues is already counted when
    // the wait looks at the queue. Tests that pull audio call this before they look at a recorder.
    vc::audiolib::DeliverSyncs();
    return vctest::waitUntil([] { return EngineMsgThread()->Count() == 0; });
}

// A window that records what reaches it.
struct TRecorder
{
    // Got is declared before Wnd so that it exists before the window can call the handler. The
    // destructor body ends the window while Got is still alive. The handler holds this, so a
    // recorder must stay where it was built and not be copied.
    std::vector<TMessageItem> Got;
    uint64_t Wnd = AllocateEngineWindow(
        [this](uint32_t m, uint64_t w, int64_t l) { Got.push_back(TMessageItem{m, w, l, 0}); });
    ~TRecorder() { DeallocateEngineWindow(Wnd); }
};

// Fills each buffer with 1.0, so after a DSP has run, a pulled sample is the gain that was applied
// to it. The length is in bytes, four to a float. It returns the full length with no end flag, so
// the stream never runs out, however far a test reads.
DWORD OnesProc(HSTREAM, void *buffer, DWORD length, void *)
{
    float *b = static_cast<float *>(buffer);
    for (DWORD i = 0; i < length / 4; ++i)
        b[i] = 1.0f;
    return length;
}

HSTREAM Ones(DWORD freq = 44100, DWORD chans = 2)
{
    return BASS_StreamCreate(freq, chans, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &OnesProc, nullptr);
}

// Reads from a decoding stream, which renders on demand and runs its DSPs during this call. The
// size counts single floats over all channels, so 1000 from a stereo stream is 500 frames. An
// error gives an empty vector, which is why callers check the size before indexing.
std::vector<float> Pull(HSTREAM h, size_t samples)
{
    std::vector<float> v(samples);
    const DWORD got = BASS_ChannelGetData(h, v.data(), DWORD(samples * 4));
    v.resize(got == DWORD(-1) ? 0 : got / 4);
    return v;
}

BASS_CHANNELINFO Info(HSTREAM h)
{
    BASS_CHANNELINFO i{};
    BASS_ChannelGetInfo(h, &i);
    return i;
}

} // namespace

// ---- message thread -----------------------------------------------------------------

TEST(EngineMsgThread, DeliversInOrderFromAnyThreadAndDrains)
{
    TRecorder r;
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i)
            QueueEngineMessage(r.Wnd, WM_ENGINE_MIX, uint64_t(i), -i);
    });
    // The join comes before the pump: an empty queue proves nothing while the worker is still
    // adding to it.
    worker.join();
    ASSERT_TRUE(Pump());
    ASSERT_EQ(r.Got.size(), 2000u);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(r.Got[size_t(i)].WParam, uint64_t(i));
        EXPECT_EQ(r.Got[size_t(i)].LParam, -i);
    }
    EXPECT_FALSE(TPlaybackEngineBass::CheckQueuedEvents());
}

TEST(EngineMsgThread, MessageForAGoneWindowIsDropped)
{
    // The recorder lives on the heap so that its window can end mid-test while the number, copied
    // out first, is still used. A queued message is dropped silently and still leaves the count,
    // or the pump would time out; a direct send reports false.
    auto *r = new TRecorder;
    const uint64_t wnd = r->Wnd;
    delete r;
    QueueEngineMessage(wnd, WM_ENGINE_END, 0, 0);
    EXPECT_TRUE(Pump());
    EXPECT_FALSE(SendEngineMessage(wnd, WM_ENGINE_END, 0, 0));
}

// A sender on another thread that finds a window just before it ends either delivers or
// is told no; it never reaches the ended window's parts (the sanitizer run shows a miss).
TEST(EngineMsgThread, SendRacingAWindowsEndDeliversOrFails)
{
    // Zero means that there is no window to send to. The sender then skips the send but still
    // counts the turn, so sends counts loop turns and not deliveries.
    std::atomic<uint64_t> current{0};
    std::atomic<bool> stop{false};
    std::atomic<int> sends{0};
    std::thread sender([&] {
        while (!stop) {
            if (const uint64_t w = current.load())
                SendEngineMessage(w, WM_ENGINE_MIX, 0, 0, &stop);
            sends.fetch_add(1);
        }
    });
    int delivered = 0;
    for (int i = 0; i < 300; ++i) {
        const uint64_t wnd = AllocateEngineWindow([&](uint32_t, uint64_t, int64_t) { ++delivered; });
        current = wnd;
        // Two more turns are needed, not one. With before at 10, the turn that makes it 11 may
        // have read the previous window's number; the turn that makes it 12 began after current
        // was set, so it used this window.
        const int before = sends.load();
        // the sender has made at least one send while this window lived
        ASSERT_TRUE(vctest::waitUntil([&] { return sends.load() > before + 1; }, 60000));
        // The number stays in current while the window is ended, so the sender can be in the
        // middle of a send to it. Clearing current first would take away the race under test.
        DeallocateEngineWindow(wnd);
        // Qt holds back deferred deletes until control returns to an event loop, which does not
        // happen inside this loop. Asking for them by type runs them now, while the sender is
        // still active.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    current = 0;
    // The flag has to be set before the join, as it is the only thing that ends the sender's loop.
    stop = true;
    sender.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(delivered, 0);
}

TEST(EngineMsgThread, SendAfterTerminateIsIgnored)
{
    // This is a separate thread object, not the shared one, so terminating it leaves the other
    // tests alone. The late message must not be counted either, since nothing would be left to
    // bring the count back to zero.
    TMsgThread t;
    t.Start();
    t.Terminate();
    t.Send(1, WM_ENGINE_MIX, 0, 0);
    EXPECT_EQ(t.Count(), 0);
}

// ---- ramps -------------------------------------------------------------------------

TEST(EngineRamp, TwoSecondLinearFadeOutSpans176400SamplesAndReportsOnce)
{
    TRecorder r;
    const HSTREAM h = Ones();
    // The ramp attaches itself to the stream: no DSP is set here, yet the pulled samples carry its
    // gain.
    TSliderDSPData ramp(1.0, 2000, true, r.Wnd, h, Info(h), TCrossfadeCurveShape::csLine);
    // Frames() counts single samples over both channels: 2 s * 44100 * 2 = 176400. Sample indexes
    // into the pulled data can therefore be compared with it directly.
    EXPECT_EQ(ramp.Frames(), 176400);
    EXPECT_DOUBLE_EQ(ramp.Step(), -1.0 / 176400);
    ASSERT_TRUE(ramp.Active());
    std::vector<float> all;
    // Blocks of 1000 do not divide 176400, so the ramp ends inside a buffer, 400 samples in. The
    // extra 4096 samples show that the gain then stays at exactly zero.
    while (all.size() < 176400 + 4096) {
        const auto b = Pull(h, 1000);
        all.insert(all.end(), b.begin(), b.end());
    }
    EXPECT_FLOAT_EQ(all[0], 1.0f); // the first sample gets the start value exactly
    for (size_t k : {size_t(1), size_t(44100), size_t(88200), size_t(176399)})
        EXPECT_NEAR(all[k], 1.0 - double(k) / 176400, 1e-6) << k;
    for (size_t k = 176400; k < all.size(); ++k)
        ASSERT_EQ(all[k], 0.0f) << k;
    // The end notice travels through the message queue, so it can be checked only after a pump.
    // WParam carries the ramp's id, which tells the receiver which ramp has ended.
    ASSERT_TRUE(Pump());
    ASSERT_EQ(r.Got.size(), 1u);
    EXPECT_EQ(r.Got[0].Msg, WM_ENGINE_RAMPEND);
    EXPECT_EQ(r.Got[0].WParam, ramp.Id());
    EXPECT_TRUE(ramp.Done());
    // Later buffers bring no second notice.
    Pull(h, 8000);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(r.Got.size(), 1u);
    BASS_StreamFree(h);
}

TEST(EngineRamp, CurveShapesAtAQuarter)
{
    struct Case
    {
        TCrossfadeCurveShape Curve;
        bool Reverse;
        double Start;
        double AtQuarter;
    };
    // With q = 0.25, the line gives q, parabola down 1 - (1 - q)² = 0.4375 and parabola up q² =
    // 0.0625. A reversed ramp takes the same curve at 1 - q, so parabola down gives 1 - 0.25² =
    // 0.9375. The last case starts at 0.5 and covers only the remaining half, reaching 0.625 at a
    // quarter.
    const Case cases[] = {
        {TCrossfadeCurveShape::csLine, false, 0.0, 0.25},
        {TCrossfadeCurveShape::csParabolaDown, false, 0.0, 1.0 - 0.75 * 0.75},
        {TCrossfadeCurveShape::csParabolaUp, false, 0.0, 1.0 / 16},
        {TCrossfadeCurveShape::csLine, true, 1.0, 0.75},
        {TCrossfadeCurveShape::csParabolaDown, true, 1.0, 1.0 - 1.0 / 16},
        {TCrossfadeCurveShape::csParabolaUp, true, 1.0, 0.75 * 0.75},
        {TCrossfadeCurveShape::csLine, false, 0.5, 0.5 + 0.5 * 0.25},
    };
    for (const Case &c : cases) {
        const HSTREAM h = Ones();
        TSliderDSPData ramp(c.Start, 1000, c.Reverse, 0, h, Info(h), c.Curve);
        // One second is 88200 samples, so the quarter is index 22050. Reading two more samples
        // takes in that index and still ends on a whole stereo frame.
        const size_t quarter = size_t(ramp.Frames() / 4);
        const auto s = Pull(h, quarter + 2); // whole frames
        ASSERT_GT(s.size(), quarter);
        EXPECT_NEAR(s[quarter], c.AtQuarter, 1e-6) << int(c.Curve) << " reverse " << c.Reverse;
        BASS_StreamFree(h);
    }
}

// A ramp begun partway (a start inside a fade) gives, sample for sample, what the whole ramp
// gives from that sample on; begun past its end it is finished at once.
TEST(EngineRamp, BegunPartwayItGoesOnAsTheWholeRamp)
{
    const TCrossfadeCurveShape curves[] = {TCrossfadeCurveShape::csLine, TCrossfadeCurveShape::csParabolaDown,
                                           TCrossfadeCurveShape::csParabolaUp};
    for (const TCrossfadeCurveShape curve : curves) {
        for (const bool reverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << "curve " << int(curve) << " reverse " << reverse);
            const double start = reverse ? 1.0 : 0.0;
            const HSTREAM whole = Ones(), part = Ones();
            TSliderDSPData a(start, 1000, reverse, 0, whole, Info(whole), curve);
            // Dividing by 2 and multiplying back rounds down to an even count, so the partial ramp
            // starts on a left sample. Here 88200 * 3 / 10 = 26460, plus 2 is 26462.
            const int64_t skip = a.Frames() * 3 / 10 / 2 * 2 + 2; // whole frames
            TSliderDSPData b(start, 1000, reverse, 0, part, Info(part), curve, false, skip);
            const size_t rest = size_t(a.Frames() - skip) + 64;
            const auto all = Pull(whole, size_t(a.Frames()) + 64);
            const auto from = Pull(part, rest);
            ASSERT_GE(all.size(), size_t(skip) + rest);
            ASSERT_GE(from.size(), rest);
            // The comparison is exact, with no tolerance, so a ramp begun partway may not differ
            // even by rounding. The 64 samples past the end compare the settled level as well.
            EXPECT_EQ(std::vector<float>(all.begin() + skip, all.begin() + skip + int64_t(rest)),
                      std::vector<float>(from.begin(), from.begin() + int64_t(rest)));
            BASS_StreamFree(whole);
            BASS_StreamFree(part);
        }
    }
    const HSTREAM h = Ones();
    // 100 ms is 8820 samples, so an offset of 1000000 lies far past the end. The first sample must
    // already have the final gain, with no jump back to the start value.
    TSliderDSPData late(1.0, 100, true, 0, h, Info(h), TCrossfadeCurveShape::csLine, false, 1000000);
    const auto s = Pull(h, 64);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_TRUE(late.Done());
    BASS_StreamFree(h);
}

TEST(EngineRamp, ZeroLengthRampFinishesOnItsFirstBuffer)
{
    TRecorder r;
    const HSTREAM h = Ones();
    TSliderDSPData ramp(0.0, 0, false, r.Wnd, h, Info(h), TCrossfadeCurveShape::csLine);
    // A zero duration still counts as one sample, which keeps a step of one over the length
    // finite. The second pull below shows that the end is reported just once.
    EXPECT_EQ(ramp.Frames(), 1);
    Pull(h, 64);
    Pull(h, 64);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(r.Got.size(), 1u);
    EXPECT_DOUBLE_EQ(ramp.Value(), 1.0);
    BASS_StreamFree(h);
}

TEST(EngineRamp, InertWithoutAFormat)
{
    // A zeroed info has no sample rate and no channels, so no length in samples can be worked out
    // and the ramp stays inactive.
    BASS_CHANNELINFO none{};
    TSliderDSPData ramp(1.0, 100, true, 0, 1234, none, TCrossfadeCurveShape::csLine);
    EXPECT_FALSE(ramp.Active());
}

// ---- duration limit ----------------------------------------------------------------

TEST(EngineDurationLimit, SharedByTheItemsOfOneEvent)
{
    TRecorder r;
    const int32_t event = 4711;
    RegisterDurationEvent(event);
    // Totals are kept per event outside the limit objects, so they are cleared before counting
    // starts.
    ResetDurationTotals();
    // At 1000 Hz mono, a pull of 1000 samples is exactly one second, so the loop counts below read
    // as seconds.
    const HSTREAM first = Ones(1000, 1), second = Ones(1000, 1);
    TDurationLimitData d1(60, event, r.Wnd), d2(60, event, r.Wnd);
    // The stream keeps a bare pointer to d1, so d1 must outlive it. Both streams are freed at the
    // end of the test, before the limit objects leave scope.
    BASS_ChannelSetDSP(first, &DurationLimitDSP, &d1, 0);
    BASS_ChannelSetDSP(second, &DurationLimitDSP, &d2, 0);
    for (int s = 0; s < 40; ++s)
        Pull(first, 1000);
    ASSERT_TRUE(Pump());
    EXPECT_TRUE(r.Got.empty());
    EXPECT_NEAR(GetDurationTotal(event), 40.0, 1e-9);
    int secondsOfSecond = 0;
    // Pumping after each second ties the notice to the buffer that caused it. The cap of 40 ends
    // the loop if no notice comes.
    while (r.Got.empty() && secondsOfSecond < 40) {
        Pull(second, 1000);
        ++secondsOfSecond;
        ASSERT_TRUE(Pump());
    }
    ASSERT_EQ(r.Got.size(), 1u);
    EXPECT_EQ(r.Got[0].Msg, WM_ENGINE_DURATIONLIMIT);
    // 40 + 20 is not over 60; the buffer that passes it is the 21st second.
    EXPECT_EQ(secondsOfSecond, 21);
    EXPECT_EQ(GetDurationTotal(event), 0.0); // counting starts again
    for (int s = 0; s < 10; ++s)
        Pull(second, 1000);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(r.Got.size(), 1u);
    BASS_StreamFree(first);
    BASS_StreamFree(second);
}

// ---- base contract -------------------------------------------------------------------

namespace {
// A real engine over a generated silent source of a set length.
class TSilentEngine : public TPlaybackEngineBass
{
public:
    TSilentEngine(int32_t ALen) : TPlaybackEngineBass(QStringLiteral("silence"), 0), FLen(ALen) {}

protected:
    // The source never ends and so has no length of its own; the length given to the constructor
    // is reported instead. The mark arithmetic can then be tested without audio of that length.
    void CreateStream() override
    {
        FStream = BASS_StreamCreate(8000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &OnesProc, nullptr);
        FLength = FLen;
    }
    int32_t FLen;
};
} // namespace

TEST(EngineBase, TimeMarksAndMixPosition)
{
    TSilentEngine e(200000);
    e.InitPlayback();
    e.SetTimeMark(TTimeMarkType::tmLen, 180000);
    e.SetTimeMark(TTimeMarkType::tmCueOut, 175000);
    // This mark is derived, 180000 - 175000 = 5000, which is why assigning to it below throws.
    EXPECT_EQ(e.GetTimeMark(TTimeMarkType::tmEndSilence), 5000);
    EXPECT_EQ(e.GetPlaybackEndPos(), 175000);
    try {
        e.SetTimeMark(TTimeMarkType::tmEndSilence, 1);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &ex) {
        EXPECT_EQ(ex.Message(), QStringLiteral("Assign to a read only property (tmEndSilence)"));
    }
    // The mix mark counts back from the stream's full length, not from tmLen or the cue-out:
    // 200000 - 8000 = 192000. A mark longer than the stream is not clamped: 200000 - 250000 =
    // -50000.
    e.SetTimeMark(TTimeMarkType::tmMix, 8000);
    EXPECT_EQ(e.GetPlaybackMixPos(), 192000);
    e.SetTimeMark(TTimeMarkType::tmMix, 250000);
    EXPECT_EQ(e.GetPlaybackMixPos(), -50000);
    EXPECT_EQ(e.GetKind(), TPlayerKind::pkDefault);
    EXPECT_EQ(e.GetVolume(), -1.0);
}

TEST(EngineBase, ItemChangesOnlyOnSimpleStreams)
{
    TSilentEngine e(1000);
    auto item = std::shared_ptr<TPlaylistItem>(); // an item is not needed to show the rule
    try {
        e.SetItem(item);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &ex) {
        EXPECT_EQ(ex.Message(), QStringLiteral("Attempt to change item for regular engine."));
    }
    // On a simple stream the item may be replaced, even by null. The item id is held separately,
    // so clearing the item leaves 17 in place.
    e.SetIsSimpleStream(true);
    e.SetItemId(17);
    e.SetItem(nullptr);
    EXPECT_EQ(e.Item(), nullptr);
    EXPECT_EQ(e.ItemId(), 17);
}

TEST(EngineBase, FailedOpenSetsErrorCodeAndEnds)
{
    struct THost : TPlaybackEngineHost
    {
        int Changes = 0;
        void OnPlaybackStateChange(TPlaybackEngine *) override { ++Changes; }
    } host;
    TPlaybackEngineFile e(QStringLiteral("/nonexistent/dir/missing.wav"), 0);
    // The host is set before the engine is initialised, so it hears of the failure. A failed open
    // does not throw: it stores the error code, moves to psEnd and notifies the host once. Only
    // the later Play() throws.
    e.SetPlayback(&host);
    e.InitPlayback();
    EXPECT_EQ(e.ErrorCode(), uint32_t(BASS_ERROR_FILEOPEN));
    EXPECT_EQ(e.PlaybackState(), TPlaybackState::psEnd);
    EXPECT_EQ(host.Changes, 1);
    EXPECT_THROW(e.Play(), EAudioException);
}

TEST(EngineBase, PreampSampleMultiplier)
{
    TPreampValues p;
    EXPECT_DOUBLE_EQ(p.GetSampleMultiplier(), 1.0);
    EXPECT_EQ(p.GetLevelStr(), QStringLiteral("G0/M0/F0/R0/T0/S0/g0/V100"));
    // A gain of -31 is full silence, exactly 0, where the decibel formula would still give about
    // 0.028.
    p.SetByIndex(TPreampValues::piGain, -31);
    EXPECT_EQ(p.GetSampleMultiplier(), 0.0);
    p.SetByIndex(TPreampValues::piGain, 80);
    // The multiplier is 10^(50 / 20), about 316, so a gain of 80 has the effect of 50 dB;
    // unlimited it would be 10^4.
    EXPECT_NEAR(p.GetSampleMultiplier(), std::pow(10.0, 2.5), 1e-9);
    // Gain goes back to 0 first, so the volume alone decides the result: 50 percent is a factor of
    // 0.5. Mute then overrides both.
    p.SetByIndex(TPreampValues::piGain, 0);
    p.SetByIndex(TPreampValues::piVolume, 50);
    EXPECT_DOUBLE_EQ(p.GetSampleMultiplier(), 0.5);
    p.SetMute(true);
    EXPECT_EQ(p.GetSampleMultiplier(), 0.0);
}

// ---- DTMF ----------------------------------------------------------------------------

namespace {

std::vector<int16_t> RenderDTMF(const QString &AKeys)
{
    const HSTREAM h = vc::CreateDTMFStream(AKeys, BASS_STREAM_DECODE);
    std::vector<int16_t> out;
    std::vector<int16_t> buf(4096);
    for (;;) {
        const DWORD got = BASS_ChannelGetData(h, buf.data(), DWORD(buf.size() * 2));
        if (got == DWORD(-1) || got == 0)
            break;
        out.insert(out.end(), buf.begin(), buf.begin() + got / 2);
    }
    BASS_StreamFree(h);
    return out;
}

// Goertzel filter: the squared strength of one frequency in n samples at 44100 Hz, not normalised.
// A sine of amplitude A that fits the block gives about (A * n / 2)².
double Goertzel(const int16_t *s, int n, double freq)
{
    const double w = 2 * M_PI * freq / 44100.0, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// Decodes one 160 ms key slot: its tone pair, or ' ' when it is silent.
char DecodeSlot(const int16_t *slot)
{
    const int rows[4] = {697, 770, 852, 941}, cols[4] = {1209, 1336, 1477, 1633};
    const char *keys[4] = {"123A", "456B", "789C", "*0#D"};
    // the 80 ms at full level
    const int16_t *s = slot + 882;
    const int n = 3528;
    double energy = 0;
    for (int i = 0; i < n; ++i)
        energy += double(s[i]) * s[i];
    // Silence is tested first because with no energy every tone ties at zero, and the slot would
    // come out as '?'.
    if (energy == 0.0)
        return ' ';
    int r = 0, c = 0;
    for (int i = 1; i < 4; ++i) {
        if (Goertzel(s, n, rows[i]) > Goertzel(s, n, rows[r]))
            r = i;
        if (Goertzel(s, n, cols[i]) > Goertzel(s, n, cols[c]))
            c = i;
    }
    // The chosen pair carries nearly all the energy.
    const double pair = (Goertzel(s, n, rows[r]) + Goertzel(s, n, cols[c])) * 2.0 / n;
    return pair > 0.9 * energy ? keys[r][c] : '?';
}

// The caller must supply at least nSlots * 7056 samples, as the size is not checked here.
QString Decode(const std::vector<int16_t> &pcm, int nSlots)
{
    QString out;
    for (int k = 0; k < nSlots; ++k)
        out += QLatin1Char(DecodeSlot(pcm.data() + size_t(k) * 7056));
    return out;
}

} // namespace

TEST(EngineDTMF, KeysDecodeBackAndLengthsHold)
{
    struct Case
    {
        const char *Entry;
        const char *Heard; // one character per 160 ms slot; ' ' silent
    };
    // Each sequence ends with one silent slot, lower-case letters sound as their capitals, and an
    // x takes up a silent slot of its own.
    const Case cases[] = {{"dtmf=123", "123 "}, {"dtmf=1a", "1A "}, {"dtmf=1x2", "1 2 "}, {"dtmf=*0#D", "*0#D "}};
    for (const Case &c : cases) {
        const QString keys = GetDTMFSequence(QString::fromLatin1(c.Entry));
        const auto pcm = RenderDTMF(keys);
        const int nSlots = int(std::strlen(c.Heard));
        ASSERT_EQ(pcm.size(), size_t(nSlots) * 7056) << c.Entry; // 160 ms a key, exactly
        EXPECT_EQ(Decode(pcm, nSlots), QString::fromLatin1(c.Heard)) << c.Entry;
    }
    TPlaybackEngineDTMF e(QStringLiteral("dtmf=123"), 0);
    e.InitPlayback();
    // The reported length is 3 * 160 + 200 = 680 ms, a little more than the 640 ms of rendered
    // sound.
    EXPECT_EQ(e.GetPlaybackLen(), 680);
}

TEST(EngineDTMF, LongSequencesAreBoundedInLengthAndBuffer)
{
    const QString keys(200, QLatin1Char('5'));
    TPlaybackEngineDTMF e(QStringLiteral("dtmf=") + keys, 0);
    e.InitPlayback();
    EXPECT_EQ(e.GetPlaybackLen(), 160 * 128 + 200);
    // The raw keys go straight to the stream, past the engine, so the limit is shown to hold there
    // too: 128 of the 200 keys sound, followed by one silent slot.
    const auto pcm = RenderDTMF(keys);
    EXPECT_EQ(pcm.size(), size_t(129) * 7056);
    EXPECT_EQ(Decode(pcm, 129), QString(128, QLatin1Char('5')) + QLatin1Char(' '));
}

// ---- pause entries and selection -----------------------------------------------------

TEST(EngineSelect, PauseLengthsAndCueSheets)
{
    // With '#' the number is in seconds, without it in minutes: "#30" gives 30000 ms and "2" gives
    // 120000 ms.
    TPlaybackEnginePause a(QStringLiteral("pause #30"), 0), b(QStringLiteral("pause 2"), 0);
    a.InitPlayback();
    b.InitPlayback();
    EXPECT_EQ(a.GetPlaybackLen(), 30000);
    EXPECT_EQ(b.GetPlaybackLen(), 120000);

    QTemporaryDir dir;
    const QString track = dir.filePath(QStringLiteral("album.flac"));
    // The name is derived from the track's path alone; the sheet does not exist yet at this point.
    EXPECT_EQ(GetCueSheetFileName(track), dir.filePath(QStringLiteral("album.cue")));
    EXPECT_FALSE(HasCueSheet(track));
    ASSERT_TRUE(vctest::writeFile(dir.filePath(QStringLiteral("album.cue")), "FILE x"));
    EXPECT_TRUE(HasCueSheet(track));
    // A FIFO named like a cue sheet would block the reader: not a cue sheet.
    const QString piped = dir.filePath(QStringLiteral("x.flac"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("x.cue"))).constData(), 0600), 0);
    EXPECT_FALSE(HasCueSheet(piped));
    TPlaybackEngineClass chosen = nullptr;
    SelectPlaybackEngine(piped, chosen);
    EXPECT_NE(chosen, &TPlaybackEngineCue::Class);

    // cls starts out as the file engine because a false result leaves the caller's choice
    // untouched. Engine classes are compared by the address of their Class object.
    TPlaybackEngineClass cls = &TPlaybackEngineFile::Class;
    EXPECT_FALSE(SelectPlaybackEngine(QStringLiteral("/music/a.mp3"), cls));
    EXPECT_EQ(cls, &TPlaybackEngineFile::Class);
    // Video files go to the video engine when libVLC is there; otherwise the file engine
    // plays their sound and the choice still counts as made.
    EXPECT_TRUE(SelectPlaybackEngine(QStringLiteral("/video/clip.mp4"), cls));
    EXPECT_EQ(cls, IsLibVLCAvailable() ? &TPlaybackEngineVideoVLC::Class : &TPlaybackEngineFile::Class);
    // Create hands over a new engine that the caller owns, hence the unique_ptr.
    std::unique_ptr<TPlaybackEngine> made(TPlaybackEngineDTMF::Class.Create(QStringLiteral("dtmf=1"), 0));
    EXPECT_NE(dynamic_cast<TPlaybackEngineDTMF *>(made.get()), nullptr);
}
