// Playlist files as other programs write them, inserted in one step, against adding their
// entries one at a time: every item's name, track record, kind, title and broadcast title.
#include "playback/playlist.h"

#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "playback/m3u.h"
#include "playback/titlemacros.h"
#include "playback/tests/testsettings.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <tuple>

namespace {

struct ListFile
{
    const char *name;
    QByteArray bytes;
};

const ListFile kFiles[] = {
    // Extended M3U with entries of every kind, odd directives, streams and non-ASCII names.
    {"odd.m3u8", "#EXTM3U\n"
                 "#EXTINF:215,Band - Song\n/music/Band - Song.mp3\n"
                 "/music/No Extinf Artist - Tune.mp3\n"
                 "#EXTINF:-1,Radio One\nhttp://user:secret@radio.example:8000/live\n"
                 "#EXTINF:180,\nrelative/\xC3\x9Cn\xC3\xAF""c\xC3\xB6""d\xC3\xA9 \xE2\x80\x93 \xCE\x95\xCE\xBB.flac\n"
                 "#EXTVLCOPT:network-caching=1000\n\n"
                 "#EXTINF:60,\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE - \xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0\n"
                 "../up/\xD0\x9A\xD0\xB8\xD0\xBD\xD0\xBE - \xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0.mp3\n"
                 "\\rooted\\Win Name_-_Track.mp3\n"
                 "file:///music/a%20b%20-%20c.mp3\n"
                 "pause 5\n#EXTINF:30,Break\npause #30\n"
                 "#EXTINF:0,Studio\nline.in\n"
                 "News at nine.comment\n10:00.hourmarker\nContainer=a.mp3|b.mp3\ntts=Hello world\nsaytime=1\n*1\n"
                 "/music/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.mp3\n/music/-.mp3\n/music/Double  Space_-_x.ogg\n"
                 "https://radio.example/aac\n"
                 "#EXTINF:10,Orphan without a path\n"},
    // Plain M3U from an older Windows program: no header, CR LF, Windows-1252 names.
    {"plain.m3u", "C:\\Music\\Caf\xE9 - Cr\xE8me br\xFBl\xE9""e.mp3\r\n"
                  "Sub Folder\\Artist_-_Title.wav\r\n"
                  "\r\n"
                  "http://radio.example/stream\r\n"
                  "Jingle.mp3\r\n"},
    // A station directory's PLS file: not a playlist format the player reads, so its lines
    // are taken as they come; one step or one at a time, the items must agree.
    {"station.pls", "[playlist]\nNumberOfEntries=2\nFile1=http://radio.example/stream\nTitle1=Radio\n"
                    "Length1=-1\nFile2=/music/x.mp3\nVersion=2\n"},
    // An HLS media playlist is one stream.
    {"live.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg1.ts\n#EXTINF:10,\nseg2.ts\n"},
};

const char *const kFormats[] = {"%artist - %title", "%artist - %title (%filename_ext, %len)", "%path|%filename %hh:%nn"};

// Everything a new item gets from its entry and the add options.
QStringList Fields(const TPlaylistItem &AItem)
{
    const TPlaylistEntry &t = AItem.T;
    return {AItem.FN,
            AItem.TrackTitle,
            AItem.BroadcastTitle,
            QString::number(int(AItem.Kind)),
            QString::number(int(AItem.ItemFlags)),
            QString::number(AItem.Scheduled),
            QString::number(AItem.EventId),
            AItem.EventName,
            AItem.DTMFExit,
            QString::number(AItem.Expires),
            QString::number(AItem.ExpireAction),
            QString::number(AItem.DurationLimit),
            QString::number(AItem.InfoLoaded),
            QString::number(AItem.StartTime),
            QString::number(AItem.CueIn),
            QString::number(AItem.Level),
            t.Filename,
            t.Title,
            t.Artist,
            t.Album,
            QString::number(t.Duration),
            QString::number(t.TrackId),
            QString::number(t.CueIn),
            QString::number(t.Listeners)};
}

class PlaylistLoad : public ::testing::TestWithParam<std::tuple<int, int>>
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    TTestSettings settings;
    QTemporaryDir dir;
};

