// The generator's files: presets and the common settings written whole, with their
// backups, and read back; failures told in a box.
#include "core/datafolder.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "generator/gen_store.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class GenStore : public ::testing::Test
{
protected:
    QTemporaryDir data;
    QStringList boxes;
    vc::TMessageBoxPresenter old;
    void SetUp() override
    {
        vc::SetupDataFolder(data.path(), {});
        vc::InitGenSettings();
        old = vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int) {
            boxes << C + ": " + T;
            return 1;
        });
    }
    void TearDown() override
    {
        vc::SetMessageBoxPresenter(old);
        vc::DoneGenSettings();
    }
};
} // namespace

TEST_F(GenStore, PresetRoundTripAndUnwritableFile)
{
    TGenSettings p;
    p.UseLen = true;
    p.Len = 90;
    auto *c = p.GetCategories()->Add();
    c->CategoryID = "{x}";
    c->Name = "Hits";
    ASSERT_TRUE(SaveGenPreset("Morning", &p));
    const QString fn = GetGenPresetFileName("Morning");
    EXPECT_TRUE(fn.endsWith("Presets/ListsmithPro/Morning.genprs"));
    const QByteArray text = vctest::readFile(fn);
    EXPECT_TRUE(text.contains("Len = 90")) << text.constData();
    TGenSettings back;
    ASSERT_TRUE(LoadGenPreset("Morning", &back));
    EXPECT_TRUE(back.UseLen);
    ASSERT_EQ(back.GetCategories()->Count(), 1);
    EXPECT_EQ(back.GetCategories()->Items(0)->Name, "Hits");

    EXPECT_THROW(SaveGenPreset("../out", &p), EInvalidPresetName);

    // a folder where the file should be: the box, and false
    QDir().mkpath(GetGenPresetFileName("Blocked"));
    EXPECT_FALSE(SaveGenPreset("Blocked", &p));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Error: Unable to save/update preset! ")) << boxes[0].toStdString();
}

TEST_F(GenStore, CommonSettingsAndGlobalCategoriesWithBackups)
{
    ComGenSettings()->ArtistSeparator = QStringList{" feat. ", " & "};
    GlobalCategories()->GetCategories()->Add()->Name = "Jingles";
    ASSERT_TRUE(SaveComGenSettings());
    for (const QString &f : {GetComGenSettingsFileName(), GetGlobalCategoriesFileName()}) {
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
        EXPECT_EQ(vctest::readFile(f + ".bak"), vctest::readFile(f)) << f.toStdString();
    }
    EXPECT_TRUE(vctest::readFile(GetGlobalCategoriesFileName()).contains("Jingles"));
    EXPECT_TRUE(boxes.isEmpty());

    // one file that cannot be written: told, and the other one still written
    QFile::remove(GetComGenSettingsFileName());
    QDir().mkpath(GetComGenSettingsFileName());
    GlobalCategories()->GetCategories()->Add()->Name = "Beds";
    EXPECT_FALSE(SaveComGenSettings());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "Error: Unable to save settings: " + GetComGenSettingsFileName());
    EXPECT_TRUE(vctest::readFile(GetGlobalCategoriesFileName()).contains("Beds"));
}

// The common settings and the global categories go through the settings load protocol: a
// damaged file is told, its good backup loaded and the damaged one kept; with no good copy
// nothing is saved over either file.
TEST_F(GenStore, DamagedCommonSettingsAndCategoriesAreToldAndNeverSavedOver)
{
    GlobalCategories()->GetCategories()->Add()->Name = "Jingles";
    ComGenSettings()->ArtistSeparator = QStringList{" feat. "};
    ASSERT_TRUE(SaveComGenSettings());
    const QByteArray goodCats = vctest::readFile(GetGlobalCategoriesFileName());
    const QByteArray goodCom = vctest::readFile(GetComGenSettingsFileName());
    ASSERT_TRUE(goodCats.contains("Jingles"));
    const struct
    {
        const char *Name;
        bool Cats;     // which file is damaged
        bool KeepBak;  // its good backup stays
        QByteArray Damage;
        const char *Told;
    } cases[] = {
        {"categories cut short, good backup", true, true, goodCats.left(goodCats.size() / 2),
         "loaded from its backup copy"},
        {"categories of random bytes, no backup", true, false, QByteArray("\x8f\x01\xff\x00garbage", 11),
         "will not be overwritten"},
        {"common settings cut short, no backup", false, false, goodCom.left(20), "will not be overwritten"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        vc::DoneGenSettings();
        const QString file = c.Cats ? GetGlobalCategoriesFileName() : GetComGenSettingsFileName();
        const QByteArray good = c.Cats ? goodCats : goodCom;
        ASSERT_TRUE(vctest::writeFile(GetGlobalCategoriesFileName(), goodCats));
        ASSERT_TRUE(vctest::writeFile(GetComGenSettingsFileName(), goodCom));
        ASSERT_TRUE(vctest::writeFile(file + ".bak", good));
        QFile::remove(file + ".damaged");
        if (!c.KeepBak)
            QFile::remove(file + ".bak");
        ASSERT_TRUE(vctest::writeFile(file, c.Damage));
        boxes.clear();
        vc::InitGenSettings();
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        EXPECT_TRUE(boxes[0].contains(file)) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(QLatin1String(c.Told))) << boxes[0].toStdString();
        if (c.KeepBak) {
            // The good copy is in place and loaded; the damaged one kept beside it.
            EXPECT_EQ(GlobalCategories()->GetCategories()->Count(), 1);
            EXPECT_EQ(vctest::readFile(file), good);
            EXPECT_EQ(vctest::readFile(file + ".damaged"), c.Damage);
            EXPECT_TRUE(SaveComGenSettings());
            EXPECT_TRUE(vctest::readFile(file).contains("Jingles"));
            continue;
        }
        // A save writes the other file and leaves this one (told, not silently).
        boxes.clear();
        EXPECT_FALSE(SaveComGenSettings());
        ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
        EXPECT_EQ(boxes[0], "Error: Unable to save settings: " + file);
        EXPECT_EQ(vctest::readFile(file), c.Damage);
        EXPECT_FALSE(QFile::exists(file + ".bak"));
    }
}
