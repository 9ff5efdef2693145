/*
 * Tests the small dialogs around a generation run: saving a preset, inserting a command, showing
 * progress and setting the repeat protection. Dialogs opened through a function are modal, so a
 * lambda given to OnNextModal beforehand fills and closes them, and the test then looks at the
 * result and the caller's values. Forms built directly are shown and driven through their
 * controls. The progress window is shared: it is opened by ShowGenerationProgress, found through
 * GenerationProgress and ended by CloseGenerationProgress. One test runs the real generator on a
 * worker thread and stops it from that window.
 */
#include "controls/suaccessible.h"
#include "core/gensettings.h"
#include "data/db_sqlite.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "generator/gen.h"
#include "generator/gen_channel.h"
#include "listsmith/frm_inscommand.h"
#include "listsmith/frm_progress.h"
#include "listsmith/frm_repeatdialogs.h"
#include "listsmith/frm_saveprsquery.h"
#include "ls_testutil.h"
#include "player/playout/ui/frm_artists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QThread>

using vc::ls::CloseGenerationProgress;
using vc::ls::GenerationProgress;
using vc::ls::ShowGenerationProgress;
using vc::ls::TProgressFrm;

namespace {

// Writes the smallest readable preset. With an empty AGroup the Group line is left out altogether.
// AGroup goes between the quotes as it is, so it must not hold a quote itself.
void PutPreset(const QString &AName, const QString &AGroup)
{
    QByteArray text = "object TGenSettings\r\n";
    if (!AGroup.isEmpty())
        text += "  Group = '" + AGroup.toUtf8() + "'\r\n";
    text += "end\r\n";
    // A failure here is reported but ends only this helper; the calling test goes on.
    ASSERT_TRUE(vctest::writeFile(GetGenPresetFileName(AName), text));
}

} // namespace

// ---- save preset ---------------------------------------------------------------------------------

TEST_F(ListsmithWindows, SavePresetListsGroupsOnceAndSkipsFolders)
{
    PutPreset(QStringLiteral("a"), QStringLiteral("Morning"));
    PutPreset(QStringLiteral("b"), QStringLiteral("Morning"));
    PutPreset(QStringLiteral("c"), QString());
    PutPreset(QStringLiteral("d"), QStringLiteral("Night"));
    // Breaks off inside a property name, so it can't be read as settings. The preset is still
    // listed by its file name and merely adds no group.
    ASSERT_TRUE(vctest::writeFile(GetGenPresetFolder() + QStringLiteral("broken.genprs"), "object TGenSettings\r\n  Gro"));
    // A folder whose name ends like a preset, with a real preset inside. Neither may be listed:
    // folders are skipped and not searched.
    QDir().mkpath(GetGenPresetFolder() + QStringLiteral("x.genprs"));
    ASSERT_TRUE(vctest::writeFile(GetGenPresetFolder() + QStringLiteral("x.genprs/inner.genprs"), "object TGenSettings\r\nend\r\n"));

    QComboBox groups;
    QStringList presets;
    FillPresetGroups(&groups, presets);
    EXPECT_EQ(presets, (QStringList{"a", "b", "broken", "c", "d"}));
    // Morning stands in two presets but appears once, and the preset without a group adds no blank
    // item.
    ASSERT_EQ(groups.count(), 2);
    EXPECT_EQ(groups.itemText(0), QStringLiteral("Morning"));
    EXPECT_EQ(groups.itemText(1), QStringLiteral("Night"));
}

