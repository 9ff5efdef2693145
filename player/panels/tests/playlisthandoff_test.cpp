// The playlist's hand-offs to the editors, against a stand-in program copied as
// "Fadecraft" and "Cuebench" into a program folder of its own: the arguments each gets,
// the answers to the editor's requests and the edited transition it sends back, all over
// real message endpoints.
#include "player/panels/fr_playlisthandoff.h"
#include "player/panels/tests/panel_testutil.h"

#include "core/datafolder.h"
#include "core/settingscollections.h"
#include "platform/winapi/process.h"
#include "playback/playbacksettings.h"
#include "playback/playlist.h"
#include "playback/tests/playout_fixture.h"
#include "audio/engine_levels.h"
#include "playback/streammanager.h"
#include "core/playedtracks.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_tracklist.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Playback settings that install themselves as the process-wide ones for as long as the object
// lives. The destructor puts back null, so nothing keeps a pointer to a settings object that is
// gone.
class Settings : public IPlaybackSettings
{
public:
    Settings() { SetPlaybackSettings(this); }
    ~Settings() override { SetPlaybackSettings(nullptr); }
    const TFileTypesArray *FileTypes() const override { return &Types; }
    TFileTypesArray Types;
};

// One message received by the main window's endpoint. The LPARAM is not kept, since the tests look
// only at which message came and at its WPARAM.
struct Msg
{
    UINT Msg;
    WPARAM WParam;
};

// The frame side of the hand-offs over a real playlist, with its own endpoint and one
// standing in for the main window.
class TestFrame : public IPlaylistHandoffFrame
{
public:
    // Handoff is already constructed when this body runs, because member initialisers come first.
    // The window procedures may therefore use it from their first message on.
    explicit TestFrame(TPlaylist &APl, TPlayback *APb = nullptr) : Pl(APl), Pb(APb)
    {
        Wnd = AllocateHWnd(
            [this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                LRESULT r;
                // r is read only when the hand-offs took the message; everything else goes to the
                // default procedure. The count goes up after HandleMessage has returned, so a test
                // that sees it rise knows the handler is no longer busy.
                if (Handoff.HandleMessage(m, wp, lp, r)) {
                    ++Handled;
                    return r;
                }
                return DefWindowProc(w, m, wp, lp);
            },
            QStringLiteral("TPlaylistFr"));
        // Stands in for the main window: it records every message in order of arrival and answers
        // 0, leaving nothing to default handling.
        Main = AllocateHWnd([this](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
            MainMsgs.push_back({m, wp});
            return 0;
        });
    }
    // The endpoints go first, while Handoff and MainMsgs still exist. Both procedures capture
    // this, so a message delivered after the members were destroyed would reach dead objects.
    ~TestFrame() override
    {
        DeallocateHWnd(Wnd);
        DeallocateHWnd(Main);
    }
    TPlaylist *Playlist() const override { return &Pl; }
    TPlayback *Playback() const override { return Pb; }
    TTrackListBase *TrackList() const override { return TL; }
    int FirstSelectedIndex() const override { return Sel; }
    void SelectRow(int AIndex) override { Sel = AIndex; }
    void RefreshRows() override { ++Refreshes; }
    bool CheckEditRight() override { return true; }
    HWND FrameWnd() const override { return Wnd; }
    HWND MainWnd() const override { return Main; }
    int MainCount(UINT AMsg) const
    {
        int n = 0;
        for (const Msg &m : MainMsgs)
            n += m.Msg == AMsg;
        return n;
    }

    TPlaylist &Pl;
    TPlayback *Pb;
    TTrackListBase *TL = nullptr;
    // Row indexes count from 0 and include comment rows; -1 means that nothing is selected.
    int Sel = -1;
    int Handled = 0; // messages the hand-offs handled and returned from
    int Refreshes = 0;
    HWND Wnd = 0;
    HWND Main = 0;
    std::vector<Msg> MainMsgs;
    // Declared last, so it is constructed after the fields that its calls back into the frame may
    // read, and destroyed before them.
    TPlaylistHandoff Handoff{*this};
};

