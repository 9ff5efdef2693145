/*
 * Moves float audio between a PortAudio device and a ring, and manages the life of the stream that
 * does it. Opening checks the request, takes a PaHost reference and builds the shared state whose
 * address the callbacks receive. From then on the control side and the device thread talk through
 * that state: flags ask the callback to pause or end, and counters report back. Most streams are
 * started and aborted on demand, while JACK streams run from open to close and are only paused.
 * Closing ends the callbacks before the state is freed.
 */
#include "platform/audiolib/pa_stream.h"

#include <portaudio.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace vc {

namespace {

constexpr unsigned long kOutputXrunFlags = paOutputUnderflow | paOutputOverflow;
constexpr unsigned long kInputXrunFlags = paInputUnderflow | paInputOverflow;

// Chunk for channel-mapped copies, on the stack of the callback.
constexpr std::size_t kChunkSamples = 1024;

void bump(std::atomic<std::uint64_t> &counter, std::uint64_t by = 1) noexcept
{
    // Relaxed order is enough because the counters are plain statistics; no other data is
    // published through them.
    counter.fetch_add(by, std::memory_order_relaxed);
}

// inCallback is set before paused is read, and stop() sets paused before it
// reads inCallback: one of the two always sees the other (sequentially consistent).
int outputCallback(const void *, void *output, unsigned long frames,
                   const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags flags, void *user)
{
    auto &s = *static_cast<PaStreamState *>(user);
    s.inCallback.store(true);
    if (s.paused.load())
        std::memset(output, 0, frames * static_cast<std::size_t>(s.deviceChannels) * sizeof(float));
    else
        paRenderOutput(s, static_cast<float *>(output), frames, flags);
    s.inCallback.store(false, std::memory_order_release);
    return paContinue;
}

int inputCallback(const void *input, void *, unsigned long frames,
                  const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags flags, void *user)
{
    auto &s = *static_cast<PaStreamState *>(user);
    s.inCallback.store(true);
    int result = paContinue;
    // Set by the recording consumer when its handler returns false. An ordinary stream then
    // completes and finishedCallback runs; a held-open one keeps running but drops its input.
    if (s.endRequested.load(std::memory_order_acquire))
        result = s.holdOpen ? paContinue : paComplete;
    else if (!s.paused.load())
        paCaptureInput(s, static_cast<const float *>(input), frames, flags);
    s.inCallback.store(false, std::memory_order_release);
    return result;
}

// PortAudio calls this when the stream ends, from its own thread or from
// the one that stops the stream.
void finishedCallback(void *user)
{
    auto &s = *static_cast<PaStreamState *>(user);
    if (!s.stopping.load(std::memory_order_acquire) && !s.endRequested.load(std::memory_order_acquire))
        s.lost.store(true, std::memory_order_release);
    // Stored after lost, so a thread that sees finished also sees whether that end was a loss.
    s.finished.store(true, std::memory_order_release);
}

PaStatus statusOf(PaError err)
{
    switch (err) {
    case paNoError: return PaStatus::Ok;
    case paInvalidChannelCount:
    case paInvalidSampleRate:
    case paSampleFormatNotSupported:
    case paIncompatibleHostApiSpecificStreamInfo:
        return PaStatus::Format;
    case paInvalidDevice:
        return PaStatus::NoDevice;
    case paNotInitialized:
        return PaStatus::NotInitialised;
    default:
        return PaStatus::DeviceFailed;
    }
}

} // namespace

void paRenderOutput(PaStreamState &s, float *out, unsigned long frames, unsigned long statusFlags) noexcept
{
    bump(s.callbacks);
    if (statusFlags & kOutputXrunFlags)
        bump(s.xruns);

    // A restart asked for by the producer: drop what it wrote before asking.
    const std::uint64_t mark = s.flushMark.load(std::memory_order_acquire);
    // Both values count samples since the ring was made. With a mark of 5000 and 4200 already
    // read, 800 samples are dropped; once reading has passed the mark nothing happens, so the mark
    // need not be cleared.
    const std::uint64_t done = s.ring.totalRead();
    if (mark > done)
        s.ring.discard(static_cast<std::size_t>(mark - done));

    const std::size_t ch = static_cast<std::size_t>(s.channels);
    // Rounded down to whole frames: 1001 samples of stereo give 500 frames, and the odd sample
    // stays in the ring until its partner arrives.
    const std::size_t have = std::min<std::size_t>(frames, s.ring.readAvailable() / ch);
    if (!s.mapped) {
        s.ring.read(out, have * ch);
        std::memset(out + have * ch, 0, (frames - have) * ch * sizeof(float));
    } else {
        const std::size_t dch = static_cast<std::size_t>(s.deviceChannels);
        // Clearing the whole buffer first silences both the device channels that no ring channel
        // maps to and the frames the ring cannot supply.
        std::memset(out, 0, frames * dch * sizeof(float));
        float chunk[kChunkSamples];
        // For 6 channels this is 170 frames, or 1020 samples, per pass, so a frame is never split
        // between two chunks.
        const std::size_t perChunk = std::max<std::size_t>(1, kChunkSamples / ch);
        float *dst = out;
        for (std::size_t left = have; left > 0;) {
            const std::size_t n = std::min(left, perChunk);
            s.ring.read(chunk, n * ch);
            for (std::size_t f = 0; f < n; ++f, dst += dch)
                for (std::size_t c = 0; c < ch; ++c)
                    dst[s.map[c]] = chunk[f * ch + c];
            left -= n;
        }
    }
    if (have < frames) {
        bump(s.shortCalls);
        bump(s.shortFrames, frames - have);
    }
    bump(s.frames, frames);
}