TEST_F(ListsmithWindows, SavePresetAsksOnlyForAnotherPresetOfExactlyThatName)
{
    PutPreset(QStringLiteral("Rock"), QStringLiteral("Day"));
    PutPreset(QStringLiteral("Pop"), QString());
    // The preset being saved is called Rock, so typing Rock is no conflict. "Pop" matches another
    // preset and asks; "pop" differs in case and does not. An empty name is accepted without a
    // question.
    struct TCase
    {
        const char *Typed;
        bool Asks;
    } cases[] = {{"Rock", false}, {"ROCK", false}, {"Pop", true}, {"pop", false}, {"New", false}, {"", false}};
    for (const TCase &k : cases) {
        // Cleared in each round, so that the size below counts the questions of one case only.
        Told.clear();
        QString name = QStringLiteral("Rock"), group = QStringLiteral("Day");
        // The reference to k is good because the handler runs inside ShowSavePresetDialog, within
        // the same round of the loop.
        OnNextModal([&k](QWidget *AW) {
            auto *f = qobject_cast<TSavePresetFrm *>(AW);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->edName->text(), QStringLiteral("Rock"));
            EXPECT_EQ(f->cbGroup->currentText(), QStringLiteral("Day"));
            f->edName->setText(QString::fromUtf8(k.Typed));
            f->cbGroup->setEditText(QStringLiteral("Evening"));
            f->OkClick();
        });
        Answer = IDYES;
        EXPECT_TRUE(ShowSavePresetDialog(name, group)) << k.Typed;
        EXPECT_EQ(Told.size(), k.Asks ? 1 : 0) << k.Typed;
        if (k.Asks) {
            EXPECT_EQ(Told.value(0), QStringLiteral("Overwrite|Preset with this name already exists. Overwrite?"));
        }
        EXPECT_EQ(name, QString::fromUtf8(k.Typed));
        EXPECT_EQ(group, QStringLiteral("Evening"));
    }

    // No keeps the dialog open; Cancel then returns false.
    QString name = QStringLiteral("Rock"), group;
    Answer = IDNO;
    OnNextModal([](QWidget *AW) {
        auto *f = qobject_cast<TSavePresetFrm *>(AW);
        ASSERT_TRUE(f);
        f->edName->setText(QStringLiteral("Pop"));
        f->OkClick();
        // OkClick has returned but the dialog is still up, so the handler must press Cancel, or
        // the call that opened it would not come back.
        EXPECT_TRUE(f->isVisible());
        f->btCancel->click();
    });
    EXPECT_FALSE(ShowSavePresetDialog(name, group));
    EXPECT_EQ(name, QStringLiteral("Rock"));
}

// ---- insert command ----------------------------------------------------------------------------

TEST_F(ListsmithWindows, InsertCommandReturnsTheTextUnchanged)
{
    // The dialog does not show this text: it opens with "stop", its only item.
    QString cmd = QStringLiteral("x");
    OnNextModal([](QWidget *AW) {
        auto *f = qobject_cast<vc::ls::TInsCommandFrm *>(AW);
        ASSERT_TRUE(f);
        ASSERT_EQ(f->cbCommand->count(), 1);
        EXPECT_EQ(f->cbCommand->currentText(), QStringLiteral("stop"));
        f->cbCommand->setEditText(QStringLiteral(" volume 50 "));
        f->btOK->click();
    });
    EXPECT_TRUE(vc::ls::ShowInsertCommandDialog(cmd));
    EXPECT_EQ(cmd, QStringLiteral(" volume 50 "));
    OnNextModal([](QWidget *AW) { qobject_cast<QDialog *>(AW)->reject(); });
    EXPECT_FALSE(vc::ls::ShowInsertCommandDialog(cmd));
    // Cancel empties the string instead of keeping the earlier command, so a caller has to go by
    // the return value.
    EXPECT_TRUE(cmd.isEmpty());
}

// ---- progress ----------------------------------------------------------------------------------

TEST_F(ListsmithWindows, ProgressShowsElapsedTimeAndTenthsOfAPercent)
{
    QWidget main;
    main.show();
    // The clock starts at 5000 and not at 0, which shows that the window subtracts its start time.
    qint64 now = 5000;
    TProgressFrm *f = ShowGenerationProgress(&main);
    ASSERT_EQ(GenerationProgress(), f);
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(f->lbPercent->text(), QStringLiteral("..."));
    // Replaces the real clock. The start time must come from the same source, hence ST is set as
    // well. The lambda refers to now, which stays alive until the window is gone, as the test
    // waits for that below.
    f->TickCount = [&now] { return now; };
    f->ST = now;
    f->UpdateElapsed();
    // No time elapsed gives dashes; the first case below, at 999 ms, already gives "00:00".
    EXPECT_EQ(f->lbElapsed->text(), QStringLiteral("\u2013\u2013:\u2013\u2013"));
    struct TCase
    {
        qint64 Ms;
        // Parts of a second are cut, not rounded: 3599999 ms is still 59:59. The hours appear from
        // 3600000 ms on, without a leading zero, and 36061000 ms is ten hours and 61 seconds, so
        // 10:01:01.
        const char *Text;
    } times[] = {{999, "00:00"}, {61000, "01:01"}, {3599999, "59:59"}, {3600000, "1:00:00"}, {36061000, "10:01:01"}};
    for (const TCase &k : times) {
        now = 5000 + k.Ms;
        f->UpdateElapsed();
        EXPECT_EQ(f->lbElapsed->text(), QString::fromLatin1(k.Text)) << k.Ms;
    }
    struct TStep
    {
        int Tenths, Bar;
        // Progress comes in tenths of a percent. The bar takes whole percents, rounded down, so
        // 555 gives 55, while the text keeps the tenth. Values above 1000 are held there: 1234
        // reads 100.0%.
        const char *Text;
    } steps[] = {{0, 0, "0.0%"}, {5, 0, "0.5%"}, {555, 55, "55.5%"}, {1000, 100, "100.0%"}, {1234, 100, "100.0%"}};
    for (const TStep &k : steps) {
        f->SetProgress(k.Tenths);
        EXPECT_EQ(f->pbProgress->value(), k.Bar) << k.Tenths;
        EXPECT_EQ(f->lbPercent->text(), QString::fromLatin1(k.Text)) << k.Tenths;
    }

    // The user cannot close it; the main window's end of the run does.
    f->close();
    // reject is virtual, so the call through QDialog still reaches the form's own version, as
    // pressing Esc does.
    static_cast<QDialog *>(f)->reject();
    EXPECT_TRUE(f->isVisible());
    // Turns null when the window is destroyed. That may happen only once events are handled, so
    // the test waits for it, while GenerationProgress is null at once.
    QPointer<TProgressFrm> gone(f);
    CloseGenerationProgress();
    EXPECT_EQ(GenerationProgress(), nullptr);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(vctest::waitUntil([&] { return gone.isNull(); }, 20000));
    CloseGenerationProgress(); // none open: nothing happens
}

