// The playback control on a real main playback (manual clock): its user actions, the
// mapping between tabs and playlists, the double-click functions, the next-item titles and
// the notifications. The window's tabs are plain playlists behind the tab interfaces.
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "playback/playback.h"
#include "playback/reporting.h"
#include "playback/tests/playout_fixture.h"
#include "player/playout/tests/playlistframe_testutil.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_playbackcontrol.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

using vctest::Rate;
using N = TPlaybackNotifyType;

// Output frames per millisecond, for turning fade times into positions in the output. The division
// is an integer one, so a rate that is not a multiple of 1000 would be rounded down.
constexpr int Ms = Rate / 1000;

// A frame over a plain playlist: one row per item, in playlist order; scrolls, drags, the
// current-track hand-over and the row commands are watched.
class TListFrame : public playouttest::TPlainListFrame
{
public:
    using TPlainListFrame::TPlainListFrame;

    // The expectations sit here so that each scroll the control asks for, in whichever test, must
    // be centred and must leave the horizontal position alone. Only the row is noted for later
    // comparison.
    void ScrollIntoView(int ARow, bool ACenter, bool AHorizontally) override
    {
        Scrolls.push_back(ARow);
        EXPECT_TRUE(ACenter);
        EXPECT_FALSE(AHorizontally);
    }
    bool InInternalDrag() const override { return Dragging; }
    // Hands the selection to the playlist as its current track. A playlist that is not the
    // playback's current one is left alone, and so is one whose selected rows hold nothing
    // playable. Selected is an ordered set, so the lowest playable row wins: with {1, 3} selected
    // and both playable, row 1 is taken.
    void SetCurrentTrack() override
    {
        // Thrown before the playlist is touched, so a failing hand-over leaves the current track
        // as it was.
        if (FailSetCurrentTrack)
            throw std::runtime_error("frame failed");
        if (!Pl->Playback() || Pl->Playback()->CurrentPlaylist() != Pl)
            return;
        for (int r : Selected)
            if (Pl->GetPlaylistItem(r)->Playable()) {
                Pl->SetCurrentTrack(Pl->GetPlaylistItem(r));
                return;
            }
    }
    void mPrelistenClick() override { ++Prelistens; }
    void Cuebench1Click() override { ++EditorOpens; }

    // The user double-clicks row ARow: it becomes the focused and only selected row.
    void DoubleClickRow(int ARow)
    {
        // Selection and focus have to be in place before the event is raised, because the handlers
        // read them from the frame while the event runs.
        Selected = {ARow};
        Focused = ARow;
        OnPlaylistDoubleClick(this);
    }

    // The rows asked for, in call order; tests compare the whole list, so an extra scroll shows up
    // as well as a missing one.
    std::vector<int> Scrolls;
    bool Dragging = false;
    bool FailSetCurrentTrack = false;
    int Prelistens = 0;
    int EditorOpens = 0;
};

// Tabs without a window. Pages is indexed by tab and may hold null for a tab without a frame; Open
// lists the frames that can be found by playlist and may include one that has no page. The frames
// are borrowed, not owned.
class TListTabs : public IPlaylistTabs
{
public:
    int PageCount() const override { return int(Pages.size()); }
    int ActivePageIndex() const override { return Active; }
    void SetActivePageIndex(int AIndex) override
    {
        Active = AIndex;
        // Counts each call, even one that sets the index already active, so a needless switch can
        // be told from none.
        ++Switches;
    }
    IPlaylistFrame *PageFrame(int AIndex) const override
    {
        // An index outside the pages, -1 included, gives null just like a page that has no frame,
        // so callers have one case to handle.
        return AIndex >= 0 && AIndex < PageCount() ? Pages[size_t(AIndex)] : nullptr;
    }
    IPlaylistFrame *GetFrame(const TPlaylist *APlaylist) const override
    {
        // Searches Open and not Pages, which is how a playlist shown outside the tabs still gets
        // its frame. Entries are dereferenced unchecked, so Open must not hold null, unlike Pages.
        for (IPlaylistFrame *f : Open)
            if (f->Playlist() == APlaylist)
                return f;
        return nullptr;
    }

    std::vector<IPlaylistFrame *> Pages;
    std::vector<IPlaylistFrame *> Open;
    int Active = 0;
    int Switches = 0;
};

// The tabs: 0 and 1 playlists, 2 a playlist marked not playable, 3 a tab of another kind
// without a frame, 4 a playlist tab whose page has no frame yet. A fifth playlist is open
// in a frame outside the tabs.
class PlaybackControlTest : public vctest::PlayoutFixture
{
protected:
    // Runs once for each of the two suites built on this fixture, hence the check: the second
    // suite finds the settings module already started. The directory is static so that it outlives
    // the suite that created it.
    static void SetUpTestSuite()
    {
        if (!vc::SettingsModuleStarted()) {
            static QTemporaryDir GProgram;
            vc::StartSettingsModule(GProgram.filePath(QStringLiteral("player")), {});
        }
    }

