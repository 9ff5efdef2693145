// Recording through the real input path: input 1 of the settings is a private ALSA
// capture device that plays a generated tone from a file; the take must hold that tone.
#include "controls/sulevelgraph.h"
#include "core/dspitems.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "playback/reporting.h"
#include "testsupport/privatesettings.h"
#include "testsupport/testutil.h"
#include "voxtaker/ui/frm_voxtaker.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using namespace vc::voxtaker;

QTemporaryDir &AlsaDir()
{
    static QTemporaryDir d;
    return d;
}

// 20 s of a 1 kHz tone at 0.25, stereo float at 48 kHz, for the capture device to read.
bool DefineCaptureDevice()
{
    std::vector<float> s(48000 * 20 * 2);
    for (size_t i = 0; i < s.size() / 2; ++i)
        s[2 * i] = s[2 * i + 1] = float(0.25 * std::sin(2 * M_PI * 1000 * double(i) / 48000));
    const QString raw = AlsaDir().filePath("tone.raw");
    if (!vctest::writeFile(raw, QByteArray(reinterpret_cast<const char *>(s.data()), qsizetype(s.size() * 4))))
        return false;
    const QString conf = AlsaDir().filePath("alsa.conf");
    if (!vctest::writeFile(conf, QStringLiteral("pcm.!default { type null }\n"
                                                "pcm.vcsink { type null }\n"
                                                "pcm.vcrec { type file slave.pcm \"vcsink\" file \"/dev/null\" "
                                                "infile \"%1\" format \"raw\" hint { show on description \"Booth\" } }\n")
                                     .arg(raw)
                                     .toUtf8()))
        return false;
    setenv("ALSA_CONFIG_PATH", QFile::encodeName(conf).constData(), 1);
    return true;
}
const bool GCapture = DefineCaptureDevice();

// The tone's level in the left channel: the largest Goertzel amplitude of 10 ms windows
// (ten whole cycles) in the take past the mixer's ramp-in. The file device delivers faster
// than a sound card, so its input queue drops blocks now and then; a window across such a
// seam only comes out lower, never higher, so the largest is the tone's own level.
double ToneLevelDb(const TRecData &AS, int AChans, int ARate)
{
    const size_t frames = AS.size() / size_t(AChans), n = size_t(ARate) / 100;
    std::vector<double> amps;
    for (size_t from = size_t(ARate) / 10; from + n <= frames; from += n) {
        double re = 0, im = 0;
        for (size_t i = 0; i < n; ++i) {
            const double v = AS[(from + i) * size_t(AChans)];
            re += v * std::cos(2 * M_PI * 1000 * double(i) / ARate);
            im += v * std::sin(2 * M_PI * 1000 * double(i) / ARate);
        }
        amps.push_back(2 * std::hypot(re, im) / double(n));
    }
    if (amps.size() < 20)
        return -999;
    return 20 * std::log10(*std::max_element(amps.begin(), amps.end()) / 0.25);
}

// Input 1 of the settings is the capture device, and the only input.
void UseCaptureDevice(bool AStereo)
{
    TSystemIni *sys = SystemIni();
    sys->Inputs->Clear();
    TInputDevice *in = sys->Inputs->Add();
    in->Method = 0;
    in->DeviceID = QStringLiteral("vcrec");
    in->Stereo = AStereo;
}

double Record(TForm6 &AForm)
{
    AForm.bRec->click();
    EXPECT_TRUE(AForm.Recorder().Recording());
    EXPECT_TRUE(vctest::waitUntil([&] { return AForm.Take().Size() >= size_t(AForm.Take().Freq()) * 2 * 2; }, 60000));
    // The meter shows the input's peaks, taken before the chain: the tone's 0.25 on both bars.
    EXPECT_TRUE(vctest::waitUntil([&] { return AForm.LV->LeftLev() > 0 && AForm.LV->RightLev() > 0; }, 20000));
    EXPECT_NEAR(AForm.LV->LevelL(), 0.25, 0.01);
    EXPECT_NEAR(AForm.LV->LevelR(), 0.25, 0.01);
    AForm.bRec->click(); // Record again ends the take
    EXPECT_FALSE(AForm.Recorder().Recording());
    EXPECT_EQ(AForm.LV->LeftLev(), 0) << "the meter drops when the take ends";
    EXPECT_EQ(AForm.LV->RightLev(), 0);
    return ToneLevelDb(AForm.Take().Samples(), AForm.Take().Chans(), AForm.Take().Freq());
}

