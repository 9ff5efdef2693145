/*
 * Runs the broadcast outputs: copies the programme audio to each active output, encodes it,
 * connects to the server and reconnects after a failure. A DSP on the source pushes audio into an
 * output's split channel and wakes its feeder thread, which reads the output's mixer and so drives
 * the encoder. Starting creates the channels on the main thread and leaves the connecting to a
 * thread of its own; stopping hands the handles to another thread to be freed. Output state is
 * guarded by TBroadcastLock, which is taken again in nested calls, while the DSP works from a
 * published snapshot without it. A failure ends in EncoderNotify, which queues a reconnect timer
 * on the main thread.
 */
#include "player/broadcast/broadcast_main.h"

#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/vc_wndproc.h"

#include "player/broadcast/broadcast_stats.h"
#include "player/broadcast/broadcast_title.h"
#include "player/broadcast/vc_publish.h"

#include "audio/audio_main.h"
#include "core/audioexception.h"
#include "core/log.h"
#include "core/mainthread.h"
#include "core/suthread.h"
#include "core/threadassert.h"
#include "core/utils.h"
#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_encode.h"
#include "platform/audiolib/audiolib_wma.h"
#include "platform/winapi/cmdline.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaProperty>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace vc {

namespace {

// Library callbacks and worker threads reach the broadcaster through this pointer, so they test it
// for null before use.
TBroadcaster *GBroadcaster = nullptr;
// Raised in the stop thread's constructor, on the caller's thread, so a wait that begins right
// after a stop already counts a thread that has not run yet.
std::atomic<int> GStopThreads{0};
// Connecting threads still running: they reach the broadcaster and the outputs, so the
// stop of every output waits for them as for the stop threads.
std::atomic<int> GInitThreads{0};

// Wakes a feeder; set from the mixing thread without a lock.
struct TFeedEvent
{
    std::atomic<bool> Signalled{false};
    void Set()
    {
        Signalled.store(true, std::memory_order_release);
        Signalled.notify_one();
    }
    // Several Set calls before a Wait give a single wake. That is enough because the feeder goes
    // by the amount queued in the split channel and not by the number of signals.
    void Wait()
    {
        Signalled.wait(false, std::memory_order_acquire);
        Signalled.store(false, std::memory_order_release);
    }
};

struct TFeedTarget
{
    DWORD Split;
    // Shared with the feeder: a snapshot still in use by the DSP keeps the event alive after the
    // feeder has deleted itself.
    std::shared_ptr<TFeedEvent> Event;
};
using TFeedTargets = std::vector<TFeedTarget>;

// The set the source DSP copies into; replaced whole, never changed in place.
std::shared_ptr<const TFeedTargets> GTargets = std::make_shared<const TFeedTargets>();

// Null while there is no broadcaster or no settings, which the lookups below treat as an empty
// list. Callers hold TBroadcastLock while they use the result.
TBroadcastOutputs *Outputs()
{
    return GBroadcaster && GBroadcaster->Settings() ? GBroadcaster->Settings()->BOutputs : nullptr;
}

TBroadcastOutput *FindOutputById(const QString &AID)
{
    TBroadcastOutputs *L = Outputs();
    for (int i = 0; L && i < L->Count(); i++)
        if (L->Items(i)->EncoderID == AID)
            return L->Items(i);
    return nullptr;
}

// Finds the output by the address of its notify object, which is compared and not dereferenced. A
// late callback for an output that has since been removed therefore gets null.
TBroadcastOutput *FindOutputByNotifyObj(const void *AObj)
{
    TBroadcastOutputs *L = Outputs();
    for (int i = 0; L && i < L->Count(); i++)
        if (L->Items(i)->EncNotifyObj.get() == AObj)
            return L->Items(i);
    return nullptr;
}


// Fields are separated by colons and counted from 0: in "[I]:8000:50" field 1 is the port "8000"
// and field 2 the listener limit "50". A missing field gives an empty string.
QString InternalServerField(const QString &AServer, int AField)
{
    return AServer.section(QLatin1Char(':'), AField, AField);
}


// The built-in program from the plugins folder when it is there, else from PATH. The
// Vorbis encoder is packaged as "oggenc" here; it takes the same options.
QString Program(const QString &APluginsFolder, const QString &AName)
{
    const QString P = APluginsFolder + AName;
    // A path with a blank is quoted because the result becomes the start of a command line, where
    // the blank would otherwise end the program name.
    if (QFileInfo(P).isFile())
        return P.contains(QLatin1Char(' ')) ? QLatin1Char('"') + P + QLatin1Char('"') : P;
    if (AName == QLatin1String("oggenc2") && QStandardPaths::findExecutable(AName).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("oggenc")).isEmpty())
        return QStringLiteral("oggenc");
    return AName;
}

QString ReplaceNoCase(QString S, const QString &AWhat, const QString &AWith)
{
    return S.replace(AWhat, AWith, Qt::CaseInsensitive);
}

} // namespace

// Text for servers that do not take UTF-8. Latin-1 is the fallback when Qt has no windows-1252
// converter.
QByteArray Ansi(const QString &S)
{
    QStringEncoder E("windows-1252");
    return E.isValid() ? QByteArray(E.encode(S)) : S.toLatin1();
}

bool IsInternalServer(const QString &AServer)
{
    return AServer.startsWith(QLatin1String("[I"));
}

// One decimal, cut and not rounded: 44100 gives 441 tenths and so "44.1".
QString FormatKHz(int ARate)
{
    // Integer arithmetic: no locale, no rounding surprises.
    const int Tenths = ARate / 100;
    return QString::number(Tenths / 10) + QLatin1Char('.') + QString::number(Tenths % 10);
}

