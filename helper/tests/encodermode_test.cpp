// The encoder mode of the real vellacast_helper: WAV files made by sox, converted by the
// real lame, oggenc and flac; lengths read by ffprobe, tags by mutagen; a window of the test
// stands in for the converter and answers the progress messages.
#include "core/playlistentry.h"
#include "data/tags_manager.h"
#include "platform/winapi/cmdline.h"
#include "platform/winapi/ipc_common.h"
#include "platform/winapi/ipc_window.h"
#include "platform/winapi/process.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr UINT WM_PROGRESS = WM_APP + 0x6C;
const QString Python = QStringLiteral("/usr/bin/python3"); // where the distribution's mutagen is

struct TNotice
{
    WPARAM Kind;
    LPARAM Value;
};

// Title, artist and album as mutagen reads them, joined by "|".
QString MutagenTags(const QString &AFile)
{
    const QString script = QStringLiteral(
        "import sys, mutagen\n"
        "f = mutagen.File(sys.argv[1], easy=True)\n"
        "t = f.tags or {}\n"
        "sys.stdout.write('|'.join((t.get(k) or [''])[0] for k in ('title', 'artist', 'album')))\n");
    QByteArray out;
    if (vctest::runProgram(Python, {"-c", script, AFile}, &out) != 0)
        return QStringLiteral("(mutagen failed: %1)").arg(QString::fromUtf8(out));
    return QString::fromUtf8(out);
}

// ID3 tags inside the WAV, written by mutagen (the tag library reads them back).
bool TagWav(const QString &AFile)
{
    const QString script = QStringLiteral(
        "import sys\n"
        "from mutagen.wave import WAVE\n"
        "from mutagen.id3 import TIT2, TPE1, TALB\n"
        "w = WAVE(sys.argv[1]); w.add_tags()\n"
        "w.tags.add(TIT2(encoding=3, text='Tïtle; one'))\n"
        "w.tags.add(TPE1(encoding=3, text='The \"Artist\"'))\n"
        "w.tags.add(TALB(encoding=3, text='Album $HOME'))\n"
        "w.save()\n");
    QByteArray out;
    return vctest::runProgram(Python, {"-c", script, AFile}, &out) == 0;
}

const QString ExpectedTags = QStringLiteral("Tïtle; one|The \"Artist\"|Album $HOME");

class EncoderMode : public ::testing::Test
{
protected:
    QTemporaryDir runtime;
    QTemporaryDir root;
    QByteArray oldRuntime;
    QString helper; // a copy in root/prog: its data folder (and the track storage) are the test's own
    QString src;    // root/in/<name>.wav
    QString outDir;
    HWND wnd = 0;
    std::vector<TNotice> notices;
    int stopAtProgress = 0; // answer 1 to this progress message (counting from 1); 0: never
    QString errors;         // what the helper wrote to standard error

    void SetUp() override
    {
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        vc::ipc::ResetEndpointFolder();
        AllowMessageBetweenPrograms(WM_PROGRESS);
        wnd = AllocateHWnd([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m != WM_PROGRESS)
                return DefWindowProc(w, m, wp, lp);
            notices.push_back({wp, lp});
            if (wp == 1 && stopAtProgress > 0) {
                int n = 0;
                for (const TNotice &x : notices)
                    n += x.Kind == 1;
                return n >= stopAtProgress ? 1 : 0;
            }
            return 0;
        });
        ASSERT_NE(wnd, 0u);
        ASSERT_TRUE(QDir().mkpath(root.filePath("prog/plugins")));
        ASSERT_TRUE(QDir().mkpath(root.filePath("in")));
        helper = root.filePath("prog/vellacast_helper");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VC_HELPER_PATH), helper));
        outDir = root.filePath("out dir");
    }

    void TearDown() override
    {
        DeallocateHWnd(wnd);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        vc::ipc::ResetEndpointFolder();
    }

    // A stereo 44.1 kHz 16-bit sine of ASeconds, tagged.
    void MakeSource(const QString &AName, int ASeconds)
    {
        src = root.filePath("in/" + AName);
        ASSERT_EQ(vctest::runProgram("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", src, "synth",
                                             QString::number(ASeconds), "sine", "440"}),
                  0);
        ASSERT_TRUE(TagWav(src));
    }

    // Runs the helper in encoder mode and returns its exit code; the converter window takes
    // its messages meanwhile.
    int Convert(const QString &AExt, const QString &ACommand, const QString &ASource = {})
    {
        const QString errFile = root.filePath("stderr.txt");
        const int fd = ::open(QFile::encodeName(errFile).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        vc::ProcessOptions opt;
        opt.StderrFd = fd;
        vc::ProcessHandle proc;
        const int err = vc::StartProcessArgv(
            helper, {QString::number(wnd), ASource.isEmpty() ? src : ASource, outDir, AExt, ACommand}, &proc, opt);
        ::close(fd);
        if (err != 0)
            return -1;
        const bool ended = vctest::waitUntil([&] { return !proc.IsRunning(); }, 120000);
        EXPECT_TRUE(ended) << "the helper hangs";
        if (!ended)
            proc.Terminate(true);
        proc.Wait(5000);
        errors = QString::fromUtf8(vctest::readFile(errFile));
        return proc.ExitCode().value_or(-1);
    }

    QString Output(const QString &AExt) const
    {
        return QDir(outDir).filePath(QFileInfo(src).completeBaseName() + "." + AExt);
    }

    int Count(WPARAM AKind) const
    {
        int n = 0;
        for (const TNotice &x : notices)
            n += x.Kind == AKind;
        return n;
    }

    // Start first, rising progress, exactly one end notice and that one last.
    void ExpectNoticeOrder() const
    {
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(Count(2), 1);
        EXPECT_EQ(notices.back().Kind, 2u);
        LPARAM last = 0;
        for (size_t i = 1; i + 1 < notices.size(); ++i) {
            EXPECT_EQ(notices[i].Kind, 1u);
            EXPECT_GT(notices[i].Value, last);
            last = notices[i].Value;
        }
    }
};

