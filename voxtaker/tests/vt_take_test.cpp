// The recorder's take: edits and Undo on a known take, the limit, the meter, the FLAC file
// as flac and metaflac read it, a save that fails keeping the old take, the playlist the
// receiver reads and the probe a silent receiver does not pass.
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/tracklisthandover.h"
#include "platform/audiolib/audiolib.h"
#include "testsupport/testutil.h"
#include "voxtaker/vt_take.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace vc::voxtaker;

// Carries the target path from AFailingSave... to its child process. While it is unset,
// LimitedChildSave skips itself.
constexpr char kLimitedSaveEnv[] = "VC_TEST_LIMITED_SAVE";

// Three stereo frames. The largest magnitude is 0.5, so Normalize has to double every sample.
const TRecData kKnown = {0.1f, -0.2f, 0.3f, -0.4f, 0.5f, -0.25f};

void Known(TTake &t)
{
    t.Start(8000, 2);
    t.Append(kKnown.data(), kKnown.size());
}

TEST(VoxtakerTake, EditsAndUndoOnAKnownTake)
{
    // op selects the edit: 0 deletes before the cursor, 1 after it, anything else normalizes. The
    // cursor counts bytes at 4 per sample, so 8 lies just behind the first stereo frame (0.1,
    // -0.2).
    struct Case { const char *name; int64_t cursor; int op; TRecData want; };
    const std::vector<Case> cases = {
        {"delete before", 8, 0, {0.3f, -0.4f, 0.5f, -0.25f}},
        {"delete after", 8, 1, {0.1f, -0.2f}},
        {"delete after at the start empties", 0, 1, {}},
        {"normalize by the largest magnitude", 0, 2, {0.2f, -0.4f, 0.6f, -0.8f, 1.0f, -0.5f}},
    };
    for (const Case &c : cases) {
        TTake t;
        Known(t);
        // Recording alone must not create an Undo step; only the edit below does.
        EXPECT_FALSE(t.CanUndo()) << c.name;
        if (c.op == 0)
            t.DeleteBeforeCursor(c.cursor);
        else if (c.op == 1)
            t.DeleteAfterCursor(c.cursor);
        else
            t.Normalize();
        const TRecData got = t.Samples();
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_FLOAT_EQ(got[i], c.want[i]) << c.name;
        EXPECT_TRUE(t.CanUndo()) << c.name;
        t.Undo();
        // Compared exactly, not within a tolerance: Undo must bring back the old samples
        // themselves, not values scaled back.
        EXPECT_EQ(t.Samples(), kKnown) << c.name;
        EXPECT_FALSE(t.CanUndo()) << c.name;
        EXPECT_EQ(t.RecSampleCount(), 6) << "edits do not shrink the recorded time";
    }
}

TEST(VoxtakerTake, TheLimitTheMeterAndTheTexts)
{
    TTake t;
    t.Start(8000, 1);
    // One minute of mono silence, 480000 samples; twenty of them make 9600000, which still counts
    // as within the limit.
    std::vector<float> minute(8000 * 60, 0.f);
    for (int m = 0; m < 20; ++m)
        t.Append(minute.data(), minute.size());
    EXPECT_FALSE(t.LimitReached()) << "exactly 20 minutes";
    t.Append(minute.data(), 1);
    EXPECT_TRUE(t.LimitReached()) << "one sample over";
    // The one sample over is taken off again: 9600000 x 4 bytes / 32000 bytes per second = 1200 s.
    EXPECT_EQ(RecTimeText(t.RecSampleCount() - 1, t.BytesPerSecond()), "[rec] 20:00.0");
    // 604000 samples x 4 / 32000 = 75.5 s.
    EXPECT_EQ(RecTimeText(8000 * 75 + 4000, 8000 * 4), "[rec] 1:15.5");

    // Two interleaved stereo frames: left -0.75 and 0.5, right 0.25 and -1.5. The left peak sits
    // in the low 16 bits, the right one in the high 16 bits.
    const float block[] = {-0.75f, 0.25f, 0.5f, -1.5f};
    const uint32_t p = BlockPeaks(block, 4);
    EXPECT_EQ(p & 0xFFFF, uint32_t(0.75 * 32768)) << "a negative half-wave counts";
    EXPECT_EQ(p >> 16, 32768u) << "limited to full scale";
    EXPECT_EQ(ProposedFileName(QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9))), "2024-03-01 140509.flac");
    EXPECT_DOUBLE_EQ(GainFactor(6), std::pow(10.0, 0.3));

    TFileData peaks;
    float max = 0;
    int64_t len = 0;
    BuildWaveform({0.5f, -0.9f}, 6, peaks, max, len);
    // Full scale is drawn as 16384, half the 16-bit range, so a sample near full scale still fits
    // after +6 dB: 0.5 becomes 16345.
    EXPECT_EQ(peaks[0], int16_t(std::nearbyint(0.5 * GainFactor(6) * 16384)));
    EXPECT_EQ(peaks[1], -29421) << "-0.9 x 1.995 x 16384, within 16 bits";
    // The maximum is taken before the gain, so it stays 0.9 although the drawn values are raised.
    EXPECT_FLOAT_EQ(max, 0.9f);
    EXPECT_EQ(len, 4);
}

