// The public calls of the library: checks, handle look-ups and errors around
// the channel kinds.
#include "platform/audiolib/audiolib_handover.h"
#include "platform/audiolib/audiolib.h"

#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/al_device.h"
#include "platform/audiolib/al_file.h"
#include "platform/audiolib/al_fx.h"
#include "platform/audiolib/al_mixer.h"
#include "platform/audiolib/al_split.h"
#include "platform/audiolib/al_tempo.h"
#include "platform/audiolib/al_user.h"
#include "platform/audiolib/enc_encoder.h"
#include "platform/audiolib/dsp_fft.h"
#include "platform/audiolib/dsp_level.h"
#include "platform/audiolib/pa_devices.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>

using namespace vc::al;

namespace vc::al {

// every live channel (for BASS_Free of a device)
std::vector<ChannelPtr> AllChannels();
// implemented with recording
bool StopRecordChannel(const ChannelPtr &ch);

// Matches on the device number alone, so stopped and decoding channels are returned too. The
// returned pointers keep each channel alive while the caller works through the list, even if its
// handle is freed meanwhile.
std::vector<ChannelPtr> ChannelsOnDevice(int device)
{
    std::vector<ChannelPtr> out;
    for (ChannelPtr &ch : AllChannels())
        if (ch->device == device)
            out.push_back(ch);
    return out;
}

// The channel holds its mixer weakly, so a null result here means it is in no mixer or that mixer
// is already gone; both leave nothing to do.
void DetachFromMixer(const ChannelPtr &ch)
{
    ChannelPtr m = ch->mixer.lock();
    if (!m)
        return;
    auto mixer = std::static_pointer_cast<Mixer>(m);
    // Held over look-up and removal: the MixSource pointer belongs to the mixer's list and may be
    // used only while that list cannot change.
    std::lock_guard g(mixer->lock);
    if (MixSource *s = mixer->FindSource(ch.get()))
        mixer->Remove(s, false);
}

// Takes a playing channel out of its device's output mix. A channel that is not marked playing is
// left alone.
void DetachFromDevice(const ChannelPtr &ch)
{
    if (!ch->playing.load())
        return;
    Device *d = GetDevice(ch->device, false);
    if (!d || !d->out)
        return;
    std::lock_guard g(d->out->lock);
    if (MixSource *s = d->out->FindSource(ch.get()))
        d->out->Remove(s, false);
    // Cleared last and still under the output lock, so the flag drops only after the source is out
    // of the mix.
    ch->playing.store(false);
}

// effects by handle
namespace {
// Ties an effect handle to the handle of its channel. Storing the number rather than a pointer
// means the table never keeps a channel alive; FindFx uses it to notice that the channel has gone.
struct FxRef
{
    DWORD channel;
    std::shared_ptr<FxProcessor> fx;
};
// Guards g_fx. BASS_ChannelSetFX and BASS_ChannelRemoveFX take it after the channel's lock has
// been released, so those two never hold both locks at once.
std::mutex g_fxLock;
// Keyed by the same number as the DspEntry in the channel's chain, which lets one handle remove
// the effect from both places.
std::map<DWORD, FxRef> g_fx;

// Reads zero-terminated UTF-16 when BASS_UNICODE is set and otherwise takes the bytes as they
// stand. The pointer must not be null; the callers test it first.
std::string FileNameUtf8(const void *file, DWORD flags)
{
    if (flags & BASS_UNICODE)
        return QString::fromUtf16(static_cast<const char16_t *>(file)).toStdString();
    return std::string(static_cast<const char *>(file));
}

// A channel for the calling thread's device; decoding channels need no device.
bool DeviceReady(DWORD flags, int &device)
{
    device = CurrentDevice();
    // This branch never fails: if the thread's device is not initialised, the channel is simply
    // booked on device 0.
    if (flags & BASS_STREAM_DECODE) {
        if (device == 0 || !GetDevice(device, false) || !GetDevice(device, false)->init)
            device = 0;
        return true;
    }
    Device *d = GetDevice(device, false);
    if (!d || !d->init) {
        // Device 0 is initialised on demand, so playing without sound needs no BASS_Init. Another
        // device must have been initialised before. The error is set here, so callers just return
        // 0.
        if (device == 0 && InitDevice(0, 44100, 0))
            return true;
        SetError(BASS_ERROR_INIT);
        return false;
    }
    return true;
}

// The device number is stored before the channel is registered, so whoever finds the channel by
// handle or in the channel list sees the right device.
DWORD Publish(const ChannelPtr &ch, int device)
{
    ch->device = device;
    return Register(ch);
}

// Accepts rates from 1 to 384000 and 1 to 32 channels. It sets the error itself, which is why its
// callers return a bare 0.
bool ValidFormat(DWORD freq, DWORD chans)
{
    if (freq == 0 || freq > 384000) {
        SetError(BASS_ERROR_FREQ);
        return false;
    }
    if (chans == 0 || chans > 32) {
        SetError(BASS_ERROR_ILLPARAM);
        return false;
    }
    return true;
}

// Clears what was prepared from the old position, in three steps: the mixer the channel feeds, the
// device output, then its splitters. The mixer and output locks are each released before the next
// lock is taken, so call it without holding the channel's lock.
void AfterSeek(const ChannelPtr &ch)
{
    // what was mixed or split ahead belongs to the old position
    if (auto m = ch->mixer.lock()) {
        auto mixer = std::static_pointer_cast<Mixer>(m);
        std::lock_guard g(mixer->lock);
        if (MixSource *s = mixer->FindSource(ch.get())) {
            // The resampler still holds input from before the seek and would sound it at the new
            // place. Clearing ended matters as well: a source that had run out has data again
            // after seeking back.
            if (s->rs)
                s->rs->Reset();
            s->ended = false;
        }
    }
    // A channel without the decode flag is looked up even when it is not marked playing, as its
    // source may still sit in the output mix.
    if (ch->playing.load() || !(ch->flags.load() & BASS_STREAM_DECODE)) {
        if (Device *d = GetDevice(ch->device, false); d && d->out) {
            std::lock_guard g(d->out->lock);
            if (MixSource *s = d->out->FindSource(ch.get())) {
                if (s->rs)
                    s->rs->Reset();
                s->ended = false;
            }
        }
    }
    std::lock_guard g(ch->lock);
    if (ch->splitGroup) {
        // Moves the reset mark up to all that has been written, so splitters skip the old data.
        // With 5000 frames written and a reader at 3000, the reader continues at 5000 and has 0
        // frames waiting.
        ch->splitGroup->resetAt = ch->splitGroup->written;
        ch->splitGroup->sourceEnded = ch->ended;
    }
    // Comes after the resets, so the SETPOS syncs are raised when no old data is left in the way.
    ch->FireSyncs(BASS_SYNC_SETPOS, 0);
}

// Returns null for a channel in no mixer. The strong pointer keeps the mixer alive for as long as
// the caller holds it, even if its handle is freed meanwhile.
std::shared_ptr<Mixer> MixerOf(const ChannelPtr &src)
{
    ChannelPtr m = src->mixer.lock();
    return m ? std::static_pointer_cast<Mixer>(m) : nullptr;
}

// Reads frames of float from a decoding channel into scratch-sized pieces.
int ReadFloat(const ChannelPtr &ch, float *out, int frames)
{
    int done = 0;
    while (done < frames) {
        // One Process call may ask for at most kMaxBlock frames, so longer reads are cut into
        // pieces.
        int n = std::min(frames - done, kMaxBlock);
        // The offset counts samples, not frames: after 1000 frames of stereo the next piece goes
        // to out + 2000.
        int got = ch->Process(out + size_t(done) * ch->chans, n, false);
        done += got;
        // A short piece means nothing more can be had now. The caller learns from the returned
        // count how much of the buffer was filled.
        if (got < n)
            break;
    }
    return done;
}

} // namespace

} // namespace vc::al

// ======================================================================
// library and devices
// ======================================================================

DWORD BASS_GetVersion() { return 0x02041100; }

int BASS_ErrorGetCode() { return LastError(); }

// The last two arguments are accepted and ignored.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, uint64_t, const void *)
{
    return InitDevice(device, freq, flags) ? TRUE : FALSE;
}

// Frees the device chosen for the calling thread, so BASS_SetDevice decides which one goes.
BOOL BASS_Free()
{
    return FreeDevice(CurrentDevice()) ? TRUE : FALSE;
}

