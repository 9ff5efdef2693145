// Starting an item: which start is passed over by its file type, what an engine that cannot
// open its file leaves behind, the play count and history stored for the file, and the
// levels and bed the engine is given.
#include "core/audioexception.h"
#include "core/settingscollections.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "playback/commands.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTime>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using vctest::Chunk;
using vctest::Rate;

// The tests compare these texts whole, so a changed word in a playback message fails them.
// RuleMessages finds the messages by their first words, "The track was skipped" and "File type
// option".
const QString SkippedAfterFT =
    QStringLiteral("The track was skipped because the \"Skip after set file types\" option is enabled for the file type.");
const QString SkippedAfterScheduled = QStringLiteral(
    "The track was skipped because the \"Skip after scheduled tracks\" option is enabled for the file type.");
const QString SkippedBeforeFT = QStringLiteral(
    "The track was skipped because the \"Skip before set file types\" option is enabled for the file type.");
const QString IgnoredAfterFT =
    QStringLiteral("File type option \"Skip after set file types\" was ignored because Repeat Track is enabled.");
const QString IgnoredBeforeFT =
    QStringLiteral("File type option \"Skip before set file types\" was ignored because Repeat Track is enabled.");

// File types by folder of the test's directory: 2 Song, 3 Jingle (not after a song),
// 4 Promo (not after a scheduled item), 5 Liner (not before news), 6 News. Files outside
// these folders are of the default type 1.
class StartItem : public vctest::PlayoutFixture
{
protected:
    // The order of the AddType calls fixes the type numbers: the default type is 1, Song becomes 2
    // and News 6. WhatKeepsTheCount fetches News as Types.Items(6), so a type added in between
    // would shift it.
    void ConfigurePlayback() override
    {
        Settings.Types = &Types;
        SongType = AddType(QStringLiteral("Song"), QStringLiteral("songs"));
        TPlFileType *jingle = AddType(QStringLiteral("Jingle"), QStringLiteral("jingles"));
        jingle->SkipAfterFileTypes = true;
        // The skip lists hold type names, so "Song" here has to match the name given to AddType
        // above.
        jingle->SkipFTList = QStringList{QStringLiteral("Song")};
        AddType(QStringLiteral("Promo"), QStringLiteral("promos"))->SkipAfterScheduled = true;
        TPlFileType *liner = AddType(QStringLiteral("Liner"), QStringLiteral("liners"));
        liner->SkipBeforeFileTypes = true;
        liner->SkipBeforeFTList = QStringList{QStringLiteral("News")};
        AddType(QStringLiteral("News"), QStringLiteral("news"));
        Pb->OnReportEvent.disconnectAll(); // replaces the earlier listener
        // The signal passes text and then kind, while Reports stores kind and then text.
        // NoteReport is called from here because disconnectAll has just removed the listener that
        // was there before.
        Pb->OnReportEvent.connect([this](const QString &m, int k) {
            Reports.push_back({k, m});
            NoteReport(m, k);
        });
        // Added without disconnecting anything. A passed-over item is noted as "before
        // jingles/j.wav skipped", which lets a test tell it from one that goes on to start.
        Pb->OnBeforePlay.connect([this](TPlayback *, bool skipped) {
            Events << QStringLiteral("before %1%2").arg(Name(Pb->CurrentTrack()->FN), skipped ? " skipped" : "");
        });
        Pb->OnAfterPlay.disconnectAll(); // replaces the earlier listener
        // Starts has to be filled here, since the earlier listener is gone; otherwise Started()
        // would stay empty. Each entry pairs the frame count at the start with the full file name.
        Pb->OnAfterPlay.connect([this](TPlayback *, bool error) {
            Starts.push_back({Frames, Pb->CurrentTrack()->FN});
            Events << QStringLiteral("after %1%2").arg(Name(Pb->CurrentTrack()->FN), error ? " error" : "");
        });
    }
    // Adds a type that is recognised by its folder and overlaps the next item by 1 s, so a 3 s
    // track hands over after 2 s. The caller sets any skip rule on the returned pointer; Types
    // keeps the object.
    TPlFileType *AddType(const QString &AName, const QString &AFolder)
    {
        // EXPECT and not ASSERT, because googletest's fatal assertions cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(QDir(Dir.path()).mkpath(AFolder));
        TPlFileType *t = Types.Add();
        t->Name = AName;
        t->FileTypeFolders = Dir.filePath(AFolder);
        t->IsMix = true;
        t->Mix = 1.0f;
        return t;
    }
    // Adds to the end of the playlist. AScheduled marks the item as scheduled, which is what the
    // "Skip after scheduled tracks" rule looks at in the item before.
    TPlaylistItem *AddItem(const QString &AFN, bool AScheduled = false)
    {
        TPlaylistAddParams p;
        p.Scheduled = AScheduled;
        return Pl.AddTrack(AFN, p);
    }
    // The file name relative to the test's directory ("songs/a.wav").
    QString Name(const QString &AFN) const { return QDir(Dir.path()).relativeFilePath(AFN); }
    // The playback messages (kind 1) about file-type rules, in order.
    QStringList RuleMessages() const
    {
        QStringList r;
        for (const auto &[kind, text] : Reports)
            if (kind == 1 && (text.startsWith(QStringLiteral("The track was skipped")) ||
                              text.startsWith(QStringLiteral("File type option"))))
                r << text;
        return r;
    }
    // The started files relative to the test's directory.
    QStringList Started() const
    {
        QStringList r;
        for (const auto &s : Starts)
            r << Name(s.second);
        return r;
    }
    // Starts AItem as a scheduler or the previous-item action does (AManual False) or as
    // the operator does (True) while the item before it plays.
    void PlayItem(TPlaylistItem *AItem, bool AManual)
    {
        // Play is given no item here, so the item to start has to be made the current one first.
        Pl.SetCurrentTrack(AItem);
        Pb->Play(-1, AManual);
    }