TEST_P(PlaylistLoad, OneStepGivesTheItemsOfOneAtATime)
{
    const ListFile &f = kFiles[std::get<0>(GetParam())];
    settings.Format = QString::fromUtf8(kFormats[std::get<1>(GetParam())]);
    settings.Hide = false;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("lists")));
    const QString file = dir.filePath(QStringLiteral("lists/") + QString::fromUtf8(f.name));
    ASSERT_TRUE(vctest::writeFile(file, f.bytes));

    TPlaylistEntryArr entries;
    ASSERT_EQ(LoadM3UFile(file, entries), M3U_OK);
    ASSERT_FALSE(entries.isEmpty());

    TPlaylistAddParams params;
    params.EventId = 7;
    params.EventName = QStringLiteral("Morning");
    params.Scheduled = true;
    params.DurationLimit = 600;

    const QDateTime before = NowInTimeZone();
    TPlaylist oneStep;
    ASSERT_EQ(oneStep.InsertTracks(file, params), int(entries.size()));
    // What the playlist frame does: the first read's entries, inserted.
    TPlaylist fromEntries;
    ASSERT_EQ(fromEntries.InsertEntries(file, entries, params), int(entries.size()));
    TPlaylist oneByOne;
    for (const TPlaylistEntry &e : entries) {
        TPlaylistAddParams p = params;
        // Streams, pauses, line inputs and teasers go on air under their "#EXTINF:" title.
        if (IsPauseEntry(e.Filename) || IsURL(e.Filename) || IsLineInEntry(e.Filename) || IsTeaserEntry(e.Filename))
            p.BroadcastTitle = e.Title;
        oneByOne.AddTrack(e.Filename, p);
    }
    const QDateTime after = NowInTimeZone();

    ASSERT_EQ(oneStep.Count(), oneByOne.Count());
    ASSERT_EQ(fromEntries.Count(), oneByOne.Count());
    for (int i = 0; i < oneByOne.Count(); ++i) {
        const TPlaylistItem &item = *oneStep.GetPlaylistItem(i);
        EXPECT_EQ(Fields(item), Fields(*oneByOne.GetPlaylistItem(i))) << f.name << " item " << i;
        EXPECT_EQ(Fields(*fromEntries.GetPlaylistItem(i)), Fields(*oneByOne.GetPlaylistItem(i)))
            << f.name << " item " << i;
        // The plain formatting of the item's own record, at a moment within the inserts.
        const QString early = vc::FormatTrackTitleAt(item.T, QString(), false, before);
        const QString late = vc::FormatTrackTitleAt(item.T, QString(), false, after);
        EXPECT_TRUE(item.TrackTitle == early || item.TrackTitle == late)
            << f.name << " item " << i << ": " << item.TrackTitle.toStdString() << " / " << early.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(FilesAndFormats, PlaylistLoad,
                         ::testing::Combine(::testing::Range(0, int(std::size(kFiles))),
                                            ::testing::Range(0, int(std::size(kFormats)))));

// The names read from the odd file, so the table above covers what it claims.
TEST(PlaylistLoadFiles, OddEntriesReadAsExpected)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("odd.m3u8"));
    ASSERT_TRUE(vctest::writeFile(file, kFiles[0].bytes));
    TPlaylistEntryArr entries;
    ASSERT_EQ(LoadM3UFile(file, entries), M3U_OK);
    QStringList names;
    for (const TPlaylistEntry &e : entries)
        names << e.Filename;
    EXPECT_TRUE(names.contains(QStringLiteral("http://user:secret@radio.example:8000/live")));
    EXPECT_TRUE(names.contains(dir.filePath(QStringLiteral("relative/\u00DCn\u00EFc\u00F6d\u00E9 \u2013 \u0395\u03BB.flac"))));
    EXPECT_TRUE(names.contains(QStringLiteral("/music/a b - c.mp3")));
    EXPECT_TRUE(names.contains(QStringLiteral("pause #30")));
    EXPECT_FALSE(names.contains(QStringLiteral("Orphan without a path")));
    EXPECT_EQ(entries.size(), 20);
}

// A hand-made list beside the music names its files "../Music/x.mp3": every way into a
// playlist gives the one clean name, so reports and play counts see one file; a link in
// the path stays the link, and addresses and special entries are left as written.
TEST(PlaylistLoadFiles, PathsAreCleanedWithoutResolvingLinks)
{
    TTestSettings settings;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("Playlists")) && root.mkpath(QStringLiteral("Music")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("Music")), dir.filePath(QStringLiteral("Linked"))));
    const QString list = dir.filePath(QStringLiteral("Playlists/hand.m3u"));
    ASSERT_TRUE(vctest::writeFile(list, "../Music/x.mp3\n./../Music//y.mp3\n../Linked/z.mp3\n"
                                        "http://radio.example//live/../aac\n"));
    const QStringList want = {dir.filePath(QStringLiteral("Music/x.mp3")), dir.filePath(QStringLiteral("Music/y.mp3")),
                              dir.filePath(QStringLiteral("Linked/z.mp3")),
                              QStringLiteral("http://radio.example//live/../aac")};
    TPlaylistEntryArr entries;
    ASSERT_EQ(LoadM3UFile(list, entries), M3U_OK);
    TPlaylist inserted, fromEntries;
    ASSERT_EQ(inserted.InsertTracks(list, {}), 4);
    ASSERT_EQ(fromEntries.InsertEntries(list, entries, {}), 4);
    for (const TPlaylist *pl : {&inserted, &fromEntries})
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(pl->GetPlaylistItem(i)->FN, want[i]) << i;
            EXPECT_EQ(pl->GetPlaylistItem(i)->T.Filename, want[i]) << i;
        }

    // One at a time, and items made elsewhere and handed in.
    TPlaylist single;
    single.AddTrack(dir.path() + QStringLiteral("/Playlists/../Music/x.mp3"), {});
    auto made = std::make_unique<TPlaylistItem>();
    made->FN = made->T.Filename = dir.path() + QStringLiteral("//Music/./x.mp3");
    single.AddItem(std::move(made));
    auto placed = std::make_unique<TPlaylistItem>();
    placed->FN = placed->T.Filename = dir.path() + QStringLiteral("/Music/sub/../x.mp3");
    single.InsertItem(std::move(placed), 0);
    single.AddTrack(QStringLiteral("tts=Hello ../world"), {});
    ASSERT_EQ(single.Count(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(single.GetPlaylistItem(i)->FN, want[0]) << i;
        EXPECT_EQ(single.GetPlaylistItem(i)->T.Filename, want[0]) << i;
    }
    EXPECT_EQ(single.GetPlaylistItem(3)->FN, QStringLiteral("tts=Hello ../world"));
}

} // namespace