BOOL BASS_SetDevice(DWORD device)
{
    if (device == 0) {
        Device *d = GetDevice(0, false);
        // The result of InitDevice is not looked at: choosing device 0 reports success in any
        // case.
        if (!d || !d->init)
            InitDevice(0, 44100, 0); // the no-sound device is always there
        ThreadDevice() = 0;
        return Ok(TRUE);
    }
    Device *d = GetDevice(int(device), false);
    // Tells a device that exists but was not initialised from one that is not there. With 3
    // devices, number 2 gives BASS_ERROR_INIT when it is not initialised, and number 7 gives
    // BASS_ERROR_DEVICE.
    if (!d || !d->init)
        return Fail(int(device) < DeviceCount() ? BASS_ERROR_INIT : BASS_ERROR_DEVICE, FALSE);
    ThreadDevice() = int(device);
    return Ok(TRUE);
}

// Failure is DWORD(-1), because 0 is a valid device number.
DWORD BASS_GetDevice()
{
    const int d = CurrentDevice();
    Device *dev = GetDevice(d, false);
    if (!dev || !dev->init)
        return Fail(BASS_ERROR_INIT, DWORD(-1));
    return Ok(DWORD(d));
}

BOOL BASS_GetDeviceInfo(DWORD device, BASS_DEVICEINFO *info)
{
    if (!info)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    Device *d = GetDevice(int(device), false);
    const DWORD initFlag = (d && d->init) ? BASS_DEVICE_INIT : 0;
    // Entry 0 is where the device list is refreshed; asking for higher numbers does not refresh it
    // here. A caller that counts up from 0 therefore starts with a current list, and this code
    // does not renumber it halfway.
    if (device == 0) {
        // a caller starts to read the list: devices may have come or gone
        if (vc::PaHost::initialised())
            vc::PaHost::refreshIfChanged();
        info->name = "No sound";
        info->driver = "";
        info->flags = BASS_DEVICE_ENABLED | initFlag;
        return Ok(TRUE);
    }
    if (int(device) >= DeviceCount())
        return Fail(BASS_ERROR_DEVICE, FALSE);
    // The list is fetched separately from the count tested above, so its own size is tested again
    // before indexing. Device numbers index it directly, with no shift for entry 0.
    auto list = vc::PaHost::devices(vc::PaList::Output);
    if (device >= list.size())
        return Fail(BASS_ERROR_DEVICE, FALSE);
    const vc::PaDeviceEntry &e = list[device];
    // The list is a local copy that ends with this call, while info keeps bare pointers. The texts
    // therefore go through Intern rather than being pointed to in the entry.
    info->name = Intern(e.name);
    info->driver = Intern(e.id);
    info->flags = (e.enabled ? BASS_DEVICE_ENABLED : 0) | (e.isDefault ? BASS_DEVICE_DEFAULT : 0) | initFlag;
    return Ok(TRUE);
}

BOOL BASS_GetInfo(BASS_INFO *info)
{
    if (!info)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    Device *d = GetDevice(CurrentDevice(), false);
    if (!d || !d->init)
        return Fail(BASS_ERROR_INIT, FALSE);
    // Fields that are not filled below read as 0 instead of whatever the caller's memory held.
    std::memset(info, 0, sizeof(*info));
    info->freq = d->freq;
    info->speakers = d->chans;
    info->initflags = d->initFlags;
    info->minrate = 8000;
    info->maxrate = 384000;
    // Twice the update period, so a period of 100 gives 200, and a period of 0 gives 0.
    info->minbuf = Cfg().updatePeriod.load() * 2;
    // The playback buffer counts for at most 2000, plus the device buffer: settings of 5000 and 30
    // give 2030. Device 0 reports no latency.
    info->latency = d->index == 0 ? 0 : std::min<DWORD>(Cfg().buffer.load(), 2000) + Cfg().devBuffer.load();
    return Ok(TRUE);
}

// Flips one flag on the thread's device and leaves the channels' own playing flags untouched.
// Start, Stop and Pause all end here, so Stop and Pause do the same and BASS_Start undoes either.
static BOOL SetRunning(bool on)
{
    Device *d = GetDevice(CurrentDevice(), false);
    if (!d || !d->init)
        return Fail(BASS_ERROR_INIT, FALSE);
    d->running.store(on);
    return Ok(TRUE);
}

BOOL BASS_Start() { return SetRunning(true); }
BOOL BASS_Stop() { return SetRunning(false); }
BOOL BASS_Pause() { return SetRunning(false); }

// Out-of-range numbers are pulled into range rather than refused, so read an option back to learn
// what is in force: setting BASS_CONFIG_BUFFER to 20000 succeeds and stores 5000.
BOOL BASS_SetConfig(DWORD option, DWORD value)
{
    Config &c = Cfg();
    switch (option) {
    case BASS_CONFIG_BUFFER: c.buffer = std::clamp<DWORD>(value, 10, 5000); break;
    // 0 is kept as a value of its own; anything else lands between 5 and 100, so 1 becomes 5 and
    // 250 becomes 100.
    case BASS_CONFIG_UPDATEPERIOD: c.updatePeriod = value == 0 ? 0 : std::clamp<DWORD>(value, 5, 100); break;
    case BASS_CONFIG_UPDATETHREADS: c.updateThreads = value; break;
    case BASS_CONFIG_CURVE_VOL: c.curveVol = value ? 1 : 0; break;
    case BASS_CONFIG_FLOATDSP: c.floatDsp = value ? 1 : 0; break;
    case BASS_CONFIG_NET_TIMEOUT: c.netTimeout = value; break;
    case BASS_CONFIG_NET_BUFFER: c.netBuffer = value; break;
    case BASS_CONFIG_NET_PREBUF: c.netPrebuf = std::min<DWORD>(value, 100); break;
    case BASS_CONFIG_NET_PLAYLIST: c.netPlaylist = value; break;
    case BASS_CONFIG_NET_READTIMEOUT: c.netReadTimeout = value; break;
    case BASS_CONFIG_ENCODE_CAST_TIMEOUT: c.castTimeout = value; break;
    case BASS_CONFIG_SRC: c.src = std::min<DWORD>(value, 4); break;
    case BASS_CONFIG_SPLIT_BUFFER: c.splitBuffer = std::max<DWORD>(value, 100); break;
    case BASS_CONFIG_DEV_DEFAULT: c.devDefault = value; break;
    case BASS_CONFIG_DEV_NONSTOP: c.devNonstop = value; break;
    case BASS_CONFIG_ASYNCFILE_BUFFER: c.asyncFileBuffer = value; break;
    case BASS_CONFIG_REC_WASAPI: c.recWasapi = value; break;
    case BASS_CONFIG_UNICODE: c.unicode = value; break;
    case BASS_CONFIG_MF_DISABLE: c.mfDisable = value; break;
    case BASS_CONFIG_MF_VIDEO: c.mfVideo = value; break;
    case BASS_CONFIG_NORAMP: c.noRamp = value; break;
    case BASS_CONFIG_DEV_BUFFER: c.devBuffer = std::max<DWORD>(value, 1); break;
    case BASS_CONFIG_DEV_PERIOD: c.devPeriod = value; break;
    case BASS_CONFIG_GVOL_SAMPLE:
    case BASS_CONFIG_GVOL_STREAM:
    case BASS_CONFIG_CURVE_PAN:
    case BASS_CONFIG_PAUSE_NOPLAY:
    case BASS_CONFIG_NET_PASSIVE:
    case BASS_CONFIG_REC_BUFFER:
    case BASS_CONFIG_OGG_PRESCAN:
    case BASS_CONFIG_VERIFY_NET:
    case BASS_CONFIG_FLOAT:
    case BASS_CONFIG_NET_SEEK:
    case BASS_CONFIG_NET_PREBUF_WAIT:
    case BASS_CONFIG_NET_META:
    case BASS_CONFIG_SRC_SAMPLE:
    case BASS_CONFIG_MIXER_BUFFER:
    case BASS_CONFIG_MIXER_POSEX:
        break; // accepted; nothing here depends on them
    default:
        return Fail(BASS_ERROR_ILLTYPE, FALSE);
    }
    return Ok(TRUE);
}

