// The DSP chain on a real processing stream: levels measured on generated sines.
#include "audio/tests/audio_testutil.h"
#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "core/settingbases.h"
#include "platform/audiolib/audiolib.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vc::audiotest;

namespace {

constexpr int Rate = 48000;

class DSPChain : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BASS_Init(0, Rate, 0);
        BASS_SetDevice(0);
        Chan = BASS_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_DUMMY, nullptr);
        ASSERT_NE(Chan, 0u);
        Manager.SetDSPList(&List);
        Manager.SetWorkChannel(Chan);
    }
    void TearDown() override
    {
        for (int i = 0; i < List.Count(); ++i)
            Manager.StopDSP(i);
        BASS_StreamFree(Chan);
    }

    TDSPItemC *AddItem(TIntDSPKind AKind, const QStringList &AParams)
    {
        TDSPItemC *it = List.Add();
        it->T = TDSPType::dspIntegrated;
        it->IntDSPKind = AKind;
        it->Params = AParams;
        it->State = TPluginState::psActive;
        return it;
    }

    // Level change in dB of a sine through the chain (the first 0.25 s settle).
    double GainAt(double AFreq, double APeak = 0.25)
    {
        std::vector<float> in = Sine(AFreq, APeak, Rate, Rate);
        std::vector<float> out = in;
        EXPECT_NE(BASS_ChannelGetData(Chan, out.data(), DWORD(out.size() * 4)), DWORD(-1));
        return RmsDb(out, Rate / 4) - RmsDb(in, Rate / 4);
    }

    TDSPItemsC List;
    TDSPManager Manager{QStringLiteral("Test")};
    DWORD Chan = 0;
};

QStringList EqParams(int ABand, int AGain)
{
    QStringList p;
    for (int i = 0; i < GetPluginsSystemIni()->BandsNum; ++i)
        p << QString::number(i == ABand ? AGain : 0);
    return p;
}

} // namespace

TEST_F(DSPChain, EqualizerRaisesItsBandOnly)
{
    // band 5 of the default bands is 1 kHz
    ASSERT_EQ(GetPluginsSystemIni()->EQBands->Items(5)->CenterFreq, 1000);
    AddItem(TIntDSPKind::dspEqualizer, EqParams(5, 6));
    Manager.StartAllDSPs();
    EXPECT_NEAR(GainAt(1000), 6.0, 0.1);
    EXPECT_NEAR(GainAt(100), 0.0, 0.5);
}

TEST_F(DSPChain, EqualizerWithWrongParamCountRunsFlat)
{
    AddItem(TIntDSPKind::dspEqualizer, {QStringLiteral("6"), QStringLiteral("6")});
    Manager.StartAllDSPs();
    EXPECT_NE(List.Items(0)->IntDsp, nullptr);
    EXPECT_NEAR(GainAt(1000), 0.0, 0.05);
}

TEST_F(DSPChain, GainIsClampedAndZeroLeavesSamplesUntouched)
{
    const struct
    {
        const char *Param;
        double Expected;
    } cases[] = {{"6", 6.0}, {"-12.5", -12.5}, {"70", 50.0}, {"-80", -60.0}, {"junk", 0.0}};
    for (const auto &c : cases) {
        List.Clear();
        AddItem(TIntDSPKind::dspGain, {QString::fromLatin1(c.Param)});
        Manager.StartAllDSPs();
        // quiet enough that +50 dB stays finite and measurable
        EXPECT_NEAR(GainAt(1000, 1e-4), c.Expected, 0.01) << c.Param;
        Manager.StopDSP(0);
    }
    List.Clear();
    AddItem(TIntDSPKind::dspGain, {QStringLiteral("0")});
    Manager.StartAllDSPs();
    std::vector<float> in = Sine(440, 0.3, Rate, 4800);
    std::vector<float> out = in;
    BASS_ChannelGetData(Chan, out.data(), DWORD(out.size() * 4));
    EXPECT_EQ(in, out);
}

TEST_F(DSPChain, StartingARunningItemKeepsOneProcessor)
{
    AddItem(TIntDSPKind::dspGain, {QStringLiteral("6")});
    Manager.StartDSP(0);
    Manager.StartDSP(0);
    EXPECT_NEAR(GainAt(1000), 6.0, 0.01);
    Manager.StopDSP(0);
    EXPECT_EQ(List.Items(0)->IntDsp, nullptr);
    EXPECT_NEAR(GainAt(1000), 0.0, 0.01);
    // the switch stays as the caller left it
    EXPECT_EQ(List.Items(0)->State, TPluginState::psActive);
}

TEST_F(DSPChain, CompressorReducesAboveThresholdOnly)
{
    // gain 0, threshold -20 dB, ratio 4, attack 1 ms, release 100 ms
    AddItem(TIntDSPKind::dspCompressor, {"0", "-20", "4", "1", "100"});
    Manager.StartAllDSPs();
    // peak -40 dBFS: well under the threshold
    EXPECT_NEAR(GainAt(1000, 0.01), 0.0, 0.1);
    // peak -6 dBFS: 14 dB over, 3/4 of it taken away
    EXPECT_NEAR(GainAt(1000, 0.5), -10.5, 0.5);
}

