// The stream archive: its command lines and file names, and recordings of the real mixer
// graph on the manual clock through the real encoders, read back by ffprobe, ffmpeg,
// flac and cueprint.
#include "audio/audio_main.h"
#include "audio/engine_bass.h"
#include "core/playerini.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib_encode.h"
#include "platform/audiolib/audiolib_testing.h"
#include "platform/winapi/cmdline.h"
#include "playback/filetypes.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "player/reports/tests/cue_testutil.h"
#include "player/reports/vc_backup.h"
#include "core/writingfiles.h"
#include "player/reports/vc_streamarchive.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <unistd.h>

namespace {

// The mixer, the tone and the decoded samples share this rate, so a frame count turns into time
// with no resampling in between.
constexpr int Rate = 44100;
// One step of the manual clock: 4410 frames, exactly 100 ms. A rate not divisible by ten would
// make the times derived from frame counts drift.
constexpr int Chunk = Rate / 10;

// ---- command lines and names ----

struct TemplateCase
{
    // Format is the index used by the builder and the parser: 0 MP3, 1 OGG, 2 AAC+, 3 FLAC, 4
    // OPUS.
    int Format, Bitrate, Chans;
    const char *Line;
};

// Compares whole lines, so a changed space or switch order shows up. %SR, %SRh and ::s have to
// come out unfilled, because PrepareEncoderCommand replaces them later.
TEST(ArchiveEncoderCommand, TemplatesByteForByte)
{
    // Mono is expressed differently by each encoder. The OGG and OPUS lines still declare two raw
    // input channels and add a downmix switch, the MP3 line changes -m s to -m m, and the FLAC
    // line declares a single input channel. The FLAC line also carries no bitrate, so its 128
    // appears nowhere in it.
    const TemplateCase cases[] = {
        {0, 128, 2, "lame -r -s %SR -b 128 -a -m s - ::s"},
        {0, 64, 1, "lame -r -s %SR -b 64 -a -m m - ::s"},
        {1, 160, 2, "oggenc -Q --raw --raw-rate=%SRh --raw-chan=2 --raw-bits=16 -b 160 - -o ::s"},
        {1, 96, 1, "oggenc -Q --raw --raw-rate=%SRh --raw-chan=2 --raw-bits=16 --downmix -b 96 - -o ::s"},
        {2, 192, 2, "ffmpeg -loglevel -8 -f s16le -ac 2 -ar %SRh -i pipe: -f adts -b:a 192k ::s"},
        {3, 128, 1,
         "flac -s --channels=1 --bps=16 --sample-rate=%SRh --force-raw-format --sign=signed --endian=little -o ::s -"},
        {4, 64, 2,
         "opusenc  --bitrate 64 --raw --raw-bits=16 --raw-rate=%SRh --raw-chan=2 --ignorelength --raw-endianness 0 - ::s"},
        {4, 48, 1,
         "opusenc --downmix-mono --bitrate 48 --raw --raw-bits=16 --raw-rate=%SRh --raw-chan=2 --ignorelength "
         "--raw-endianness 0 - ::s"},
    };
    for (const TemplateCase &c : cases)
        EXPECT_EQ(BuildArchiveEncoderCommand(c.Format, c.Bitrate, c.Chans), QString::fromLatin1(c.Line));
}

// A round trip over 5 formats, 4 bitrates and 2 channel counts, 40 lines in all. The settings are
// kept as a command line, so whatever the builder writes has to be recoverable by the parser.
TEST(ArchiveEncoderCommand, ParserReadsWhatTheBuilderWrites)
{
    const char *names[] = {"MP3", "OGG", "AAC+", "FLAC", "OPUS"};
    const char *exts[] = {"mp3", "ogg", "aac", "flac", "opus"};
    for (int f = 0; f < 5; ++f)
        for (int b : {32, 96, 128, 320})
            for (int c : {1, 2}) {
                const TCodecParams p = ParseArchiveEncoderCommand(BuildArchiveEncoderCommand(f, b, c));
                SCOPED_TRACE(BuildArchiveEncoderCommand(f, b, c).toStdString());
                EXPECT_EQ(p.FormatIdx, f);
                // A FLAC line has no bitrate to read back, so the parser reports 128 whatever was
                // asked for; building with 320 still gives 128.
                EXPECT_EQ(p.Bitrate, f == 3 ? 128 : b);
                EXPECT_EQ(p.Channels, c);
                EXPECT_EQ(p.Ext, QLatin1String(exts[f]));
                const QString chan = c == 1 ? QStringLiteral("Mono") : QStringLiteral("Stereo");
                EXPECT_EQ(p.FriendlyName, f == 3 ? QStringLiteral("FLAC %1").arg(chan)
                                                 : QStringLiteral("%1 %2 kbps %3").arg(names[f]).arg(b).arg(chan));
            }
}

TEST(ArchiveEncoderCommand, StoredFormsAndDefaults)
{
    // The stored default and the Windows program names still parse.
    const TCodecParams def = ParseArchiveEncoderCommand(TPlayerIni().SAEncoderCmdLine);
    EXPECT_EQ(def.FriendlyName, QStringLiteral("MP3 160 kbps Stereo"));
    // lame's -x switch swaps the bytes of raw input, so its presence would change how the samples
    // are read.
    EXPECT_FALSE(TPlayerIni().SAEncoderCmdLine.contains(QLatin1String(" -x ")));
    const TCodecParams ogg = ParseArchiveEncoderCommand(
        QStringLiteral("oggenc2.exe -Q --raw --raw-rate=%SRh --raw-chan=2 --raw-bits=16 --downmix -b 80 - -o ::s"));
    EXPECT_EQ(ogg.FriendlyName, QStringLiteral("OGG 80 kbps Mono"));
    // With no -b on the line the OGG bitrate falls back to 60, and in the next check a line with
    // no -ac counts as stereo.
    const TCodecParams oggDefault = ParseArchiveEncoderCommand(QStringLiteral("oggenc2 -Q --raw - -o ::s"));
    EXPECT_EQ(oggDefault.Bitrate, 60);
    EXPECT_EQ(ParseArchiveEncoderCommand(QStringLiteral("ffmpeg -f s16le -i pipe: ::s")).Channels, 2);
    const TCodecParams unknown = ParseArchiveEncoderCommand(QStringLiteral("sox - ::s"));
    // An unknown program gets index 0, the same as MP3. The empty extension is what tells the two
    // apart.
    EXPECT_EQ(unknown.FormatIdx, 0);
    EXPECT_EQ(unknown.Ext, QString());
    // The feed is what the encoder reads, not what it writes: the mono MP3 line still takes stereo
    // input, while the mono FLAC line declares one channel and must be fed one.
    EXPECT_EQ(ArchiveFeedChannels(ParseArchiveEncoderCommand(BuildArchiveEncoderCommand(0, 128, 1))), 2);
    EXPECT_EQ(ArchiveFeedChannels(ParseArchiveEncoderCommand(BuildArchiveEncoderCommand(3, 128, 1))), 1);
}

// Single digits are padded to two places, and marks work in either case. %M is the month and %NN
// the minutes, so 3 May 14:05:09 gives 20240503 and 14.05.09. An empty extension adds no trailing
// dot.
TEST(ArchiveFileName, DateAndTimeMarks)
{
    const QDateTime at(QDate(2024, 5, 3), QTime(14, 5, 9));
    EXPECT_EQ(ExpandArchiveFileName(QStringLiteral("/log/%y-%m-%d_%t"), QStringLiteral("mp3"), at),
              QStringLiteral("/log/2024-05-03_14-05-09.mp3"));
    EXPECT_EQ(ExpandArchiveFileName(QStringLiteral("/log/%Y%M%D %HH.%NN.%SS"), QString(), at),
              QStringLiteral("/log/20240503 14.05.09"));
}

TEST(ArchiveEncoderCommand, PreparedLineKeepsEachArgument)
{
    // The temporary folder plays the program folder, with a stub flac under Plugins. The test
    // compares the stub's path and does not depend on what the stub does.
    QTemporaryDir prog;
    ASSERT_TRUE(QDir().mkpath(prog.filePath(QStringLiteral("Plugins"))));
    const QString own = prog.filePath(QStringLiteral("Plugins/flac"));
    ASSERT_TRUE(vctest::writeFile(own, "#!/bin/sh\n"));
    QFile(own).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A space and double quotes in the name: after preparing and splitting, it must still be one
    // argument with its quotes intact.
    const QString out = QStringLiteral("/rec/My \"Show\" 1.mp3");
    const QStringList lame = vc::SplitCommandLine(
        vc::PrepareEncoderCommand(QStringLiteral("lame.exe -r -s %SR -b 160 - ::s"), out, 44100, prog.path() + u'/'));
    // %SR becomes kHz with one decimal, 44100 giving 44.1, and %SRh becomes plain Hz. Replacing
    // %SR first would turn %SRh at 48000 into "48.0h", so the longer mark has to be recognised as
    // its own.
    EXPECT_EQ(lame.mid(1), (QStringList{"-r", "-s", "44.1", "-b", "160", "-", out}));
    EXPECT_TRUE(lame[0].endsWith(QLatin1String("/lame"))) << lame[0].toStdString();
    const QStringList ogg = vc::SplitCommandLine(vc::PrepareEncoderCommand(
        QStringLiteral("oggenc2.exe --raw-rate=%SRh -s %SR -o ::s"), out, 48000, prog.path() + u'/'));
    // The Windows name oggenc2.exe maps to oggenc, and the slash in the expected ending shows that
    // it was resolved to a path instead of staying a bare name.
    EXPECT_TRUE(ogg[0].endsWith(QLatin1String("/oggenc"))) << ogg[0].toStdString();
    EXPECT_EQ(ogg.mid(1), (QStringList{"--raw-rate=48000", "-s", "48.0", "-o", out}));
    // The program folder's own encoder comes before the system's.
    EXPECT_EQ(vc::SplitCommandLine(vc::PrepareEncoderCommand(QStringLiteral("flac.exe -o ::s -"), out, 44100,
                                                             prog.path() + u'/'))[0],
              own);
}

// The wanted name is returned while it is free; after that a number starting at 2 goes in before
// the extension. The test writes each file itself, since a name counts as taken once its file
// exists.
TEST(ArchiveFileName, ExistingRecordingsAreKept)
{
    QTemporaryDir d;
    const QString f = d.filePath(QStringLiteral("show.mp3"));
    EXPECT_EQ(vc::FreeRecordingName(f), f);
    ASSERT_TRUE(vctest::writeFile(f, "first"));
    EXPECT_EQ(vc::FreeRecordingName(f), d.filePath(QStringLiteral("show_2.mp3")));
    ASSERT_TRUE(vctest::writeFile(d.filePath(QStringLiteral("show_2.mp3")), "second"));
    EXPECT_EQ(vc::FreeRecordingName(f), d.filePath(QStringLiteral("show_3.mp3")));
    // Values in a sheet stand between double quotes, so inner ones become single quotes. The user
    // and password part of an address is dropped and never reaches the sheet.
    EXPECT_EQ(vc::CueSheetValue(QStringLiteral("Say \"hi\" http://u:pw@host/x")), QStringLiteral("Say 'hi' http://host/x"));
}

// ---- recordings ----

struct Probe
{
    QString Codec;
    int SampleRate = 0, Channels = 0;
    double Duration = -1;
};

// Failed or empty ffprobe output parses to an empty object, so the caller sees an empty codec and
// zeros, and its own expectations report the problem.
Probe ProbeFile(const QString &AFile)
{
    QByteArray out;
    vctest::runProgram(QStringLiteral("ffprobe"),
                       {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels:format=duration", "-of",
                        "json", AFile},
                       &out, 30000);
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    const QJsonObject s = o.value("streams").toArray().first().toObject();
    Probe p;
    p.Codec = s.value("codec_name").toString();
    // ffprobe writes the sample rate and the duration as JSON strings but the channel count as a
    // number. Calling toInt directly on the string value would give 0.
    p.SampleRate = s.value("sample_rate").toString().toInt();
    p.Channels = s.value("channels").toInt();
    p.Duration = o.value("format").toObject().value("duration").toString().toDouble();
    return p;
}

// The first channel of the file, decoded to float at Rate.
std::vector<float> Decode(const QString &AFile)
{
    QByteArray out;
    // Opus decodes at 48 kHz, so the output is brought to Rate here; Tone's frame positions then
    // mean the same time for each format.
    vctest::runProgram(QStringLiteral("ffmpeg"),
                       {"-v", "quiet", "-i", AFile, "-af", "pan=mono|c0=c0", "-f", "f32le", "-ar", QString::number(Rate),
                        "-"},
                       &out, 60000);
    // Whole floats only: up to three stray bytes at the end are dropped. If ffmpeg gives no output
    // the result is empty, and Tone answers with zeros.
    std::vector<float> s(size_t(out.size()) / 4);
    std::memcpy(s.data(), out.constData(), s.size() * 4);
    return s;
}

// The amplitude of AFreq over a second from AFrom, and the whole signal's RMS there.
std::pair<double, double> Tone(const std::vector<float> &S, double AFreq, size_t AFrom)
{
    // A recording too short for a full second yields zeros, which fail the level checks instead of
    // reading past the end.
    if (S.size() < AFrom + Rate)
        return {0, 0};
    // Correlates the signal with a cosine and a sine. Using both makes the result independent of
    // phase, and so of any encoder delay. Over exactly one second whole-number frequencies
    // complete whole cycles, so 600 Hz and 1000 Hz do not leak into each other.
    double re = 0, im = 0, sq = 0;
    for (size_t i = AFrom; i < AFrom + Rate; ++i) {
        re += S[i] * std::cos(2 * M_PI * AFreq * double(i) / Rate);
        im += S[i] * std::sin(2 * M_PI * AFreq * double(i) / Rate);
        sq += double(S[i]) * S[i];
    }
    // A sine of amplitude A sums to A * Rate / 2, hence the factor 2 / Rate: 0.5 sums to 11025,
    // and 2 * 11025 / 44100 is 0.5 again. The RMS of that pure tone is 0.5 / sqrt(2), about 0.354.
    return {2 * std::hypot(re, im) / Rate, std::sqrt(sq / Rate)};
}

// A sine of a fixed frequency and level, as a decoding stream.
struct TSine
{
    double Freq, Amp;
    // The position in frames is kept between callbacks, so the sine continues without a jump at
    // block borders.
    int64_t N = 0;
    static DWORD Proc(HSTREAM, void *ABuf, DWORD ALen, void *AUser)
    {
        auto *g = static_cast<TSine *>(AUser);
        auto *f = static_cast<float *>(ABuf);
        // A frame is two floats, 8 bytes, with the same sample on both channels. The returned
        // length carries no end flag, so the stream never runs out.
        for (DWORD i = 0; i < ALen / 8; ++i, ++g->N)
            f[2 * i] = f[2 * i + 1] = float(g->Amp * std::sin(2 * M_PI * g->Freq * double(g->N) / Rate));
        return ALen;
    }
};

// The engine's graph on the no-sound device with the manual clock, the main playback
// playing a 1 kHz tone into it, and recorders reading the test's own settings.
class StreamArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Switched on before Make builds any audio, so the graph advances by AdvanceClock calls
        // and not in real time.
        vc::audiolib::SetManualClock(true);
        Sys.PadDevices();
        Sys.MixerFreq = Rate;
        for (int i = 0; i < Sys.OutputDevice->Count(); ++i) {
            TOutputDevice *d = Sys.OutputDevice->Items(i);
            // Each output device is turned into a decoding one, so the mixers run on a machine
            // without a sound card.
            d->Method = 0;
            d->DeviceID = TSoundDevice::DecodeDeviceID;
            d->SampleFreq = Rate;
        }
        Player.SASampleRate = Rate;
        Player.SAPath = Dir.filePath(QStringLiteral("arch/%y%m%d_%t"));
        // Splitting and sheets start off; the tests that need them switch them on before they
        // start a recorder.
        Player.SASplitOn = false;
        Player.SACreateCue = false;
    }
    void TearDown() override
    {
        // The order matters: recorders read the graph and the playback plays into its mixers, so
        // both go before Audio. The microphone stream is freed while its mixer still exists, and
        // the manual clock is turned off once nothing runs on it.
        Recorders.clear();
        Pb.reset();
        if (MicSine)
            BASS_StreamFree(MicSine);
        Audio.reset();
        vc::audiolib::SetManualClock(false);
    }
    // The graph and the main playback playing the tone (4 s at half scale).
    void Make()
    {
        // Not part of SetUp, because tests first set options such as MicLocalMute that the graph
        // should find when it is built.
        Audio = std::make_unique<TAudio>(&Sys, [](const QString &) {}, &Player);
        Audio->InitMixer();
        Audio->InitMainOutputs(-1);
        Types.Add();
        Types.Add()->Name = QStringLiteral("Music");
        const QString tone = Dir.filePath(QStringLiteral("tone.wav"));
        // 4 s of stereo, 352800 floats. The longest test pumps 23 steps, 2.3 s, so the tone
        // outlasts it; a longer recording would need a longer file.
        std::vector<float> s(size_t(4 * Rate) * 2);
        for (size_t i = 0; i < s.size() / 2; ++i)
            s[2 * i] = s[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 1000 * double(i) / Rate));
        ASSERT_TRUE(vctest::writeFloatWav(tone, s, 2, Rate));
        Pb = std::make_unique<TPlayback>(Audio->MusicMixer(), Audio->MainMixer(), nullptr,
                                         [this] { return Clock(); });
        Pb->SetFileTypes(&Types);
        TPlaylistAddParams p;
        Pl.AddTrack(tone, p);
        Pb->SetCurrentPlaylist(&Pl);
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(0));
        Pb->Play(-1, true);
    }
    // Wall time is derived from the pumped frames, so file names and sheets repeat exactly. After
    // 3 steps it is still 14:05:09 (300 ms), after 15 steps it is 14:05:10.
    QDateTime Clock() const { return QDateTime(QDate(2024, 5, 3), QTime(14, 5, 9)).addMSecs(Frames * 1000 / Rate); }
    TStreamArchive &Recorder()
    {
        // Each call adds one more recorder, and all of them share the same Player settings, clock
        // and log. The returned reference stays valid when the vector grows, since the vector
        // holds pointers.
        vc::TStreamArchiveEnv e;
        e.Audio = [this] { return Audio.get(); };
        e.Player = &Player;
        e.System = &Sys;
        e.TickCount = [this] { return Frames * 1000 / Rate; };
        e.Now = [this] { return Clock(); };
        // Returns false while Title is empty, which tells the recorder that no track is known.
        e.CurrentTrack = [this](QString &ATitle, QString &AArtist) {
            ATitle = Title;
            AArtist = Artist;
            return !Title.isEmpty();
        };
        e.BroadcastTitle = [this] { return CastTitle; };
        // The three channels go into one list, told apart by prefix, so a test can check both the
        // order and the severity of messages.
        e.LogSystem = [this](const QString &S) { Log << S; };
        e.LogError = [this](const QString &S) { Log << QStringLiteral("error: ") + S; };
        e.ReportError = [this](const QString &S) { Log << QStringLiteral("report: ") + S; };
        Recorders.push_back(std::make_unique<TStreamArchive>(e));
        return *Recorders.back();
    }
    // AFrames of the graph in 100 ms steps; each step waits until every recording took it.
    void Pump(int64_t AFrames)
    {
        // A count that is not a multiple of Chunk is rounded up to the next whole step. A failed
        // ASSERT in here leaves Pump alone; the calling test carries on.
        for (int64_t done = 0; done < AFrames; done += Chunk) {
            vc::audiolib::AdvanceClock(Chunk);
            // Advanced before the waits, because Clock and Expected both count from it.
            Frames += Chunk;
            ASSERT_TRUE(vctest::waitUntil([] { return !TPlaybackEngineBass::CheckQueuedEvents(); }, 20000));
            QCoreApplication::processEvents();
            for (auto &r : Recorders) {
                // A stopped recorder takes no more data and would never reach its expected count,
                // so it is passed over.
                if (r->GetArchiveState()) {
                    ASSERT_TRUE(vctest::waitUntil([&] { return r->RecordedBytes() >= Expected(*r); }, 30000))
                        << r->RecordedBytes() << " of " << Expected(*r);
                }
            }
        }
    }
    // The bytes fed since the recording began, as 4-byte floats: 20 stereo steps are 88200 * 2 * 4
    // = 705600. The channel count comes from the current settings, so the command line must not
    // change while a recorder runs.
    int64_t Expected(const TStreamArchive &R) const
    {
        const TCodecParams p = ParseArchiveEncoderCommand(Player.SAEncoderCmdLine);
        return (Frames - StartFrame.value(&R, 0)) * ArchiveFeedChannels(p) * 4;
    }
    void Start(TStreamArchive &R)
    {
        // Noted before the start so that Expected counts from this recording's first frame. A test
        // that gets a new file by a split or an encoder restart has to set it itself.
        StartFrame[&R] = Frames;
        R.SetArchiveMode(true, true, false);
    }
    // The encoder programs this process runs now.
    static QList<pid_t> EncoderPids(const QString &AName)
    {
        QList<pid_t> pids;
        for (const QString &e : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            const QByteArray stat = vctest::readFile(QStringLiteral("/proc/%1/stat").arg(e));
            // The program name stands in parentheses and may itself contain some, so the last one
            // ends it. Entries without a stat file, and /proc/stat itself, have no parenthesis and
            // are skipped.
            const qsizetype close = stat.lastIndexOf(')');
            if (close < 0)
                continue;
            const QByteArray comm = stat.mid(stat.indexOf('(') + 1, close - stat.indexOf('(') - 1);
            // After the name come the state and the parent's id: "4321 (flac) S 4300" gives f[0] =
            // S and f[1] = 4300. Ended encoders that have not been reaped yet show as Z and are
            // left out. Linux cuts the name to 15 characters, so AName must not be longer.
            const QList<QByteArray> f = stat.mid(close + 2).split(' ');
            if (f.size() > 2 && f[0] != "Z" && f[1].toLongLong() == getpid() && comm == AName.toUtf8())
                pids << pid_t(e.toInt());
        }
        return pids;
    }

    QTemporaryDir Dir;
    TSystemIni Sys;
    TPlayerIni Player;
    std::unique_ptr<TAudio> Audio;
    TFileTypesArray Types;
    TPlaylist Pl;
    std::unique_ptr<TPlayback> Pb;
    std::vector<std::unique_ptr<TStreamArchive>> Recorders;
    QHash<const TStreamArchive *, int64_t> StartFrame;
    // Frames pumped since the fixture began: the one source for Clock, TickCount and Expected.
    int64_t Frames = 0;
    QStringList Log;
    QString Title, Artist, CastTitle;
    // 600 Hz, away from the music's 1 kHz, so Tone can measure each of them in the same recording.
    // The stream callback holds a pointer to this, so it has to outlive MicSine.
    TSine MicGen{600, 0.4};
    HSTREAM MicSine = 0;
};