class PlaylistHandoff : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Bin()) && QDir().mkpath(Logs()) && QDir().mkpath(Dir.filePath(QStringLiteral("music"))));
        for (const char *name : {"Fadecraft", "Cuebench"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(VC_HANDOFF_STANDIN), Bin() + QLatin1String(name)));
        vc::SetCompanionFolder(Bin());
        qputenv("VC_STANDIN_DIR", Logs().toUtf8());
        qunsetenv("VC_STANDIN_ACTIONS");
        S.Types.Add(); // 0: not a type
        // This is type 1, the one whose values the tests expect on plain rows. Times are in
        // seconds here and in milliseconds in the arguments: Mix 1.5 becomes 1500 and FadeOut 2.0
        // becomes 2000.
        TPlFileType *music = S.Types.Add();
        music->Name = QStringLiteral("Music");
        music->FadeIn = 0.5f;
        music->IsFadeIn = false;
        music->Mix = 1.5f;
        music->IsMix = true;
        music->FadeOut = 2.0f;
        music->IsFadeOut = true;
    }
    // The companion folder is a process-wide setting and the temporary folder goes away with the
    // fixture, so the setting must not outlive the test.
    void TearDown() override { vc::SetCompanionFolder({}); }

    // Ends with a slash, so a program name can be appended directly. Logs() has none, and its
    // callers add one.
    QString Bin() const { return Dir.filePath(QStringLiteral("bin")) + QLatin1Char('/'); }
    QString Logs() const { return Dir.filePath(QStringLiteral("logs")); }
    // A short generated track; the same name gives the same file.
    QString Track(const QString &AName)
    {
        const QString fn = Dir.filePath(QStringLiteral("music/") + AName + QStringLiteral(".wav"));
        if (!QFile::exists(fn)) {
            // 8820 samples in two channels are 4410 frames, 0.1 s at 44100 Hz.
            EXPECT_TRUE(vctest::writeFloatWav(fn, std::vector<float>(4410 * 2, 0.1f), 2, 44100));
        }
        return fn;
    }
    // Rows by name; "#" is a comment row.
    void Fill(const QStringList &ANames)
    {
        for (const QString &n : ANames)
            F.Pl.AddTrack(n == QLatin1String("#") ? QStringLiteral("Between the songs.comment") : Track(n),
                          TPlaylistAddParams());
    }
    // Reads a program's log, one JSON object per line. A line caught half written does not parse
    // and becomes an empty object, so a polling caller finds its key missing and looks again.
    std::vector<QJsonObject> Log(const QString &AProgram) const
    {
        std::vector<QJsonObject> r;
        const QList<QByteArray> lines = vctest::readFile(Logs() + QLatin1Char('/') + AProgram + QStringLiteral(".log")).split('\n');
        for (const QByteArray &l : lines)
            if (!l.isEmpty())
                r.push_back(QJsonDocument::fromJson(l).object());
        return r;
    }
    // True once the newest log line carries "done". An old log would satisfy this at once, so it
    // has to be removed before the editor is started again.
    bool FadecraftDone() const
    {
        const auto l = Log(QStringLiteral("Fadecraft"));
        return !l.empty() && l.back().contains(QStringLiteral("done"));
    }
    // The arguments are in the first line that the program logs; the list is empty while there is
    // no log yet.
    QStringList FadecraftArgv() const
    {
        const auto l = Log(QStringLiteral("Fadecraft"));
        return l.empty() ? QStringList() : l.front()[QStringLiteral("argv")].toVariant().toStringList();
    }
    // Runs the stand-in editor on the frame's endpoint with the actions.
    void RunEditor(const QString &AActions)
    {
        // A "done" left by an earlier run would end the wait below before this editor has done
        // anything. The actions are set before the start because the process takes its copy of the
        // environment then. A failed ASSERT leaves only this helper, and the calling test goes on.
        QFile::remove(Logs() + QStringLiteral("/Fadecraft.log"));
        qputenv("VC_STANDIN_ACTIONS", AActions.toUtf8());
        ASSERT_EQ(vc::StartProcessArgv(Bin() + QStringLiteral("Fadecraft"),
                                       {QStringLiteral("-handle=") + QString::number(F.Wnd)}),
                  0);
        ASSERT_TRUE(vctest::waitUntil([this] { return FadecraftDone(); }, 30000));
    }
    // Builds the arguments of row n from six values separated by spaces: fade-in, mix, fade-out,
    // cue-in, cue-out and level. Group(0, "500 1500 2000 -1 -1 0") gives "-fi0=500 -mx0=1500
    // -fo0=2000 -ci0=-1 -co0=-1 -lv0=0". Fewer than six values would index past the list.
    QString Group(int n, const QString &AValues) const
    {
        const QStringList v = AValues.split(QLatin1Char(' '));
        return QStringLiteral("-fi%1=%2 -mx%1=%3 -fo%1=%4 -ci%1=%5 -co%1=%6 -lv%1=%7")
            .arg(n)
            .arg(v[0], v[1], v[2], v[3], v[4], v[5]);
    }

    // The order of these members matters. The settings are installed before the playlist and the
    // frame are built, and the frame, which refers to the playlist, is destroyed first. The folder
    // outlives them all.
    QTemporaryDir Dir;
    Settings S;
    TPlaylist OwnPl;
    TestFrame F{OwnPl};
};

