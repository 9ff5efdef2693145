// The DSP chain on a real processing stream: levels measured on generated sines.
#include "audio/tests/audio_testutil.h"
#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "core/settingbases.h"
#include "core/sysutils.h"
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

// The chain's plug-ins as a station has them: the amplifier of Debian's lv2-examples.
constexpr const char *kAmpUri = "http://lv2plug.in/plugins/eg-amp";

// Message boxes of one test, as lines "Caption: Text".
struct TBoxes
{
    QStringList Lines;
    vc::TMessageBoxPresenter Old = vc::SetMessageBoxPresenter([this](const QString &AText, const QString &ACaption, int) {
        Lines << ACaption + QStringLiteral(": ") + AText;
        return IDOK;
    });
    ~TBoxes() { vc::SetMessageBoxPresenter(Old); }
};

// The catalogue: the three built-in items, then the installed LV2 plug-ins, each named by
// its URI and shown by author, name and bundle; a plug-in folder of the settings joins the
// installed ones, and a broken plug-in there is reported while the scan goes on.
TEST(DSPPlugins, AvailableItemsAreTheBuiltInsThenTheInstalledPlugins)
{
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("nameless.lv2"));
    ASSERT_TRUE(QDir().mkpath(bundle));
    QFile manifest(bundle + QStringLiteral("/manifest.ttl"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                   "<urn:vellacast:test:nameless> a lv2:Plugin ; lv2:binary <x.so> .\n");
    manifest.close();
    TSystemIniBase ini;
    ini.AllowVstPlugins = true;
    ini.VSTFolder = {dir.path()};
    InitPlugins(&ini, QString(), QString(), nullptr, {}, QString(), 0);
    TBoxes boxes;
    ResetVSTPlugins();
    auto list = GetAvailableDSPPlugins();
    ASSERT_GE(list->Count(), 3);
    EXPECT_EQ(list->Items(0)->DispName, "Equalizer");
    EXPECT_EQ(list->Items(1)->IntDSPKind, TIntDSPKind::dspCompressor);
    EXPECT_EQ(list->Items(2)->DispName, "Gain");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->Items(i)->T, TDSPType::dspIntegrated);
    const TDSPItemC *amp = nullptr;
    for (int i = 3; i < list->Count(); ++i) {
        EXPECT_EQ(list->Items(i)->T, TDSPType::dspPlugin);
        EXPECT_EQ(list->Items(i)->PluginType, TPluginType::ptVST);
        EXPECT_TRUE(list->Items(i)->DispName.startsWith(QStringLiteral("(LV2) ")));
        if (list->Items(i)->PluginPath == QLatin1String(kAmpUri))
            amp = list->Items(i);
    }
    ASSERT_NE(amp, nullptr);
    EXPECT_TRUE(amp->DispName.endsWith(QStringLiteral("Simple Amplifier [eg-amp.lv2]"))) << qPrintable(amp->DispName);
    EXPECT_TRUE(IsBassVSTLoaded());
    ASSERT_EQ(boxes.Lines.size(), 1);
    EXPECT_TRUE(boxes.Lines[0].startsWith(QStringLiteral("Error: Error loading VST plugin (nameless.lv2): ")))
        << qPrintable(boxes.Lines[0]);
    EXPECT_TRUE(boxes.Lines[0].endsWith(QStringLiteral(" h=0")));
    // the catalogue is built once until a reset
    auto again = GetAvailableDSPPlugins();
    EXPECT_EQ(again->Count(), list->Count());
    EXPECT_EQ(boxes.Lines.size(), 1);
    ini.VSTFolder.clear();
    ResetVSTPlugins();
    InitPlugins(nullptr, QString(), QString(), nullptr, {}, QString(), 0);
    EXPECT_FALSE(LoadBassWMA(QStringLiteral("/nonexistent/basswma.dll")));
}

