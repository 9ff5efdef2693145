#include "platform/audiolib/enc_encoder.h"

#include "platform/audiolib/al_channel.h"
#include "platform/winapi/cmdline.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace vc::al::enc {

namespace {

std::mutex GTableLock;
std::map<HENCODE, EncoderPtr> GTable;
DWORD GNextHandle = 0;
// Encoder handles live apart from channel handles so Stop can take either.
constexpr DWORD kHandleBase = 0x7E000000;

// A program that dies while we write to it must not take the player down.
void IgnoreSigpipe()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sigaction(SIGPIPE, nullptr, &sa);
        if (sa.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
    });
}

constexpr size_t kChunkFrames = 4096;

// Frames of chans samples become mono (their mean), in place; the new sample count.
size_t MixDown(float *x, size_t samples, int chans)
{
    const size_t frames = samples / size_t(chans);
    for (size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < chans; ++c)
            sum += x[f * size_t(chans) + size_t(c)];
        x[f] = sum / float(chans);
    }
    return frames;
}
// Our end of the program's output is a pipe, so its C library keeps what it writes until
// 4 KiB have gathered: seconds of a quiet Ogg stream, its headers cut in two meanwhile, and
// a listener who connects then hears nothing. The program writes at once instead, as under
// coreutils' stdbuf -o0.
QStringList UnbufferedOutput()
{
    static const QString lib = QStringLiteral("/usr/libexec/coreutils/libstdbuf.so");
    if (!QFile::exists(lib))
        return {};
    const QString preload = qEnvironmentVariable("LD_PRELOAD");
    return {QStringLiteral("_STDBUF_O=0"),
            QStringLiteral("LD_PRELOAD=") + (preload.isEmpty() ? lib : preload + QLatin1Char(':') + lib)};
}

// Stream headers kept for the first output.
constexpr size_t kEarlyLimit = 256 * 1024;

} // namespace

bool Output::SendMeta(DWORD, const void *, DWORD)
{
    SetError(BASS_ERROR_NOTAVAIL);
    return false;
}

std::string Output::Stats(DWORD, const char *)
{
    SetError(BASS_ERROR_NOTAVAIL);
    return {};
}

EncoderPtr FindEncoder(HENCODE h)
{
    std::lock_guard g(GTableLock);
    auto it = GTable.find(h);
    return it == GTable.end() ? nullptr : it->second;
}

HENCODE RegisterEncoder(const EncoderPtr &e)
{
    std::lock_guard g(GTableLock);
    GNextHandle = (GNextHandle + 1) & 0xFFFFFF;
    if (GNextHandle == 0)
        GNextHandle = 1;
    e->handle = kHandleBase | GNextHandle;
    GTable[e->handle] = e;
    return e->handle;
}

void UnregisterEncoder(HENCODE h)
{
    std::lock_guard g(GTableLock);
    GTable.erase(h);
}

std::vector<EncoderPtr> OnChannel(DWORD channel)
{
    std::vector<EncoderPtr> out;
    std::lock_guard g(GTableLock);
    for (auto &[h, e] : GTable)
        if (e->channel == channel)
            out.push_back(e);
    return out;
}

Encoder::~Encoder()
{
    if (writer_.joinable())
        writer_.detach();
    if (reader_.joinable())
        reader_.detach();
}

void Encoder::SetNotify(ENCODENOTIFYPROC *proc, void *user)
{
    std::lock_guard g(notifyLock_);
    notify_ = proc;
    notifyUser_ = user;
}

void Encoder::SetOutput(std::shared_ptr<Output> out)
{
    std::shared_ptr<Output> old;
    {
        std::lock_guard g(outLock_);
        // What the encoder wrote before the first output (libFLAC's and Ogg headers) goes first.
        if (out && !attached_) {
            attached_ = true;
            if (!early_.empty() && !out->Send(early_.data(), early_.size()))
                out.reset();
            early_.clear();
            early_.shrink_to_fit();
        }
        castPace_.store(out && out->WantsRealTime() && !(flags & BASS_ENCODE_CAST_NOLIMIT));
        old = std::move(out_);
        out_ = std::move(out);
    }
    if (old)
        old->Close();
}

std::shared_ptr<Output> Encoder::GetOutput()
{
    std::lock_guard g(outLock_);
    return out_;
}

