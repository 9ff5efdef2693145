/*
 * Drives the dialogs for track-list presets, track-list entries and generator presets against real
 * files in a temporary data folder. Presets are written as text, loaded or deleted through the
 * dialog, and the outcome is read from the widgets, the result code and the files. Message boxes
 * go to a recorder that answers for the user, and calls to the running player go through a table
 * of functions that a test can fill. Modal name and file dialogs block the caller, so their
 * answers must be queued before the click that opens them.
 */
#include "controls/suaccessible.h"
#include "controls/sulistview.h"
#include "core/datafolder.h"
#include "core/gensettings.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/tracklistpreset.h"
#include "data/db_sqlite.h"
#include "player/playout/tracklistservices.h"
#include "player/playout/ui/fr_repeatprotection.h"
#include "player/playout/ui/frm_addtracklist.h"
#include "player/playout/ui/frm_selectpreset.h"
#include "player/playout/ui/frm_tracklistpreset.h"
#include "testsupport/filedialogs.h"
#include "testsupport/testutil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Answers the name query that opens next with AText (or cancels it when null).
void AnswerNameQuery(const char *AText)
{
    // Must be called before the code that opens the query, as that code blocks until the query is
    // closed. The timer then fires inside the query's event loop. If the query is not up yet, the
    // function queues itself again, so each call needs a query that really opens. Only the pointer
    // is kept, so AText has to live until then, as a literal does.
    QTimer::singleShot(0, [AText] {
        auto *ask = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!ask) {
            AnswerNameQuery(AText);
            return;
        }
        if (AText) {
            ask->setTextValue(QString::fromUtf8(AText));
            // An empty text is still accepted, as if OK had been pressed on an empty field. Only a
            // null pointer stands for Cancel.
            ask->accept();
        } else {
            ask->reject();
        }
    });
}

// Every test gets its own data folder, message list and answer, since the framework builds a new
// fixture object each time. Only the program folder and the settings module are shared by the
// suite.
class TrackListDialogs : public ::testing::Test
{
protected:
    static inline QTemporaryDir *Prog = nullptr;
    static void SetUpTestSuite()
    {
        Prog = new QTemporaryDir;
        vc::StartSettingsModule(Prog->filePath(QStringLiteral("player")), {});
    }
    static void TearDownTestSuite()
    {
        delete Prog;
        Prog = nullptr;
    }

    QTemporaryDir Dir;
    QString P;
    QStringList Told;
    // Read when a message box comes up, so a test can change it between two clicks.
    int Answer = IDYES;
    vc::TMessageBoxPresenter Old;

    void SetUp() override
    {
        // Ends with a slash, so that tests can append file names directly.
        P = Dir.path() + QLatin1Char('/');
        vc::SetupDataFolder(P, {});
        // A box is kept as "caption|text", for example "Delete|Are you sure?", although the
        // presenter gets the text first. The function captures this fixture, which is why TearDown
        // has to put the old presenter back.
        Old = vc::SetMessageBoxPresenter([this](const QString &t, const QString &c, int) {
            Told << c + QLatin1Char('|') + t;
            return Answer;
        });
        vc::SetTrackListServices({});
    }
    void TearDown() override
    {
        vc::SetMessageBoxPresenter(Old);
        // The functions a test installs may capture its local variables, which are gone by now, so
        // none of them may stay behind.
        vc::SetTrackListServices({});
    }
    void PutTrackListPreset(const QString &AName, const QByteArray &AText)
    {
        // The preset folder does not have to exist yet in a new data folder. A failed write marks
        // the test as failed but returns only from this helper, not from the test.
        QDir().mkpath(GetTrackListPresetFolder());
        ASSERT_TRUE(vctest::writeFile(GetTrackListPresetFileName(AName), AText));
    }
    void PutGenPreset(const QString &AName, const QString &AGroup)
    {
        // An empty AGroup leaves the Group line out altogether, which makes a preset without a
        // group. The name is put between the quotes as it is, so it must not contain a quote
        // itself.
        QByteArray text = "object TGenSettings\r\n";
        if (!AGroup.isEmpty())
            text += "  Group = '" + AGroup.toUtf8() + "'\r\n";
        text += "end\r\n";
        ASSERT_TRUE(vctest::writeFile(GetGenPresetFileName(AName), text));
    }
};

