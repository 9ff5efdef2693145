// The editor's pre-listen on a private ALSA null device as output 2: what reaches the
// preview mixer, taken from a tap on it, against the samples of the generated file; the
// stop rules; the starter's 0x80E7 notices; and the rules themselves as tables.
#include "cb_testutil.h"
#include "audio/audio_main.h"
#include "audio/engine_base.h"
#include "controls/suaccessible.h"
#include "controls/sutrack.h"
#include "cuebench/cb_points.h"
#include "cuebench/cb_preview.h"
#include "cuebench/tt_settings.h"
#include "core/uihelpers.h"
#include "platform/audiolib/audiolib.h"
#include "testsupport/testutil.h"
#include "testsupport/urlcatcher.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <deque>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

const bool GNullDevice = vctest::defineNullSoundDevice();
constexpr int Rate = 48000;

using namespace vc::cuebench;

// Everything the preview mixer puts out, in order. The null device takes samples as fast
// as they come; a paced tap holds the mixer to the sample rate, as a sound card would, so
// that the window's 50 ms rules see the position move at its real pace.
struct TTap
{
    std::mutex M;
    std::vector<float> S;
    bool Paced = false;
    std::chrono::steady_clock::time_point T0;
    int64_t PacedFrames = 0;
    static void Proc(HDSP, DWORD, void *buffer, DWORD length, void *user)
    {
        auto *t = static_cast<TTap *>(user);
        const float *s = static_cast<const float *>(buffer);
        {
            std::lock_guard g(t->M);
            t->S.insert(t->S.end(), s, s + length / 4);
        }
        if (t->Paced) {
            if (t->PacedFrames == 0)
                t->T0 = std::chrono::steady_clock::now();
            t->PacedFrames += length / 8;
            std::this_thread::sleep_until(t->T0 + std::chrono::microseconds(t->PacedFrames * 1000000 / Rate));
        }
    }
    // The samples from the first one that is not silent (the mixer's output before the
    // preview's first block may be empty or silent).
    std::vector<float> Heard()
    {
        std::lock_guard g(M);
        size_t i = 0;
        while (i < S.size() && std::fabs(S[i]) < 1e-9f)
            ++i;
        i -= i % 2; // whole frames
        return std::vector<float>(S.begin() + qsizetype(i), S.end());
    }
    size_t Frames()
    {
        return Heard().size() / 2;
    }
};

// Frame i of the generated file, both channels alike; never 0 at a frame a test starts at.
double Sample(int64_t AFrame)
{
    return 0.5 * std::sin(2 * M_PI * 441.0 * double(AFrame) / Rate + 0.3);
}

class PreviewWindow : public cbtest::EditorWindow
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GNullDevice);
        cbtest::EditorWindow::SetUp();
        if (!CuebenchIni())
            CreateCuebenchIni();
        TOutputDevice *d = SystemIni()->OutputDevice->Items(kPreviewSlot);
        d->Method = vc::DeviceMethodDirectSound;
        d->DeviceID = d->DeviceName2 = QStringLiteral("vcnull");
        d->DevType = TOutputDevType::odMixer;
        d->SampleFreq = Rate;
        d->BufSize = 100;
    }
    QString Track(const QString &AName, double ASec)
    {
        std::vector<float> s(size_t(ASec * Rate) * 2);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = float(Sample(int64_t(i / 2)));
        const QString f = Dir.filePath(AName);
        EXPECT_TRUE(vctest::writeFloatWav(f, s, 2, Rate));
        return f;
    }
    static bool SlotAvailable()
    {
        const TSplitterArray outs = PreviewAudio()->Outputs();
        return outs.size() > size_t(kPreviewSlot) && outs[kPreviewSlot].Handle != 0 &&
               outs[kPreviewSlot].InitResult == 0;
    }
    // Opens the file and puts the tap on the window's preview mixer; false when the null
    // device is missing here.
    bool OpenTapped(TTap &ATap, std::unique_ptr<TForm2> &AForm, const QString &AFile, HWND AStarter = 0)
    {
        AForm = Open(AFile, AStarter);
        if (!SlotAvailable())
            return false;
        BASS_ChannelSetDSP(AForm->PreviewMixer(), &TTap::Proc, &ATap, -1000);
        return true;
    }
    // Ticks a point at ASeconds as typing would.
    static void SetPoint(TForm2 *AForm, int APoint, double ASeconds)
    {
        AForm->sePoint[APoint]->setValue(ASeconds);
        AForm->cbPoint[APoint]->setChecked(true);
    }
    static bool WaitFrames(TTap &ATap, size_t AFrames)
    {
        return vctest::waitUntil([&] { return ATap.Frames() >= AFrames; }, 30000);
    }
    // The ratio of what was heard to the file from AStartFrame on, at heard frame i.
    static double Envelope(const std::vector<float> &AHeard, int64_t AStartFrame, size_t AFrame)
    {
        // The mean over a few frames: single samples near a zero crossing say little.
        double h = 0, r = 0;
        for (size_t k = AFrame; k < AFrame + 64 && 2 * k < AHeard.size(); ++k) {
            h += std::fabs(AHeard[2 * k]);
            r += std::fabs(Sample(AStartFrame + int64_t(k)));
        }
        return r > 0 ? h / r : 0;
    }
};