    void ConfigurePlayback() override
    {
        ASSERT_NE(PlayerIni(), nullptr);
        // Errors for the operator come to a report window of the test.
        Wnd = AllocateHWnd([this](HWND w, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            // The window handles just the playback report; all other messages, such as those of
            // its own creation, need the default procedure.
            if (msg != WM_REPORT_PLAYBACK)
                return DefWindowProc(w, msg, wp, lp);
            OperatorReports << vc::ReportMessageText(lp);
            return 0;
        });
        ASSERT_NE(Wnd, 0u) << LastIPCError().toStdString();
        SetReportWindow(Wnd);
        const struct
        {
            int Type;
            bool NonPlayable;
        } tabs[] = {{0, false}, {0, false}, {0, true}, {1, false}, {0, false}};
        // Starts from an empty list so that the entries added below have the indexes 0 to 4 that
        // the tests rely on.
        Prof.PlaylistTabs->Clear();
        for (const auto &t : tabs) {
            TPlaylistTab *tab = Prof.PlaylistTabs->Add();
            tab->TabType = t.Type;
            tab->NonPlayable = t.NonPlayable;
        }
        // The two fades differ from each other and from the 300 ms pause fade set in the fade
        // test, so a fade taken from the wrong setting would be noticed.
        Prof.NextTrackFadeOut = 400;
        Prof.StopFadeDuration = 600;
        SetProfile(&Prof);
        // Pages 3 and 4 are both null but for different reasons: entry 3 has another tab type,
        // while entry 4 is of the playlist type and lacks its frame. FX appears in Open alone,
        // which puts its playlist outside the tabs.
        Tabs.Pages = {&F0, &F1, &F2, nullptr, nullptr};
        Tabs.Open = {&F0, &F1, &F2, &FX};
        // The control is given the playback and the tabs before the frames are handed over with
        // InitPage. FX is handed over too although it has no page.
        Pc = std::make_unique<TPlaybackControl>();
        Pc->SetMainPlayback(Pb.get());
        Pc->SetPageControl(&Tabs);
        for (TListFrame *f : {&F0, &F1, &F2, &FX})
            Pc->InitPage(f);
        // The permission question must ask for a message to the user; the answer is read from
        // Allowed at the time of the call, so a test can change it between actions.
        Pc->HasPlaybackPerm = [this](bool AShowMessage) {
            EXPECT_TRUE(AShowMessage);
            return Allowed;
        };
        Pc->OnPlaybackEvent.connect([this](TPlaybackControl *ASender, N AType) {
            EXPECT_EQ(ASender, Pc.get());
            Events.push_back(AType);
        });
        Pc->OnPlaybackReport.connect([this](const QString &AText) { Reports << AText; });
        Pc->OnCurPlaylistChange.connect([this](int AIndex) { TabChanges.push_back(AIndex); });
        // Done after the listeners are connected and the profile is set, so the control sees the
        // change and stores tab 0 as the last playing tab. What this raises lands in Events and
        // TabChanges, which is why tests that compare those lists call Forget first.
        Pb->SetCurrentPlaylist(&Pl);
        // These playlists know the playback without being its current playlist, which is the state
        // a hand-over from another tab starts from.
        for (TPlaylist *p : {&P1, &P2, &P3})
            p->SetPlayback(Pb.get());
    }
    void TearDown() override
    {
        // The control goes first, while the playback, the tabs, the frames and the profile it was
        // connected to still exist. The global profile pointer is then cleared because Prof is a
        // member and dies with the fixture, and the report window is unregistered before its
        // handle is freed.
        Pc.reset();
        SetProfile(nullptr);
        SetReportWindow(0);
        if (Wnd)
            DeallocateHWnd(Wnd);
        // No test may see this notification at any time, including the part before a Forget, so
        // the check runs over both lists.
        for (N e : AllEvents())
            EXPECT_NE(e, N::plnDurationLimit);
        // Compared after each test, so an operator report that a test did not announce in
        // ExpectedOperatorReports makes it fail.
        EXPECT_EQ(OperatorReports, ExpectedOperatorReports);
        vctest::PlayoutFixture::TearDown();
    }
    std::vector<N> AllEvents() const
    {
        // Seen holds what came before the last Forget and Events what came after, so joining them
        // in this order keeps the notifications in time order.
        std::vector<N> all = Seen;
        all.insert(all.end(), Events.begin(), Events.end());
        return all;
    }
    // Forgets what was noted so far (the arrangement's own starts and notifications).
    void Forget()
    {
        // Events are kept in Seen for the check in TearDown instead of being dropped.
        // OperatorReports is deliberately not cleared: it is compared over the whole test.
        Seen.insert(Seen.end(), Events.begin(), Events.end());
        Events.clear();
        Reports.clear();
        TabChanges.clear();
        Starts.clear();
    }
    // AItems: one letter per item: T track, C comment, H hour marker.
    void Fill(TPlaylist &APl, const char *AItems, const QString &APrefix = QStringLiteral("p0"))
    {
        // The string's end stops the loop, so an empty string adds nothing. Comments and hour
        // markers use up an index too: in "TCT" the last track is item 2, named p0_2.wav with a
        // tone of 200 + 100 * 2 = 400 Hz. The separate tones let the fade test hear which item is
        // sounding, and the prefix keeps file names of two playlists apart.
        for (int i = 0; AItems[i]; ++i) {
            const QString name = QStringLiteral("%1_%2").arg(APrefix).arg(i);
            TPlaylistAddParams p;
            switch (AItems[i]) {
            case 'C':
                APl.AddTrack(name + QStringLiteral(".comment"), p);
                break;
            case 'H':
                APl.AddTrack(name + QStringLiteral(".hourmarker"), p);
                break;
            default:
                APl.AddTrack(Track(name + QStringLiteral(".wav"), 5, 200 + 100 * i), p);
                break;
            }
        }
    }
    // Starts an item directly on the playback, past the control, as an arrangement for the action
    // under test. The run of a fifth of a second moves the manual clock so that the start really
    // happens and the item is sounding.
    void PlayItem(int AIndex)
    {
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(AIndex));
        Pb->Play(-1, true);
        Run(Rate / 5);
    }
    // The playlist indexes (in the playing playlist) of the items that started.
    std::vector<int> Started() const
    {
        // Starts are matched to items by file name in the playlist that is current now, not the
        // one at the time of the start. A start from elsewhere gives -1, so it cannot pass for an
        // expected item. The names made by Fill are unique within a playlist, which keeps the
        // match unambiguous.
        std::vector<int> r;
        for (const auto &s : Starts) {
            int idx = -1;
            for (int i = 0; i < Pb->CurrentPlaylist()->Count(); ++i)
                if (Pb->CurrentPlaylist()->GetPlaylistItem(i)->FN == s.second)
                    idx = i;
            r.push_back(idx);
        }
        return r;
    }

    TProfileStd Prof;
    // The playlists are declared before the frames that point to them, and the control after the
    // frames and tabs, so that destruction in reverse order never leaves a pointer to something
    // already gone.
    TPlaylist P1, P2, P3;
    TListFrame F0{&Pl}, F1{&P1}, F2{&P2}, FX{&P3};
    TListTabs Tabs;
    std::unique_ptr<TPlaybackControl> Pc;
    bool Allowed = true;
    // Events holds the notifications since the last Forget, Seen the older ones.
    std::vector<N> Events, Seen;
    QStringList Reports;
    std::vector<int> TabChanges;
    HWND Wnd = 0;
    QStringList OperatorReports, ExpectedOperatorReports;
};

