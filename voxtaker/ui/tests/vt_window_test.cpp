// The recorder's window on a known take: playback into the pre-listen mixer equals the take
// times the gain, edits through the window, Save into a chosen file, Insert into the track
// editor's voice-insert dialog, and the real program started by that dialog and ended by
// SIGTERM.
#include "controls/audiopaint.h"
#include "controls/valuebars.h"
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "cuebench/frm_voiceinsert.h"
#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_testing.h"
#include "testsupport/privatesettings.h"
#include "testsupport/processwait.h"
#include "testsupport/testutil.h"
#include "voxtaker/ui/frm_voxtaker.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace {

using namespace vc::voxtaker;

void EnsurePrivateSettings()
{
    vctest::ensurePrivateSettings(QStringLiteral("Voxtaker"));
}

struct VoxtakerWindow : ::testing::Test
{
    QTemporaryDir Dir;
    void SetUp() override { EnsurePrivateSettings(); }
    // A take of AFrames frames at the output mixer's rate, stereo, a ramp of known values.
    static void KnownTake(TForm6 &AForm, int AFrames)
    {
        BASS_CHANNELINFO info{};
        ASSERT_TRUE(BASS_ChannelGetInfo(AForm.Recorder().OutputMixer(), &info));
        AForm.Take().Start(int(info.freq), 2);
        std::vector<float> s(size_t(AFrames) * 2);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = float(0.4 * std::sin(double(i) * 0.01));
        AForm.Take().Append(s.data(), s.size());
        AForm.RefreshWaveform();
    }
};

TEST_F(VoxtakerWindow, PlaybackIsTheTakeTimesTheGain)
{
    TForm6 f({});
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Recorder().OutputMixer() != 0; }, 20000));
    EXPECT_FALSE(f.Button1->isVisible()) << "no receiver, no Insert";
    KnownTake(f, 4410);
    f.Gain->SetPosition(6);
    EXPECT_EQ(f.lbcmgain->text(), "6 dB");
    vc::audiolib::SetManualClock(true);
    f.bPlay->click();
    ASSERT_NE(f.Recorder().PlayStream(), 0u);
    std::vector<float> out(4410 * 2);
    ASSERT_EQ(BASS_ChannelGetData(f.Recorder().OutputMixer(), out.data(), DWORD(out.size() * 4)), DWORD(out.size() * 4));
    vc::audiolib::SetManualClock(false);
    const TRecData take = f.Take().Samples();
    double worst = 0;
    // After the mixer's 64-frame ramp-in every sample is the take's times the gain.
    for (size_t i = 2 * 64; i < out.size(); ++i)
        worst = std::max(worst, std::fabs(double(out[i]) - take[i] * GainFactor(6)));
    EXPECT_LT(worst, 1e-6);
    f.close();
}

TEST_F(VoxtakerWindow, EditsSaveAndInsertIntoTheVoiceInsertDialog)
{
    TVoiceInsertFrm dialog;
    TForm6 f({QString::number(quint64(dialog.Handle()))});
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Recorder().OutputMixer() != 0; }, 20000));
    EXPECT_TRUE(f.Button1->isVisible());
    KnownTake(f, 44100);
    f.AP->SetCursorPos(4 * 2 * 4410); // 0.1 s in
    f.Edit(1);
    EXPECT_EQ(f.Take().Size(), size_t(2 * (44100 - 4410)));
    f.Edit(0);
    EXPECT_EQ(f.Take().Size(), size_t(2 * 44100)) << "Undo";
    f.Edit(3);
    float peak = 0;
    for (float s : f.Take().Samples())
        peak = std::max(peak, std::fabs(s));
    EXPECT_FLOAT_EQ(peak, 1.0f);
    EXPECT_FALSE(f.RecordingSaved());

    const QString file = Dir.filePath(QStringLiteral("take one.flac"));
    QString proposed;
    f.ChooseFile = [&](const QString &AProposed) { proposed = AProposed; return file; };
    f.Insert(); // unsaved: saves first
    EXPECT_TRUE(f.RecordingSaved());
    EXPECT_TRUE(proposed.startsWith(GetVoiceTracksFolder())) << proposed.toStdString();
    EXPECT_TRUE(proposed.endsWith(".flac"));
    EXPECT_EQ(vctest::runProgram("flac", {"-t", "-s", file}), 0);
    ASSERT_TRUE(vctest::waitUntil([&] { return dialog.edPath->text() == file; }, 20000))
        << "the dialog took the recording: " << dialog.edPath->text().toStdString();

    // An empty take saves nothing and leaves the file of that name as it was.
    const QByteArray before = vctest::readFile(file);
    f.AP->SetCursorPos(0);
    f.Edit(2);
    EXPECT_FALSE(f.Save());
    EXPECT_EQ(vctest::readFile(file), before);
    f.close();
}


TEST_F(VoxtakerWindow, RecordStartsTheRealRecorderWithTheDialogsWindowAndSigtermEndsIt)
{
    QTemporaryDir bin;
    // The dialog starts "Voxtaker" of its program folder: here, a link to the real one.
    const QString link = bin.filePath(QStringLiteral("Voxtaker"));
    ASSERT_TRUE(QFile::link(QStringLiteral(VC_VOXTAKER_PATH), link));
    vc::cuebench::SetRecorderProgram(link);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TVoiceInsertFrm dialog;
    ASSERT_TRUE(dialog.Record());
    qint64 pid = 0;
    ASSERT_TRUE(vctest::waitUntil([&] {
        QByteArray out;
        vctest::runProgram("pgrep", {"-n", "-f", link}, &out);
        pid = out.trimmed().toLongLong();
        return pid > 0 && vctest::catchesSignal(pid);
    }, 60000));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QList<QByteArray> argv = cmdline.readAll().split('\0');
    ASSERT_GE(argv.size(), 2);
    EXPECT_EQ(argv[1].toULongLong(), quint64(dialog.Handle()));
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(vctest::waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1/status").arg(pid)) ||
                                               vctest::readFile(QStringLiteral("/proc/%1/status").arg(pid)).contains("zombie"); },
                                  60000));
    vc::cuebench::SetRecorderProgram(QString());
}

} // namespace

namespace {

TEST(VoxtakerProgram, SigtermEndsTheRecorderWithZero)
{
    QTemporaryDir home;
    QProcess p;
    vctest::startOffscreen(p, QStringLiteral(VC_VOXTAKER_PATH), {QStringLiteral("4711")}, home.path());
    ASSERT_TRUE(p.waitForStarted(30000));
    ASSERT_TRUE(vctest::waitUntil([&] { return vctest::catchesSignal(p.processId()); }, 60000));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

} // namespace