TEST_F(ListsmithWindows, ProgressStopEndsARunningGeneration)
{
    OpenGeneratorDatabase(P + QStringLiteral("tracks.db"), P);
    // The abort flag is global. It is cleared here so that the run does not start aborted, and
    // again at the end, since Stop sets it, for the tests that follow.
    SetGenAbort(false);
    const QString music = P + QStringLiteral("music/");
    // An ASSERT_ failing inside the helper ends only the helper; this wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(MakeTones(music, 3));
    TGenSettings preset, global;
    TComGenSettings com;
    TCategory *c = preset.GetCategories()->Add();
    c->CategoryID = QStringLiteral("{k}");
    c->Name = QStringLiteral("K");
    c->SrcPlaylists = music;
    c->SrcInsertType = 1;
    c->SrcPos = 1;
    c->LengthType = 0;
    c->Length0 = 1;
    // A part names its category by id, so the id must be set before it is copied here.
    preset.GetParts()->Add()->CatID = c->CategoryID;
    preset.UseLen = true;
    preset.Len = 24 * 60; // a day: only Stop ends it early

    QWidget main;
    TProgressFrm *f = ShowGenerationProgress(&main);
    QStringList lines;
    TGen gen(&preset, &com, &global);
    // The generator reports while it runs on the worker, but widgets may be touched only on the
    // GUI thread, hence the wrapper bound to f. Stop is pressed at the line that announces the
    // playlist, when the run is under way.
    gen.OnReportLine = ReportOnThreadOf(f, [&](const QString &S) {
        lines << S;
        if (S == QStringLiteral("Creating playlist..."))
            f->btStop->click();
    });
    // Written by the worker and polled by the main thread, so a plain bool would be a data race.
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        gen.GeneratePlaylist(QString(), true, true);
        done = true;
    }));
    worker->start();
    // Stop is pressed from a report during this wait, so the main thread must keep handling
    // events; going straight to wait() would block it.
    EXPECT_TRUE(vctest::waitUntil([&] { return done.load(); }, 60000));
    // done is set shortly before the thread ends. Destroying a QThread that still runs is fatal,
    // so it has to be joined before the unique_ptr lets go.
    worker->wait();
    CloseGenerationProgress();
    SetGenAbort(false);
    DoneAdditionalInfoStorage();
    EXPECT_TRUE(lines.contains(QStringLiteral("Creating playlist...")));
    // filter matches parts of a line, so the duration behind the prefix may be anything. The abort
    // must be reported exactly once.
    EXPECT_EQ(lines.filter(QStringLiteral("Aborted. Playlist duration: ")).size(), 1) << lines.join(u'\n').toStdString();
}

// ---- repeat-protection dialogs -------------------------------------------------------------------

TEST_F(ListsmithWindows, CompareTestShowsTheEnginesSimilarity)
{
    TfrmCategories f;
    f.show();
    EXPECT_FALSE(f.Label3->isVisible());
    f.Edit1->setText(QStringLiteral("ABBA"));
    f.Edit2->setText(QStringLiteral("ABBA"));
    EXPECT_TRUE(f.Label3->isVisible());
    EXPECT_EQ(f.Label3->text(), QStringLiteral("Match: 100%"));
    f.Edit1->clear();
    f.Edit2->clear();
    // Two empty texts are equal as well, yet give 1% and not 100%.
    EXPECT_EQ(f.Label3->text(), QStringLiteral("Match: 1%"));
}

