// The compressor, gain and automatic-gain windows: the item's Params as the bars write
// them, ".cmp" and ".prs" presets read back by Python's struct module (and written by
// it), and the values that reach the live automatic-gain record.
#include "player/reports/ui/frm_autoamp.h"
#include "player/reports/ui/frm_dspcompressor.h"
#include "player/reports/ui/suconfirmcheckbox.h"

#include "audio/vc_plugins.h"
#include "controls/suaccessible.h"
#include "controls/valuebars.h"
#include "core/dspitems.h"
#include "core/settingbases.h"
#include "core/settingscollections.h"
#include "core/sysutils.h"
#include "player/playout/dm_player.h"
#include "testsupport/testutil.h"

#include <QCheckBox>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Runs a Python snippet with the file as sys.argv[1]; its standard output, trimmed.
std::string Python(const QString &AScript, const QString &AFile)
{
    QByteArray out;
    // EXPECT is used because ASSERT can't return from a function that yields a value; a failed
    // script then also shows up in the caller's comparison.
    EXPECT_EQ(vctest::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), AScript, AFile}, &out), 0);
    return out.trimmed().toStdString();
}

// The preset's Settings block as numbers, read the way an independent reader would.
const QString ReadBlock = QStringLiteral(R"(
import configparser, struct, sys
c = configparser.ConfigParser()
c.optionxform = str
c.read(sys.argv[1])
sec = c.sections()[0]
raw = bytes.fromhex(c[sec]['Settings'])
fmt = '<5d' if len(raw) == 40 else '<4f'
print(sec, len(raw), c[sec]['Settings'] == c[sec]['Settings'].upper(), ' '.join(repr(v) for v in struct.unpack(fmt, raw)))
)");

// Writes a preset file with the given section and a struct-packed block.
void WritePreset(const QString &AFile, const QString &ASection, const QString &AFormat, const QString &AValues)
{
    // %1 is the struct format, %2 the values as Python expressions (so float('nan') works too) and
    // %3 the section. The doubled backslashes leave the \r\n escapes for Python to interpret.
    const QString script = QStringLiteral("import struct, sys\n"
                                          "b = struct.pack('%1', %2).hex().upper()\n"
                                          "open(sys.argv[1], 'w').write('[%3]\\r\\nSettings=' + b + '\\r\\n')\n")
                               .arg(AFormat, AValues, ASection);
    Python(script, AFile);
}

// Holds one compressor item, a temporary folder for presets and a list of the message boxes
// raised. The automatic-gain record is global, so it is saved before each test and put back
// afterwards.
class DSPEffects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Preset paths are built from this folder, which is why the tests look for files under
        // Dir's Presets.
        InitPlugins(&Sys, Dir.path(), QString(), nullptr, {}, QString(), 0);
        Item.T = TDSPType::dspIntegrated;
        Item.IntDSPKind = TIntDSPKind::dspCompressor;
        OldPresenter = vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int) {
            Boxes << C + QStringLiteral(": ") + T;
            return IDOK;
        });
        KeptAutoAmp = AutoAmpParams();
    }
    void TearDown() override
    {
        // The windows point at Item, a member of the fixture, so they have to go before it does.
        CloseCompressor();
        CloseGain();
        // The window goes before the record is put back, so it can't write its own values over the
        // restored ones.
        if (TAutoAmpFrm *f = CurrentAutoAmpWindow())
            delete f;
        AutoAmpParams() = KeptAutoAmp;
        // One test switches the default locale to German; later tests must not inherit that.
        QLocale::setDefault(QLocale::c());
        vc::SetMessageBoxPresenter(OldPresenter);
        InitPlugins(nullptr, QString(), QString(), nullptr, {}, QString(), 0);
    }
    // Each call replaces the open window, so a pointer from an earlier call must not be used
    // afterwards.
    TCompressorDSPFrm *ShowComp()
    {
        ShowCompressor(&Item);
        return CurrentCompressor();
    }
    // Gain, threshold, ratio, attack, release: the same order as the entries in Params and the
    // doubles in a preset.
    static QList<float> Bars(TCompressorDSPFrm *F)
    {
        return {F->cpGain->Value(), F->cpThres->Value(), F->cpRatio->Value(), F->cpAttack->Value(),
                F->cpRelease->Value()};
    }

    QTemporaryDir Dir;
    TSystemIniBase Sys;
    TDSPItemC Item;
    QStringList Boxes;
    vc::TMessageBoxPresenter OldPresenter;
    TFXParams KeptAutoAmp;
};

} // namespace

