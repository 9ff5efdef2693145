// The transition editor against the playlist's real hand-off: the editor started with the
// arguments the playlist builds, Next giving the playlist the edit and loading the next set
// it answers, the playlist's end keeping the set, and OK reaching every occurrence.
#include "core/settingscollections.h"
#include "fadecraft/fc_exchange.h"
#include "fadecraft/ui/frm_fadecraft.h"
#include "player/panels/fr_playlisthandoff.h"
#include "playback/playbacksettings.h"
#include "playback/playlist.h"
#include "testsupport/privatesettings.h"
#include "testsupport/processwait.h"
#include "testsupport/testutil.h"

#include "controls/valuebars.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace {

using namespace vc::fadecraft;

// Installs itself as the global playback settings while it lives and clears them to null when it
// goes. Both tests declare it ahead of the playlist and the frame, so it outlives them; two at
// once would not work, as the first one destroyed would clear the settings for the other.
class TypesSettings : public IPlaybackSettings
{
public:
    TypesSettings()
    {
        Types.Add(); // 0: not a type
        // The placeholder above takes index 0, so Music becomes file type 1.
        TPlFileType *music = Types.Add();
        music->Name = QStringLiteral("Music");
        music->Mix = 1.5f;
        music->IsMix = true;
        SetPlaybackSettings(this);
    }
    ~TypesSettings() override { SetPlaybackSettings(nullptr); }
    const TFileTypesArray *FileTypes() const override { return &Types; }
    TFileTypesArray Types;
};

// The playlist frame as its hand-off sees it, with its own endpoint.
class Frame : public IPlaylistHandoffFrame
{
public:
    // Wnd feeds every message through the real hand-off, as the playlist's frame would, while Main
    // just records. Both lambdas capture this, so a Frame must stay where it was built.
    explicit Frame(TPlaylist &APl) : Pl(APl)
    {
        Wnd = AllocateHWnd([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            LRESULT r;
            // Counted before the hand-off sees the message, so Asks includes a request that it
            // answers with no set.
            if (m == WM_CROSSFADE_NAVIGATE)
                ++Asks;
            // r has no value until HandleMessage returns true, so it is read in that case alone.
            return Handoff.HandleMessage(m, wp, lp, r) ? r : DefWindowProc(w, m, wp, lp);
        }, QStringLiteral("TPlaylistFr"));
        Main = AllocateLocalHWnd([this](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
            if (m == WM_PRELISTEN_MUTE)
                PreviewStates.push_back(int(wp));
            return 0;
        });
    }
    ~Frame() override
    {
        // The windows go in the destructor's body, before the members are destroyed, so no message
        // can reach Handoff after its end.
        DeallocateHWnd(Wnd);
        DeallocateHWnd(Main);
    }
    TPlaylist *Playlist() const override { return &Pl; }
    TPlayback *Playback() const override { return nullptr; }
    TTrackListBase *TrackList() const override { return nullptr; }
    // Sel stands for the selected row: the hand-off reads it here and moves it through SelectRow,
    // so a test can see which transition the playlist went to.
    int FirstSelectedIndex() const override { return Sel; }
    void SelectRow(int AIndex) override { Sel = AIndex; }
    void RefreshRows() override {}
    bool CheckEditRight() override { return true; }
    HWND FrameWnd() const override { return Wnd; }
    HWND MainWnd() const override { return Main; }

    // A reference, so the playlist must be declared before the frame and outlive it.
    TPlaylist &Pl;
    int Sel = 0;
    int Asks = 0;
    std::vector<int> PreviewStates; // 0x80E7 as the frame passed it to the main window
    HWND Wnd = 0, Main = 0;
    // Built before the constructor's body creates the windows, so FrameWnd() and MainWnd() still
    // return 0 while Handoff is being constructed.
    TPlaylistHandoff Handoff{*this};
};

