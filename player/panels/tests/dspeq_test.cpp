// The equalizer window and the bands dialog: captions, the item's gains through the
// sliders, the running effect, ".eqp" presets read back byte by byte, and what a screen
// reader hears.
#include "player/panels/frm_dspeq.h"

#include "audio/vc_dspmanager.h"
#include "audio/vc_plugins.h"
#include "controls/suaccessible.h"
#include "core/dspitems.h"
#include "core/settingbases.h"
#include "core/sysutils.h"
#include "platform/audiolib/audiolib.h"
#include "testsupport/testutil.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Gives each test an equalizer item, a layout of ten bands with a range of 6, and a temporary
// folder for the plugin setup. Message boxes are answered with OK and recorded in Boxes as
// "caption: text", so a test can check them without blocking.
class Equalizer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Bands.BandsNum = 10;
        Bands.EQRange = 6;
        InitPlugins(&Bands, Dir.path(), Dir.filePath(QStringLiteral("plugins")), nullptr, {}, QString(), 0);
        Item.T = TDSPType::dspIntegrated;
        Item.IntDSPKind = TIntDSPKind::dspEqualizer;
        // The lambda captures this fixture, so the former presenter is kept and must be put back
        // before the fixture goes away.
        OldPresenter = vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int) {
            Boxes << C + QStringLiteral(": ") + T;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The window goes first because it works on Item and Bands, which belong to the fixture.
        // The last call then replaces the pointer to Bands with null before Bands is destroyed.
        CloseEqualizer();
        vc::SetMessageBoxPresenter(OldPresenter);
        InitPlugins(nullptr, QString(), QString(), nullptr, {}, QString(), 0);
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A null result
    // therefore reaches the caller, and each test that uses the window checks it again before
    // going on.
    TEqDSPFrm *Show()
    {
        ShowEqualizer(&Item);
        TEqDSPFrm *f = CurrentEqualizer();
        EXPECT_NE(f, nullptr);
        return f;
    }
    static QString Spoken(QWidget *AWidget, QAccessible::Text AText)
    {
        QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(AWidget);
        // The marker tells a widget without an accessible interface from one that merely reports
        // an empty text.
        return acc ? acc->text(AText) : QStringLiteral("<none>");
    }

    QTemporaryDir Dir;
    TSystemIniBase Bands;
    TDSPItemC Item;
    QStringList Boxes;
    vc::TMessageBoxPresenter OldPresenter;
};

} // namespace

TEST(EqualizerUnit, BandCaptions)
{
    // Thousands are cut, not rounded: 1500 gives "1K", and 999 is the last value here shown in
    // full.
    const std::pair<int, const char *> cases[] = {{31, "31"},     {999, "999"}, {1000, "1K"},
                                                  {1500, "1K"},   {16000, "16K"}, {18000, "18K"}};
    for (auto [f, s] : cases)
        EXPECT_EQ(EqBandCaption(f), QLatin1String(s)) << f;
}