TEST(PreviewRules, APreListenDeviceIsSetUnlessItsMethodIsNone)
{
    struct TCase { int Method; const char *Id; bool Set; } cases[] = {
        {-1, "", false}, {-1, ":decode", false}, {0, ":decode", true}, {1, ":decode", true},
        {0, "hw:1,0", true}, {1, ":default", true}, {2, "system", true},
    };
    for (const TCase &c : cases) {
        TOutputDevice d;
        d.Method = c.Method;
        d.DeviceID = QLatin1String(c.Id);
        EXPECT_EQ(PreviewDeviceSet(d), c.Set) << "method " << c.Method << " device " << c.Id;
    }
}

TEST(PreviewRules, WhereATestStartsAndHowLongTheFadeOutIs)
{
    struct TCase { int Point; int64_t Given, Label, Start; } cases[] = {
        {cpEnd, 0, 3000, 0},           // End at 3 s: from the start
        {cpEnd, 0, 8000, 3000},        // 5 s before End
        {cpStart, 700, -1, 0},         // an unset point: from 0
        {cpIntro, 700, 2500, 2500},    // at the point
        {cpMix, 700, 9000, 9000},      // a point before the end: at its label
        {cpFadeIn, 700, 2500, 700},    // Fade In keeps the given position
        {kPreviewPlayButton, 1234, 5000, 1234},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(PreviewStartMs(c.Point, c.Given, c.Label), c.Start) << "point " << c.Point;
    EXPECT_EQ(PreviewFadeOutMs(-1, 7000, 10000), 3000) << "without End: to the end of the file";
    EXPECT_EQ(PreviewFadeOutMs(0, 7000, 10000), 3000) << "End at 0 is no End";
    EXPECT_EQ(PreviewFadeOutMs(9000, 7000, 10000), 2000);
}

TEST_F(PreviewWindow, WhatIsHeardIsTheFileTimesGainAndVolume)
{
    TTap tap;
    std::unique_ptr<TForm2> f;
    if (!OpenTapped(tap, f, Track("gain.wav", 4)))
        GTEST_SKIP() << "no ALSA null device available";
    SetPoint(f.get(), cpStart, 1.0);
    f->tbLevel->SetPosition(-60); // -6.0 dB
    EXPECT_EQ(f->lbLevel->text(), "-6.0 dB");
    EXPECT_DOUBLE_EQ(f->Waveform->LevelChange(), -6.0);
    f->tbVolume->SetPosition(505); // 50 %
    f->btnTestPoint[cpStart]->click();
    ASSERT_TRUE(f->PreviewPlaying());
    ASSERT_TRUE(WaitFrames(tap, Rate / 2));
    const std::vector<float> h = tap.Heard();
    const double k = std::pow(10.0, -6.0 / 20) * 0.5; // position 505 is 50 %
    for (size_t i = 0; i < size_t(Rate / 2); ++i)
        ASSERT_NEAR(h[2 * i], Sample(Rate + int64_t(i)) * k, 1e-5) << "frame " << i;
    EXPECT_EQ(CuebenchIni()->TTVolume, 50);
    f->StopPreview();
    EXPECT_EQ(f->PreviewEngine(), nullptr);
}

TEST_F(PreviewWindow, FadeOutWithoutEndReachesSilenceAtTheEndOfTheFile)
{
    TTap tap;
    std::unique_ptr<TForm2> f;
    if (!OpenTapped(tap, f, Track("fadeout.wav", 3)))
        GTEST_SKIP() << "no ALSA null device available";
    SetPoint(f.get(), cpFadeOut, 1.0); // 1 s before the end
    f->cbPoint[cpEnd]->setChecked(false);
    f->btnTestPoint[cpFadeOut]->click();
    ASSERT_TRUE(f->FadedOut);
    ASSERT_TRUE(WaitFrames(tap, Rate - 64));
    const std::vector<float> h = tap.Heard();
    const int64_t start = 2 * Rate;
    const double v = PreviewVolume() / 100.0; // the slider's 999 is 99 %
    EXPECT_NEAR(Envelope(h, start, 0), v, 0.01);
    EXPECT_NEAR(Envelope(h, start, Rate / 2 - 32), 0.5 * v, 0.01);
    EXPECT_NEAR(Envelope(h, start, Rate / 4 - 32), 0.75 * v, 0.01);
    EXPECT_LT(Envelope(h, start, Rate - 64), 0.005) << "silent at the file's end, not before";
    EXPECT_GT(Envelope(h, start, Rate - 64 - Rate / 50), 0.01);
}

TEST_F(PreviewWindow, FadeInRampsFromStartOverFadeInLessStart)
{
    TTap tap;
    std::unique_ptr<TForm2> f;
    if (!OpenTapped(tap, f, Track("fadein.wav", 4)))
        GTEST_SKIP() << "no ALSA null device available";
    SetPoint(f.get(), cpStart, 0.5);
    SetPoint(f.get(), cpFadeIn, 1.5);
    f->btnTestPoint[cpFadeIn]->click();
    ASSERT_TRUE(WaitFrames(tap, Rate + Rate / 4));
    std::vector<float> h;
    {
        // The ramp starts at 0: take the tap from its first block, not its first sound.
        std::lock_guard g(tap.M);
        size_t i = 0;
        while (i < tap.S.size() && tap.S[i] == 0.0f && i + 1 < tap.S.size() && tap.S[i + 1] == 0.0f)
            i += 2;
        h.assign(tap.S.begin() + qsizetype(i), tap.S.end());
    }
    const int64_t start = Rate / 2;
    const double v = PreviewVolume() / 100.0;
    EXPECT_LT(Envelope(h, start, 0), 0.01);
    EXPECT_NEAR(Envelope(h, start, Rate / 2 - 32), 0.5 * v, 0.02);
    EXPECT_NEAR(Envelope(h, start, Rate + 64), v, 0.01) << "full level after Fade In - Start";
}

TEST_F(PreviewWindow, EndAtThreeSecondsStartsAtZeroAndStopsAtEnd)
{
    TTap tap;
    tap.Paced = true;
    cbtest::TStarter starter;
    std::unique_ptr<TForm2> f;
    if (!OpenTapped(tap, f, Track("end.wav", 5), starter.Wnd))
        GTEST_SKIP() << "no ALSA null device available";
    SetPoint(f.get(), cpEnd, 3.0);
    f->btnTestPoint[cpEnd]->click();
    EXPECT_FALSE(f->PlayAfterEnd);
    ASSERT_TRUE(WaitFrames(tap, 1024));
    const std::vector<float> h = tap.Heard();
    const double v = PreviewVolume() / 100.0;
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_NEAR(h[2 * i], Sample(int64_t(i)) * v, 1e-5) << "frame " << i;
    ASSERT_TRUE(vctest::waitUntil([&] { return f->PreviewEngine() == nullptr; }, 30000)) << "stopped at End";
    EXPECT_GE(tap.Frames(), size_t(3 * Rate - Rate / 10));
    ASSERT_TRUE(starter.WaitFor(WM_CB_PREVIEW, 2));
    EXPECT_EQ(starter.Params(WM_CB_PREVIEW), (std::vector<WPARAM>{0, 1}));
}

TEST_F(PreviewWindow, APreviewStartedAfterEndPlaysPastIt)
{
    TTap tap;
    tap.Paced = true;
    std::unique_ptr<TForm2> f;
    if (!OpenTapped(tap, f, Track("pastend.wav", 5)))
        GTEST_SKIP() << "no ALSA null device available";
    SetPoint(f.get(), cpEnd, 1.0);
    f->Waveform->SetCursorPos(2 * f->Waveform->BytesInSecond);
    f->btnPlay->click();
    EXPECT_TRUE(f->PlayAfterEnd);
    ASSERT_TRUE(vctest::waitUntil([&] { return f->PreviewEngine() && f->PreviewEngine()->GetPlaybackPos() > 2600; },
                                  30000));
    EXPECT_TRUE(f->PreviewPlaying());
    // A click before End while it plays makes End count again.
    f->Waveform->SetCursorPos(f->Waveform->BytesInSecond / 2);
    QTest::mouseClick(f->Waveform, Qt::LeftButton, {}, QPoint(f->Waveform->width() / 10, f->Waveform->height() / 2));
    EXPECT_FALSE(f->PlayAfterEnd);
    EXPECT_TRUE(vctest::waitUntil([&] { return f->PreviewEngine() == nullptr; }, 30000));
}

TEST_F(PreviewWindow, HookInStopsAtHookOutAndSetWhilePlayingLandsABufferEarlier)
{
    TTap tap;
    tap.Paced = true;
    std::unique_ptr<TForm2> f;
    if (!OpenTapped(tap, f, Track("hook.wav", 20)))
        GTEST_SKIP() << "no ALSA null device available";
    SetPoint(f.get(), cpHookIn, 1.0);
    SetPoint(f.get(), cpHookOut, 1.5);
    f->btnTestPoint[cpHookIn]->click();
    ASSERT_TRUE(f->PreviewPlaying());
    EXPECT_TRUE(f->PlayUntilHookout);
    const int64_t bps = f->Waveform->BytesInSecond;
    f->Waveform->SetCursorPos(bps * 5 / 4); // 1.25 s
    f->SetPointAtCursor(cpIntro);
    EXPECT_EQ(f->Waveform->Labels[cpIntro]->Pos, 1250 - f->BufSize());
    EXPECT_EQ(f->BufSize(), 100);
    int64_t last = 0;
    ASSERT_TRUE(vctest::waitUntil([&] {
        if (f->PreviewEngine())
            last = f->PreviewEngine()->GetPlaybackPos();
        return f->PreviewEngine() == nullptr;
    }, 30000));
    EXPECT_GE(last, 1000);
    EXPECT_LT(last, 15000) << "it stopped at Hook Out, long before the end";
    // Stopped, Set takes the cursor as it is.
    f->Waveform->SetCursorPos(bps * 2);
    f->SetPointAtCursor(cpIntro);
    EXPECT_EQ(f->Waveform->Labels[cpIntro]->Pos, 2000);
}

// Output 2 on the no-sound device (a computer without a sound card): Test plays in silence
// and its time runs; with no device, or one that did not open, Test warns and plays nothing
// rather than sit on a frozen time.
TEST_F(PreviewWindow, TestPlaysOnTheNoSoundDeviceAndWarnsWithoutAWorkingOne)
{
    const QString warning = QStringLiteral("Unable to initialize playback device for preview (PFL). Please click the "
                                           "Help button for more information. ");
    struct TCase { int Method; const char *Id; bool Plays; bool WarnsAtOpen; } cases[] = {
        {vc::DeviceMethodDirectSound, ":decode", true, false},
        {vc::DeviceMethodWasapi, ":decode", true, false},
        {vc::DeviceMethodNone, "", false, false},
        {vc::DeviceMethodDirectSound, "vcgonecard", false, true},
    };
    int n = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string("method ") + std::to_string(c.Method) + " device " + c.Id);
        TOutputDevice *d = SystemIni()->OutputDevice->Items(kPreviewSlot);
        d->Method = c.Method;
        d->DeviceID = d->DeviceName2 = QLatin1String(c.Id);
        d->DevType = TOutputDevType::odRegular; // as the settings store slot 2
        Boxes.clear();
        auto f = Open(Track(QStringLiteral("device%1.wav").arg(n++), 20));
        ASSERT_EQ(Boxes.size(), c.WarnsAtOpen ? 1u : 0u) << (Boxes.empty() ? "" : Boxes[0].Text.toStdString());
        if (c.WarnsAtOpen)
            EXPECT_TRUE(Boxes[0].Text.startsWith(warning + " Code: ")) << Boxes[0].Text.toStdString();
        Boxes.clear();
        f->btnPlay->click();
        if (c.Plays) {
            EXPECT_TRUE(Boxes.empty()) << Boxes[0].Text.toStdString();
            ASSERT_TRUE(f->PreviewPlaying());
            const QString first = f->lbTime->text();
            EXPECT_TRUE(vctest::waitUntil([&] { return f->PreviewEngine() && f->PreviewEngine()->GetPlaybackPos() >= 300; }, 10000))
                << "the time runs on the no-sound device";
            EXPECT_TRUE(vctest::waitUntil([&] { return f->lbTime->text() != first; }, 5000)) << first.toStdString();
            f->StopPreview();
        } else {
            EXPECT_EQ(f->PreviewEngine(), nullptr);
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].Caption, "Preview device");
            if (c.WarnsAtOpen)
                EXPECT_TRUE(Boxes[0].Text.startsWith(warning + " Code: ")) << Boxes[0].Text.toStdString();
            else
                EXPECT_EQ(Boxes[0].Text, warning);
        }
    }
}