void Encoder::Report(DWORD status)
{
    std::atomic<bool> &once = status == BASS_ENCODE_NOTIFY_ENCODER ? reportedEncoder_ : reportedCast_;
    if ((status == BASS_ENCODE_NOTIFY_ENCODER || status == BASS_ENCODE_NOTIFY_CAST) && once.exchange(true))
        return;
    ENCODENOTIFYPROC *proc;
    void *user;
    {
        std::lock_guard g(notifyLock_);
        proc = notify_;
        user = notifyUser_;
    }
    // Called without our locks: the procedure may stop this very encoder.
    if (proc)
        proc(handle, status, user);
}

void Encoder::Deliver(const char *data, size_t len)
{
    if (len == 0)
        return;
    if (outProc)
        outProc(handle, channel, data, DWORD(len), outUser);
    if (userProc && kind == Kind::Flac)
        userProc(handle, channel, data, DWORD(len), offset_.load(), userUser);
    std::shared_ptr<Output> out;
    {
        std::lock_guard g(outLock_);
        if (!attached_ && early_.size() + len <= kEarlyLimit)
            early_.insert(early_.end(), data, data + len);
        out = out_;
    }
    if (out && !out->Send(data, len)) {
        const bool timedOut = out->TimedOut();
        SetOutput(nullptr);
        if (timedOut)
            Report(BASS_ENCODE_NOTIFY_CAST_TIMEOUT);
        Report(BASS_ENCODE_NOTIFY_CAST);
    }
}

bool Encoder::Begin()
{
    IgnoreSigpipe();
    // About two seconds of samples between the channel and the writer.
    ring_ = std::make_unique<PaRing>(size_t(freq) * size_t(inChans) * 2);
    if (!OpenSink())
        return false;
    auto self = shared_from_this();
    writer_ = std::thread([self] { self->WriterLoop(); });
    if (outFd_ >= 0)
        reader_ = std::thread([self] { self->ReaderLoop(); });
    // The lowest priority: the encoder sees the block after every other DSP.
    dsp_ = BASS_ChannelSetDSP(channel, &Encoder::Dsp, this, INT_MIN);
    if (!dsp_) {
        startError = BASS_ErrorGetCode();
        Finish(false);
        return false;
    }
    if (flags & BASS_ENCODE_AUTOFREE)
        freeSync_ = BASS_ChannelSetSync(channel, BASS_SYNC_FREE, 0, &Encoder::FreeSync, this);
    return true;
}

void Encoder::Dsp(HDSP, DWORD, void *buffer, DWORD length, void *user)
{
    auto *e = static_cast<Encoder *>(user);
    if (e->paused.load(std::memory_order_relaxed) || e->finishing_.load(std::memory_order_relaxed))
        return;
    const float *src = static_cast<const float *>(buffer);
    size_t samples = length / sizeof(float);
    const bool realtime = RealtimeThread();
    while (samples > 0) {
        size_t n = e->ring_->write(src, samples);
        src += n;
        samples -= n;
        if (samples == 0)
            break;
        if (realtime) {
            // The update thread never waits: what does not fit is dropped and counted.
            e->dropped.fetch_add(samples * (e->bits / 8), std::memory_order_relaxed);
            break;
        }
        e->dataCv_.notify_one();
        std::unique_lock lk(e->wake_);
        e->roomCv_.wait_for(lk, std::chrono::milliseconds(50), [e] {
            return e->ring_->writeAvailable() > 0 || e->finishing_.load() || e->ended.load();
        });
        if (e->finishing_.load() || e->ended.load())
            break;
    }
    e->dataCv_.notify_one();
    if (!realtime)
        e->Pace(length / sizeof(float));
}

void Encoder::Pace(size_t samples)
{
    // A device's update thread is never held up; any other reader is held to real
    // time when asked, or when a cast server is fed without the no-limit flag.
    if (!(flags & BASS_ENCODE_LIMIT) && !castPace_.load(std::memory_order_relaxed)) {
        paceStarted_ = false;
        return;
    }
    using namespace std::chrono;
    const auto now = steady_clock::now();
    if (!paceStarted_) {
        paceStarted_ = true;
        paceStart_ = now;
        paceFrames_ = 0;
    }
    paceFrames_ += samples / size_t(inChans);
    const auto fed = duration_cast<steady_clock::duration>(duration<double>(double(paceFrames_) / freq));
    const auto due = paceStart_ + fed;
    if (now > due + seconds(1)) {
        // The source stalled: carry on from here rather than catch up in a burst.
        paceStart_ = now - fed;
        return;
    }
    std::unique_lock lk(wake_);
    roomCv_.wait_until(lk, due, [this] { return finishing_.load() || ended.load(); });
}