TEST_F(Equalizer, TheItemsGainsShowOnTheSlidersAndTheFirstChangeWritesEveryBand)
{
    // Three gains for ten bands, one of them not a number: "x" and the seven missing entries must
    // all show as 0.
    Item.Params = {QStringLiteral("3"), QStringLiteral("-2"), QStringLiteral("x")};
    TEqDSPFrm *f = Show();
    ASSERT_NE(f, nullptr);
    // All EqMaxBands sliders exist whatever the layout. BandsNum decides only which are visible,
    // while the range of -6 to 6 is set on the hidden ones too.
    for (int i = 0; i < EqMaxBands; ++i) {
        EXPECT_EQ(f->TrackBar[size_t(i)]->isVisible(), i < 10) << i;
        EXPECT_EQ(f->l_eq[size_t(i)]->isVisible(), i < 10) << i;
        EXPECT_EQ(f->TrackBar[size_t(i)]->Min(), -6);
        EXPECT_EQ(f->TrackBar[size_t(i)]->Max(), 6);
    }
    EXPECT_EQ(f->l_eq[0]->text(), "31");
    EXPECT_EQ(f->l_eq[5]->text(), "1K");
    EXPECT_EQ(f->leq[0]->text(), "+3");
    EXPECT_EQ(f->leq[1]->text(), "-2");
    EXPECT_EQ(f->leq[2]->text(), "0");
    EXPECT_EQ(Item.Params.size(), 3); // showing writes nothing

    // what a screen reader hears: "<label> hertz" and the gain as the band shows it, also
    // as the number a reader reads from the value interface (+3 was reported as -3)
    EXPECT_EQ(Spoken(f->TrackBar[0], QAccessible::Name), "31 hertz");
    EXPECT_EQ(Spoken(f->TrackBar[5], QAccessible::Name), "1K hertz");
    EXPECT_EQ(Spoken(f->TrackBar[0], QAccessible::Value), "+3");
    EXPECT_EQ(Spoken(f->TrackBar[1], QAccessible::Value), "-2");
    // The slider's position is the gain with its sign turned round, so a gain of +3 sits at
    // position -3. The value interface has to turn it back, or a reader would hear the wrong sign.
    QAccessibleValueInterface *v = QAccessible::queryAccessibleInterface(f->TrackBar[0])->valueInterface();
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->currentValue().toDouble(), 3);
    EXPECT_DOUBLE_EQ(v->minimumValue().toDouble(), -6);
    EXPECT_DOUBLE_EQ(v->maximumValue().toDouble(), 6);

    // Position -5 means a gain of +5. This one change writes the whole layout: "x" becomes "0" and
    // the list grows from three entries to ten.
    f->TrackBar[4]->SetPosition(-5);
    EXPECT_EQ(Item.Params, QStringList({"3", "-2", "0", "0", "5", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(f->leq[4]->text(), "+5");
    EXPECT_EQ(Spoken(f->TrackBar[4], QAccessible::Value), "+5");

    f->Reset();
    EXPECT_EQ(Item.Params, QStringList(10, QStringLiteral("0")));
}

TEST_F(Equalizer, ChangesReachTheRunningEffect)
{
    // Device 0 is the BASS "no sound" device, and the stream is a decoding channel, so the test
    // needs no sound card and plays nothing.
    BASS_Init(0, 48000, 0, 0, nullptr);
    BASS_SetDevice(0);
    const HSTREAM chan = BASS_StreamCreate(48000, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_DUMMY, nullptr);
    ASSERT_NE(chan, 0u);
    Item.Params = QStringList(10, QStringLiteral("0"));
    Item.IntDsp = TIntegratedDSP::Create(&Item, chan);
    ASSERT_TRUE(Item.IntDsp);
    Item.IntDsp->SetDSP(true);
    ASSERT_NE(Item.IntDsp->Handle(), 0u);
    TEqDSPFrm *f = Show();
    ASSERT_NE(f, nullptr);
    f->TrackBar[3]->SetPosition(4); // -4 dB
    // lBand is an input: it selects the band whose values BASS_FXGetParameters fills in, so it
    // must be set before the call. Band 3 belongs to TrackBar[3].
    BASS_BFX_PEAKEQ p{};
    p.lBand = 3;
    ASSERT_TRUE(BASS_FXGetParameters(Item.IntDsp->Handle(), &p));
    EXPECT_FLOAT_EQ(p.fGain, -4.0f);
    // Taken down from the outside in: the window that drives the effect, then the effect, then the
    // stream it was created on.
    CloseEqualizer();
    Item.IntDsp.reset();
    BASS_StreamFree(chan);
}

TEST_F(Equalizer, PresetsHoldFortyEightBytesAndComeBack)
{
    Item.Params = {"1", "-2", "3", "4", "5", "6", "-6", "0", "2", "1"};
    TEqDSPFrm *f = Show();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->SavePreset(QStringLiteral("Talk/Show")));
    // The slash is dropped from the name, and the item and the file both use the shortened form.
    EXPECT_EQ(Item.PresetName, "TalkShow");
    const QString file = GetEqualizerPresetsFolder() + QStringLiteral("TalkShow.eqp");
    ASSERT_TRUE(QFile::exists(file));
    // read back with an independent reader
    QSettings ini(file, QSettings::IniFormat);
    const QString hex = ini.value(QStringLiteral("Equalizer/Settings")).toString();
    // Twelve 32-bit values make 48 bytes, and two hex digits for each byte make 96 characters.
    ASSERT_EQ(hex.size(), 96);
    EXPECT_EQ(hex, hex.toUpper());
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    ASSERT_EQ(bytes.size(), 48);
    // The ten gains come first, and the two unused places are filled with zeros.
    const int want[12] = {1, -2, 3, 4, 5, 6, -6, 0, 2, 1, 0, 0};
    for (int i = 0; i < 12; ++i) {
        const auto *b = reinterpret_cast<const uint8_t *>(bytes.constData()) + i * 4;
        // Puts the number together from its lowest byte up, so the check does not depend on the
        // machine's byte order. A gain of -2 is stored as FE FF FF FF, which gives 0xFFFFFFFE and,
        // as a signed value, -2 again.
        const int32_t v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        EXPECT_EQ(v, want[i]) << i;
    }
    EXPECT_EQ(f->Load1->actions().size(), 1);

    // loading into a six-band layout sets the first six sliders only
    f->Reset();
    // Cleared so that the name checked below can only have come from LoadPreset.
    Item.PresetName.clear();
    Bands.BandsNum = 6;
    f->LayoutBands();
    f->TrackBar[0]->SetPosition(0); // writes the six bands
    f->LoadPreset(file);
    // The preset still holds ten gains, but the last four (-6, 0, 2, 1) have no band in this
    // layout and are not written to the item.
    EXPECT_EQ(Item.Params, QStringList({"1", "-2", "3", "4", "5", "6"}));
    EXPECT_EQ(Item.PresetName, "TalkShow");
    EXPECT_FALSE(f->TrackBar[6]->isVisible());

    // a preset that is not there changes nothing
    f->LoadPreset(Dir.filePath(QStringLiteral("missing.eqp")));
    EXPECT_EQ(Item.Params, QStringList({"1", "-2", "3", "4", "5", "6"}));
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
}

TEST_F(Equalizer, SavingMoreThanTwelveValuesSaysSoAndWritesNothing)
{
    // Thirteen is one more than a preset has room for. The stored values are what counts, not the
    // ten bands on screen, so saving is refused although the layout itself would fit.
    Item.Params = QStringList(13, QStringLiteral("1"));
    Item.PresetName = QStringLiteral("Old");
    TEqDSPFrm *f = Show();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->SavePreset(QStringLiteral("Big")));
    EXPECT_FALSE(QFile::exists(GetEqualizerPresetsFolder() + QStringLiteral("Big.eqp")));
    EXPECT_EQ(Item.PresetName, "Old");
    ASSERT_EQ(Boxes.size(), 1);
    // "Error" is the box's caption; the fixture's presenter adds the colon and space.
    EXPECT_TRUE(Boxes[0].startsWith(QLatin1String("Error: "))) << Boxes[0].toStdString();
    EXPECT_TRUE(Boxes[0].contains(QLatin1String("13"))) << Boxes[0].toStdString();
}