void paCaptureInput(PaStreamState &s, const float *in, unsigned long frames, unsigned long statusFlags) noexcept
{
    bump(s.callbacks);
    if (statusFlags & kInputXrunFlags)
        bump(s.xruns);

    const std::size_t ch = static_cast<std::size_t>(s.channels);
    // When space runs short, the start of this buffer is kept and its end is dropped. With 512
    // frames arriving and room for 300, 212 are counted as lost; audio already in the ring is not
    // overwritten.
    const std::size_t fit = std::min<std::size_t>(frames, s.ring.writeAvailable() / ch);
    // Silence takes the place of missing input, so the recording keeps its length in time.
    if (!in) {
        s.ring.writeSilence(fit * ch);
    } else if (!s.mapped) {
        s.ring.write(in, fit * ch);
    } else {
        const std::size_t dch = static_cast<std::size_t>(s.deviceChannels);
        float chunk[kChunkSamples];
        const std::size_t perChunk = std::max<std::size_t>(1, kChunkSamples / ch);
        const float *src = in;
        for (std::size_t left = fit; left > 0;) {
            const std::size_t n = std::min(left, perChunk);
            for (std::size_t f = 0; f < n; ++f, src += dch)
                for (std::size_t c = 0; c < ch; ++c)
                    chunk[f * ch + c] = src[s.map[c]];
            s.ring.write(chunk, n * ch);
            left -= n;
        }
    }
    if (fit < frames) {
        bump(s.shortCalls);
        bump(s.shortFrames, frames - fit);
    }
    bump(s.frames, frames);
    // Only the change from false to true posts, so the semaphore does not count up with each
    // callback while the consumer is busy. The samples are already published by now, so a woken
    // consumer can read them.
    if (s.wakeEnabled && !s.wakePending.exchange(true, std::memory_order_acq_rel))
        sem_post(&s.wake);
}

PaStreamBase::~PaStreamBase()
{
    closeStream();
}

bool PaStreamBase::isRunning() const noexcept
{
    // The last test is for held-open streams: they go on running after an end request, so finished
    // alone would not show that delivery is over.
    return m_stream && m_started && !m_state->finished.load(std::memory_order_acquire)
        && !m_state->lost.load(std::memory_order_acquire)
        && !(m_state->holdOpen && m_state->endRequested.load(std::memory_order_acquire));
}

bool PaStreamBase::poll()
{
    if (!m_stream)
        return false;
    // A held-open stream should be active even while paused, so it is checked in any case. Another
    // stream is checked only when started and with no end under way, as being inactive is
    // otherwise expected.
    const bool paRunning = m_state->holdOpen
        || (m_started && !m_state->stopping.load(std::memory_order_acquire)
            && !m_state->endRequested.load(std::memory_order_acquire));
    // No lock: the stream is open (the caller owns it) and PortAudio only
    // reads the stream's own state here, so an update thread may poll.
    if (paRunning) {
        if (Pa_IsStreamActive(m_stream) != 1)
            m_state->lost.store(true, std::memory_order_release);
    }
    return lost();
}