struct TEncoderCase
{
    const char *Ext;
    const char *Command;
    const char *DirectProgram; // the same encoder run on the WAV file itself, for the length
};

class EncoderModePrograms : public EncoderMode, public ::testing::WithParamInterface<TEncoderCase>
{
};

TEST_P(EncoderModePrograms, ConvertsWholeFileWithTagsAndProgress)
{
    const TEncoderCase c = GetParam();
    // Quotes, a dollar, a semicolon and blanks: the output path stays one argument.
    MakeSource(QStringLiteral("a \"b\" $HOME; c.wav"), 4);
    ASSERT_EQ(Convert(c.Ext, c.Command), 0) << errors.toStdString();
    const QString out = Output(c.Ext);
    ASSERT_TRUE(QFileInfo::exists(out)) << errors.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();

    // The encoder got every sample: the length is the one the same encoder gives the file
    // itself, within a frame.
    const QString direct = root.filePath(QStringLiteral("direct.") + c.Ext);
    QStringList directArgs = QString::fromLatin1(c.DirectProgram).split(' ');
    const QString program = directArgs.takeFirst();
    directArgs.replaceInStrings("IN", src).replaceInStrings("OUT", direct);
    ASSERT_EQ(vctest::runProgram(program, directArgs), 0);
    EXPECT_NEAR(vctest::probeSeconds(out), vctest::probeSeconds(direct), 1152.0 / 44100);
    EXPECT_NEAR(vctest::probeSeconds(out), 4.0, 0.05);

    EXPECT_EQ(MutagenTags(out), ExpectedTags);

    // Start with the decoded length (4 s of 16-bit stereo), rising positions up to it.
    ExpectNoticeOrder();
    ASSERT_GE(notices.size(), 3u);
    EXPECT_EQ(notices.front().Kind, 0u);
    EXPECT_EQ(notices.front().Value, LPARAM(4 * 44100 * 4));
    EXPECT_GE(Count(1), 4 * 44100 * 4 / 131072);
    EXPECT_EQ(notices[notices.size() - 2].Value, LPARAM(4 * 44100 * 4));
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, EncoderModePrograms,
    ::testing::Values(TEncoderCase{"mp3", "plugins\\lame.exe --quiet -b 128 - ::s", "lame --quiet -b 128 IN OUT"},
                      TEncoderCase{"ogg", "plugins\\oggenc.exe -Q -q 3 -o ::s -", "oggenc -Q -q 3 -o OUT IN"},
                      TEncoderCase{"flac", "plugins\\flac.exe -s -f -o ::s -", "flac -s -f -o OUT IN"}),
    [](const ::testing::TestParamInfo<TEncoderCase> &AInfo) { return std::string(AInfo.param.Ext); });

TEST_F(EncoderMode, AnsweringOneStopsAndKeepsTheShorterFile)
{
    MakeSource(QStringLiteral("long.wav"), 20);
    stopAtProgress = 3;
    ASSERT_EQ(Convert("flac", "flac -s -f -o ::s -"), 0) << errors.toStdString();
    // Decoding stopped at the answer: no further progress, one end notice.
    EXPECT_EQ(Count(1), 3);
    ExpectNoticeOrder();
    const double seconds = vctest::probeSeconds(Output("flac"));
    EXPECT_GT(seconds, 0.5);
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(MutagenTags(Output("flac")), ExpectedTags);
}

struct TFailureCase
{
    const char *Name;
    const char *Script;     // the encoder beside the helper ("plugins/enc"), empty for none
    const char *Source;     // empty: the generated WAV
    const char *BoxText;    // expected on standard error
};