// The options that BASS_SetConfig accepts without storing are not known here and give
// BASS_ERROR_ILLTYPE. An option stored as 0xFFFFFFFF looks the same as the failure value, so only
// the error code tells them apart.
DWORD BASS_GetConfig(DWORD option)
{
    Config &c = Cfg();
    switch (option) {
    case BASS_CONFIG_BUFFER: return Ok(c.buffer.load());
    case BASS_CONFIG_UPDATEPERIOD: return Ok(c.updatePeriod.load());
    case BASS_CONFIG_UPDATETHREADS: return Ok(c.updateThreads.load());
    case BASS_CONFIG_CURVE_VOL: return Ok(c.curveVol.load());
    case BASS_CONFIG_FLOATDSP: return Ok(c.floatDsp.load());
    case BASS_CONFIG_NET_TIMEOUT: return Ok(c.netTimeout.load());
    case BASS_CONFIG_NET_BUFFER: return Ok(c.netBuffer.load());
    case BASS_CONFIG_NET_PREBUF: return Ok(c.netPrebuf.load());
    case BASS_CONFIG_NET_PLAYLIST: return Ok(c.netPlaylist.load());
    case BASS_CONFIG_NET_READTIMEOUT: return Ok(c.netReadTimeout.load());
    case BASS_CONFIG_ENCODE_CAST_TIMEOUT: return Ok(c.castTimeout.load());
    case BASS_CONFIG_SRC: return Ok(c.src.load());
    case BASS_CONFIG_SPLIT_BUFFER: return Ok(c.splitBuffer.load());
    case BASS_CONFIG_DEV_DEFAULT: return Ok(c.devDefault.load());
    case BASS_CONFIG_DEV_NONSTOP: return Ok(c.devNonstop.load());
    case BASS_CONFIG_ASYNCFILE_BUFFER: return Ok(c.asyncFileBuffer.load());
    case BASS_CONFIG_REC_WASAPI: return Ok(c.recWasapi.load());
    case BASS_CONFIG_UNICODE: return Ok(c.unicode.load());
    case BASS_CONFIG_MF_DISABLE: return Ok(c.mfDisable.load());
    case BASS_CONFIG_MF_VIDEO: return Ok(c.mfVideo.load());
    case BASS_CONFIG_NORAMP: return Ok(c.noRamp.load());
    case BASS_CONFIG_DEV_BUFFER: return Ok(c.devBuffer.load());
    case BASS_CONFIG_DEV_PERIOD: return Ok(c.devPeriod.load());
    // Read-only: the current number of handles, with no counterpart in BASS_SetConfig.
    case BASS_CONFIG_HANDLES: return Ok(DWORD(HandleCount()));
    default: return Fail(BASS_ERROR_ILLTYPE, DWORD(-1));
    }
}

BOOL BASS_SetConfigPtr(DWORD option, const void *value)
{
    Config &c = Cfg();
    // The texts are plain strings, unlike the numeric options, which are atomics, so both reading
    // and writing them need this lock.
    std::lock_guard g(c.textLock);
    const bool unicode = (option & BASS_UNICODE) != 0;
    // The flag shares the word with the option number and has to be removed before the switch, or
    // no case would match.
    option &= ~BASS_UNICODE;
    auto text = [&](const void *v) { return unicode ? FileNameUtf8(v, BASS_UNICODE) : std::string(static_cast<const char *>(v)); };
    switch (option) {
    case BASS_CONFIG_NET_AGENT:
        c.agent = value ? text(value) : std::string();
        break;
    case BASS_CONFIG_NET_PROXY:
        // Keeps null apart from an empty text: after null BASS_GetConfigPtr returns null, after an
        // empty text it returns an empty string. The cast proxy below follows the same rule.
        c.proxySet = value != nullptr;
        c.proxy = value ? text(value) : std::string();
        break;
    case BASS_CONFIG_MIDI_DEFFONT:
        c.midiFont = value ? text(value) : std::string();
        break;
    case BASS_CONFIG_ENCODE_CAST_PROXY:
        c.castProxySet = value != nullptr;
        c.castProxy = value ? text(value) : std::string();
        break;
    case BASS_CONFIG_ENCODE_SERVER_CERT:
    case BASS_CONFIG_ENCODE_SERVER_KEY:
        vc::al::enc::SetServerFile(option, value ? text(value) : std::string());
        break;
    default:
        return Fail(BASS_ERROR_ILLTYPE, FALSE);
    }
    return Ok(TRUE);
}

const void *BASS_GetConfigPtr(DWORD option)
{
    Config &c = Cfg();
    std::lock_guard g(c.textLock);
    switch (option & ~BASS_UNICODE) {
    // The result goes through Intern because a pointer into c.agent itself would break as soon as
    // another BASS_SetConfigPtr replaced the text.
    case BASS_CONFIG_NET_AGENT: return Ok(static_cast<const void *>(Intern(c.agent)));
    case BASS_CONFIG_NET_PROXY: return Ok(c.proxySet ? static_cast<const void *>(Intern(c.proxy)) : nullptr);
    case BASS_CONFIG_MIDI_DEFFONT: return Ok(static_cast<const void *>(Intern(c.midiFont)));
    case BASS_CONFIG_ENCODE_CAST_PROXY:
        return Ok(c.castProxySet ? static_cast<const void *>(Intern(c.castProxy)) : nullptr);
    default: return Fail(BASS_ERROR_ILLTYPE, static_cast<const void *>(nullptr));
    }
}

// No plugin can be loaded, so no plugin handle is ever given out and BASS_PluginFree has none to
// accept.
HPLUGIN BASS_PluginLoad(const void *, DWORD) { return Fail(BASS_ERROR_NOTAVAIL, HPLUGIN(0)); }
BOOL BASS_PluginFree(HPLUGIN) { return Fail(BASS_ERROR_HANDLE, FALSE); }

// ======================================================================
// streams
// ======================================================================

HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC *proc, void *user)
{
    if (!ValidFormat(freq, chans))
        return 0;
    int device;
    if (!DeviceReady(flags, device))
        return 0;
    ChannelPtr ch;
    // The STREAMPROC_ names are marker values, not functions that can be called. They must be
    // ruled out before proc is handed to a UserStream as a real callback.
    if (proc == STREAMPROC_PUSH)
        ch = std::make_shared<PushStream>(freq, chans, flags);
    else if (proc == STREAMPROC_DUMMY)
        ch = std::make_shared<DummyStream>(freq, chans, flags);
    else if (proc == STREAMPROC_DEVICE)
        return Fail(BASS_ERROR_NOTAVAIL, HSTREAM(0));
    else
        ch = std::make_shared<UserStream>(freq, chans, flags, proc, user);
    return Ok(Publish(ch, device));
}

// Opens the file, optionally finds its exact length, and only then makes and publishes the
// channel. A failure on the way leaves no handle behind.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void *file, QWORD offset, QWORD length, DWORD flags)
{
    if (mem || offset || length)
        return Fail(BASS_ERROR_NOTAVAIL, HSTREAM(0)); // whole files only
    if (!file)
        return Fail(BASS_ERROR_FILEOPEN, HSTREAM(0));
    int device;
    if (!DeviceReady(flags, device))
        return 0;
    const std::string path = FileNameUtf8(file, flags);
    auto dec = std::make_unique<Decoder>();
    int err = dec->OpenFile(path, (flags & BASS_SAMPLE_MONO) != 0);
    if (err)
        return Fail(err, HSTREAM(0));
    if (flags & BASS_STREAM_PRESCAN) {
        // counted from the packets where that is exact; otherwise a decode of
        // its own, so the stream stays at its start untouched
        Decoder::CountResult counted = dec->CountLength();
        // Lost means counting has used up the decoder's place in the file, so a fresh one is
        // opened for playback. The length is still unknown then, and the scan below runs as well.
        if (counted == Decoder::CountResult::Lost) {
            dec = std::make_unique<Decoder>();
            if (int e = dec->OpenFile(path, (flags & BASS_SAMPLE_MONO) != 0))
                return Fail(e, HSTREAM(0));
        }
        // The scan reads the file through a second decoder, which leaves dec at its start. If the
        // scan fails, the stream is still created, just without an exact length.
        if (counted != Decoder::CountResult::Counted) {
            Decoder scan;
            if (scan.OpenFile(path, (flags & BASS_SAMPLE_MONO) != 0) == 0 && scan.Prescan())
                dec->SetExactLength(scan.lengthFrames);
        }
    }
    auto ch = std::make_shared<DecodedStream>(Kind::File, std::move(dec), flags, 2.0);
    ch->fileName = path;
    // Published before Start, so the channel already has its device and handle when it begins to
    // work. dec was moved into the channel above and must not be used any more.
    DWORD h = Publish(ch, device);
    ch->Start();
    return Ok(h);
}