struct EncoderCase
{
    // Becomes the suffix of the test's name, where gtest accepts letters, digits and underscores.
    const char *Name;
    int Format, Chans;
    const char *Codec;
    int ProbeRate; // what the file says it plays at
};

class ArchiveEncoders : public StreamArchiveTest, public ::testing::WithParamInterface<EncoderCase>
{
};

TEST_P(ArchiveEncoders, RecordsTheMainMix)
{
    const EncoderCase c = GetParam();
    Player.SAEncoderCmdLine = BuildArchiveEncoderCommand(c.Format, 128, c.Chans);
    Make();
    // Recording starts 300 ms into the tone, in the middle of playback. The clock still reads
    // 14:05:09, which the expected file name relies on.
    Pump(Chunk * 3);
    TStreamArchive &r = Recorder();
    Start(r);
    ASSERT_TRUE(r.GetArchiveState()) << Log.join(u'\n').toStdString();
    EXPECT_EQ(Log, QStringList{"Stream archive: start recording"});
    const QString file = r.RecordFileName();
    EXPECT_EQ(file, Dir.filePath(QStringLiteral("arch/20240503_14-05-09.%1").arg(ParseArchiveEncoderCommand(Player.SAEncoderCmdLine).Ext)));
    Pump(Chunk * 20);
    // The file is probed straight after this call, so stopping has to leave it finished on disk.
    r.SetArchiveMode(false, true, false);
    EXPECT_FALSE(r.GetArchiveState());
    EXPECT_EQ(Log.last(), QStringLiteral("Stream archive: stop recording"));
    EXPECT_EQ(Log.filter(QStringLiteral("error")), QStringList());

    const Probe p = ProbeFile(file);
    EXPECT_EQ(p.Codec, QLatin1String(c.Codec));
    EXPECT_EQ(p.SampleRate, c.ProbeRate);
    EXPECT_EQ(p.Channels, c.Chans);
    // 20 steps make 2.0 s; the tolerance leaves room for the padding that lossy encoders add.
    EXPECT_NEAR(p.Duration, 2.0, 0.1);
    const std::vector<float> s = Decode(file);
    // Measures from 0.5 s to 1.5 s, clear of both ends, where encoder delay and padding sit.
    const auto [amp, rms] = Tone(s, 1000, Rate / 2);
    EXPECT_NEAR(amp, 0.5, 0.05);
    EXPECT_NEAR(amp / std::sqrt(2.0), rms, 0.02); // nothing but the tone
    if (c.Format == 3) {
        EXPECT_EQ(vctest::runProgram(QStringLiteral("flac"), {"-t", "-s", file}), 0);
    }
}