void Encoder::FreeSync(HSYNC, DWORD, DWORD, void *user)
{
    auto *e = static_cast<Encoder *>(user);
    EncoderPtr self = FindEncoder(e->handle);
    if (!self)
        return;
    // The channel is going away: finish after the queued data, off this thread.
    std::thread([self] { self->Finish(true); }).detach();
}

size_t Encoder::Convert(const float *src, size_t samples, unsigned char *dst)
{
    const size_t bps = size_t(bits / 8);
    for (size_t i = 0; i < samples; ++i) {
        const float v = std::clamp(src[i], -1.0f, 1.0f);
        unsigned char *p = dst + i * bps;
        if (isFloat) {
            std::memcpy(p, &v, 4);
        } else if (bits == 8) {
            p[0] = static_cast<unsigned char>(std::lrint(v * 127.0f) + 128);
        } else if (bits == 16) {
            const int32_t s = std::clamp<int32_t>(int32_t(std::lrint(v * 32768.0f)), -32768, 32767);
            p[0] = uint8_t(s);
            p[1] = uint8_t(s >> 8);
        } else if (bits == 24) {
            const int32_t s = std::clamp<int32_t>(int32_t(std::lrint(double(v) * 8388608.0)), -8388608, 8388607);
            p[0] = uint8_t(s);
            p[1] = uint8_t(s >> 8);
            p[2] = uint8_t(s >> 16);
        } else {
            const int64_t s = std::clamp<int64_t>(std::llrint(double(v) * 2147483648.0), INT32_MIN, INT32_MAX);
            const auto u = uint32_t(int32_t(s));
            p[0] = uint8_t(u);
            p[1] = uint8_t(u >> 8);
            p[2] = uint8_t(u >> 16);
            p[3] = uint8_t(u >> 24);
        }
        if (bigEndian)
            std::reverse(p, p + bps);
    }
    return samples * bps;
}

void Encoder::WavHeader(std::vector<unsigned char> &out) const
{
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char *t) { out.insert(out.end(), t, t + 4); };
    const uint16_t block = uint16_t(chans * bits / 8);
    // The length is unknown while streaming: the largest sizes say "until the end".
    tag("RIFF");
    u32(0xFFFFFFFFu);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(isFloat ? 3 : 1);
    u16(uint16_t(chans));
    u32(uint32_t(freq));
    u32(uint32_t(freq) * block);
    u16(block);
    u16(uint16_t(bits));
    tag("data");
    u32(0xFFFFFFFFu - 36);
}

void Encoder::WriterLoop()
{
    std::vector<float> chunk(kChunkFrames * size_t(inChans));
    std::vector<unsigned char> bytes(chunk.size() * 4);
    if (!(flags & BASS_ENCODE_NOHEAD) && kind != Kind::Flac && (kind == Kind::Program || userProc || userFile_)) {
        std::vector<unsigned char> head;
        WavHeader(head);
        WriteSink(head.data(), head.size());
    }
    for (;;) {
        size_t n = 0;
        {
            std::unique_lock lk(wake_);
            dataCv_.wait_for(lk, std::chrono::milliseconds(100), [this] {
                return ring_->readAvailable() > 0 || finishing_.load();
            });
        }
        if (discard_.load())
            ring_->discardAll();
        // Whole frames only.
        const size_t avail = ring_->readAvailable() / size_t(inChans) * size_t(inChans);
        n = ring_->read(chunk.data(), std::min(avail, chunk.size()));
        roomCv_.notify_all();
        if (inChans != chans)
            n = MixDown(chunk.data(), n, inChans);
        if (n > 0 && !sinkDead_.load()) {
            const size_t len = Convert(chunk.data(), n, bytes.data());
            if (!WriteSink(bytes.data(), len)) {
                sinkDead_.store(true);
                // Nothing more goes in; the program's end is reported by whoever sees it.
                if (kind != Kind::Program || outFd_ < 0) {
                    if (kind == Kind::Program) {
                        proc_.Wait(2000);
                    }
                    ended.store(true);
                    Report(BASS_ENCODE_NOTIFY_ENCODER);
                }
            }
            offset_.fetch_add(len);
            continue;
        }
        if (finishing_.load() && ring_->readAvailable() < size_t(inChans))
            break;
    }
    CloseSink();
    writerDone_.store(true);
}