    TTestSettings Settings;
    // Kept so that a test can give songs an amplification and a bed after the types are set up.
    TPlFileType *SongType = nullptr;
    std::vector<std::pair<int, QString>> Reports;
    // Before-play and after-play notices in the order they arrive, so a test can check both which
    // came and in what sequence.
    QStringList Events;
};

// ---- file-type skip rules at the start ------------------------------------------------------

struct TSkipCase
{
    const char *Name;
    // Prev, Cand and Following are paths relative to the test's directory; the folder part decides
    // the file type.
    const char *Prev;
    bool PrevScheduled;
    const char *Cand;
    bool CandScheduled;
    const char *Following;
    bool Queued; // the following item waits in the play queue
    bool RepeatTrack;
    // An operator's start is not held back by the rules: the manual rows expect the item to play
    // with no message, even where the same automatic start is passed over.
    bool Manual;
    // Points at one of the constants above, which live as long as the table does.
    const QString *Message; // the one rule message of the start; nullptr: none
    bool Plays;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TSkipCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const TSkipCase &c, std::ostream *os)
{
    *os << c.Name;
}

class StartItemSkip : public StartItem, public ::testing::WithParamInterface<TSkipCase>
{
};

// For example, in the first row j.wav is a Jingle, whose list names Song, and a.wav is a Song. The
// start of j.wav is passed over with SkippedAfterFT and b.wav plays. With Repeat Track the same
// pair plays and reports IgnoredAfterFT.
const TSkipCase SkipCases[] = {
    {"jingle after a song", "songs/a.wav", false, "jingles/j.wav", false, "songs/b.wav", false, false, false,
     &SkippedAfterFT, false},
    {"jingle after a song, repeat track", "songs/a.wav", false, "jingles/j.wav", false, "songs/b.wav", false, true,
     false, &IgnoredAfterFT, true},
    {"jingle after a song, manual", "songs/a.wav", false, "jingles/j.wav", false, "songs/b.wav", false, false, true,
     nullptr, true},
    {"jingle after news", "news/n.wav", false, "jingles/j.wav", false, "songs/b.wav", false, false, false, nullptr,
     true},
    {"jingle after the default type", "a.wav", false, "jingles/j.wav", false, "songs/b.wav", false, false, false,
     nullptr, true},
    {"promo after a scheduled item", "songs/a.wav", true, "promos/p.wav", false, "songs/b.wav", false, false, false,
     &SkippedAfterScheduled, false},
    {"promo after a scheduled item, manual", "songs/a.wav", true, "promos/p.wav", false, "songs/b.wav", false, false,
     true, nullptr, true},
    {"scheduled promo after a scheduled item", "songs/a.wav", true, "promos/p.wav", true, "songs/b.wav", false,
     false, false, nullptr, true},
    {"promo after an unscheduled item", "songs/a.wav", false, "promos/p.wav", false, "songs/b.wav", false, false,
     false, nullptr, true},
    {"liner before news", "songs/a.wav", false, "liners/l.wav", false, "news/n.wav", false, false, false,
     &SkippedBeforeFT, false},
    {"liner before queued news", "songs/a.wav", false, "liners/l.wav", false, "news/n.wav", true, false, false,
     &SkippedBeforeFT, false},
    // With Repeat Track the item after the liner is the liner itself, unless the queue
    // holds another.
    {"liner before news, repeat track", "songs/a.wav", false, "liners/l.wav", false, "news/n.wav", false, true,
     false, nullptr, true},
    {"liner before queued news, repeat track", "songs/a.wav", false, "liners/l.wav", false, "news/n.wav", true, true,
     false, &IgnoredBeforeFT, true},
    {"liner before news, manual", "songs/a.wav", false, "liners/l.wav", false, "news/n.wav", false, false, true,
     nullptr, true},
    {"liner before a song", "songs/a.wav", false, "liners/l.wav", false, "songs/b.wav", false, false, false, nullptr,
     true},
    {"liner before the default type", "songs/a.wav", false, "liners/l.wav", false, "b.wav", false, false, false,
     nullptr, true},
};

} // namespace

