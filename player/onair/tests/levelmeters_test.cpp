// The main window's three level meters offscreen: where they sit, the meter thread's level
// hand-over over a steady signal in the real main mixer (manual clock), clicks, the meter
// menu's scale, the VU column and the look taken from the profile.
#include "audio/audio_main.h"
#include "controls/sulevelgraph.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib_testing.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_appearance.h"
#include "player/mainwindow/vc_layout.h"
#include "player/onair/tests/onair_testutil.h"
#include "player/playout/vc_vismeter.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// A stereo stream that holds every sample at Value.
struct TSteady
{
    float Value = 0.5f;
    static DWORD Proc(HSTREAM, void *ABuffer, DWORD ALength, void *AUser)
    {
        const float v = static_cast<TSteady *>(AUser)->Value;
        std::fill_n(static_cast<float *>(ABuffer), ALength / sizeof(float), v);
        return ALength;
    }
};

// A press and release of AButton on AWidget.
void Click(QWidget *AWidget, Qt::MouseButton AButton)
{
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, AWidget->mapToGlobal(at), AButton, AButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, AWidget->mapToGlobal(at), AButton, {}, {});
    QApplication::sendEvent(AWidget, &press);
    QApplication::sendEvent(AWidget, &release);
}

class LevelMeters : public mainwindowtest::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        LoadFreshProfile();
        Meters = {Form->SuLevelGraph21, Form->SuLevelGraph22, Form->SuLevelGraph23};
        for (TSuLevelGraph2 *m : Meters)
            ASSERT_NE(m, nullptr);
    }
    void TearDown() override
    {
        vc::StopVisUpdate();
        vc::VisValues().WindowAttached = false;
        vc::VisValues().Reset();
        if (Steady)
            BASS_StreamFree(Steady);
        PlayerIni()->SmoothLevelGraph = false;
        WindowTest::TearDown();
    }
    QList<TSuLevelGraph2 *> Meters;
    TSteady Signal;
    HSTREAM Steady = 0;
};

TEST_F(LevelMeters, ThreeMetersWithTheirPlacesAndRanges)
{
    const char *names[] = {"SuLevelGraph21", "SuLevelGraph22", "SuLevelGraph23"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        TSuLevelGraph2 *m = Form->findChild<TSuLevelGraph2 *>(QLatin1String(names[i]));
        ASSERT_EQ(m, Meters[i]);
        EXPECT_TRUE(m->inherits("TSuLevelGraph2"));
        EXPECT_EQ(m->Bottom_dB(), -30);
        EXPECT_EQ(m->Max_dB(), 0);
        EXPECT_EQ(m->contextMenuPolicy(), Qt::CustomContextMenu);
    }
    // Beside the gain label, beside the second microphone button, in the VU column.
    EXPECT_EQ(Form->SuLevelGraph21->parentWidget(), Form->lbcmgain->parentWidget());
    EXPECT_EQ(Form->SuLevelGraph22->parentWidget(), Form->pnlCenterLevel);
    EXPECT_EQ(Form->MicBtn2->parentWidget(), Form->pnlCenterLevel);
    EXPECT_EQ(Form->SuLevelGraph23->parentWidget(), Form->Layout()->pnVUColumn);
    EXPECT_EQ(Form->Layout()->pnVUColumn->parentWidget(), Form->Layout()->pnRight->parentWidget());
}

TEST_F(LevelMeters, TheMeterThreadsLevelsReachAllThree)
{
    Steady = BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, &TSteady::Proc, &Signal);
    ASSERT_NE(Steady, 0u);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(::Audio->MainMixer(), Steady, 0));
    const int rate = onairtest::MainMixRate();
    ASSERT_GT(rate, 0);
    vc::VisValues().WindowAttached = true;
    vc::StartVisUpdate();
    ASSERT_NE(vc::VisTimer(), nullptr);
    const auto allNear = [this](float AValue) {
        for (TSuLevelGraph2 *m : Meters)
            if (std::abs(m->LevelL() - AValue) > 0.02f || std::abs(m->LevelR() - AValue) > 0.02f)
                return false;
        return true;
    };
    // The thread measures what the mixer made: sound goes on until the levels arrive
    // (a watchdog against a hang, no timing).
    QElapsedTimer watchdog;
    watchdog.start();
    while (!allNear(0.5f) && watchdog.elapsed() < 20000) {
        vc::audiolib::AdvanceClock(uint32_t(rate / 100));
        onairtest::Pump();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    ASSERT_TRUE(allNear(0.5f));
    for (TSuLevelGraph2 *m : Meters)
        EXPECT_EQ(m->LeftLev(), int(std::lround(m->LevelL() * 32768.0f)));

    // With the thread stopped the reset leaves nothing on screen.
    vc::StopVisUpdate();
    Form->ResetLevelMeters();
    for (TSuLevelGraph2 *m : Meters) {
        EXPECT_EQ(m->LeftLev(), 0);
        EXPECT_EQ(m->RightLev(), 0);
        EXPECT_EQ(m->FLL(), 0);
    }
    EXPECT_EQ(vc::VisValues().LevelL, 0.0f);
}