bool HeAacEncoderAvailable()
{
    // Asked once per process, as the static keeps the first answer. That first call may block for
    // up to ten seconds while ffmpeg lists its encoders, and an ffmpeg installed later is not
    // noticed until a restart.
    static const bool available = [] {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty())
            return false;
        QProcess p;
        p.start(ffmpeg, {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")});
        return p.waitForFinished(10000) && p.readAllStandardOutput().contains("libfdk_aac");
    }();
    return available;
}

uint32_t InternalServerBufferBytes(int ABufferMs, int ABitrateKbps)
{
    // Twice the audio of the given time, in whole kilobytes: 2000 ms at 128 kbit/s is 2000 * 128 /
    // 8000 = 32, so 2 * 1024 * 32 = 65536 bytes.
    return uint32_t(2 * 1024 * std::llround(double(ABufferMs) * ABitrateKbps / 8000.0));
}

// Builds the command line and the content type for the output's format. The options must describe
// the raw audio that StartBroadcastOutput's mixer delivers, so channel count and rate have to be
// changed in both places together.
TEncoderCommand BuildEncoderCommand(const TBroadcastOutput &O, const TBroadcastSettings &S,
                                    const QString &APluginsFolder)
{
    TEncoderCommand R;
    R.CommandLine = APluginsFolder;
    const QString K = FormatKHz(O.iSampleRate);
    // For lame, oggenc and opusenc the mixer stays stereo even for a mono output, and the encoder
    // is told to mix down. The ffmpeg formats get a mixer with the output's own channel count and
    // need no such option.
    const bool Mono = O.iChannels == 1;
    switch (O.iFormat) {
    case 0:
        // The three-string arg fills %1 to %3 in one go; the following calls then fill the lowest
        // marker left, %4 and after it %5, so their order matters.
        R.CommandLine = Program(APluginsFolder, QStringLiteral("lame"))
                        + QStringLiteral(" %1-r -s %2 %3 -b %4 --resample %5 - -")
                              .arg(Mono ? QStringLiteral("-m m -a ") : QString(), K, S.EncLame)
                              .arg(O.iBitrate)
                              .arg(K);
        R.ContentType = QStringLiteral("audio/mpeg");
        break;
    case 1:
        R.CommandLine = Program(APluginsFolder, QStringLiteral("oggenc2"))
                        + QStringLiteral(" -Q %1--ignorelength -r --raw-rate=%2 --raw-chan=2 --raw-bits=16 -b %3 -")
                              .arg(Mono ? QStringLiteral("--downmix ") : QString())
                              .arg(O.iSampleRate)
                              .arg(O.iBitrate);
        R.ContentType = QStringLiteral("audio/ogg");
        break;
    case 2:
    case 3: {
        QString Codec;
        if (O.iFormat == 2) {
            Codec = QStringLiteral(" -c:a aac");
        } else {
            Codec = QStringLiteral(" -c:a libfdk_aac");
            if (O.iBitrate >= 128)
                Codec += QStringLiteral(" -cutoff 20000");
            else if (O.iBitrate >= 80)
                Codec += QStringLiteral(" -cutoff 18000");
            // Version 2 of the HE-AAC profile codes stereo parametrically and so needs two
            // channels: 48 kbit/s stereo takes aac_he_v2, 48 kbit/s mono and 64 kbit/s stereo take
            // aac_he.
            Codec += O.iBitrate <= 56 && !Mono ? QStringLiteral(" -profile:a aac_he_v2")
                                               : QStringLiteral(" -profile:a aac_he");
        }
        R.CommandLine = Program(APluginsFolder, QStringLiteral("ffmpeg"))
                        + QStringLiteral(" -loglevel -8 -f s16le -ac %1 -ar %2 -i pipe: -f adts -b:a %3k %4 pipe:")
                              .arg(O.iChannels)
                              .arg(O.iSampleRate)
                              .arg(O.iBitrate)
                              .arg(Codec);
        R.ContentType = O.iFormat == 2 ? QStringLiteral("audio/aac") : QStringLiteral("audio/aacp");
        break;
    }
    case 4:
        // StartBroadcastOutput does not run this text: it encodes FLAC through the audio library
        // with its own options. Only the content type is used.
        R.CommandLine = QStringLiteral("flac");
        R.ContentType = QStringLiteral("audio/ogg");
        break;
    case 5:
        R.CommandLine = Program(APluginsFolder, QStringLiteral("opusenc"))
                        + QStringLiteral(" %1 --bitrate %2 --raw --raw-bits=16 --raw-rate=%3 --raw-chan=2 "
                                         "--ignorelength --raw-endianness 0 - -")
                              .arg(Mono ? QStringLiteral("--downmix-mono") : QString())
                              .arg(O.iBitrate)
                              .arg(O.iSampleRate);
        R.ContentType = QStringLiteral("audio/ogg");
        break;
    default:
        // Formats from 7 up index the custom encoders, so 9 is item 2. An index past the list, or
        // a format with no case here, leaves the plugins folder as the command line and an empty
        // content type.
        if (O.iFormat >= 7 && O.iFormat - 7 < S.CustomEncoders->Count()) {
            const TCustomEncoder *E = S.CustomEncoders->Items(O.iFormat - 7);
            QString C = E->CommandLine;
            C = ReplaceNoCase(C, QStringLiteral("{Bitrate}"), QString::number(O.iBitrate));
            C = ReplaceNoCase(C, QStringLiteral("{Channels}"), QString::number(O.iChannels));
            C = ReplaceNoCase(C, QStringLiteral("{SampleRate}"), QString::number(O.iSampleRate));
            C = ReplaceNoCase(C, QStringLiteral("{KSampleRate}"), K);
            // Split after the placeholders are filled in, so that the program name and the rest
            // are taken from the final text.
            const QStringList Args = SplitCommandLine(C);
            if (!Args.isEmpty() && QFileInfo(Args.first()).isRelative()) {
                // A relative program runs from the plugins folder when it is there.
                const QString Trimmed = C.trimmed();
                const bool Quoted = Trimmed.startsWith(QLatin1Char('"'));
                // Keeps the arguments exactly as written, their quotes included: for "enc -b 128"
                // the program is "enc" and the rest " -b 128". A quoted program is measured up to
                // its closing quote, since the quotes are not part of the name to look up.
                const QString Rest = Quoted ? Trimmed.mid(Trimmed.indexOf(QLatin1Char('"'), 1) + 1)
                                            : Trimmed.mid(Args.first().size());
                C = Program(APluginsFolder, Args.first()) + Rest;
            }
            R.CommandLine = C;
            R.ContentType = E->ContentType;
        }
        break;
    }
    return R;
}

// Copies the readable and writable Qt properties by value. They are taken from ASource's
// meta-object, so ADest must be of the same class or derived from it.
void CopyProperties(const QObject *ASource, QObject *ADest)
{
    const QMetaObject *M = ASource->metaObject();
    for (int i = 0; i < M->propertyCount(); i++) {
        const QMetaProperty P = M->property(i);
        const QString N = QString::fromLatin1(P.name());
        // Qt's object name stands for the name the copy must not take over.
        if (!P.isReadable() || !P.isWritable() || N.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0
            || N == QLatin1String("objectName")
            || N.compare(QLatin1String("WindowProc"), Qt::CaseInsensitive) == 0)
            continue;
        const QMetaType T = P.metaType();
        // Pointers stay out, so the copy does not end up sharing objects that belong to the
        // source.
        if (T.flags() & (QMetaType::PointerToQObject | QMetaType::IsPointer | QMetaType::TrackingPointerToQObject))
            continue;
        P.write(ADest, P.read(ASource));
    }
}

// ---- the internal server's log --------------------------------------------------------

class TInternalServerLog
{
public:
    explicit TInternalServerLog(const QString &AFN) : FLog(AFN, 2, QStringConverter::Utf8) {}
    void Log(const QString &S) { FLog.Log(S, true); }

private:
    TLog FLog;
};

// ---- threads --------------------------------------------------------------------------

namespace {

// Moves audio from an output's split channel through its mixer, one thread per connected output.
// It deletes itself at the end, so another thread may use its pointer only while it holds the lock
// and ReaderThrd still names it.
class TBroadcastFeedEncoderThrd : public TSuThread
{
public:
    TBroadcastFeedEncoderThrd(QObject *ANotifyObj, DWORD AMixChan, DWORD ASrcChan, DWORD AWmaEnc)
        : TSuThread(true), MixChan(AMixChan), SrcChan(ASrcChan), WmaEnc(AWmaEnc), EncNotifyObj(ANotifyObj)
    {
        SetFreeOnTerminate(true);
    }
    std::atomic<DWORD> MixChan;
    // Atomic because ResetOutputSplitChannel exchanges the split channel while the feeder is
    // running.
    std::atomic<DWORD> SrcChan;
    const DWORD WmaEnc; // the WMA encoder the feeder writes to, or 0
    QObject *const EncNotifyObj;
    const std::shared_ptr<TFeedEvent> ReadEvent = std::make_shared<TFeedEvent>();

protected:
    // Without this signal a feeder whose source has gone quiet would sleep in Wait and not see
    // that it was terminated.
    void TerminatedSet() override { ReadEvent->Set(); }

    void Execute() override
    {
        std::vector<char> Buf(51200);
        while (!Terminated()) {
            ReadEvent->Wait();
            if (Terminated())
                break;
            if (!DropBacklog())
                break;
            Burst(Buf);
        }
        // On the way out the thread removes itself from the output that still points to it, under
        // the lock, before it is deleted. StopFeederThread may have cleared the pointer already;
        // then nothing matches. Publishing again takes the output out of the DSP's set.
        TBroadcastLock L;
        if (TBroadcastOutputs *O = Outputs())
            for (int i = 0; i < O->Count(); i++)
                if (O->Items(i)->ReaderThrd == this)
                    O->Items(i)->ReaderThrd = nullptr;
        if (GBroadcaster)
            GBroadcaster->PublishTargets();
    }

private:
    // Limits how far an output may fall behind. Above 30 seconds queued, 20 seconds are read from
    // the split channel and thrown away: a backlog of 31 seconds shrinks to 11. False, when that
    // read fails, ends the feeder.
    bool DropBacklog()
    {
        const DWORD Src = SrcChan.load();
        const DWORD Queued = BASS_ChannelGetData(Src, nullptr, BASS_DATA_AVAILABLE);
        // An unreadable amount counts as no backlog; Burst then finds nothing to read and the
        // feeder waits for the next signal.
        if (Queued == DWORD(-1) || BASS_ChannelBytes2Seconds(Src, Queued) <= 30.0)
            return true;
        std::vector<char> Drop(size_t(BASS_ChannelSeconds2Bytes(Src, 20.0)));
        if (BASS_ChannelGetData(Src, Drop.data(), DWORD(Drop.size())) == DWORD(-1))
            return false;
        int N = 0;
        {
            // Held just to look up the number for the message; the output may be gone by now,
            // which leaves 0.
            TBroadcastLock L;
            if (TBroadcastOutput *O = FindOutputByNotifyObj(EncNotifyObj))
                N = O->Index() + 1;
        }
        if (GBroadcaster)
            GBroadcaster->Log(
                QStringLiteral("Sending data to a server is slow. Please check network upload speed (Output %1)")
                    .arg(N));
        return true;
    }

    // Reads the mixer for as long as the split channel has audio queued. Reading is what makes the
    // mixer run the encoder attached to it. The 50 reads and the short sleeps keep a large backlog
    // from occupying the processor; what is left waits for the next signal.
    void Burst(std::vector<char> &Buf)
    {
        for (int Reads = 1; Reads <= 50 && !Terminated(); Reads++) {
            const DWORD Src = SrcChan.load(), Mix = MixChan.load();
            const DWORD Queued = BASS_ChannelGetData(Src, nullptr, BASS_DATA_AVAILABLE);
            // The queue is counted in source bytes and the read in mixer bytes, so the amount goes
            // through seconds: half a second is 24000 frames at a 48000 Hz source but 22050 at a
            // 44100 Hz mixer.
            const int64_t N =
                Queued == DWORD(-1) ? 0 : int64_t(BASS_ChannelSeconds2Bytes(Mix, BASS_ChannelBytes2Seconds(Src, Queued)));
            if (N <= 0)
                return;
            const DWORD Got = BASS_ChannelGetData(Mix, Buf.data(), DWORD(std::min<int64_t>(N, int64_t(Buf.size()))));
            if (Got == 0 || Got == DWORD(-1))
                return;
            // A WMA encoder is not on the mixer: what the read pulled is written to it.
            if (WmaEnc && !BASS_WMA_EncodeWrite(WmaEnc, Buf.data(), Got)) {
                // After a deliberate stop the encoder may already be closed, and a failed write is
                // then no reason to reconnect. Otherwise EncoderNotify closes the encoder and
                // terminates this very thread, so the loop must be left at once.
                if (!Terminated())
                    TBroadcaster::EncoderNotify(WmaEnc, BASS_ENCODE_NOTIFY_CAST, EncNotifyObj);
                return;
            }
            if (Reads % 10 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// Frees the handles of a stopped output away from the caller, who holds the lock and may be the
// main thread. It works on copies of the handles and does not touch the output, which can be
// started again meanwhile.
class TBroadcastStopThread : public TSuThread
{
public:
    TBroadcastStopThread(DWORD AEncoder, bool AIsWMA, DWORD AMixChan, DWORD ASplitChan, bool AWaitQueue)
        : TSuThread(true), FEncoder(AEncoder), FMixChan(AMixChan), FSplitChan(ASplitChan), FIsWMA(AIsWMA),
          FWaitQueue(AWaitQueue)
    {
        GStopThreads.fetch_add(1);
        SetFreeOnTerminate(true);
    }
    ~TBroadcastStopThread() override { GStopThreads.fetch_sub(1); }

protected:
    void Execute() override
    {
        if (FIsWMA) {
            if (FEncoder)
                BASS_WMA_EncodeClose(FEncoder);
        } else if (FEncoder) {
            // With the queue flag the encoder still processes the audio it has queued before it is
            // freed; without it that audio is dropped. StopBroadcastOutput asks for the queue with
            // formats below 7, so not with custom encoders.
            if (FWaitQueue)
                BASS_Encode_StopEx(FEncoder, TRUE);
            else
                BASS_Encode_Stop(FEncoder);
        }
        // The channels follow the encoder because it is attached to the mixer and must have
        // finished with it.
        if (FSplitChan)
            BASS_StreamFree(FSplitChan);
        if (FMixChan)
            BASS_StreamFree(FMixChan);
    }

private:
    const DWORD FEncoder, FMixChan, FSplitChan;
    const bool FIsWMA;
    const bool FWaitQueue;
};

// Called by the audio library when a listener joins or leaves the built-in server. Returning FALSE
// turns a joining client away. The output is found by encoder handle, so once a stop has cleared
// that handle a joining client is refused.
BOOL InternalServerClientProc(HENCODE AHandle, BOOL AConnect, const char *AClient, char *, void *)
{
    TBroadcaster *B = GBroadcaster;
    if (!B)
        return FALSE;
    const QString Client = QString::fromUtf8(AClient ? AClient : "");
    B->LogInternalServer(QStringLiteral("%1 ClientConnect [%2]").arg(Client, AConnect ? QLatin1String("True") : QLatin1String("False")));
    int Index = -1;
    {
        TBroadcastLock L;
        TBroadcastOutput *O = nullptr;
        if (TBroadcastOutputs *Outs = Outputs())
            for (int i = 0; i < Outs->Count() && !O; i++)
                if (Outs->Items(i)->hEncoder == AHandle)
                    O = Outs->Items(i);
        if (!O) {
            B->LogInternalServer(QStringLiteral("%1 Encoder not found").arg(Client));
            return FALSE;
        }
        Index = O->Index();
        const int NewCount = O->Listeners() + (AConnect ? 1 : -1);
        B->LogInternalServer(
            QStringLiteral("%1 (%2) %3").arg(Client).arg(Index).arg(AConnect ? QStringLiteral("CONN") : QStringLiteral("DCON")));
        // An empty or missing field reads as 0 and means no limit. With a limit of 50 and 50
        // listeners, the next one would make 51 and is refused without being counted.
        const int Limit = InternalServerField(O->sServer, 2).trimmed().toInt();
        if (AConnect && Limit > 0 && NewCount > Limit) {
            B->LogInternalServer(QStringLiteral("%1 (%2) ERROR Listener limit reached").arg(Client).arg(Index));
            return FALSE;
        }
        // Stopping an output sets its count to 0, so a disconnect reported after that must not
        // take it below zero.
        O->SetListeners(std::max(0, NewCount));
        if (O->Listeners() > O->PeakListeners())
            O->SetPeakListeners(O->Listeners());
    }
    B->LogInternalServer(QStringLiteral("%1 (%2) ClientConnect-Out").arg(Client).arg(Index));
    return TRUE;
}

// Connects one output to its server without blocking the caller. The station texts are copied in
// the constructor, and the output is found by its ID, not its index, because the list may change
// before the thread gets the lock.
class TBroadcastInitThrd : public TSuThread
{
public:
    TBroadcastInitThrd(const QString &AContentType, int AIndex, const QString &AID, const TBroadcastSettings &S)
        : TSuThread(true), FContentType(AContentType), FIndex(AIndex), FID(AID), FTitle(S.sStreamTitle),
          FUrl(S.sStreamUrl), FGenre(S.sStreamGenre), FDesc(S.sStreamDescription)
    {
        GInitThreads.fetch_add(1);
        SetFreeOnTerminate(true);
    }
    ~TBroadcastInitThrd() override { GInitThreads.fetch_sub(1); }

protected:
    void Execute() override
    {
        TBroadcaster *B = GBroadcaster;
        if (!B)
            return;
        // The connect can take long and runs without the lock, so it works on this copy and not on
        // the live output.
        TBroadcastOutput C; // detached copy
        DWORD Enc = 0;
        DWORD Mix = 0; // a WMA output's encoder comes from this connect: its mixer tells a restart
        QByteArray Headers;
        int BufferMs = 2000;
        {
            TBroadcastLock L;
            TBroadcastOutput *O = FindOutputById(FID);
            if (!O)
                return;
            CopyProperties(O, &C);
            Enc = DWORD(O->hEncoder);
            Mix = DWORD(O->MixChan);
            if (!Enc && !O->IsWMA())
                return; // stopped before this connect began
            const bool Own = O->OverrideInfo;
            const TBroadcastSettings *S = B->Settings();
            Headers = QStringLiteral("icy-icq:%1\r\nicy-aim:%2\r\nicy-irc:%3\r\n")
                          .arg(Own ? O->sBroadcastICQ : S->sBroadcastICQ, Own ? O->sBroadcastAIM : S->sBroadcastAIM,
                               Own ? O->sBroadcastIRC : S->sBroadcastIRC)
                          .toUtf8();
            BufferMs = S->InternalServerBufferSizeMs;
        }
        if (C.iFormat == 4)
            C.iBitrate = int(C.iSampleRate * C.iChannels / 62.5);
        const bool Own = C.OverrideInfo;
        const QString Title = Own ? C.sStreamTitle : FTitle, Url = Own ? C.sStreamUrl : FUrl,
                      Genre = Own ? C.sStreamGenre : FGenre, Desc = Own ? C.sStreamDescription : FDesc;
        const QString Server = C.sServer.trimmed();
        bool Ok = true;
        QString Answer; // the server's words when it refused
        if (C.IsStatsOnly() || C.IsRTMP() || C.IsHLS()) {
            // Nothing to connect.
        } else if (IsInternalServer(C.sServer)) {
            const QString Port = InternalServerField(C.sServer, 1).trimmed();
            // "[IL]": local listeners only.
            const QByteArray Addr = (C.sServer.startsWith(QLatin1String("[IL]")) ? "127.0.0.1:" : "")
                                    + Port.toUtf8();
            // FLAC counts with a fixed 1400 kbit/s here: the default 2000 ms give 350, so 716800
            // bytes.
            const DWORD Buf = InternalServerBufferBytes(BufferMs, C.iFormat == 4 ? 1400 : C.iBitrate);
            DWORD Flags = BASS_ENCODE_SERVER_META;
            if (B->InternalServerTLS())
                Flags |= BASS_ENCODE_SERVER_SSL;
            Ok = BASS_Encode_ServerInit(Enc, Addr.constData(), Buf, Buf, Flags, InternalServerClientProc, nullptr) != 0;
        } else if (C.IsWMA()) {
            // The audio library's own WMA encoder stands in for the Windows library.
            if (!BASS_WMA_EncodeGetRates(44100, 2, 0)) {
                B->Log(QStringLiteral("Unable to start encoder: WMA library is not loaded."));
            } else if (IsWMAPublishAddress(C.sServer)) {
                const QString Address = GetWMAAddress(C.sServer);
                const QString User = GetCredentialUser(C.sPassword), Pass = GetCredentialPassword(C.sPassword);
                Enc = BASS_WMA_EncodeOpenPublish(DWORD(C.iSampleRate), DWORD(C.iChannels), 0x80020100,
                                                 DWORD(C.iBitrate) * 1000, Address.utf16(), User.utf16(), Pass.utf16());
            } else {
                Enc = BASS_WMA_EncodeOpenNetwork(DWORD(C.iSampleRate), DWORD(C.iChannels), 0x20100,
                                                 DWORD(C.iBitrate) * 1000, DWORD(GetWMAPort(C.sServer)),
                                                 DWORD(GetWMAMaxClients(C.sServer)));
            }
            Ok = Enc != 0;
            if (Ok)
                BASS_WMA_EncodeSetTag(Enc, u"Title", Title.utf16(), BASS_WMA_TAG_UNICODE);
        } else {
            // Server type 0 and outputs set to encoding 1 get the texts as windows-1252, the
            // others as UTF-8. Address and password are windows-1252 in both cases.
            const bool Utf8 = !(GetServerType(C.sServer) == 0 || C.iEncoding == 1);
            auto Enc8 = [Utf8](const QString &S) { return Utf8 ? S.toUtf8() : Ansi(S); };
            DWORD Flags = 0;
            if (C.bPublic)
                Flags |= BASS_ENCODE_CAST_PUBLIC;
            if (C.bTLS)
                Flags |= BASS_ENCODE_CAST_SSL;
            Ok = BASS_Encode_CastInit(Enc, Ansi(Server).constData(), Ansi(C.sPassword).constData(),
                                      FContentType.toLatin1().constData(), Enc8(Title).constData(),
                                      Enc8(Url).constData(), Enc8(Genre).constData(), Enc8(Desc).constData(),
                                      Headers.constData(), DWORD(C.iBitrate), Flags);
            if (!Ok)
                Answer = QString::fromUtf8(BASS_Encode_CastGetAnswer());
        }
        // The library keeps its last error per thread, so the code has to be fetched here, on the
        // thread that made the call.
        const int Code = Ok ? 0 : BASS_ErrorGetCode();
        QObject *NotifyObj = nullptr;
        bool Notice = false;
        {
            TBroadcastLock L;
            TBroadcastOutput *O = FindOutputById(FID);
            // Stopped (or started again) while this connect ran: the stop has freed this
            // encoder and its channels, and nothing of this connect may come back.
            const bool Gone = !O || (C.IsWMA() ? O->hEncoder || DWORD(O->MixChan) != Mix : DWORD(O->hEncoder) != Enc);
            if (Gone) {
                // A WMA encoder was opened by this thread and is not yet known to the output, so
                // no stop can have closed it.
                if (C.IsWMA() && Enc)
                    BASS_WMA_EncodeClose(Enc);
                return;
            }
            const bool IsWMA = C.IsWMA();
            if (IsWMA)
                O->hEncoder = Enc;
            NotifyObj = O->EncNotifyObj.get();
            const int Index = O->Index();
            const bool StatsOnly = O->IsStatsOnly();
            if (Ok) {
                O->ConnectError.clear();
                if (!StatsOnly) {
                    // The feeder must be in ReaderThrd before PublishTargets below, which passes
                    // over outputs without one. Until that call it receives no signal and simply
                    // waits.
                    auto *F = new TBroadcastFeedEncoderThrd(NotifyObj, O->MixChan, O->SplitChan, IsWMA ? Enc : 0);
                    O->ReaderThrd = F;
                    F->Start();
                }
                if (!IsWMA) {
                    if (!BASS_Encode_SetNotify(Enc, &TBroadcaster::EncoderNotify, NotifyObj))
                        B->Log(QStringLiteral("Operation failed (output %1): SetNotify").arg(Index + 1));
                    // The encoder takes audio from here on, once the server has accepted the
                    // connection.
                    if (!StatsOnly)
                        BASS_Encode_SetPaused(Enc, FALSE);
                }
                if (!StatsOnly && B->Settings()->PlayIntro)
                    B->MixIntroFile(O->MixChan, O->SplitChan);
                B->PublishTargets();
            } else {
                O->ConnectError = QStringLiteral("[E%1] Cannot start broadcasting (output %2) Error %3 (%4)")
                                      .arg(Code)
                                      .arg(Index + 1)
                                      .arg(Code)
                                      .arg(Answer.isEmpty() ? GetAudioErrorText(Code, false)
                                                            : QStringLiteral("the server answered \"%1\"").arg(Answer));
                B->Log(O->ConnectError);
            }
            Notice = !StatsOnly;
            if (Notice) {
                const int Result = Ok ? 0 : 1;
                // The notice runs later on the main thread, when the broadcaster may already be
                // deleted; the QPointer is null then and the notice is dropped.
                QPointer<TBroadcaster> P(B);
                QueueInMainThread([P, Index, Result] {
                    if (P)
                        P->OnConnectNotice(Index, Result);
                });
            }
        }
        // Status 0 passes EncoderNotify's filter and schedules the reconnect without a further log
        // line, as the error is logged above. It has to run outside the lock because it stops the
        // encoder.
        if (!Ok)
            TBroadcaster::EncoderNotify(Enc, 0, NotifyObj);
    }

private:
    const QString FContentType;
    const int FIndex;
    const QString FID;
    const QString FTitle, FUrl, FGenre, FDesc;
};

// Runs on the mixing thread for each block of the source and must not wait for TBroadcastLock, so
// it loads the current snapshot. The data is put before the signal so that a woken feeder finds
// it.
void BroadcastSourceDSP(HDSP, DWORD, void *ABuffer, DWORD ALength, void *)
{
    const std::shared_ptr<const TFeedTargets> T = std::atomic_load(&GTargets);
    for (const TFeedTarget &F : *T) {
        BASS_StreamPutData(F.Split, ABuffer, ALength);
        F.Event->Set();
    }
}

} // namespace

// ---- TBroadcaster ---------------------------------------------------------------------

TBroadcaster::TBroadcaster()
{
    GBroadcaster = this;
    SetCommandBroadcast(this); // the text commands reach the outputs
    // The hidden window logs the connection, re-sends the title and may start playback;
    // before it exists (or after it is freed) nobody takes the notice.
    OnConnectNotice.connect([](int AIndex, int AResult) {
        if (const uint64_t wnd = TdmPlayer::VcWndHandle())
            PostMessage(HWND(wnd), WM_ENCODER_START_NOTICE, WPARAM(AIndex), LPARAM(AResult));
    });
}

// Timers and the DSP's set go first, while the object is whole. The global pointers are cleared
// only if they still name this instance.
TBroadcaster::~TBroadcaster()
{
    StopTitleUpdateThread();
    CancelReconnectTimer(QString());
    std::atomic_store(&GTargets, std::make_shared<const TFeedTargets>());
    if (GBroadcaster == this)
        GBroadcaster = nullptr;
    if (CommandBroadcast() == this)
        SetCommandBroadcast(nullptr);
}

TBroadcaster *TBroadcaster::Instance()
{
    return GBroadcaster;
}

void TBroadcaster::InitBroadcast(TBroadcastSettings *ASettings, TLogProc ALog, const QString &AProgramFolder,
                                 const QString &ADataFolder, std::function<bool()> AMicToEncoders)
{
    FSettings = ASettings;
    FLog = std::move(ALog);
    FProgramFolder = AProgramFolder;
    FDataFolder = ADataFolder;
    FMicToEncoders = std::move(AMicToEncoders);
    // Comes last because it looks for the certificate in FDataFolder.
    SetupInternalServerTLS();
}

void TBroadcaster::SetAudio(TAudio *AAudio, std::function<int()> ABroadcastSource)
{
    FAudio = AAudio;
    FBroadcastSource = std::move(ABroadcastSource);
}

// Needs both the certificate and the key; with either missing the built-in server runs without
// TLS. The connect threads read the result, so this has to happen before the first output starts.
void TBroadcaster::SetupInternalServerTLS()
{
    const QString Cert = QDir(FDataFolder).filePath(QStringLiteral("server_cert.pem"));
    const QString Key = QDir(FDataFolder).filePath(QStringLiteral("server_key.pem"));
    if (!QFileInfo::exists(Cert) || !QFileInfo::exists(Key))
        return;
    BASS_SetConfigPtr(BASS_CONFIG_ENCODE_SERVER_CERT | BASS_UNICODE, Cert.utf16());
    BASS_SetConfigPtr(BASS_CONFIG_ENCODE_SERVER_KEY | BASS_UNICODE, Key.utf16());
    FTLS = true;
}

// Ends with a slash because BuildEncoderCommand appends program names directly.
QString TBroadcaster::PluginsFolder() const
{
    return QDir(FProgramFolder).filePath(QStringLiteral("Plugins")) + QLatin1Char('/');
}

void TBroadcaster::Log(const QString &S) const
{
    if (FLog)
        FLog(S);
}

// Opened on the first message, so a setup without the built-in server creates no log. The lock
// keeps client callbacks on different threads from creating or writing it at the same time.
void TBroadcaster::LogInternalServer(const QString &S)
{
    TBroadcastLock L;
    if (!FServerLog)
        FServerLog = std::make_unique<TInternalServerLog>(QDir(FDataFolder).filePath(QStringLiteral("Log/internalserver.log")));
    FServerLog->Log(S);
}

uint32_t TBroadcaster::SourceFreq() const
{
    BASS_CHANNELINFO I{};
    // 44100 Hz, and stereo below, stand in while no source is set, so that split channels can
    // still be created.
    return FSource && BASS_ChannelGetInfo(FSource, &I) ? I.freq : 44100;
}

uint32_t TBroadcaster::SourceChans() const
{
    BASS_CHANNELINFO I{};
    return FSource && BASS_ChannelGetInfo(FSource, &I) ? I.chans : 2;
}

// Builds the DSP's target set anew and swaps it in whole. It has to be called after any change to
// an output's split channel, encoder or feeder; with broadcasting switched off the set is empty.
void TBroadcaster::PublishTargets()
{
    TBroadcastLock L;
    auto T = std::make_shared<TFeedTargets>();
    if (FSettings && FSettings->bEnableBroadcast)
        for (int i = 0; i < FSettings->BOutputs->Count(); i++) {
            TBroadcastOutput *O = FSettings->BOutputs->Items(i);
            // The cast holds because ReaderThrd is given no other thread class than the feeder in
            // TBroadcastInitThrd.
            if (O->bEnabled && O->SplitChan && O->hEncoder && O->ReaderThrd && !O->IsStatsOnly())
                T->push_back({DWORD(O->SplitChan), static_cast<TBroadcastFeedEncoderThrd *>(O->ReaderThrd)->ReadEvent});
        }
    std::atomic_store(&GTargets, std::shared_ptr<const TFeedTargets>(std::move(T)));
}

// Creates mixer, split channel and encoder, then leaves the connecting to TBroadcastInitThrd. It
// runs on the main thread because a failed encoder start sets a reconnect timer directly. No audio
// flows until the connect has succeeded and published the output.
void TBroadcaster::StartBroadcastOutput(int32_t AIndex)
{
    VC_ASSERT_MAIN_THREAD();
    if (!FSettings)
        return;
    // Starting a running output is a restart: the old handles are passed to a stop thread before
    // the fields are filled again.
    StopBroadcastOutput(AIndex);
    TBroadcastLock L;
    if (AIndex < 0 || AIndex >= FSettings->BOutputs->Count())
        return;
    TBroadcastOutput *O = FSettings->BOutputs->Items(AIndex);
    if (!O->bEnabled)
        return;
    const TEncoderCommand Cmd = BuildEncoderCommand(*O, *FSettings, PluginsFolder());
    O->LastCastTitle.clear();
    const bool StatsOnly = O->IsStatsOnly();
    // A stats-only output still gets a mixer and an encoder handle, but no split channel, so the
    // DSP has nothing to fill.
    if (StatsOnly) {
        O->MixChan = BASS_Mixer_StreamCreate(44100, 2, 0x200100);
        O->SplitChan = 0;
    } else {
        // Formats 2 to 4 and WMA are mixed to the output's channel count. The others get stereo: a
        // mono MP3 has a two-channel mixer, and lame mixes it down.
        const int Chans = O->IsWMA() || (O->iFormat >= 2 && O->iFormat <= 4) ? O->iChannels : 2;
        O->MixChan = BASS_Mixer_StreamCreate(DWORD(O->iSampleRate), DWORD(Chans), 0x200100);
        ResetOutputSplitChannel(AIndex);
        if (MicToEncoders() && FMicMixer) {
            // A slave split takes microphone audio from the splitter's buffer and does not pull
            // the microphone mixer itself, so an encoder read cannot run ahead of it. Its handle
            // is not kept; the mixer is left to free it.
            const DWORD Mic = BASS_Split_StreamCreate(FMicMixer, BASS_STREAM_DECODE | BASS_SPLIT_SLAVE, nullptr);
            if (Mic)
                BASS_Mixer_StreamAddChannel(O->MixChan, Mic, BASS_STREAM_AUTOFREE);
        }
    }
    O->StationLogoSent = false;
    // A WMA output has no encoder yet: opening one is part of the connect, so hEncoder stays 0
    // until that succeeds.
    if (!O->IsWMA()) {
        DWORD Enc = 0;
        if (StatsOnly) {
            Enc = BASS_Encode_StartUser(O->MixChan, nullptr, 0x40020, nullptr, nullptr);
        } else if (O->iFormat == 4) {
            const QString Opts = QStringLiteral("--ogg --no-padding --no-seektable --limit-min-bitrate");
            Enc = BASS_Encode_FLAC_Start(O->MixChan, Opts.utf16(), 0x80041026, nullptr, nullptr);
        } else {
            Enc = BASS_Encode_Start(O->MixChan, Cmd.CommandLine.utf16(), 0x80041025, nullptr, nullptr);
        }
        if (!Enc) {
            O->ConnectError = QStringLiteral("Cannot start encoder for broadcasting (output %1). Error code: %2")
                                  .arg(AIndex + 1)
                                  .arg(BASS_ErrorGetCode());
            Log(O->ConnectError);
            // The mixer and split channel stay in the output; the restart by the timer begins with
            // StopBroadcastOutput, which releases them.
            StartReconnectTimer(O->ReconnectMS, O->EncoderID);
            return;
        }
        O->hEncoder = Enc;
    }
    auto *T = new TBroadcastInitThrd(Cmd.ContentType, AIndex, O->EncoderID, *FSettings);
    T->Start();
}

// Gives an output a new push stream in the source's present format. The DSP copies raw bytes, so
// rate and channel count must match the source; the mixer converts them to the output's.
void TBroadcaster::ResetOutputSplitChannel(int32_t AIndex)
{
    TBroadcastLock L;
    if (!FSettings || AIndex < 0 || AIndex >= FSettings->BOutputs->Count())
        return;
    TBroadcastOutput *O = FSettings->BOutputs->Items(AIndex);
    if (!O->bEnabled || !O->MixChan)
        return;
    const DWORD Old = O->SplitChan;
    O->SplitChan = BASS_StreamCreate(SourceFreq(), SourceChans(), 0x200100, STREAMPROC_PUSH, nullptr);
    BASS_Mixer_StreamAddChannel(O->MixChan, O->SplitChan, 0);
    // The order matters: the new stream is in the mixer, the feeder reads it and the DSP fills it
    // before the old one is freed.
    if (O->ReaderThrd)
        static_cast<TBroadcastFeedEncoderThrd *>(O->ReaderThrd)->SrcChan = O->SplitChan;
    PublishTargets();
    if (Old)
        BASS_StreamFree(Old);
}

// The caller must hold the lock. It keeps the thread object alive until Terminate returns, because
// the feeder needs the same lock before it can delete itself.
void TBroadcaster::StopFeederThread(TBroadcastOutput *O)
{
    if (!O->ReaderThrd)
        return;
    TThread *T = O->ReaderThrd;
    O->ReaderThrd = nullptr;
    PublishTargets();
    T->Terminate(); // wakes it; it frees itself once it has the lock
}

// Detaches an output from the audio path and clears its fields at once, while the handles are
// freed in the background. An index out of range does nothing. A waiting reconnect timer is left
// alone.
void TBroadcaster::StopBroadcastOutput(int32_t AIndex)
{
    TBroadcastLock L;
    if (!FSettings || AIndex < 0 || AIndex >= FSettings->BOutputs->Count())
        return;
    TBroadcastOutput *O = FSettings->BOutputs->Items(AIndex);
    // Without its callback a deliberate stop is not mistaken for a failure that calls for a
    // reconnect.
    if (O->hEncoder && !O->IsWMA())
        BASS_Encode_SetNotify(DWORD(O->hEncoder), nullptr, nullptr);
    // Out of the DSP's set before the channels go.
    StopFeederThread(O);
    if (O->hEncoder || O->MixChan || O->SplitChan) {
        auto *T = new TBroadcastStopThread(DWORD(O->hEncoder), O->IsWMA(), O->MixChan, O->SplitChan, O->iFormat < 7);
        T->Start();
    }
    // Cleared within the same lock: a connect still running compares these handles with its own
    // and gives up when they differ.
    O->SplitChan = 0;
    O->MixChan = 0;
    O->hEncoder = 0;
    O->SetListeners(0);
    O->SetPeakListeners(0);
    O->LastCastTitle.clear();
}

// Polls about once a millisecond, so the timeout is approximate. It returns in the same way
// whether the threads ended or the time ran out. The caller must not hold the lock, which
// connecting threads need to finish.
void TBroadcaster::WaitBroadcastStopThreads(int ATimeoutMS)
{
    for (int i = 0; i < ATimeoutMS && (GStopThreads.load() > 0 || GInitThreads.load() > 0); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Chooses what is broadcast: 0 is the main mixer and 1 to 3 are the input lines, so 2 reads
// GetLine(1). Other values keep the present source. A line that is not there leaves no source at
// all.
void TBroadcaster::UpdateEncoderSource()
{
    if (!FAudio)
        return;
    const int Src = FBroadcastSource ? FBroadcastSource() : 0;
    DWORD New = 0;
    if (Src == 0) {
        New = FAudio->MainMixer();
    } else if (Src >= 1 && Src <= 3) {
        if (TSuInput *In = FAudio->GetLine(Src - 1))
            New = In->CreateDummyChan(0x200000);
    } else {
        return;
    }
    const DWORD Old = FSource;
    SetBroadcastSource(New, FAudio->MicMixer());
    // The new source is set first, which takes the DSP off the old one while it still exists. The
    // main mixer belongs to the audio engine and must not be freed here; a dummy channel made for
    // a line is.
    if (Old && Old != FAudio->MainMixer() && Old != New)
        BASS_StreamFree(Old);
}

void TBroadcaster::SetBroadcastSource(uint32_t ASource, uint32_t AMicMixer)
{
    // Must come before FSource changes, because the removal needs the channel the DSP was set on.
    RemoveBroadcastSourceDSP();
    FSource = ASource;
    FMicMixer = AMicMixer;
    if (FSource)
        FSourceDSP = BASS_ChannelSetDSP(FSource, BroadcastSourceDSP, nullptr, 0);
}

void TBroadcaster::RemoveBroadcastSourceDSP()
{
    if (FSourceDSP && FSource)
        BASS_ChannelRemoveDSP(FSource, FSourceDSP);
    FSourceDSP = 0;
}

// Handles a lost encoder or connection, whether reported by the library, a feeder or a failed
// connect, and may run on any of their threads. It notes the state under the lock, stops the
// encoder without it, then clears the output and queues the restart.
void TBroadcaster::EncoderNotify(uint32_t AHandle, uint32_t AStatus, void *AUser)
{
    if (AStatus != 0 && AStatus != BASS_ENCODE_NOTIFY_ENCODER && AStatus != BASS_ENCODE_NOTIFY_CAST
        && AStatus != BASS_ENCODE_NOTIFY_FREE)
        return; // timeouts and queue notices are not failures
    TBroadcaster *B = GBroadcaster;
    if (!B)
        return;
    DWORD Enc = 0;
    bool IsWMA = false;
    int Delay = 5000;
    QString ID;
    {
        TBroadcastLock L;
        TBroadcastOutput *O = FindOutputByNotifyObj(AUser);
        if (!O)
            return;
        // The output's own handle comes first; the given one serves when the output has none.
        // After a WMA connect that failed to open, both are 0 and there is nothing to stop.
        Enc = DWORD(O->hEncoder ? O->hEncoder : AHandle);
        IsWMA = O->IsWMA();
        Delay = O->ReconnectMS;
        ID = O->EncoderID;
    }
    if (Enc && IsWMA) {
        BASS_WMA_EncodeClose(Enc);
    } else if (Enc) {
        BASS_Encode_SetNotify(Enc, nullptr, nullptr);
        // Done without the lock, since InternalServerClientProc takes the same lock and could
        // otherwise block the stop.
        BASS_Encode_Stop(Enc);
    }
    int N = 0;
    {
        TBroadcastLock L;
        // Looked up again, as the output may have been removed while the lock was free.
        TBroadcastOutput *O = FindOutputByNotifyObj(AUser);
        if (!O)
            return;
        // A zero handle is what ReconnectTimerFired looks for. Mixer and split channel stay until
        // the restart releases them.
        O->hEncoder = 0;
        B->StopFeederThread(O);
        N = O->Index() + 1;
    }
    // With that setting on, a closed server connection is retried after one second in place of the
    // output's own delay; other failures keep ReconnectMS.
    if (AStatus == BASS_ENCODE_NOTIFY_CAST && B->Settings()->GetReconnectImmediatelyFirstTime())
        Delay = 1000;
    QPointer<TBroadcaster> P(B);
    // Timers belong to the broadcaster's thread, so this one is created there and not on the
    // reporting thread.
    QueueInMainThread([P, Delay, ID] {
        if (P)
            P->StartReconnectTimer(Delay, ID);
    });
    const QString R = QStringLiteral("Restarting...");
    if (AStatus == BASS_ENCODE_NOTIFY_ENCODER)
        B->Log(QStringLiteral("Encoder closed (output %1) - possibly unsupported format. %2").arg(N).arg(R));
    else if (AStatus == BASS_ENCODE_NOTIFY_CAST)
        B->Log(QStringLiteral("Server connection closed (output %1) %2").arg(N).arg(R));
    else if (AStatus == BASS_ENCODE_NOTIFY_FREE)
        B->Log(QStringLiteral("Encoder terminated (output %1) %2").arg(N).arg(R));
}

// Keeps one single-shot timer per key, which is the output's EncoderID. A second failure replaces
// the waiting timer, so the delay starts over.
void TBroadcaster::StartReconnectTimer(int ADelayMS, const QString &AKey)
{
    VC_ASSERT_MAIN_THREAD();
    CancelReconnectTimer(AKey);
    auto *T = new QTimer(this);
    T->setSingleShot(true);
    T->setInterval(ADelayMS);
    connect(T, &QTimer::timeout, this, [this, AKey] { ReconnectTimerFired(AKey); });
    FTimers.insert(AKey, T);
    T->start();
}

// An empty key cancels every timer; an unknown one does nothing.
void TBroadcaster::CancelReconnectTimer(const QString &AKey)
{
    if (AKey.isEmpty()) {
        qDeleteAll(FTimers);
        FTimers.clear();
    } else if (QTimer *T = FTimers.take(AKey)) {
        delete T;
    }
}

// The full delay the timer was set to, not the time left; -1 when none is waiting.
int TBroadcaster::ReconnectTimerInterval(const QString &AKey) const
{
    const QTimer *T = FTimers.value(AKey);
    return T ? T->interval() : -1;
}

void TBroadcaster::ReconnectTimerFired(const QString &AKey)
{
    // The timer is just now emitting its signal, so it is handed to deleteLater and not deleted on
    // the spot.
    if (QTimer *T = FTimers.take(AKey))
        T->deleteLater();
    if (!FSettings || !FSettings->bEnableBroadcast)
        return;
    TBroadcastLock L;
    for (int i = 0; i < FSettings->BOutputs->Count(); i++) {
        TBroadcastOutput *O = FSettings->BOutputs->Items(i);
        // An output that was switched off or already has an encoder again is passed over. An empty
        // key would match every output.
        if (O->bEnabled && !O->hEncoder && (AKey.isEmpty() || O->EncoderID == AKey)) {
            StopBroadcastOutput(i);
            StartBroadcastOutput(i);
        }
    }
}

// Puts the intro file into an output's mixer and holds the programme back until it ends. An intro
// that cannot be opened or has no known length is skipped, and the programme starts at once.
void TBroadcaster::MixIntroFile(uint32_t AMixChan, uint32_t ASplitChan)
{
    if (!FSettings || FSettings->IntroFile.isEmpty())
        return;
    const DWORD Intro = BASS_StreamCreateFile(FALSE, FSettings->IntroFile.utf16(), 0, 0,
                                              BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_UNICODE);
    if (!Intro)
        return;
    const QWORD Len = BASS_ChannelGetLength(Intro, BASS_POS_BYTE);
    if (Len == 0 || Len == QWORD(-1)) {
        BASS_StreamFree(Intro);
        return;
    }
    // From here on the mixer frees the intro when it ends, so there is no free call below.
    BASS_Mixer_StreamAddChannel(AMixChan, Intro, BASS_STREAM_AUTOFREE);
    if (!ASplitChan || !BASS_Mixer_ChannelRemove(ASplitChan))
        return;
    // The programme is taken out and added again with a delay, counted in mixer bytes: after a 10
    // second intro it starts at 10 seconds and rises from silence to full volume over the next
    // one.
    const QWORD Start = BASS_ChannelSeconds2Bytes(AMixChan, BASS_ChannelBytes2Seconds(Intro, Len));
    BASS_Mixer_StreamAddChannelEx(AMixChan, ASplitChan, 0, Start, 0);
    const BASS_MIXER_NODE Nodes[2] = {{0, 0.0f}, {BASS_ChannelSeconds2Bytes(AMixChan, 1.0), 1.0f}};
    BASS_Mixer_ChannelSetEnvelope(ASplitChan, BASS_MIXER_ENV_VOL, Nodes, 2);
}

void TBroadcaster::StopAllOutputs()
{
    {
        TBroadcastLock L;
        if (FSettings)
            for (int i = 0; i < FSettings->BOutputs->Count(); i++)
                StopBroadcastOutput(i);
        CancelReconnectTimer(QString());
    }
    // Waits outside the lock: a connecting thread needs it to see that its output was stopped, and
    // would otherwise hold up the wait for the full 15 seconds.
    WaitBroadcastStopThreads(15000);
}

void TBroadcaster::FinishShutdown()
{
    RemoveBroadcastSourceDSP();
    // Exports, uploads, requests and mails still running finish before the program goes on
    // to free what they read.
    if (!WaitForPublishThreads(15000))
        Log(QStringLiteral("Publishing threads did not end in time."));
}

// The outputs are stopped before the DSP leaves the source and before the publishing threads are
// awaited. Settings and audio must still exist here, as the steps and the threads they wait for
// use them.
void TBroadcaster::Shutdown()
{
    StopStatsReader();
    StopAllOutputs();
    FinishShutdown();
}

} // namespace vc
