// The batch window, its log window with a real batch process, and the category import.
#include "controls/sulistview.h"
#include "core/datafolder.h"
#include "core/eventshandover.h"
#include "core/gensettings.h"
#include "core/settingsstore.h"
#include "generator/gen_store.h"
#include "listsmith/frm_importpreset.h"
#include "listsmith/frm_multiple.h"
#include "ls_testutil.h"
#include "platform/winapi/cmdline.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QHeaderView>
#include <QTableWidget>

#include <unistd.h>

using vc::ls::BatchFileList;

// Adds the generator settings to the window fixture. They are created after the base has set up
// the temporary data folder and released before the base puts the old message box presenter back,
// so each test starts with settings of its own.
class ListsmithBatch : public ListsmithWindows
{
protected:
    void SetUp() override
    {
        ListsmithWindows::SetUp();
        vc::InitGenSettings();
    }
    void TearDown() override
    {
        vc::DoneGenSettings();
        ListsmithWindows::TearDown();
    }
};

// Pins how the "-out=" value is put together: the names are joined by "|", the folder goes before
// the first name only, and a name that ends in neither .m3u nor .m3u8, in whatever case, gets
// .m3u8 appended.
TEST_F(ListsmithBatch, FileListsTakeTheFolderAndTheExtension)
{
    struct TCase
    {
        const char *Folder;
        QStringList Files;
        const char *List;
    };
    // The second case shows that a folder's own trailing slash is not doubled, the third that
    // another extension is kept and added to, and the last that the dot in "/o.d" does not pass
    // for an extension.
    const TCase cases[] = {
        {"/out", {"x_%nn", "y.m3u"}, "/out/x_%nn.m3u8|y.m3u"},
        {"/out/", {"list.M3U8"}, "/out/list.M3U8"},
        {"/out", {"list.txt"}, "/out/list.txt.m3u8"},
        {"/out", {"list.txt.m3u8", "b.M3U"}, "/out/list.txt.m3u8|b.M3U"},
        {"/o.d", {"plain", "sub/plain"}, "/o.d/plain.m3u8|sub/plain.m3u8"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(BatchFileList(QString::fromLatin1(c.Folder), c.Files), QString::fromLatin1(c.List));
}

// A preset name with blanks and quotes must survive the quoting: splitting the built line has to
// give exactly the program and the arguments from BuildArguments.
TEST_F(ListsmithBatch, TheCommandLineSplitsBackIntoTheSameArguments)
{
    TMultiGenFrm f;
    // A row is "preset=file name"; the presets and the files end up in two separate lists in the
    // same order.
    f.SetRows({QStringLiteral("A=x_%nn"), QStringLiteral("My \"best\" show=y.m3u")});
    f.edPath->setText(QStringLiteral("/out dir"));
    f.UpDown1->setValue(2);
    f.UpDown2->setValue(1);
    const QStringList args{QStringLiteral("-preset=A|My \"best\" show"), QStringLiteral("-out=/out dir/x_%nn.m3u8|y.m3u"),
                           QStringLiteral("-n=2"), QStringLiteral("-s=1")};
    EXPECT_EQ(f.BuildArguments(), args);
    // With false the line starts with the program's full path in AppDir(), with true with its bare
    // name.
    EXPECT_EQ(vc::SplitCommandLine(f.BuildCommandLine(false)), QStringList{AppDir() + QStringLiteral("Listsmith")} + args);
    EXPECT_EQ(vc::SplitCommandLine(f.BuildCommandLine(true)), QStringList{QStringLiteral("Listsmith")} + args);
    EXPECT_FALSE(f.BuildCommandLine(true).contains(QStringLiteral(".exe")));
    // A row moved by its header moves in the batch too.
    f.VL->verticalHeader()->moveSection(1, 0);
    // moveSection changes only the visual order of a QHeaderView, not the table's own rows, so the
    // arguments have to be read in visual order. Both lists must turn round together, or a preset
    // would be written to the other's file.
    EXPECT_EQ(f.BuildArguments().value(0), QStringLiteral("-preset=My \"best\" show|A"));
    EXPECT_EQ(f.BuildArguments().value(1), QStringLiteral("-out=/out dir/y.m3u|x_%nn.m3u8"));
}

TEST_F(ListsmithBatch, AnEmptyFolderStopsEverything)
{
    TMultiGenFrm f;
    f.SetRows({QStringLiteral("A=x")});
    // A known text on the clipboard shows that the refused copy did not overwrite it.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    f.CopyCommandLine();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    // Null means that no log window was made and so no batch was started.
    EXPECT_EQ(f.GenerateClick(), nullptr);
    // One message for each of the two refused calls, recorded by the fixture as "caption|text".
    EXPECT_EQ(Told, (QStringList{QStringLiteral("Path is empty|Playlist save path is empty."),
                                 QStringLiteral("Path is empty|Playlist save path is empty.")}));
    f.edPath->setText(QStringLiteral("/out"));
    f.CopyCommandLine();
    EXPECT_EQ(QApplication::clipboard()->text(), f.BuildCommandLine(false));
}

TEST_F(ListsmithBatch, ShowProposesThePresetAndClosingKeepsTheValues)
{
    // The proposal depends on no rows being stored, so whatever is there is cleared first.
    ComGenSettings()->MultiGenPresets.clear();
    {
        TMultiGenFrm f;
        f.PresetName = QStringLiteral("Morning");
        f.show();
        EXPECT_EQ(f.Rows(), QStringList{QStringLiteral("Morning=playlist_%nn")});
        EXPECT_FALSE(f.Createevent1->isEnabled());
        // Only the handle's presence matters here: nothing is sent to it, and setting it is what
        // enables the event action.
        f.SetPlayerWnd(42);
        EXPECT_TRUE(f.Createevent1->isEnabled());
        f.edPath->setText(QStringLiteral("/lists"));
        f.UpDown1->setValue(3);
        // Closing writes the rows, path and count to the settings, which are checked after the
        // window is gone.
        f.close();
    }
    EXPECT_EQ(ComGenSettings()->MultiGenPresets, QStringLiteral("Morning=playlist_%nn"));
    EXPECT_EQ(ComGenSettings()->MultiGenPath, QStringLiteral("/lists"));
    EXPECT_EQ(ComGenSettings()->MultiGenNum, 3);
    // With rows stored, they come back instead.
    TMultiGenFrm g;
    // Stored rows win over the preset name, so "Other" must not appear.
    g.PresetName = QStringLiteral("Other");
    g.show();
    EXPECT_EQ(g.Rows(), QStringList{QStringLiteral("Morning=playlist_%nn")});
}

TEST_F(ListsmithBatch, BatchPresetsSaveAndLoad)
{
    TMultiGenFrm f;
    f.show();
    f.SetRows({QStringLiteral("A=a_%nn"), QStringLiteral("B=b")});
    f.edPath->setText(QStringLiteral("/out"));
    f.UpDown1->setValue(4);
    f.UpDown2->setValue(7);
    // Takes the place of the name question; returning true accepts the name.
    f.AskPresetName = [](QString &AName) {
        AName = QStringLiteral("Weekly");
        return true;
    };
    f.SavePresetClick();
    const QString file = vc::ls::BatchPresetFolder() + QStringLiteral("Weekly.prs");
    ASSERT_TRUE(QFile::exists(file));
    // Rows and path are emptied so that the values checked below can only come from the file.
    f.SetRows({});
    f.edPath->clear();
    f.LoadPresetClick(nullptr, file);
    EXPECT_EQ(f.Rows(), (QStringList{QStringLiteral("A=a_%nn"), QStringLiteral("B=b")}));
    EXPECT_EQ(f.edPath->text(), QStringLiteral("/out"));
    EXPECT_EQ(f.UpDown1->value(), 4);
    EXPECT_EQ(f.UpDown2->value(), 7);
    // A file that cannot be read changes nothing.
    PutDataFile(QStringLiteral("Presets/ListsmithMultiple/Bad.prs"), "object TMGPresetObject\r\n  SaveDir = 'x");
    // The string in Bad.prs is never closed, so reading fails, and the path from the good preset
    // has to stay.
    f.LoadPresetClick(nullptr, vc::ls::BatchPresetFolder() + QStringLiteral("Bad.prs"));
    EXPECT_EQ(f.edPath->text(), QStringLiteral("/out"));
}

TEST_F(ListsmithBatch, ARealBatchFillsItsLogAndClosingItEndsTheBatchWith1)
{
    // The batch is the real program beside this one, in a data folder of its own that its
    // environment names.
    QTemporaryDir home;
    // The batch looks for its data below XDG_DATA_HOME, which is pointed at this temporary folder
    // further down. The preset and the music therefore have to be in place here before it starts.
    const QString d = home.filePath(QStringLiteral("data/vellacast/Vellacast_build/"));
    ASSERT_TRUE(QDir().mkpath(d + QStringLiteral("Presets/ListsmithPro")));
    ASSERT_TRUE(QDir().mkpath(d + QStringLiteral("music")));
    ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=2", "-c:a", "flac",
                                            d + QStringLiteral("music/t.flac")}),
              0);
    TGenSettings p;
    TCategory *c = p.GetCategories()->Add();
    c->SrcPlaylists = d + QStringLiteral("music");
    c->SrcInsertType = 1;
    c->LengthType = 0;
    c->Length0 = 1;
    p.OverlapAmount = 0;
    // The rotation needs a part that names the category by its id; the category alone would not be
    // played.
    p.GetParts()->Add()->CatID = c->CategoryID;
    p.UseLen = true;
    p.Len = 1000 * 1440; // only a stop ends it
    WriteComponentTextFile(&p, d + QStringLiteral("Presets/ListsmithPro/Long.genprs"));
    // The window starts the "Listsmith" found in AppDir(), so a link there leads to the real
    // program.
    ASSERT_EQ(::symlink(VC_LISTSMITH_PATH, QFile::encodeName(AppDir() + QStringLiteral("Listsmith")).constData()), 0);
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    // Runs on an early return from a failed ASSERT too, so neither the changed environment nor the
    // link reaches later tests. Being declared before the window, it runs after the window is
    // destroyed.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", oldData);
        QFile::remove(AppDir() + QStringLiteral("Listsmith"));
    });

    TMultiGenFrm f;
    f.SetRows({QStringLiteral("Long=long_%nn")});
    f.edPath->setText(home.filePath(QStringLiteral("out")));
    // The log window deletes itself when closed; the QPointer turns null then, which is what the
    // wait below watches.
    QPointer<TfrmLog> log = f.GenerateClick();
    ASSERT_TRUE(log);
    // Taken before the close, because the log window is gone by the time the exit code is read.
    const vc::ProcessHandle batch = log->Process();
    ASSERT_TRUE(batch.IsValid());
    // The lambda tests the pointer first, as the window might vanish while waiting. A minute
    // leaves room for the program to start.
    EXPECT_TRUE(vctest::waitUntil([&] { return log && log->Memo1->toPlainText().contains(QStringLiteral("Creating playlist...")); },
                                  60000))
        << (log ? log->Memo1->toPlainText().toStdString() : std::string());
    EXPECT_TRUE(log->Memo1->toPlainText().startsWith(QStringLiteral("Preset: Long")));
    // Closing stops a run that would not end by itself. The abort makes the command line mode
    // return 1, which tells a stopped batch from a finished one.
    log->close();
    EXPECT_TRUE(vctest::waitUntil([&] { return !log; }, 20000)); // it frees itself
    ASSERT_EQ(batch.Wait(60000), vc::ProcessHandle::WaitResult::Ended);
    EXPECT_EQ(batch.ExitCode(), 1);
}