// ---- the user actions, as a table ----------------------------------------------------------

class ActionTable;

// One row of the table: arrange, act, then compare. ActionTable is declared ahead because the
// function types name it before its definition. The order of the members matters, since the rows
// are initialised by position.
struct TActionCase
{
    const char *Name;
    const char *Items; // the playing playlist (tab 0)
    // May be empty (nullptr in a row), in which case the action meets the freshly filled playlist.
    std::function<void(ActionTable &)> Arrange;
    std::function<void(ActionTable &, TPlaybackControl &)> Act;
    std::vector<int> Started;  // items of the playing playlist started by the action
    QStringList Reports;       // main-log lines
    std::vector<N> Events;     // notifications raised
    // Stays -1 when neither the arrangement nor the action focused a row.
    int Focused;               // tab 0's focused row afterwards
    std::set<int> Selected;    // tab 0's selection afterwards
};

// The fixture's members are protected and the lambdas in the table are not members, so these
// public wrappers give them what they need.
class ActionTable : public PlaybackControlTest, public ::testing::WithParamInterface<TActionCase>
{
public:
    // The case arranges through these (the fixture's members are protected).
    void Play(int AIndex) { PlayItem(AIndex); }
    void Focus(int ARow, std::set<int> ASelected)
    {
        F0.Focused = ARow;
        F0.Selected = std::move(ASelected);
    }
    TPlayback &Playback() { return *Pb; }
    TPlaylist &Playing() { return Pl; }
};

// Plays AItem, then the user focuses ARow and selects ASelected.
std::function<void(ActionTable &)> PlayThenFocus(int AItem, int ARow, std::set<int> ASelected)
{
    // Captures by copy, since the returned function is kept in the table long after the parameters
    // are gone. Playing comes first and the focus is then put on a different row, so a result that
    // followed the focus instead of the playing item would be seen.
    return [=](ActionTable &t) {
        t.Play(AItem);
        t.Focus(ARow, ASelected);
    };
}

// DoPlay raises plnPlay even when nothing can start, and plnAfterPlay appears just in the rows
// where an item did start. DoStartPlayback raises no plnPlay of its own. When DoStop moves the
// selection, focus and selection go together: with item 1 playing, both end on row 2, and {0, 3}
// is replaced by {2}.
const TActionCase GActionCases[] = {
    {"DoPlay with a comment focused starts nothing", "TCT", [](auto &t) { t.Focus(1, {1}); },
     [](auto &, auto &c) { c.DoPlay(); }, {}, {}, {N::plnPlay}, 1, {1}},
    {"DoPlay with an hour marker focused starts nothing", "THT", [](auto &t) { t.Focus(1, {1}); },
     [](auto &, auto &c) { c.DoPlay(); }, {}, {}, {N::plnPlay}, 1, {1}},
    {"DoPlay starts the focused track", "TTT", [](auto &t) { t.Focus(2, {2}); },
     [](auto &, auto &c) { c.DoPlay(); }, {2}, {}, {N::plnPlay, N::plnAfterPlay}, 2, {2}},
    {"DoPlay without a focused row starts the first row", "TTT", nullptr, [](auto &, auto &c) { c.DoPlay(); },
     {0}, {}, {N::plnPlay, N::plnAfterPlay}, -1, {}},
    {"DoPlay on an empty playlist starts nothing", "", nullptr, [](auto &, auto &c) { c.DoPlay(); }, {}, {},
     {N::plnPlay}, -1, {}},
    {"DoStartPlayback passes over comments", "TTTCCT", nullptr,
     [](auto &, auto &c) { c.DoStartPlayback(3, 0); }, {5}, {}, {N::plnAfterPlay}, -1, {}},
    {"DoStartPlayback with only comments from the index starts nothing", "TTTCCC", nullptr,
     [](auto &, auto &c) { c.DoStartPlayback(3, 0); }, {}, {}, {}, -1, {}},
    {"DoStartPlayback past the end starts nothing", "TTT", nullptr,
     [](auto &, auto &c) { c.DoStartPlayback(3, 0); }, {}, {}, {}, -1, {}},
    {"DoStartPlayback before the start starts nothing", "TTT", nullptr,
     [](auto &, auto &c) { c.DoStartPlayback(-1, 0); }, {}, {}, {}, -1, {}},
    {"DoStop when-playing while nothing plays leaves the selection", "TTTT", [](auto &t) { t.Focus(1, {1, 3}); },
     [](auto &, auto &c) { c.DoStop(TMoveSelectionKind::msWhenPlaying, -1); }, {}, {"Stop"}, {N::plnStop}, 1, {1, 3}},
    {"DoStop always moves the selection to the row after the playing one", "TTTT",
     PlayThenFocus(1, 3, {0, 3}),
     [](auto &, auto &c) { c.DoStop(TMoveSelectionKind::msAlways, -1); }, {}, {"Stop"}, {N::plnStop}, 2, {2}},
    {"DoStop when-playing while playing moves the selection", "TTTT",
     PlayThenFocus(0, 3, {3}),
     [](auto &, auto &c) { c.DoStop(TMoveSelectionKind::msWhenPlaying, -1); }, {}, {"Stop"}, {N::plnStop}, 1, {1}},
    {"DoStop when-playing while paused moves the selection", "TTTT",
     [](auto &t) {
         // The paused item 2 still counts as playing for the selection move, so the focus goes
         // from row 0 to row 3, the one after it.
         t.Play(2);
         t.Playback().Pause(0);
         t.Focus(0, {0});
     },
     [](auto &, auto &c) { c.DoStop(TMoveSelectionKind::msWhenPlaying, -1); }, {}, {"Stop"}, {N::plnStop}, 3, {3}},
    {"DoStop when-playing with a current item not playing leaves the selection", "TTTT",
     [](auto &t) {
         // Makes item 1 current without starting it. A current item alone must not count as
         // playing, so row 3 keeps focus and selection.
         t.Playing().SetCurrentTrack(t.Playing().GetPlaylistItem(1));
         t.Focus(3, {3});
     },
     [](auto &, auto &c) { c.DoStop(TMoveSelectionKind::msWhenPlaying, -1); }, {}, {"Stop"}, {N::plnStop}, 3, {3}},
    {"DoStop never moving leaves the selection", "TTTT",
     PlayThenFocus(1, 3, {3}),
     [](auto &, auto &c) { c.DoStop(TMoveSelectionKind::msNone, -1); }, {}, {"Stop"}, {N::plnStop}, 3, {3}},
    {"DoStop on the last row has no row to move to", "TTT",
     PlayThenFocus(2, 0, {0}),
     [](auto &, auto &c) { c.DoStop(TMoveSelectionKind::msAlways, -1); }, {}, {"Stop"}, {N::plnStop}, 0, {0}},
    {"DoStop after a stop writes no line and selects the item started last", "TTTT",
     [](auto &t) {
         // With the playback already stopped, the target is the item started last, row 2 itself,
         // and not the row after it as it would be during playing. The notification is still
         // raised, but the "Stop" line is not written a second time.
         t.Play(2);
         t.Playback().Stop(0);
         t.Focus(0, {0});
     },
     [](auto &, auto &c) { c.DoStop(TMoveSelectionKind::msAlways, -1); }, {}, {}, {N::plnStop}, 2, {2}},
    {"DoPause while stopped does nothing", "TTT", nullptr, [](auto &, auto &c) { c.DoPause(-1); }, {}, {}, {}, -1,
     {}},
    {"DoPause while playing pauses", "TTT", [](auto &t) { t.Play(0); }, [](auto &, auto &c) { c.DoPause(-1); }, {},
     {"Pause"}, {N::plnPause}, -1, {}},
    {"DoPause while paused resumes", "TTT",
     [](auto &t) {
         // The pause is made on the playback itself and cleared from the notes by Forget, so what
         // remains to compare is the resume made by DoPause.
         t.Play(0);
         t.Playback().Pause(0);
     },
     [](auto &, auto &c) { c.DoPause(-1); }, {}, {"Unpause"}, {N::plnUnpause}, -1, {}},
    {"DoNextTrack starts the next item", "TCT", [](auto &t) { t.Play(0); },
     [](auto &, auto &c) { c.DoNextTrack(0); }, {2}, {}, {N::plnPlay, N::plnAfterPlay}, -1, {}},
    {"DoPrevTrack starts the item before", "TCT", [](auto &t) { t.Play(2); }, [](auto &, auto &c) { c.DoPrevTrack(); },
     {0}, {}, {N::plnPlay, N::plnAfterPlay}, -1, {}},
};

