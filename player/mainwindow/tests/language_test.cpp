// The language list, the language menu and the window's translation, over language folders
// the tests write.
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/systemini.h"
#include "core/translations.h"
#include "player/mainwindow/frm_notes.h"
#include "player/onair/vc_onairwidgets.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/scheduler/ui/frm_schedulewiz.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "player/mainwindow/vc_language.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QMetaProperty>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Follows a language from its folder to the texts on screen: listing, menu, translation of a
// window, and the stored choice. LanguageFolders works on small folders in a temporary place,
// LanguageWindow on the real main window, and ShippedLanguages, derived from it, on a copy of the
// shipped folders. Interface strings are shared by the whole program, so the test with German
// texts and the TearDown of ShippedLanguages reset them. WriteFile creates missing folders first,
// since opening a QFile does not.
void WriteFile(const QString &APath, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(APath).absolutePath());
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(AData);
}

// Root gets seven folders, of which four are usable languages; the tests rely on that count and on
// the captions' order.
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
        // Starts with a UTF-8 byte order mark, which must not become part of the caption.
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
    // Sorted by caption, so the folder "aa" comes last as "Zulu". The line ends, LF or CRLF, are
    // gone from the captions.
    EXPECT_EQ(captions, (QStringList{"Deutsch", "English (UK)", "English (US)", "Zulu"}));
    EXPECT_EQ(folders, (QStringList{"De", "en-GB", "en-US", "aa"}));
}

TEST_F(LanguageFolders, MenuKeepsLanguagesWithTheSamePrefixApart)
{
    QMenu menu;
    QStringList chosen;
    // "EN-us" differs from the folder's name in case only and must still find it. A comparison of
    // the first two letters would mark "en-GB" as well.
    vc::BuildLanguageMenu(&menu, Root, QStringLiteral("EN-us"), [&](const QString &f) { chosen << f; });
    const QList<QAction *> items = menu.actions();
    ASSERT_EQ(items.size(), 4);
    QStringList checked;
    for (QAction *a : items)
        if (a->isChecked())
            checked << a->text();
    EXPECT_EQ(checked, QStringList{"English (US)"});

    // Positions follow the captions: 0 Deutsch, 1 English (UK), 2 English (US), 3 Zulu. The
    // callback gets the folder name, not the caption, and the check mark moves along.
    items[1]->trigger(); // English (UK)
    EXPECT_EQ(chosen, QStringList{"en-GB"});
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());

    // A stored two-character name still picks its own folder; rebuilding replaces the items.
    vc::BuildLanguageMenu(&menu, Root, QStringLiteral("de"), {});
    // Four and not eight: the old items are gone, so the pointers in "items" must not be used from
    // here on.
    ASSERT_EQ(menu.actions().size(), 4);
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    EXPECT_FALSE(menu.actions()[1]->isChecked());
}