TEST_F(Equalizer, NoBandsMeansNothingToShowOrChange)
{
    Bands.BandsNum = 0;
    Item.Params = {QStringLiteral("4")};
    TEqDSPFrm *f = Show();
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < EqMaxBands; ++i)
        EXPECT_FALSE(f->TrackBar[size_t(i)]->isVisible());
    f->Reset();
    // With no bands, even Reset leaves the stored gain alone instead of emptying the list or
    // writing a zero.
    EXPECT_EQ(Item.Params, QStringList({"4"}));
}

TEST_F(Equalizer, UpdateShowsAnotherItemOnlyWhileOpenAndOneWindowAtATime)
{
    TDSPItemC other;
    other.Params = {QStringLiteral("-3")};
    UpdateEqualizer(&other); // not open: nothing
    EXPECT_EQ(CurrentEqualizer(), nullptr);
    TEqDSPFrm *f = Show();
    ASSERT_NE(f, nullptr);
    UpdateEqualizer(&other);
    EXPECT_EQ(f->Item(), &other);
    EXPECT_EQ(f->leq[0]->text(), "-3");
    // A QPointer turns null once its object is deleted, so it can be watched safely after the
    // window is replaced. The old window may go only when events are processed, hence the wait of
    // up to two seconds.
    QPointer<TEqDSPFrm> first(f);
    TEqDSPFrm *g = Show();
    EXPECT_NE(g, f);
    EXPECT_TRUE(vctest::waitUntil([&] { return first.isNull(); }, 2000));
    // Closed here, while the local item that was shown earlier still exists.
    CloseEqualizer();
    EXPECT_EQ(CurrentEqualizer(), nullptr);
}

TEST_F(Equalizer, TheBandsDialogWritesTheLayout)
{
    Bands.BandsNum = 4;
    TDSPEqBandsFrm d(&Bands);
    EXPECT_EQ(d.uBandsNum->value(), 4);
    EXPECT_EQ(d.uBand[0]->value(), 31);
    EXPECT_EQ(d.uBand[11]->value(), 20000);
    EXPECT_DOUBLE_EQ(d.uBandwidth->value(), 2.5);
    EXPECT_EQ(d.uRange->value(), 6);
    // With four bands, indexes 0 to 3 can be edited and index 4 is the first one disabled. Raising
    // the count to 12 must enable the rest at once, before the dialog is accepted.
    EXPECT_TRUE(d.uBand[3]->isEnabled());
    EXPECT_FALSE(d.uBand[4]->isEnabled());
    d.uBandsNum->setValue(12);
    EXPECT_TRUE(d.uBand[11]->isEnabled());
    d.uBand[10]->setValue(999);
    d.uBandwidth->setValue(1.2);
    d.uRange->setValue(20);
    d.accept();
    EXPECT_EQ(Bands.BandsNum, 12);
    EXPECT_EQ(Bands.EQBands->Items(10)->CenterFreq, 999);
    // Compared as a float because the spin box works in double, and 1.2 has no exact value in
    // either type.
    EXPECT_FLOAT_EQ(Bands.Bandwidth, 1.2f);
    EXPECT_EQ(Bands.EQRange, 20);

    // the window follows the new layout
    TEqDSPFrm *f = Show();
    ASSERT_NE(f, nullptr);
    // The new centre of 999 stays below the point where captions change to "K", so it is shown in
    // full.
    EXPECT_EQ(f->l_eq[10]->text(), "999");
    EXPECT_TRUE(f->TrackBar[11]->isVisible());
    EXPECT_EQ(f->TrackBar[0]->Max(), 20);
}