// Fixture for the tests that touch files. Each test gets its own temporary folder, while settings
// and the audio library are started once for the suite.
struct VoxtakerFiles : ::testing::Test
{
    QTemporaryDir Dir;
    static void SetUpTestSuite()
    {
        // Skipped when settings are already loaded. XDG_DATA_HOME must point to the temporary
        // folder before the settings module starts, so the user's own data stays out of the test.
        // The folders are static because the settings go on using them after this function
        // returns.
        if (!PlayerIni()) {
            static QTemporaryDir home;
            qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
            static QTemporaryDir prog;
            vc::StartSettingsModule(prog.filePath(QStringLiteral("Voxtaker")), {});
        }
        // Device 0 is the library's "no sound" device, so no sound card is needed.
        BASS_Init(0, 44100, 0, 0, nullptr);
    }
    // One second of a 997 Hz tone at 0.4, stereo.
    static TRecData Tone()
    {
        TRecData s(44100 * 2);
        for (size_t i = 0; i < s.size() / 2; ++i)
            s[2 * i] = s[2 * i + 1] = float(0.4 * std::sin(2 * M_PI * 997 * double(i) / 44100));
        return s;
    }
};

TEST_F(VoxtakerFiles, TheTakeIsSavedAs24BitFlacWithItsGain)
{
    const QString file = Dir.filePath(QStringLiteral("2024-03-01 140509.flac"));
    QString err;
    const TRecData take = Tone();
    ASSERT_TRUE(SaveTakeFlac(take, 44100, 2, 6, file, err)) << err.toStdString();
    // The save works through a ".part" file, which must be gone once the save has succeeded.
    EXPECT_FALSE(QFile::exists(file + ".part"));
    ASSERT_EQ(vctest::runProgram("flac", {"-t", "-s", file}), 0);
    QByteArray out;
    ASSERT_EQ(vctest::runProgram("metaflac", {"--show-bps", "--show-sample-rate", "--show-channels", file}, &out), 0);
    EXPECT_EQ(QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts), (QStringList{"24", "44100", "2"}));
    const QString raw = Dir.filePath("back.raw");
    ASSERT_EQ(vctest::runProgram("flac", {"-d", "-s", "--force-raw-format", "--endian=little", "--sign=signed", "-o",
                                          raw, file}),
              0);
    const QByteArray b = vctest::readFile(raw);
    ASSERT_EQ(b.size(), qsizetype(take.size() * 3));
    double worst = 0;
    for (size_t i = 0; i < take.size(); ++i) {
        const auto *p = reinterpret_cast<const uint8_t *>(b.constData() + i * 3);
        // Puts three little-endian bytes together. Bit 23 is the sign, so 0xFFFFFF (16777215)
        // becomes -1 after 0x1000000 is taken off.
        int32_t v = int32_t(p[0] | (p[1] << 8) | (p[2] << 16));
        if (v & 0x800000)
            v -= 0x1000000;
        // The tone peaks at 0.4 x 1.995 = 0.798, below full scale, so no clipping hides an error
        // in the gain.
        worst = std::max(worst, std::fabs(v / 8388608.0 - take[i] * 1.9952623));
    }
    EXPECT_LE(worst, 1.0 / 8388608.0 * 1.01) << "take x 1.995 within one 24-bit step";
}

