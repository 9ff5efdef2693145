// The playback control's actions without a user's hand, on a real main playback (manual
// clock): the silence actions (the auxiliary playlist a test-made M3U file), the DTMF exit of
// scheduled events and the duration-limit line.
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "playback/playback.h"
#include "playback/playlistitem.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "player/playout/playerservices.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_playbackcontrol.h"
#include "testsupport/testutil.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using playouttest::TKeptMainLog;
using vctest::Rate;

struct TKeptNotifications : vc::INotificationService
{
    QStringList Sent;
    void SendNotification(int AType, const QString &AText) override { Sent << QStringLiteral("%1 %2").arg(AType).arg(AText); }
};

// The overlay players' side: only the DTMF closes are of interest here.
struct TOverlayCloses : vc::IOverlayService
{
    QStringList Closed;
    void *AddOverlay(int) override { return nullptr; }
    void DelOverlay(void *) override {}
    int PlaylistVolume() const override { return 100; }
    void SlideStreamVolume(int, int) override {}
    void UpdateAuxPlayersAutoAmp(const TFXParams &) override {}
    void CloseByDtmf(const QString &ADtmf) override { Closed << ADtmf; }
    void CloseAll() override { Closed << QStringLiteral("all"); }
    void UpdateOverlayTabs() override {}
};

// File types: 2 "Advert" (identifier "adv"), 3 "Promo" (identifier "promo"), 4 a type
// matched by folder only (no identifier).
class SilenceActionTest : public vctest::PlayoutFixture
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }

    void ConfigurePlayback() override
    {
        ASSERT_NE(PlayerIni(), nullptr);
        Prof.FileTypes->Clear();
        Prof.FileTypes->Add();
        Prof.FileTypes->Add()->Name = QStringLiteral("Music");
        for (const char *id : {"adv", "promo", ""}) {
            TPlFileType *t = Prof.FileTypes->Add();
            t->Name = QString::fromLatin1(id);
            t->Id = QString::fromLatin1(id);
        }
        Prof.FileTypes->GetItem(4)->FileTypeFolders = Dir.filePath(QStringLiteral("nowhere"));
        Settings.Types = Prof.FileTypes;
        Prof.NextTrackFadeOut = 300;
        Prof.QAction = 1;
        Prof.QLoadAuxWhenEmpty = false;
        Prof.QShuffleAux = false;
        SetProfile(&Prof);
        PlayerIni()->DTMFSkipExitFT = false;
        PlayerIni()->DTMFSkipExitFTSelected.clear();
        vc::SetMainLogService(&Log);
        vc::SetNotificationService(&Notices);
        vc::SetOverlayService(&Overlays);
        Pc = std::make_unique<TPlaybackControl>();
        Pc->SetMainPlayback(Pb.get());
        Pb->SetCurrentPlaylist(&Pl);
    }
    void TearDown() override
    {
        Pc.reset();
        vc::SetOverlayService(nullptr);
        vc::SetNotificationService(nullptr);
        vc::SetMainLogService(nullptr);
        SetProfile(nullptr);
        PlayerIni()->DTMFSkipExitFT = false;
        PlayerIni()->DTMFSkipExitFTSelected.clear();
        vctest::PlayoutFixture::TearDown();
    }

    // One letter per item: T a track, C a comment, E a track of the event with exit code
    // ACode, A an advert of that event, P a promo of that event, O a track of event "999".
    void Fill(const char *AItems, const QString &ACode = QStringLiteral("123"))
    {
        for (int i = 0; AItems[i]; ++i) {
            TPlaylistAddParams p;
            QString name = QStringLiteral("item%1").arg(i);
            switch (AItems[i]) {
            case 'C':
                Pl.AddTrack(name + QStringLiteral(".comment"), p);
                continue;
            case 'E':
                p.DTMFExit = ACode;
                break;
            case 'A':
                p.DTMFExit = ACode;
                name = QStringLiteral("adv%1").arg(i);
                break;
            case 'P':
                p.DTMFExit = ACode;
                name = QStringLiteral("promo%1").arg(i);
                break;
            case 'O':
                p.DTMFExit = QStringLiteral("999");
                break;
            default:
                break;
            }
            if (!p.DTMFExit.isEmpty())
                p.EventName = QStringLiteral("Event ") + p.DTMFExit;
            Pl.AddTrack(Track(name + QStringLiteral(".wav"), 5, 200 + 50 * i), p);
        }
    }
    void PlayItem(int AIndex)
    {
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(AIndex));
        Pb->Play(-1, true);
        Run(Rate / 5);
    }
    // The file base names of the items, in order.
    QStringList Names() const
    {
        QStringList r;
        for (int i = 0; i < Pl.Count(); ++i)
            r << QFileInfo(Pl.GetPlaylistItem(i)->FN).completeBaseName();
        return r;
    }
    // Base names of the items started since the last Forget.
    QStringList StartedNames() const
    {
        QStringList r;
        for (const auto &s : Starts)
            r << QFileInfo(s.second).completeBaseName();
        return r;
    }
    void Forget()
    {
        Starts.clear();
        Log.Lines.clear();
        Notices.Sent.clear();
        Overlays.Closed.clear();
    }
    QString WriteAux(const QStringList &ANames)
    {
        QByteArray text = "#EXTM3U\r\n";
        for (const QString &n : ANames)
            text += "#EXTINF:5,Aux " + n.toUtf8() + "\r\n" + Track(n + QStringLiteral(".wav"), 5, 700).toUtf8() + "\r\n";
        const QString f = Dir.filePath(QStringLiteral("aux.m3u8"));
        EXPECT_TRUE(vctest::writeFile(f, text));
        return f;
    }

    TProfileStd Prof;
    TTestSettings Settings;
    TKeptMainLog Log;
    TKeptNotifications Notices;
    TOverlayCloses Overlays;
    std::unique_ptr<TPlaybackControl> Pc;
};

