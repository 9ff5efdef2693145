#pragma once
// Generated WAV files and recording-input setup shared by the engine tests.
#include "audio/suinput.h"
#include "core/playerini.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib.h"
#include "testsupport/testutil.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vc::audiotest {

// 32-bit float WAV of interleaved samples.
inline bool WriteWav(const QString &path, const std::vector<float> &samples, int chans, int rate)
{
    return vctest::writeFloatWav(path, samples, chans, rate);
}

// A WAV holding one constant value, so each piece of a mix is recognisable by level.
inline bool WriteConstWav(const QString &path, double seconds, float value, int rate = 48000, int chans = 2)
{
    return WriteWav(path, std::vector<float>(size_t(seconds * rate) * size_t(chans), value), chans, rate);
}

// Every recording input on the default (ALSA null) device in stereo at 48 kHz, with
// the input errors collected in Reports.
class RecordingInputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BASS_Init(0, 48000, 0);
        Ini.PadDevices();
        Ini.MixerFreq = 48000;
        for (int i = 0; i < Ini.Inputs->Count(); ++i) {
            TInputDevice *d = Ini.Inputs->Items(i);
            d->Method = 0;
            d->SetIsDefault();
            d->Stereo = true;
        }
        TSuInput::SetSettings(&Ini, &Player);
        TSuInput::SetErrorReportCallback([this](const QString &S) { Reports << S; });
    }
    void TearDown() override
    {
        TSuInput::SetSettings(nullptr, nullptr);
        TSuInput::SetErrorReportCallback({});
    }
    TSystemIni Ini;
    TPlayerIni Player;
    QStringList Reports;
};

} // namespace vc::audiotest
