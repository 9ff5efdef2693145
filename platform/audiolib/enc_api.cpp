// The BASS_Encode_* calls: starting, pausing, stopping and notifying encoders.
#include "platform/audiolib/al_channel.h"
#include "platform/audiolib/enc_encoder.h"
#include "platform/winapi/cmdline.h"

#include <QString>

using namespace vc::al;
using namespace vc::al::enc;

namespace {

// The flags decide how the untyped pointer is read: UTF-16 with BASS_UNICODE, UTF-8 otherwise.
// Null gives an empty string.
QString Text(const void *p, DWORD flags)
{
    if (!p)
        return {};
    if (flags & BASS_UNICODE)
        return QString::fromUtf16(static_cast<const char16_t *>(p));
    return QString::fromUtf8(static_cast<const char *>(p));
}

// Fills in the channel's format and the sample format asked for; false with the error set.
bool Prepare(Encoder &e, DWORD handle, DWORD flags)
{
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(handle, &info))
        return false;
    e.channel = handle;
    e.flags = flags;
    e.freq = int(info.freq);
    e.inChans = int(info.chans);
    // Only the encoder's output side becomes mono; inChans keeps the channel's real count, which
    // is the layout the incoming samples have.
    e.chans = (flags & BASS_ENCODE_MONO) ? 1 : e.inChans;
    // Samples are little-endian as a WAV file has them, big-endian only when asked without a header.
    e.bigEndian = (flags & BASS_ENCODE_BIGEND) && (flags & BASS_ENCODE_NOHEAD);
    // The conversion choices share one bit field, and BASS_ENCODE_FP_AUTO serves as its mask. A
    // field of 0 means no conversion was asked for; a value without its own case, the full mask
    // included, ends up as 16 bits.
    switch (flags & BASS_ENCODE_FP_AUTO) {
    case BASS_ENCODE_FP_8BIT:
        e.bits = 8;
        break;
    case BASS_ENCODE_FP_16BIT:
        e.bits = 16;
        break;
    case BASS_ENCODE_FP_24BIT:
        e.bits = 24;
        break;
    case BASS_ENCODE_FP_32BIT:
        e.bits = 32;
        break;
    case 0:
        // The channel's own format.
        if (info.flags & BASS_SAMPLE_FLOAT) {
            e.bits = 32;
            // Set only here: the explicit 32-bit choice above leaves isFloat alone.
            e.isFloat = true;
        } else {
            e.bits = (info.flags & BASS_SAMPLE_8BITS) ? 8 : 16;
        }
        break;
    default:
        e.bits = 16;
        break;
    }
    // Applied before the encoder is registered or begun, so one asked to start paused is never
    // running unpaused in between.
    e.SetPaused((flags & BASS_ENCODE_PAUSE) != 0);
    return true;
}

// Shared last step of the start calls. The encoder is registered before Begin(), so a failed start
// has to be taken out of the registry again. The local pointer keeps the object alive, so
// startError can still be read after that.
HENCODE Launch(const EncoderPtr &e)
{
    RegisterEncoder(e);
    if (!e->Begin()) {
        UnregisterEncoder(e->handle);
        // A failure without a recorded reason is reported as unknown, so the caller does not get
        // error code 0 along with a null handle.
        return Fail<HENCODE>(e->startError ? e->startError : BASS_ERROR_UNKNOWN, 0);
    }
    return Ok(e->handle);
}

} // namespace

DWORD BASS_Encode_GetVersion()
{
    return 0x02041000;
}

HENCODE BASS_Encode_Start(DWORD handle, const void *cmdline, DWORD flags, ENCODEPROC *proc, void *user)
{
    auto e = std::make_shared<Encoder>();
    if (!Prepare(*e, handle, flags))
        return 0;
    const QStringList argv = vc::SplitCommandLine(Text(cmdline, flags));
    if (argv.isEmpty())
        return Fail<HENCODE>(BASS_ERROR_ILLPARAM, 0);
    e->kind = Encoder::Kind::Program;
    // The first word is the program and the rest are its arguments: "enc -b 192 out" runs enc with
    // three arguments.
    e->program = argv.first();
    e->args = argv.mid(1);
    e->outProc = proc;
    e->outUser = user;
    return Launch(e);
}

HENCODE BASS_Encode_StartUser(DWORD handle, const void *filename, DWORD flags, ENCODEPROCEX *proc, void *user)
{
    auto e = std::make_shared<Encoder>();
    if (!Prepare(*e, handle, flags))
        return 0;
    e->kind = Encoder::Kind::User;
    e->fileName = Text(filename, flags).toStdString();
    e->userProc = proc;
    e->userUser = user;
    return Launch(e);
}

