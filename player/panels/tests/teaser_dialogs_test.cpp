// The teaser editor and the teaser settings window: entries through the controls and
// back, the enabling rules, presets on disk, EditTeaser with the profile, and the
// player settings the settings window writes.
#include "player/panels/teaser_dialogs.h"

#include "controls/tagslist.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

// Runs AAct on the editor once its modal loop runs.
void OnModal(std::function<void(TTeaserFrm *)> AAct)
{
    // The call that opens the editor blocks in its own event loop, so the action is queued before
    // that call and fires from inside the loop. AAct is copied into the lambda because OnModal has
    // returned by then. The action has to close the editor, or the blocked call would not come
    // back.
    QTimer::singleShot(0, [AAct] {
        auto *f = qobject_cast<TTeaserFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        AAct(f);
    });
}

// Gives each test a temporary directory of its own and takes the profile pointer back afterwards,
// so neither files nor settings pass from one test to the next.
class TeaserDialogs : public ::testing::Test
{
protected:
    // A fatal failure here makes the framework skip the test body, so no test writes presets to an
    // invalid path.
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    // A test may register a profile that is a local variable. It is already destroyed when this
    // runs, so the global pointer is cleared before the next test can follow it.
    void TearDown() override { SetProfile(nullptr); }
    QTemporaryDir Dir;
};

} // namespace

TEST_F(TeaserDialogs, EntriesComeBackUnchangedThroughTheControls)
{
    // The entries are already in the exact form the editor writes, so plain text comparison is
    // enough. They cover both source letters, a negative hook length, the trailing * on a folder,
    // a bare percent sign in a path, which is not an escape there, and percent escapes inside the
    // tags.
    const char *entries[] = {
        "TEASER=|||P|10||4|R|5000|R|0",
        "TEASER=/s/start.wav|/s/trans.wav|/s/end.wav|P|3||2|S|-7000|S|0",
        "TEASER=a.wav|b 100%.wav|c|F|10|/music/Jingles*|10|R|20000|S|1rock%09pop",
        "TEASER=|||F|50|/lists/hits.m3u|1|S|-1000|R|0",
        "TEASER=x|||P|1||4|R|5000|R|1new+wave%09a%2Fb",
    };
    for (const char *entry : entries) {
        // A new editor for each entry keeps a value left from the previous one from hiding a field
        // that was not read.
        TTeaserFrm f;
        f.SetTeaserString(QLatin1String(entry));
        EXPECT_EQ(f.TeaserString(), QLatin1String(entry));
    }
}

TEST_F(TeaserDialogs, EntryFieldsLandInTheirControls)
{
    TTeaserFrm f;
    // The fields mix both kinds of shuffle flag: S leaves chShuffle clear while the later R ticks
    // chShuffleTransition. The 1 before the tags ticks the filter and is not part of the first
    // tag.
    f.SetTeaserString(QStringLiteral("TEASER=a|b|c|F|12|D:\\Jingles*|3|S|-7000|R|1rock%09pop"));
    EXPECT_EQ(f.edStart->text(), "a");
    EXPECT_EQ(f.edTransition->text(), "b");
    EXPECT_EQ(f.edEnd->text(), "c");
    EXPECT_TRUE(f.rbTracks1->isChecked());
    EXPECT_EQ(f.uTracksAhead->ValueInt(), 12);
    // The trailing * is taken off the path and shown as the ticked subfolder box instead.
    EXPECT_EQ(f.edTrackFolder->text(), "D:\\Jingles");
    EXPECT_TRUE(f.chSubfolders->isChecked());
    EXPECT_EQ(f.uTrackCnt->ValueInt(), 3);
    EXPECT_FALSE(f.chShuffle->isChecked());
    EXPECT_FALSE(f.chAutoHook->isChecked());
    // The sign and the size of -7000 are read apart: the minus unticks the hook box, and 7000 ms
    // still gives 7 seconds. The length is kept while its box is disabled, so ticking the hook
    // again brings it back.
    EXPECT_EQ(f.uAutoHookLen->ValueInt(), 7);
    EXPECT_FALSE(f.uAutoHookLen->isEnabled());
    EXPECT_TRUE(f.chShuffleTransition->isChecked());
    EXPECT_TRUE(f.chTagsFilter->isChecked());
    EXPECT_TRUE(f.TagsList1->isEnabled());
    // The escape %09 is a tab, which separates the tags in the list's own string.
    EXPECT_EQ(f.TagsList1->TagsString(), "rock\tpop");

    // Only nine fields: transition shuffle on, no tag filter, no tags.
    f.SetTeaserString(QStringLiteral("TEASER=|||P|10||4|S|5000"));
    EXPECT_TRUE(f.chShuffleTransition->isChecked());
    // The editor still held the earlier entry with its filter on and two tags, so these checks
    // show that omitted fields are reset and not left as they were.
    EXPECT_FALSE(f.chTagsFilter->isChecked());
    EXPECT_FALSE(f.TagsList1->isEnabled());
    EXPECT_EQ(f.TagsList1->TagsString(), "");
    EXPECT_FALSE(f.chSubfolders->isChecked());

    // An entry that cannot be parsed changes nothing.
    const QString before = f.TeaserString();
    // One entry has too few fields, one a count that is no number, and one a broken escape in its
    // very last field. That last one also has R where the editor now holds S, so setting controls
    // while still parsing would show up as a changed string. Parsing must finish before the first
    // control is touched.
    for (const char *bad : {"TEASER=a|b|c", "TEASER=a|b|c|P|x||4|R|5000|R|0", "TEASER=|||P|10||4|R|5000|R|1%zz"}) {
        f.SetTeaserString(QLatin1String(bad));
        EXPECT_EQ(f.TeaserString(), before) << bad;
    }
}

