#include "playback/playlistitem.h"

#include "playback/tests/testsettings.h"

#include <gtest/gtest.h>

namespace {

TEST(PlaylistItem, NewItemHasNoLengthYet)
{
    TPlaylistItem item;
    EXPECT_EQ(item.GetTrackStartPos(), 0);
    EXPECT_EQ(item.GetTrackEndPos(), -1);
    EXPECT_EQ(item.GetDuration(), -1);
    EXPECT_EQ(item.T.TrackId, -1);
    EXPECT_EQ(item.StartTime, -1.0);
    EXPECT_EQ(item.TempStartTime, -1.0);
    EXPECT_EQ(item.Listeners, -1);
    EXPECT_EQ(item.User, -1);
    EXPECT_TRUE(item.Playable());
    EXPECT_EQ(item.GetDurationSec(), 0.0); // not loaded
}

TEST(PlaylistItem, OwnMarksWinOverTheTracks)
{
    TPlaylistItem item;
    item.T.Duration = 200000;
    item.T.CueIn = 5000;
    EXPECT_EQ(item.GetTrackStartPos(), 5000);
    item.CueIn = 0;
    EXPECT_EQ(item.GetTrackStartPos(), 0);
    item.T.CueOut = 190000;
    EXPECT_EQ(item.GetTrackEndPos(), 190000);
    item.CueOut = 180000;
    EXPECT_EQ(item.GetDuration(), 180000);
    item.InfoLoaded = true;
    EXPECT_EQ(item.GetDurationSec(), 180.0);
}

TEST(PlaylistItem, PausesAndStreamsLastWhatTheirTextSays)
{
    TPlaylistItem item;
    item.T.Duration = 99000;
    for (const auto &[fn, ms] : std::initializer_list<std::pair<const char *, int>>{
             {"pause #30", 30000}, {"pause 2", 120000}, {"http://radio.example/live", 0},
             {"http://radio.example/live 3", 180000}, {"pause x", 0}}) {
        item.FN = QString::fromUtf8(fn);
        EXPECT_EQ(item.GetDuration(), ms) << fn;
        EXPECT_EQ(item.GetDurationSec(), ms / 1000.0) << fn; // counted although not loaded
    }
}

TEST(PlaylistItem, CustomCrossfade)
{
    TPlaylistItem a;
    EXPECT_FALSE(a.HasCustomCrossfade());
    a.Level = -3.0;
    EXPECT_TRUE(a.HasCustomCrossfade());
    TPlaylistItem b;
    b.FadeInFixed = 500;
    b.FadeOutFixed = 500;
    EXPECT_FALSE(b.HasCustomCrossfade());
    b.Mix = 0;
    EXPECT_TRUE(b.HasCustomCrossfade());
}

TEST(PlaylistItem, CloneKeepsTheTrackNotThePlayout)
{
    TPlaylistItem item;
    item.FN = QStringLiteral("/m/a.mp3");
    item.T.Title = QStringLiteral("A");
    item.Played = true;
    item.Scheduled = true;
    item.EventId = 7;
    item.EventName = QStringLiteral("News");
    item.CueIn = 100;
    item.Level = -2;
    item.DurationLimit = 60;
    item.FadeInFixed = 300;
    item.StartTime = 45000.5;
    item.ItemFlags = ifDuplicate;
    item.Kind = TPlaylistItemKind::ikSkipTrack;
    item.NextTrackT = std::make_unique<TPlaylistEntry>();
    const auto a = item.Clone();
    const auto b = item.Clone();
    EXPECT_NE(a->ItemId, b->ItemId);
    EXPECT_NE(a->ItemId, item.ItemId);
    EXPECT_EQ(a->FN, item.FN);
    EXPECT_EQ(a->T.Title, QStringLiteral("A"));
    EXPECT_TRUE(a->Scheduled);
    EXPECT_FALSE(a->Played);
    EXPECT_EQ(a->EventId, 0);
    EXPECT_EQ(a->EventName, QString());
    EXPECT_EQ(a->CueIn, 100);
    EXPECT_EQ(a->Level, -2);
    EXPECT_EQ(a->DurationLimit, 60);
    EXPECT_EQ(a->FadeInFixed, -1);
    EXPECT_EQ(a->StartTime, -1.0);
    EXPECT_FALSE(a->ItemFlags.testFlag(ifDuplicate));
    EXPECT_EQ(a->Kind, TPlaylistItemKind::ikSkipTrack);
    EXPECT_EQ(a->NextTrackT, nullptr);
}

TEST(PlaylistItem, LookAheadEntryGivesTheFile)
{
    TPlaylistItem item;
    item.FN = QStringLiteral("/music/rock*05");
    EXPECT_EQ(item.GetFilename(), QStringLiteral("/music/rock*05"));
    item.NextTrackT = std::make_unique<TPlaylistEntry>();
    item.NextTrackT->Filename = QStringLiteral("/music/rock/b.mp3");
    EXPECT_EQ(item.GetFilename(), QStringLiteral("/music/rock/b.mp3"));
    item.FreeNextTrackT();
    EXPECT_EQ(item.GetFilename(), QStringLiteral("/music/rock*05"));
}

TEST(PlaylistItem, OnlyTracksPlay)
{
    TPlaylistItem item;
    item.FN = QStringLiteral("/m/a.mp3");
    for (auto k : {TPlaylistItemKind::ikComment, TPlaylistItemKind::ikSkipTrack, TPlaylistItemKind::ikHourMarker}) {
        item.Kind = k;
        EXPECT_FALSE(item.Playable());
    }
}

TEST(PlaylistItem, FileType)
{
    TFileTypesArray types;
    types.Add();
    types.Add();
    types.Add()->Id = QStringLiteral("container=");
    types.Add()->Id = QStringLiteral("jingle");
    TTestSettings settings;
    settings.Types = &types;
    TPlaylistItem item;
    item.FN = QStringLiteral("container=a|b");
    item.TrackTitle = QStringLiteral("jingle");
    EXPECT_EQ(item.GetFileType(), 2);
    item.FN = item.T.Filename = QStringLiteral("/m/x.mp3");
    EXPECT_EQ(item.GetFileType(), 3);
    item.TrackTitle = QStringLiteral("song");
    EXPECT_EQ(item.GetFileType(), 1);
}

TEST(TimeMarks, SetOfMarks)
{
    TTimeMarkTypes fixed{TTimeMarkType::tmFadeOut, TTimeMarkType::tmCueOut};
    EXPECT_TRUE(fixed.Contains(TTimeMarkType::tmFadeOut));
    EXPECT_FALSE(fixed.Contains(TTimeMarkType::tmMix));
    EXPECT_EQ(fixed.Bits, (1u << 1) | (1u << 5));
    fixed.Exclude(TTimeMarkType::tmFadeOut);
    fixed.Include(TTimeMarkType::tmEndSilence);
    EXPECT_EQ(fixed.Bits, (1u << 5) | (1u << 9));
}

} // namespace