// Opus is expected at 48000, the rate its files report whatever the input was; the others keep the
// mixer's 44100.
INSTANTIATE_TEST_SUITE_P(Formats, ArchiveEncoders,
                         ::testing::Values(EncoderCase{"mp3", 0, 2, "mp3", Rate}, EncoderCase{"mp3mono", 0, 1, "mp3", Rate},
                                           EncoderCase{"ogg", 1, 2, "vorbis", Rate}, EncoderCase{"aac", 2, 2, "aac", Rate},
                                           EncoderCase{"flac", 3, 2, "flac", Rate}, EncoderCase{"opus", 4, 2, "opus", 48000},
                                           EncoderCase{"opusmono", 4, 1, "opus", 48000}),
                         [](const auto &AInfo) { return std::string(AInfo.param.Name); });

// A restart through the guard ends the program without its shutdown: the recording it
// closes first is a whole file.
TEST_F(StreamArchiveTest, ARestartThroughTheGuardClosesTheRecordingFirst)
{
    Player.SAEncoderCmdLine = BuildArchiveEncoderCommand(3, 128, 2); // FLAC: a cut file fails its test
    Make();
    TStreamArchive &r = Recorder();
    Start(r);
    ASSERT_TRUE(r.GetArchiveState()) << Log.join(u'\n').toStdString();
    const QString file = r.RecordFileName();
    Pump(Chunk * 10);

    vc::InstallStreamArchive(); // registers the closing step with the restart
    // The global recorder is swapped for the test's one, so the closing step works on r. The
    // installed one goes back before RemoveStreamArchive, since r belongs to the fixture.
    TStreamArchive *const own = std::exchange(::StreamArchive, &r);
    const QString prog = Dir.filePath(QStringLiteral("prog/"));
    QDir().mkpath(prog);
    const QString guard = prog + QStringLiteral("vellacast_guard");
    ASSERT_TRUE(vctest::writeFile(guard, QByteArray("#!/bin/sh\nexit 0\n")));
    ASSERT_TRUE(QFile::setPermissions(guard, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // No exit code the test expects, so a callback that is never called shows up in the check
    // below.
    int code = -1;
    // The callback takes the place of ending the process, so the check inside it sees the recorder
    // exactly as it would be at that moment.
    vc::RestartThroughWatchdog(prog, QStringLiteral("/opt/vc/player"), [&](int ACode) {
        code = ACode;
        EXPECT_FALSE(r.GetArchiveState()) << "still recording when the program ends";
    });
    ::StreamArchive = own;
    vc::RemoveStreamArchive();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Log.last(), QStringLiteral("Stream archive: stop recording"));
    EXPECT_EQ(vctest::runProgram(QStringLiteral("flac"), {"-t", "-s", file}), 0);
    EXPECT_NEAR(ProbeFile(file).Duration, 1.0, 0.1);
}

TEST_F(StreamArchiveTest, WithoutDSPTheLevelBeforeTheMainGainIsRecorded)
{
    Player.SAEncoderCmdLine = BuildArchiveEncoderCommand(3, 128, 2);
    Make();
    // A quarter of the level on the main mix, after the archive's tap.
    const HFX gain = BASS_ChannelSetFX(Audio->MainMixer(), BASS_FX_BFX_VOLUME, 0);
    ASSERT_NE(gain, 0u);
    // Channel 0 addresses the volume of all channels together, and 0.25 turns the tone's 0.5 into
    // 0.125.
    BASS_BFX_VOLUME v{0, 0.25f};
    ASSERT_TRUE(BASS_FXSetParameters(gain, &v));
    TStreamArchive &after = Recorder();
    Start(after);
    // Changed between the two starts, so the first recorder keeps the normal tap and the second
    // gets the one before the gain. Both start at the same clock time, so a separate folder keeps
    // their names apart.
    Player.StreamArchiveNoDSP = true;
    Player.SAPath = Dir.filePath(QStringLiteral("nodsp/%y%m%d_%t"));
    TStreamArchive &before = Recorder();
    Start(before);
    ASSERT_TRUE(after.GetArchiveState() && before.GetArchiveState()) << Log.join(u'\n').toStdString();
    Pump(Chunk * 15);
    after.SetArchiveMode(false, true, false);
    before.SetArchiveMode(false, true, false);
    const double a = Tone(Decode(after.RecordFileName()), 1000, Rate / 4).first;
    const double b = Tone(Decode(before.RecordFileName()), 1000, Rate / 4).first;
    // Shows that the gained recording is not silent before it becomes the divisor. The expected
    // ratio is 0.5 / 0.125 = 4.
    EXPECT_GT(a, 0.05);
    EXPECT_NEAR(b / a, 4.0, 0.05);
}

TEST_F(StreamArchiveTest, LocallyMutedMicrophoneReachesTheFile)
{
    Sys.MicLocalMute = true;
    Player.SAEncoderCmdLine = BuildArchiveEncoderCommand(3, 128, 2);
    Make();
    // A mixer takes decoding channels as its sources, hence the decode flag. TearDown frees the
    // stream.
    MicSine = BASS_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &TSine::Proc, &MicGen);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(Audio->MicMixer(), MicSine, 0));
    TStreamArchive &r = Recorder();
    Start(r);
    ASSERT_TRUE(r.GetArchiveState()) << Log.join(u'\n').toStdString();
    Pump(Chunk * 5);
    // The microphone on: the recording follows what of it has arrived.
    r.MicStateChanged(true);
    Pump(Chunk * 10);
    r.MicStateChanged(false);
    r.SetArchiveMode(false, true, false);
    // The second measured runs from 0.25 s to 1.25 s, across the microphone call at 0.5 s. A
    // microphone missing until that call would leave about 0.4 * 0.75 = 0.3, outside the
    // tolerance.
    const std::vector<float> s = Decode(r.RecordFileName());
    // The microphone at its own level beside the music, which is locally muted in the mix.
    EXPECT_NEAR(Tone(s, 600, Rate / 4).first, 0.4, 0.03);
    EXPECT_NEAR(Tone(s, 1000, Rate / 4).first, 0.5, 0.03);
}

