/*
 * Checks which playlist files playback offers to a teaser, first as a list and then in real
 * playout. The fixture adds a jingle type and a music bed type, each tied to a folder, and hands
 * playback its player settings. One test calls BuildUpcomingList directly under different limits
 * and filters. The other starts a teaser twice, without and then with the registered provider, and
 * compares the errors and the running engines.
 */
#include "playback/teaser_upcoming.h"

#include "audio/engine_select.h"
#include "audio/engine_teaser.h"
#include "audio/teaser_builder.h"
#include "core/settingbases.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"

#include <QDir>

namespace {

class TeaserUpcoming : public vctest::PlayoutFixture
{
protected:
    void ConfigurePlayback() override
    {
        TPlFileType *jingle = Types.Add(); // 2
        jingle->Name = QStringLiteral("Jingle");
        jingle->MusicTrack = false;
        // The folder decides the type of an item: jingles/j.wav counts as a jingle only because
        // its path lies in here.
        jingle->FileTypeFolders = Dir.filePath(QStringLiteral("jingles"));
        TPlFileType *bed = Types.Add(); // 3
        bed->Name = QStringLiteral("Music bed");
        // Beds count as music, so bed.wav stays in the list when other types are excluded.
        bed->MusicTrack = true;
        bed->FileTypeFolders = Dir.filePath(QStringLiteral("beds"));
        // Settings only borrows the inherited type list, and item types are looked up through it.
        Settings.Types = &Types;
        Pb->SetPlayerSettings(&Player);
        QDir().mkpath(Dir.filePath(QStringLiteral("jingles")));
        QDir().mkpath(Dir.filePath(QStringLiteral("beds")));
    }
    // Appends an item and then sets rating and tags on the entry that is now last. Several tags
    // are separated by tabs.
    TPlaylistItem *AddItem(const QString &AName, int ARating = 0, const QString &ATags = {})
    {
        Add(AName);
        TPlaylistItem *item = Pl.GetPlaylistItem(Pl.Count() - 1);
        item->T.Rating = ARating;
        item->T.TagsList = ATags;
        return item;
    }
    QString F(const char *ARel) const { return Dir.filePath(QLatin1String(ARel)); }

    TTestSettings Settings;
    TPlayerSettings Player;
};

TEST_F(TeaserUpcoming, TheRulesOfTheList)
{
    AddItem(QStringLiteral("TEASER=|||P|3||2|R|1000|R|0")); // 0: the teaser itself
    AddItem(F("a.wav"), 3, QStringLiteral("Rock\tPop"));   // 1
    AddItem(F("news.comment"));                             // 2: not playable, not counted
    AddItem(F("jingles/j.wav"), 5);                         // 3: not music
    AddItem(QStringLiteral("tts=Hello"), 5);                // 4: a special entry
    AddItem(F("beds/bed.wav"), 1, QStringLiteral("jazz"));  // 5: rated 1
    AddItem(F("c.wav"), 4, QStringLiteral("jazz"));         // 6
    AddItem(F("d.wav"), 4);                                 // 7
    // The counts below depend on this: a playable comment would use up one of the places ahead.
    ASSERT_FALSE(Pl.GetPlaylistItem(2)->Playable());
    Pb->SetCurrentPlaylist(&Pl);
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(0));