// ---- silence --------------------------------------------------------------------------------

struct TSilenceCase
{
    const char *Name;
    const char *Items;
    int Playing; // -1: nothing started before
    int QAction;
    bool LoadAuxWhenEmpty;
    const char *AuxFile; // "aux": the test-made M3U of aux0 and aux1; else a file name
    QStringList Log;     // main-log lines after the two fixed ones ("{dir}": the test's folder)
    QStringList Started;
    QStringList Items_; // the playlist afterwards (empty: unchanged)
};

class SilenceTable : public SilenceActionTest, public ::testing::WithParamInterface<TSilenceCase>
{
};

const TSilenceCase GSilenceCases[] = {
    {"Action 1 on the last item restarts from the first playable one", "CTTT", 3, 1, false, "", {}, {"item1"}, {}},
    {"Action 1 in the middle plays the next item", "CTTT", 1, 1, false, "", {}, {"item2"}, {}},
    {"Action 1 without a current item starts from the top", "CTTT", -1, 1, false, "", {}, {"item1"}, {}},
    {"Action 2 starts the playlist from the beginning", "CTTT", 2, 2, false, "", {}, {"item1"}, {}},
    {"Action 3 loads the auxiliary playlist and plays it", "TT", 0, 3, false, "aux",
     {"2 [silence detector]: loaded 2 tracks"}, {"aux0"}, {"aux0", "aux1"}},
    {"An empty playlist loads the auxiliary playlist whatever the action", "", -1, 1, true, "aux",
     {"2 [silence detector]: loaded 2 tracks"}, {"aux0"}, {"aux0", "aux1"}},
    {"An empty playlist without the override stays silent", "", -1, 1, false, "aux", {}, {}, {}},
    {"An unknown action only logs", "TT", 0, 0, false, "aux", {}, {}, {}},
    {"An unreadable auxiliary playlist keeps the playlist on air", "CTT", 2, 3, false, "missing.m3u",
     {"0 The playlist \"{dir}/missing.m3u\" does not exist.", "2 [silence detector]: loaded 3 tracks"}, {"item1"}, {}},
};

TEST_P(SilenceTable, Case)
{
    const TSilenceCase &c = GetParam();
    Fill(c.Items);
    const QStringList before = Names();
    if (c.Playing >= 0)
        PlayItem(c.Playing);
    Prof.QAction = c.QAction;
    Prof.QLoadAuxWhenEmpty = c.LoadAuxWhenEmpty;
    Prof.QListFile = QLatin1String(c.AuxFile) == QLatin1String("aux") ? WriteAux({"aux0", "aux1"})
                                                                        : Dir.filePath(QLatin1String(c.AuxFile));
    const int count = Pl.Count();
    const int cur = Pl.GetCurrentTrackIndex();
    Forget();

    Pc->OnSilence(nullptr);
    Run(Rate / 2);

    const QString action = QStringLiteral("[silence detector]: action %1").arg(c.QAction);
    QStringList log{QStringLiteral("2 Silence detected (playlist tracks: %1, current track: %2)").arg(count).arg(cur),
                    QStringLiteral("2 ") + action};
    for (const QString &l : c.Log)
        log << QString(l).replace(QStringLiteral("{dir}"), Dir.path());
    EXPECT_EQ(Log.Lines, log);
    EXPECT_EQ(Notices.Sent, QStringList{QStringLiteral("1 ") + action});
    EXPECT_EQ(StartedNames(), c.Started);
    EXPECT_EQ(Names(), c.Items_.isEmpty() ? before : c.Items_);
}