TEST_F(LevelMeters, StartWithoutTheMeterThreadLeavesNoStaleLevel)
{
    vc::VisValues().LevelL = 0.7f;
    Form->UpdateLevelMeters();
    for (TSuLevelGraph2 *m : Meters) {
        m->resize(50, 120);
        m->Render();
        ASSERT_GT(m->FLL(), 0);
    }
    SystemIni()->DisableVisThread = true;
    Form->show(); // the start-up finishes
    QApplication::processEvents();
    SystemIni()->DisableVisThread = false;
    EXPECT_EQ(vc::VisTimer(), nullptr);
    for (TSuLevelGraph2 *m : Meters) {
        EXPECT_EQ(m->LeftLev(), 0);
        EXPECT_LE(m->FLL(), 0); // a paint since may have gone below the bottom
    }
}

TEST_F(LevelMeters, AClickClearsOnlyThatMetersClip)
{
    vc::VisValues().LevelL = 1.5f;
    vc::VisValues().LevelR = 0.2f;
    Form->UpdateLevelMeters();
    for (TSuLevelGraph2 *m : Meters) {
        m->resize(50, 120);
        m->Render();
        ASSERT_TRUE(m->HitTopLevel());
    }
    Click(Form->SuLevelGraph23, Qt::LeftButton);
    EXPECT_FALSE(Form->SuLevelGraph23->HitTopLevel());
    EXPECT_TRUE(Form->SuLevelGraph21->HitTopLevel());
    Click(Form->SuLevelGraph21, Qt::RightButton);
    EXPECT_TRUE(Form->SuLevelGraph21->HitTopLevel());
    Form->SuLevelGraph21Click(Form->SuLevelGraph21);
    EXPECT_FALSE(Form->SuLevelGraph21->HitTopLevel());
    // A reset keeps the flag: the click is what acknowledges it.
    Form->ResetLevelMeters();
    EXPECT_TRUE(Form->SuLevelGraph22->HitTopLevel());
}

TEST_F(LevelMeters, TheMenusScaleReachesTheMetersAndTheProfileSetsIt)
{
    Form->N3dB1->trigger();
    for (TSuLevelGraph2 *m : Meters)
        EXPECT_EQ(m->Max_dB(), 3);
    Form->N0dB1->trigger();
    for (TSuLevelGraph2 *m : Meters)
        EXPECT_EQ(m->Max_dB(), 0);

    // A profile stored with the 3 dB scale and RMS brings both back at load.
    Profile()->LevelMeterMax = 3;
    Profile()->LevelMeterRMS = true;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Scale.prf"));
    ASSERT_TRUE(Form->SaveProfile(file));
    Form->N3dB1->trigger();
    Form->N0dB1->trigger();
    Form->Peak1->trigger();
    for (TSuLevelGraph2 *m : Meters)
        ASSERT_EQ(m->Max_dB(), 0);
    Form->LoadProfile(file);
    EXPECT_TRUE(Form->N3dB1->isChecked());
    EXPECT_FALSE(Form->N0dB1->isChecked());
    EXPECT_TRUE(Form->RMS1->isChecked());
    for (TSuLevelGraph2 *m : Meters)
        EXPECT_EQ(m->Max_dB(), 3);
    Form->Peak1->trigger();
}

TEST_F(LevelMeters, TheViewItemShowsAndHidesTheVUColumn)
{
    Form->show();
    QWidget *column = Form->Layout()->pnVUColumn;
    const bool start = Profile()->VUMeterNearPlaylist;
    EXPECT_EQ(Form->VUmeterneartheplaylist1->isChecked(), start);
    EXPECT_EQ(column->isVisible(), start);
    for (bool shown : {!start, start, true, false}) {
        SCOPED_TRACE(shown);
        if (Form->VUmeterneartheplaylist1->isChecked() != shown)
            Form->VUmeterneartheplaylist1->trigger();
        QApplication::processEvents();
        EXPECT_EQ(Profile()->VUMeterNearPlaylist, shown);
        EXPECT_EQ(column->isVisible(), shown);
        EXPECT_EQ(Form->SuLevelGraph23->isVisible(), shown);
        EXPECT_EQ(column->width(), shown ? 50 : 0);
    }
    // The profile's setting at load.
    Profile()->VUMeterNearPlaylist = true;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Vu.prf"));
    ASSERT_TRUE(Form->SaveProfile(file));
    Form->LoadProfile(file);
    QApplication::processEvents();
    EXPECT_TRUE(Form->VUmeterneartheplaylist1->isChecked());
    EXPECT_TRUE(Form->SuLevelGraph23->isVisible());
    EXPECT_EQ(column->width(), 50);
}

TEST_F(LevelMeters, LookFollowsTheWindowColourAndSmoothing)
{
    struct
    {
        TColor Window;
        int Intensity;
    } cases[] = {{vc::RGBToColor(30, 30, 40), 90}, {vc::RGBToColor(240, 240, 230), 140}};
    const TColor text = vc::QColorToTColor(QApplication::palette().color(QPalette::WindowText));
    for (const auto &c : cases) {
        for (bool smooth : {true, false}) {
            SCOPED_TRACE(c.Intensity + smooth);
            Profile()->WindowColor = c.Window;
            PlayerIni()->SmoothLevelGraph = smooth;
            Form->UpdateInterfaceFromProfile(false);
            for (TSuLevelGraph2 *m : Meters) {
                EXPECT_EQ(m->BackgroundLevelIntensity(), c.Intensity);
                EXPECT_EQ(m->SmoothLevel(), smooth);
                EXPECT_EQ(m->BackColor(), c.Window);
                EXPECT_EQ(m->FrameColor(), c.Window);
                EXPECT_EQ(m->LevelFrameColor(), vc::LevelFrameColor(c.Window));
                EXPECT_EQ(m->FontColor(), text);
            }
        }
    }
}

} // namespace