TEST_F(DSPEffects, CompressorWritesItsFiveValuesWithADotWhateverTheLocale)
{
    // German writes a decimal comma, so a locale-dependent conversion would show up as "1,1..." in
    // Params.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TCompressorDSPFrm *f = ShowComp();
    ASSERT_NE(f, nullptr);
    // Empty Params: the defaults are shown and nothing is written.
    EXPECT_EQ(Bars(f), QList<float>({4, -16, 5, 10, 200}));
    EXPECT_TRUE(Item.Params.isEmpty());
    // Moving one bar writes all five values: the empty list gets the four untouched defaults along
    // with the new ratio.
    f->cpRatio->SetValue(1.1f);
    EXPECT_EQ(Item.Params, QStringList({"4", "-16", "1.10000002384186", "10", "200"}));
    f->cpAttack->SetValue(5000); // beyond the bar: its end
    EXPECT_EQ(Item.Params[3], QStringLiteral("1000"));
    QString spoken;
    f->cpRatio->OnGetAccessibleValue(f->cpRatio, spoken);
    // The spoken value is rounded for the listener, while Params keeps the widened single.
    EXPECT_EQ(spoken, QStringLiteral("1.1"));
    EXPECT_EQ(f->cpThres->accessibleName(), QStringLiteral("Threshold"));

    // Five values are shown as they are; unreadable ones as 0.
    Item.Params = {"-3", "junk", "2.5", "50", "300"};
    f = ShowComp();
    EXPECT_EQ(Bars(f), QList<float>({-3, 0, 2.5f, 50, 300}));
    EXPECT_EQ(Item.Params, QStringList({"-3", "junk", "2.5", "50", "300"})); // showing writes nothing
    // Any other count shows the defaults.
    Item.Params = {"1", "2"};
    f = ShowComp();
    EXPECT_EQ(Bars(f), QList<float>({4, -16, 5, 10, 200}));
    EXPECT_EQ(Item.Params, QStringList({"1", "2"}));
    // The bars already show the defaults here, so no bar changes its value; Reset must still
    // replace the two old entries with five.
    f->btReset->click();
    EXPECT_EQ(Item.Params, QStringList({"4", "-16", "5", "10", "200"}));
}

TEST_F(DSPEffects, GainWindowShowsOneValueOrZero)
{
    Item.IntDSPKind = TIntDSPKind::dspGain;
    // A single entry is shown as it is, a list of none or two gives 0, unreadable text gives 0,
    // and -45 stops at the bar's minimum of -30. In each case Params stays untouched by the
    // showing.
    const std::pair<QStringList, float> cases[] = {
        {{"6"}, 6.f}, {{}, 0.f}, {{"1", "2"}, 0.f}, {{"x"}, 0.f}, {{"-45"}, -30.f}};
    for (const auto &[params, shown] : cases) {
        Item.Params = params;
        ShowGain(&Item);
        ASSERT_NE(CurrentGain(), nullptr);
        EXPECT_FLOAT_EQ(CurrentGain()->cpGain->Value(), shown) << params.join(',').toStdString();
        EXPECT_EQ(Item.Params, params);
    }
    CurrentGain()->cpGain->SetValue(-7);
    EXPECT_EQ(Item.Params, QStringList({"-7"}));
    // One window at a time.
    TGainDSPFrm *first = CurrentGain();
    ShowGain(&Item);
    EXPECT_NE(CurrentGain(), first);
    CloseGain();
    EXPECT_EQ(CurrentGain(), nullptr);
}