// Plays the first item, starts the candidate over it and checks which of the candidate and the
// following item comes on, with which notices and which rule message.
TEST_P(StartItemSkip, RulesOfTheStartingItemsFileType)
{
    const TSkipCase &c = GetParam();
    AddItem(Track(QString::fromLatin1(c.Prev), 3, 440), c.PrevScheduled);
    TPlaylistItem *cand = AddItem(Track(QString::fromLatin1(c.Cand), 3, 550), c.CandScheduled);
    TPlaylistItem *followingItem = AddItem(Track(QString::fromLatin1(c.Following), 3, 660));
    Start();
    // A quarter of a second into a 3 s track nothing ends by itself, so the next start can come
    // only from PlayItem below.
    Run(Rate / 4);
    ASSERT_EQ(Started(), QStringList{QString::fromLatin1(c.Prev)});
    // Repeat Track and the queue are set once the first item plays, so the candidate's start is
    // the first to meet them.
    Pb->Options().SetRepeatTrack(c.RepeatTrack);
    if (c.Queued)
        Pb->PlaybackQueue().Add(&Pl, followingItem);
    // Events now begins with the candidate, but Starts keeps the first item. That is why the
    // checks below read Started() from index 1.
    Events.clear();

    PlayItem(cand, c.Manual);
    Run(Rate / 4);

    const QString candName = QString::fromLatin1(c.Cand), following = QString::fromLatin1(c.Following);
    if (c.Plays) {
        // value() gives an empty string when there was no second start, so the check fails cleanly
        // where an index would be out of range.
        EXPECT_EQ(Started().value(1), candName);
        EXPECT_EQ(Events.mid(0, 2), QStringList({"before " + candName, "after " + candName}));
        EXPECT_EQ(Pb->MainStream()->FN(), cand->FN);
    } else {
        // Passed over at once; the item after it follows.
        EXPECT_EQ(Started().mid(1), QStringList{following});
        // The passed-over item gets a before-play notice marked as skipped and no after-play
        // notice; the following item gets both.
        EXPECT_EQ(Events, QStringList({"before " + candName + " skipped", "before " + following, "after " + following}));
        // The last started item must be the one that really plays, not the one passed over. The
        // pointer is tested first because a failed EXPECT does not stop the test.
        EXPECT_TRUE(Pb->LastStarted().Item && Pb->LastStarted().Item->FN == Dir.filePath(following));
    }
    // Compares the whole list, so a message reported twice fails as well as a missing one.
    EXPECT_EQ(RuleMessages(), c.Message ? QStringList{*c.Message} : QStringList());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(StartItem, StartItemSkip, ::testing::ValuesIn(SkipCases),
                         [](const ::testing::TestParamInfo<TSkipCase> &i) {
                             // Googletest allows only letters, digits and underscores in a test
                             // name, and the names must differ. "liner before news, manual"
                             // becomes "linerbeforenewsmanual", so two rows must not differ in
                             // punctuation alone.
                             std::string n;
                             // The cast matters because isalnum is undefined for a negative char.
                             for (const char *p = i.param.Name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     n += *p;
                             return n;
                         });

// With Repeat Track on, the ignored rule is reported by every start it applies to, once,
// and not by the repeats of the item (which follow an item of its own type).
TEST_F(StartItem, IgnoredRuleIsReportedOncePerStart)
{
    TPlaylistItem *song = AddItem(Track(QStringLiteral("songs/a.wav"), 3, 440));
    TPlaylistItem *jingle = AddItem(Track(QStringLiteral("jingles/j.wav"), 2, 550));
    Start();
    Run(Rate / 4);
    Pb->Options().SetRepeatTrack(true);
    PlayItem(jingle, false);
    // A 2 s jingle with a 1 s mix starts at 0, 1 and 2 s, so 2.5 s hold three starts of it.
    Run(2 * Rate + Rate / 2); // the jingle mixes into itself twice
    EXPECT_EQ(Started(), QStringList({"songs/a.wav", "jingles/j.wav", "jingles/j.wav", "jingles/j.wav"}));
    EXPECT_EQ(RuleMessages(), QStringList{IgnoredAfterFT});

    // The song is put back on so that the jingle follows a Song again. This is a new start the
    // rule applies to, and it has to bring a second message.
    PlayItem(song, true);
    Run(Rate / 4);
    PlayItem(jingle, false);
    Run(Rate / 4);
    // The first four starts were checked above; the quarter-second runs are too short for either
    // item to repeat.
    EXPECT_EQ(Started().mid(4), QStringList({"songs/a.wav", "jingles/j.wav"}));
    EXPECT_EQ(RuleMessages(), QStringList({IgnoredAfterFT, IgnoredAfterFT}));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// ---- engines and the current item --------------------------------------------------------------

TEST_F(StartItem, AnEngineThatCannotOpenItsFileIsReportedAndTheNextItemFollows)
{
    Add(Track(QStringLiteral("a.wav"), 3, 440));
    // The path lies in the test's directory, but no file is made for it, so the engine fails on
    // opening.
    Add(Dir.filePath(QStringLiteral("missing.wav")));
    Add(Track(QStringLiteral("b.wav"), 3, 550));
    Start();
    Run(4 * Rate);
    // The failed item has had its before-play notice, and never an after-play notice.
    EXPECT_EQ(Events, QStringList({"before a.wav", "after a.wav", "before missing.wav", "before b.wav", "after b.wav"}));
    EXPECT_EQ(Errors, QStringList{QStringLiteral("Unable to play! Error code 2 (%1).").arg(GetAudioErrorText(2, false))});
    // Spells out the text that the line above takes from GetAudioErrorText, so a changed wording
    // of code 2 is noticed too.
    EXPECT_EQ(Errors.value(0), QStringLiteral("Unable to play! Error code 2 (unable to open the file/invalid server address)."));
    EXPECT_EQ(Started(), QStringList({"a.wav", "b.wav"}));
    // a.wav lasts 3 s of the 4 s checked, so b.wav has to take over without a gap although an item
    // failed between them.
    EXPECT_EQ(SilentWindows(0, 4 * Rate), 0);
}

TEST_F(StartItem, NoCurrentItemAfterTheSpecialItemHandlingIsAnError)
{
    // A command that yields a file, and whose handler leaves no current item.
    const QString a = Track(QStringLiteral("a.wav"), 3, 440);
    Add(QStringLiteral("getfile %1.command").arg(a));
    Pb->ExternalProcs().Init(
        [&](const QString &, int32_t) {
            // Runs while Play is handling the command, so the current item disappears between the
            // call and the start of the returned file.
            Pl.SetCurrentTrack(nullptr);
            TScheduleCmdRes r;
            r.Code = int32_t(TCommandKind::ckGetFile);
            r.StrRes = a;
            return r;
        },
        nullptr);
    Pb->SetCurrentPlaylist(&Pl);
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(0));
    try {
        // Called straight from the test so that the exception reaches the catch below.
        Pb->Play(-1, true);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("CurrentTrack is not assigned (#1)."));
    }
    // The error has to come before the before-play notice and must leave no engine behind.
    EXPECT_TRUE(Events.isEmpty());
    EXPECT_EQ(Pb->StreamManager()->Count(), 0);
}

// ---- levels and bed -------------------------------------------------------------------------

namespace {

// The tag manager over side files in the test's directory, and a track database.
class StartItemStored : public StartItem
{
protected:
    // The base version runs first to set up the types and listeners. The error reporter is set
    // before Open, so that trouble in opening the storage is collected too.
    void ConfigurePlayback() override
    {
        StartItem::ConfigurePlayback();
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        SetTrackInfoErrorReporter([this](const QString &S) { StorageErrors << S; });
        Open(TAddInfoStorageType::aiFile);
    }
    // Closes the storage in use before opening the next, so it can be called again: the play count
    // test switches from side files to its own storage type this way.
    void Open(TAddInfoStorageType AStorage)
    {
        DoneAdditionalInfoStorage();
        TDatabaseParams p;
        p.DBPath = Data.filePath(QStringLiteral("tracks.db"));
        p.UsrDir = Data.path() + QLatin1Char('/');
        InitAdditionalInfoStorage(AStorage, p);
    }
    // The playback is taken down while the storage and the tag loader still exist. The reporter is
    // cleared at the end because it holds a pointer to this fixture.
    void TearDown() override
    {
        StartItem::TearDown();
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
        SetTrackInfoErrorReporter({});
    }
    // Reads the information stored for a file. The tests also call it on files just made, so a
    // file with nothing stored yet has to count as a successful read.
    TPlaylistEntry Stored(const QString &AFN)
    {
        TPlaylistEntry r;
        EXPECT_TRUE(GetTrackInfo(AFN, r, rfAddInfo, nullptr).testFlag(TTagEditResultItem::trAdd));
        return r;
    }
    // Callers change an entry obtained from Stored and write it back, which leaves its other
    // fields as they were.
    void Store(const QString &AFN, const TPlaylistEntry &T) { SaveTrackInfo(AFN, T, sfInfoOnly); }
    // The station clock at AT on the fixture's day.
    void At(QTime AT) { Frames = int64_t(QTime(0, 0).secsTo(AT)) * Rate; }
    // Builds the station time from the frame count, in the same text form as the stored dates.
    // Multiplying before dividing keeps the milliseconds that whole seconds would lose.
    QString StationText() const
    {
        return QDateTime(QDate(2024, 5, 1), QTime(0, 0)).addMSecs(Frames * 1000 / Rate).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }

    // Separate from the directory of the audio files, so the database does not end up among them.
    QTemporaryDir Data;
    QStringList StorageErrors;
};

} // namespace

TEST_F(StartItemStored, PreampComponentsAndTheFileTypesBedReachTheEngine)
{
    if (!vctest::haveProgram(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg is needed for a tagged file";
    TPlayerSettings ps;
    ps.ReplayGainType = 1;
    // With no preamp added, the gain of -6.5 in the file's tag has to reach the engine unchanged.
    ps.ReplayGainPreampRG = 0;
    Pb->SetPlayerSettings(&ps);
    const QString bed1 = Track(QStringLiteral("bed1.wav"), 5, 200), bed2 = Track(QStringLiteral("bed2.wav"), 5, 250);
    // Each level in this test has its own value (-4, -6.5, -2.5 and -1.5), so two components that
    // were swapped would show.
    SongType->Amp = -4;
    SongType->UseBed = true;
    // The bed setting is a list with one file name per line. The engine must be given one whole
    // name, without line ends.
    SongType->BedFilename = bed1 + QStringLiteral("\r\n") + bed2 + QStringLiteral("\r\n");
    SongType->BedLevel = -12;
    // A song tagged with its track gain, with a tag level stored for it.
    const QString song = Dir.filePath(QStringLiteral("songs/s.ogg"));
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                 {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=3:sample_rate=8000", "-ac",
                                  "1", "-c:a", "libvorbis", "-metadata", "REPLAYGAIN_TRACK_GAIN=-6.50 dB", song}),
              0);
    // Reads the entry first and changes only its level. This is the level stored for the file,
    // apart from the one set on the playlist item below.
    TPlaylistEntry info = Stored(song);
    info.Level = -2.5;
    Store(song, info);
    TPlaylistItem *s = AddItem(song);
    s->Level = -1.5; // the segue editor's level
    AddItem(Track(QStringLiteral("plain.wav"), 3, 550));
    struct Seen
    {
        double FileType, ReplayGain, TagLevel, SegueLevel;
        bool BedEnabled, VTBed;
        QString BedFN;
        double BedLevel;
    };
    std::vector<Seen> seen;
    // An ASSERT in here leaves only the listener, not the test. The check of seen.size() below
    // catches an engine that was not recorded, before seen is indexed.
    Pb->OnPlayerCreated.connect([&](TPlayback *, TPlaybackEngine *e) {
        ASSERT_NE(e->Preamp(), nullptr);
        ASSERT_NE(e->Bed(), nullptr);
        seen.push_back({e->Preamp()->FileType(), e->Preamp()->ReplayGain(), e->Preamp()->TagLevel(),
                        e->Preamp()->SegueLevel(), e->Bed()->Enabled, e->Bed()->IsVTBed, e->Bed()->FN,
                        e->Bed()->Level});
    });
    Start();
    // The 3 s song mixes out 1 s early, so the second item starts at about 2 s and is seen within
    // 2.5 s.
    Run(2 * Rate + Rate / 2);
    ASSERT_EQ(Started(), QStringList({"songs/s.ogg", "plain.wav"})) << Errors.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[0].FileType, -4);
    EXPECT_DOUBLE_EQ(seen[0].ReplayGain, -6.5);
    EXPECT_DOUBLE_EQ(seen[0].TagLevel, -2.5);
    EXPECT_DOUBLE_EQ(seen[0].SegueLevel, -1.5);
    EXPECT_TRUE(seen[0].BedEnabled);
    EXPECT_FALSE(seen[0].VTBed);
    // Either bed is accepted, since the test does not fix which one of the list is taken.
    EXPECT_TRUE(seen[0].BedFN == bed1 || seen[0].BedFN == bed2) << seen[0].BedFN.toStdString();
    EXPECT_DOUBLE_EQ(seen[0].BedLevel, -12);
    // The next item is of the default type (no amplification, no bed) with no gain or levels.
    EXPECT_DOUBLE_EQ(seen[1].FileType, 0);
    EXPECT_DOUBLE_EQ(seen[1].ReplayGain, 0);
    EXPECT_DOUBLE_EQ(seen[1].TagLevel, 0);
    EXPECT_DOUBLE_EQ(seen[1].SegueLevel, 0);
    EXPECT_FALSE(seen[1].BedEnabled);
    EXPECT_TRUE(StorageErrors.isEmpty()) << StorageErrors.join(QLatin1Char('|')).toStdString();
}

