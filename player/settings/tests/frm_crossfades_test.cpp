// The crossfade dialog on a real profile: thresholds shown in dB and stored as amplitudes,
// each file-type control writing its own field at once, music values on close only, the
// options-dialog buttons, and the profile saved through the store and read back by Python.
#include "player/settings/frm_crossfades.h"
#include "player/settings/tests/settings_testutil.h"

#include "controls/suaccessible.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMetaProperty>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using settingstest::PropertyTexts;
auto Fields(const QObject *A) { return PropertyTexts(A); }

QStringList ChangedFields(const std::map<QString, QString> &ABefore, const std::map<QString, QString> &AAfter)
{
    QStringList r;
    for (const auto &[k, v] : AAfter)
        if (ABefore.at(k) != v)
            r << k;
    return r;
}

void Pump()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The items of a collection the store wrote ("Key = <", "item" ... "end"), read by Python:
// one map of key -> value text per item (keys left at their default are not written).
std::vector<std::map<QString, QString>> SavedItems(const QString &APath, const QString &AKey)
{
    const QString script = QStringLiteral(
        "import re,sys\n"
        "lines=open(sys.argv[1],encoding='utf-8').read().split('\\n')\n"
        "i=lines.index('  '+sys.argv[2]+' = <')+1\n"
        "while i < len(lines):\n"
        "  t=lines[i].strip()\n"
        "  if t=='item': print('--item')\n"
        "  else:\n"
        "    m=re.match(r'^(\\w+) = (.*)$',t)\n"
        "    if m: print(m.group(1)+'\\t'+m.group(2))\n"
        "  if t.endswith('end>'): break\n"
        "  i+=1\n");
    QByteArray out;
    std::vector<std::map<QString, QString>> r;
    if (vctest::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, APath, AKey}, &out) != 0)
        return r;
    for (const QString &l : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (l == QLatin1String("--item")) {
            r.emplace_back();
            continue;
        }
        const qsizetype t = l.indexOf(QLatin1Char('\t'));
        if (!r.empty())
            r.back()[l.left(t)] = l.mid(t + 1);
    }
    return r;
}

class Crossfades : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_GE(Prof.FileTypes->Count(), 4);
    }
    void TearDown() override
    {
        if (TCrossfadeFrm *f = CrossfadeFrm())
            delete f;
    }
    TCrossfadeFrm *Open()
    {
        vc::TCrossfadeHooks h;
        h.OpenSettings = [this](int ACat, int ASub) {
            Opened << QStringLiteral("%1/%2").arg(ACat).arg(ASub);
            if (OnSettings)
                OnSettings();
        };
        h.ProfileChanged = [this] { ++ProfileChanges; };
        ShowCrossfadesDialog(nullptr, &Prof, h);
        TCrossfadeFrm *f = CrossfadeFrm();
        EXPECT_TRUE(f && f->isVisible());
        return f;
    }
    TPlFileType *Type(int AIndex) { return Prof.FileTypes->Items(AIndex); }
    QTemporaryDir Dir;
    TProfileStd Prof;
    QStringList Opened;
    std::function<void()> OnSettings;
    int ProfileChanges = 0;
};

} // namespace

// Shown in dB from the amplitude held within 0.0001..1000 (that limited value kept in the
// rule); a box value stored as 10^(dB/20); the boxes stop at -80 and +60 dB.
TEST_F(Crossfades, ThresholdsAreShownInDbAndStoredAsAmplitudes)
{
    struct Case
    {
        double Stored;
        double ShownDb;
        double Kept;
    } cases[] = {{0.00001, -80.0, 0.0001}, {0.1, -20.0, 0.1}, {1.0, 0.0, 1.0}, {5000.0, 60.0, 1000.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Stored);
        Type(1)->MixPointThreshold = c.Stored;
        Type(2)->MixPointThreshold = c.Stored;
        TCrossfadeFrm *f = Open();
        ASSERT_TRUE(f);
        EXPECT_NEAR(f->uMixThreshold->Value(), c.ShownDb, 1e-9);
        EXPECT_NEAR(f->uFTMixThreshold->Value(), c.ShownDb, 1e-9);
        EXPECT_NEAR(Type(1)->MixPointThreshold, c.Kept, 1e-12);
        EXPECT_NEAR(Type(2)->MixPointThreshold, c.Kept, 1e-12);
        f->close();
        Pump();
    }
    struct Typed
    {
        double Db;
        double Stored;
    } typed[] = {{-80.0, 0.0001}, {-14.0, std::pow(10.0, -14.0 / 20.0)}, {60.0, 1000.0}, {100.0, 1000.0}, {-90.0, 0.0001}};
    for (const Typed &t : typed) {
        SCOPED_TRACE(t.Db);
        TCrossfadeFrm *f = Open();
        ASSERT_TRUE(f);
        f->cbjinmix->setChecked(true);
        f->chFTDetectMix->setChecked(true);
        f->uFTMixThreshold->SetValue(t.Db);
        EXPECT_NEAR(Type(2)->MixPointThreshold, t.Stored, 1e-9);
        f->uMixThreshold->SetValue(t.Db);
        f->close();
        Pump();
        EXPECT_NEAR(Type(1)->MixPointThreshold, t.Stored, 1e-9);
    }
}