// An item of old settings naming a Windows DLL, and one naming a plug-in that is not
// installed, stay idle with the start error; their stored parameters are kept and the
// chain's other items run.
TEST(DSPPlugins, VSTItemStaysIdleWithoutHostAndChainGoesOn)
{
    BASS_Init(0, Rate, 0);
    const DWORD chan = BASS_StreamCreate(Rate, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_DUMMY, nullptr);
    TSystemIniBase ini;
    ini.AllowVstPlugins = true;
    InitPlugins(&ini, QString(), QString(), nullptr, {}, QString(), 0);
    TBoxes boxes;
    TDSPItemsC list;
    for (const char *path : {"C:\\Program Files\\VST\\reverb.dll", "urn:vellacast:not-installed"}) {
        TDSPItemC *vst = list.Add();
        vst->T = TDSPType::dspPlugin;
        vst->PluginType = TPluginType::ptVST;
        vst->PluginPath = QString::fromLatin1(path);
        vst->State = TPluginState::psActive;
        vst->Params = {QStringLiteral("0.5")};
    }
    TDSPItemC *gain = list.Add();
    gain->T = TDSPType::dspIntegrated;
    gain->IntDSPKind = TIntDSPKind::dspGain;
    gain->Params = {QStringLiteral("-6")};
    gain->State = TPluginState::psActive;
    TDSPManager m(QStringLiteral("Main"));
    m.SetDSPList(&list);
    m.SetWorkChannel(chan);
    m.StartAllDSPs();
    ASSERT_EQ(boxes.Lines.size(), 2);
    EXPECT_TRUE(boxes.Lines[0].startsWith(
        QStringLiteral("Error: Unable to start VST plugin (C:\\Program Files\\VST\\reverb.dll): ")));
    EXPECT_TRUE(boxes.Lines[0].contains(QStringLiteral("Windows plug-in")));
    EXPECT_TRUE(boxes.Lines[1].startsWith(QStringLiteral("Error: Unable to start VST plugin (urn:vellacast:not-installed): ")));
    EXPECT_TRUE(boxes.Lines[1].contains(QStringLiteral("not installed")));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list.Items(i)->H, 0u);
        EXPECT_EQ(list.Items(i)->State, TPluginState::psActive);
        EXPECT_EQ(list.Items(i)->Params, QStringList{QStringLiteral("0.5")}); // stored parameters kept
    }
    EXPECT_NE(gain->IntDsp, nullptr);
    m.StopVST();
    m.SaveAllVSTParams();
    EXPECT_EQ(list.Items(0)->Params, QStringList{QStringLiteral("0.5")});
    m.StopDSP(2);
    BASS_StreamFree(chan);
    InitPlugins(nullptr, QString(), QString(), nullptr, {}, QString(), 0);
}

// An LV2 item of a chain: it starts with its stored parameters (the amplifier's gain as
// its 0..1 value), changes the samples exactly by that gain, saves what the editor set when
// it is switched off, and the dry signal comes back; a plug-in listed in VSTSkipSettings starts with
// its own defaults.
TEST_F(DSPChain, LV2ItemRunsWithItsStoredParameters)
{
    TSystemIniBase ini;
    ini.AllowVstPlugins = true;
    InitPlugins(&ini, QString(), QString(), nullptr, {}, QString(), 0);
    TDSPItemC *amp = List.Add();
    amp->T = TDSPType::dspPlugin;
    amp->PluginType = TPluginType::ptVST;
    amp->PluginPath = QString::fromLatin1(kAmpUri);
    amp->State = TPluginState::psActive;
    const double minus6 = (-6.0 + 90.0) / 114.0; // the gain port's range is -90..24 dB
    amp->Params = {QString::number(minus6, 'g', 9)};
    Manager.StartAllDSPs();
    ASSERT_NE(amp->H, 0u);
    EXPECT_NEAR(GainAt(1000), -6.0, 1e-4);
    ASSERT_TRUE(BassVST().SetParam(DWORD(amp->H), 0, float((12.0 + 90.0) / 114.0)));
    EXPECT_NEAR(GainAt(1000), 12.0, 1e-4);
    amp->State = TPluginState::psOff; // switched off as the chain frame does: state first
    Manager.StopDSP(0);
    EXPECT_EQ(amp->H, 0u);
    ASSERT_EQ(amp->Params.size(), 1);
    EXPECT_FLOAT_EQ(amp->Params[0].toFloat(), float((12.0 + 90.0) / 114.0));
    EXPECT_EQ(GainAt(1000), 0.0);
    ini.VSTSkipSettings = QStringLiteral("reverb.so; EG-AMP");
    Manager.StartDSP(0);
    ASSERT_NE(amp->H, 0u);
    EXPECT_NEAR(GainAt(1000), 0.0, 1e-4) << "the default gain of 0 dB";
    Manager.StopDSP(0);
    InitPlugins(nullptr, QString(), QString(), nullptr, {}, QString(), 0);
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