// The rows are a, b, c, a, b, which gives the transitions (a, b), (b, c), (c, a) and (a, b) again.
// Rows 0 and 3 therefore start the same transition, and an edit of one has to show up in both.
TEST(FadecraftWithThePlaylist, NextLoadsTheNextSetTheEndKeepsItAndOKReachesEveryOccurrence)
{
    vctest::ensurePrivateSettings(QStringLiteral("Fadecraft"));
    TypesSettings settings;
    QTemporaryDir dir;
    auto track = [&](const char *AName, double ASeconds) {
        const QString f = dir.filePath(QLatin1String(AName));
        // Interleaved stereo, two floats per frame: 12 s gives 12 * 44100 * 2 = 1,058,400 samples.
        std::vector<float> s(size_t(ASeconds * 44100) * 2);
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = float(0.3 * std::sin(double(i) * 0.03));
        EXPECT_TRUE(vctest::writeFloatWav(f, s, 2, 44100));
        return f;
    };
    const QString a = track("a.wav", 12), b = track("b.wav", 10), c = track("c.wav", 8);
    TPlaylist pl;
    TPlaylistAddParams p;
    p.Init();
    for (const QString &f : {a, b, c, a, b})
        pl.AddTrack(f, p);
    Frame frame(pl);
    // Sel is still 0, so the arguments describe the first transition, a into b.
    const QStringList args = frame.Handoff.FadecraftArguments(false);
    ASSERT_FALSE(args.isEmpty());

    TForm4 f(args, nullptr);
    f.show();
    // The waveforms load after the window is shown, and the lanes can't be dragged meaningfully
    // until Loaded() is true.
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Loaded(); }, 60000));
    EXPECT_EQ(f.Set().Tracks[0].T.Filename, a);
    EXPECT_EQ(f.Set().Tracks[1].T.Filename, b);
    EXPECT_EQ(f.Set().PlayerWnd, frame.Wnd) << "the frame's own endpoint";

    // Ten pixels are one second here: lane 0 is 12 s or 120 pixels wide, so lane 1 goes to 100 and
    // overlaps it by 20 pixels.
    f.DragLaneTo(1, f.Lanes()[0].WidthF - 20); // a 2 s overlap at zoom 10
    f.btNext->click();
    // The file name is checked along with Loaded(), because Loaded() alone could still be true
    // from the set that is being replaced.
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Loaded() && f.Set().Tracks[0].T.Filename == b; }, 60000));
    EXPECT_EQ(frame.Asks, 1);
    EXPECT_EQ(f.Set().Tracks[1].T.Filename, c);
    EXPECT_EQ(frame.Sel, 1) << "the playlist moved to the next transition";
    const int32_t mix = pl.GetPlaylistItem(0)->Mix;
    // The drag works in pixels, and one pixel is 100 ms at this zoom, hence the tolerance.
    EXPECT_NEAR(mix, 2000, 100) << "the edit of the first set reached the playlist";
    EXPECT_EQ(pl.GetPlaylistItem(3)->Mix, mix) << "and the other occurrence of the same transition";

    // Two more: (c, a), then (a, b) at the end; the one after that is none.
    f.btNext->click();
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Loaded() && f.Set().Tracks[0].T.Filename == c; }, 60000));
    f.btNext->click();
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Loaded() && f.Set().Tracks[0].T.Filename == a; }, 60000));
    f.btNext->click();
    // An answer without files gives the buttons back, and so does the kReplyWaitMs timer if no
    // answer comes.
    ASSERT_TRUE(vctest::waitUntil([&] { return f.btNext->isEnabled(); }, 20000)) << "the buttons come back";
    EXPECT_TRUE(f.isVisible()) << "the playlist's end keeps the editor and its set";
    EXPECT_EQ(f.Set().Tracks[0].T.Filename, a);
    EXPECT_EQ(f.Set().Tracks[1].T.Filename, b);

    // The bar counts tenths of a decibel with the sign turned round, so -30 is +3.0 dB.
    f.lev[0]->SetPosition(-30); // +3 dB on the last set's first track
    f.btOK->click();
    EXPECT_TRUE(vctest::waitUntil([&] { return !f.isVisible(); }, 20000));
    EXPECT_DOUBLE_EQ(pl.GetPlaylistItem(0)->Level, 3.0) << "every occurrence of a followed by b";
    EXPECT_DOUBLE_EQ(pl.GetPlaylistItem(3)->Level, 3.0);
}

// Covers what the in-process test cannot: the playlist finding and starting the executable, the
// handle passed on its command line, and the orderly end on a signal.
TEST(FadecraftWithThePlaylist, TheRealProgramStartedByThePlaylistShowsItsEndpointAndEndsOnSigterm)
{
    vctest::ensurePrivateSettings(QStringLiteral("Fadecraft"));
    TypesSettings settings;
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin/"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // The playlist looks for the editor in the companion folder, so the built program is linked
    // there under the name it is started by.
    ASSERT_TRUE(QFile::link(QStringLiteral(VC_FADECRAFT_PATH), bin + QStringLiteral("Fadecraft")));
    vc::SetCompanionFolder(bin);
    // Set in this process because the editor started below inherits its environment; it then needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TPlaylist pl;
    TPlaylistAddParams p;
    p.Init();
    for (const char *n : {"x.wav", "y.wav"}) {
        const QString f = dir.filePath(QLatin1String(n));
        // 44100 * 4 floats in two channels make 2 s per file.
        ASSERT_TRUE(vctest::writeFloatWav(f, std::vector<float>(44100 * 4, 0.1f), 2, 44100));
        pl.AddTrack(f, p);
    }
    Frame frame(pl);
    frame.Handoff.Segueeditor1Click(0);
    HWND editor = 0;
    ASSERT_TRUE(vctest::waitUntil([&] {
        // Class and title fit any running editor. The arguments in /proc are separated by NUL
        // bytes, so splitting there allows an exact match of the -handle switch with this frame's
        // window.
        for (HWND w : EnumWindows())
            if (GetClassName(w) == QLatin1String("TForm4") && GetWindowText(w) == QLatin1String("Crossfade Editor") &&
                vctest::readFile(QStringLiteral("/proc/%1/cmdline").arg(GetWindowProcessId(w)))
                    .split('\0')
                    .contains(QByteArray("-handle=") + QByteArray::number(quint64(frame.Wnd))))
                editor = w; // this frame's editor, not one another test started
        // The window can exist before the signal handler is installed. A SIGTERM in that gap would
        // kill the process at once, and the preview's stop would never be sent.
        return editor != 0 && vctest::catchesSignal(GetWindowProcessId(editor));
    }, 60000));
    const qint64 pid = GetWindowProcessId(editor);
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(vctest::waitUntil([&] { return !frame.PreviewStates.empty(); }, 60000));
    EXPECT_EQ(frame.PreviewStates.back(), 1) << "the preview's stop, passed on to the main window";
    EXPECT_TRUE(vctest::waitUntil([&] { return !IsWindow(editor); }, 60000));
    // The folder is a process-wide setting and the temporary directory is about to be deleted.
    vc::SetCompanionFolder({});
}

} // namespace