// The warning's Help button opens the editor's help page and brings the warning back.
TEST_F(PreviewWindow, TheDeviceWarningsHelpOpensTheEditorsTopic)
{
    SystemIni()->OutputDevice->Items(kPreviewSlot)->Method = vc::DeviceMethodNone;
    const QString help = QFileInfo(GetHelpFileName()).absolutePath() + QStringLiteral("/help/");
    ASSERT_TRUE(QDir().mkpath(help));
    for (const char *page : {"index.htm", "cuebench.htm"})
        if (!QFile::exists(help + QLatin1String(page)))
            ASSERT_TRUE(vctest::writeFile(help + QLatin1String(page), "<html></html>"));
    auto f = Open(Track("nodevice-help.wav", 2));
    QList<int> flags;
    vc::SetMessageBoxPresenter([&](const QString &T, const QString &C, int F) {
        Boxes.push_back({T, C});
        flags << F;
        return Boxes.size() == 1 ? IDHELP : IDOK;
    });
    vctest::TUrlCatcher catcher;
    f->btnPlay->click();
    EXPECT_EQ(f->PreviewEngine(), nullptr);
    ASSERT_EQ(Boxes.size(), 2u) << "Help, then the warning again";
    EXPECT_EQ(Boxes[1].Caption, "Preview device");
    EXPECT_TRUE(flags[0] & MB_HELP);
    EXPECT_EQ(catcher.Urls, QList<QUrl>{QUrl::fromLocalFile(help + QStringLiteral("cuebench.htm"))});
}

