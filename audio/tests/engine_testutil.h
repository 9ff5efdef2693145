#pragma once
// Generated WAV files and recording-input setup shared by the engine tests.
#include "audio/mzinput.h"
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
    QByteArray h;
    auto u32 = [&](uint32_t v) { h.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { h.append(reinterpret_cast<const char *>(&v), 2); };
    const uint32_t bytes = uint32_t(samples.size() * 4);
    h.append("RIFF");
    u32(36 + bytes);
    h.append("WAVEfmt ");
    u32(16);
    u16(3);
    u16(uint16_t(chans));
    u32(uint32_t(rate));
    u32(uint32_t(rate * chans * 4));
    u16(uint16_t(chans * 4));
    u16(32);
    h.append("data");
    u32(bytes);
    h.append(reinterpret_cast<const char *>(samples.data()), qsizetype(bytes));
    return vctest::writeFile(path, h);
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
        TMZInput::SetSettings(&Ini, &Player);
        TMZInput::SetErrorReportCallback([this](const QString &S) { Reports << S; });
    }
    void TearDown() override
    {
        TMZInput::SetSettings(nullptr, nullptr);
        TMZInput::SetErrorReportCallback({});
    }
    TSystemIni Ini;
    TPlayerIni Player;
    QStringList Reports;
};

} // namespace vc::audiotest