// Each file-type control writes exactly its own field of the selected rule, at once.
TEST_F(Crossfades, EachFileTypeControlWritesItsOwnField)
{
    TCrossfadeFrm *f = Open();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->cbFileType->currentIndex(), 0);
    struct Case
    {
        const char *Field;
        std::function<void()> Change;
    } cases[] = {
        {"IsMix", [&] { f->cbjinmix->toggle(); }},
        {"IsFadeOut", [&] { f->cbjinfade->toggle(); }},
        {"Mix", [&] { f->jinmix->SetValue(f->jinmix->Value() + 1.5); }},
        {"FadeOut", [&] { f->jinfade->SetValue(f->jinfade->Value() + 2.5); }},
        {"DoNotMix", [&] { f->chFileTypeOverrideMix->toggle(); }},
        {"IsFadeIn", [&] { f->cbjinfadein->toggle(); }},
        {"FadeIn", [&] { f->jinfadein->SetValue(f->jinfadein->Value() + 0.7); }},
        {"OverrideMix", [&] { f->flOverrideMix->SetValue(3.2); }},
        {"MixPointDetect", [&] { f->chFTDetectMix->toggle(); }},
        {"MixPointThreshold", [&] { f->uFTMixThreshold->SetValue(-6.0); }},
        {"StartFadeoutOnMix", [&] { f->chFTFadeOutOnMix->toggle(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Field);
        const auto others = Fields(Type(1)), before = Fields(Type(2)), next = Fields(Type(3));
        c.Change();
        EXPECT_EQ(ChangedFields(before, Fields(Type(2))), QStringList{QLatin1String(c.Field)});
        EXPECT_TRUE(ChangedFields(others, Fields(Type(1))).isEmpty());
        EXPECT_TRUE(ChangedFields(next, Fields(Type(3))).isEmpty());
    }
    EXPECT_FLOAT_EQ(Type(2)->OverrideMix, 3.2f);
    EXPECT_NEAR(Type(2)->MixPointThreshold, std::pow(10.0, -6.0 / 20.0), 1e-9);
}

// Showing another type fills the controls from it without writing the old values into it.
TEST_F(Crossfades, SwitchingTypesWritesNothing)
{
    Type(2)->IsMix = true;
    Type(2)->Mix = 4.0f;
    Type(3)->IsMix = false;
    Type(3)->Mix = 0.5f;
    Type(3)->MixPointThreshold = 0.5;
    TCrossfadeFrm *f = Open();
    ASSERT_TRUE(f);
    f->jinmix->SetValue(7.0);
    const auto before = Fields(Type(3));
    f->cbFileType->setCurrentIndex(1);
    EXPECT_TRUE(ChangedFields(before, Fields(Type(3))).isEmpty());
    EXPECT_FALSE(f->cbjinmix->isChecked());
    EXPECT_DOUBLE_EQ(f->jinmix->Value(), 0.5);
    EXPECT_FLOAT_EQ(Type(2)->Mix, 7.0f);
    f->cbFileType->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(f->jinmix->Value(), 7.0);
}

// The music group reaches rule 1 only when the dialog closes (OK, Esc or the close box), and
// the close asks the main window for the profile's automatic save once.
TEST_F(Crossfades, MusicIsWrittenOnCloseOnly)
{
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        Type(1)->IsMix = false;
        Type(1)->Mix = 1.0f;
        Type(1)->FadeIn = 0.0f;
        ProfileChanges = 0;
        TCrossfadeFrm *f = Open();
        ASSERT_TRUE(f);
        f->cbmusmix->setChecked(true);
        f->musmix->SetValue(2.5);
        f->cbmusfadein->setChecked(true);
        f->musin->SetValue(0.8);
        f->chDetectMix->setChecked(true);
        f->uMixThreshold->SetValue(-20.0);
        EXPECT_FALSE(Type(1)->IsMix);
        EXPECT_FLOAT_EQ(Type(1)->Mix, 1.0f);
        EXPECT_EQ(ProfileChanges, 0);
        if (way == 0)
            f->Button2->click();
        else if (way == 1)
            QTest::keyClick(f, Qt::Key_Escape);
        else
            f->close();
        EXPECT_EQ(CrossfadeFrm(), nullptr);
        Pump();
        EXPECT_TRUE(Type(1)->IsMix);
        EXPECT_FLOAT_EQ(Type(1)->Mix, 2.5f);
        EXPECT_TRUE(Type(1)->IsFadeIn);
        EXPECT_FLOAT_EQ(Type(1)->FadeIn, 0.8f);
        EXPECT_TRUE(Type(1)->MixPointDetect);
        EXPECT_NEAR(Type(1)->MixPointThreshold, 0.1, 1e-9);
        EXPECT_EQ(ProfileChanges, 1);
    }
    // What the dialog stored is what the profile file holds.
    const QString path = Dir.filePath(QStringLiteral("x.prf"));
    ASSERT_TRUE(Prof.Save(path, false));
    const auto items = SavedItems(path, QStringLiteral("FileTypes"));
    ASSERT_EQ(int(items.size()), Prof.FileTypes->Count());
    EXPECT_EQ(items[1].at(QStringLiteral("IsMix")), QStringLiteral("True"));
    EXPECT_DOUBLE_EQ(items[1].at(QStringLiteral("Mix")).toDouble(), 2.5);
    EXPECT_NEAR(items[1].at(QStringLiteral("FadeIn")).toDouble(), 0.8, 1e-6);
    EXPECT_NEAR(items[1].at(QStringLiteral("MixPointThreshold")).toDouble(), 0.1, 1e-9);
}