TEST_F(ListsmithWindows, RepeatDialogsStoreOnOkOnly)
{
    TGenSettings preset;
    preset.DontRepeatArtistComparePercent = 80;
    {
        // Each block builds a new form on the same preset, so what it shows at first is what the
        // preset holds after the block before.
        TMatchingFrm f(&preset);
        f.show();
        EXPECT_EQ(f.uComparePercent->value(), 80);
        f.uComparePercent->setValue(65);
        f.btCancel->click();
        EXPECT_EQ(preset.DontRepeatArtistComparePercent, 80);
    }
    {
        TMatchingFrm f(&preset);
        f.show();
        f.uComparePercent->setValue(65);
        f.btOK->click();
        EXPECT_EQ(preset.DontRepeatArtistComparePercent, 65);
    }
    {
        TPlaylistOptionsFrm f(&preset);
        f.show();
        // The preset was not touched for these options, so 30 and 60 are its defaults.
        EXPECT_EQ(f.nbMaxTracks->ValueInt(), 30);
        EXPECT_EQ(f.nbMaxMinutes->ValueInt(), 60);
        f.nbMaxTracks->SetValueInt(12);
        f.chStartTime->setChecked(false);
        f.btCancel->click();
        EXPECT_EQ(preset.PlaylistWindowTracksMaxTracks, 30);
        EXPECT_TRUE(preset.PlaylistWindowTracksConsiderStartTime);
    }
    {
        TPlaylistOptionsFrm f(&preset);
        f.show();
        f.nbMaxTracks->SetValueInt(12);
        f.nbMaxMinutes->SetValueInt(20000); // above the box's range
        f.chStartTime->setChecked(false);
        // Button1 is the button that stores. The 20000 minutes set above arrive as 10000, the
        // upper limit.
        f.Button1->click();
        EXPECT_EQ(preset.PlaylistWindowTracksMaxTracks, 12);
        EXPECT_EQ(preset.PlaylistWindowTracksMaxMinutes, 10000);
        EXPECT_FALSE(preset.PlaylistWindowTracksConsiderStartTime);
    }

    // Multiple artists: the preset's switch and the generator settings' separators.
    TComGenSettings com;
    com.ArtistSeparator = QStringList{QStringLiteral(" & ")};
    OnNextModal([](QWidget *AW) {
        auto *f = qobject_cast<TMultipleArtistsFrm *>(AW);
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->mArtistSeparator->isEnabled());
        f->chUseMultiple->setChecked(true);
        // A disabled memo still takes text from code, and switching the box on has enabled it
        // anyway; Cancel has to drop both changes.
        f->mArtistSeparator->setPlainText(QStringLiteral("x"));
        f->btCancel->click();
    });
    EXPECT_FALSE(ShowGenMultipleArtists(&preset, &com));
    EXPECT_FALSE(preset.DontRepeatArtistUseMultiple);
    EXPECT_EQ(com.ArtistSeparator, QStringList{QStringLiteral(" & ")});
    OnNextModal([](QWidget *AW) {
        auto *f = qobject_cast<TMultipleArtistsFrm *>(AW);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->mArtistSeparator->toPlainText(), QStringLiteral(" & "));
        f->chUseMultiple->setChecked(true);
        EXPECT_TRUE(f->mArtistSeparator->isEnabled());
        // One separator per line. The blanks around it belong to it and are kept, while the empty
        // line at the end is dropped: the result is " & " and " feat. ".
        f->mArtistSeparator->setPlainText(QStringLiteral(" & \n feat. \n"));
        f->btOK->click();
    });
    EXPECT_TRUE(ShowGenMultipleArtists(&preset, &com));
    EXPECT_TRUE(preset.DontRepeatArtistUseMultiple);
    EXPECT_EQ(com.ArtistSeparator, (QStringList{" & ", " feat. "}));
}

TEST_F(ListsmithWindows, EmptiedArtistSeparatorsStayEmptyWhenSaved)
{
    TGenSettings preset;
    TComGenSettings com;
    ASSERT_FALSE(com.ArtistSeparator.isEmpty()); // the defaults
    OnNextModal([](QWidget *AW) {
        auto *f = qobject_cast<TMultipleArtistsFrm *>(AW);
        ASSERT_TRUE(f);
        // The switch is not touched, and the emptied memo is stored all the same.
        f->mArtistSeparator->clear();
        f->btOK->click();
    });
    EXPECT_TRUE(ShowGenMultipleArtists(&preset, &com));
    EXPECT_TRUE(com.ArtistSeparator.isEmpty());
    const QString file = P + QStringLiteral("ListsmithPro.ini");
    WriteComponentTextFile(&com, file);
    // back starts with the default separators again. If the writer left an empty list out of the
    // file, reading would keep those defaults, so the emptiness has to be written down.
    TComGenSettings back;
    ReadComponentTextFile(&back, file);
    EXPECT_TRUE(back.ArtistSeparator.isEmpty()) << vctest::readFile(file).toStdString();
}