    struct Case
    {
        const char *What;
        // Limits the items walked, not the files returned: with 3, the jingle and the tts entry
        // use up two places and only a.wav is left.
        int Ahead;
        bool ExTypes;
        // The bound is inclusive: with 3, a.wav (rated 3) stays and bed.wav (rated 1) drops out.
        int MinRating;
        QString Tags; // empty: no tag filter
        QStringList Want;
    };
    const Case cases[] = {
        {"everything in reach", 10, true, 0, {}, {F("a.wav"), F("beds/bed.wav"), F("c.wav"), F("d.wav")}},
        // Counted are the playable items: a, jingle, tts; the comment does not count.
        {"three ahead", 3, true, 0, {}, {F("a.wav")}},
        {"types not excluded", 3, false, 0, {}, {F("a.wav"), F("jingles/j.wav")}},
        {"minimum rating", 10, true, 3, {}, {F("a.wav"), F("c.wav"), F("d.wav")}},
        {"tags in any case", 10, true, 0, QStringLiteral("JAZZ\tpop"), {F("a.wav"), F("beds/bed.wav"), F("c.wav")}},
        {"nothing ahead", 0, true, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TTeaser t;
        t.TrackAhead = c.Ahead;
        t.TagsFilter = !c.Tags.isEmpty();
        // One shared tag is enough, so "JAZZ\tpop" finds a.wav through Pop and the other two
        // through jazz, while the untagged d.wav is left out.
        t.TagsList = c.Tags;
        Player.VOExFileTypes = c.ExTypes;
        Player.VOMinTrackRating = c.MinRating;
        EXPECT_EQ(Pb->BuildUpcomingList(t), c.Want.join(u'\n'));
    }

    // Without a current track the walk starts at the track started last.
    Pl.SetCurrentTrack(nullptr);
    // Index 6 is c.wav, which is itself expected in the list. Only two items remain for the five
    // places, and the walk ends there without wrapping round.
    Pb->SetLastStartedIndex(6);
    Player.VOExFileTypes = true;
    Player.VOMinTrackRating = 0;
    TTeaser t;
    t.TrackAhead = 5;
    EXPECT_EQ(Pb->BuildUpcomingList(t), QStringList({F("c.wav"), F("d.wav")}).join(u'\n'));
    Pb->SetLastStartedIndex(99); // clamped to the last item
    EXPECT_EQ(Pb->BuildUpcomingList(t), F("d.wav"));
}

// A teaser taking its tracks from the playlist starts with the tracks after it, once the
// playback layer has registered its provider; without it the teaser had nothing and failed.
TEST_F(TeaserUpcoming, APlaylistTeaserPlaysTheTracksAfterIt)
{
    AddItem(QStringLiteral("TEASER=|||P|3||2|S|1000|S|0"));
    for (const char *n : {"t1.wav", "t2.wav", "t3.wav"})
        AddItem(Track(QLatin1String(n), 4, 440));
    // As the player wires its playback: every engine can be chosen.
    Pb->SetOnGetStreamType([](const QString &f, TPlaybackEngineClass &c) { SelectPlaybackEngine(f, c); });
    // The provider is static and could be left over from elsewhere, so it is emptied to make the
    // first start fail.
    TPlaybackEngineTeaser::SetUpcomingProvider({});
    Start();
    Run(vctest::Chunk * 5);
    EXPECT_TRUE(Errors.join(u'|').contains(QStringLiteral("902"))) << Errors.join(u'|').toStdString();
    Pb->Stop(0);
    Run(vctest::Chunk * 5);
    // Drops the records of the failed run, so that the checks below see only the second start.
    Errors.clear();
    ErrorsSeen = 0;
    Starts.clear();

    vc::RegisterTeaserUpcomingProvider();
    Start();
    Run(vctest::Chunk * 5);
    EXPECT_FALSE(Errors.join(u'|').contains(QStringLiteral("902"))) << Errors.join(u'|').toStdString();
    ASSERT_FALSE(Starts.empty()) << Errors.join(u'|').toStdString();
    EXPECT_EQ(Starts.front().second, Pl.GetPlaylistItem(0)->FN);
    bool teaserPlays = false;
    // A recorded start does not show which engine runs, so a teaser engine in the playing state is
    // searched for.
    for (const auto &e : Pb->StreamManager()->List())
        if (dynamic_cast<TPlaybackEngineTeaser *>(e.get()) && e->PlaybackState() == TPlaybackState::psPlay)
            teaserPlays = true;
    EXPECT_TRUE(teaserPlays);
    Pb->Stop(0);
    Run(vctest::Chunk * 5);
    // Static state outlives the test, so no provider is left behind for later ones.
    TPlaybackEngineTeaser::SetUpcomingProvider({});
}

} // namespace