// ---- play count and history -----------------------------------------------------------------

namespace {

// The tests on this fixture run once for each storage type, and both have to give the same
// results.
class StartItemCount : public StartItemStored, public ::testing::WithParamInterface<TAddInfoStorageType>
{
};

} // namespace

// Stands outside the unnamed namespace because googletest's lookup searches the namespace of the
// enum itself.
[[maybe_unused]] static void PrintTo(TAddInfoStorageType AStorage, std::ostream *os)
{
    *os << (AStorage == TAddInfoStorageType::aiFile ? "side file" : "track database");
}

// Three starts of one file, the second and third from preloaded engines: the stored count
// rises by one each time, the item shows the count from before its start, the stored time
// is the station time, and the history keeps the five newest dates.
TEST_P(StartItemCount, EveryStartRaisesTheStoredCountOnceAndKeepsFiveDates)
{
    Open(GetParam());
    const QString f = Track(QStringLiteral("songs/a.wav"), 2, 440);
    TPlaylistEntry info = Stored(f);
    info.PlayCount = 7;
    info.DateLastPlayed = QStringLiteral("2024-04-30 09:00:00");
    // Four dates, newest first. The first start fills the list to five and the second is the first
    // to push one out.
    const QStringList old = {"2024-04-30 09:00:00", "2024-04-29 09:00:00", "2024-04-28 09:00:00",
                             "2024-04-27 09:00:00"};
    info.LastPlayedHistory = old.join(QLatin1Char('\n'));
    Store(f, info);
    // Three 2 s items with a 1 s mix start at 0, 1 and 2 s, all within the 2.5 s run below.
    for (int i = 0; i < 3; ++i)
        Add(f);
    struct Seen
    {
        int ItemCount;
        TDateTime ItemLastPlayed;
        QString At;
        TPlaylistEntry Stored;
    };
    std::vector<Seen> seen;
    Pb->OnAfterPlay.disconnectAll(); // replaces the earlier listener
    Pb->OnAfterPlay.connect([&](TPlayback *, bool) {
        // The stored entry is read inside the notice, so the new count has to be written before
        // OnAfterPlay is sent.
        seen.push_back({Pb->CurrentTrack()->T.PlayCount, Pb->CurrentTrack()->LastPlayed, StationText(), Stored(f)});
    });
    // Set before the start, as it moves the frame count: 13:45:07 is 49507 s after midnight, times
    // Rate.
    At(QTime(13, 45, 7));
    const TDateTime startDay = Pb->StationTime();
    Start();
    Run(2 * Rate + Rate / 2);
    ASSERT_EQ(seen.size(), 3u) << Errors.join(QLatin1Char('|')).toStdString();
    QStringList history = old;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The items have to show 7, 8 and 9 while the file holds 8, 9 and 10. A count remembered
        // from when the items were added would show 7 three times.
        EXPECT_EQ(seen[size_t(i)].ItemCount, 7 + i) << "the item keeps the count from before its start";
        EXPECT_EQ(seen[size_t(i)].Stored.PlayCount, 8 + i);
        EXPECT_EQ(seen[size_t(i)].Stored.DateLastPlayed, seen[size_t(i)].At);
        // Repeats the expected rule: the new time goes to the front and the oldest dates fall off
        // beyond five.
        history.prepend(seen[size_t(i)].At);
        while (history.size() > 5)
            history.removeLast();
        EXPECT_EQ(seen[size_t(i)].Stored.LastPlayedHistory.split(QLatin1Char('\n')), history);
        // The times are in days, so the difference is multiplied by 86400. Start i is due i
        // seconds after the first, within a tenth of a second.
        EXPECT_NEAR((seen[size_t(i)].ItemLastPlayed - startDay) * 86400, i, 0.1);
    }
    EXPECT_EQ(seen[0].At, QStringLiteral("2024-05-01 13:45:07"));
    EXPECT_EQ(seen[2].Stored.LastPlayedHistory.split(QLatin1Char('\n')).size(), 5);
    EXPECT_EQ(Stored(f).PlayCount, 10);
    EXPECT_TRUE(StorageErrors.isEmpty()) << StorageErrors.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(StartItem, StartItemCount,
                         ::testing::Values(TAddInfoStorageType::aiFile, TAddInfoStorageType::aiSQLite),
                         [](const ::testing::TestParamInfo<TAddInfoStorageType> &i) {
                             return std::string(i.param == TAddInfoStorageType::aiFile ? "SideFile" : "TrackDatabase");
                         });