// One dialog at a time: a second call raises the open one.
TEST_F(Crossfades, ThereIsOneDialog)
{
    TCrossfadeFrm *f = Open();
    TCrossfadeFrm *g = Open();
    EXPECT_EQ(f, g);
    EXPECT_EQ(CrossfadeFrm(), f);
    EXPECT_FALSE(f->isModal());
}

// "Mix" off disables "Trigger mix at" and its dB box even with the trigger on; the seconds
// boxes follow their check boxes; the override box its switch.
TEST_F(Crossfades, EnabledStatesFollowTheSwitches)
{
    TCrossfadeFrm *f = Open();
    ASSERT_TRUE(f);
    for (auto [mix, detect, music] : {std::tuple{QPointer(f->cbjinmix), QPointer(f->chFTDetectMix), false},
                                      std::tuple{QPointer(f->cbmusmix), QPointer(f->chDetectMix), true}}) {
        SCOPED_TRACE(music);
        TSuNumberBox *db = music ? f->uMixThreshold : f->uFTMixThreshold;
        QLabel *dbLabel = music ? f->lbMixDb : f->lb904;
        TSuNumberBox *secs = music ? f->musmix : f->jinmix;
        mix->setChecked(true);
        detect->setChecked(true);
        EXPECT_TRUE(detect->isEnabled());
        EXPECT_TRUE(db->isEnabled() && dbLabel->isEnabled() && secs->isEnabled());
        mix->setChecked(false);
        EXPECT_TRUE(detect->isChecked());
        EXPECT_FALSE(detect->isEnabled());
        EXPECT_FALSE(db->isEnabled() || dbLabel->isEnabled() || secs->isEnabled());
    }
    f->cbjinfade->setChecked(false);
    EXPECT_FALSE(f->chFTFadeOutOnMix->isEnabled());
    EXPECT_FALSE(f->jinfade->isEnabled());
    f->cbjinfade->setChecked(true);
    EXPECT_TRUE(f->chFTFadeOutOnMix->isEnabled());
    f->chFileTypeOverrideMix->setChecked(false);
    EXPECT_FALSE(f->flOverrideMix->isEnabled() || f->lb0563->isEnabled());
    f->chFileTypeOverrideMix->setChecked(true);
    EXPECT_TRUE(f->flOverrideMix->isEnabled() && f->lb0563->isEnabled());
}

