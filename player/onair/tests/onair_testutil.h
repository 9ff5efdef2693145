#pragma once
// Helpers of the main window's on-air tests: generated tone tracks, one pass of the audio
// library's syncs and the event loop, and the on-air display started for a test to tick.
#include "audio/audio_main.h"
#include "platform/audiolib/audiolib_testing.h"
#include "player/mainwindow/plmain.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

namespace onairtest {

constexpr int FileRate = 8000;

// A 440 Hz tone file of AMs milliseconds at 0.3 in ADir; empty when it cannot be written.
inline QString ToneTrack(const QTemporaryDir &ADir, const QString &AName, int AMs)
{
    std::vector<float> s(size_t(int64_t(AMs) * FileRate / 1000));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = float(0.3 * std::sin(2 * M_PI * 440.0 * double(i) / FileRate));
    const QString f = ADir.filePath(AName + QStringLiteral(".wav"));
    return vctest::writeFloatWav(f, s, 1, FileRate) ? f : QString();
}

inline void Pump()
{
    vc::audiolib::DeliverSyncs();
    QCoreApplication::processEvents();
}

// The main mixer's rate, 0 when it cannot be read.
inline int MainMixRate()
{
    BASS_CHANNELINFO info{};
    return BASS_ChannelGetInfo(::Audio->MainMixer(), &info) ? int(info.freq) : 0;
}

// Starts the window's on-air display with its own timers stopped: the test ticks.
inline void StartOnAirTicked(TForm1 &AForm)
{
    AForm.StartOnAir();
    AForm.maintimer.stop();
    AForm.ScheduleEventFlash.stop();
}

} // namespace onairtest