TEST_F(LanguageFolders, WindowTranslatedWithTwinsSuffixesAndHints)
{
    const QString lang = Root + QStringLiteral("/De/lang.ini");
    // The keys are object names and the sections begin with the window's object name, so the names
    // given below must match these lines exactly.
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
    // Has no line in the file and must keep its text.
    QLabel *untouched = label("Label36", QStringLiteral("Built in"));
    action("Rename1", QStringLiteral("Rename"));
    // Has no line of its own either, but must end up with the same text as Rename1.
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
    // Only tbBroadcastOn and tbj1 have a line under Hints. The other four buttons take their
    // tooltips from the menu items' translations: tbWz2 shows that of Workzones1 plus ": 2", and
    // tbWzAdd adds the text of DZone.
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
    // The file holds only "Seitenkette"; the shortcut is added by the program, so a translation
    // must not contain it.
    EXPECT_EQ(side->text(), QStringLiteral("Seitenkette (Ctrl+Shift+M)"));
    EXPECT_EQ(broadcast->toolTip(), QStringLiteral("Senden (Ctrl+E)"));
    EXPECT_EQ(info->toolTip(), QStringLiteral("Titelinfo (Ctrl+I)"));
    EXPECT_EQ(wz2->toolTip(), QStringLiteral("Arbeitsbereiche: 2"));
    EXPECT_EQ(wzAdd->toolTip(), QStringLiteral("Arbeitsbereiche: Zusatz"));
    EXPECT_EQ(left->toolTip(), QStringLiteral("Linke Leiste"));
    // The hint of tbj1 is turned into a format with a place for a name, so it is read back here
    // and not from the button.
    EXPECT_EQ(vc::QuickJingleHintFormat(), QStringLiteral("Jingle schnell: %s"));
    EXPECT_EQ(InterfaceString(52), QStringLiteral("Std"));
    // Later tests in the same program would otherwise read the German strings.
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
    // Nothing was saved by the test itself, so the click alone must have written the file.
    EXPECT_TRUE(f.readAll().contains("en-GB"));
    EXPECT_TRUE(Form->mLangList != nullptr);

    // A hand-edited name that is not one folder is never followed out of "Lang".
    sys->SetLangDir(QStringLiteral("../../etc"));
    Form->TranslateWindow();
    EXPECT_FALSE(vc::IsPlainFolderName(QStringLiteral("../../etc")));
    EXPECT_TRUE(vc::IsPlainFolderName(QStringLiteral("en-US")));
    sys->SetLangDir(before);
    // The click changed the file on disk, so the former name has to be written back, not only set
    // in memory.
    sys->Save();
}

// The languages the program ships, in the folder the player reads them from.
class ShippedLanguages : public LanguageWindow
{
protected:
    void SetUp() override
    {
        LanguageWindow::SetUp();
        Root = AppDir() + QStringLiteral("Lang");
        // Deletes the whole Lang folder beside the program, as TearDown does again, so nothing
        // worth keeping may lie there. It must happen before the copy: QFile::copy does not
        // overwrite and would fail on files left from an earlier run.
        QDir(Root).removeRecursively();
        for (const vc::TLanguageItem &l : vc::ListLanguages(QStringLiteral(VC_LANG_DIR))) {
            Shipped << l.Folder;
            const QString from = QStringLiteral(VC_LANG_DIR "/") + l.Folder;
            QDir().mkpath(Root + QLatin1Char('/') + l.Folder);
            // Copies the files directly inside a language folder; subfolders such as the help
            // pages are left out.
            for (const QString &f : QDir(from).entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(from + QLatin1Char('/') + f, Root + QLatin1Char('/') + l.Folder + QLatin1Char('/') + f));
        }
        Before = SystemIni()->GetLangDir();
    }
    void TearDown() override
    {
        SystemIni()->SetLangDir(Before);
        QDir(Root).removeRecursively();
        vc::ResetInterfaceStrings();
        LanguageWindow::TearDown();
    }
    QString Root, Before;
    QStringList Shipped;
};

// True as soon as one character lies in the Unicode block Cyrillic, U+0400 to U+04FF; the first
// letter of "Треков: 20" is U+0422.
bool HasCyrillic(const QString &AText)
{
    for (QChar c : AText)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
            return true;
    return false;
}

// Every text an object shows: its string properties, list items and column captions.
void CollectTexts(QObject *AObject, QStringList &AOut)
{
    // Each text carries its owner's name and class, as in "Label4 (QLabel).text: n/a", so a
    // failure tells where to look.
    const QString name = AObject->objectName() + QStringLiteral(" (") +
                         QLatin1String(AObject->metaObject()->className()) + QStringLiteral(")");
    const QMetaObject *mo = AObject->metaObject();
    // The count includes inherited properties, so tooltips and window titles are covered as well.
    for (int i = 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (p.metaType().id() == QMetaType::QString)
            AOut << name + QLatin1Char('.') + QLatin1String(p.name()) + QStringLiteral(": ") +
                        p.read(AObject).toString();
    }
    // Items of a list and column headings are no properties of the widget, so they are fetched
    // separately.
    if (auto *cb = qobject_cast<QComboBox *>(AObject))
        for (int i = 0; i < cb->count(); ++i)
            AOut << name + QStringLiteral(" item: ") + cb->itemText(i);
    if (auto *v = qobject_cast<QAbstractItemView *>(AObject); v && v->model())
        for (int c = 0; c < v->model()->columnCount(); ++c)
            AOut << name + QStringLiteral(" column: ") + v->model()->headerData(c, Qt::Horizontal).toString();
    if (auto *sp = dynamic_cast<vc::TStatusPanel *>(AObject))
        AOut << name + QStringLiteral(" panel: ") + sp->PanelText();
}