INSTANTIATE_TEST_SUITE_P(SilenceAction, SilenceTable, ::testing::ValuesIn(GSilenceCases),
                         playouttest::CaseName<TSilenceCase>);

// The skip at the middle of the playlist uses the profile's next-track fade: the old item
// is still heard while the next one has begun.
TEST_F(SilenceActionTest, ActionOneFadesWithTheNextTrackFade)
{
    Fill("TTT");
    PlayItem(0);
    Out.clear();
    Pc->OnSilence(nullptr);
    Run(Rate / 2);
    ASSERT_EQ(StartedNames().last(), QStringLiteral("item1"));
    // item0 (200 Hz) still sounds 100 ms in and is gone once the 300 ms fade is over.
    EXPECT_GT(ToneAmplitude(200, Rate / 10), 0.01);
    EXPECT_LT(ToneAmplitude(200, Rate * 4 / 10), 0.005);
    EXPECT_GT(ToneAmplitude(250, Rate * 4 / 10), 0.05);
}

// ---- DTMF exit ------------------------------------------------------------------------------

struct TDtmfCase
{
    const char *Name;
    const char *Items;
    int Playing; // -1: none
    const char *Code;
    bool SkipTypes;        // DTMFSkipExitFT with "ADV" listed
    QStringList Log;       // main-log lines
    QStringList Started;   // items started by the exit
    QStringList Remaining; // the playlist afterwards
    QStringList Cleared;   // items left whose exit code was cleared
};

class DtmfTable : public SilenceActionTest, public ::testing::WithParamInterface<TDtmfCase>
{
};

const TDtmfCase GDtmfCases[] = {
    {"The playing event ends and the song after it starts", "TEEET", 1, "123", false,
     {"5 Event ended by DTMF [123]"}, {"item4"}, {"item0", "item4"}, {}},
    {"An event at the end of the list is removed", "TEE", 1, "123", false,
     {"5 Event ended by DTMF [123]"}, {}, {"item0"}, {}},
    {"A waiting event goes without touching another event's playing item", "OOTEET", 0, "123", false,
     {"5 Event ended by DTMF [123]"}, {}, {"item0", "item1", "item2", "item5"}, {}},
    {"The code is compared without regard to case", "TEET", 1, "A1", false, {"5 Event ended by DTMF [A1]"},
     {"item3"}, {"item0", "item3"}, {}},
    {"A kept type playing keeps the listed items and plays on", "TAEPA", 1, "123", true,
     {"5 Event ended by DTMF [123]"}, {}, {"item0", "adv1", "adv4"}, {"adv1", "adv4"}},
    {"With the kept types off an advert ends like any item", "TAET", 1, "123", false,
     {"5 Event ended by DTMF [123]"}, {"item3"}, {"item0", "item3"}, {}},
    {"A code no item carries logs nothing", "TEET", 1, "777", false, {}, {}, {"item0", "item1", "item2", "item3"}, {}},
    {"Without a current item nothing is ended", "TEET", -1, "123", false, {}, {}, {"item0", "item1", "item2", "item3"},
     {}},
    {"An empty code ends nothing", "TTT", 1, "", false, {}, {}, {"item0", "item1", "item2"}, {}},
};

TEST_P(DtmfTable, Case)
{
    const TDtmfCase &c = GetParam();
    // "a1" is stored in lower case and ended by "A1".
    Fill(c.Items, QLatin1String(c.Code) == QLatin1String("A1") ? QStringLiteral("a1") : QStringLiteral("123"));
    PlayerIni()->DTMFSkipExitFT = c.SkipTypes;
    PlayerIni()->DTMFSkipExitFTSelected = QStringLiteral("\r\nADV\r\n");
    if (c.Playing >= 0)
        PlayItem(c.Playing);
    const TPlaylistItem *playing = Pl.CurrentTrack();
    Forget();

    Pc->ProcessDTMFExit(QLatin1String(c.Code));
    Run(Rate / 2);

    EXPECT_EQ(Overlays.Closed, QStringList{QLatin1String(c.Code)});
    EXPECT_EQ(Log.Lines, c.Log);
    EXPECT_EQ(StartedNames(), c.Started);
    EXPECT_EQ(Names(), c.Remaining);
    QStringList cleared;
    for (int i = 0; i < Pl.Count(); ++i)
        if (Pl.GetPlaylistItem(i)->EventName.startsWith(QStringLiteral("Event 123")) &&
            Pl.GetPlaylistItem(i)->DTMFExit.isEmpty())
            cleared << QFileInfo(Pl.GetPlaylistItem(i)->FN).completeBaseName();
    EXPECT_EQ(cleared, c.Cleared);
    if (c.Started.isEmpty() && playing && Pl.IndexOf(playing) >= 0) {
        EXPECT_EQ(Pl.CurrentTrack(), playing) << "the playing item goes on";
    }
}