TEST_F(PlaylistHandoff, FadecraftGetsTheFilesDefaultsAndOneGroupPerPlayableRow)
{
    Fill({QStringLiteral("A"), QStringLiteral("B")});
    F.Sel = 0;
    F.Handoff.Segueeditor1Click(0);
    ASSERT_TRUE(vctest::waitUntil([this] { return FadecraftDone(); }, 30000));
    // Fade-in is off in the music type: no default, yet each row still takes the type's value.
    const QString expected = QStringLiteral("-fn0=%1 -fn1=%2 -deffi=0 -defmx=1500 -deffo=2000 -handle=%3 %4 %5")
                                 .arg(Track(QStringLiteral("A")), Track(QStringLiteral("B")))
                                 .arg(F.Wnd)
                                 .arg(Group(0, QStringLiteral("500 1500 2000 -1 -1 0")),
                                      Group(1, QStringLiteral("500 1500 2000 -1 -1 0")));
    EXPECT_EQ(FadecraftArgv().join(QLatin1Char(' ')), expected);
    EXPECT_EQ(FadecraftArgv()[0], QStringLiteral("-fn0=") + Track(QStringLiteral("A"))); // one argument each

    // The last playable row has no transition: nothing starts.
    QFile::remove(Logs() + QStringLiteral("/Fadecraft.log"));
    // B is selected and nothing follows it.
    F.Sel = 1;
    F.Handoff.Segueeditor1Click(0);
    // The empty argument list is the firm evidence here. A missing log alone could also mean that
    // a started program had not written yet.
    EXPECT_TRUE(F.Handoff.FadecraftArguments(false).isEmpty());
    EXPECT_FALSE(QFile::exists(Logs() + QStringLiteral("/Fadecraft.log")));
}

TEST_F(PlaylistHandoff, FadecraftThreeWithOneRowFollowingPassesAnEmptyThirdFile)
{
    Fill({QStringLiteral("A"), QStringLiteral("#"), QStringLiteral("B")});
    // Comment rows count in the playlist's index, so B is row 2 although it is the second file
    // passed. Its fade-out is left unset and comes from the type, hence the 2000 in its expected
    // group.
    TPlaylistItem *b = F.Pl.GetPlaylistItem(2);
    b->FadeIn = 100;
    b->T.MixPoint = 700; // the entry's value when the row has none
    b->CueIn = 250;
    b->CueOut = 3000;
    b->Level = -1.125; // hundredths rounded to the even neighbour: -112
    F.Sel = 0;
    F.Handoff.Segueeditor1Click(1);
    ASSERT_TRUE(vctest::waitUntil([this] { return FadecraftDone(); }, 30000));
    const QStringList argv = FadecraftArgv();
    ASSERT_GE(argv.size(), 3);
    EXPECT_EQ(argv.mid(0, 3), QStringList({QStringLiteral("-fn0=") + Track(QStringLiteral("A")),
                                           QStringLiteral("-fn1=") + Track(QStringLiteral("B")),
                                           QStringLiteral("-fn2=")}));
    // Three files, three defaults and the handle take the places 0 to 6, so the row groups start
    // at 7. There are two of them: the empty third file brings no group.
    EXPECT_EQ(argv.mid(7).join(QLatin1Char(' ')),
              Group(0, QStringLiteral("500 1500 2000 -1 -1 0")) + QLatin1Char(' ') +
                  Group(1, QStringLiteral("100 700 2000 250 3000 -112")));
}

