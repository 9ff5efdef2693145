/*
 * Records the station's output or an input line to a file through an external command-line
 * encoder, and holds the encoder commands, file naming and CUE helpers that the renderer shares. A
 * recorder links its source to a decoding mixer, attaches the encoder to that mixer and lets a
 * reader thread pull it; the source sets the pace. DoSetArchiveMode is the switch behind the
 * commands, the split and stop timers and the restart after an encoder's death, and StopRecording
 * takes down whatever had been set up. Recorder state belongs to the main thread, so the encoder's
 * notification is queued over to it. At the end, InstallStreamArchive creates the two recorders
 * and hooks them into commands, titles and restart, and RemoveStreamArchive undoes this.
 */
#include "player/reports/vc_streamarchive.h"

#include "audio/audio_main.h"
#include "audio/suinput.h"
#include "core/audioexception.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/formatting.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/settingsstore.h"
#include "core/systemini.h"
#include "core/urlsafety.h"
#include "core/utils.h"
#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_encode.h"
#include "platform/winapi/cmdline.h"
#include "playback/playback.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "player/broadcast/broadcast_services.h"
#include "player/playout/commandhost.h"
#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/vc_nowplaying.h"
#include "player/reports/vc_backup.h"
#include "player/reports/vc_renderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <chrono>

// Both are null before InstallStreamArchive and after RemoveStreamArchive, so users test them
// first. PushArchive is the one that the command interface gives a file name and duration.
TStreamArchive *StreamArchive = nullptr;
TStreamArchive *PushArchive = nullptr;

namespace {

// Both tables are indexed by FormatIdx, 0 to 4, in the order of the cases in
// BuildArchiveEncoderCommand; a new format has to be added to all three.
const char *const KFormatNames[] = {"MP3", "OGG", "AAC+", "FLAC", "OPUS"};
const char *const KExtensions[] = {"mp3", "ogg", "aac", "flac", "opus"};

// The integer at the start of AText (blanks around it allowed); ADefault when there is none.
int LeadingInt(const QString &AText, int ADefault)
{
    // toInt takes the whole trimmed text or nothing: "96 " gives 96, while "64k" gives ADefault.
    // Callers therefore cut out the digits first.
    bool ok = false;
    const int v = AText.trimmed().toInt(&ok);
    return ok ? v : ADefault;
}

QString RateKHz(int ARate)
{
    // The lame command takes its rate in kHz: 44100 becomes "44.1".
    return QString::number(double(ARate) / 1000.0, 'f', 1);
}

// Where the extension of the file name starts (its size when there is none).
qsizetype ExtensionStart(const QString &AName)
{
    // "/rec/show.mp3" gives 9, the place of the dot. A dot in a folder name or at the start of the
    // file name is no extension, so "/rec/.mp3" gives its full size.
    const qsizetype slash = AName.lastIndexOf(u'/');
    const qsizetype dot = AName.lastIndexOf(u'.');
    return dot > slash + 1 ? dot : AName.size();
}

} // namespace

// Returns a template: PrepareEncoderCommand later fills in ::s (the file), %SRh (the rate in Hz)
// and %SR (in kHz). Format 0 at 192 kbps stereo gives "lame -r -s %SR -b 192 -a -m s - ::s". An
// index outside 1 to 4 also gives the lame command. The commands describe raw 16-bit samples on
// standard input, which has to match the flags given to BASS_Encode_Start.
QString BuildArchiveEncoderCommand(int AFormatIdx, int ABitrate, int AChannels)
{
    const bool mono = AChannels == 1;
    const QString b = QString::number(ABitrate);
    switch (AFormatIdx) {
    case 1:
        return QStringLiteral("oggenc -Q --raw --raw-rate=%SRh --raw-chan=2 --raw-bits=16 ") +
               (mono ? QStringLiteral("--downmix ") : QString()) + QStringLiteral("-b ") + b +
               QStringLiteral(" - -o ::s");
    case 2:
        // arg() replaces numbered marks alone, so %SRh passes through untouched.
        return QStringLiteral("ffmpeg -loglevel -8 -f s16le -ac %1 -ar %SRh -i pipe: -f adts -b:a %2k ::s")
            .arg(AChannels)
            .arg(ABitrate);
    case 3:
        return QStringLiteral("flac -s --channels=%1 --bps=16 --sample-rate=%SRh --force-raw-format --sign=signed "
                              "--endian=little -o ::s -")
            .arg(AChannels);
    case 4:
        return QStringLiteral("opusenc ") + (mono ? QStringLiteral("--downmix-mono") : QString()) +
               QStringLiteral(" --bitrate ") + b +
               QStringLiteral(" --raw --raw-bits=16 --raw-rate=%SRh --raw-chan=2 --ignorelength --raw-endianness 0 - ::s");
    default:
        return QStringLiteral("lame -r -s %SR -b ") + b + QStringLiteral(" -a -m ") +
               (mono ? QStringLiteral("m") : QStringLiteral("s")) + QStringLiteral(" - ::s");
    }
}