TEST_F(DSPChain, OrderOfTheListIsTheProcessingOrderAndOnChangeFires)
{
    int changes = 0;
    // Gone with the test's locals: the fixture's TearDown stops the items again.
    const vc::ScopedConnection watch = Manager.OnChange.connect([&](TDSPManager *M) {
        EXPECT_EQ(M, &Manager);
        ++changes;
    });
    AddItem(TIntDSPKind::dspGain, {QStringLiteral("-6")});
    AddItem(TIntDSPKind::dspGain, {QStringLiteral("-6")})->State = TPluginState::psOff;
    Manager.StartAllDSPs();
    EXPECT_NE(List.Items(0)->IntDsp, nullptr);
    EXPECT_EQ(List.Items(1)->IntDsp, nullptr);
    EXPECT_NEAR(GainAt(1000), -6.0, 0.01);
    EXPECT_EQ(changes, 3); // two stops, one start
}

TEST(DSPPlugins, AvailableItemsAndVSTWithoutHost)
{
    auto list = GetAvailableDSPPlugins();
    ASSERT_GE(list->Count(), 3);
    EXPECT_EQ(list->Items(0)->DispName, "Equalizer");
    EXPECT_EQ(list->Items(1)->IntDSPKind, TIntDSPKind::dspCompressor);
    EXPECT_EQ(list->Items(2)->DispName, "Gain");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->Items(i)->T, TDSPType::dspIntegrated);
    // no VST host library on this system: loading fails cleanly
    EXPECT_FALSE(LoadBassVST());
    EXPECT_FALSE(IsBassVSTLoaded());
    EXPECT_FALSE(LoadBassWMA(QStringLiteral("/nonexistent/basswma.dll")));
}

TEST(DSPPlugins, VSTItemStaysIdleWithoutHostAndChainGoesOn)
{
    BASS_Init(0, Rate, 0);
    const DWORD chan = BASS_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_DUMMY, nullptr);
    TDSPItemsC list;
    TDSPItemC *vst = list.Add();
    vst->T = TDSPType::dspPlugin;
    vst->PluginType = TPluginType::ptVST;
    vst->PluginPath = QStringLiteral("/plugins/reverb.so");
    vst->State = TPluginState::psActive;
    vst->Params = {QStringLiteral("0.5")};
    TDSPItemC *gain = list.Add();
    gain->T = TDSPType::dspIntegrated;
    gain->IntDSPKind = TIntDSPKind::dspGain;
    gain->Params = {QStringLiteral("-6")};
    gain->State = TPluginState::psActive;
    TDSPManager m(QStringLiteral("Main"));
    m.SetDSPList(&list);
    m.SetWorkChannel(chan);
    m.StartAllDSPs();
    EXPECT_EQ(vst->H, 0u);
    EXPECT_EQ(vst->Params, QStringList{QStringLiteral("0.5")}); // stored parameters kept
    EXPECT_NE(gain->IntDsp, nullptr);
    m.StopVST();
    m.SaveAllVSTParams();
    EXPECT_EQ(vst->Params, QStringList{QStringLiteral("0.5")});
    m.StopDSP(1);
    BASS_StreamFree(chan);
}

TEST(DSPPlugins, MultiLineVSTFolderIsOnePathPerLine)
{
    TSystemIniBase ini;
    ini.VSTFolder = {QStringLiteral(" /opt/vst "), QString(), QStringLiteral("/home/u/vst/\n/usr/lib/vst")};
    InitPlugins(&ini, QString(), QString(), nullptr, {}, QString(), 0);
    EXPECT_EQ(VSTFolders(), (QStringList{"/opt/vst/", "/home/u/vst/", "/usr/lib/vst/"}));
    InitPlugins(nullptr, QString(), QString(), nullptr, {}, QString(), 0);
}

TEST(EqualizerPresets, SaveAndLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    InitPlugins(nullptr, dir.path(), QString(), nullptr, {}, QString(), 0);
    EXPECT_EQ(GetEqualizerPresetsFolder(), dir.path() + "/Presets/Equalizer/");

    QList<int> bands{1, -2, 3, -4, 5, -6, 7, -8, 9, -10};
    ASSERT_TRUE(SaveEqualizerPreset(QStringLiteral("Rock"), bands));
    const QString text = QString::fromUtf8(
        [&] {
            QFile f(GetEqualizerPresetsFolder() + "Rock.eqp");
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }());
    EXPECT_TRUE(text.contains("[Equalizer]"));
    EXPECT_TRUE(text.contains("Settings=01000000FEFFFFFF03000000"));

    QList<int> loaded{99};
    ASSERT_TRUE(LoadEqualizerPreset(QStringLiteral("Rock"), loaded));
    EXPECT_EQ(loaded, (bands + QList<int>{0, 0})); // ten bands, then two zeros

    EXPECT_FALSE(LoadEqualizerPreset(QStringLiteral("Missing"), loaded));
    EXPECT_TRUE(loaded.isEmpty());

    QString error;
    EXPECT_FALSE(SaveEqualizerPreset(QStringLiteral("Wide"), QList<int>(13, 1), &error));
    EXPECT_EQ(error, "An equalizer preset holds at most 12 bands.");

    // a short value leaves the rest 0
    QFile f(GetEqualizerPresetsFolder() + "Short.eqp");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Equalizer]\r\nSettings=0A000000F6FFFFFF\r\n");
    f.close();
    ASSERT_TRUE(LoadEqualizerPreset(QStringLiteral("Short"), loaded));
    EXPECT_EQ(loaded, (QList<int>{10, -10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    InitPlugins(nullptr, QString(), QString(), nullptr, {}, QString(), 0);
}