// The "Key = value" lines of a component text, read without the settings store.
QStringList ValueLines(const QString &AFile)
{
    QStringList out;
    // Trimming takes off both the indent and the carriage return, so "  CheckLastPlayed = True\r"
    // can be compared as "CheckLastPlayed = True". Empty lines are kept, so index 0 is the first
    // line of the file.
    for (const QByteArray &l : vctest::readFile(AFile).split('\n'))
        out << QString::fromUtf8(l).trimmed();
    return out;
}

// ---- track-list presets -----------------------------------------------------------------------

TEST_F(TrackListDialogs, PresetOkInAFreshDialogAsksForAName)
{
    TFrmTrackListPreset f;
    EXPECT_TRUE(f.lbPresetName->text().isEmpty());
    EXPECT_EQ(f.miSave->text(), QStringLiteral("Save..."));
    // Without presets the menu still has one action, the placeholder, so a count of 1 alone does
    // not prove that a preset exists.
    ASSERT_EQ(f.miLoad->actions().size(), 1);
    EXPECT_EQ(f.miLoad->actions().at(0)->text(), QStringLiteral("(no presets)"));
    f.show();

    AnswerNameQuery(nullptr); // cancelled: the dialog stays open
    f.btOK->click();
    // A rejected dialog has the result 0 as well. Only together with the visibility check does
    // this show that the dialog is still open.
    EXPECT_EQ(f.result(), 0);
    EXPECT_TRUE(f.isVisible());

    // Characters a file name cannot hold are dropped; "&" stays.
    f.Fr->Rules[0].Check->setChecked(true);
    f.Fr->Rules[0].Counter->setValue(75);
    AnswerNameQuery("Rock: & Roll?");
    f.btOK->click();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    // "Rock: & Roll?" loses the colon and the question mark, which leaves "Rock & Roll" for the
    // file name.
    const QString file = GetTrackListPresetFolder() + QStringLiteral("Rock & Roll.ttprs");
    ASSERT_TRUE(QFile::exists(file));
    const QStringList lines = ValueLines(file);
    EXPECT_EQ(lines.value(0), QStringLiteral("object TTrackListPreset"));
    EXPECT_TRUE(lines.contains(QStringLiteral("DoNotRepeatArtist = True")));
    EXPECT_TRUE(lines.contains(QStringLiteral("DoNotRepeatArtistTime = 75")));
    EXPECT_TRUE(lines.contains(QStringLiteral("CheckLastPlayed = False")));
    EXPECT_TRUE(Told.isEmpty());
}