TEST_F(ShippedLanguages, EachGivesEveryTextTheProgramHasInRussianOnly)
{
    // Without this, an empty list of languages would let the loop below pass with nothing checked.
    ASSERT_TRUE(Shipped.contains(QStringLiteral("En")));
    const QStringList builtIn = vc::DefaultInterfaceStrings();
    for (const QString &folder : Shipped) {
        SCOPED_TRACE(folder.toStdString());
        const TSuMemIniFile ini(Root + QLatin1Char('/') + folder + QStringLiteral("/lang.ini"));
        for (int i = 0; i < InterfaceStringCount; ++i) {
            // Entry i belongs to the key "s" plus i, so 52 is "s52". A built-in text without
            // Cyrillic may be missing from a language, since showing it reveals no Russian.
            if (HasCyrillic(builtIn[i])) {
                EXPECT_FALSE(ini.ReadString(QStringLiteral("Strings"), QStringLiteral("s%1").arg(i), QString()).isEmpty())
                    << "s" << i;
            }
        }
        for (const char *key : {"N1", "N3"})
            EXPECT_FALSE(ini.ReadString(QStringLiteral("NotesFrm.Menus"), QLatin1String(key), QString()).isEmpty()) << key;
    }
}

// Start the player in English: the status bar read "Детектор тишины: Выкл", "Schedule: Вкл"
// and "Треков: 20".
TEST_F(ShippedLanguages, AnEnglishRunShowsNoRussian)
{
    LoadFreshProfile();
    SystemIni()->SetLangDir(QStringLiteral("En"));
    Form->TranslateWindow();
    // These texts are put together when they are updated, so the updates must follow the
    // translation; otherwise they could still hold words from before it.
    Form->UpdateStatusPanels();
    if (PlaybackControl)
        PlaybackControl->UpdatePlaylistStats();
    TNotesFrm *notes = NotesWindow();
    vc::TScheduleWizFrm wizard(Form);

    QStringList texts;
    // The string table is searched too, because some strings may not be on screen at this moment.
    for (int i = 0; i < InterfaceStringCount; ++i)
        texts << QStringLiteral("s%1: ").arg(i) + InterfaceString(i);
    // findChildren goes down through all levels but leaves out the object it starts from, so each
    // root is collected by itself.
    for (QObject *root : {static_cast<QObject *>(Form), static_cast<QObject *>(notes), static_cast<QObject *>(&wizard)}) {
        CollectTexts(root, texts);
        for (QObject *o : root->findChildren<QObject *>())
            CollectTexts(o, texts);
    }
    // Gathers the hits before checking, so one run lists all the Russian texts and not just the
    // first.
    QStringList russian;
    for (const QString &t : texts)
        if (HasCyrillic(t))
            russian << t;
    EXPECT_TRUE(russian.isEmpty()) << russian.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Form->StatusPanels[4]->PanelText(), QStringLiteral("Silence detector: ") + TForm1::OnOffText(Profile()->QOn));
    EXPECT_EQ(notes->N1->text(), QStringLiteral("Font..."));
    // The wizard's own caption reads "Select random playlist a from folder".
    EXPECT_EQ(wizard.RadioButton4->text(), QStringLiteral("Select a random playlist from a folder"));
    ASSERT_TRUE(PlaybackControl);
    EXPECT_TRUE(PlaybackControl->TracksCntString().startsWith(QStringLiteral("Tracks: ")))
        << PlaybackControl->TracksCntString().toStdString();
}

} // namespace