INSTANTIATE_TEST_SUITE_P(DtmfExit, DtmfTable, ::testing::ValuesIn(GDtmfCases),
                         playouttest::CaseName<TDtmfCase>);

// The event's items are marked played as they are passed, before they are removed; the
// skip is heard with the profile's next-track fade.
TEST_F(SilenceActionTest, DtmfExitMarksTheEventPlayedAndFadesIntoTheSong)
{
    Fill("TEEET");
    PlayItem(1);
    std::vector<bool> played;
    // The song becomes current after the marks and before the removal.
    Pl.OnCurrentTrackChanged.connect([&](TPlaylist *) {
        if (played.empty())
            for (int i = 1; i <= 3 && i < Pl.Count(); ++i)
                played.push_back(Pl.GetPlaylistItem(i)->Played);
    });
    Out.clear();
    Pc->ProcessDTMFExit(QStringLiteral("123"));
    Run(Rate / 2);
    EXPECT_EQ(played, (std::vector<bool>{true, true, true}));
    // item1 (250 Hz) fades over 300 ms: still there after 100 ms, gone after 400 ms.
    EXPECT_GT(ToneAmplitude(250, Rate / 10), 0.01);
    EXPECT_LT(ToneAmplitude(250, Rate * 4 / 10), 0.005);
    EXPECT_GT(ToneAmplitude(400, Rate * 4 / 10), 0.05);
}

// The overlay players use the skip on their own playlists.
TEST_F(SilenceActionTest, SkipRemovesTheEventButKeepsListedTypes)
{
    Fill("AEPTA");
    PlayerIni()->DTMFSkipExitFTSelected = QStringLiteral("promo\nAdv");
    TPlaylist other;
    for (int i = 0; i < Pl.Count(); ++i) {
        TPlaylistAddParams p;
        p.DTMFExit = Pl.GetPlaylistItem(i)->DTMFExit;
        other.AddTrack(Pl.GetPlaylistItem(i)->FN, p);
    }
    bool found = false;
    EXPECT_EQ(Pc->ProcessDTMFExitSkip(&other, QStringLiteral("123"), found), 1);
    EXPECT_TRUE(found);
    QStringList names;
    for (int i = 0; i < other.Count(); ++i)
        names << QFileInfo(other.GetPlaylistItem(i)->FN).completeBaseName() + u':' + other.GetPlaylistItem(i)->DTMFExit;
    EXPECT_EQ(names, (QStringList{"adv0:", "promo2:", "item3:", "adv4:"}));

    found = false;
    EXPECT_EQ(Pc->ProcessDTMFExitSkip(&other, QStringLiteral("123"), found), 0);
    EXPECT_FALSE(found);
}

TEST_F(SilenceActionTest, SkipListMatchesIdentifiersOfUserTypesOnly)
{
    Fill("TAP");
    const TPlaylistItem *music = Pl.GetPlaylistItem(0);
    const TPlaylistItem *adv = Pl.GetPlaylistItem(1);
    const TPlaylistItem *promo = Pl.GetPlaylistItem(2);
    ASSERT_EQ(adv->GetFileType(), 2);
    ASSERT_EQ(promo->GetFileType(), 3);
    const struct
    {
        const char *List;
        bool Music, Adv, Promo;
    } cases[] = {
        {"", false, false, false},
        {"ADV", false, true, false},
        {"promo\r\nadv\r\n", false, true, true},
        {"Music\n\n", false, false, false}, // type 1 is never a user type
        {"ad", false, false, false},
    };
    for (const auto &c : cases) {
        PlayerIni()->DTMFSkipExitFTSelected = QLatin1String(c.List);
        EXPECT_EQ(Pc->ItemTypeInDTMFSkipList(music), c.Music) << c.List;
        EXPECT_EQ(Pc->ItemTypeInDTMFSkipList(adv), c.Adv) << c.List;
        EXPECT_EQ(Pc->ItemTypeInDTMFSkipList(promo), c.Promo) << c.List;
    }
}

// ---- duration limit -------------------------------------------------------------------------

TEST_F(SilenceActionTest, DurationLimitLogsTheEventOfTheCurrentItem)
{
    Fill("ET");
    PlayItem(0);
    Forget();
    Pb->OnDurationLimit(Pb.get());
    EXPECT_EQ(Log.Lines, QStringList{"5 Event duration limit reched. Playing next track. Event: Event 123"});
    EXPECT_TRUE(Notices.Sent.isEmpty());
}

} // namespace