TEST_F(DSPEffects, CompressorPresetsAreFiveLittleEndianDoubles)
{
    TCompressorDSPFrm *f = ShowComp();
    f->cpGain->SetValue(-2);
    f->cpRatio->SetValue(1.1f);
    // The slash and the colon are dropped from the name, so file and item both end up with "abc".
    ASSERT_TRUE(f->SavePreset(QStringLiteral("a/b:c")));
    const QString file = TCompressorDSPFrm::PresetFileName(QStringLiteral("abc"));
    EXPECT_EQ(file, Dir.filePath(QStringLiteral("Presets/Compressor/abc.cmp")));
    // Five doubles of 8 bytes make 40; True says the hex digits are upper case. The ratio shows
    // the single 1.1 after its trip through the text in Params.
    EXPECT_EQ(Python(ReadBlock, file), "Compressor 40 True -2.0 -16.0 1.10000002384186 10.0 200.0");
    EXPECT_EQ(Item.PresetName, QStringLiteral("abc"));
    // Saving also rebuilds the Load menu, which now lists the new file.
    EXPECT_EQ(f->Load1->actions().size(), 1);

    // Loading sets the bars (and so the item) and the preset name; missing bytes are 0.
    const QString other = Dir.filePath(QStringLiteral("Presets/Compressor/Loud one.cmp"));
    WritePreset(other, QStringLiteral("Compressor"), QStringLiteral("<5d"), QStringLiteral("6, -20, 8.5, 3, 700"));
    f->LoadPreset(other);
    EXPECT_EQ(Item.Params, QStringList({"6", "-20", "8.5", "3", "700"}));
    EXPECT_EQ(Item.PresetName, QStringLiteral("Loud one"));
    const QString shortOne = Dir.filePath(QStringLiteral("Presets/Compressor/short.cmp"));
    WritePreset(shortOne, QStringLiteral("Compressor"), QStringLiteral("<2d"), QStringLiteral("-5, -10"));
    f->LoadPreset(shortOne);
    // The file holds 16 of the 40 bytes, so ratio, attack and release are read as 0 and then
    // raised to 1.
    EXPECT_EQ(Bars(f), QList<float>({-5, -10, 1, 1, 1})); // zeros raised to the bars' minimums
    f->LoadPreset(Dir.filePath(QStringLiteral("Presets/Compressor/none.cmp")));
    // The missing file changes nothing, so the name from the load before it stays.
    EXPECT_EQ(Item.PresetName, QStringLiteral("short"));

    // More than five values: nothing written, and the user is told.
    Item.Params << QStringLiteral("9");
    // The count is taken from the item's Params, now six, and not from the five bars; otherwise
    // the save would silently drop the sixth value.
    EXPECT_FALSE(f->SavePreset(QStringLiteral("six")));
    EXPECT_FALSE(QFile::exists(TCompressorDSPFrm::PresetFileName(QStringLiteral("six"))));
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Error: This compressor holds 6 values"))) << Boxes[0].toStdString();
}

TEST_F(DSPEffects, AutoAmpShowsLimitedValuesAndAppliesThem)
{
    TFXParams &fx = AutoAmpParams();
    fx.AutoAmpOn = true;
    // Levels are stored as factors and shown in decibels: 0.00001 is -100 dB and is limited to
    // -15, 0.1 is exactly -20 dB, and the delay of 30 is cut to 10.
    fx.AutoAmpPreset = {0.00001f, 0.1f, 0.5f, 30.f};
    ShowAutoAmpWindow(nullptr);
    TAutoAmpFrm *f = CurrentAutoAmpWindow();
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->datarg->Value(), -15.f);
    EXPECT_FLOAT_EQ(f->daquiet->Value(), -20.f);
    EXPECT_FLOAT_EQ(f->dadelay->Value(), 10.f);
    EXPECT_TRUE(f->chOn->isChecked());
    // Showing applies what is shown.
    EXPECT_NEAR(fx.AutoAmpPreset.target_lev, std::pow(10.0, -15.0 / 20.0), 1e-6);
    EXPECT_FLOAT_EQ(fx.AutoAmpPreset.delay, 10.f);
    EXPECT_TRUE(fx.AutoAmpOn);
    f->chOn->click();
    EXPECT_FALSE(fx.AutoAmpOn);
    f->btReset->click();
    // Reset gives 0 dB, a factor of 1, for the target and -29 dB, about 0.0355, for the quiet
    // level.
    EXPECT_NEAR(fx.AutoAmpPreset.target_lev, 1.0, 1e-6);
    EXPECT_NEAR(fx.AutoAmpPreset.quiet_lev, std::pow(10.0, -29.0 / 20.0), 1e-6);
    EXPECT_NEAR(fx.AutoAmpPreset.rate, 0.1, 1e-6);
    EXPECT_NEAR(fx.AutoAmpPreset.delay, 1.0, 1e-6);
    ShowAutoAmpWindow(nullptr);
    EXPECT_EQ(CurrentAutoAmpWindow(), f); // one instance
}