TEST_F(TrackListDialogs, EmptyPresetNamesAreRefused)
{
    TFrmTrackListPreset f;
    // The third name is made of forbidden characters only, so nothing is left of it once they are
    // dropped. Each of the four must give exactly one message.
    for (const char *name : {"", "  ", ":?*", ".."}) {
        AnswerNameQuery(name);
        EXPECT_FALSE(f.SavePresetAs()) << name;
    }
    EXPECT_EQ(Told.size(), 4);
    EXPECT_TRUE(Told.value(0).startsWith(QStringLiteral("Error|Invalid preset name")));
    // Hidden files are listed too, because a preset saved under an empty name would be a file
    // starting with a dot, which a plain listing leaves out on Unix.
    EXPECT_TRUE(QDir(GetTrackListPresetFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(f.PresetFN().isEmpty());
}

TEST_F(TrackListDialogs, PresetWithAmpersandLoadsFromTheMenuAndOkWritesItBack)
{
    // FutureKey stands for a key the program does not know; it must not stop the other values from
    // loading.
    PutTrackListPreset(QStringLiteral("Rock & Roll"),
                       "object TTrackListPreset\r\n  DoNotRepeatArtist = True\r\n  DoNotRepeatArtistTime = 90\r\n"
                       "  DoNotRepeatAlbum = True\r\n  DoNotRepeatAlbumTime = 30\r\n  CheckLastPlayed = True\r\n"
                       "  FutureKey = 5\r\nend\r\n");
    TFrmTrackListPreset f;
    ASSERT_EQ(f.miLoad->actions().size(), 1);
    // Qt takes a single "&" in a menu or label text as the mark for a shortcut key, so it is
    // doubled for display. The file name keeps the single one.
    EXPECT_EQ(f.miLoad->actions().at(0)->text(), QStringLiteral("Rock && Roll"));
    f.miLoad->actions().at(0)->trigger();
    EXPECT_EQ(f.lbPresetName->text(), QStringLiteral("Rock && Roll"));
    EXPECT_TRUE(f.Fr->Rules[0].Check->isChecked());
    EXPECT_EQ(f.Fr->Rules[0].Counter->value(), 90);
    EXPECT_EQ(f.Fr->Rules[2].Counter->value(), 30);
    EXPECT_TRUE(f.Fr->chCheckLastPlayed->isChecked());

    // No answer is queued for a name query here: a loaded preset already has its file, and OK must
    // write to it without asking.
    f.Fr->Rules[2].Counter->setValue(45);
    f.btOK->click();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_TRUE(ValueLines(GetTrackListPresetFileName(QStringLiteral("Rock & Roll")))
                    .contains(QStringLiteral("DoNotRepeatAlbumTime = 45")));
}

TEST_F(TrackListDialogs, UnreadablePresetIsReportedAndTheValuesStay)
{
    PutTrackListPreset(QStringLiteral("good"), "object TTrackListPreset\r\n  DoNotRepeatTrackTime = 20\r\nend\r\n");
    // Cut off in the middle of a line, after a value that can be read. That 99 must not show up
    // anywhere, even though it stands before the damage.
    PutTrackListPreset(QStringLiteral("broken"), "object TTrackListPreset\r\n  DoNotRepeatArtistTime = 99\r\n  Do");
    TFrmTrackListPreset f;
    ASSERT_EQ(f.miLoad->actions().size(), 2);
    // The menu is sorted by name and not by the order of writing, so "broken" comes first.
    f.miLoad->actions().at(1)->trigger(); // "good"
    ASSERT_EQ(f.Fr->Rules[1].Counter->value(), 20);
    f.miLoad->actions().at(0)->trigger(); // "broken"
    ASSERT_EQ(Told.size(), 1);
    EXPECT_TRUE(Told.at(0).startsWith(QStringLiteral("Error|Error loading Track List preset: "))) << Told.at(0).toStdString();
    EXPECT_EQ(f.Fr->Rules[1].Counter->value(), 20);
    // Both the frame and the preset object are checked, as a load that filled either of them while
    // reading would leave the 99 there.
    EXPECT_EQ(f.Fr->Rules[0].Counter->value(), 0);
    EXPECT_EQ(f.lbPresetName->text(), QStringLiteral("good"));
    EXPECT_EQ(f.Preset()->DoNotRepeatArtistTime, 0);
}

TEST_F(TrackListDialogs, PresetDeleteAsksFirst)
{
    PutTrackListPreset(QStringLiteral("a"), "object TTrackListPreset\r\nend\r\n");
    TFrmTrackListPreset f;
    f.miLoad->actions().at(0)->trigger();
    Answer = IDNO;
    f.miDelete->actions().at(0)->trigger();
    EXPECT_EQ(Told, QStringList{QStringLiteral("Delete|Are you sure?")});
    EXPECT_TRUE(QFile::exists(GetTrackListPresetFileName(QStringLiteral("a"))));
    // Answering No must also keep the preset loaded, not just its file.
    EXPECT_EQ(f.PresetFN(), GetTrackListPresetFileName(QStringLiteral("a")));
    Answer = IDYES;
    f.miDelete->actions().at(0)->trigger();
    EXPECT_FALSE(QFile::exists(GetTrackListPresetFileName(QStringLiteral("a"))));
    // The deleted preset was the loaded one, so its name is cleared too. Otherwise a later OK
    // would still be tied to the removed file.
    EXPECT_TRUE(f.PresetFN().isEmpty());
    EXPECT_TRUE(f.lbPresetName->text().isEmpty());
    EXPECT_EQ(f.miLoad->actions().at(0)->text(), QStringLiteral("(no presets)"));
}

// ---- Add Track List -------------------------------------------------------------------------

TEST_F(TrackListDialogs, NewEntriesGetTheFewestFlagDigits)
{
    // The digits after "*" are hexadecimal flags: 1 for random, 4 for subfolders, 8 for
    // ignore-repeat and 10 for series. Random with both boxes ticked is 1 + 4 + 8 = D, and series
    // with subfolders is 10 + 4 + 8 = 1C. In-order has no bit of its own and comes out as 8, since
    // it sets ignore-repeat as well.
    struct Case
    {
        const char *Mode;
        bool Recurse;
        bool Ignore;
        const char *Expected;
    } cases[] = {
        {"random", true, false, "/music/pop*5"},
        {"random", false, false, "/music/pop*1"},
        {"random", true, true, "/music/pop*D"},
        {"series", true, false, "/music/pop*1C"}, // series forces ignore-repeat
        {"inorder", false, false, "/music/pop*8"},
    };
    for (const Case &c : cases) {
        TfrmAddTrackList f;
        f.FillPresetList();
        f.PrepareToShow();
        f.Edit1->setText(QStringLiteral("/music/pop"));
        QRadioButton *rb = QByteArray(c.Mode) == "series" ? f.rbSeries
                           : QByteArray(c.Mode) == "inorder" ? f.rbInOrder
                                                               : f.rbRandom;
        rb->click();
        // A click toggles the box, so this relies on both boxes being clear in a new dialog.
        if (c.Recurse)
            f.chRecurse->click();
        if (c.Ignore)
            f.chIgnoreRepeat->click();
        f.btOK->click();
        EXPECT_EQ(f.result(), int(QDialog::Accepted)) << c.Expected;
        EXPECT_EQ(f._res, QString::fromUtf8(c.Expected));
    }
    EXPECT_TRUE(Told.isEmpty());
}

TEST_F(TrackListDialogs, EditingPreFillsAndDropsUnknownBits)
{
    PutTrackListPreset(QStringLiteral("Night"), "object TTrackListPreset\r\nend\r\n");
    // 17 is 10 + 4 + 2 + 1: series wins over random, 1 and 2 are dropped, and ignore-repeat is
    // added, which gives 1C. 27 is 20 + 4 + 2 + 1, of which only 4 + 1 = 5 remains. A lone 2 has
    // no known bit, so it is read as in-order and written as 8. In the first row the preset is
    // found despite the different case and is written back as its file is spelled.
    struct Case
    {
        const char *Entry;
        const char *Checked; // the selection radio shown
        bool Recurse;
        bool Ignore;
        bool Preset;
        const char *Result;
    } cases[] = {
        {"/m/a*17|night", "series", true, true, true, "/m/a*1C|Night"},
        {"/m/a*27", "random", true, false, false, "/m/a*5"},
        {"/m/a*2", "inorder", false, true, false, "/m/a*8"},
        {"/m/a*D|Gone", "random", true, true, false, "/m/a*D"}, // the preset file is gone
        {"library:Rock*9", "random", false, true, false, "library:Rock*9"},
    };
    for (const Case &c : cases) {
        TfrmAddTrackList f;
        f.FillPresetList();
        f.PreFill(QString::fromUtf8(c.Entry));
        f.PrepareToShow();
        const QByteArray mode(c.Checked);
        EXPECT_EQ(f.rbSeries->isChecked(), mode == "series") << c.Entry;
        EXPECT_EQ(f.rbInOrder->isChecked(), mode == "inorder") << c.Entry;
        EXPECT_EQ(f.rbRandom->isChecked(), mode == "random") << c.Entry;
        EXPECT_EQ(f.chRecurse->isChecked(), c.Recurse) << c.Entry;
        EXPECT_EQ(f.chIgnoreRepeat->isChecked(), c.Ignore) << c.Entry;
        EXPECT_EQ(f.chUsePreset->isChecked(), c.Preset) << c.Entry;
        // SetUp left the services empty, so no list can report a position and the box starts at 1.
        EXPECT_EQ(f.nbPosition->value(), 1) << c.Entry;
        f.btOK->click();
        EXPECT_EQ(f._res, QString::fromUtf8(c.Result)) << c.Entry;
    }
}

TEST_F(TrackListDialogs, PositionIsSetOnlyWhenChangedForOrderedLists)
{
    QList<QPair<QString, int>> set;
    bool answer = false;
    vc::TTrackListServices s;
    // The service counts from 0 and the box from 1: 6 is shown as 7, and 5 in the box is sent as
    // 4.
    s.GetPositionInList = [](const QString &S) { return S == QStringLiteral("/m/b*8") ? 6 : 0; };
    s.SetPositionInList = [&](const QString &S, int32_t APos) {
        set.append({S, APos});
        return answer;
    };
    vc::SetTrackListServices(s);

    {   // Unchanged position: the running list is not touched.
        TfrmAddTrackList f;
        f.PreFill(QStringLiteral("/m/b*8"));
        f.PrepareToShow();
        EXPECT_EQ(f.nbPosition->value(), 7);
        EXPECT_TRUE(f.nbPosition->isEnabled());
        f.btOK->click();
        EXPECT_TRUE(set.isEmpty());
    }
    {   // A list not loaded yet: warned, the entry still returned.
        TfrmAddTrackList f;
        f.PrepareToShow();
        f.Edit1->setText(QStringLiteral("/m/c"));
        f.rbInOrder->click();
        f.nbPosition->setValue(5);
        f.btOK->click();
        EXPECT_EQ(f.result(), int(QDialog::Accepted));
        EXPECT_EQ(f._res, QStringLiteral("/m/c*8"));
        ASSERT_EQ(set.size(), 1);
        // The list is named by the finished entry including its flags, not by the bare path, so
        // the position is set only after the entry has been built.
        EXPECT_EQ(set.at(0), qMakePair(QStringLiteral("/m/c*8"), 4));
        ASSERT_EQ(Told.size(), 1);
        EXPECT_TRUE(Told.at(0).startsWith(QStringLiteral("Position|Setting position for the Track List failed.")));
    }
    {   // Random: the box is disabled and nothing is set.
        TfrmAddTrackList f;
        f.PrepareToShow();
        f.Edit1->setText(QStringLiteral("/m/d"));
        EXPECT_FALSE(f.nbPosition->isEnabled());
        EXPECT_FALSE(f.lbPosition->isEnabled());
        // A disabled box can still be changed from code. The 9 shows that the selection mode, not
        // the value, decides whether a position is sent.
        f.nbPosition->setValue(9);
        f.btOK->click();
        EXPECT_EQ(set.size(), 1);
    }
    // The service reads this variable by reference, so from here on it reports success and no
    // second warning may appear.
    answer = true;
    {
        TfrmAddTrackList f;
        f.PrepareToShow();
        f.Edit1->setText(QStringLiteral("/m/e"));
        f.rbSeries->click();
        f.nbPosition->setValue(3);
        f.btOK->click();
        ASSERT_EQ(set.size(), 2);
        // Series without subfolders is 10 + 8 = 18, and position 3 is sent as 2.
        EXPECT_EQ(set.at(1), qMakePair(QStringLiteral("/m/e*18"), 2));
        EXPECT_EQ(Told.size(), 1);
    }
}

TEST_F(TrackListDialogs, EmptySourceKeepsTheDialogOpen)
{
    TfrmAddTrackList f;
    f.PrepareToShow();
    f.show();
    f.btOK->click();
    // The recorded message and the unchanged result together show that OK stopped at the check and
    // did not accept the dialog.
    EXPECT_EQ(Told, QStringList{QStringLiteral("Error|Please select playlist/folder.")});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.result(), 0);
}

TEST_F(TrackListDialogs, CreateEventBuildsTheSeriesCommand)
{
    QStringList commands;
    vc::TTrackListServices s;
    s.CreateSchedulerEvent = [&commands](const QString &ACommand) { commands << ACommand; };
    vc::SetTrackListServices(s);

    TfrmAddTrackList f;
    f.FillPresetList();
    f.PrepareToShow();
    f.show();
    // The button needs both the series mode and a source. The steps below meet the two conditions
    // one after the other to show that neither is enough alone.
    EXPECT_FALSE(f.btCreateEvent->isEnabled()); // random
    f.rbSeries->click();
    EXPECT_FALSE(f.btCreateEvent->isEnabled()); // no source
    f.Edit1->setText(QStringLiteral("/shows/pod"));
    f.chRecurse->click();
    ASSERT_TRUE(f.btCreateEvent->isEnabled());
    f.btCreateEvent->click();
    EXPECT_EQ(commands, QStringList{QStringLiteral("series advance /shows/pod*1C")});
    EXPECT_TRUE(f.isVisible()); // stays open

    // With EventRes set, the same button hands the command back in _res and closes the dialog, so
    // a caller must be ready for a command there instead of a plain entry.
    f.EventRes = true;
    f.btCreateEvent->click();
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(f._res, QStringLiteral("series advance /shows/pod*1C"));
}

TEST_F(TrackListDialogs, LibraryMenuListsTheTrackDatabasesLibraries)
{
    TfrmAddTrackList f;
    EXPECT_FALSE(f.FillLibraryMenu()); // no database: an empty menu
    EXPECT_TRUE(f.pmLibrary->actions().isEmpty());

    TdmSQLite db;
    db.SetUserDir(P);
    db.Connect(P + QStringLiteral("tracks.db"));
    int32_t id = 0;
    ASSERT_TRUE(db.LibraryCreate(QStringLiteral("Rock & Pop"), id));
    ASSERT_TRUE(db.LibraryCreate(QStringLiteral("Jazz"), id));
    // The global pointer refers to a local object, so it is set for this one call and cleared
    // before the next assertion, which could leave the test early.
    dmSQLite = &db;
    const bool filled = f.FillLibraryMenu();
    dmSQLite = nullptr;
    ASSERT_TRUE(filled);
    ASSERT_EQ(f.pmLibrary->actions().size(), 2);
    // Jazz was created second but is listed first: the menu goes by name, not by id.
    EXPECT_EQ(f.pmLibrary->actions().at(0)->text(), QStringLiteral("Jazz"));
    EXPECT_EQ(f.pmLibrary->actions().at(1)->text(), QStringLiteral("Rock && Pop"));
    f.pmLibrary->actions().at(1)->trigger();
    // The name goes into the source with its single "&"; the doubled one is only for the menu.
    EXPECT_EQ(f.Edit1->text(), QStringLiteral("library:Rock & Pop"));
}

// Picks APath in the file dialog that opens next.
void PickInFileDialog(const QString &APath, QString *AFilter)
{
    // Works like AnswerNameQuery: it is queued before the click and tries again until a file
    // dialog is the active modal window.
    QTimer::singleShot(0, [APath, AFilter] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!d) {
            PickInFileDialog(APath, AFilter);
            return;
        }
        // The filters are read before the choice is made, as that ends the dialog. AFilter may be
        // null when the caller does not need them.
        if (AFilter)
            *AFilter = d->nameFilters().join(QLatin1Char(';'));
        vctest::ChooseInFileDialog(*d, APath);
    });
}