TEST(VoxtakerRecording, TheTakeHoldsTheToneAndTheMicChainWorksBeforeTheCapture)
{
    ASSERT_TRUE(GCapture);
    vctest::ensurePrivateSettings(QStringLiteral("Voxtaker"));
    QStringList boxes;
    vc::SetMessageBoxPresenter([&](const QString &AText, const QString &, int) { boxes << AText; return IDOK; });
    TSystemIni *sys = SystemIni();
    UseCaptureDevice(true);
    sys->MicPreamp = 0;
    TDSPItemsC *chain = PlayerIni()->GetMicDSPList();
    chain->Clear();
    {
        TForm6 f({});
        f.show();
        ASSERT_TRUE(vctest::waitUntil([&] { return f.Recorder().OutputMixer() != 0; }, 20000));
        EXPECT_EQ(f.Take().Chans(), 2);
        EXPECT_NEAR(Record(f), 0.0, 0.5) << "the take holds the tone at its level";
        TDSPItemC *gain = chain->Add();
        gain->T = TDSPType::dspIntegrated;
        gain->IntDSPKind = TIntDSPKind::dspGain;
        gain->Params = {QStringLiteral("6")};
        gain->State = TPluginState::psActive;
        EXPECT_NEAR(Record(f), 6.0, 0.5) << "doubled by a +6 dB item of the Mic chain";
        f.close();
    }
    chain->Clear();
    vc::SetMessageBoxPresenter(nullptr);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

// The input's error comes as a report to the recorder's window, which marks the input
// failed and shows the text once; a report from another thread counts the same.
TEST(VoxtakerRecording, AnInputThatFailsStartsNoTake)
{
    vctest::ensurePrivateSettings(QStringLiteral("Voxtaker"));
    QStringList boxes;
    vc::SetMessageBoxPresenter([&](const QString &AText, const QString &ACaption, int) {
        boxes << ACaption + QStringLiteral(": ") + AText;
        return IDOK;
    });
    SystemIni()->Inputs->Clear(); // no microphone set up
    {
        TForm6 f({});
        f.show();
        ASSERT_TRUE(vctest::waitUntil([&] { return f.Recorder().OutputMixer() != 0; }, 20000));
        boxes.clear(); // the preview device's warning, if any
        f.bRec->click();
        EXPECT_TRUE(f.Recorder().InputFailed.load());
        EXPECT_FALSE(f.Recorder().Recording());
        EXPECT_FALSE(f.Label1->isVisible());
        EXPECT_TRUE(vctest::waitUntil([&] { return !boxes.isEmpty(); }, 20000)) << "the input's error is shown";
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
        EXPECT_TRUE(boxes[0].startsWith(QLatin1String("Error: Input device error: No input device selected")))
            << boxes[0].toStdString();
        EXPECT_EQ(vc::PendingReportCount(), 0) << "the report reached the window";

        f.Recorder().InputFailed.store(false);
        std::thread([] { ReportPlaybackError(QStringLiteral("Input 1 stopped")); }).join();
        EXPECT_TRUE(vctest::waitUntil([&] { return boxes.size() == 2; }, 20000));
        EXPECT_EQ(boxes.value(1), QStringLiteral("Error: Input 1 stopped"));
        EXPECT_TRUE(f.Recorder().InputFailed.load());
        f.close();
    }
    vc::SetMessageBoxPresenter(nullptr);
}

// The window ends a take at the limit by itself. The input runs at 8 kHz mono so that twenty
// minutes of samples stay small; the take is filled with silence to just under the limit
// while the real input goes on recording past it.
TEST(VoxtakerRecording, TheWindowEndsATakeOfTwentyMinutes)
{
    ASSERT_TRUE(GCapture);
    vctest::ensurePrivateSettings(QStringLiteral("Voxtaker"));
    QStringList boxes;
    vc::SetMessageBoxPresenter([&](const QString &AText, const QString &, int) { boxes << AText; return IDOK; });
    TSystemIni *sys = SystemIni();
    const int oldFreq = sys->MixerFreq;
    sys->MixerFreq = 8000;
    UseCaptureDevice(false);
    PlayerIni()->GetMicDSPList()->Clear();
    {
        TForm6 f({});
        f.show();
        ASSERT_TRUE(vctest::waitUntil([&] { return f.Recorder().OutputMixer() != 0; }, 20000));
        f.bRec->click();
        ASSERT_TRUE(f.Recorder().Recording());
        ASSERT_EQ(f.Take().Freq(), 8000);
        ASSERT_EQ(f.Take().Chans(), 1);
        ASSERT_TRUE(vctest::waitUntil([&] { return f.Take().RecSampleCount() > 0; }, 20000)) << "the input records";
        const int64_t limit = int64_t(8000) * kMaxTakeSeconds;
        // Two seconds short of the limit, a second at a time; the input adds its blocks
        // meanwhile (faster than real time: when the limit is passed is not told here).
        const std::vector<float> second(8000);
        while (f.Take().RecSampleCount() + 8000 < limit - 16000)
            f.Take().Append(second.data(), second.size());
        EXPECT_TRUE(f.Recorder().Recording()) << "under twenty minutes the take goes on";
        EXPECT_TRUE(vctest::waitUntil([&] { return !f.Recorder().Recording(); }, 60000))
            << "the take ends by itself past twenty minutes";
        EXPECT_TRUE(f.Take().LimitReached()) << "and not before";
        EXPECT_FALSE(f.Label1->isVisible());
        EXPECT_EQ(f.LV->LeftLev(), 0);
        f.close();
    }
    sys->MixerFreq = oldFreq;
    vc::SetMessageBoxPresenter(nullptr);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

} // namespace