void Encoder::ReaderLoop()
{
    std::vector<char> buf(65536);
    for (;;) {
        const ssize_t n = ::read(outFd_, buf.data(), buf.size());
        if (n > 0) {
            Deliver(buf.data(), size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    // The program closed its output: it ended (or is about to).
    ::close(outFd_);
    proc_.Wait(5000);
    const bool expected = finishing_.load();
    ended.store(true);
    roomCv_.notify_all();
    dataCv_.notify_all();
    if (!expected)
        Report(BASS_ENCODE_NOTIFY_ENCODER);
}

bool Encoder::OpenSink()
{
    if (kind == Kind::Program) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0)
            return (startError = BASS_ERROR_MEM), false;
        if (pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return (startError = BASS_ERROR_MEM), false;
        }
        vc::ProcessOptions opt;
        opt.StdinFd = in[0];
        opt.StdoutFd = out[1];
        const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        opt.StderrFd = devnull;
        opt.Environment = UnbufferedOutput();
        const int err = vc::StartProcessArgv(program, args, &proc_, opt);
        ::close(in[0]);
        ::close(out[1]);
        if (devnull >= 0)
            ::close(devnull);
        if (err != 0) {
            ::close(in[1]);
            ::close(out[0]);
            startError = BASS_ERROR_FILEOPEN;
            return false;
        }
        inFd_ = in[1];
        outFd_ = out[0];
        return true;
    }
    if (kind == Kind::User) {
        if (!fileName.empty()) {
            userFile_ = std::fopen(fileName.c_str(), "wb");
            if (!userFile_)
                return (startError = BASS_ERROR_CREATE), false;
        }
        return true;
    }
    if (!FlacOpen(*this))
        return (startError = startError ? startError : BASS_ERROR_CREATE), false;
    return true;
}

void Encoder::CloseSink()
{
    if (inFd_ >= 0) {
        ::close(inFd_);
        inFd_ = -1;
    }
    if (userFile_) {
        std::fclose(userFile_);
        userFile_ = nullptr;
    }
    if (kind == Kind::Flac)
        FlacClose(*this);
}

bool Encoder::Finish(bool queue)
{
    if (finishCalled_.exchange(true))
        return true;
    UnregisterEncoder(handle);
    // Set first: a reader held to real time inside our DSP lets go at once.
    if (!queue)
        discard_.store(true);
    finishing_.store(true);
    roomCv_.notify_all();
    if (dsp_) {
        BASS_ChannelRemoveDSP(channel, dsp_);
        dsp_ = 0;
    }
    if (freeSync_) {
        BASS_ChannelRemoveSync(channel, freeSync_);
        freeSync_ = 0;
    }
    dataCv_.notify_all();
    roomCv_.notify_all();

    const std::thread::id me = std::this_thread::get_id();
    const bool onWriter = writer_.joinable() && writer_.get_id() == me;
    const bool onReader = reader_.joinable() && reader_.get_id() == me;
    if (onWriter || onReader) {
        // Stopped from inside our own notification: finish the rest elsewhere.
        (onWriter ? writer_ : reader_).detach();
        auto self = shared_from_this();
        std::thread([self, queue] { self->Complete(queue); }).detach();
        return true;
    }
    return Complete(queue);
}

bool Encoder::Complete(bool queue)
{
    bool ok = true;
    // A program that stops reading would hold the writer for ever: it is ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(queue ? 30 : 5);
    while (!writerDone_.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!writerDone_.load() && kind == Kind::Program && proc_.IsValid()) {
        proc_.Terminate(true);
        ok = false;
    }
    if (writer_.joinable())
        writer_.join();
    if (kind == Kind::Program && proc_.IsValid()) {
        // The program flushes its tail once its input closes; one that hangs is ended.
        if (proc_.Wait(queue ? 30000 : 5000) != vc::ProcessHandle::WaitResult::Ended) {
            proc_.Terminate(true);
            proc_.Wait(5000);
            ok = false;
        }
        const std::optional<int> code = proc_.ExitCode();
        if (!code || *code != 0)
            ok = false;
    }
    if (reader_.joinable())
        reader_.join();
    ended.store(true);
    SetOutput(nullptr);
    Report(BASS_ENCODE_NOTIFY_FREE);
    if (!ok)
        SetError(BASS_ERROR_ENDED);
    return ok;
}

bool Encoder::WriteSink(const unsigned char *data, size_t len)
{
    switch (kind) {
    case Kind::Program:
        return WriteAll(inFd_, data, len, false);
    case Kind::User:
        if (userFile_ && std::fwrite(data, 1, len, userFile_) != len)
            return false;
        if (userProc)
            userProc(handle, channel, data, DWORD(len), offset_.load(), userUser);
        return true;
    case Kind::Flac:
        return FlacWrite(*this, data, len);
    }
    return false;
}

} // namespace vc::al::enc
