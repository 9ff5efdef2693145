// The real Listsmith process without a display, as the player's scheduler and a batch
// start it: presets from the data folder, playlists written by the engine and read back
// by Python, report lines on standard output and in the generator log.
#include "core/gensettings.h"
#include "core/settingsstore.h"
#include "listsmith/cmdline/ls_cmdline.h"
#include "platform/winapi/ipc_window.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Prints the number of "#EXTINF" entries of an extended M3U written with a UTF-8 BOM;
// exits 1 when the header or the BOM is missing.
const char *const PyEntries = R"PY(
import sys
data = open(sys.argv[1], 'rb').read()
if not data.startswith(b'\xef\xbb\xbf'): print('no BOM'); sys.exit(1)
lines = data.decode('utf-8-sig').splitlines()
if lines[0] != '#EXTM3U': print('no header'); sys.exit(1)
print(sum(1 for l in lines if l.startswith('#EXTINF:')))
)PY";

// Result of one finished program run, filled by Run() and compared by the tests.
struct TRun
{
    // Differs from the -1 that Run() stores for a crash, so a result that was never filled can be
    // told from a crashed process.
    int Exit = -100;
    // Standard output cut at each line feed. contains() and count() on it compare whole lines,
    // while filter() with a string also finds a part of a line.
    QStringList Out;
};

// Gives each test a private home with two tracks and the presets A and B. Run() can be called
// several times in one test. The runs then share this home, so playlists, changed presets and the
// log of an earlier run are still there for the next one.
class ListsmithProgram : public ::testing::Test
{
protected:
    QTemporaryDir Home;
    // D ends with a slash and is joined to file names directly; Music has none, so its users add
    // one.
    QString D, Music;
    QProcessEnvironment Env;

    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        // Must stay below the folder given as XDG_DATA_HOME further down: presets, log and
        // temporary files are written and looked up here by the test, and the started program has
        // to arrive at the same place by itself.
        D = Home.filePath("data/vellacast/Vellacast_build/");
        ASSERT_TRUE(QDir().mkpath(D + "Presets/ListsmithPro"));
        // Starts from the real environment, so that things like PATH stay as they are, and then
        // replaces what would lead the program to the user's own files or display.
        Env = QProcessEnvironment::systemEnvironment();
        QDir().mkpath(Home.filePath("runtime"));
        // The XDG base directory rules ask for a runtime folder that its owner alone can access.
        QFile::setPermissions(Home.filePath("runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Env.insert("XDG_RUNTIME_DIR", Home.filePath("runtime"));
        Env.insert("XDG_DATA_HOME", Home.filePath("data"));
        Env.insert("XDG_CONFIG_HOME", Home.filePath("config"));
        Env.insert("HOME", Home.path());
        Env.remove("DISPLAY");
        Env.remove("WAYLAND_DISPLAY");
        // No display, while the environment names a desktop platform (a server's session).
        Env.insert("QT_QPA_PLATFORM", "xcb");
        Env.insert("LC_ALL", "C.UTF-8");
        Music = Home.filePath("music");
        ASSERT_TRUE(QDir().mkpath(Music));
        // Two tracks of two seconds, t0.flac by "Artist 0" and t1.flac by "Artist 1". Their number
        // is why the playlists checked later hold 2 entries.
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=2",
                                                    "-metadata", QStringLiteral("artist=Artist %1").arg(i), "-c:a",
                                                    "flac", QStringLiteral("%1/t%2.flac").arg(Music).arg(i)}),
                      0);
        WritePreset("A");
        WritePreset("B");
    }
    // One category of both tracks, played once in order.
    void WritePreset(const QString &AName, bool AAdvance = false, bool APlaylistWindow = false)
    {
        TGenSettings p;
        p.UsePlaylistWindowTracks = APlaylistWindow;
        TCategory *c = p.GetCategories()->Add();
        c->CategoryID = "{" + AName + "}";
        c->Name = AName;
        c->SrcPlaylists = Music;
        c->SrcInsertType = 1;
        c->SrcPos = 1;
        c->SrcPosAutoAdvance = AAdvance;
        // a moving source takes one track a run, so that its place shows in the file
        c->LengthType = AAdvance ? 0 : 2;
        c->Length0 = 1;
        // The part finds its category through this id, so both must carry the same text, for
        // preset A "{A}".
        p.GetParts()->Add()->CatID = c->CategoryID;
        // The file name without ".genprs" is what "-preset=" takes, so AName is also the name on
        // the command line.
        WriteComponentTextFile(&p, D + "Presets/ListsmithPro/" + AName + ".genprs");
    }
    // Starts the program and blocks until it ends, two minutes at most. The calling thread handles
    // no window messages meanwhile, so the tests that own a window start the process themselves.
    TRun Run(const QStringList &AArgs)
    {
        QProcess p;
        p.setProcessEnvironment(Env);
        // Keeps standard error out of Out, so that messages of libraries cannot mix with the
        // report lines.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QStringLiteral(VC_LISTSMITH_PATH), AArgs);
        // EXPECT and not ASSERT, since the fatal form returns without a value and works in void
        // functions only.
        EXPECT_TRUE(p.waitForFinished(120000));
        TRun r;
        // exitCode() has a meaning only after a normal exit; a crash becomes -1, which none of the
        // expected codes equals.
        r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
        return r;
    }
    // Number of entries in a playlist as an independent reader sees it. A file that fails the
    // script's checks adds a test failure and gives -1, so a comparison with a real count fails
    // too.
    int Entries(const QString &AFN)
    {
        QByteArray out;
        if (vctest::runProgram("python3", {"-c", PyEntries, AFN}, &out, 60000) != 0) {
            ADD_FAILURE() << AFN.toStdString() << ": " << out.constData();
            return -1;
        }
        return out.trimmed().toInt();
    }
    // The whole log as text, or an empty string when it cannot be opened, which makes the
    // contains() checks fail.
    QString LogText()
    {
        QFile f(D + "Log/listsmith.log");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The log is UTF-16; this decoder takes the byte order from a byte order mark if the data
        // starts with one.
        QStringDecoder d(QStringDecoder::Utf16);
        return d(f.readAll());
    }
    // Names sorted and without subfolders, so they compare directly with a sorted list of expected
    // names. A folder that does not exist gives an empty list, which is what the failing runs
    // expect.
    QStringList Playlists(const QString &AFolder)
    {
        return QDir(AFolder).entryList({"*.m3u8"}, QDir::Files, QDir::Name);
    }
};

} // namespace