TEST_F(TeaserDialogs, ANewTeaserHasTheDefaults)
{
    TTeaserFrm f;
    f.SetTeaserString(QString());
    EXPECT_TRUE(f.chShuffle->isChecked());
    EXPECT_TRUE(f.chShuffleTransition->isChecked());
    EXPECT_TRUE(f.rbTracks0->isChecked());
    EXPECT_EQ(f.uTracksAhead->ValueInt(), 10);
    EXPECT_EQ(f.uTrackCnt->ValueInt(), 4);
    EXPECT_TRUE(f.chAutoHook->isChecked());
    // The box counts seconds and the entry milliseconds: 5 here is the 5000 in the string below.
    EXPECT_EQ(f.uAutoHookLen->ValueInt(), 5);
    EXPECT_FALSE(f.chSubfolders->isChecked());
    EXPECT_FALSE(f.chTagsFilter->isChecked());
    EXPECT_EQ(f.TeaserString(), "TEASER=|||P|10||4|R|5000|R|0");
}

TEST_F(TeaserDialogs, SourceChoiceAndCheckBoxesEnableTheirControls)
{
    TTeaserFrm f;
    // Coming up next at first: the folder controls are off.
    EXPECT_TRUE(f.uTracksAhead->isEnabled());
    EXPECT_TRUE(f.lbTracksAhead->isEnabled());
    EXPECT_FALSE(f.edTrackFolder->isEnabled());
    EXPECT_FALSE(f.btFSrc->isEnabled());
    EXPECT_FALSE(f.chSubfolders->isEnabled());
    // The two radio buttons exclude each other, so checking one also unchecks the other, and both
    // groups of controls have to switch on that single change.
    f.rbTracks1->setChecked(true);
    EXPECT_FALSE(f.uTracksAhead->isEnabled());
    EXPECT_FALSE(f.lbTracksAhead->isEnabled());
    EXPECT_TRUE(f.edTrackFolder->isEnabled());
    EXPECT_TRUE(f.btFSrc->isEnabled());
    EXPECT_TRUE(f.chSubfolders->isEnabled());
    f.rbTracks0->setChecked(true);
    EXPECT_FALSE(f.edTrackFolder->isEnabled());

    f.chAutoHook->setChecked(false);
    // The list type is spelled out because the pointers may be of different widget classes, from
    // which a bare braced list could not deduce one element type.
    for (QWidget *w : std::initializer_list<QWidget *>{f.lbAutoHookLen, f.uAutoHookLen, f.lbAutoHookSec})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    f.chAutoHook->setChecked(true);
    EXPECT_TRUE(f.uAutoHookLen->isEnabled());

    EXPECT_FALSE(f.TagsList1->isEnabled());
    f.chTagsFilter->setChecked(true);
    EXPECT_TRUE(f.TagsList1->isEnabled());

    // The arrow keys move between the two choices.
    f.show();
    f.activateWindow();
    f.rbTracks0->setFocus();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // The event is delivered straight to the button and handled before sendEvent returns, so no
    // event loop has to run before the focus is checked.
    QApplication::sendEvent(f.rbTracks0, &right);
    // The window's own focusWidget is asked, not the application's, because it remembers the
    // focused child even where the platform does not activate the window.
    EXPECT_EQ(f.focusWidget(), f.rbTracks1);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(f.rbTracks1, &up);
    EXPECT_EQ(f.focusWidget(), f.rbTracks0);
}