// ---- CUE sheets, splits, limits, names ----

QStringList CuePrint(const QString &ACue)
{
    // One line per track with number, title and performer, as an independent reader of the sheet
    // sees them.
    return reportstest::CuePrint(ACue, QStringLiteral("%n|%t|%p\n"));
}

QStringList CueLines(const QString &ACue)
{
    QByteArray b = vctest::readFile(ACue);
    // A sheet starts with the UTF-8 byte order mark and ends its lines with CR LF. The three mark
    // bytes are cut off before splitting.
    EXPECT_TRUE(b.startsWith("\xEF\xBB\xBF"));
    return QString::fromUtf8(b.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QString CueOf(const QString &AFile)
{
    // The sheet lies beside its recording under the same base name: show.mp3 has show.cue.
    return AFile.left(AFile.lastIndexOf(u'.')) + QStringLiteral(".cue");
}

TEST_F(StreamArchiveTest, SplitsGiveEachFileItsOwnSheet)
{
    Player.SAEncoderCmdLine = BuildArchiveEncoderCommand(0, 128, 2);
    Player.SASplitOn = true;
    Player.SACreateCue = true;
    Player.SACueFileUseCastTitle = false;
    Player.StreamArchiveOn = true;
    Make();
    Title = QStringLiteral("Tone \"One\"");
    Artist = QStringLiteral("Lab");
    TStreamArchive &r = Recorder();
    Start(r);
    ASSERT_TRUE(r.GetArchiveState());
    Pump(Chunk * 10);
    // Adds a track to the sheet at 1.0 s but leaves Title alone, and CurrentTrack still answers
    // with Title. That is why the second file's sheet opens with Tone 'One' and not with Second.
    r.UpdateTrackTitle(QStringLiteral("Second"), QStringLiteral("Band"), QString());
    Pump(Chunk * 5);
    const QString first = r.RecordFileName();
    // A backup meanwhile leaves the file being written out, and only that one.
    EXPECT_EQ(vc::FilesBeingWritten(), QStringList{QFileInfo(first).absoluteFilePath()});
    // The split begins a new file, so the expected byte count has to begin again from this frame.
    StartFrame[&r] = Frames;
    // Called by hand in place of the timer. The clock now reads 14:05:10, 1.5 s after the start,
    // so the template gives the second file a different name.
    r.SplitTimerTick();
    ASSERT_TRUE(r.GetArchiveState());
    const QString second = r.RecordFileName();
    EXPECT_NE(first, second);
    EXPECT_EQ(vc::FilesBeingWritten(), QStringList{QFileInfo(second).absoluteFilePath()});
    Pump(Chunk * 5);
    r.SetArchiveMode(false, true, false);
    EXPECT_TRUE(vc::FilesBeingWritten().isEmpty());
    EXPECT_EQ(Log, (QStringList{"Stream archive: start recording", "Stream archive: split recording",
                                "Stream archive: stop recording"}));

    const QStringList a = CueLines(CueOf(first));
    ASSERT_GE(a.size(), 3);
    EXPECT_EQ(a[0], QStringLiteral("REM DATE 2024"));
    EXPECT_EQ(a[1], QStringLiteral("REM COMMENT  \"Created in Vellacast (Stream Archive)\""));
    EXPECT_EQ(a[2], QStringLiteral("FILE \"%1\" MP3").arg(QFileInfo(first).fileName()));
    EXPECT_EQ(CuePrint(CueOf(first)), (QStringList{"1|Tone 'One'|Lab", "2|Second|Band"}));
    EXPECT_TRUE(a.contains(QStringLiteral("    INDEX 01 00:00:00")));
    // Index times are minutes, seconds and frames: the title changed after 10 steps, exactly one
    // second.
    EXPECT_TRUE(a.contains(QStringLiteral("    INDEX 01 00:01:00"))) << a.join(u'\n').toStdString();
    // The title playing at the split opens the new sheet.
    const QStringList b = CueLines(CueOf(second));
    EXPECT_EQ(b[2], QStringLiteral("FILE \"%1\" MP3").arg(QFileInfo(second).fileName()));
    EXPECT_EQ(CuePrint(CueOf(second)), QStringList{"1|Tone 'One'|Lab"});
    EXPECT_NEAR(ProbeFile(first).Duration, 1.5, 0.1);
    EXPECT_NEAR(ProbeFile(second).Duration, 0.5, 0.1);
}

TEST_F(StreamArchiveTest, CastTitlesNameAChangeOnce)
{
    Player.SAEncoderCmdLine = BuildArchiveEncoderCommand(0, 128, 2);
    Player.SACreateCue = true;
    Player.SACueFileUseCastTitle = true;
    Make();
    CastTitle = QStringLiteral("Morning Show");
    Title = QStringLiteral("A");
    TStreamArchive &r = Recorder();
    Start(r);
    Pump(Chunk * 3);
    // The third argument is the cast title. It is unchanged here, so track 2 gets an index but no
    // TITLE line; the track titles B and C do not appear at all.
    r.UpdateTrackTitle(QStringLiteral("B"), QString(), QStringLiteral("Morning Show"));
    Pump(Chunk * 3);
    r.UpdateTrackTitle(QStringLiteral("C"), QString(), QStringLiteral("News"));
    r.SetArchiveMode(false, true, false);
    const QStringList l = CueLines(CueOf(r.RecordFileName()));
    // A sheet counts 75 frames a second, rounded down: 300 ms is 22.5 and becomes 22, 600 ms is
    // 45. The first three lines are the header.
    EXPECT_EQ(l.mid(3), (QStringList{"  TRACK 01 AUDIO", "    TITLE \"Morning Show\"", "    INDEX 01 00:00:00",
                                     "  TRACK 02 AUDIO", "    INDEX 01 00:00:22", "  TRACK 03 AUDIO",
                                     "    TITLE \"News\"", "    INDEX 01 00:00:45"}));
    EXPECT_EQ(CuePrint(CueOf(r.RecordFileName())).size(), 3);
}

TEST_F(StreamArchiveTest, OneOffRecordingStopsAtItsLimitAndKeepsEarlierFiles)
{
    Player.SAEncoderCmdLine = BuildArchiveEncoderCommand(3, 128, 2);
    Make();
    TStreamArchive &r = Recorder();
    int called = 0;
    r.SetArchiveStateCallback([&] { ++called; });
    const QString file = Dir.filePath(QStringLiteral("one/show.flac"));
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("one"))));
    ASSERT_TRUE(vctest::writeFile(file, "an earlier recording"));
    // A fixed name with a limit of 500 ms. The name is already taken by the file above, so the
    // recording goes to show_2.flac.
    r.SetStreamArchiveParams(file, 500);
    EXPECT_EQ(r.GetDurationLimit(), 500);
    Start(r);
    ASSERT_TRUE(r.GetArchiveState());
    EXPECT_EQ(r.RecordFileName(), Dir.filePath(QStringLiteral("one/show_2.flac")));
    Pump(Chunk * 3);
    // The limit is wall time: the timer ends it.
    ASSERT_TRUE(vctest::waitUntil([&] { return !r.GetArchiveState(); }, 30000));
    // The callback runs once for the whole recording: the start does not call it, or the count
    // would be 2.
    EXPECT_EQ(called, 1);
    EXPECT_EQ(Log.last(), QStringLiteral("StreamArchive: stop (record duration limit reached)"));
    EXPECT_EQ(vctest::readFile(file), QByteArray("an earlier recording"));
    EXPECT_EQ(vctest::runProgram(QStringLiteral("flac"), {"-t", "-s", Dir.filePath(QStringLiteral("one/show_2.flac"))}), 0);
    // The name was for one recording; the next comes from the template.
    Start(r);
    EXPECT_TRUE(r.RecordFileName().startsWith(Dir.filePath(QStringLiteral("arch/")))) << r.RecordFileName().toStdString();
    r.SetArchiveMode(false, true, false);
}