namespace {

// The one thing that is different in each run; None is the plain run in which the count has to
// rise.
enum class TCountSwitch { None, FileType, Event, Property, MixDown, Skipped, NoInformation };

struct TCountCase
{
    // Used directly as the googletest name, so it may hold only letters, digits and underscores.
    const char *Name;
    TCountSwitch Switch;
    bool Counted;
};

void PrintTo(const TCountCase &c, std::ostream *os)
{
    *os << c.Name;
}

class StartItemCountSwitch : public StartItemStored, public ::testing::WithParamInterface<TCountCase>
{
};

const TCountCase CountCases[] = {
    {"Counted", TCountSwitch::None, true},
    {"FileTypeDoesNotUpdatePlaycount", TCountSwitch::FileType, false},
    {"EventRefuses", TCountSwitch::Event, false},
    {"PlaycountUpdateOff", TCountSwitch::Property, false},
    {"MixDown", TCountSwitch::MixDown, false},
    {"SkippedByItsFileType", TCountSwitch::Skipped, false},
    {"InformationUnreadable", TCountSwitch::NoInformation, false},
};

} // namespace

TEST_P(StartItemCountSwitch, WhatKeepsTheCount)
{
    const TCountCase &c = GetParam();
    // A jingle started after a song is passed over by its type's rule. News has no rule of its
    // own, so in the other cases the target really starts.
    const QString target = Track(c.Switch == TCountSwitch::Skipped ? QStringLiteral("jingles/t.wav")
                                                                   : QStringLiteral("news/t.wav"),
                                 3, 550);
    TPlaylistEntry info = Stored(target);
    info.PlayCount = 7;
    info.DateLastPlayed = QStringLiteral("2024-04-30 09:00:00");
    Store(target, info);
    // A side file that cannot be read: what it holds is unknown, so nothing may be written.
    const QString side = GetSideFileName(target, TAddInfoStorageType::aiFile);
    if (c.Switch == TCountSwitch::NoInformation) {
        // The side file is moved aside and a folder takes its name, so reading fails although the
        // path exists. The saved file shows afterwards what was stored.
        ASSERT_TRUE(QFile::rename(side, side + QStringLiteral(".saved")));
        ASSERT_TRUE(QDir().mkpath(side));
    }
    AddItem(Track(QStringLiteral("songs/a.wav"), 3, 440));
    TPlaylistItem *item = AddItem(target);
    AddItem(Track(QStringLiteral("songs/b.wav"), 3, 660));
    int asked = 0;
    // The event must arrive with permission already granted. Other items ask too, so only the
    // questions for the target are counted.
    Pb->OnAllowUpdatePlaycount = [&](TPlayback *, bool &allow) {
        EXPECT_TRUE(allow);
        if (Pb->CurrentTrack() != item)
            return;
        ++asked;
        if (c.Switch == TCountSwitch::Event)
            allow = false;
    };
    Start();
    Run(Rate / 4);
    // Items(6) is News, the target's type here. The switches are set while the first song plays,
    // so they act on the target's start and not on the song's.
    if (c.Switch == TCountSwitch::FileType)
        Types.Items(6)->DoNotUpdatePlaycount = true;
    if (c.Switch == TCountSwitch::Property)
        Pb->PlaycountUpdate = false;
    if (c.Switch == TCountSwitch::MixDown)
        Pb->SetMixDown(true);
    // Not manual, since an operator's start would get past the skip rule that the Skipped case
    // needs.
    PlayItem(item, false);
    Run(Rate / 4);
    if (c.Switch == TCountSwitch::NoInformation) {
        // The folder has to go before the side file can take its name back, and that has to happen
        // before the entry is read below.
        ASSERT_TRUE(QDir(side).removeRecursively());
        ASSERT_TRUE(QFile::rename(side + QStringLiteral(".saved"), side));
    }
    const TPlaylistEntry after = Stored(target);
    EXPECT_EQ(after.PlayCount, c.Counted ? 8 : 7);
    EXPECT_EQ(after.DateLastPlayed == info.DateLastPlayed, !c.Counted);
    // The item shows the count from before its start, which is 7, or 0 when the information could
    // not be read.
    EXPECT_EQ(item->T.PlayCount, c.Switch == TCountSwitch::NoInformation ? 0 : 7);
    EXPECT_EQ(item->LastPlayed != 0, c.Counted);
    // The event is asked only when there is a count to store and the playback itself
    // allows it.
    const bool wantAsked = c.Switch != TCountSwitch::Property && c.Switch != TCountSwitch::MixDown &&
                           c.Switch != TCountSwitch::NoInformation;
    // The question is still asked for a type that does not count and for an item that its type
    // passes over; in both cases the count stays at 7 all the same.
    EXPECT_EQ(asked, wantAsked ? 1 : 0);
    EXPECT_EQ(Started().contains(Name(target)), c.Switch != TCountSwitch::Skipped);
    // Not counting a start is no playback error, even when the information cannot be read.
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(StartItem, StartItemCountSwitch, ::testing::ValuesIn(CountCases),
                         [](const ::testing::TestParamInfo<TCountCase> &i) { return std::string(i.param.Name); });