TEST_F(TeaserDialogs, PresetsAreSavedLoadedAndDeleted)
{
    // Nothing has created this folder yet, so the first save has to make it, parent included.
    const QString folder = Dir.filePath(QStringLiteral("Presets/Teasers"));
    QStringList errors;
    TTeaserFrm f;
    // The handlers write to errors by reference, so the list is declared before the editors and
    // outlives them. All three editors share it, which is why it is cleared between the steps
    // below.
    f.OnErrorMessage.connect([&](const QString &S) { errors << S; });
    f.SetPresetFolder(folder);
    const QString entry = QStringLiteral("TEASER=s|t|e|F|10|/m*|6|S|-3000|R|1rock");
    f.SetTeaserString(entry);
    ASSERT_TRUE(f.SavePreset(QStringLiteral("Morning")));
    // One entry, UTF-8 with a byte-order mark, no line end.
    EXPECT_EQ(vctest::readFile(folder + QStringLiteral("/Morning.prs")), QByteArray("\xEF\xBB\xBF") + entry.toUtf8());
    EXPECT_EQ(f.PresetNames(), QStringList{"Morning"});
    // Saving has already refreshed the menus of the editor that saved. The size is asserted first
    // because the next line indexes the list.
    ASSERT_EQ(f.miLoad->actions().size(), 1);
    EXPECT_EQ(f.miLoad->actions()[0]->text(), "Morning");

    TTeaserFrm g;
    g.OnErrorMessage.connect([&](const QString &S) { errors << S; });
    g.SetPresetFolder(folder);
    // This editor did not do the saving, so its menus are built explicitly before the preset is
    // picked from them.
    g.RebuildPresetMenus();
    ASSERT_EQ(g.miLoad->actions().size(), 1);
    g.miLoad->actions()[0]->trigger();
    EXPECT_EQ(g.TeaserString(), entry);

    // A name that would leave the preset folder is refused.
    EXPECT_FALSE(f.SavePreset(QStringLiteral("../Escape")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Unable to save preset: ")) << errors[0].toStdString();
    // From Presets/Teasers the name ../Escape would lead to Presets/Escape.prs, so that is where a
    // stray file would be.
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("Presets/Escape.prs"))));

    // A preset that cannot be read is reported; the editor is as after an empty entry.
    errors.clear();
    g.LoadPreset(folder + QStringLiteral("/Missing.prs"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Unable to load preset: ")) << errors[0].toStdString();
    // The Morning preset had left chShuffle unticked (its S), so a ticked box here proves that the
    // editor was reset and did not just keep its old state.
    EXPECT_TRUE(g.chShuffle->isChecked());
    EXPECT_TRUE(g.chShuffleTransition->isChecked());
    // So is one that is not a regular file (it would block the window while it waited).
    errors.clear();
    // Opening a pipe for reading waits until some process opens it for writing, and nobody does
    // here. The loader therefore has to look at the kind of file before it opens it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/Pipe.prs")).constData(), 0600), 0);
    g.LoadPreset(folder + QStringLiteral("/Pipe.prs"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Unable to load preset: ")) << errors[0].toStdString();

    // A folder that cannot be made: the error is shown, the menus are still rebuilt.
    errors.clear();
    // A plain file stands where the parent directory would have to be. Unlike removed permissions,
    // this makes creating the folder fail for root as well.
    vctest::writeFile(Dir.filePath(QStringLiteral("file")), "x");
    TTeaserFrm h;
    h.OnErrorMessage.connect([&](const QString &S) { errors << S; });
    h.SetPresetFolder(Dir.filePath(QStringLiteral("file/sub")));
    EXPECT_FALSE(h.SavePreset(QStringLiteral("A")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Unable to save preset: "));

    f.miDelete->actions()[0]->trigger();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Morning.prs")));
    // Pipe.prs is still in the folder, so the empty menu also shows that entries which are not
    // regular files are not offered as presets.
    EXPECT_TRUE(f.miLoad->actions().isEmpty());
}

TEST_F(TeaserDialogs, EditTeaserUsesAndUpdatesTheProfile)
{
    TProfileStd profile;
    // With no last teaser stored, an empty entry has to fall back to the editor's built-in
    // defaults.
    profile.TeaserLast.clear();
    profile.TitleHistory = QStringLiteral("Old\nNews");
    SetProfile(&profile);

    // New teaser, confirmed unchanged.
    QString teaser = QStringLiteral("x"), title = QStringLiteral("y");
    // The variables start as x and y to show that a confirmed call overwrites both. The two items
    // counted here are the lines of the title history.
    OnModal([](TTeaserFrm *f) {
        EXPECT_EQ(f->edBroadcastTitle->count(), 2);
        EXPECT_TRUE(f->btSettings->isVisibleTo(f));
        EXPECT_FALSE(f->edBroadcastTitle->isEnabled());
        // Setting text from code works on a disabled box too, so the title can be changed although
        // a user could not type in it here.
        f->edBroadcastTitle->setEditText(QStringLiteral("News"));
        f->btOK->click();
    });
    ASSERT_TRUE(EditTeaser(teaser, title, QString(), QStringLiteral("Coming up"), 2));
    EXPECT_EQ(teaser, "TEASER=|||P|10||4|R|5000|R|0");
    // The text in the box at OK counts, not the title passed in.
    EXPECT_EQ(title, "News");
    EXPECT_EQ(profile.TeaserLast, teaser);
    // News was already in the history, second in line. Using it again moves it to the front and
    // adds no duplicate. Skipping empty parts lets a trailing line break pass.
    EXPECT_EQ(profile.TitleHistory.split('\n', Qt::SkipEmptyParts), (QStringList{"News", "Old"}));

    // An empty entry in: the profile's last teaser is used. Cancel changes nothing.
    profile.TeaserLast = QStringLiteral("TEASER=a|||P|3||2|S|-7000|S|0");
    // The last teaser now differs from the defaults, so an a in the start box can only come from
    // the profile.
    OnModal([](TTeaserFrm *f) {
        EXPECT_EQ(f->edStart->text(), "a");
        EXPECT_FALSE(f->btSettings->isVisibleTo(f));
        EXPECT_EQ(f->edBroadcastTitle->currentText(), "T");
        f->Button7->click();
    });
    EXPECT_FALSE(EditTeaser(teaser, title, QString(), QStringLiteral("T"), 1));
    // Both variables still held the results of the first call. A cancelled call empties them, so a
    // caller must look at the return value before it uses either.
    EXPECT_TRUE(teaser.isEmpty());
    EXPECT_TRUE(title.isEmpty());
    EXPECT_EQ(profile.TeaserLast, "TEASER=a|||P|3||2|S|-7000|S|0");
    EXPECT_EQ(profile.TitleHistory.split('\n', Qt::SkipEmptyParts), (QStringList{"News", "Old"}));
}

TEST_F(TeaserDialogs, LabelledControlsAreNamedByTheirLabels)
{
    TTeaserFrm f;
    // Each control appears twice because the name lookup needs it both as a widget and as a label
    // link, and these are two separate base types. Storing both pointers lets controls of
    // different classes share one table.
    struct Case
    {
        QWidget *Control;
        vc::TAccessibleLabelLink *Link;
        const char *Name;
    } cases[] = {
        {f.edStart, f.edStart, "Start"},
        {f.edTransition, f.edTransition, "Transition"},
        {f.edEnd, f.edEnd, "End"},
        {f.uTracksAhead, f.uTracksAhead, "Max tracks to look ahead"},
        {f.uTrackCnt, f.uTrackCnt, "Track count"},
        {f.uAutoHookLen, f.uAutoHookLen, "Duration"},
        {f.edBroadcastTitle, f.edBroadcastTitle, "Broadcast title"},
        {f.edTrackFolder, f.edTrackFolder, "Playlist/folder path"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vc::EditFamilyName(c.Control, *c.Link), QLatin1String(c.Name)) << c.Name;
    for (QWidget *b : std::initializer_list<QWidget *>{f.btFStart, f.btFTrans, f.btFEnd, f.btFSrc})
        EXPECT_EQ(vc::ProviderName(b), "Select") << b->objectName().toStdString();

    TPlayerIni ini;
    TTeaserSettingsFrm s(&ini);
    // These boxes are all of one class, so a single pointer converts to both types the lookup
    // takes.
    struct SCase
    {
        TSuNumberBox *Box;
        const char *Name;
    } scases[] = {{s.uFadeIn, "Fade In"},
                  {s.uMix, "Mix"},
                  {s.uFadeOut, "Fade Out"},
                  {s.uShort, "Exclude tracks shorter than"},
                  {s.uLong, "Exclude tracks longer than"},
                  {s.nbMinRating, "Min track rating"}};
    for (const SCase &c : scases)
        EXPECT_EQ(vc::EditFamilyName(c.Box, *c.Box), QLatin1String(c.Name)) << c.Name;
}

TEST_F(TeaserDialogs, SettingsWindowShowsSecondsAndStoresMilliseconds)
{
    TPlayerIni ini;
    ini.VOFadeIn = 400;
    ini.VOMix = 1250;
    ini.VOFadeOut = 300;
    ini.VOExcludeShort = 50000;
    ini.VOExcludeLong = 1200000;
    ini.VOExFileTypes = true;
    ini.VOMinTrackRating = 3;
    {
        TTeaserSettingsFrm s(&ini);
        EXPECT_DOUBLE_EQ(s.uFadeIn->Value(), 0.4);
        // With one decimal, 1.25 can appear only as 1.2 or 1.3. Either is 0.05 away, so the
        // tolerance sits just above that.
        EXPECT_NEAR(s.uMix->Value(), 1.25, 0.051); // one decimal shown
        EXPECT_DOUBLE_EQ(s.uShort->Value(), 50.0);
        EXPECT_DOUBLE_EQ(s.uLong->Value(), 1200.0);
        EXPECT_TRUE(s.chExcludeFT->isChecked());
        EXPECT_EQ(s.nbMinRating->ValueInt(), 3);
        // Cancel stores nothing.
        s.uFadeIn->SetValue(9);
        s.btCancel->click();
        EXPECT_EQ(ini.VOFadeIn, 400);
    }
    // OK without touching a box keeps its exact value (1250 ms is shown rounded).
    {
        TTeaserSettingsFrm s(&ini);
        // Writing the shown value back would turn 1250 into 1200 or 1300. OK must therefore store
        // a box only when its value was changed.
        s.btOK->click();
        EXPECT_EQ(ini.VOMix, 1250);
        EXPECT_EQ(ini.VOFadeIn, 400);
    }
    TTeaserSettingsFrm s(&ini);
    s.uFadeIn->SetValue(1.5);
    s.uMix->SetValue(0);
    s.uFadeOut->SetValue(70); // beyond the range: 60 s
    s.uShort->SetValue(12.3);
    // This is one day: 86400 s become 86400000 ms, which still fits a signed 32-bit integer.
    s.uLong->SetValue(86400);
    s.chExcludeFT->setChecked(false);
    // The rating is a plain number and is stored without the factor of 1000 that the times get.
    s.nbMinRating->SetValueInt(7);
    s.btOK->click();
    EXPECT_EQ(s.result(), QDialog::Accepted);
    EXPECT_EQ(ini.VOFadeIn, 1500);
    EXPECT_EQ(ini.VOMix, 0);
    EXPECT_EQ(ini.VOFadeOut, 60000);
    EXPECT_EQ(ini.VOExcludeShort, 12300);
    EXPECT_EQ(ini.VOExcludeLong, 86400000);
    EXPECT_FALSE(ini.VOExFileTypes);
    EXPECT_EQ(ini.VOMinTrackRating, 7);
}