// Arguments are checked before PortAudio is touched. Once the PaHost reference is taken, each
// failure goes through fail(), which gives it back; on success it is kept until closeStream(). The
// members are set last, so a failed open leaves the object closed.
PaStatus PaStreamBase::openStream(const PaDeviceEntry &device, const PaStreamSpec &spec)
{
    if (m_stream)
        return PaStatus::AlreadyOpen;
    m_error.clear();
    // The latency test is written as a negated range so that a NaN, which fails both comparisons,
    // is refused too.
    if (spec.rate <= 0 || spec.rate > 768000 || spec.channels < 1 || spec.channels > kPaMaxChannels
        || !(spec.latency >= 0 && spec.latency <= 10))
        return PaStatus::Format;
    int deviceChannels = spec.channels;
    bool mapped = false;
    if (!spec.deviceChannels.empty()) {
        if (spec.deviceChannels.size() != static_cast<std::size_t>(spec.channels))
            return PaStatus::Format;
        int highest = -1;
        for (std::size_t i = 0; i < spec.deviceChannels.size(); ++i) {
            const int c = spec.deviceChannels[i];
            if (c < 0 || c >= 1024)
                return PaStatus::Format;
            // Two ring channels on one device channel cannot both be heard (or recorded apart).
            if (std::count(spec.deviceChannels.begin(), spec.deviceChannels.end(), c) > 1)
                return PaStatus::Format;
            highest = std::max(highest, c);
            mapped = mapped || c != static_cast<int>(i);
        }
        // The device is opened with channels 0 up to the highest one used. Two ring channels on
        // device channels {2, 3} open 4 and need mapping; {0, 1} opens 2 and takes the plain copy;
        // {1, 0} opens 2 but is still mapped.
        deviceChannels = highest + 1;
        mapped = mapped || deviceChannels != spec.channels;
    }
    if (device.isNoSound)
        return PaStatus::NoDevice;

    const PaStatus acquired = PaHost::acquire();
    if (acquired != PaStatus::Ok)
        return acquired;

    std::unique_lock lock(PaHost::mutex());
    auto fail = [&](PaStatus status, PaError err) {
        // Failures found by our own checks pass paNoError, which leaves the text empty.
        if (err != paNoError)
            m_error = Pa_GetErrorText(err);
        lock.unlock();
        PaHost::release();
        return status;
    };

    const int index = PaHost::resolveLocked(device);
    if (index < 0)
        return fail(PaStatus::NoDevice, paNoError);
    const PaDeviceInfo *info = Pa_GetDeviceInfo(index);
    if (!info)
        return fail(PaStatus::NoDevice, paNoError);
    const int available = m_input ? info->maxInputChannels : info->maxOutputChannels;
    // An ASIO entry may be opened in either direction as long as the device has channels that way;
    // entries of other lists must match the direction of this stream.
    if (available <= 0 || (device.list != PaList::Asio && device.isInput != m_input))
        return fail(PaStatus::WrongDirection, paNoError);
    if (deviceChannels > available)
        return fail(PaStatus::Format, paNoError);

    PaStreamParameters params{};
    params.device = index;
    params.channelCount = deviceChannels;
    params.sampleFormat = paFloat32;
    params.suggestedLatency = spec.latency;
    params.hostApiSpecificStreamInfo = nullptr;
    const PaStreamParameters *inParams = m_input ? &params : nullptr;
    const PaStreamParameters *outParams = m_input ? nullptr : &params;

    PaError err = Pa_IsFormatSupported(inParams, outParams, spec.rate);
    if (err != paFormatIsSupported)
        return fail(statusOf(err) == PaStatus::Ok ? PaStatus::Format : statusOf(err), err);

    std::size_t ringFrames = spec.ringFrames;
    // Twice the latency, but at least 2048 frames: 0.1 s at 48000 Hz gives 9600, while 0.01 s
    // would give 960 and is raised to 2048.
    if (ringFrames == 0)
        ringFrames = std::max<std::size_t>(2048, static_cast<std::size_t>(spec.latency * spec.rate * 2));
    std::unique_ptr<PaStreamState> state;
    try {
        state = std::make_unique<PaStreamState>(ringFrames * static_cast<std::size_t>(spec.channels));
    } catch (const std::bad_alloc &) {
        return fail(PaStatus::NoMemory, paInsufficientMemory);
    }
    state->channels = spec.channels;
    state->deviceChannels = deviceChannels;
    state->mapped = mapped;
    for (int i = 0; i < spec.channels; ++i)
        state->map[i] = spec.deviceChannels.empty() ? i : spec.deviceChannels[static_cast<std::size_t>(i)];

    PaStream *stream = nullptr;
    // The callbacks keep this raw pointer, so the state must outlive the stream; moving the
    // unique_ptr into m_state later does not change the address. The buffer size is left to
    // PortAudio, so the callbacks must accept any frame count.
    err = Pa_OpenStream(&stream, inParams, outParams, spec.rate, paFramesPerBufferUnspecified, paNoFlag,
                        m_input ? inputCallback : outputCallback, state.get());
    if (err != paNoError)
        return fail(statusOf(err), err);
    Pa_SetStreamFinishedCallback(stream, finishedCallback);
    if (info->hostApi == Pa_HostApiTypeIdToHostApiIndex(paJACK)) {
        state->holdOpen = true;
        // Paused before the start, since callbacks may begin at once: output stays silent and
        // input is ignored until startStream().
        state->paused.store(true);
        err = Pa_StartStream(stream);
        if (err != paNoError) {
            Pa_CloseStream(stream);
            return fail(PaStatus::DeviceFailed, err);
        }
    }
    const PaStreamInfo *si = Pa_GetStreamInfo(stream);
    m_latency = si ? (m_input ? si->inputLatency : si->outputLatency) : spec.latency;
    ++PaHost::openStreamsRef();
    m_stream = stream;
    m_state = std::move(state);
    m_rate = spec.rate;
    m_started = false;
    return PaStatus::Ok;
}