TEST_F(DSPEffects, AutoAmpPresetsAreFourSinglesAndANaNIsRefused)
{
    ShowAutoAmpWindow(nullptr);
    TAutoAmpFrm *f = CurrentAutoAmpWindow();
    ASSERT_NE(f, nullptr);
    f->btReset->click();
    ASSERT_TRUE(f->SavePreset(QStringLiteral("night?")));
    const QString file = Dir.filePath(QStringLiteral("Presets/AutoAmp/night.prs"));
    ASSERT_TRUE(QFile::exists(file));
    // Four singles of 4 bytes make 16. Python widens them to doubles, hence the long digits after
    // 0.1. The question mark was dropped from the file name.
    EXPECT_EQ(Python(ReadBlock, file), "AutoAmp 16 True 1.0 0.03548133745789528 0.10000000149011612 1.0");

    const QString loud = Dir.filePath(QStringLiteral("Presets/AutoAmp/loud.prs"));
    WritePreset(loud, QStringLiteral("AutoAmp"), QStringLiteral("<4f"), QStringLiteral("0.5, 0.01, 0.2, 2.5"));
    f->LoadPreset(loud);
    // A reference to the live record, so the checks below see what LoadPreset changed.
    const TAutoAmpPreset &p = AutoAmpParams().AutoAmpPreset;
    // 20 * log10(0.5) is about -6.02; the tolerance leaves room for the bar's rounding.
    EXPECT_NEAR(f->datarg->Value(), -6.0, 0.05);
    EXPECT_NEAR(p.quiet_lev, 0.01, 1e-4);
    EXPECT_FLOAT_EQ(p.rate, 0.2f);
    EXPECT_FLOAT_EQ(p.delay, 2.5f);

    // This one is a copy, since p itself would follow any change made by the load.
    const TAutoAmpPreset before = p;
    const QString bad = Dir.filePath(QStringLiteral("Presets/AutoAmp/bad.prs"));
    WritePreset(bad, QStringLiteral("AutoAmp"), QStringLiteral("<4f"), QStringLiteral("float('nan'), 0.1, 0.1, 1"));
    f->LoadPreset(bad);
    EXPECT_EQ(p.target_lev, before.target_lev);
    // Only the first value in the file is NaN, yet the readable 0.1 for the quiet level isn't
    // taken either: the preset is refused as a whole.
    EXPECT_EQ(p.quiet_lev, before.quiet_lev);
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].contains(QStringLiteral("not a number"))) << Boxes[0].toStdString();
}

TEST(ConfirmCheckBox, AskedBeforeEveryUserToggle)
{
    TSuConfirmCheckBox box(QStringLiteral("Global"));
    box.click(); // no handler: changes
    EXPECT_TRUE(box.isChecked());
    bool allow = false;
    int asked = 0;
    box.OnBeforeChange = [&](QObject *ASender, bool &AAllow) {
        EXPECT_EQ(ASender, &box);
        // The question starts with true each time, even after an earlier refusal.
        EXPECT_TRUE(AAllow);
        ++asked;
        AAllow = allow;
    };
    box.click();
    EXPECT_TRUE(box.isChecked());
    allow = true;
    box.click();
    EXPECT_FALSE(box.isChecked());
    box.setChecked(true); // code is not asked
    // The refused and the allowed click count; the click before the handler was set and the
    // setChecked call don't.
    EXPECT_EQ(asked, 2);
}