// Reads back the settings from a stored command line, by the program's name and the places of its
// switches. The offsets below count on one blank between a switch and its value, as
// BuildArchiveEncoderCommand writes it.
TCodecParams ParseArchiveEncoderCommand(const QString &ACmdLine)
{
    const QString s = ACmdLine.toLower();
    TCodecParams r;
    r.FormatIdx = -1;
    r.Ext.clear();
    if (s.startsWith(QLatin1String("lame"))) {
        r.FormatIdx = 0;
        const qsizetype b = s.indexOf(QLatin1String("-b"));
        // Three characters are enough for the rates in use: "-b 192" gives "192", and "-b 96 -a"
        // gives "96 ", which is trimmed.
        r.Bitrate = b >= 0 ? LeadingInt(s.mid(b + 3, 3), 0) : 0;
        const qsizetype m = s.indexOf(QLatin1String("-m"));
        r.Channels = m >= 0 && s.mid(m + 3, 1) == QLatin1String("s") ? 2 : 1;
    } else if (s.startsWith(QLatin1String("oggenc"))) { // "oggenc2" as stored elsewhere, too
        r.FormatIdx = 1;
        const qsizetype b = s.indexOf(QLatin1String("-b "));
        r.Bitrate = b >= 0 ? LeadingInt(s.mid(b + 3, 3), 60) : 60;
        r.Channels = s.contains(QLatin1String("--downmix")) ? 1 : 2;
    } else if (s.startsWith(QLatin1String("ffmpeg"))) {
        r.FormatIdx = 2;
        if (const qsizetype b = s.indexOf(QLatin1String("-b:a")); b >= 0) {
            const qsizetype k = s.indexOf(u'k', b + 5);
            // Takes the digits between "-b:a " and the k: "-b:a 128k" gives 128. Without a k the
            // rest of the line is tried, and 0 stands if that is no number.
            r.Bitrate = LeadingInt(s.mid(b + 5, k < 0 ? -1 : k - (b + 5)), 0);
        }
        const qsizetype ac = s.indexOf(QLatin1String("-ac"));
        r.Channels = ac >= 0 ? LeadingInt(s.mid(ac + 4, 1), 2) : 2;
    } else if (s.startsWith(QLatin1String("flac"))) {
        r.FormatIdx = 3;
        // A nominal value, as the flac command has no bitrate; the friendly name leaves it out.
        r.Bitrate = 128;
        r.Channels = s.contains(QLatin1String("--channels=1")) ? 1 : 2;
    } else if (s.startsWith(QLatin1String("opusenc"))) {
        r.FormatIdx = 4;
        const qsizetype b = s.indexOf(QLatin1String("--bitrate"));
        r.Bitrate = b >= 0 ? LeadingInt(s.mid(b + 10, 3), 0) : 0;
        r.Channels = s.contains(QLatin1String("--downmix-mono")) ? 1 : 2;
    }
    // Done before the index falls back to 0 below, so an unknown program counts as format 0 but
    // keeps an empty extension, and ExpandArchiveFileName then appends none.
    if (r.FormatIdx >= 0)
        r.Ext = QLatin1String(KExtensions[r.FormatIdx]);
    // Other counts become mono: "-ac 6" ends as 1 channel.
    if (r.Channels != 1 && r.Channels != 2)
        r.Channels = 1;
    if (r.FormatIdx < 0 || r.FormatIdx > 4)
        r.FormatIdx = 0;
    const QString chan = r.Channels == 1 ? QStringLiteral("Mono") : QStringLiteral("Stereo");
    const QString name = QLatin1String(KFormatNames[r.FormatIdx]);
    // For example "MP3 192 kbps Stereo", but "FLAC Stereo".
    r.FriendlyName = r.FormatIdx == 3 ? QStringLiteral("%1 %2").arg(name, chan)
                                      : QStringLiteral("%1 %2 kbps %3").arg(name).arg(r.Bitrate).arg(chan);
    return r;
}

// Fills in the time marks and appends the extension: "show_%hh%nn" with "mp3" at 07:08 gives
// "show_0708.mp3". Case is ignored, so %M is the month like %m, and minutes need %nn. %t gives the
// time with hyphens, 07-08-09, as colons are not allowed in file names on some systems.
QString ExpandArchiveFileName(const QString &ATemplate, const QString &AExt, const QDateTime &ANow)
{
    const QDate d = ANow.date();
    const QTime t = ANow.time();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString s = ATemplate;
    s.replace(QLatin1String("%y"), QString::number(d.year()), Qt::CaseInsensitive);
    s.replace(QLatin1String("%m"), two(d.month()), Qt::CaseInsensitive);
    s.replace(QLatin1String("%d"), two(d.day()), Qt::CaseInsensitive);
    s.replace(QLatin1String("%hh"), two(t.hour()), Qt::CaseInsensitive);
    s.replace(QLatin1String("%nn"), two(t.minute()), Qt::CaseInsensitive);
    s.replace(QLatin1String("%ss"), two(t.second()), Qt::CaseInsensitive);
    s.replace(QLatin1String("%t"), two(t.hour()) + u'-' + two(t.minute()) + u'-' + two(t.second()),
              Qt::CaseInsensitive);
    if (!AExt.isEmpty())
        s += u'.' + AExt;
    return s;
}