TEST_F(TrackListDialogs, PlaylistAndFolderPickersFillTheSource)
{
    const QString list = P + QStringLiteral("shows.m3u8");
    ASSERT_TRUE(vctest::writeFile(list, "#EXTM3U\r\n/music/a.mp3\r\n"));
    QDir().mkpath(P + QStringLiteral("music/pop"));
    TfrmAddTrackList f;
    f.PrepareToShow();
    f.show();
    QString filter;
    PickInFileDialog(list, &filter);
    f.btSelectPlaylist->click();
    EXPECT_EQ(f.Edit1->text(), list);
    EXPECT_TRUE(filter.contains(QStringLiteral("*.m3u8"))) << filter.toStdString();

    PickInFileDialog(P + QStringLiteral("music/pop"), nullptr);
    f.btSelectFolder->click();
    // Both sides are cleaned first, so that a slash at the end of the folder makes no difference.
    EXPECT_EQ(QDir::cleanPath(f.Edit1->text()), QDir::cleanPath(P + QStringLiteral("music/pop")));
}

// ---- generator presets ------------------------------------------------------------------------

QStringList Rows(const TSuListView &L)
{
    QStringList out;
    // Headers are list rows of their own and are kept here, so an index in this result is also the
    // row number to pass to SelectRow.
    for (int i = 0; i < L.ItemCount(); ++i) {
        const PVItem it = L._items.Get(i);
        out << (it->IsGroupHeader ? QStringLiteral("[%1]").arg(it->GroupName) : it->Caption);
    }
    return out;
}