// Reuses an existing file stream in place of opening the file again. It returns false when the
// handle is not a file stream, when the sample format differs or when the restart fails.
bool vc::audiolib::TakeOverFileStream(HSTREAM handle, DWORD flags)
{
    ChannelPtr ch = Find(handle);
    auto *s = ch && ch->kind == Kind::File ? dynamic_cast<DecodedStream *>(ch.get()) : nullptr;
    if (!s)
        return false;
    // These flags settle the sample format and the way the stream is read when it is created, so
    // they must agree exactly. A stream made with DECODE and FLOAT is refused to a caller asking
    // for FLOAT alone, while a difference in the loop flag does not matter here and goes to
    // Restart.
    constexpr DWORD sample = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_SAMPLE_MONO | BASS_SAMPLE_8BITS;
    if ((s->flags.load() & sample) != (flags & sample))
        return false;
    return s->Restart(flags);
}

BOOL BASS_StreamFree(HSTREAM handle)
{
    // The error code for an unknown handle is left to Find, here and in the calls below; that is
    // why they return without Fail.
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    // Recording channels are turned away here; they are ended through BASS_ChannelStop.
    if (ch->kind == Kind::Record)
        return Fail(BASS_ERROR_NOTAVAIL, FALSE);
    FreeChannel(ch);
    return Ok(TRUE);
}

// Failure is DWORD(-1), since 0 can be a true count of bytes.
DWORD BASS_StreamPutData(HSTREAM handle, const void *buffer, DWORD length)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return DWORD(-1);
    if (ch->kind != Kind::Push)
        return Fail(BASS_ERROR_NOTAVAIL, DWORD(-1));
    return static_cast<PushStream *>(ch.get())->Put(buffer, length);
}

QWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return QWORD(-1);
    QWORD r = ch->FilePosition(mode);
    if (r == QWORD(-1))
        return Fail(BASS_ERROR_NOTFILE, r);
    return Ok(r);
}

// ======================================================================
// channels
// ======================================================================

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    return PlayChannel(ch, restart != 0) ? TRUE : FALSE;
}

BOOL BASS_ChannelStop(DWORD handle)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    // Tested before the decode flag, so a recording takes its own way of stopping whatever flags
    // it carries.
    if (ch->kind == Kind::Record)
        return StopRecordChannel(ch) ? TRUE : FALSE;
    // A decoding channel is pulled by whoever reads it and does not play by itself, so there is
    // nothing to stop.
    if (ch->flags.load() & BASS_STREAM_DECODE)
        return Fail(BASS_ERROR_DECODE, FALSE);
    return StopChannel(ch) ? TRUE : FALSE;
}

BOOL BASS_ChannelPause(DWORD handle)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    if (ch->flags.load() & BASS_STREAM_DECODE)
        return Fail(BASS_ERROR_DECODE, FALSE);
    return PauseChannel(ch) ? TRUE : FALSE;
}

// An unknown handle reports BASS_ACTIVE_STOPPED, the same value as a channel that is merely
// stopped; only the error code can tell them apart.
DWORD BASS_ChannelIsActive(DWORD handle)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return BASS_ACTIVE_STOPPED;
    return Ok(ChannelActive(ch));
}

DWORD BASS_ChannelGetDevice(DWORD handle)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return DWORD(-1);
    return Ok(DWORD(ch->device));
}

BOOL BASS_ChannelSetDevice(DWORD handle, DWORD device)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    Device *d = GetDevice(int(device), false);
    if (!d || !d->init)
        return Fail(BASS_ERROR_INIT, FALSE);
    // A playing channel sits in the output mix of its present device, and DetachFromDevice finds
    // that mix through ch->device. Changing the number now would make it search the wrong one.
    if (ch->playing.load())
        return Fail(BASS_ERROR_NOTAVAIL, FALSE);
    ch->device = int(device);
    return Ok(TRUE);
}

DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return DWORD(-1);
    // Only these flags may change after creation. Other bits in mask are dropped without an error,
    // and a mask of 0 just reads the flags.
    DWORD changeable = BASS_SAMPLE_LOOP | BASS_STREAM_AUTOFREE;
    if (ch->kind == Kind::Mixer)
        changeable |= BASS_MIXER_END | BASS_MIXER_NONSTOP;
    mask &= changeable;
    DWORD old = ch->flags.load(), nf;
    // If another thread changed the flags meanwhile, the exchange fails and reloads old, and the
    // new value is worked out again. Neither thread's change is lost that way.
    do {
        nf = (old & ~mask) | (flags & mask);
    } while (!ch->flags.compare_exchange_weak(old, nf));
    return Ok(nf);
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO *info)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    if (!info)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    info->freq = ch->freq;
    info->chans = ch->chans;
    info->flags = ch->flags.load();
    info->ctype = ch->ctype;
    info->origres = ch->origres;
    info->plugin = 0;
    info->sample = 0;
    // Points into the channel's own string, so it is valid only while the channel lives. Channels
    // that have no file give null.
    info->filename = ch->fileName.empty() ? nullptr : ch->fileName.c_str();
    return Ok(TRUE);
}

const char *BASS_ChannelGetTags(DWORD handle, DWORD tags)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return nullptr;
    const char *t = ch->Tags(tags);
    if (!t)
        return Fail(BASS_ERROR_NOTAVAIL, static_cast<const char *>(nullptr));
    return Ok(t);
}

// Reading moves a channel on, so one that plays through a device cannot be read here: the reader
// would take frames away from the output.
static bool IsReadable(const ChannelPtr &ch)
{
    return (ch->flags.load() & BASS_STREAM_DECODE) || ch->kind == Kind::Dummy || ch->kind == Kind::Record;
}

namespace {
// one FFT analyser per size and thread: made on first use
vc::dsp::FftAnalyzer &Analyzer(int size)
{
    // Kept per thread, so no lock is needed and two threads never share an analyser's working
    // memory. BASS_ChannelGetData asks for at most eight sizes, 256 to 32768, and they stay until
    // the thread ends.
    thread_local std::map<int, std::unique_ptr<vc::dsp::FftAnalyzer>> cache;
    auto &p = cache[size];
    if (!p)
        p = std::make_unique<vc::dsp::FftAnalyzer>(size);
    return *p;
}
} // namespace

DWORD BASS_ChannelGetData(DWORD handle, void *buffer, DWORD length)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return DWORD(-1);
    const int c = int(ch->chans);
    // Answered before the readable and buffer tests, so it works on playing channels and with a
    // null buffer. A negative count is reported as 0.
    if (length == BASS_DATA_AVAILABLE) {
        int64_t a = ch->Available();
        return Ok(DWORD(std::max<int64_t>(a, 0) * ch->BytesPerFrame()));
    }
    if (!IsReadable(ch))
        return Fail(BASS_ERROR_NOTAVAIL, DWORD(-1));
    if (!buffer)
        return Fail(BASS_ERROR_ILLPARAM, DWORD(-1));
    // For example 0x80000002 reads 1024 frames and writes 512 floats, 2048 bytes, which the buffer
    // must be able to hold. The other option bits are not looked at on this path.
    if (length & 0x80000000u) {
        // FFT: size 256 << (length & 7), read that many frames
        const int size = 256 << (length & 7);
        std::vector<float> frames(size_t(size) * c);
        int got = ReadFloat(ch, frames.data(), size);
        // No data counts as an error only at the end of the channel. One that has nothing at the
        // moment still gets an analysis, made from 0 frames.
        if (got == 0 && ch->ended)
            return Fail(BASS_ERROR_ENDED, DWORD(-1));
        Analyzer(size).analyze(frames.data(), got, c, static_cast<float *>(buffer));
        return Ok(DWORD(size / 2 * 4));
    }
    const bool wantFloat = (length & BASS_DATA_FLOAT) != 0;
    // The option bits share the word with the byte count and must go before the division below, or
    // they would be counted as bytes.
    length &= ~(BASS_DATA_FLOAT | BASS_DATA_NOREMOVE | BASS_DATA_FIXED);
    const int outBps = wantFloat ? 4 : ch->bytesPerSample;
    const int64_t outBpf = int64_t(outBps) * c;
    // A part of a frame at the end is dropped: 1002 bytes of 16-bit stereo are 250 frames, and
    // 1000 bytes are returned.
    int64_t frames = int64_t(length) / outBpf;
    uint8_t *out = static_cast<uint8_t *>(buffer);
    int64_t done = 0;
    // Taken before scratch is used: there is one such buffer for the channel, and
    // BASS_ChannelGetLevelEx writes to it too.
    std::lock_guard g(ch->lock);
    float *scr = ch->scratch.data();
    while (done < frames) {
        const int n = int(std::min<int64_t>(frames - done, kMaxBlock));
        uint8_t *dst = out + done * outBpf;
        int got;
        // Here the caller's buffer is input as well as output: its samples are loaded into
        // scratch, processed in place and written back. Loading must come before Process.
        if (ch->kind == Kind::Dummy) {
            ToFloat(dst, scr, size_t(n) * c, outBps);
            got = ch->Process(scr, n, false);
            FromFloat(scr, dst, size_t(got) * c, outBps);
        } else if (outBps == 4) {
            got = ch->Process(reinterpret_cast<float *>(dst), n, false);
        } else {
            got = ch->Process(scr, n, false);
            FromFloat(scr, dst, size_t(got) * c, outBps);
        }
        done += got;
        if (got < n)
            break;
    }
    // If some frames came before the end, their count is returned first; the next call, which gets
    // none, reports BASS_ERROR_ENDED.
    if (done == 0 && ch->ended)
        return Fail(BASS_ERROR_ENDED, DWORD(-1));
    return Ok(DWORD(done * outBpf));
}