TEST_P(ActionTable, Case)
{
    // Each case goes through the same steps: fill, arrange, forget, act, run, compare. Forget has
    // to stand between arrange and act, or the starts and notifications of the arrangement would
    // be counted as the action's.
    const TActionCase &c = GetParam();
    Fill(Pl, c.Items);
    if (c.Arrange)
        c.Arrange(*this);
    Forget();
    c.Act(*this, *Pc);
    // The action merely asks for a start or stop; the clock has to move before the result can be
    // seen in Starts and Events.
    Run(Rate / 5);
    EXPECT_EQ(Started(), c.Started);
    EXPECT_EQ(Reports, c.Reports);
    // What the action raised, and the start or stop it made; not the playback's own updates.
    std::vector<N> raised;
    for (N e : Events)
        if (e != N::plnNextTrackUpdated && e != N::plnPlaylistChanged && e != N::plnTrackEnd &&
            e != N::plnCurrentPlaylistChange)
            raised.push_back(e);
    EXPECT_EQ(raised, c.Events);
    EXPECT_EQ(F0.Focused, c.Focused);
    EXPECT_EQ(F0.Selected, c.Selected);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// Each row becomes a test of its own with a fresh fixture, so no case inherits the playback state
// of another.
INSTANTIATE_TEST_SUITE_P(PlaybackControl, ActionTable, ::testing::ValuesIn(GActionCases),
                         playouttest::CaseName<TActionCase>);

// ---- fades, heard in the output -------------------------------------------------------------

// The default fades come from the profile (next 400 ms, stop 600 ms) and the player
// settings (pause 300 ms); 0 cuts at once.
TEST_F(PlaybackControlTest, FadesOfNextAndStopAsHeard)
{
    // For the stop and pause cases a fade of -1 asks for the default and 0 for a cut; the expected
    // length for -1 is in FadeMs.
    const struct
    {
        const char *Name;
        std::function<void(TPlaybackControl &)> Act;
        int FadeMs; // 0: cut
        bool NextStarts;
    } cases[] = {
        {"next, profile fade", [](TPlaybackControl &c) { c.DoNextTrack(-1); }, 400, true},
        {"next without fade", [](TPlaybackControl &c) { c.DoNextTrack(0); }, 0, true},
        {"stop, profile fade", [](TPlaybackControl &c) { c.DoStop(TMoveSelectionKind::msNone, -1); }, 600, false},
        {"stop without fade", [](TPlaybackControl &c) { c.DoStop(TMoveSelectionKind::msNone, 0); }, 0, false},
        {"pause, settings fade", [](TPlaybackControl &c) { c.DoPause(-1); }, 300, false},
        {"pause without fade", [](TPlaybackControl &c) { c.DoPause(0); }, 0, false},
    };
    // The default fade of pause and resume comes from the player settings.
    const int pauseFade = PlayerIni()->PauseFadeOut;
    // The player settings are shared by all tests in the process, so the old value is put back at
    // the end. The checks in between are EXPECTs, which do not leave the function, so a failing
    // one does not skip that.
    PlayerIni()->PauseFadeOut = 300;
    Fill(Pl, "TT");
    const double first = 200, second = 300; // the tones of items 0 and 1
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Item 0 has been sounding for about 0.7 s when the action comes, so the tone is steady
        // and a drop in level belongs to the action.
        PlayItem(0);
        Run(Rate / 2);
        // The output position at the moment of the action; all measurements below are relative to
        // it.
        const int64_t at = Frames;
        Forget();
        c.Act(*Pc);
        Run(Rate);
        if (c.FadeMs > 0) {
            // For the 400 ms fade the tone must still be heard at 200 - 50 = 150 ms after the
            // action, which rules out a cut, and be gone at 450 ms, which rules out a longer fade.
            // For 300 ms the positions are 100 and 350 ms.
            EXPECT_GT(ToneAmplitude(first, at + c.FadeMs / 2 * Ms - Rate / 20), 0.03);
            EXPECT_LT(ToneAmplitude(first, at + (c.FadeMs + 50) * Ms), 0.01);
        } else {
            // A cut must be silent almost from the action itself; 20 ms later the limit is tighter
            // still.
            EXPECT_LT(ToneAmplitude(first, at), 0.02);
            EXPECT_LT(ToneAmplitude(first, at + 20 * Ms), 0.005);
        }
        EXPECT_EQ(Started(), c.NextStarts ? std::vector<int>{1} : std::vector<int>{});
        if (c.NextStarts) {
            // At 700 ms the longest fade of a next case, 400 ms, is well over, so the second item
            // must be heard at its full level.
            EXPECT_GT(ToneAmplitude(second, at + 700 * Ms), 0.2);
        }
        // Ends the started or paused item so that the next case begins from a stopped playback.
        Pb->Stop(0);
        Run(Rate / 10);
    }
    PlayerIni()->PauseFadeOut = pauseFade;
}