TEST_F(TrackListDialogs, PresetListGroupsAndPicks)
{
    PutGenPreset(QStringLiteral("b"), QStringLiteral("Day"));
    PutGenPreset(QStringLiteral("a"), QString());
    PutGenPreset(QStringLiteral("c"), QStringLiteral("Day"));
    PutGenPreset(QStringLiteral("d"), QStringLiteral("Night"));
    // A preset that cannot be read is still listed, among those without a group, so that the user
    // can see it.
    ASSERT_TRUE(vctest::writeFile(GetGenPresetFileName(QStringLiteral("e")), "garbage"));
    TPresetListFrm f;
    f.show();
    EXPECT_EQ(Rows(*f.L), (QStringList{"a", "e", "[Day]", "b", "c", "[Night]", "d"}));

    {   // OK without a selection closes with no name.
        TPresetListFrm g;
        g.show();
        g.Button1->click();
        EXPECT_FALSE(g.isVisible());
        EXPECT_EQ(g.result(), int(QDialog::Accepted));
        // Accepted does not mean that a preset was picked; a caller has to look at PresetName as
        // well.
        EXPECT_TRUE(g.PresetName.isEmpty());
    }
    f.L->SelectRow(2, true); // a header: OK keeps the window open
    f.Button1->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.PresetName.isEmpty());
    // The header is deselected first so that "c" in row 4 is the only selected row when OK looks
    // for the choice.
    f.L->SelectRow(2, false);
    f.L->SelectRow(4, true);
    f.Button1->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.PresetName, QStringLiteral("c"));
}