TEST_F(PlaylistHandoff, EditorAsksForNextAndPreviousAndItsPrelistenReachesTheMainWindow)
{
    Fill({QStringLiteral("A"), QStringLiteral("#"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    F.Sel = 0;
    // The low word asks for the next (1) or the previous (2) transition, and the high word tells
    // an editor of two tracks from one of three. The numbers go out in decimal, and arg() fills
    // every occurrence of a marker, so %2 and %3 each serve two requests. Each request starts from
    // the row that the one before it selected.
    RunEditor(QStringLiteral("nav:%1,nav:%2,nav:%2,nav:%3,nav:%3,mute:0,mute:1").arg(0x20001).arg(0x30001).arg(0x30002));
    std::vector<QStringList> replies;
    for (const QJsonObject &o : Log(QStringLiteral("Fadecraft"))) {
        if (!o.contains(QStringLiteral("reply")))
            continue;
        const QJsonObject r = o[QStringLiteral("reply")].toObject();
        // These checks run for every reply, the empty one included: a record without files still
        // has its full size and names the frame as sender.
        EXPECT_EQ(r[QStringLiteral("dwData")].toInt(), 1);
        EXPECT_EQ(r[QStringLiteral("size")].toInt(), 2412);
        EXPECT_EQ(r[QStringLiteral("sender")].toString(), QString::number(F.Wnd));
        QStringList files;
        for (const char *k : {"f0", "f1", "f2"})
            files << QFileInfo(r[QLatin1String(k)].toString()).baseName();
        // Reduces the parameters to whether there are any, so that one list of strings describes a
        // whole reply.
        files << (r[QStringLiteral("params")].toString().isEmpty() ? QStringLiteral("-") : QStringLiteral("params"));
        replies.push_back(files);
    }
    const std::vector<QStringList> expected = {
        {"B", "C", "", "params"}, // next from A over the comment; a two-track editor gets no third file
        {"C", "D", "", "params"}, // next from B; no third playable row
        {"", "", "", "-"},        // next from C: D is last, the record goes out empty
        {"C", "D", "", "params"}, // previous from D
        {"B", "C", "D", "params"},
    };
    EXPECT_EQ(replies, expected);
    // The last request went back from C to B, which is row 2 because the comment holds row 1.
    EXPECT_EQ(F.Sel, 2);

    std::vector<WPARAM> mutes;
    for (const Msg &m : F.MainMsgs)
        if (m.Msg == WM_APP + 0xE7)
            mutes.push_back(m.WParam);
    EXPECT_EQ(mutes, (std::vector<WPARAM>{0, 1}));
}

// The editor is started by hand here because RunEditor waits for "done", which a stalled editor
// does not log until it is released.
TEST_F(PlaylistHandoff, AnAnswerNobodyTakesIsDroppedAndTheNextRequestServed)
{
    Fill({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    F.Sel = 0;
    QFile::remove(Logs() + QStringLiteral("/Fadecraft.log"));
    qputenv("VC_STANDIN_ACTIONS", "stall:1,nav:1");
    ASSERT_EQ(vc::StartProcessArgv(Bin() + QStringLiteral("Fadecraft"), {QStringLiteral("-handle=") + QString::number(F.Wnd)}),
              0);
    // The editor asks for the next transition and stops listening. The frame serves the
    // request (B selected), its answer waits out its time and the handler returns while
    // the editor is still deaf: nothing here waits for it.
    ASSERT_TRUE(vctest::waitUntil([this] { return F.Handled == 1; }, 30000));
    // The selection has moved although the answer was lost, so the next request starts from B and
    // not from A.
    EXPECT_EQ(F.Sel, 1);
    const auto log = Log(QStringLiteral("Fadecraft"));
    ASSERT_FALSE(log.empty());
    EXPECT_TRUE(log.back()[QStringLiteral("stalled")].toBool());
    EXPECT_FALSE(FadecraftDone());

    // Listening again, the editor's next request gets its answer (from B: C and D).
    ASSERT_TRUE(vctest::writeFile(Logs() + QStringLiteral("/release-nav"), "x"));
    ASSERT_TRUE(vctest::waitUntil([this] { return FadecraftDone(); }, 30000));
    EXPECT_EQ(F.Handled, 2);
    EXPECT_EQ(F.Sel, 2);
    QJsonObject last;
    // The log also holds lines without a reply object, so the last line that has one is taken.
    for (const QJsonObject &o : Log(QStringLiteral("Fadecraft")))
        if (o[QStringLiteral("reply")].isObject())
            last = o[QStringLiteral("reply")].toObject();
    EXPECT_EQ(last[QStringLiteral("f0")].toString(), Track(QStringLiteral("C")));
    EXPECT_EQ(last[QStringLiteral("f1")].toString(), Track(QStringLiteral("D")));
}

TEST_F(PlaylistHandoff, APathTooLongForItsFieldIsNoFurtherSetAndIsLogged)
{
    struct TLog : vc::IMainLogService
    {
        QStringList Lines;
        void WriteMainLog(const QString &AText, int) override { Lines << AText; }
    } log;
    vc::SetMainLogService(&log);
    // The path is well over 320 characters, yet no single name in it is longer than 200, which
    // keeps each below the usual limit of 255 for one file name.
    const QString deep = QStringLiteral("deep/") + QString(200, QLatin1Char('x')) + QLatin1Char('/') + QString(120, QLatin1Char('y'));
    // Creates only the folders; the last part of the path is the file that Fill writes.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(Dir.filePath(QStringLiteral("music/") + deep)).path()));
    Fill({QStringLiteral("A"), deep, QStringLiteral("C")});
    F.Sel = 0;
    RunEditor(QStringLiteral("nav:%1").arg(0x20001));
    vc::SetMainLogService(nullptr);
    QJsonObject reply;
    for (const QJsonObject &o : Log(QStringLiteral("Fadecraft")))
        if (o[QStringLiteral("reply")].isObject())
            reply = o[QStringLiteral("reply")].toObject();
    EXPECT_EQ(reply[QStringLiteral("size")].toInt(), 2412);
    EXPECT_TRUE(reply[QStringLiteral("f0")].toString().isEmpty()); // never a cut path
    EXPECT_TRUE(reply[QStringLiteral("params")].toString().isEmpty());
    // Exactly one line: the failed hand-off is reported once for the request.
    ASSERT_EQ(log.Lines.size(), 1);
    EXPECT_TRUE(log.Lines[0].contains(QStringLiteral("is too long to be sent to the transition editor"))) << log.Lines[0].toStdString();
}

// The frame's selection stays at its initial -1. The log then has the arguments first and the
// outcome of the request second, and that outcome is the string "none" where a served request has
// an object.
TEST_F(PlaylistHandoff, NoAnswerWithoutSelection)
{
    Fill({QStringLiteral("A"), QStringLiteral("B")});
    RunEditor(QStringLiteral("nav:1"));
    const auto log = Log(QStringLiteral("Fadecraft"));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1][QStringLiteral("reply")].toString(), QStringLiteral("none"));
}

// Sends edited records through the editor and checks each row afterwards. In "A B C A B" with two
// tracks, rows 0 and 1 match, row 2 does not, and rows 3 and 4 match again, giving "01-01". In "A
// B A B A" with A, B, A the search goes on at row 3 after the first match, so row 2 is not also
// taken as the start of a second one.
TEST_F(PlaylistHandoff, EditedTransitionReachesEveryNonOverlappingOccurrence)
{
    struct Case
    {
        const char *Rows;   // playlist rows, "#" a comment
        const char *Names;  // the record's files
        const char *Slots;  // per row the record slot it gets, "-" none
        // How many of the three names count: with 2, the record "ABC" is matched as A, B alone.
        int32_t Count;
        // The size of the message as sent. 1884 is accepted, and one byte more makes the record be
        // ignored.
        qsizetype Size;
    };
    const Case cases[] = {
        {"A B C A B", "ABC", "01-01", 2, 1884},
        {"A A B", "ABC", "-01", 2, 1884},
        {"A # B C", "ABC", "0-12", 3, 1884}, // the comment between is passed over
        {"A B A B A", "ABA", "012--", 3, 1884}, // occurrences never share a row
        {"B A", "ABC", "--", 2, 1884},       // wrong order changes nothing
        {"A B C A B", "ABC", "-----", 4, 1884}, // would index past the three slots
        {"A B C A B", "ABC", "-----", 2, 1885},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 count %2 size %3").arg(QLatin1String(c.Rows)).arg(c.Count).arg(c.Size).toStdString());
        // Fresh rows for each case, so that a value of -1 below means untouched and not left over.
        F.Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        const QStringList rows = QString::fromLatin1(c.Rows).split(QLatin1Char(' '));
        Fill(rows);
        for (int i = 0; i < F.Pl.Count(); ++i)
            F.Pl.GetPlaylistItem(i)->InfoLoaded = true;
        vc::TCrossfadeResultData rec;
        rec.Count = c.Count;
        // Each field and slot gets a value of its own, so a mix-up of fields or slots shows. The
        // levels are multiples of 1.5, which float holds exactly, so they can be compared as
        // doubles afterwards.
        for (int k = 0; k < 3; ++k) {
            rec.FileName[k] = Track(QString(QLatin1Char(c.Names[k])));
            rec.CueIn[k] = k == 0 ? -5 : 100 + k; // negative: no custom cue-in
            rec.FadeIn[k] = 200 + k;
            rec.FadeOut[k] = 300 + k;
            rec.CueOut[k] = 400 + k;
            rec.Mix[k] = 500 + k;
            rec.Level[k] = -1.5f * float(k + 1);
        }
        QByteArray bytes = vc::EncodeCrossfadeResult(rec);
        // Leaves the 1884 bytes as they are, or adds one zero byte for the case of 1885.
        bytes.resize(c.Size, '\0');
        const QString file = Dir.filePath(QStringLiteral("result.bin"));
        ASSERT_TRUE(vctest::writeFile(file, bytes));
        // The counter runs on over all cases, so each case compares with its own starting value.
        const int refreshes = F.Refreshes;
        RunEditor(QStringLiteral("result:") + file);

        for (int i = 0; i < F.Pl.Count(); ++i) {
            const TPlaylistItem *it = F.Pl.GetPlaylistItem(i);
            const bool edited = c.Slots[i] != '-';
            const int k = edited ? c.Slots[i] - '0' : 0;
            SCOPED_TRACE(i);
            EXPECT_EQ(it->Mix, edited ? 500 + k : -1);
            // Slot 0 was sent with -5, so its row keeps -1; slots 1 and 2 give 101 and 102.
            EXPECT_EQ(it->CueIn, edited && k > 0 ? 100 + k : -1);
            EXPECT_EQ(it->FadeIn, edited ? 200 + k : -1);
            EXPECT_EQ(it->FadeOut, edited ? 300 + k : -1);
            EXPECT_EQ(it->CueOut, edited ? 400 + k : -1);
            EXPECT_DOUBLE_EQ(it->Level, edited ? -1.5 * (k + 1) : 0.0);
            EXPECT_EQ(it->InfoLoaded, !edited);
        }
        // One refresh for the whole record if any row changed, otherwise none. "0-12" has one dash
        // in four characters, so one refresh is expected; "--" has two in two, so none is.
        EXPECT_EQ(F.Refreshes, refreshes + (QByteArray(c.Slots).count('-') < qsizetype(strlen(c.Slots)) ? 1 : 0));
    }
}

TEST_F(PlaylistHandoff, EachCuebenchThatEndsPostsOneNotice)
{
    Fill({QStringLiteral("A"), QStringLiteral("B")});
    F.Sel = 1;
    F.Handoff.Cuebench1Click();
    LaunchCuebench(Track(QStringLiteral("A")), F.Main);
    ASSERT_TRUE(vctest::waitUntil([this] { return Log(QStringLiteral("Cuebench")).size() == 2; }, 30000));
    const auto log = Log(QStringLiteral("Cuebench"));
    QStringList files;
    for (const QJsonObject &o : log) {
        const QStringList argv = o[QStringLiteral("argv")].toVariant().toStringList();
        ASSERT_EQ(argv.size(), 3);
        files << argv[0];
        EXPECT_EQ(argv[1], QStringLiteral("--profile=") + ProfileFileName());
        EXPECT_EQ(argv[2], QStringLiteral("--handle=%1").arg(F.Main));
        // Compared as directories, so the slash at the end of Bin() makes no difference.
        EXPECT_EQ(QDir(o[QStringLiteral("cwd")].toString()), QDir(Bin()));
    }
    // The two processes may log in either order, so the names are sorted here, and the steps below
    // go by the log's own order.
    files.sort();
    EXPECT_EQ(files, QStringList({Track(QStringLiteral("A")), Track(QStringLiteral("B"))}));
    EXPECT_EQ(F.MainCount(WM_APP + 0x85), 0); // still open

    // The first to close is announced alone; its notice takes what is in the list.
    const qint64 first = log[0][QStringLiteral("pid")].toInteger();
    ASSERT_TRUE(vctest::writeFile(Logs() + QStringLiteral("/release-") + QString::number(first), "x"));
    ASSERT_TRUE(vctest::waitUntil([this] { return F.MainCount(WM_APP + 0x85) == 1; }, 30000));
    // Taking the list also empties it, as the second call shows. The later notice therefore brings
    // only the second file.
    EXPECT_EQ(TakeCuebenchRefreshList(), QStringList{log[0][QStringLiteral("argv")][0].toString()});
    EXPECT_TRUE(TakeCuebenchRefreshList().isEmpty());
    ASSERT_TRUE(vctest::writeFile(Logs() + QStringLiteral("/release-all"), "x"));
    ASSERT_TRUE(vctest::waitUntil([this] { return F.MainCount(WM_APP + 0x85) == 2; }, 30000));
    EXPECT_EQ(TakeCuebenchRefreshList(), QStringList{log[1][QStringLiteral("argv")][0].toString()});
}

TEST_F(PlaylistHandoff, CuebenchOnATrackListRowOpensTheListsPick)
{
    // A list over a folder of two tracks, in order: it picks the first.
    const QString folder = Dir.filePath(QStringLiteral("list"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The files are written in the opposite order to their names, so the expected pick, one.wav,
    // does not follow from the order of creation.
    for (const char *n : {"two.wav", "one.wav"})
        ASSERT_TRUE(vctest::writeFloatWav(folder + QLatin1Char('/') + QLatin1String(n),
                                          std::vector<float>(4410 * 2, 0.1f), 2, 44100));
    // Declared before the track list, which is given a pointer to it, so it is destroyed after the
    // list.
    TPlayedTracks played;
    TTrackList tl;
    tl.SetPlayed(&played);
    F.TL = &tl;
    const QString entry = folder + QStringLiteral("*0");
    F.Pl.AddTrack(entry, TPlaylistAddParams());
    Fill({QStringLiteral("A")});
    // Nothing is picked yet, so the pick found after the click was made by the click.
    ASSERT_FALSE(tl.TrackSelected(entry));
    F.Sel = 0;
    F.Handoff.Cuebench1Click();
    ASSERT_TRUE(vctest::waitUntil([this] { return Log(QStringLiteral("Cuebench")).size() == 1; }, 30000));
    const QStringList argv = Log(QStringLiteral("Cuebench"))[0][QStringLiteral("argv")].toVariant().toStringList();
    ASSERT_FALSE(argv.isEmpty());
    EXPECT_EQ(argv[0], folder + QStringLiteral("/one.wav"));
    // The pick stays the list's next track: the editor opened what will play.
    EXPECT_TRUE(tl.TrackSelected(entry));
    EXPECT_EQ(tl.PeekNextTrack(entry), argv[0]);
    // Lets the editor end within the test. Its notice is awaited and its file taken from the
    // refresh list, so neither is left for a later test.
    ASSERT_TRUE(vctest::writeFile(Logs() + QStringLiteral("/release-all"), "x"));
    ASSERT_TRUE(vctest::waitUntil([this] { return F.MainCount(WM_APP + 0x85) == 1; }, 30000));
    EXPECT_EQ(TakeCuebenchRefreshList(), QStringList{argv[0]});
}

// Editors that are not there are named as not installed; one that is there and does not
// start keeps the system's reason.
TEST_F(PlaylistHandoff, MissingEditorsAreReported)
{
    Fill({QStringLiteral("A"), QStringLiteral("B")});
    const QString nowhere = Dir.filePath(QStringLiteral("nowhere"));
    // Set without a slash at the end, unlike in SetUp; the messages below still show exactly one
    // before the program name. The folder is never created.
    vc::SetCompanionFolder(nowhere);
    paneltest::BoxRecorder boxes;
    // A has B after it, so there is a transition to edit and the start is really attempted.
    F.Sel = 0;
    F.Handoff.Segueeditor1Click(0);
    LaunchCuebench(Track(QStringLiteral("A")), F.Main);
    ASSERT_TRUE(vctest::waitUntil([&] { return boxes.Texts.size() == 2; }, 10000));
    EXPECT_EQ(boxes.Texts[0], QStringLiteral("Error: Fadecraft is not installed: %1/Fadecraft was not found.").arg(nowhere));
    EXPECT_EQ(boxes.Texts[1], QStringLiteral("Error: Cuebench is not installed: %1/Cuebench was not found.").arg(nowhere));

    const QString notRunnable = Dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(notRunnable));
    // The files exist but are written as plain text without the right to execute, so the start
    // fails with EACCES. That is code 13, and the two messages below give the same reason once as
    // text and once as a number.
    for (const char *name : {"Fadecraft", "Cuebench"})
        ASSERT_TRUE(vctest::writeFile(notRunnable + QLatin1Char('/') + QLatin1String(name), "not a program"));
    vc::SetCompanionFolder(notRunnable);
    F.Handoff.Segueeditor1Click(0);
    LaunchCuebench(Track(QStringLiteral("A")), F.Main);
    ASSERT_TRUE(vctest::waitUntil([&] { return boxes.Texts.size() == 4; }, 10000));
    EXPECT_EQ(boxes.Texts[2], QStringLiteral("Error: Unable to start Fadecraft. Error: Permission denied"));
    EXPECT_EQ(boxes.Texts[3], QStringLiteral("Error: Unable to start Cuebench. Error code: 13"));
    // The condition never holds, so this just lets 200 ms pass, in which a wrongly posted notice
    // could still arrive.
    vctest::waitUntil([] { return false; }, 200);
    EXPECT_EQ(F.MainCount(WM_APP + 0x85), 0);
    EXPECT_TRUE(TakeCuebenchRefreshList().isEmpty());
}

// The edit of the track that plays reaches its engine at once.
class HandoffWhilePlaying : public vctest::PlayoutFixture
{
};

// Both tracks last 4 s. With a mix point 2.5 s before the end, B starts at 1.5 s; with the type's
// 1 s it would start at 3 s. The test plays 2.5 s in all, so B starts within it only if the edit
// reached the running engine.
TEST_F(HandoffWhilePlaying, EditOfThePlayingTrackMovesItsMixAndLevel)
{
    const QString a = Track(QStringLiteral("a.wav"), 4, 440);
    const QString b = Track(QStringLiteral("b.wav"), 4, 660);
    Add(a);
    Add(b);
    TestFrame frame(Pl, Pb.get());
    Start();
    Run(vctest::Rate / 2);
    ASSERT_EQ(Starts.size(), 1u);

    vc::TCrossfadeResultData rec;
    rec.Count = 2;
    rec.FileName[0] = a;
    rec.FileName[1] = b;
    for (int k = 0; k < 2; ++k) {
        // -1 leaves these values unset, so the mix point and the level are what the edit changes.
        rec.CueIn[k] = rec.FadeIn[k] = rec.FadeOut[k] = rec.CueOut[k] = -1;
        rec.Mix[k] = 2500; // the next track 2.5 s before the end, not the type's 1 s
    }
    rec.Level[0] = -4.0f;
    // Applied directly, without an editor or a message. The level is read before any more audio is
    // run, so it must have reached the engine during this call.
    frame.Handoff.ApplyCrossfadeResult(rec);
    TPlaybackEngine *main = Pb->StreamManager()->MainStream();
    ASSERT_TRUE(main);
    EXPECT_DOUBLE_EQ(main->Preamp()->GetByIndex(TPreampValues::piSegueLevel), -4.0);
    // The main window is told through a message, which is waited for; the engine's level above
    // needed no wait.
    ASSERT_TRUE(vctest::waitUntil([&] { return frame.MainCount(WM_APP + 0xE6) == 1; }));

    Run(vctest::Rate * 2);
    ASSERT_EQ(Starts.size(), 2u);
    EXPECT_EQ(Starts[1].second, b);
    // The start position is counted in frames, so dividing by the rate gives seconds.
    EXPECT_NEAR(double(Starts[1].first) / vctest::Rate, 1.5, 0.1);
}

} // namespace