TEST(ListsmithNumbers, PatternsTakeTheirDigits)
{
    // The longest pattern has to be replaced first: "%nnnn" with 5 becomes "005" plus the
    // left-over "n". The minus sign does not count as a digit, so -1 with "%nn" is "-01", and a
    // capital "%N" is no pattern.
    struct Case
    {
        const char *Pattern;
        int N;
        const char *Result;
    } cases[] = {
        {"x_%nnn_%n", 7, "x_007_7"}, {"a_%nn.m3u8", -1, "a_-01.m3u8"}, {"a_%nn", 1, "a_01"},
        {"%n%n", 12, "1212"},        {"%N", 3, "%N"},                  {"%nnnn", 5, "005n"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(vc::ls::ExpandPlaylistNumber(k.Pattern, k.N), QString::fromLatin1(k.Result)) << k.Pattern;
}

TEST_F(ListsmithProgram, RunsAsTheSchedulerAndBatchesStartIt)
{
    const QString out = Home.filePath("out/");
    struct Case
    {
        const char *Name;
        QStringList Args;
        int Exit;
        QStringList Files; // playlists in out/ afterwards
        bool Done;
        const char *Line; // a line the report must hold, or null
    };
    // Without "-s=" the numbers start at 0. A name without a pattern stays the same for each
    // playlist, so "-n=2" leaves one b.m3u8. "-n=3|1" fits neither one count nor three presets:
    // the mismatch is reported and the first count, 3, serves all three. The argument " -n=5"
    // begins with a blank and is not taken, so one playlist is written.
    const std::vector<Case> cases = {
        {"two presets, count 2 from 1", {"-preset=A|B", "-out=" + out + "a_%nn.m3u8|b.m3u8", "-n=2", "-s=1"}, 0,
         {"a_01.m3u8", "a_02.m3u8", "b.m3u8"}, true, nullptr},
        {"one count for all", {"-preset=A|B", "-out=" + out + "a%n.m3u8|b%n.m3u8", "-n=3"}, 0,
         {"a0.m3u8", "a1.m3u8", "a2.m3u8", "b0.m3u8", "b1.m3u8", "b2.m3u8"}, true, nullptr},
        {"counts that fit neither", {"-preset=A|B|A", "-out=" + out + "a%n.m3u8|b%n.m3u8|c%n.m3u8", "-n=3|1"}, 0,
         {"a0.m3u8", "a1.m3u8", "a2.m3u8", "b0.m3u8", "b1.m3u8", "b2.m3u8", "c0.m3u8", "c1.m3u8", "c2.m3u8"}, true,
         "Playlist count does not match preset count."},
        {"number patterns", {"-preset=A", "-out=" + out + "x_%nnn_%n.m3u8", "-s=7"}, 0, {"x_007_7.m3u8"}, true, nullptr},
        {"start -1", {"-preset=A", "-out=" + out + "m%nn.m3u8", "-s=-1"}, 0, {"m-01.m3u8"}, true, nullptr},
        {"empty preset list", {"-preset="}, 0, {}, true, nullptr},
        {"second preset missing", {"-preset=A|Nope", "-out=" + out + "a.m3u8|n.m3u8"}, 3, {"a.m3u8"}, false,
         "Preset \"Nope\" not found"},
        {"no -out=", {"-preset=A"}, 4, {}, false, "Preset and file name count mismatch."},
        {"prefix not at the start", {"x-preset=A", "-preset=A", "-out=" + out + "p.m3u8", " -n=5"}, 0, {"p.m3u8"}, true,
         nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.Name);
        // The file list is compared as a whole, so leftovers of the case before would break it. It
        // also means that the program has to create the folder itself.
        QDir(out).removeRecursively();
        const TRun r = Run(k.Args);
        EXPECT_EQ(r.Exit, k.Exit) << r.Out.join('\n').toStdString();
        EXPECT_EQ(Playlists(out), k.Files);
        EXPECT_EQ(r.Out.contains("Done."), k.Done);
        if (k.Line) {
            EXPECT_TRUE(r.Out.contains(QString::fromUtf8(k.Line)));
        }
        // Both tracks once, whatever the preset, count or number; a playlist kept from a run that
        // failed later must be complete as well.
        for (const QString &f : Playlists(out))
            EXPECT_EQ(Entries(out + f), 2) << f.toStdString();
    }
    {
        // b.m3u8 is written twice: the second playlist of B replaces the first
        QDir(out).removeRecursively();
        const TRun r = Run(cases[0].Args);
        EXPECT_EQ(r.Out.filter("Saved file: " + out + "b.m3u8").size(), 2);
        // The exact list shows the order of the presets and that the line comes once per preset,
        // not once per playlist.
        EXPECT_EQ(r.Out.filter(QRegularExpression("^Preset: ")), (QStringList{"Preset: A", "Preset: B"}));
    }
    // The report lines of the runs are in the log as on standard output.
    const QString log = LogText();
    EXPECT_TRUE(log.contains("Preset: A"));
    EXPECT_TRUE(log.contains("Preset \"Nope\" not found"));
    EXPECT_TRUE(log.contains("Done."));
    // Comes from the fourth case, with more runs after it: later runs must leave the earlier lines
    // in the log.
    EXPECT_TRUE(log.contains("Saved file: " + out + "x_007_7.m3u8"));
}

// A preset that is there but cannot be read is told as such, with why; the run ends with 3
// and the file stays as it was.
TEST_F(ListsmithProgram, AnUnreadablePresetIsToldAsUnreadable)
{
    const QString out = Home.filePath("out/");
    const struct
    {
        // Used both as the preset's name and as its file name.
        const char *Name;
        // The length 15 is given because the data starts with a zero byte. Taken as a plain C
        // string it would be empty, and the case would turn into the folder case.
        QByteArray Bytes; // empty: a folder in the file's place
    } cases[] = {{"Binary", QByteArray("\x00\x8f\xff\x01TPF0garbage", 15)}, {"Cut", "object TGenSettings\r\n  Len = "},
                 {"Folder", QByteArray()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString fn = D + "Presets/ListsmithPro/" + c.Name + ".genprs";
        if (c.Bytes.isEmpty())
            ASSERT_TRUE(QDir().mkpath(fn));
        else
            ASSERT_TRUE(vctest::writeFile(fn, c.Bytes));
        const TRun r = Run({QStringLiteral("-preset=%1").arg(QLatin1String(c.Name)), "-out=" + out + "x.m3u8"});
        EXPECT_EQ(r.Exit, 3) << r.Out.join('\n').toStdString();
        // The filter stops at the opening bracket because the reason that follows differs from
        // case to case; the path of the file has to be in the same line.
        const QStringList told = r.Out.filter(QStringLiteral("Preset \"%1\" cannot be read (").arg(QLatin1String(c.Name)));
        ASSERT_EQ(told.size(), 1) << r.Out.join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(fn)) << told[0].toStdString();
        if (!c.Bytes.isEmpty())
            EXPECT_EQ(vctest::readFile(fn), c.Bytes);
        EXPECT_TRUE(Playlists(out).isEmpty());
    }
}

TEST_F(ListsmithProgram, NamesWithoutFolderGoBesideTheFirstFile)
{
    const QString out = Home.filePath("here/");
    // The second name is relative and has its own subfolder: it is resolved against here/, the
    // folder of the first file, and not against the working directory.
    const TRun r = Run({"-preset=A|B", "-out=" + out + "first.m3u8|sub/second.m3u8"});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(Entries(out + "first.m3u8"), 2);
    EXPECT_EQ(Entries(out + "sub/second.m3u8"), 2);
}

TEST_F(ListsmithProgram, AnEmptyFileNameIsReportedAndTheRunGoesOn)
{
    const QString out = Home.filePath("e/");
    // The empty name between the two bars still counts, so three names meet three presets and the
    // run does not end with 4.
    const TRun r = Run({"-preset=A|B|A", "-out=" + out + "a.m3u8||c.m3u8"});
    EXPECT_EQ(r.Exit, 0) << r.Out.join('\n').toStdString();
    EXPECT_EQ(Playlists(out), (QStringList{"a.m3u8", "c.m3u8"}));
    EXPECT_TRUE(r.Out.contains("Done."));
    EXPECT_EQ(r.Out.filter("Saved file:").size(), 2);
    // An empty name placed beside the first file leaves just the folder, so that is the path in
    // the message.
    EXPECT_EQ(r.Out.filter("Unable to save playlist to: " + out + ". Error:").size(), 1) << r.Out.join('\n').toStdString();
}

TEST_F(ListsmithProgram, AdvancedPositionsAreSavedInThePreset)
{
    // With auto advance the preset starts at SrcPos 1 and takes a single track per run, so one run
    // is enough to move the position.
    WritePreset("Adv", true);
    const QString fn = D + "Presets/ListsmithPro/Adv.genprs";
    // QFile::copy() does not overwrite and would return false if the target existed.
    QFile::remove(fn + ".x");
    ASSERT_TRUE(QFile::copy(fn, fn + ".x"));
    const TRun r = Run({"-preset=Adv", "-out=" + Home.filePath("adv.m3u8")});
    EXPECT_EQ(r.Exit, 0);
    TGenSettings before, after;
    ReadComponentTextFile(&before, fn + ".x");
    ReadComponentTextFile(&after, fn);
    ASSERT_EQ(after.GetCategories()->Count(), 1);
    // The copy made before the run holds the old position. Only a change is asked for, not a
    // certain value.
    EXPECT_NE(after.GetCategories()->Items(0)->SrcPos, before.GetCategories()->Items(0)->SrcPos);
}

TEST_F(ListsmithProgram, StopSignalEndsTheRunWithOne)
{
    QProcess p;
    p.setProcessEnvironment(Env);
    // A million playlists keep the program busy long enough for the signal to arrive in the middle
    // of the run.
    p.start(QStringLiteral(VC_LISTSMITH_PATH), {"-preset=A", "-out=" + Home.filePath("s/%n.m3u8"), "-n=1000000"});
    ASSERT_TRUE(p.waitForStarted(60000));
    // Each read takes the data out of the process buffer, and a line can arrive in pieces, so the
    // pieces are collected before searching.
    QByteArray seen;
    // The first saved playlist shows the handler is in place and the run is under way.
    while (!seen.contains("Saved file:") && p.state() == QProcess::Running) {
        // False after the time limit or when the process ends without more output; the check after
        // the loop then decides.
        if (!p.waitForReadyRead(60000))
            break;
        seen += p.readAllStandardOutput();
    }
    // Has to stop the test before the signal is sent: processId() is 0 for a process that has
    // ended, and kill() with 0 signals the caller's own process group.
    ASSERT_TRUE(seen.contains("Saved file:"));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    seen += p.readAllStandardOutput();
    // An unhandled SIGTERM would show up as CrashExit, so a normal exit with code 1 proves that
    // the program ended by its own handling.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_FALSE(seen.contains("Done."));
}

TEST_F(ListsmithProgram, AListenerWindowGetsEachLineOnce)
{
    // The endpoint folder must be the one this process lists its windows in.
    Env.insert("XDG_RUNTIME_DIR", QProcessEnvironment::systemEnvironment().value("XDG_RUNTIME_DIR"));
    QStringList got;
    HWND sender = 0;
    // The handler fills got and sender by reference, so the window must be freed before they go
    // out of scope.
    const HWND listener = AllocateHWnd([&](HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
        if (AMsg == WM_COPYDATA) {
            const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(ALParam);
            const auto *u = static_cast<const char16_t *>(cds->lpData);
            // cbData counts bytes, two per UTF-16 unit. "Done." arrives as 12 bytes, so n is 6,
            // u[5] is the zero and the text is the 5 units before it.
            const int n = int(cds->cbData / 2);
            // dwData 1, the line with its terminating zero
            if (cds->dwData == 1 && n > 0 && cds->cbData % 2 == 0 && u[n - 1] == 0)
                got << QString::fromUtf16(u, n - 1);
            else
                got << QStringLiteral("<bad record>");
            // For WM_COPYDATA the WPARAM carries the sender's window.
            sender = HWND(AWParam);
            return 0;
        }
        return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    });
    ASSERT_NE(listener, 0u) << LastIPCError().toStdString();
    QProcess p;
    p.setProcessEnvironment(Env);
    // Three counts for two presets provoke the mismatch line during parsing on purpose; the first
    // count, 2, then applies to both presets.
    p.start(QStringLiteral(VC_LISTSMITH_PATH), {"-preset=A|B", "-out=" + Home.filePath("l/a.m3u8|b.m3u8"), "-n=2|2|2",
                                                "-p=" + QString::number(listener)});
    // The records are sent synchronously, so the listener has to answer while the program is still
    // running. A blocking waitForFinished() as in Run() does not fit here.
    ASSERT_TRUE(vctest::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 120000));
    DeallocateHWnd(listener);
    EXPECT_EQ(p.exitCode(), 0);
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    EXPECT_FALSE(got.contains("<bad record>"));
    EXPECT_NE(sender, 0u);
    // parse lines are not the listener's; every other line reaches it once, as on the console
    EXPECT_EQ(out.filter("Playlist count does not match").size(), 1);
    EXPECT_EQ(got.filter("Playlist count does not match").size(), 0);
    for (const char *line : {"Preset: A", "Preset: B", "Done."}) {
        EXPECT_EQ(got.count(line), 1) << line;
        EXPECT_EQ(out.count(line), 1) << line;
    }
    // Two presets with two playlists each give four saves, although only two files result.
    EXPECT_EQ(got.filter("Saved file: ").size(), 4);
    EXPECT_EQ(out.filter("Saved file: ").size(), 4);
}

TEST_F(ListsmithProgram, APlayerIsAskedForItsPlaylistWindowPerPresetThatUsesIt)
{
    Env.insert("XDG_RUNTIME_DIR", QProcessEnvironment::systemEnvironment().value("XDG_RUNTIME_DIR"));
    // W alone has the playlist window option; A runs in the same call to show that it causes no
    // request.
    WritePreset("W", false, true);
    ASSERT_TRUE(QDir().mkpath(D + "Temp"));
    QList<WPARAM> asked;
    QString dump;
    // The request comes from another process, so this message is let through before the window
    // exists.
    AllowMessageBetweenPrograms(WM_APP + 0xDE);
    // Stands in for the player: it writes its playlist window before it answers.
    const HWND player = AllocateHWnd([&](HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
        if (AMsg == WM_APP + 0xDE) {
            asked << AWParam;
            // The number in WPARAM ties the request to its file: 57 means
            // Temp/PlaylistWindow_57.m3u8.
            dump = D + QStringLiteral("Temp/PlaylistWindow_%1.m3u8").arg(AWParam);
            // One entry, which is the 1 in the "Loaded tracks" line checked below. EXPECT is
            // needed here as well, since the handler returns a value.
            EXPECT_TRUE(vctest::writeFile(dump, "#EXTM3U\r\n#EXTINF:2,Artist 0 - x\r\n" + (Music + "/t0.flac").toUtf8() + "\r\n"));
            return 0;
        }
        return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    });
    ASSERT_NE(player, 0u) << LastIPCError().toStdString();
    QProcess p;
    p.setProcessEnvironment(Env);
    p.start(QStringLiteral(VC_LISTSMITH_PATH), {"-preset=W|A", "-out=" + Home.filePath("w/w.m3u8|a.m3u8"),
                                                "-player=" + QString::number(player)});
    ASSERT_TRUE(vctest::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 120000));
    DeallocateHWnd(player);
    EXPECT_EQ(p.exitCode(), 0);
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    // Fatal, because asked[0] is read next and must exist.
    ASSERT_EQ(asked.size(), 1); // "A" does not use the playlist window
    EXPECT_GE(asked[0], 1u);
    EXPECT_LE(asked[0], 10000u);
    EXPECT_EQ(out.count("Loaded tracks from the playlist window: 1"), 1) << out.join('\n').toStdString();
    // The program has to delete the player's file once it has read it.
    EXPECT_FALSE(QFile::exists(dump));
}
