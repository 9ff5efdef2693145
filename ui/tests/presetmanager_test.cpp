/*
 * Drives TPresetManager through its two menus against a temporary folder: entries are triggered as
 * a user would, and the files, callbacks and messages are then compared. The fixture collects what
 * the manager reports in Loaded, Deleted and Told. The menus show the folder as it was at the last
 * rebuild, so each test writes its files first and then calls UpdateMenus.
 */
#include "ui/presetmanager.h"

#include "core/sysutils.h"
#include "testsupport/testutil.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Separators become "-", so one list comparison checks both the texts and the layout of a menu.
QStringList Captions(const QMenu &AMenu)
{
    QStringList out;
    for (const QAction *a : AMenu.actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

class PresetManager : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Folder;
    QMenu Load, Del;
    QStringList Told;
    QStringList Loaded, Deleted;
    vc::TMessageBoxPresenter Old;

    void SetUp() override
    {
        // The folder is only named here, not created; Put makes it on first use. The trailing
        // slash matters because file names are appended directly.
        Folder = Dir.path() + QStringLiteral("/Presets/");
        // Keeps caption and text as "caption|text" and answers at once, so no modal box holds up
        // the test.
        Old = vc::SetMessageBoxPresenter([this](const QString &t, const QString &c, int) {
            Told << c + QLatin1Char('|') + t;
            return IDOK;
        });
    }
    // The handler captures this fixture, so it must be replaced before the fixture is destroyed.
    void TearDown() override { vc::SetMessageBoxPresenter(Old); }
    void Put(const QString &AName)
    {
        QDir().mkpath(Folder);
        ASSERT_TRUE(vctest::writeFile(Folder + AName, "x"));
    }
    std::unique_ptr<TPresetManager> Make()
    {
        // The owner is null, which leaves the unique_ptr as the sole owner; with a parent as well,
        // the object could be deleted twice.
        auto m = std::make_unique<TPresetManager>(
            Folder, &Load, &Del, nullptr, [this](QObject *, const QString &f) { Loaded << f; }, QStringLiteral("prs"));
        m->OnDeletePreset.connect([this](QObject *, const QString &f) { Deleted << f; });
        return m;
    }
};

TEST_F(PresetManager, MissingOrEmptyFolderShowsNoPresets)
{
    auto m = Make();
    m->UpdateMenus();
    ASSERT_EQ(Captions(Load), QStringList{QStringLiteral("(no presets)")});
    ASSERT_EQ(Captions(Del), QStringList{QStringLiteral("(no presets)")});
    EXPECT_FALSE(Load.actions().at(0)->isEnabled());
    EXPECT_FALSE(Del.actions().at(0)->isEnabled());
    // The folder now exists but is empty, which must look the same as a missing one.
    QDir().mkpath(Folder);
    m->UpdateMenus();
    EXPECT_EQ(Captions(Load), QStringList{QStringLiteral("(no presets)")});
    EXPECT_TRUE(TPresetManager::GetPresetList(QString(), QStringLiteral("prs")).isEmpty());
    EXPECT_TRUE(TPresetManager::GetPresetList(Folder, QString()).isEmpty());
}

TEST_F(PresetManager, TheOwnerFreesIt)
{
    auto *owner = new QObject;
    // QPointer shows that deleting the parent object deleted the manager too.
    QPointer<TPresetManager> m = new TPresetManager(Folder, &Load, &Del, owner, nullptr, QStringLiteral("prs"));
    EXPECT_EQ(m->parent(), owner);
    delete owner;
    EXPECT_TRUE(m.isNull());
}

TEST_F(PresetManager, NamesWithAmpersandsLoadAndDelete)
{
    Put(QStringLiteral("b.prs"));
    Put(QStringLiteral("Rock & Roll.prs"));
    Put(QStringLiteral("a.prs"));
    // Has another extension than prs, so it must not appear in the menus.
    Put(QStringLiteral("other.cmp"));
    auto m = Make();
    m->UpdateMenus();
    // Sorted by name; "&" doubled so the menu shows it.
    EXPECT_EQ(Captions(Load), (QStringList{"Rock && Roll", "a", "b"}));
    EXPECT_EQ(Captions(Del), Captions(Load));

    // The callback gets the real path with a single "&", not the doubled menu caption. This entry
    // comes first because the sort puts capital "R" before small "a".
    Load.actions().at(0)->trigger();
    EXPECT_EQ(Loaded, QStringList{Folder + QStringLiteral("Rock & Roll.prs")});

    bool allow = false;
    // The handler reads allow by reference, so changing the variable later turns the refusal into
    // consent without setting a new handler.
    m->OnBeforeDeletePreset = [&allow](QObject *, bool &AAllow) { AAllow = allow; };
    Del.actions().at(0)->trigger();
    EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("Rock & Roll.prs")));
    EXPECT_TRUE(Deleted.isEmpty());
    EXPECT_EQ(Captions(Load).size(), 3);

    allow = true;
    Del.actions().at(0)->trigger();
    EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("Rock & Roll.prs")));
    EXPECT_EQ(Deleted, QStringList{Folder + QStringLiteral("Rock & Roll.prs")});
    // The entry is gone without a call to UpdateMenus here: deleting a preset rebuilds the menus.
    EXPECT_EQ(Captions(Load), (QStringList{"a", "b"}));
    EXPECT_TRUE(Told.isEmpty());
}

TEST_F(PresetManager, DefaultEntryLoadsAnEmptyName)
{
    Put(QStringLiteral("a.prs"));
    auto m = Make();
    m->IncludeDefaultPreset = true;
    m->UpdateMenus();
    EXPECT_EQ(Captions(Load), (QStringList{"(Default)", "-", "a"}));
    EXPECT_EQ(Captions(Del), QStringList{QStringLiteral("a")});
    Load.actions().at(0)->trigger();
    // Index 1 is the separator, so the first real preset is at 2.
    Load.actions().at(2)->trigger();
    EXPECT_EQ(Loaded, (QStringList{QString(), Folder + QStringLiteral("a.prs")}));
}

TEST_F(PresetManager, FailedDeleteIsToldAndStillReported)
{
    Put(QStringLiteral("a.prs"));
    auto m = Make();
    m->UpdateMenus();
    ASSERT_TRUE(QFile::remove(Folder + QStringLiteral("a.prs"))); // gone behind the menu's back
    Del.actions().at(0)->trigger();
    EXPECT_EQ(Told, QStringList{QStringLiteral("Error|Unable to delete preset (%1a.prs)").arg(Folder)});
    // OnDeletePreset fires even though the removal failed, and the rebuild then drops the stale
    // entry.
    EXPECT_EQ(Deleted, QStringList{Folder + QStringLiteral("a.prs")});
    EXPECT_EQ(Captions(Load), QStringList{QStringLiteral("(no presets)")});
}

} // namespace