TEST_F(ListsmithBatch, ImportingTwiceGivesTwoCopiesWithNewIds)
{
    TGenSettings src;
    for (const char *n : {"Rock", "Pop", "Jazz"}) {
        TCategory *c = src.GetCategories()->Add();
        c->Name = QString::fromLatin1(n);
    }
    // The import window lists stored presets, so the source must be saved before the window is
    // shown.
    ASSERT_TRUE(SaveGenPreset(QStringLiteral("Source"), &src));
    TGenSettings target;
    int imported = 0;
    TImportFrm f(&target);
    f.OnImported = [&] { ++imported; };
    f.show();
    int row = -1;
    // Group headers share the list with the presets, so the row is found by caption and not by a
    // fixed index.
    for (int i = 0; i < f.L->_items.Count(); ++i)
        if (!f.L->_items.Get(i)->IsGroupHeader && f.L->_items.Get(i)->Caption == QStringLiteral("Source"))
            row = i;
    ASSERT_GE(row, 0);
    f.SelectPreset(row);
    ASSERT_EQ(f.CL->count(), 3);
    for (int round = 0; round < 2; ++round) {
        // The import leaves its items selected, so the second round starts from a cleared
        // selection and picks the same two again.
        f.CL->clearSelection();
        f.CL->item(0)->setSelected(true);
        f.CL->item(2)->setSelected(true);
        f.ImportClick();
        EXPECT_EQ(f.CL->count(), 3); // the source list is complete again
        EXPECT_TRUE(f.CL->item(0)->isSelected() && f.CL->item(2)->isSelected() && !f.CL->item(1)->isSelected());
    }
    EXPECT_EQ(imported, 2);
    // Two rounds of two categories each; Pop was never selected.
    ASSERT_EQ(target.GetCategories()->Count(), 4);
    QStringList names, ids;
    for (int i = 0; i < 4; ++i) {
        names << target.GetCategories()->Items(i)->Name;
        ids << target.GetCategories()->Items(i)->CategoryID;
    }
    EXPECT_EQ(names, (QStringList{"Rock - copy", "Jazz - copy", "Rock - copy", "Jazz - copy"}));
    // Still four after removing duplicates means that no two copies share an id, although the same
    // category was imported twice.
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 4);
    for (const QString &id : ids) {
        EXPECT_EQ(id.size(), 20);
        EXPECT_NE(id, src.GetCategories()->Items(0)->CategoryID);
    }
    // The source preset itself is unchanged.
    TGenSettings again;
    // Loaded afresh from the store, so it shows what was saved and not the src object in memory.
    ASSERT_TRUE(LoadGenPreset(QStringLiteral("Source"), &again));
    EXPECT_EQ(again.GetCategories()->Count(), 3);
}