namespace {

// A libFLAC encoder of 16- or 24-bit samples; null with the error set.
std::shared_ptr<Encoder> FlacEncoder(DWORD handle, const void *options, DWORD flags)
{
    auto e = std::make_shared<Encoder>();
    if (!Prepare(*e, handle, flags))
        return nullptr;
    // Other widths are moved to one of the two accepted: 8-bit samples become 16, and a float
    // channel becomes 24 to keep more of its resolution. isFloat must be read here before the next
    // line clears it.
    if (e->bits != 16 && e->bits != 24)
        e->bits = e->isFloat ? 24 : 16;
    e->isFloat = false;
    e->bigEndian = false; // libFLAC takes its samples little-endian
    e->kind = Encoder::Kind::Flac;
    e->flacOptions = Text(options, flags).toStdString();
    return e;
}

} // namespace

HENCODE BASS_Encode_FLAC_Start(DWORD handle, const void *options, DWORD flags, ENCODEPROCEX *proc, void *user)
{
    auto e = FlacEncoder(handle, options, flags);
    if (!e)
        return 0;
    e->userProc = proc;
    e->userUser = user;
    return Launch(e);
}

HENCODE BASS_Encode_FLAC_StartFile(DWORD handle, const void *options, DWORD flags, const void *filename)
{
    // Checked before anything is built, since Text() would turn null into an empty name without an
    // error.
    if (!filename)
        return Fail<HENCODE>(BASS_ERROR_ILLPARAM, 0);
    auto e = FlacEncoder(handle, options, flags);
    if (!e)
        return 0;
    e->fileName = Text(filename, flags).toStdString();
    return Launch(e);
}

BOOL BASS_Encode_SetPaused(DWORD handle, BOOL paused)
{
    EncoderPtr e = FindEncoder(handle);
    // The handle may name one encoder or a channel. An encoder match wins; otherwise the call
    // applies to all encoders currently found on that channel. The stop and notify calls resolve
    // their handle the same way.
    std::vector<EncoderPtr> all = e ? std::vector<EncoderPtr>{e} : OnChannel(handle);
    if (all.empty())
        return Fail(BASS_ERROR_HANDLE, FALSE);
    for (auto &x : all)
        x->SetPaused(paused != FALSE);
    return Ok(TRUE);
}

DWORD BASS_Encode_IsActive(DWORD handle)
{
    EncoderPtr e = FindEncoder(handle);
    if (!e) {
        std::vector<EncoderPtr> all = OnChannel(handle);
        // The return value equals that of an encoder that has ended; only the error code tells the
        // two apart.
        if (all.empty())
            return Fail<DWORD>(BASS_ERROR_HANDLE, BASS_ACTIVE_STOPPED);
        // For a channel handle, only the first encoder found stands for the channel, even if
        // others are in another state.
        e = all.front();
    }
    if (!e->Running())
        return Ok(BASS_ACTIVE_STOPPED);
    return Ok(e->Paused() ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_PLAYING);
}

BOOL BASS_Encode_StopEx(DWORD handle, BOOL queue)
{
    EncoderPtr e = FindEncoder(handle);
    std::vector<EncoderPtr> all = e ? std::vector<EncoderPtr>{e} : OnChannel(handle);
    if (all.empty())
        return Fail(BASS_ERROR_HANDLE, FALSE);
    bool ok = true;
    // Finish() stands on the left of the && so that it runs for every encoder, even after an
    // earlier one failed.
    for (auto &x : all)
        ok = x->Finish(queue != FALSE) && ok;
    // On failure no new error code is set here; whatever was last set remains for the caller to
    // read.
    return ok ? Ok(TRUE) : FALSE;
}

BOOL BASS_Encode_Stop(DWORD handle)
{
    return BASS_Encode_StopEx(handle, FALSE);
}

BOOL BASS_Encode_SetNotify(DWORD handle, ENCODENOTIFYPROC *proc, void *user)
{
    EncoderPtr e = FindEncoder(handle);
    std::vector<EncoderPtr> all = e ? std::vector<EncoderPtr>{e} : OnChannel(handle);
    if (all.empty())
        return Fail(BASS_ERROR_HANDLE, FALSE);
    // Reaches the encoders present now; one started later on the same channel needs its own call.
    for (auto &x : all)
        x->SetNotify(proc, user);
    return Ok(TRUE);
}

QWORD BASS_Encode_GetDropped(HENCODE handle)
{
    // Unlike the calls above, this takes an encoder handle only, as the count belongs to a single
    // encoder.
    EncoderPtr e = FindEncoder(handle);
    if (!e)
        return Fail<QWORD>(BASS_ERROR_HANDLE, 0);
    return Ok(QWORD(e->Dropped()));
}