// Measures by reading, so each call moves the channel on by the time measured. The piecewise
// results are joined so that the answer does not depend on how the read was cut up.
BOOL BASS_ChannelGetLevelEx(DWORD handle, float *levels, float length, DWORD flags)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    // A span must be above 0 and at most 1 second.
    if (!levels || length <= 0 || length > 1.0f)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    if (!IsReadable(ch))
        return Fail(BASS_ERROR_NOTAVAIL, FALSE);
    const int c = int(ch->chans);
    const vc::dsp::LevelLayout layout = (flags & BASS_LEVEL_MONO)     ? vc::dsp::LevelLayout::Mono
                                        : (flags & BASS_LEVEL_STEREO) ? vc::dsp::LevelLayout::Stereo
                                                                      : vc::dsp::LevelLayout::PerChannel;
    const bool rms = (flags & BASS_LEVEL_RMS) != 0;
    const int count = vc::dsp::levelCount(c, layout);
    // Half a second at 44100 is 22050 frames. Very short spans are raised to one frame, so there
    // is something to measure.
    int64_t want = std::max<int64_t>(1, int64_t(double(length) * ch->freq));
    std::lock_guard g(ch->lock);
    float *scr = ch->scratch.data();
    // combine pieces: peak = max, RMS = root of the mean of squares
    float acc[64] = {};
    float part[64];
    int64_t total = 0;
    while (want > 0) {
        const int n = int(std::min<int64_t>(want, kMaxBlock));
        const int got = ch->Process(scr, n, false);
        if (got > 0) {
            vc::dsp::measureLevels(scr, got, c, layout, rms, part);
            // RMS pieces are weighted by their length. 300 frames at 0.5 and 100 at 0.1 add up to
            // 75 + 1 = 76; divided by 400 frames and rooted that gives about 0.44, where a plain
            // average of the two would give 0.3.
            for (int i = 0; i < count && i < 64; ++i)
                acc[i] = rms ? acc[i] + part[i] * part[i] * float(got) : std::max(acc[i], part[i]);
            total += got;
        }
        want -= got;
        if (got < n)
            break;
    }
    if (total == 0 && ch->ended)
        return Fail(BASS_ERROR_ENDED, FALSE);
    // If no frame came but the channel has not ended, the levels are 0 and the call succeeds; the
    // test of total avoids a division by zero.
    for (int i = 0; i < count && i < 64; ++i)
        levels[i] = rms ? (total ? std::sqrt(acc[i] / float(total)) : 0.0f) : acc[i];
    return Ok(TRUE);
}

// Takes about 20 ms from the channel, so calling it also moves the position on. The stereo layout
// is asked for so that the result fits the two values of lv, whatever the channel count.
DWORD BASS_ChannelGetLevel(DWORD handle)
{
    float lv[2] = {0, 0};
    if (!BASS_ChannelGetLevelEx(handle, lv, 0.02f, BASS_LEVEL_STEREO))
        return DWORD(-1);
    return vc::dsp::packLevels(lv[0], lv[1]);
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return QWORD(-1);
    // The low byte of mode names the unit and the bits above it are options, so they are masked
    // off before the comparison.
    if ((mode & 0xff) != BASS_POS_BYTE)
        return Fail(BASS_ERROR_NOTAVAIL, QWORD(-1));
    const int64_t len = ch->LengthFrames();
    // A negative length means the channel cannot tell how long it is; that becomes an error rather
    // than a huge byte count.
    if (len < 0)
        return Fail(BASS_ERROR_NOTAVAIL, QWORD(-1));
    return Ok(ch->FramesToBytes(len));
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return QWORD(-1);
    if ((mode & 0xff) != BASS_POS_BYTE)
        return Fail(BASS_ERROR_NOTAVAIL, QWORD(-1));
    int64_t p;
    {
        // The lock covers only the copy of pos and is released again before FramesInDeviceBuffer
        // is called.
        std::lock_guard g(ch->lock);
        p = ch->pos;
    }
    // Without BASS_POS_DECODE the caller wants what is being heard, so frames still waiting in the
    // device buffer are taken off: position 48000 with 4800 waiting gives 43200. The lower limit
    // of 0 covers a buffer that holds more than pos.
    if (!(mode & BASS_POS_DECODE))
        p = std::max<int64_t>(0, p - FramesInDeviceBuffer(ch));
    return Ok(ch->FramesToBytes(p));
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    if ((mode & 0xff) != BASS_POS_BYTE)
        return Fail(BASS_ERROR_NOTAVAIL, FALSE);
    // A splitter is let through although it may not be able to seek, because for it this call
    // means a reset.
    if (!ch->CanSeek() && !(ch->kind == Kind::Split))
        return Fail(BASS_ERROR_NOTAVAIL, FALSE);
    int64_t frame = ch->BytesToFrames(pos);
    if (mode & BASS_POS_RELATIVE) {
        std::lock_guard g(ch->lock);
        frame += ch->pos;
    }
    // The requested position is not used for a splitter; it drops what it has waiting and carries
    // on from there.
    if (ch->kind == Kind::Split) {
        static_cast<Splitter *>(ch.get())->Reset();
        return Ok(TRUE);
    }
    const int64_t len = ch->LengthFrames();
    // Seeking exactly to the end is allowed, one frame further is not. Mixers, push streams and
    // channels of unknown length have no such limit here.
    if (ch->kind != Kind::Mixer && ch->kind != Kind::Push && len >= 0 && frame > len)
        return Fail(BASS_ERROR_POSITION, FALSE);
    if (!ch->SeekFrames(frame, mode))
        return FALSE;
    // Runs only after a successful seek, and with the channel's lock free, since AfterSeek takes
    // the mixer's and device's locks before that one.
    AfterSeek(ch);
    return Ok(TRUE);
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return -1;
    // The cast to a signed number lets a negative count from BASS_ChannelSeconds2Bytes come back
    // as a negative time. The whole-number division drops a part frame: 176402 bytes of 16-bit
    // stereo at 44100 are 44100 frames, exactly 1 second.
    return Ok(double(int64_t(pos) / ch->BytesPerFrame()) / double(ch->freq));
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return QWORD(-1);
    // whole frames; a negative time gives a negative count (callers test for it)
    const int64_t frames = int64_t(std::floor(pos * double(ch->freq) + 1e-7));
    // Half a second of 16-bit stereo at 44100 is 22050 frames, 88200 bytes. The small amount added
    // before rounding down saves a product that falls just short of a whole frame from losing that
    // frame. A negative count wraps in QWORD and must be cast back to be recognised.
    return Ok(QWORD(frames * ch->BytesPerFrame()));
}

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    std::lock_guard g(ch->lock);
    switch (attrib) {
    case BASS_ATTRIB_VOL:
        // A slide still running would go on changing the volume after this call, so it is ended
        // first. There is no upper limit: values above 1 are stored as given.
        ch->volSlide.active = false;
        ch->vol = std::max(0.0f, value);
        break;
    case BASS_ATTRIB_PAN:
        ch->panSlide.active = false;
        ch->pan = std::clamp(value, -1.0f, 1.0f);
        break;
    case BASS_ATTRIB_TEMPO:
    case BASS_ATTRIB_TEMPO_PITCH:
    case BASS_ATTRIB_TEMPO_FREQ:
        // The tempo values exist to be set on tempo streams alone; SetTempoAttrib decides whether
        // a value is acceptable.
        if (ch->kind != Kind::Tempo)
            return Fail(BASS_ERROR_ILLTYPE, FALSE);
        if (!static_cast<TempoStream *>(ch.get())->SetTempoAttrib(attrib, value))
            return Fail(BASS_ERROR_ILLPARAM, FALSE);
        break;
    case BASS_ATTRIB_NOBUFFER:
    case BASS_ATTRIB_NORAMP:
    case BASS_ATTRIB_BUFFER:
    case BASS_ATTRIB_SRC:
    case BASS_ATTRIB_NET_RESUME:
    case BASS_ATTRIB_MIXER_LATENCY:
    case BASS_ATTRIB_PUSH_LIMIT:
        break; // accepted; no effect here
    // BASS_ATTRIB_FREQ ends up here too: the rate can be read with BASS_ChannelGetAttribute but
    // not set.
    default:
        return Fail(BASS_ERROR_ILLTYPE, FALSE);
    }
    return Ok(TRUE);
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float *value)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    if (!value)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    std::lock_guard g(ch->lock);
    switch (attrib) {
    // During a slide the value is worked out from its progress: from 1.0 to 0.2 with 500 of 1000
    // frames done gives 0.6. The limit of 1 on total prevents a division by zero for a slide of no
    // length.
    case BASS_ATTRIB_VOL:
        *value = ch->volSlide.active
                     ? float(ch->volSlide.from + ((ch->volSlide.stopAtEnd ? 0.0f : ch->volSlide.to) - ch->volSlide.from) *
                                                     (double(ch->volSlide.done) / double(std::max<int64_t>(1, ch->volSlide.total))))
                     : ch->vol;
        break;
    case BASS_ATTRIB_PAN: *value = ch->pan; break;
    case BASS_ATTRIB_FREQ: *value = float(ch->freq); break;
    // Unlike setting, reading the tempo values does not depend on the kind of channel.
    case BASS_ATTRIB_TEMPO: *value = ch->tempo; break;
    case BASS_ATTRIB_TEMPO_PITCH: *value = ch->tempoPitch; break;
    case BASS_ATTRIB_TEMPO_FREQ: *value = ch->tempoFreq; break;
    case BASS_ATTRIB_CPU: *value = 0; break;
    default: return Fail(BASS_ERROR_ILLTYPE, FALSE);
    }
    return Ok(TRUE);
}

BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    attrib &= 0x00ffffff; // curve flags are not offered: slides are linear
    std::lock_guard g(ch->lock);
    Slide *s;
    float current;
    if (attrib == BASS_ATTRIB_VOL) {
        s = &ch->volSlide;
        float v = ch->vol;
        // A new slide starts where a running one stands at this moment; starting from the stored
        // volume could make the level jump.
        if (s->active)
            v = float(s->from + ((s->stopAtEnd ? 0.0f : s->to) - s->from) * (double(s->done) / double(std::max<int64_t>(1, s->total))));
        current = v;
        ch->vol = v;
    } else if (attrib == BASS_ATTRIB_PAN) {
        s = &ch->panSlide;
        current = ch->pan;
        value = std::clamp(value, -1.0f, 1.0f);
    } else if (attrib == BASS_ATTRIB_TEMPO || attrib == BASS_ATTRIB_TEMPO_PITCH) {
        // This call takes the channel's lock again while it is already held here, so that lock has
        // to allow a second entry by the same thread.
        return BASS_ChannelSetAttribute(handle, attrib, value); // tempo changes are immediate
    } else {
        return Fail(BASS_ERROR_ILLTYPE, FALSE);
    }
    s->active = true;
    s->from = current;
    // A negative target volume means fade to silence and then stop. This holds for volume only,
    // because -1 is an ordinary pan position.
    s->stopAtEnd = attrib == BASS_ATTRIB_VOL && value < 0;
    s->to = s->stopAtEnd ? 0.0f : value;
    // Slides are counted in frames of the channel: 500 ms at 44100 makes 22050.
    s->total = int64_t(double(time) * ch->freq / 1000.0);
    s->done = 0;
    if (s->total <= 0) {
        // immediate: takes effect with the next sample
        s->total = 0;
    }
    return Ok(TRUE);
}

BOOL BASS_ChannelIsSliding(DWORD handle, DWORD attrib)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    std::lock_guard g(ch->lock);
    // The answers below are returned directly rather than through Ok, so the error code is set
    // here. FALSE then means not sliding, while an unknown handle also gives FALSE but without
    // passing this line.
    SetError(BASS_OK);
    if (attrib == BASS_ATTRIB_VOL)
        return ch->volSlide.active;
    if (attrib == BASS_ATTRIB_PAN)
        return ch->panSlide.active;
    // Attribute 0 asks whether anything is sliding. Other attributes are never sliding, as
    // BASS_ChannelSlideAttribute applies tempo changes at once.
    if (attrib == 0)
        return ch->volSlide.active || ch->panSlide.active;
    return FALSE;
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC *proc, void *user)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return 0;
    // The low 24 bits name the event and the top byte holds options such as MIXTIME and ONETIME.
    const DWORD base = type & 0x00ffffff;
    switch (base) {
    case BASS_SYNC_POS:
    case BASS_SYNC_END:
    case BASS_SYNC_META:
    case BASS_SYNC_SLIDE:
    case BASS_SYNC_STALL:
    case BASS_SYNC_DOWNLOAD:
    case BASS_SYNC_FREE:
    case BASS_SYNC_SETPOS:
    case BASS_SYNC_OGG_CHANGE:
    case BASS_SYNC_DEV_FAIL:
    case BASS_SYNC_LENGTH:
        break;
    default:
        return Fail(BASS_ERROR_ILLTYPE, HSYNC(0));
    }
    SyncEntry s;
    s.handle = NewSubHandle();
    s.type = base;
    s.flags = type & (BASS_SYNC_MIXTIME | BASS_SYNC_ONETIME);
    // param has a meaning only for position syncs, where it is turned from bytes into frames of
    // this channel; for the other types it is not kept.
    s.posFrame = base == BASS_SYNC_POS ? ch->BytesToFrames(param) : 0;
    s.proc = proc;
    s.user = user;
    std::lock_guard g(ch->lock);
    ch->syncs.push_back(s);
    return Ok(s.handle);
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    std::lock_guard g(ch->lock);
    for (SyncEntry &s : ch->syncs)
        if (s.handle == sync && !s.removed) {
            // Marked rather than erased: erasing would shift the vector under a loop that is
            // walking it, for example when a callback removes its own sync.
            s.removed = true;
            return Ok(TRUE);
        }
    return Fail(BASS_ERROR_HANDLE, FALSE);
}

BOOL BASS_ChannelWaitSyncs()
{
    DrainService();
    return Ok(TRUE);
}

// taken under one channel's lock, by threads that hold different channels' locks
static std::atomic<uint64_t> g_dspOrder{0};

HDSP BASS_ChannelSetDSP(DWORD handle, DSPPROC *proc, void *user, int priority)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return 0;
    if (!proc)
        return Fail(BASS_ERROR_ILLPARAM, HDSP(0));
    DspEntry d;
    d.handle = NewSubHandle();
    d.priority = priority;
    d.proc = proc;
    d.user = user;
    std::lock_guard g(ch->lock);
    // Numbered under the channel's lock, so within one channel the numbers rise in the order the
    // entries are added and can tell apart entries of equal priority.
    d.order = ++g_dspOrder;
    ch->dsps.push_back(d);
    ch->SortDsps();
    return Ok(d.handle);
}

// Callbacks and effects share one chain and one kind of handle, so this serves both. The entry is
// marked and stays in the list, as with syncs; its effect pointer is left in place.
static bool RemoveDspEntry(const ChannelPtr &ch, DWORD h)
{
    std::lock_guard g(ch->lock);
    for (DspEntry &d : ch->dsps)
        if (d.handle == h && !d.removed) {
            d.removed = true;
            d.proc = nullptr;
            return true;
        }
    return false;
}

BOOL BASS_ChannelRemoveDSP(DWORD handle, HDSP dsp)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    if (!RemoveDspEntry(ch, dsp))
        return Fail(BASS_ERROR_HANDLE, FALSE);
    return Ok(TRUE);
}

HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return 0;
    // The processor is built for this channel's rate and channel count, before any lock is taken.
    // A null result stands for an unknown effect type.
    std::shared_ptr<FxProcessor> fx = MakeFx(type, int(ch->freq), int(ch->chans));
    if (!fx)
        return Fail(BASS_ERROR_ILLTYPE, HFX(0));
    DspEntry d;
    d.handle = NewSubHandle();
    d.priority = priority;
    d.fx = fx;
    d.fxType = type;
    {
        // The inner block ends this lock before g_fxLock is taken, so the two are not nested.
        std::lock_guard g(ch->lock);
        d.order = ++g_dspOrder;
        ch->dsps.push_back(d);
        ch->SortDsps();
    }
    std::lock_guard fg(g_fxLock);
    g_fx[d.handle] = FxRef{handle, fx};
    return Ok(d.handle);
}

BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    // Fails if the effect is not on this channel, and the table is then left as it was.
    if (!RemoveDspEntry(ch, fx))
        return Fail(BASS_ERROR_HANDLE, FALSE);
    std::lock_guard fg(g_fxLock);
    g_fx.erase(fx); // the channel keeps the processor alive while it may run
    return Ok(TRUE);
}

static std::shared_ptr<FxProcessor> FindFx(HFX h)
{
    std::lock_guard fg(g_fxLock);
    auto it = g_fx.find(h);
    if (it == g_fx.end())
        return nullptr;
    // Entries of freed channels are not cleared away when the channel goes; they are dropped here,
    // the next time their handle is used.
    if (!FindQuiet(it->second.channel)) {
        g_fx.erase(it);
        return nullptr;
    }
    // The copied pointer keeps the processor alive after the lock is released, even if the effect
    // is removed on another thread meanwhile.
    return it->second.fx;
}

BOOL BASS_FXSetParameters(HFX handle, const void *params)
{
    auto fx = FindFx(handle);
    if (!fx)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!params || !fx->SetParams(params))
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    return Ok(TRUE);
}

BOOL BASS_FXGetParameters(HFX handle, void *params)
{
    auto fx = FindFx(handle);
    if (!fx)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    if (!params || !fx->GetParams(params))
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    return Ok(TRUE);
}

BOOL BASS_FXReset(DWORD handle)
{
    // The handle may name an effect or a channel. The effect table is tried first, and a miss
    // there is not yet an error.
    if (auto fx = FindFx(handle)) {
        fx->Reset();
        return Ok(TRUE);
    }
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    std::lock_guard g(ch->lock);
    // For a channel, its remaining effects are reset. Plain DSP callbacks have no processor and
    // are passed over.
    for (DspEntry &d : ch->dsps)
        if (d.fx && !d.removed)
            d.fx->Reset();
    return Ok(TRUE);
}

// ======================================================================
// mixers
// ======================================================================

DWORD BASS_Mixer_GetVersion() { return 0x02041100; }

HSTREAM BASS_Mixer_StreamCreate(DWORD freq, DWORD chans, DWORD flags)
{
    if (!ValidFormat(freq, chans))
        return 0;
    int device;
    if (!DeviceReady(flags, device))
        return 0;
    auto m = std::make_shared<Mixer>(freq, chans, flags);
    return Ok(Publish(m, device));
}

BOOL BASS_Mixer_StreamAddChannelEx(HSTREAM handle, DWORD channel, DWORD flags, QWORD start, QWORD length)
{
    ChannelPtr mc = Find(handle);
    if (!mc)
        return FALSE;
    auto mixer = AsMixer(mc);
    if (!mixer)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    ChannelPtr src = Find(channel);
    if (!src)
        return FALSE;
    // A mixer feeding itself would have to read its own output in order to make it.
    if (src == mc)
        return Fail(BASS_ERROR_ILLPARAM, FALSE);
    // The mixer pulls the source's data itself, so the source must not be one that plays through a
    // device.
    if (!(src->flags.load() & BASS_STREAM_DECODE))
        return Fail(BASS_ERROR_DECODE, FALSE);
    // A channel feeds one mixer at a time. The link also counts as expired once the former mixer
    // is gone, so such a channel can be added again.
    if (!src->mixer.expired())
        return Fail(BASS_ERROR_ALREADY, FALSE);
    std::lock_guard g(mixer->lock);
    // start and length are bytes in the mixer's format, not the source's: with a float stereo
    // mixer at 48000, 384000 bytes are 48000 frames, one second.
    if (!mixer->Add(src, flags, mixer->BytesToFrames(start), mixer->BytesToFrames(length)))
        return Fail(BASS_ERROR_MEM, FALSE);
    return Ok(TRUE);
}

BOOL BASS_Mixer_StreamAddChannel(HSTREAM handle, DWORD channel, DWORD flags)
{
    return BASS_Mixer_StreamAddChannelEx(handle, channel, flags, 0, 0);
}

DWORD BASS_Mixer_StreamGetChannels(HSTREAM handle, DWORD *channels, DWORD count)
{
    ChannelPtr mc = Find(handle);
    if (!mc)
        return DWORD(-1);
    auto mixer = AsMixer(mc);
    if (!mixer)
        return Fail(BASS_ERROR_HANDLE, DWORD(-1));
    std::lock_guard g(mixer->lock);
    // Counts the sources that are not marked removed, whether or not they fit. With 5 sources, a
    // null array returns 5 and an array of 3 is filled and returns 3.
    DWORD n = 0;
    for (auto &s : mixer->sources) {
        if (s->removed)
            continue;
        if (channels && n < count)
            channels[n] = s->ch->handle;
        ++n;
    }
    return Ok(channels ? std::min(n, count) : n);
}

HSTREAM BASS_Mixer_ChannelGetMixer(DWORD handle)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return 0;
    ChannelPtr m = ch->mixer.lock();
    if (!m)
        return Fail(BASS_ERROR_HANDLE, HSTREAM(0)); // not in a mixer: no error code of its own
    return Ok(m->handle);
}

// Runs fn on the source's entry with its mixer locked.
template <class Fn> static bool WithSource(DWORD handle, Fn fn)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return false;
    auto mixer = MixerOf(ch);
    if (!mixer)
        return Fail(BASS_ERROR_HANDLE, false);
    // Held while fn runs, so the MixSource passed to it is valid only inside fn. A false from fn
    // is handed on, and the error it set stays.
    std::lock_guard g(mixer->lock);
    // Looked up again under the lock, as the channel may have been taken out of the mixer since
    // MixerOf found it.
    MixSource *s = mixer->FindSource(ch.get());
    if (!s)
        return Fail(BASS_ERROR_HANDLE, false);
    return fn(*mixer, *s, ch);
}

DWORD BASS_Mixer_ChannelFlags(DWORD handle, DWORD flags, DWORD mask)
{
    DWORD result = DWORD(-1);
    WithSource(handle, [&](Mixer &m, MixSource &s, const ChannelPtr &) {
        const DWORD changeable = BASS_MIXER_CHAN_PAUSE | BASS_MIXER_CHAN_LIMIT | BASS_MIXER_CHAN_BUFFER |
                                 BASS_MIXER_CHAN_NORAMPIN | BASS_MIXER_CHAN_DOWNMIX | BASS_STREAM_AUTOFREE;
        mask &= changeable;
        const DWORD old = s.flags;
        s.flags = (old & ~mask) | (flags & mask);
        // Acts only on the change from paused to running. The source then gets a short ramp,
        // unless its own flag or the global setting turns ramps off.
        if ((old & BASS_MIXER_CHAN_PAUSE) && !(s.flags & BASS_MIXER_CHAN_PAUSE)) {
            if (!(s.flags & BASS_MIXER_CHAN_NORAMPIN) && !Cfg().noRamp.load())
                s.rampIn = 64;
            // un-paused from another source's MIXTIME sync: it starts on that sample (it
            // is mixed after that source in this block, being added after it)
            if (const int64_t at = m.SyncOffset(); at >= 0)
                s.delay = std::max(s.delay, at);
        }
        result = s.flags;
        return true;
    });
    // Set on success only, so the error left by WithSource is still there after a failure.
    if (result != DWORD(-1))
        SetError(BASS_OK);
    return result;
}

BOOL BASS_Mixer_ChannelRemove(DWORD handle)
{
    bool ok = WithSource(handle, [&](Mixer &m, MixSource &s, const ChannelPtr &) {
        m.Remove(&s, false);
        return true;
    });
    return ok ? Ok(TRUE) : FALSE;
}

QWORD BASS_Mixer_ChannelGetPosition(DWORD handle, DWORD mode)
{
    // Adds BASS_POS_DECODE because a mixer source has no device buffer of its own to take off.
    return BASS_ChannelGetPosition(handle, mode | BASS_POS_DECODE);
}

BOOL BASS_Mixer_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode)
{
    return BASS_ChannelSetPosition(handle, pos, mode);
}