TEST_F(ListsmithBatch, CreateEventHandsThePlayerARunCommandWithoutTheFolder)
{
    QStringList got;
    // Plays the player: a window of class "TForm1" that decodes each WM_COPYDATA record and keeps
    // the command. The 1 it returns tells the sender that the record was handled.
    const HWND player = AllocateHWnd(
        [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m != WM_COPYDATA)
                return DefWindowProc(w, m, wp, lp);
            const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(lp);
            if (const auto c = vc::DecodeNewEventCommand(cds->lpData, qsizetype(cds->cbData)))
                got << *c;
            return 1;
        },
        QStringLiteral("TForm1"));
    // Declared before the batch window, so the player's window outlives it.
    const auto free = qScopeGuard([&] { DeallocateHWnd(player); });
    TMultiGenFrm f;
    f.SetPlayerWnd(player);
    f.SetRows({QStringLiteral("A=a_%nn")});
    f.CreateEventClick(); // no folder: nothing is sent
    EXPECT_TRUE(got.isEmpty());
    f.edPath->setText(QStringLiteral("/out"));
    f.CreateEventClick();
    ASSERT_EQ(got.size(), 1);
    // The event carries the bare program name, not the path of this installation.
    EXPECT_EQ(got[0], QStringLiteral("run ") + f.BuildCommandLine(true));
    EXPECT_TRUE(got[0].startsWith(QStringLiteral("run Listsmith -preset=A "))) << got[0].toStdString();
    // A batch too long for the record is refused, not cut.
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many << QStringLiteral("Preset number %1=a_rather_long_file_name_%2_%nn").arg(i).arg(i);
    // Sixty rows of at least 44 characters make more than 2600, far beyond the 1025 a record
    // holds. The "%nn" survives arg(), which replaces only numbered markers.
    f.SetRows(many);
    // Drops what the earlier clicks reported, so the one message counted below belongs to the
    // refusal.
    Told.clear();
    f.CreateEventClick();
    EXPECT_EQ(got.size(), 1);
    EXPECT_EQ(Told.size(), 1);
}