TEST_F(PreviewWindow, SlidersKeepTheirRangesAndRightClicksReset)
{
    auto f = Open(Track("sliders.wav", 2));
    f->tbLevel->SetPosition(1000);
    EXPECT_EQ(f->tbLevel->Position(), 300);
    EXPECT_EQ(f->lbLevel->text(), "30.0 dB");
    EXPECT_TRUE(f->ParamsModified());
    QTest::mouseClick(f->tbLevel, Qt::RightButton);
    EXPECT_EQ(f->tbLevel->Position(), 0);
    f->tbVolume->SetPosition(10);
    EXPECT_EQ(CuebenchIni()->TTVolume, 1);
    QTest::mouseClick(f->tbVolume, Qt::RightButton);
    EXPECT_EQ(f->tbVolume->Position(), 999);
    EXPECT_EQ(CuebenchIni()->TTVolume, 99);
    f->tbLevel->SetPosition(-35);
    ASSERT_TRUE(f->Save());
    EXPECT_EQ(cbtest::SqliteValue(DB, QStringLiteral("select level from tracks2 where fn='%1'").arg(f->FileName())),
              "-3.5");
}

TEST_F(PreviewWindow, SpaceAndF12AndASaveStopAndTellTheStarter)
{
    TTap tap;
    tap.Paced = true;
    cbtest::TStarter starter;
    std::unique_ptr<TForm2> f;
    if (!OpenTapped(tap, f, Track("keys.wav", 20), starter.Wnd))
        GTEST_SKIP() << "no ALSA null device available";
    f->Waveform->setFocus();
    QTest::keyClick(f->Waveform, Qt::Key_Space);
    ASSERT_TRUE(f->PreviewPlaying()) << "Space plays from the cursor";
    QTest::keyClick(f->Waveform, Qt::Key_Space);
    EXPECT_EQ(f->PreviewEngine(), nullptr) << "and stops";
    // Typing a space into an edit is typing.
    f->edTitle->setFocus();
    QTest::keyClick(f->edTitle, Qt::Key_Space);
    EXPECT_EQ(f->PreviewEngine(), nullptr);
    EXPECT_EQ(f->edTitle->text(), " ");
    f->btnPlay->click();
    ASSERT_TRUE(f->PreviewPlaying());
    QTest::keyClick(f->edTitle, Qt::Key_F12);
    EXPECT_EQ(f->PreviewEngine(), nullptr) << "F12 stops from anywhere";
    f->btnTestPoint[cpStart]->click();
    ASSERT_TRUE(f->PreviewPlaying());
    ASSERT_TRUE(f->Save());
    EXPECT_EQ(f->PreviewEngine(), nullptr) << "a save stops the preview";
    ASSERT_TRUE(starter.WaitFor(WM_CB_PREVIEW, 6));
    EXPECT_EQ(starter.Params(WM_CB_PREVIEW), (std::vector<WPARAM>{0, 1, 0, 1, 0, 1}));
}

} // namespace