BOOL BASS_Mixer_ChannelSetMatrix(DWORD handle, const void *matrix)
{
    bool ok = WithSource(handle, [&](Mixer &m, MixSource &s, const ChannelPtr &ch) {
        // One value for each pair of mixer output and source input, so a mono source in a stereo
        // mixer needs 2 floats and a stereo one needs 4. The caller's array must hold them all;
        // they are copied. Null removes the matrix.
        const size_t n = size_t(m.chans) * ch->chans;
        if (!matrix) {
            s.matrix.clear();
            return true;
        }
        s.matrix.assign(static_cast<const float *>(matrix), static_cast<const float *>(matrix) + n);
        return true;
    });
    return ok ? Ok(TRUE) : FALSE;
}

BOOL BASS_Mixer_ChannelGetMatrix(DWORD handle, void *matrix)
{
    bool ok = WithSource(handle, [&](Mixer &m, MixSource &s, const ChannelPtr &ch) {
        if (!matrix)
            return Fail(BASS_ERROR_ILLPARAM, false);
        float *out = static_cast<float *>(matrix);
        const int inC = int(ch->chans), outC = int(m.chans);
        // Rows are outputs and columns are inputs. With no matrix set, a mono source is reported
        // at 1.0 on every output and others channel by channel: a stereo source in a 4-channel
        // mixer has rows 0 and 1 on the diagonal and rows 2 and 3 all 0.
        for (int o = 0; o < outC; ++o)
            for (int i = 0; i < inC; ++i)
                out[o * inC + i] = s.matrix.empty() ? ((inC == 1 || i == o) ? 1.0f : 0.0f) : s.matrix[size_t(o) * inC + i];
        return true;
    });
    return ok ? Ok(TRUE) : FALSE;
}

BOOL BASS_Mixer_ChannelSetEnvelope(DWORD handle, DWORD type, const BASS_MIXER_NODE *nodes, DWORD count)
{
    if ((type & 0xffff) != BASS_MIXER_ENV_VOL) {
        SetError(BASS_ERROR_ILLTYPE);
        return FALSE;
    }
    bool ok = WithSource(handle, [&](Mixer &m, MixSource &s, const ChannelPtr &) {
        // The old envelope goes in any case, so a call with no nodes simply removes it.
        s.env.clear();
        s.envLoop = (type & BASS_MIXER_ENV_LOOP) != 0;
        if (!nodes || count == 0)
            return true;
        // positions count from the source's start in the mixer, looping or
        // not, also when it is already playing; they become mixer frames
        for (DWORD i = 0; i < count; ++i) {
            BASS_MIXER_NODE n = nodes[i];
            n.pos = QWORD(m.BytesToFrames(n.pos));
            s.env.push_back(n);
        }
        // A stable sort keeps nodes at the same position in the order given, so two of them can
        // describe a sudden step.
        std::stable_sort(s.env.begin(), s.env.end(),
                         [](const BASS_MIXER_NODE &a, const BASS_MIXER_NODE &b) { return a.pos < b.pos; });
        return true;
    });
    return ok ? Ok(TRUE) : FALSE;
}

QWORD BASS_Mixer_ChannelGetEnvelopePos(DWORD handle, DWORD type, float *value)
{
    QWORD result = QWORD(-1);
    WithSource(handle, [&](Mixer &m, MixSource &s, const ChannelPtr &) {
        if ((type & 0xffff) != BASS_MIXER_ENV_VOL || s.env.empty())
            return Fail(BASS_ERROR_NOTAVAIL, false);
        if (value) {
            // Before the first node its value holds, and after the last node that one's; in
            // between, the value is interpolated.
            int64_t t = s.mixPos;
            float v = s.env.back().value;
            if (t <= int64_t(s.env.front().pos))
                v = s.env.front().value;
            else
                for (size_t i = 1; i < s.env.size(); ++i)
                    if (t < int64_t(s.env[i].pos)) {
                        // With nodes 1.0 at 0 and 0.0 at 1000, frame 250 gives k = 0.25 and the
                        // value 0.75. The divisor cannot be 0: t is at or past the earlier node
                        // and before this one, so the two positions differ.
                        double k = double(t - int64_t(s.env[i - 1].pos)) / double(s.env[i].pos - s.env[i - 1].pos);
                        v = float(s.env[i - 1].value + (s.env[i].value - s.env[i - 1].value) * k);
                        break;
                    }
            *value = v;
        }
        // The position is returned in bytes of the mixer's format, not the source's.
        result = m.FramesToBytes(s.mixPos);
        return true;
    });
    if (result != QWORD(-1))
        SetError(BASS_OK);
    return result;
}

// ======================================================================
// splitters
// ======================================================================

HSTREAM BASS_Split_StreamCreate(DWORD channel, DWORD flags, const int *chanmap)
{
    ChannelPtr src = Find(channel);
    if (!src)
        return 0;
    // A map that ends early with -1 fails at that entry, so nothing after it is read.
    if (chanmap) {
        for (DWORD i = 0; i < src->chans; ++i)
            if (chanmap[i] != int(i))
                return Fail(BASS_ERROR_NOTAVAIL, HSTREAM(0)); // only the full, unchanged set of channels
    }
    int device;
    if (!DeviceReady(flags, device))
        return 0;
    auto sp = std::make_shared<Splitter>(src, flags);
    return Ok(Publish(sp, device));
}

BOOL BASS_Split_StreamReset(DWORD handle)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return FALSE;
    if (ch->kind == Kind::Split) {
        static_cast<Splitter *>(ch.get())->Reset();
        return Ok(TRUE);
    }
    // Given the source instead of a splitter, the mark is moved in the shared group and so applies
    // to all its splitters.
    std::lock_guard g(ch->lock);
    if (!ch->splitGroup)
        return Fail(BASS_ERROR_HANDLE, FALSE);
    ch->splitGroup->resetAt = ch->splitGroup->written;
    return Ok(TRUE);
}

DWORD BASS_Split_StreamGetSource(HSTREAM handle)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return 0;
    if (ch->kind != Kind::Split)
        return Fail(BASS_ERROR_HANDLE, DWORD(0));
    return Ok(static_cast<Splitter *>(ch.get())->source->handle);
}

DWORD BASS_Split_StreamGetAvailable(DWORD handle)
{
    ChannelPtr ch = Find(handle);
    if (!ch)
        return DWORD(-1);
    if (ch->kind != Kind::Split)
        return Fail(BASS_ERROR_HANDLE, DWORD(-1));
    auto *sp = static_cast<Splitter *>(ch.get());
    // The source's lock guards the group's counters; AfterSeek and the reset above change them
    // under the same lock.
    std::lock_guard g(sp->source->lock);
    // Reading starts at the latest of three points: the reader's place, the reset mark and the
    // oldest frame still in the buffer. With 10000 written, capacity 4000, the reader at 5000 and
    // a reset at 2000, that is 6000, leaving 4000 frames.
    int64_t from = std::max({sp->readPos, sp->group->resetAt, sp->group->written - sp->group->capacity});
    return Ok(DWORD((sp->group->written - from) * sp->BytesPerFrame()));
}

// ======================================================================
// tempo
// ======================================================================

DWORD BASS_FX_GetVersion() { return 0x02041200; }

HSTREAM BASS_FX_TempoCreate(DWORD chan, DWORD flags)
{
    ChannelPtr src = Find(chan);
    if (!src)
        return 0;
    // The tempo stream pulls its source's data itself, so the source must be a decoding channel
    // and, as tested next, not already be feeding a mixer.
    if (!(src->flags.load() & BASS_STREAM_DECODE))
        return Fail(BASS_ERROR_DECODE, HSTREAM(0));
    if (!src->mixer.expired())
        return Fail(BASS_ERROR_ALREADY, HSTREAM(0));
    int device;
    if (!DeviceReady(flags, device))
        return 0;
    // Building the stream can throw, and callers of this interface expect an error code rather
    // than an exception. Nothing has been registered at that point.
    try {
        auto t = std::make_shared<TempoStream>(src, flags);
        return Ok(Publish(t, device));
    } catch (const std::exception &) {
        return Fail(BASS_ERROR_FORMAT, HSTREAM(0));
    }
}

DWORD BASS_FX_TempoGetSource(HSTREAM chan)
{
    ChannelPtr ch = Find(chan);
    if (!ch)
        return 0;
    if (ch->kind != Kind::Tempo)
        return Fail(BASS_ERROR_HANDLE, DWORD(0));
    return Ok(static_cast<TempoStream *>(ch.get())->source->handle);
}