class EncoderModeFailures : public EncoderMode, public ::testing::WithParamInterface<TFailureCase>
{
};

TEST_P(EncoderModeFailures, ReportsOnceAndLeavesNoFile)
{
    const TFailureCase c = GetParam();
    MakeSource(QStringLiteral("song.wav"), 10);
    if (*c.Script) {
        const QString enc = root.filePath("prog/plugins/enc");
        ASSERT_TRUE(vctest::writeFile(enc, QByteArray("#!/bin/sh\n") + c.Script));
        QFile::setPermissions(enc, QFile::permissions(enc) | QFileDevice::ExeOwner);
    }
    const QString source = *c.Source ? root.filePath(QString::fromLatin1(c.Source)) : QString();
    EXPECT_EQ(Convert("mp3", "plugins\\enc.exe ::s", source), 1);
    EXPECT_TRUE(errors.contains(QString::fromUtf8(c.BoxText))) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Output("mp3")));
    EXPECT_EQ(Count(2), 1);
    EXPECT_EQ(notices.back().Kind, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncoderModeFailures,
    ::testing::Values(
        // Takes a part of the input, writes it and ends with an error.
        TFailureCase{"DiesMidway", "head -c 300000 > \"$1\"\nexit 3\n", "", "Error saving file \""},
        // Takes everything but reports failure at the end.
        TFailureCase{"FailsAtTheEnd", "cat > \"$1\"\nexit 1\n", "", "Error saving file \""},
        // Ends well after taking only a part: the file would be short.
        TFailureCase{"EndsEarly", "head -c 300000 > \"$1\"\n", "", "Error saving file \""},
        TFailureCase{"MissingEncoder", "", "", "Cannot start encoder ("},
        TFailureCase{"UnopenableSource", "cat > \"$1\"\n", "in/missing.wav", "Cannot open file. Error: "}),
    [](const ::testing::TestParamInfo<TFailureCase> &AInfo) { return std::string(AInfo.param.Name); });

TEST_F(EncoderMode, LongCommandsReachTheEncoderWhole)
{
    MakeSource(QStringLiteral("long command.wav"), 1);
    const QString enc = root.filePath("prog/plugins/enc");
    const QString seen = root.filePath("seen");
    ASSERT_TRUE(vctest::writeFile(enc, "#!/bin/sh\ncat > \"$1\"\nprintf '%s' \"$2\" > '" + seen.toUtf8() + "'\n"));
    QFile::setPermissions(enc, QFile::permissions(enc) | QFileDevice::ExeOwner);
    const QString tail = QString(1500, 'x') + QStringLiteral(" ::s");
    ASSERT_EQ(Convert("raw", "plugins/enc ::s " + vc::QuoteCommandLineArg(tail)), 0) << errors.toStdString();
    // Only the first placeholder is the output file; nothing is cut.
    EXPECT_EQ(QString::fromUtf8(vctest::readFile(seen)), tail);
    EXPECT_GT(QFileInfo(Output("raw")).size(), 44100 * 4);
}

TEST_F(EncoderMode, NeverWritesOverItsSource)
{
    MakeSource(QStringLiteral("same.wav"), 2);
    const QByteArray before = vctest::readFile(src);
    outDir = QFileInfo(src).absolutePath();
    EXPECT_EQ(Convert("wav", "sox -t wav - ::s"), 1);
    EXPECT_TRUE(errors.contains("Error saving file \"")) << errors.toStdString();
    EXPECT_EQ(vctest::readFile(src), before);
    EXPECT_EQ(Count(2), 1);
}

TEST_F(EncoderMode, CopiesAdditionalInformation)
{
    MakeSource(QStringLiteral("info.wav"), 2);
    // The storage of the helper's data folder (no uid.ini: its own folder; the shared
    // track database one folder up).
    TDatabaseParams db;
    db.DBPath = root.filePath("tracks.db");
    db.UsrDir = root.filePath("prog/");
    InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, db);
    TPlaylistEntry in;
    GetTrackInfo(src, in, rfAddInfoOnly, nullptr);
    in.CueIn = 1234;
    in.Rating = 4;
    SaveTrackInfo(src, in, sfInfoOnly);
    DoneAdditionalInfoStorage();

    ASSERT_EQ(Convert("ogg", "oggenc -Q -o ::s -"), 0) << errors.toStdString();

    InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, db);
    TPlaylistEntry out;
    GetTrackInfo(Output("ogg"), out, rfAddInfoOnly, nullptr);
    DoneAdditionalInfoStorage();
    EXPECT_EQ(out.CueIn, 1234);
    EXPECT_EQ(out.Rating, 4);
    EXPECT_EQ(MutagenTags(Output("ogg")), ExpectedTags);
}

} // namespace