// A profile without user file types shows an empty list, and the file-type controls then
// write nothing.
TEST_F(Crossfades, NoUserFileTypesWritesNothing)
{
    while (Prof.FileTypes->Count() > 2)
        Prof.FileTypes->Delete(2);
    const auto music = Fields(Type(1)), reserve = Fields(Type(0));
    TCrossfadeFrm *f = Open();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->cbFileType->count(), 0);
    f->cbjinmix->toggle();
    f->jinmix->SetValue(9.0);
    f->uFTMixThreshold->SetValue(-3.0);
    EXPECT_TRUE(ChangedFields(music, Fields(Type(1))).isEmpty());
    EXPECT_TRUE(ChangedFields(reserve, Fields(Type(0))).isEmpty());
}

// The list names the user types in their colours; "File types..." opens the options
// dialog at the File Types row and refills the list afterwards; "Fading settings..." opens
// it at the fading page.
TEST_F(Crossfades, ListColoursAndTheOptionsButtons)
{
    Type(2)->BackColor = clNone;
    Type(2)->Color = 0x0000FF; // red in the stored byte order
    Type(3)->BackColor = 0x00FF00;
    Type(3)->Color = clNone;
    Prof.PlaylistBg = 0xFFFFFF;
    TCrossfadeFrm *f = Open();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->cbFileType->count(), Prof.FileTypes->Count() - 2);
    EXPECT_EQ(f->cbFileType->itemText(0), Type(2)->Name);
    EXPECT_EQ(f->cbFileType->itemData(0, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
    EXPECT_EQ(f->cbFileType->itemData(0, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_EQ(f->cbFileType->itemData(1, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::green));
    EXPECT_EQ(f->cbFileType->itemData(1, Qt::ForegroundRole).value<QBrush>().color(),
              vc::TColorToQColor(Prof.MainFont->Color));

    f->btEditSettings->click();
    EXPECT_EQ(Opened, QStringList{QStringLiteral("2/1")});
    f->cbFileType->setCurrentIndex(1);
    OnSettings = [this] {
        TPlFileType *t = Prof.FileTypes->Insert(2);
        t->Name = QStringLiteral("Promo");
        t->Mix = 5.5f;
    };
    f->btnEditTypes->click();
    EXPECT_EQ(Opened.last(), QStringLiteral("1/-1"));
    EXPECT_EQ(f->cbFileType->currentIndex(), 0);
    EXPECT_EQ(f->cbFileType->currentText(), QStringLiteral("Promo"));
    EXPECT_EQ(f->cbFileType->count(), Prof.FileTypes->Count() - 2);
    EXPECT_DOUBLE_EQ(f->jinmix->Value(), 5.5);
}

// Captions shared by both groups come from the music group; every input is named and
// reached by Tab.
TEST_F(Crossfades, CaptionsNamesAndKeyboard)
{
    TCrossfadeFrm *f = Open();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GroupBox7->title(), QStringLiteral("File types"));
    EXPECT_EQ(f->cbjinfadein->text(), f->cbmusfadein->text());
    EXPECT_EQ(f->lb0563->text(), f->Label25->text());
    EXPECT_EQ(f->jinmix->accessibleName(), QStringLiteral("Mix"));
    EXPECT_EQ(f->uFTMixThreshold->accessibleName(), QStringLiteral("Trigger mix at"));
    EXPECT_EQ(f->flOverrideMix->accessibleName(), QStringLiteral("Override mix with the previous track"));
    for (QCheckBox *c : {f->cbjinmix, f->chFTDetectMix, f->cbjinfade, f->cbjinfadein, f->chFileTypeOverrideMix,
                         f->cbmusmix, f->chDetectMix, f->cbmusfade, f->cbmusfadein})
        c->setChecked(true);
    EXPECT_EQ(settingstest::KeyboardFaults(f), QStringList());
}
