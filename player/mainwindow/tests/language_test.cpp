// The language list, the language menu and the window's translation, over language folders
// the tests write.
#include "core/interfacestrings.h"
#include "core/systemini.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_language.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

void WriteFile(const QString &APath, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(APath).absolutePath());
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(AData);
}

class LanguageFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        Root = FDir.path() + QStringLiteral("/Lang");
        // Folder order differs from caption order on purpose.
        Add(QStringLiteral("aa"), "Zulu\n");
        Add(QStringLiteral("en-US"), "English (US)\r\n");
        Add(QStringLiteral("en-GB"), "English (UK)\n");
        Add(QStringLiteral("De"), "\xEF\xBB\xBF" "Deutsch\n");
        Add(QStringLiteral("x"), "One letter\n");      // too short a name
        Add(QStringLiteral("Fr"), "");                   // empty name file
        QDir().mkpath(Root + QStringLiteral("/Es"));     // no name file
    }
    void Add(const QString &AFolder, const QByteArray &AName)
    {
        WriteFile(Root + QLatin1Char('/') + AFolder + QStringLiteral("/name"), AName);
    }
    QTemporaryDir FDir;
    QString Root;
};

TEST_F(LanguageFolders, ListedByCaptionWithoutShortOrNamelessFolders)
{
    QStringList captions, folders;
    for (const vc::TLanguageItem &i : vc::ListLanguages(Root)) {
        captions << i.Caption;
        folders << i.Folder;
    }
    EXPECT_EQ(captions, (QStringList{"Deutsch", "English (UK)", "English (US)", "Zulu"}));
    EXPECT_EQ(folders, (QStringList{"De", "en-GB", "en-US", "aa"}));
}

TEST_F(LanguageFolders, MenuKeepsLanguagesWithTheSamePrefixApart)
{
    QMenu menu;
    QStringList chosen;
    vc::BuildLanguageMenu(&menu, Root, QStringLiteral("EN-us"), [&](const QString &f) { chosen << f; });
    const QList<QAction *> items = menu.actions();
    ASSERT_EQ(items.size(), 4);
    QStringList checked;
    for (QAction *a : items)
        if (a->isChecked())
            checked << a->text();
    EXPECT_EQ(checked, QStringList{"English (US)"});

    items[1]->trigger(); // English (UK)
    EXPECT_EQ(chosen, QStringList{"en-GB"});
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());

    // A stored two-character name still picks its own folder; rebuilding replaces the items.
    vc::BuildLanguageMenu(&menu, Root, QStringLiteral("de"), {});
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    EXPECT_FALSE(menu.actions()[1]->isChecked());
}

TEST_F(LanguageFolders, WindowTranslatedWithTwinsSuffixesAndHints)
{
    const QString lang = Root + QStringLiteral("/De/lang.ini");
    WriteFile(lang, "[Strings]\ns51=T\ns52=Std\ns53=Min\n"
                    "[Form1.Captions]\nLabel11=Titel\n"
                    "[Form1.MenuItems]\nRename1=Umbenennen\nSidechaincompressor1=Seitenkette\n"
                    "Workzones1=Arbeitsbereiche\nDZone=Zusatz\nShowLeftPanel=Linke Leiste\n"
                    "TrackInformation1=Titelinfo\n"
                    "[Form1.Hints]\ntbBroadcastOn=Senden\ntbj1=Jingle schnell\n");
    QWidget form;
    form.setObjectName(QStringLiteral("Form1"));
    auto label = [&](const char *AName, const QString &AText) {
        auto *l = new QLabel(AText, &form);
        l->setObjectName(QLatin1String(AName));
        return l;
    };
    auto action = [&](const char *AName, const QString &AText) {
        auto *a = new QAction(AText, &form);
        a->setObjectName(QLatin1String(AName));
        return a;
    };
    QLabel *title = label("Label11", QStringLiteral("Title"));
    QLabel *untouched = label("Label36", QStringLiteral("Built in"));
    action("Rename1", QStringLiteral("Rename"));
    QAction *twin = action("MenuItem1", QStringLiteral("Rename"));
    QAction *side = action("Sidechaincompressor1", QStringLiteral("Sidechain"));
    action("Workzones1", QStringLiteral("Work zones"));
    action("DZone", QStringLiteral("Additional"));
    action("ShowLeftPanel", QStringLiteral("Left panel"));
    action("TrackInformation1", QStringLiteral("Track information"));
    auto button = [&](const char *AName) {
        auto *b = new QToolButton(&form);
        b->setObjectName(QLatin1String(AName));
        return b;
    };
    QToolButton *broadcast = button("tbBroadcastOn");
    QToolButton *wz2 = button("tbWz2");
    QToolButton *wzAdd = button("tbWzAdd");
    QToolButton *left = button("tbLeftPanel");
    QToolButton *info = button("btTrackInfo");
    button("tbj1");

    vc::TranslateMainWindow(&form, lang);

    EXPECT_EQ(title->text(), QStringLiteral("Titel"));
    EXPECT_EQ(untouched->text(), QStringLiteral("Built in"));
    EXPECT_EQ(twin->text(), QStringLiteral("Umbenennen"));
    EXPECT_EQ(side->text(), QStringLiteral("Seitenkette (Ctrl+Shift+M)"));
    EXPECT_EQ(broadcast->toolTip(), QStringLiteral("Senden (Ctrl+E)"));
    EXPECT_EQ(info->toolTip(), QStringLiteral("Titelinfo (Ctrl+I)"));
    EXPECT_EQ(wz2->toolTip(), QStringLiteral("Arbeitsbereiche: 2"));
    EXPECT_EQ(wzAdd->toolTip(), QStringLiteral("Arbeitsbereiche: Zusatz"));
    EXPECT_EQ(left->toolTip(), QStringLiteral("Linke Leiste"));
    EXPECT_EQ(vc::QuickJingleHintFormat(), QStringLiteral("Jingle schnell: %s"));
    EXPECT_EQ(InterfaceString(52), QStringLiteral("Std"));
    vc::ResetInterfaceStrings();
}

class LanguageWindow : public mainwindowtest::WindowTest
{
};

TEST_F(LanguageWindow, ChoiceStoredAsTheWholeFolderName)
{
    TSystemIni *sys = SystemIni();
    ASSERT_TRUE(sys);
    const QString before = sys->GetLangDir();
    Form->Language1Click(QStringLiteral("en-GB"));
    EXPECT_EQ(sys->GetLangDir(), QStringLiteral("en-GB"));
    QFile f(TSystemIni::FileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("en-GB"));
    EXPECT_TRUE(Form->mLangList != nullptr);

    // A hand-edited name that is not one folder is never followed out of "Lang".
    sys->SetLangDir(QStringLiteral("../../etc"));
    Form->TranslateWindow();
    EXPECT_FALSE(vc::IsPlainFolderName(QStringLiteral("../../etc")));
    EXPECT_TRUE(vc::IsPlainFolderName(QStringLiteral("en-US")));
    sys->SetLangDir(before);
    sys->Save();
}

} // namespace