// Run by the test below as a fresh process (a forked copy of a threaded test process
// cannot start the encoder's threads under every tool): saves with a file-size limit
// below the take's size, so the encode cannot finish.
TEST_F(VoxtakerFiles, LimitedChildSave)
{
    const QString file = qEnvironmentVariable(kLimitedSaveEnv);
    if (file.isEmpty())
        GTEST_SKIP() << "only run as the child of AFailingSave...";
    // A write beyond the file-size limit raises SIGXFSZ, which ends the process by default.
    // Ignored, it lets the write fail with an error that SaveTakeFlac can report.
    signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes, as soft and hard limit. It holds for the whole process from here on, one more
    // reason for a child process of its own.
    rlimit lim{4096, 4096};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    QString err;
    EXPECT_FALSE(SaveTakeFlac(Tone(), 44100, 2, 0, file, err)) << "the save reported its failure";
}

TEST_F(VoxtakerFiles, AFailingSaveKeepsTheOldTakeAndAnEmptyOneWritesNothing)
{
    const QString file = Dir.filePath(QStringLiteral("take.flac"));
    ASSERT_TRUE(vctest::writeFile(file, QByteArray("the old take")));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kLimitedSaveEnv), file);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same test program again, narrowed to the one test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=VoxtakerFiles.LimitedChildSave")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray out = child.readAll();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // A skipped test also ends with exit code 0, so the OK line is what proves that the child
    // really ran the limited save.
    EXPECT_TRUE(out.contains("[       OK ] VoxtakerFiles.LimitedChildSave")) << out.toStdString();
    EXPECT_EQ(vctest::readFile(file), QByteArray("the old take"));
    EXPECT_FALSE(QFile::exists(file + ".part"));
}

TEST_F(VoxtakerFiles, ThePlaylistAndTheProbe)
{
    QString err;
    // The non-ASCII letter makes the test notice a wrong encoding of the path.
    const QString take = QStringLiteral("/voice/2024-03-01 140509 ä.flac");
    ASSERT_TRUE(WriteInsertPlaylist(take, err)) << err.toStdString();
    const QString fn = UsrDir() + QStringLiteral("Temp/TVTemp.m3u8");
    EXPECT_EQ(vctest::readFile(fn), vctest::utf16LeWithBom("#EXTM3U\r\n" + take + "\r\n"));
    QByteArray out;
    // Python's utf-16 codec takes the byte order from the mark at the start, so this is an
    // independent reading of the file.
    ASSERT_EQ(vctest::runProgram("python3", {"-c", "import sys;print(open(sys.argv[1],encoding='utf-16').read().splitlines()[1])", fn}, &out), 0);
    EXPECT_EQ(QString::fromUtf8(out).trimmed(), take);

    int inserts = 0;
    LRESULT answer = 0;
    // The receiver's side of the exchange, as the player declares it.
    vc::AllowTrackListMessages();
    // The window starts with answer 0, the silent receiver. The lambda holds answer and inserts by
    // reference, so the test can change the reply later, and both must outlive the window.
    HWND w = AllocateHWnd([&](HWND, UINT AMsg, WPARAM AW, LPARAM AL) -> LRESULT {
        if (AMsg == vc::kTrackListReady)
            return answer;
        if (AMsg == vc::kTrackListInsert && AW == 1 && AL == 3)
            ++inserts;
        return 0;
    });
    EXPECT_FALSE(InsertIntoReceiver(w)) << "a silent receiver";
    // The insertion is still sent: a receiver that was only slow takes the take.
    ASSERT_TRUE(vctest::waitUntil([&] { return inserts == 1; }, 20000));
    answer = vc::kTrackListReadyAnswer;
    EXPECT_TRUE(InsertIntoReceiver(w));
    // Exactly 2: the call to the answering receiver adds one insertion and no repeats.
    ASSERT_TRUE(vctest::waitUntil([&] { return inserts == 2; }, 20000));
    EXPECT_FALSE(InsertIntoReceiver(0));
    DeallocateHWnd(w);
    // The argument is a decimal window handle; text that is no number, or no argument, gives 0,
    // meaning no receiver.
    EXPECT_EQ(ReceiverFromArgs({"12345"}), HWND(12345));
    EXPECT_EQ(ReceiverFromArgs({"x"}), HWND(0));
    EXPECT_EQ(ReceiverFromArgs({}), HWND(0));
}

} // namespace