PaStatus PaStreamBase::startStream()
{
    if (!m_stream)
        return PaStatus::NotOpen;
    if (isRunning())
        return PaStatus::Ok;
    std::lock_guard lock(PaHost::mutex());
    if (m_state->holdOpen) {
        // A held-open stream that is no longer active cannot be revived by unpausing it, so this
        // is reported as a loss.
        if (Pa_IsStreamActive(m_stream) != 1) {
            m_state->lost.store(true, std::memory_order_release);
            return PaStatus::DeviceFailed;
        }
        m_state->endRequested.store(false, std::memory_order_release);
        m_state->paused.store(false);
        m_started = true;
        return PaStatus::Ok;
    }
    // A stream that ended by itself must be stopped before it starts again.
    if (Pa_IsStreamStopped(m_stream) == 0)
        Pa_AbortStream(m_stream);
    // Reset after the abort, whose finished callback may set these flags, and before the start,
    // since a new callback may set them at once and a later reset would wipe that out.
    m_state->stopping.store(false, std::memory_order_release);
    m_state->endRequested.store(false, std::memory_order_release);
    m_state->finished.store(false, std::memory_order_release);
    m_state->lost.store(false, std::memory_order_release);
    const PaError err = Pa_StartStream(m_stream);
    if (err != paNoError) {
        m_error = Pa_GetErrorText(err);
        // m_started may still be true from a run that ended by itself; finished keeps isRunning()
        // false.
        m_state->finished.store(true, std::memory_order_release);
        return PaStatus::DeviceFailed;
    }
    m_started = true;
    return PaStatus::Ok;
}

PaStatus PaStreamBase::stopStream()
{
    if (!m_stream)
        return PaStatus::NotOpen;
    if (m_state->holdOpen) {
        // Pause, then let a callback that had already looked finish.
        m_state->paused.store(true);
        while (m_state->inCallback.load())
            std::this_thread::yield();
        m_started = false;
        return PaStatus::Ok;
    }
    // Must come before the abort, or finishedCallback would take this end for a loss.
    m_state->stopping.store(true, std::memory_order_release);
    {
        std::lock_guard lock(PaHost::mutex());
        if (Pa_IsStreamStopped(m_stream) == 0)
            Pa_AbortStream(m_stream);
    }
    m_state->finished.store(true, std::memory_order_release);
    m_started = false;
    return PaStatus::Ok;
}

void PaStreamBase::abandon()
{
    // PortAudio cannot close it without aborting the process. Its memory and
    // its place stay taken for good: PortAudio is never shut down again in
    // this process (rescan() answers StreamsOpen), so nothing touches it.
    m_state->lost.store(true, std::memory_order_release);
    static_cast<void>(m_state.release());
    m_stream = nullptr;
    m_started = false;
}

void PaStreamBase::closeStream()
{
    if (!m_stream)
        return;
    m_state->stopping.store(true, std::memory_order_release);
    {
        std::lock_guard lock(PaHost::mutex());
        // Asked under the same lock as the close. This is what running the stream from open to
        // close is for: inactive here means the server is gone.
        if (m_state->holdOpen && Pa_IsStreamActive(m_stream) != 1) {
            abandon();
            return;
        }
        Pa_CloseStream(m_stream);
        --PaHost::openStreamsRef();
    }
    m_stream = nullptr;
    m_started = false;
    // Freed only after Pa_CloseStream, because until then a callback may still use it. A recording
    // has also joined its consumer by now, which reads the same ring.
    m_state.reset();
    PaHost::release();
}

} // namespace vc