QString ExpandArchiveFileName(const QString &ATemplate, const QString &AExt)
{
    return ExpandArchiveFileName(ATemplate, AExt, NowInTimeZone());
}

// The number of channels the encoder's input must have. The ogg, opus and lame commands get stereo
// even for a mono file and mix it down themselves; formats 2 and 3 are told the real count. A
// mismatch would play at the wrong speed.
int ArchiveFeedChannels(const TCodecParams &AParams)
{
    return AParams.FormatIdx == 2 || AParams.FormatIdx == 3 ? AParams.Channels : 2;
}

namespace vc {

// Splits the command first, fills in the marks argument by argument and quotes last, so a file
// name with blanks stays one argument. An empty command gives an empty string.
QString PrepareEncoderCommand(const QString &ACmdLine, const QString &AFileName, int ARate,
                              const QString &AProgramFolder)
{
    QStringList argv = SplitCommandLine(ACmdLine.trimmed());
    if (argv.isEmpty())
        return {};
    QString program = argv.first();
    // Stored commands may carry Windows names: "oggenc2.exe" is looked up as "oggenc".
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        program.chop(4);
    const qsizetype slash = program.lastIndexOf(u'/');
    QString name = program.mid(slash + 1);
    if (name.compare(QLatin1String("oggenc2"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("oggenc");
    // A program given with a path keeps its folder. A bare name is looked for in Plugins/ first,
    // then on the search path.
    if (slash >= 0) {
        program = program.left(slash + 1) + name;
    } else {
        const QString plugin = AProgramFolder + QStringLiteral("Plugins/") + name;
        const QFileInfo pi(plugin);
        if (!AProgramFolder.isEmpty() && pi.isFile() && pi.isExecutable())
            program = plugin;
        else if (const QString found = QStandardPaths::findExecutable(name); !found.isEmpty())
            program = found;
        else
            program = name; // the start fails and says so
    }
    argv[0] = program;
    QStringList out;
    out.reserve(argv.size());
    for (qsizetype i = 0; i < argv.size(); ++i) {
        QString a = argv[i];
        if (i > 0) {
            // %SRh is replaced before %SR, which is its beginning; the other way round 44100 would
            // turn it into "44.1h". The program's own path, argument 0, is left alone.
            a.replace(QLatin1String("::s"), AFileName);
            a.replace(QLatin1String("%SRh"), QString::number(ARate));
            a.replace(QLatin1String("%SR"), RateKHz(ARate));
        }
        out << QuoteCommandLineArg(a);
    }
    return out.join(u' ');
}

// Counts up from 2 until no such file exists: with show.mp3 and show_2.mp3 present the result is
// show_3.mp3.
QString FreeRecordingName(const QString &AName)
{
    if (!QFileInfo::exists(AName))
        return AName;
    const qsizetype e = ExtensionStart(AName);
    const QString base = AName.left(e), ext = AName.mid(e);
    for (int n = 2;; ++n) {
        const QString c = QStringLiteral("%1_%2%3").arg(base).arg(n).arg(ext);
        if (!QFileInfo::exists(c))
            return c;
    }
}

// Values stand between double quotes in the sheet, so a quote inside one would end it early; it
// becomes an apostrophe.
QString CueSheetValue(const QString &AText)
{
    QString s = StripUrlCredentials(AText);
    s.replace(u'"', u'\'');
    return s;
}

// Writes UTF-8 with a byte order mark and CRLF line ends. A failed write comes back as false with
// the reason in AError instead of an Exception, so it can't break off a stop in progress.
bool SaveCueSheetFile(const QString &AFileName, const QStringList &ALines, QString &AError)
{
    QByteArray data("\xEF\xBB\xBF");
    for (const QString &l : ALines)
        data += l.toUtf8() + "\r\n";
    try {
        WriteFileAtomically(AFileName, data);
    } catch (const Exception &e) {
        AError = e.Message();
        return false;
    }
    return true;
}

// The Player and System settings pointers are taken once, here; the other callbacks look up their
// objects when called and cope with a missing playback or now-playing service.
TStreamArchiveEnv PlayerStreamArchiveEnv()
{
    TStreamArchiveEnv e;
    e.Audio = [] { return ::Audio; };
    e.Player = PlayerIni();
    e.System = SystemIni();
    e.ProgramFolder = QCoreApplication::applicationDirPath() + u'/';
    e.TickCount = [] { return GetTickCountMS(); };
    e.Now = [] { return NowInTimeZone(); };
    e.CurrentTrack = [](QString &ATitle, QString &AArtist) {
        const TPlaylistItem *cur = MainPlayback ? MainPlayback->CurrentTrack() : nullptr;
        if (!cur)
            return false;
        ATitle = cur->T.Title;
        AArtist = cur->T.Artist;
        return true;
    };
    e.BroadcastTitle = [] {
        INowPlayingService *np = NowPlayingService();
        return np ? np->GetBroadcastTitle() : QString();
    };
    e.LogSystem = [](const QString &S) { WriteReport(S, TReportType::rtSystem, {}, nullptr, -1); };
    e.LogError = [](const QString &S) { WriteReport(S, TReportType::rtError, {}, nullptr, -1); };
    e.ReportError = [](const QString &S) { ReportPlaybackError(S); };
    return e;
}

} // namespace vc

// ---- reader ----

TStreamReaderThread::TStreamReaderThread(uint32_t ASrcChan, int ABlockBytes)
    : FSrcChan(ASrcChan), FBlockBytes(ABlockBytes), FThread([this] { Run(); })
{
}

// Returns once Run has emptied the source, so by then the encoder attached to it has been given
// what was left.
TStreamReaderThread::~TStreamReaderThread()
{
    SetEndEvent();
    if (FThread.joinable())
        FThread.join();
}

// The flag is set under the lock, so it can't slip in between the reader's test and its sleep,
// where the wake-up would be missed.
void TStreamReaderThread::SetEndEvent()
{
    {
        std::lock_guard g(FLock);
        FEnd = true;
    }
    FEv.notify_all();
}

// Reading is what feeds the encoder; the bytes themselves are just counted. FEnd is looked at when
// the source has nothing to give, and otherwise the thread sleeps up to 80 ms and tries again.
void TStreamReaderThread::Run()
{
    std::vector<char> buf(static_cast<size_t>(FBlockBytes));
    for (;;) {
        const DWORD got = BASS_ChannelGetData(FSrcChan, buf.data(), DWORD(buf.size()));
        if (got != 0 && got != DWORD(-1)) {
            FTotal.fetch_add(int64_t(got));
            continue;
        }
        // Nothing there: what came before the end was read, so the file keeps its tail.
        std::unique_lock l(FLock);
        if (FEnd || FEv.wait_for(l, std::chrono::milliseconds(80), [this] { return FEnd; })) {
            // Released before the last reads, so that the lock is not held while BASS works.
            l.unlock();
            // One last look: the source may have got data while we waited.
            for (;;) {
                const DWORD n = BASS_ChannelGetData(FSrcChan, buf.data(), DWORD(buf.size()));
                if (n == 0 || n == DWORD(-1))
                    return;
                FTotal.fetch_add(int64_t(n));
            }
        }
    }
}

// ---- recorder ----

TStreamArchive::TStreamArchive(vc::TStreamArchiveEnv AEnv) : Env(std::move(AEnv))
{
    // Restarts once, two seconds after an encoder died. ErrCnt is kept, or the limit on restarts
    // in EncoderDied would never be reached.
    FRestartTimer.setSingleShot(true);
    FRestartTimer.setInterval(2000);
    connect(&FRestartTimer, &QTimer::timeout, this, [this] { DoSetArchiveMode(true, false, false); });
}

TStreamArchive::~TStreamArchive()
{
    FRestartTimer.stop();
    StopRecording(false);
}

// The entry for outside callers: their wish overrides a restart that is still waiting. The
// recorder's own restart goes to DoSetArchiveMode directly.
void TStreamArchive::SetArchiveMode(bool ARecord, bool AResetErrCnt, bool ASplit)
{
    FRestartTimer.stop();
    DoSetArchiveMode(ARecord, AResetErrCnt, ASplit);
}

void TStreamArchive::DoSetArchiveMode(bool ARecord, bool AResetErrCnt, bool ASplit)
{
    if (AResetErrCnt)
        ErrCnt = 0;
    try {
        // While off, leftovers are cleared even if the state does not change.
        if (!FState)
            StopRecording(ASplit);
        // Asking for "on" during a recording leaves the running file alone.
        if (ARecord == FState)
            return;
        StopRecording(ASplit);
        // Set before StartRecording, because a failed start sets it back to false; set afterwards,
        // it would show a recording that does not exist.
        FState = ARecord;
        if (ARecord) {
            if (!FPushSkipReport)
                Env.LogSystem(QStringLiteral("Stream archive: start recording"));
            StartRecording();
        } else if (!FPushSkipReport) {
            Env.LogSystem(QStringLiteral("Stream archive: stop recording"));
        }
        // The flag silences the log line of one switch, so a split has to set it for each of its
        // two.
        FPushSkipReport = false;
    } catch (const EStreamError &e) {
        Env.ReportError(QStringLiteral("StreamArchive error: %1").arg(e.Message()));
    }
}

// Values for the next start. The file name is used up by it, while the duration stays until it is
// set again; -1 means no limit, other values are milliseconds.
void TStreamArchive::SetStreamArchiveParams(const QString &AFN, int64_t ADuration)
{
    Push_FileName = AFN;
    Push_Duration = ADuration;
}

// Builds the mixer that the encoder listens to and links the chosen source to it. On failure it
// reports the error, frees what was made, switches the state off and returns false, so the caller
// has nothing to undo.
bool TStreamArchive::InitSource()
{
    const TCodecParams p = ParseArchiveEncoderCommand(Env.Player->SAEncoderCmdLine);
    Curencext = p.Ext;
    TAudio *audio = Env.Audio ? Env.Audio() : nullptr;
    try {
        if (!audio)
            throw EAudioException(-1);
        // Runs at the archive's own rate and channel count, so the mixer does the conversion from
        // the source's format.
        hSrcChan = BASS_Mixer_StreamCreate(DWORD(Env.Player->SASampleRate), DWORD(ArchiveFeedChannels(p)),
                                           BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        CheckBassError();
        // 0 is the main output, and 1 to 3 are input lines counted from 0, so 2 means GetLine(1).
        // Other values leave hMainSplit at 0 and end in the error below.
        const int src = Env.Player->SASource;
        if (src == 0) {
            hMainSplit = CreateMainSource(*audio);
        } else if (src >= 1 && src <= 3) {
            if (TSuInput *line = audio->GetLine(src - 1))
                hMainSplit = line->CreateChan(BASS_STREAM_DECODE);
        }
        if (!hMainSplit)
            throw EAudioException(-1);
        // The source sets the pace: the mixer gives what the source has, never padding.
        BASS_Mixer_StreamAddChannel(hSrcChan, hMainSplit,
                                    BASS_MIXER_CHAN_DOWNMIX | BASS_STREAM_AUTOFREE | BASS_MIXER_CHAN_LIMIT);
        CheckBassError();
        const bool micLocalMute = Env.System && Env.System->MicLocalMute;
        const bool separate = Env.System && Env.System->SeparateMicAndMusicDSP;
        // The microphone is added separately where the main source may lack it: with MicLocalMute
        // on the main output, or when the unprocessed archive taps MusicMixer instead of
        // MainMixer. It gets no LIMIT flag here, so an idle microphone does not hold up the
        // recording.
        if ((micLocalMute && src == 0) || (Env.Player->StreamArchiveNoDSP && separate)) {
            hMicSplit = BASS_Split_StreamCreate(audio->MicMixer(), BASS_STREAM_DECODE | BASS_SPLIT_SLAVE, nullptr);
            CheckBassError();
            BASS_Mixer_StreamAddChannel(hSrcChan, hMicSplit, BASS_MIXER_CHAN_DOWNMIX | BASS_STREAM_AUTOFREE);
            CheckBassError();
        }
    } catch (const EAudioException &e) {
        Env.ReportError(QStringLiteral("Stream Archive: init failed, error code: %1 (%2)")
                            .arg(e.ErrCode())
                            .arg(GetAudioErrorText(e.ErrCode(), false)));
        StopRecording(false);
        FState = false;
        return false;
    }
    return true;
}

// Called by BASS while it processes the live mix. It copies the samples into the push stream,
// whose handle travels in AUser, and leaves the buffer unchanged.
void TStreamArchive::ArchiveTapDSP(uint32_t, uint32_t, void *ABuffer, uint32_t ALength, void *AUser)
{
    BASS_StreamPutData(DWORD(reinterpret_cast<uintptr_t>(AUser)), ABuffer, ALength);
}

uint32_t TStreamArchive::CreateMainSource(TAudio &AAudio)
{
    // A slave splitter takes what the playing mix has already produced and never pulls it, so the
    // recorder can't run ahead of the live output.
    if (!Env.Player->StreamArchiveNoDSP)
        return BASS_Split_StreamCreate(AAudio.MainMixer(), BASS_STREAM_DECODE | BASS_SPLIT_SLAVE, nullptr);
    const uint32_t mix = Env.System && Env.System->SeparateMicAndMusicDSP ? AAudio.MusicMixer() : AAudio.MainMixer();
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(mix, &info))
        return 0;
    // Made with the mix's own rate and channel count, because the tap passes samples on as they
    // are.
    const HSTREAM push =
        BASS_StreamCreate(info.freq, info.chans, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr);
    if (!push)
        return 0;
    // BASS calls DSPs from the highest priority down, so at 1000 the tap gets the sound ahead of
    // effects with a lower one.
    hTapDSP = BASS_ChannelSetDSP(mix, &ArchiveTapDSP, reinterpret_cast<void *>(uintptr_t(push)), 1000);
    if (!hTapDSP) {
        BASS_StreamFree(push);
        return 0;
    }
    // Kept because the DSP has to be removed from the very channel it was set on, and the settings
    // may have changed by then.
    hTapMixer = mix;
    return push;
}

// Chooses the file and returns the finished command. A pushed name is taken once, and the
// following start goes back to SAPath. For a relative name it returns that name and leaves
// FRecordFN empty, which StartRecording reads as a refusal; no folder has been created by then.
QString TStreamArchive::BuildCommandLine(bool &AFromPush)
{
    AFromPush = !Push_FileName.isEmpty();
    QString fn = AFromPush ? std::exchange(Push_FileName, QString())
                           : ExpandArchiveFileName(Env.Player->SAPath, Curencext, Env.Now());
    fn = QDir::fromNativeSeparators(fn);
    if (QDir::isRelativePath(fn))
        return fn;
    fn = vc::FreeRecordingName(fn);
    QDir().mkpath(QFileInfo(fn).absolutePath());
    FRecordFN = fn;
    return vc::PrepareEncoderCommand(Env.Player->SAEncoderCmdLine, fn, Env.Player->SASampleRate, Env.ProgramFolder);
}

// Sets up source, file, encoder, sheet, reader and timers in that order. Failures up to the
// encoder's start leave the recorder fully stopped with FState false.
void TStreamArchive::StartRecording()
{
    if (!InitSource())
        return;
    bool fromPush = false;
    // Cleared so that the test after BuildCommandLine can't see the previous recording's name.
    FRecordFN.clear();
    const QString cmd = BuildCommandLine(fromPush);
    if (FRecordFN.isEmpty()) {
        // A relative name would land wherever the player happens to run.
        Env.ReportError(QStringLiteral("StreamArchive error: the file name is not a full path: %1").arg(cmd));
        StopRecording(false);
        FState = false;
        return;
    }
    hSAENC = BASS_Encode_Start(hSrcChan, cmd.utf16(), BASS_UNICODE | BASS_ENCODE_NOHEAD | BASS_ENCODE_FP_16BIT,
                               nullptr, nullptr);
    if (!hSAENC) {
        Env.LogError(QStringLiteral("StreamArchive error: %1. Please check recording format.").arg(BASS_ErrorGetCode()));
        StopRecording(false);
        // Off, so that the next "on" tries again (the stored wish stays).
        FState = false;
        return;
    }
    if (Env.Player->SACreateCue) {
        FCueSheet = std::make_unique<QStringList>();
        FCueTrackIdx = 0;
        // A single blank differs from an empty broadcast title too, so the first track gets its
        // TITLE line in either case.
        FCuePrevBroadcastTitle = QStringLiteral(" ");
        const QFileInfo fi(FRecordFN);
        *FCueSheet << QStringLiteral("REM DATE %1").arg(Env.Now().date().year())
                   << QStringLiteral("REM COMMENT  \"Created in Vellacast (Stream Archive)\"")
                   << QStringLiteral("FILE \"%1\" %2").arg(vc::CueSheetValue(fi.fileName()), fi.suffix().toUpper());
    }
    FWriting.Set(FRecordFN);
    BASS_Encode_SetNotify(hSAENC, &EncoderNotification, this);
    // The reader starts after the encoder, so nothing is read past it. At 44100 Hz stereo float,
    // 51200 bytes are about 0.145 seconds.
    Thrd = std::make_unique<TStreamReaderThread>(hSrcChan, 51200);
    // The interval is in minutes and at least one: 60 gives 3,600,000 ms. A recording to a pushed
    // file name is not split, as it was asked for as one file.
    if (Env.Player->SASplitOn && !fromPush) {
        SplitTimer = std::make_unique<QTimer>();
        SplitTimer->setInterval(std::max(1, Env.Player->SASplitInterval) * 60000);
        connect(SplitTimer.get(), &QTimer::timeout, this, &TStreamArchive::SplitTimerTick);
        SplitTimer->start();
    }
    // Has to come before UpdateTrackTitle, which measures its index from it; the item already on
    // air thus opens the sheet at about zero.
    RecStarted = Env.TickCount();
    QString title, artist;
    if (Env.CurrentTrack && Env.CurrentTrack(title, artist))
        UpdateTrackTitle(title, artist, Env.BroadcastTitle ? Env.BroadcastTitle() : QString());
    if (Push_Duration != -1) {
        if (StopTimer)
            StopTimer.release()->deleteLater();
        StopTimer = std::make_unique<QTimer>();
        StopTimer->setSingleShot(true);
        // QTimer takes an int of milliseconds, so longer durations are cut to about 24.8 days and
        // negative ones stop at once.
        StopTimer->setInterval(int(std::clamp<int64_t>(Push_Duration, 0, INT32_MAX)));
        connect(StopTimer.get(), &QTimer::timeout, this, &TStreamArchive::StopTimerTick);
        StopTimer->start();
    }
}

// Works from any half-built state, since each part is tested and cleared; InitSource and
// StartRecording rely on this for their failures. AKeepStopTimer spares the stop timer.
void TStreamArchive::StopRecording(bool AKeepStopTimer)
{
    // The reader first: what the mixer holds reaches the encoder before it is stopped.
    if (Thrd) {
        Thrd->SetEndEvent();
        Thrd.reset();
    }
    if (FCueSheet) {
        SaveCueSheet();
        FCueSheet.reset();
    }
    // A timer may be stopping us from its own tick: it goes once that returns.
    if (SplitTimer) {
        SplitTimer->stop();
        SplitTimer.release()->deleteLater();
    }
    if (StopTimer && !AKeepStopTimer) {
        StopTimer->stop();
        StopTimer.release()->deleteLater();
    }
    if (hSAENC) {
        // Taken off first, so that a wanted stop is not taken for the encoder's death.
        BASS_Encode_SetNotify(hSAENC, nullptr, nullptr);
        // TRUE lets the encoder work through the queued data before it is ended.
        if (!BASS_Encode_StopEx(hSAENC, TRUE))
            Env.LogError(QStringLiteral("Streamarchive error[stop]: %1").arg(GetAudioErrorText(BASS_ErrorGetCode(), false)));
        hSAENC = 0;
    }
    FWriting.Set(QString());
    // The tap goes before the streams, because it still writes to the push stream held in
    // hMainSplit.
    if (hTapDSP) {
        BASS_ChannelRemoveDSP(hTapMixer, hTapDSP);
        hTapDSP = 0;
        hTapMixer = 0;
    }
    if (hSrcChan)
        BASS_StreamFree(hSrcChan);
    // The sources are freed by their own handles as well, which covers one that was created but
    // never reached the mixer.
    if (hMainSplit)
        BASS_StreamFree(hMainSplit);
    if (hMicSplit)
        BASS_StreamFree(hMicSplit);
    hSrcChan = hMainSplit = hMicSplit = 0;
}

void TStreamArchive::AddCueLine(const QString &ALine)
{
    if (FCueSheet)
        *FCueSheet << ALine;
}

// Needs FCueSheet and the FRecordFN of the recording being closed: "/rec/show_2.mp3" gets
// "/rec/show_2.cue".
void TStreamArchive::SaveCueSheet()
{
    const qsizetype e = ExtensionStart(FRecordFN);
    QString err;
    if (!vc::SaveCueSheetFile(FRecordFN.left(e) + QStringLiteral(".cue"), *FCueSheet, err))
        Env.ReportError(QStringLiteral("StreamArchive error: %1").arg(err));
}

// Adds one track at the present point of the recording; without a sheet it does nothing. In
// broadcast title mode a title equal to the last one is not repeated, yet the track still gets its
// number and index.
void TStreamArchive::UpdateTrackTitle(const QString &ATitle, const QString &AArtist, const QString &ABroadcastTitle)
{
    if (!FCueSheet)
        return;
    ++FCueTrackIdx;
    AddCueLine(QStringLiteral("  TRACK %1 AUDIO").arg(FCueTrackIdx, 2, 10, QLatin1Char('0')));
    if (Env.Player->SACueFileUseCastTitle) {
        if (ABroadcastTitle != FCuePrevBroadcastTitle)
            AddCueLine(QStringLiteral("    TITLE \"%1\"").arg(vc::CueSheetValue(ABroadcastTitle)));
        FCuePrevBroadcastTitle = ABroadcastTitle;
    } else {
        AddCueLine(QStringLiteral("    TITLE \"%1\"").arg(vc::CueSheetValue(ATitle)));
        AddCueLine(QStringLiteral("    PERFORMER \"%1\"").arg(vc::CueSheetValue(AArtist)));
    }
    AddCueLine(QStringLiteral("    INDEX 01 %1").arg(FormatCueSheetTime(std::max<int64_t>(0, Env.TickCount() - RecStarted))));
}

// Closes the file and opens a new one under a freshly expanded name. The new recording is started
// if the archive is still wanted on, and StartRecording makes a new split timer. This one is
// running its tick now, which is why StopRecording defers its deletion.
void TStreamArchive::SplitTimerTick()
{
    FPushSkipReport = true;
    DoSetArchiveMode(false, true, true);
    if (Env.Player->StreamArchiveOn) {
        Env.LogSystem(QStringLiteral("Stream archive: split recording"));
        FPushSkipReport = true;
        DoSetArchiveMode(true, true, false);
    }
    RecStarted = Env.TickCount();
}

void TStreamArchive::StopTimerTick()
{
    // Switched off before the callback, so that a listener asking for the state sees it off.
    SetArchiveMode(false, true, false);
    if (StateCallback)
        StateCallback();
    Env.LogSystem(QStringLiteral("StreamArchive: stop (record duration limit reached)"));
}

void TStreamArchive::EncoderNotification(uint32_t AHandle, uint32_t AStatus, void *AUser)
{
    // Other notices, such as those about casting, are of no concern here.
    if (AStatus != BASS_ENCODE_NOTIFY_ENCODER)
        return;
    auto *self = static_cast<TStreamArchive *>(AUser);
    // Handled on the main thread; dropped when the recorder is gone by then.
    QMetaObject::invokeMethod(self, [self, AHandle] { self->EncoderDied(AHandle); }, Qt::QueuedConnection);
}

// Compares handles first, as the notice arrives late and a new recording may be running by then;
// it must not be stopped for its predecessor.
void TStreamArchive::EncoderDied(uint32_t AEncoder)
{
    if (AEncoder != hSAENC)
        return; // an encoder stopped since
    ++ErrCnt;
    QString msg = QStringLiteral("Stream Recording: encoder exited with an error. Please check stream archive settings.");
    if (ErrCnt <= 2)
        msg += QStringLiteral(" Attempting to restart.");
    Env.ReportError(msg);
    // Read before the switch below clears it: without a recording that was on, nothing is
    // restarted. The first and second deaths lead to a restart, and the third leaves the archive
    // off until it is switched on again.
    const bool was = FState;
    DoSetArchiveMode(false, false, false);
    // The main thread goes on meanwhile; switching from outside cancels the restart.
    if (was && ErrCnt < 3)
        FRestartTimer.start();
}

// Applies when the main output is recorded with MicLocalMute and the microphone was added by
// InitSource; otherwise nothing changes.
void TStreamArchive::MicStateChanged(bool AOn)
{
    if (!(Env.System && Env.System->MicLocalMute) || Env.Player->SASource != 0 || !hSrcChan || !hMicSplit)
        return;
    // Drops the microphone sound still held in the splitter, so the recording goes on from the
    // present moment and not from old data.
    BASS_Split_StreamReset(hMicSplit);
    // While the microphone is on, the mixer takes no more than it has ready, which avoids gaps in
    // the voice. Off, the limit is lifted so that it can't hold up the recording.
    BASS_Mixer_ChannelFlags(hMicSplit, AOn ? BASS_MIXER_CHAN_LIMIT : 0, BASS_MIXER_CHAN_LIMIT);
}

void ArchiveMicStateChanged(bool AOn)
{
    if (StreamArchive)
        StreamArchive->MicStateChanged(AOn);
}

// ---- the running player ----

namespace vc {

namespace {

// Passes the command language's archive calls on to the recorders and the renderer. With a
// recorder missing, switching does nothing and its state reads as off.
class TArchiveCommands : public ICmdArchive
{
public:
    static TStreamArchive *Of(TArchiveRecorder ARecorder)
    {
        return ARecorder == TArchiveRecorder::StreamArchive ? StreamArchive : PushArchive;
    }
    void SetArchiveMode(TArchiveRecorder ARecorder, bool ARecord, bool AResetErrCnt, bool ASplit) override
    {
        if (TStreamArchive *a = Of(ARecorder))
            a->SetArchiveMode(ARecord, AResetErrCnt, ASplit);
    }
    void SetStreamArchiveParams(const QString &AFileName, int64_t ADurationMs) override
    {
        if (PushArchive)
            PushArchive->SetStreamArchiveParams(AFileName, ADurationMs);
    }
    bool GetArchiveState(TArchiveRecorder ARecorder) override
    {
        const TStreamArchive *a = Of(ARecorder);
        return a && a->GetArchiveState();
    }
    void RenderPlaylist(int32_t ARate, int32_t AChans, int32_t ABitrate, int32_t AFormatIndex,
                        const QString &AFileName) override
    {
        // Owned here until DoRender has returned; an exception from it goes on to the caller.
        std::unique_ptr<TRendererBase> r(TRendererBase::Render(ARate, AChans, ABitrate, AFormatIndex, AFileName));
        r->FOnReportEvent = [](const QString &AMsg, int) {
            WriteReport(QStringLiteral("renderplaylist: ") + AMsg, TReportType::rtSystem, {}, nullptr, -1);
        };
        r->DoRender(); // a failure frees it here
        r->FAutoFree = true;
        // A finished renderer deletes itself and its QPointer turns null, so such entries are
        // cleared out before the new one is added.
        Renderers.removeAll(nullptr);
        Renderers << QPointer<TRendererBase>(r.release());
    }
    // Renderings still running (each frees itself when done).
    QList<QPointer<TRendererBase>> Renderers;
};

TArchiveCommands GCommands;

} // namespace

// The recorders are created before commands and titles are connected to them. Title changes go to
// StreamArchive alone; PushArchive's sheet gets the track current at its start.
void InstallStreamArchive()
{
    StreamArchive = new TStreamArchive(PlayerStreamArchiveEnv());
    PushArchive = new TStreamArchive(PlayerStreamArchiveEnv());
    BroadcastNowPlaying().ArchiveTrackTitle = [](const QString &ATitle, const QString &AArtist,
                                                 const QString &ABroadcastTitle) {
        if (StreamArchive)
            StreamArchive->UpdateTrackTitle(ATitle, AArtist, ABroadcastTitle);
    };
    SetCommandArchive(&GCommands);
    // A restart through the guard ends the program without its shutdown: the recordings
    // and their sheets are closed first, as at a normal close.
    static bool restartHookAdded = false;
    // The hook is added once however often this runs. It reads the two globals when called, so it
    // also fits recorders made later, or none.
    if (!std::exchange(restartHookAdded, true))
        AddRestartClosingHook([] {
            for (TStreamArchive *a : {StreamArchive, PushArchive})
                if (a)
                    a->SetArchiveMode(false, true, false);
        });
}

// Commands are cut off first, so that no new recording or rendering begins during the teardown.
// Titles are disconnected before the recorders go.
void RemoveStreamArchive()
{
    SetCommandArchive(nullptr);
    // The list is emptied before the deletions, and a renderer that has already freed itself is
    // null, which delete ignores.
    for (const QPointer<TRendererBase> &r : std::exchange(GCommands.Renderers, {}))
        delete r.data();
    BroadcastNowPlaying().ArchiveTrackTitle = nullptr;
    // The global is null before the destructor runs, so code reached from it finds no
    // half-destroyed recorder. The destructor ends a running recording and saves its sheet.
    delete std::exchange(PushArchive, nullptr);
    delete std::exchange(StreamArchive, nullptr);
}

} // namespace vc