TEST_F(StreamArchiveTest, RelativeOneOffNameIsRefused)
{
    Player.SAEncoderCmdLine = BuildArchiveEncoderCommand(3, 128, 2);
    Make();
    TStreamArchive &r = Recorder();
    r.SetStreamArchiveParams(QStringLiteral("Records/show.flac"), -1);
    Start(r);
    EXPECT_FALSE(r.GetArchiveState());
    EXPECT_FALSE(r.Wanted());
    EXPECT_TRUE(Log.contains(QStringLiteral("report: StreamArchive error: the file name is not a full path: Records/show.flac")))
        << Log.join(u'\n').toStdString();
    // The refusal comes before any folder is made, so nothing appears in the working directory.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("Records"))));
}

TEST_F(StreamArchiveTest, FailedEncoderStartLeavesTheRecorderOff)
{
    Player.SAEncoderCmdLine = QStringLiteral("no-such-encoder.exe -o ::s");
    Make();
    TStreamArchive &r = Recorder();
    Start(r);
    EXPECT_FALSE(r.GetArchiveState());
    EXPECT_FALSE(r.Wanted());
    // The code in the message is BASS's error for a file it could not open, here the program
    // itself.
    EXPECT_EQ(Log.last(), QStringLiteral("error: StreamArchive error: %1. Please check recording format.").arg(BASS_ERROR_FILEOPEN));
    // "on" again tries again.
    Player.SAEncoderCmdLine = BuildArchiveEncoderCommand(3, 128, 2);
    Start(r);
    EXPECT_TRUE(r.GetArchiveState());
    r.SetArchiveMode(false, true, false);
}