// ---- scrolling to a track ------------------------------------------------------------------

TEST_F(PlaybackControlTest, ScrollToTheCurrentTrack)
{
    // Item 2 is playing, so row 2 is the one to scroll to; the selection starts on row 0 to show
    // whether it was moved.
    Fill(Pl, "TTTT");
    PlayItem(2);
    F0.Selected = {0};
    const struct
    {
        const char *Name;
        int Active;
        bool Select, SwitchTab, Dragging;
        int ActiveAfter;
        std::set<int> Selected;
        std::vector<int> Scrolls;
    } cases[] = {
        {"another tab active: nothing", 1, false, false, false, 1, {0}, {}},
        {"another tab active, switch: the playing tab, selection kept", 1, false, true, false, 0, {0}, {2}},
        {"another tab active, select and switch", 1, true, true, false, 0, {2}, {2}},
        {"playing tab active, select", 0, true, false, false, 0, {2}, {2}},
        {"playing tab active while dragging: no scroll", 0, false, false, true, 0, {0}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Everything a previous case may have changed is set again, because the cases share one
        // playback and one frame.
        Tabs.Active = c.Active;
        F0.Selected = {0};
        F0.Scrolls.clear();
        F0.Dragging = c.Dragging;
        Pc->ScrollToTrack(TTrackScrollType::tscCurrent, c.Select, c.SwitchTab);
        EXPECT_EQ(Tabs.Active, c.ActiveAfter);
        EXPECT_EQ(F0.Selected, c.Selected);
        EXPECT_EQ(F0.Scrolls, c.Scrolls);
        EXPECT_EQ(F0.Focused, -1) << "the focus stays";
    }
}

// Previous and next items are found on their own tabs; without them nothing happens.
TEST_F(PlaybackControlTest, ScrollToThePreviousAndNextTrack)
{
    Fill(Pl, "TTTT");
    // Nothing has been played yet, so there is neither a previous nor a next item; tab 1 must stay
    // active without even a repeated switch.
    Tabs.Active = 1;
    Pc->ScrollToTrack(TTrackScrollType::tscPrev, true, false);
    Pc->ScrollToTrack(TTrackScrollType::tscNext, true, false);
    EXPECT_EQ(Tabs.Switches, 0);
    EXPECT_TRUE(F0.Scrolls.empty());

    PlayItem(1);
    // The next item is worked out when asked for, so it is evaluated explicitly and asserted
    // before the control is expected to find it.
    Pb->EvaluateNextTrack(0);
    ASSERT_EQ(Pb->NextTrack(), Pl.GetPlaylistItem(2));
    Pc->ScrollToTrack(TTrackScrollType::tscNext, true, false);
    // Tab 1 was active and the call passed false for switching, yet the next item's own tab comes
    // to the front, together with the selection of its row.
    EXPECT_EQ(Tabs.Active, 0);
    EXPECT_EQ(F0.Selected, std::set<int>{2});
    EXPECT_EQ(F0.Scrolls, std::vector<int>{2});

    Pc->DoNextTrack(0);
    Run(Rate / 5);
    Pb->Stop(0); // the item started last is the one before after a stop
    Run(Rate / 10);
    ASSERT_EQ(Pb->PrevTrack2().OriginalItem, Pl.GetPlaylistItem(2));
    Tabs.Active = 1;
    Pc->ScrollToTrack(TTrackScrollType::tscPrev, true, false);
    EXPECT_EQ(Tabs.Active, 0);
    EXPECT_EQ(F0.Selected, std::set<int>{2});

    // An item that left its playlist is not looked for.
    Pl.DelTrack(2);
    // Back on tab 1 with an empty scroll list, so that both a switch and a scroll would be
    // noticed.
    Tabs.Active = 1;
    F0.Scrolls.clear();
    Pc->ScrollToTrack(TTrackScrollType::tscPrev, true, false);
    EXPECT_EQ(Tabs.Active, 1);
    EXPECT_TRUE(F0.Scrolls.empty());
}

// ---- tabs and playlists --------------------------------------------------------------------

TEST_F(PlaybackControlTest, TabsAndPlaylists)
{
    const struct
    {
        int Active;
        int PlaylistIdx;
        IPlaylistFrame *Frame;
    } active[] = {{0, 0, &F0}, {1, 1, &F1}, {2, 2, &F2}, {3, -1, nullptr}, {4, -1, nullptr}, {-1, -1, nullptr}};
    // Tabs 3 and 4 both answer -1 and null: one is no playlist tab, the other has no frame, and
    // neither can be worked with as a playlist.
    for (const auto &a : active) {
        SCOPED_TRACE(a.Active);
        Tabs.Active = a.Active;
        EXPECT_EQ(Pc->GetPlaylistIdx(), a.PlaylistIdx);
        EXPECT_EQ(Pc->PlaylistFr(), a.Frame);
    }
    EXPECT_EQ(Pc->GetPlaylistFrByIdx(5), nullptr);

    const struct
    {
        TPlaylist *Playlist;
        IPlaylistFrame *Frame;
        int Index;
        bool Playable;
    } shown[] = {{&Pl, &F0, 0, true}, {&P1, &F1, 1, true}, {&P2, &F2, 2, false}, {&P3, nullptr, -1, false}};
    for (const auto &s : shown) {
        SCOPED_TRACE(s.Index);
        // Starts with a value that no answer uses, so the -1 for P3 must have been written by the
        // call. P3 does have a frame, FX, but not on a tab, and this lookup goes by tabs. P2 is
        // found at index 2 and is still not playable.
        int idx = 99;
        EXPECT_EQ(Pc->GetPlaylistFrByPlaylist(s.Playlist, idx), s.Frame);
        EXPECT_EQ(idx, s.Index);
        EXPECT_EQ(Pc->CheckPlaylistPlayable(s.Playlist), s.Playable);
    }

    // The play queue sees the playable playlists, in tab order.
    TPlaylistList queued;
    Pb->PlaybackQueue().OnGetPlaylistList(queued);
    // P2 is left out because its tab is marked not playable, P3 because it has no tab.
    EXPECT_EQ(queued, (TPlaylistList{&Pl, &P1}));

    // Fewer tabs than pages: pages beyond the tabs are no playlist tabs.
    Prof.PlaylistTabs->Delete(1);
    // Each deletion moves the later entries down, so deleting index 1 four times leaves just tab 0
    // of the five, while Tabs still has all its pages.
    Prof.PlaylistTabs->Delete(1);
    Prof.PlaylistTabs->Delete(1);
    Prof.PlaylistTabs->Delete(1);
    int idx = 0;
    EXPECT_EQ(Pc->GetPlaylistFrByPlaylist(&P1, idx), nullptr);
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(Pc->GetPlaylistFrByIdx(1), nullptr);
}

TEST_F(PlaybackControlTest, ActivatingATab)
{
    // The values -1 and 5 lie outside the five tabs and 1 is already active; none of them may
    // reach the tabs as a switch.
    Tabs.Active = 1;
    for (int v : {-1, 5, 1}) {
        Pc->SetPlaylistIdx(v);
        EXPECT_EQ(Tabs.Switches, 0) << v;
    }
    // Activating is not limited to playlists: tab 3 has no frame and can still be brought to the
    // front.
    Pc->SetPlaylistIdx(3);
    EXPECT_EQ(Tabs.Active, 3);
    EXPECT_EQ(Tabs.Switches, 1);
}

// The playing tab: only a playable playlist tab with a frame becomes it.
TEST_F(PlaybackControlTest, ChoosingThePlayingTab)
{
    EXPECT_EQ(Prof.LastPlaylistTabIndex, 0) << "the playing tab, stored when the playlist came";
    EXPECT_EQ(Pc->GetCurPlaylistIdx(), 0);
    EXPECT_EQ(Pc->CurPlaylistFr(), &F0);
    // A value no tab can have, so any write to the stored index is visible, even a write of 0.
    Prof.LastPlaylistTabIndex = -7;
    const struct
    {
        // Refused are 2 (not playable), 3 (another kind), 4 (no frame) and the indexes 5 and -1
        // outside the tabs. The accepted index 1 stands last because it changes the current
        // playlist, which the refused cases expect to be still Pl.
        int Index;
        bool Takes;
    } cases[] = {{2, false}, {3, false}, {4, false}, {5, false}, {-1, false}, {1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Index);
        Forget();
        Pc->SetCurPlaylistIdx(c.Index);
        EXPECT_EQ(Pb->CurrentPlaylist(), c.Takes ? &P1 : &Pl);
        EXPECT_EQ(TabChanges, c.Takes ? std::vector<int>{c.Index} : std::vector<int>{});
        EXPECT_EQ(Prof.LastPlaylistTabIndex, c.Takes ? c.Index : -7);
        EXPECT_EQ(Events, c.Takes ? std::vector<N>{N::plnCurrentPlaylistChange} : std::vector<N>{});
    }
    EXPECT_EQ(Pc->GetCurPlaylistIdx(), 1);
    EXPECT_EQ(Pc->CurPlaylistFr(), &F1);

    // A playlist open outside the tabs has a frame but no tab; the stored index stays.
    Prof.LastPlaylistTabIndex = -7;
    // FX is found through the open frames although there is no tab index for it, so the frame and
    // the index of the playing playlist have to be asked for separately.
    Pb->SetCurrentPlaylist(&P3);
    EXPECT_EQ(Pc->GetCurPlaylistIdx(), -1);
    EXPECT_EQ(Pc->CurPlaylistFr(), &FX);
    EXPECT_EQ(Prof.LastPlaylistTabIndex, -7);
    Pb->SetCurrentPlaylist(&Pl);
    EXPECT_EQ(Prof.LastPlaylistTabIndex, 0);
}

// ---- frame events --------------------------------------------------------------------------

TEST_F(PlaybackControlTest, DoubleClickFunctions)
{
    Fill(Pl, "TTT");
    Fill(P1, "TTT", QStringLiteral("p1"));
    const struct
    {
        const char *Name;
        // The value put into the profile: 0 nothing, 1 play, 2 prelisten, 3 play in the playing
        // playlist and prelisten in another, 4 the track editor.
        int Function;
        int Active;
        TListFrame *Frame;
        bool Allowed;
        TPlaylist *Playing; // playlist playing afterwards; null when nothing started
        int Prelistens, EditorOpens;
    } cases[] = {
        {"nothing", 0, 0, &F0, true, nullptr, 0, 0},
        {"play", 1, 0, &F0, true, &Pl, 0, 0},
        {"play from another tab makes it the playing one", 1, 1, &F1, true, &P1, 0, 0},
        {"play without the right", 1, 0, &F0, false, nullptr, 0, 0},
        {"play on a tab not to be played", 1, 2, &F2, true, nullptr, 0, 0},
        {"prelisten", 2, 0, &F0, true, nullptr, 1, 0},
        {"play when playing playlist", 3, 0, &F0, true, &Pl, 0, 0},
        {"prelisten when other playlist", 3, 1, &F1, true, nullptr, 1, 0},
        {"track editor", 4, 1, &F1, true, nullptr, 0, 1},
        {"prelisten without a frame on the active tab", 2, 4, &F0, true, nullptr, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Stops and returns to Pl before Forget, so that neither the previous case's item nor the
        // change of playlist is counted in this one. Function 3 depends on this, since it chooses
        // by which playlist is the current one.
        Pb->Stop(0);
        Run(Rate / 10);
        Pb->SetCurrentPlaylist(&Pl);
        Forget();
        for (TListFrame *f : {&F0, &F1, &F2})
            f->Prelistens = f->EditorOpens = 0;
        Prof.PlaylistDoubleClickFunction = c.Function;
        Tabs.Active = c.Active;
        Allowed = c.Allowed;
        // Row 1 is used, not row 0, so that starting the clicked item differs from starting the
        // first one.
        c.Frame->DoubleClickRow(1);
        Run(Rate / 10);
        if (c.Playing) {
            EXPECT_EQ(Pb->CurrentPlaylist(), c.Playing);
            // An ASSERT because the next line reads the first entry, which must exist.
            ASSERT_EQ(Starts.size(), 1u);
            EXPECT_EQ(Starts[0].second, c.Playing->GetPlaylistItem(1)->FN);
        } else {
            EXPECT_TRUE(Starts.empty());
        }
        // Prelistening and the editor are commands of the active tab's frame, so the counts are
        // read there. Tab 4 has no frame, which makes the pointer null and the expected counts 0.
        const TListFrame *active = c.Active == 4 ? nullptr : static_cast<TListFrame *>(Tabs.Pages[size_t(c.Active)]);
        EXPECT_EQ(active ? active->Prelistens : 0, c.Prelistens);
        EXPECT_EQ(active ? active->EditorOpens : 0, c.EditorOpens);
    }
}

// A play double-click needs a selected row; the play column plays the selection.
TEST_F(PlaybackControlTest, PlayColumnAndEmptySelection)
{
    Fill(Pl, "TTT");
    Prof.PlaylistDoubleClickFunction = 1;
    // The event is raised directly, because DoubleClickRow would also select the row. Focus alone
    // must not start anything.
    F0.Focused = 1;
    F0.OnPlaylistDoubleClick(&F0);
    Run(Rate / 10);
    EXPECT_TRUE(Starts.empty());
    F0.Selected = {2};
    F0.Focused = 2;
    F0.OnPlayColumnClick(&F0);
    Run(Rate / 10);
    EXPECT_EQ(Started(), std::vector<int>{2});
}

TEST_F(PlaybackControlTest, SelectionAndColumnChanges)
{
    // A selection change matters just when it comes from the frame of the active tab. F1 changing
    // behind tab 0 raises nothing, nor does F0 while the active tab 4 has no frame.
    const struct
    {
        int Active;
        TListFrame *Sender;
        std::vector<N> Events;
    } cases[] = {
        {0, &F0, {N::plnSelectionChange}},
        {0, &F1, {}},
        {1, &F1, {N::plnSelectionChange}},
        {4, &F0, {}},
    };
    for (const auto &c : cases) {
        Forget();
        Tabs.Active = c.Active;
        c.Sender->OnSelectionChange(c.Sender);
        EXPECT_EQ(Events, c.Events) << c.Active;
    }
    Forget();
    // Tab 4 is still active from the last case, so a column change is passed on whichever tab is
    // in front.
    F2.OnColumnsChange(&F2);
    EXPECT_EQ(Events, std::vector<N>{N::plnColumnsChange});
}

// A frame handed over twice is handled once; a failing frame is reported, not thrown into
// the window's event.
TEST_F(PlaybackControlTest, FrameEventsOnceAndNeverThrow)
{
    Fill(Pl, "TTT");
    // The fixture has already handed F0 over once. If the handlers were connected again, the
    // column change below would be raised twice.
    Pc->InitPage(&F0);
    Forget();
    F0.OnColumnsChange(&F0);
    EXPECT_EQ(Events, std::vector<N>{N::plnColumnsChange});

    Prof.PlaylistDoubleClickFunction = 1;
    // The play path calls the frame's SetCurrentTrack, which now throws. The text expected below
    // is the event's name followed by the exception's message, and it is compared in TearDown.
    F0.FailSetCurrentTrack = true;
    EXPECT_NO_THROW(F0.DoubleClickRow(0));
    ExpectedOperatorReports = QStringList{QStringLiteral("OnPlaylistDoubleClick: frame failed")};
    EXPECT_TRUE(Starts.empty());
}

// ---- next-item titles ----------------------------------------------------------------------

TEST_F(PlaybackControlTest, NextItemTitles)
{
    Fill(Pl, "TT");
    // With nothing playing there is no next item, and both titles are empty.
    EXPECT_EQ(Pc->NextTrackTitle(), QString());
    EXPECT_EQ(Pc->NextTrackCastTitle(), QString());

    TPlaylistItem *cur = Pl.GetPlaylistItem(0);
    TPlaylistItem *next = Pl.GetPlaylistItem(1);
    next->TrackTitle = QStringLiteral("Next Artist - Next Song");
    PlayItem(0);
    Pb->EvaluateNextTrack(0);
    ASSERT_EQ(Pb->NextTrack(), next);
    EXPECT_EQ(Pc->NextTrackTitle(), QStringLiteral("Next Artist - Next Song"));
    // Without a broadcast title the cast title falls back to the track title. Once one is set it
    // replaces the cast title alone.
    EXPECT_EQ(Pc->NextTrackCastTitle(), QStringLiteral("Next Artist - Next Song"));
    next->BroadcastTitle = QStringLiteral("On air: Next Song");
    EXPECT_EQ(Pc->NextTrackTitle(), QStringLiteral("Next Artist - Next Song"));
    EXPECT_EQ(Pc->NextTrackCastTitle(), QStringLiteral("On air: Next Song"));

    // The playing item comes again: its look-ahead pick is what the listener hears next.
    Pb->Options().SetRepeatTrack(true);
    Pb->EvaluateNextTrack(0);
    // With the track repeated, the next item is the playing one. Its own titles are given out as
    // for any other item until a pick is set on it below.
    ASSERT_EQ(Pb->NextTrack(), cur);
    cur->TrackTitle = QStringLiteral("Track list");
    cur->BroadcastTitle = QStringLiteral("Rotation");
    EXPECT_EQ(Pc->NextTrackTitle(), QStringLiteral("Track list"));
    EXPECT_EQ(Pc->NextTrackCastTitle(), QStringLiteral("Rotation"));
    // The pick takes the place of both the track title and the broadcast title, and it is put
    // together as artist, " - ", title.
    cur->NextTrackT = std::make_unique<TPlaylistEntry>();
    cur->NextTrackT->Artist = QStringLiteral("Picked");
    cur->NextTrackT->Title = QStringLiteral("Song");
    EXPECT_EQ(Pc->NextTrackTitle(), QStringLiteral("Picked - Song"));
    EXPECT_EQ(Pc->NextTrackCastTitle(), QStringLiteral("Picked - Song"));
}

// ---- notifications from the main playback --------------------------------------------------

TEST_F(PlaybackControlTest, PlaybackEventsBecomeNotifications)
{
    // At half a second the item ends within the one second run below. A second track follows it,
    // so the stop comes from the break and not from running out of items.
    Pl.AddTrack(Track(QStringLiteral("short.wav"), 0.5, 440), TPlaylistAddParams());
    Pl.AddTrack(Track(QStringLiteral("after.wav"), 5, 550), TPlaylistAddParams());
    Pb->Options().SetBreak(true);
    Forget();
    Pc->DoStartPlayback(0, 0);
    Run(Rate);
    // A copy, because Forget empties the original further down. The lookup gives the list's length
    // for a type that is not there, so presence is asserted before positions are compared.
    const std::vector<N> ev = Events;
    const auto pos = [&ev](N AType) { return std::find(ev.begin(), ev.end(), AType) - ev.begin(); };
    ASSERT_LT(pos(N::plnAfterPlay), std::ssize(ev));
    ASSERT_LT(pos(N::plnStop), std::ssize(ev));
    ASSERT_LT(pos(N::plnTrackEnd), std::ssize(ev));
    // A missing break would give the list's length here. That cannot equal the stop's position
    // plus one, because the track end is also required to come after the stop.
    EXPECT_EQ(pos(N::plnBreak), pos(N::plnStop) + 1) << "the break follows its stop";
    EXPECT_LT(pos(N::plnAfterPlay), pos(N::plnStop));
    EXPECT_LT(pos(N::plnStop), pos(N::plnTrackEnd));
    EXPECT_EQ(Started(), std::vector<int>{0}) << "the break stops after the item";

    Forget();
    // The playback's events are raised by hand: four calls, but three notifications, as the
    // duration limit is not passed on.
    Pb->OnOutroMark(Pb.get());
    Pb->OnStreamInfoUpdate(Pb.get());
    Pb->OnPlayingTitleUpdate(Pb.get());
    Pb->OnDurationLimit(Pb.get());
    EXPECT_EQ(Events, (std::vector<N>{N::plnOutro, N::plnStreamInfoUpdate, N::plnPlayingTitleUpdate}));
    // The duration limit is only logged (no main log here: it reaches the report window).
    ExpectedOperatorReports << QStringLiteral("Event duration limit reched. Playing next track. ");
}

// ---- without a window, and after the controller went ----------------------------------------

TEST_F(PlaybackControlTest, WithoutTabsTheTransportStillWorks)
{
    Fill(Pl, "TTT");
    // Without tabs there is no focused row to play, so DoPlay starts nothing, while starting by
    // index needs no frame and works.
    Pc->SetPageControl(nullptr);
    Pc->DoPlay();
    Run(Rate / 10);
    EXPECT_TRUE(Starts.empty());
    Pc->DoStartPlayback(1, 0);
    Run(Rate / 10);
    EXPECT_EQ(Started(), std::vector<int>{1});
    Pc->DoStop(TMoveSelectionKind::msAlways, 0);
    EXPECT_TRUE(Pb->StopFlag());
    EXPECT_EQ(Reports, QStringList{QStringLiteral("Stop")});
    EXPECT_EQ(Pc->GetPlaylistIdx(), -1);
    EXPECT_EQ(Pc->GetCurPlaylistIdx(), -1);
    // Filled in advance so that an empty result proves the list was cleared and not just left
    // alone.
    TPlaylistList queued{&P3};
    Pb->PlaybackQueue().OnGetPlaylistList(queued);
    EXPECT_TRUE(queued.isEmpty());

    // No frame shows the playing playlist: the stop still stops.
    Pc->SetPageControl(&Tabs);
    // Page 0 still holds F0, but the search by playlist no longer finds a frame for Pl. The
    // selection move then has no target and must not hold up the stop.
    Tabs.Open = {&F1};
    Pc->DoStartPlayback(0, 0);
    Run(Rate / 10);
    Pc->DoStop(TMoveSelectionKind::msAlways, 0);
    EXPECT_TRUE(Pb->StopFlag());
}

TEST_F(PlaybackControlTest, GoneControllerLeavesNoHandlers)
{
    Fill(Pl, "TTT");
    Forget();
    // The playback and the frames live on and keep raising events, so the control has to take its
    // handlers away when it goes. The reset in TearDown then meets an empty pointer, which is
    // harmless.
    Pc.reset();
    EXPECT_FALSE(bool(Pb->PlaybackQueue().OnGetPlaylistList));
    // Prelistening is chosen because it leaves a count in the frame: a handler still connected
    // would raise it.
    Prof.PlaylistDoubleClickFunction = 2;
    F0.DoubleClickRow(0);
    F0.OnColumnsChange(&F0);
    PlayItem(0);
    Pb->Stop(0);
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(F0.Prelistens, 0);
}

// A user's play and stop take back the hour's time-stretch.
TEST_F(PlaybackControlTest, PlayAndStopResetTheTimeStretch)
{
    Fill(Pl, "TTT");
    // The stop runs while the item started by DoPlay is still current, so both actions are tried
    // on the same playlist.
    for (const auto &act : std::vector<std::function<void()>>{[this] { Pc->DoPlay(); },
                                                               [this] { Pc->DoStop(TMoveSelectionKind::msNone, 0); }}) {
        // Set anew before each action, or the second one would find the zeros left by the first
        // and prove nothing.
        for (int i = 0; i < Pl.Count(); ++i)
            Pl.GetPlaylistItem(i)->TimeStretchPercent = 2.5;
        act();
        // Checked without moving the clock, so the reset has to happen within the call itself, and
        // for all items, not just the one played or stopped.
        for (int i = 0; i < Pl.Count(); ++i)
            EXPECT_EQ(Pl.GetPlaylistItem(i)->TimeStretchPercent, 0.0) << i;
    }
}

} // namespace