TEST_F(TrackListDialogs, PresetListSpeaksTheGeneratorsLanguage)
{
    QDir().mkpath(P + QStringLiteral("Lang/En"));
    // Written before the dialog is built, so that the text is there when the dialog looks up its
    // captions.
    ASSERT_TRUE(vctest::writeFile(P + QStringLiteral("Lang/En/lang_listsmith.ini"),
                                  "[SavePreset]\r\nButton2=Abbrechen\r\n"));
    TPresetListFrm f;
    f.show();
    EXPECT_EQ(f.Button2->text(), QStringLiteral("Abbrechen"));
}

TEST_F(TrackListDialogs, PresetListDeletesAfterConfirmation)
{
    PutGenPreset(QStringLiteral("only"), QStringLiteral("G"));
    TPresetListFrm f;
    f.show();
    ASSERT_EQ(Rows(*f.L), (QStringList{"[G]", "only"}));
    f.L->SelectRow(1, true);
    Answer = IDNO;
    f.BitBtn6->click();
    EXPECT_EQ(Told, QStringList{QStringLiteral("Question|Are you sure you want to delete preset?")});
    EXPECT_EQ(f.L->ItemCount(), 2);
    Answer = IDYES;
    f.BitBtn6->click();
    EXPECT_FALSE(QFile::exists(GetGenPresetFileName(QStringLiteral("only"))));
    // The header goes together with the last preset of its group, so the count falls from 2 to 0
    // and not to 1.
    EXPECT_EQ(f.L->ItemCount(), 0);
}

TEST_F(TrackListDialogs, PresetListFindWraps)
{
    for (const char *n : {"Jazz morning", "pop", "jazz night", "rock"})
        PutGenPreset(QString::fromUtf8(n), QString());
    TPresetListFrm f;
    f.show();
    ASSERT_EQ(Rows(*f.L), (QStringList{"Jazz morning", "jazz night", "pop", "rock"}));
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    QApplication::sendEvent(&f, &ctrlF);
    EXPECT_TRUE(f.FindDialog1->isVisible());
    // Written in capitals to show that the search ignores case; it has to match both rows 0 and 1.
    f.FindText->setText(QStringLiteral("JAZZ"));
    QList<int> found;
    for (int i = 0; i < 4; ++i) {
        // With nothing selected the search starts at row 0. The third call finds no match after
        // row 1 and leaves the selection there, and the fourth one finds row 0 again.
        f.FindDialog1Find();
        found << f.L->SelectedIndex();
    }
    // The third find runs off the end and starts again at the top.
    EXPECT_EQ(found, (QList<int>{0, 1, 1, 0}));
}

} // namespace