TEST_F(StreamArchiveTest, KilledEncoderRestartsTwice)
{
    Player.SAEncoderCmdLine = BuildArchiveEncoderCommand(3, 128, 2);
    Make();
    TStreamArchive &r = Recorder();
    Start(r);
    const QString restart =
        QStringLiteral("report: Stream Recording: encoder exited with an error. Please check stream archive settings.");
    // The first two deaths are each followed by a restart, the third ends the recording for good.
    for (int death = 1; death <= 3; ++death) {
        SCOPED_TRACE(death);
        ASSERT_TRUE(r.GetArchiveState());
        // Remembered so that a change of handle shows that the recorder has noticed the death.
        const uint32_t enc = r.EncoderHandle();
        Pump(Chunk * 2);
        QList<pid_t> pids;
        // Exactly one flac may be running: a second would mean that a restart left the earlier
        // encoder alive.
        ASSERT_TRUE(vctest::waitUntil([&] { return !(pids = EncoderPids(QStringLiteral("flac"))).isEmpty(); }, 20000));
        ASSERT_EQ(pids.size(), 1);
        ::kill(pids.first(), SIGKILL);
        ASSERT_TRUE(vctest::waitUntil([&] { return r.EncoderHandle() != enc; }, 30000));
        EXPECT_EQ(Log.filter(QStringLiteral("encoder exited")).last(),
                  death <= 2 ? restart + QStringLiteral(" Attempting to restart.") : restart);
        EXPECT_FALSE(r.GetArchiveState());
        if (death <= 2) {
            EXPECT_TRUE(r.RestartPending());
            // The restarted encoder counts from zero again. No frames are pumped during the wait,
            // so this is its starting point.
            StartFrame[&r] = Frames;
            ASSERT_TRUE(vctest::waitUntil([&] { return r.GetArchiveState(); }, 30000));
        }
    }
    EXPECT_FALSE(r.RestartPending());
    EXPECT_FALSE(r.GetArchiveState());
}

} // namespace
