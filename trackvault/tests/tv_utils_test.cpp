// The library program's small routines: the mix-point limit, the month-day text, the
// denied-programs file, the command line, the track editor's argument list and record, the
// XML track list, the side-file clean-up (side files written by mutagen) and file moves.
#include "core/datafolder.h"
#include "core/libraryutils.h"
#include "core/sysutils.h"
#include "trackvault/tests/tv_testutil.h"
#include "testsupport/testutil.h"
#include "trackvault/frm_library.h"
#include "trackvault/tv_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace vc::tv;

// The result is the larger of the detected point and a floor. The floor is Min alone, or Min plus
// the part behind the cue-out when the length is known and the cue-out lies inside it.
TEST(TrackvaultUtils, ClampMixPointTable)
{
    struct Case
    {
        int32_t Min, Detected, Length, CueOut, Want;
    };
    // Row one: 200000 - 190000 leaves 10000 behind the cue-out, so the floor is 3000 + 10000 =
    // 13000 and beats 12000. In row two 15000 is above that floor and stays.
    const Case cases[] = {
        {3000, 12000, 200000, 190000, 13000}, // the minimum counts from the cue-out
        {3000, 15000, 200000, 190000, 15000},
        {3000, 1000, 200000, 0, 3000},        // cue-out unset
        {3000, 1000, 200000, 200000, 3000},   // cue-out at the end
        {3000, 1000, 0, 190000, 3000},        // no length
        {3000, 5000, 200000, -1, 5000},
        {-100, -200, 0, 0, -100},             // signed comparison
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClampMixPoint(c.Min, c.Detected, c.Length, c.CueOut), c.Want)
            << c.Min << " " << c.Detected << " " << c.Length << " " << c.CueOut;
}

TEST(TrackvaultUtils, FormatMonthDayTable)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // A time after the date is ignored. Text that is not year-month-day, or that has month 13,
    // gives an empty string instead of a guessed date.
    const std::pair<const char *, const char *> cases[] = {
        {"2024-03-07", "Mar 07"},
        {"2024-12-31 23:59:59", "Dec 31"},
        {"07.03.2024", ""},
        {"", ""},
        {"2024-13-01", ""},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(FormatMonthDay(QString::fromLatin1(in), en), QString::fromLatin1(want)) << in;
    // The expected month name is asked of QLocale, since the abbreviation depends on the locale
    // data of the Qt in use.
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatMonthDay(QStringLiteral("2024-03-07"), de), de.monthName(3, QLocale::ShortFormat) + " 07");
}

TEST(TrackvaultUtils, DeniedProgramsFile)
{
    tvtest::EnsurePrivateSettings();
    const QString f = GetPermissionsFileName();
    // The private folder lasts for the whole process, so a file left by another test is removed
    // first. Without the file pd3 is allowed.
    QFile::remove(f);
    EXPECT_TRUE(IsProgramAllowed(QStringLiteral("pd3")));
    // Upper case and the CR before the line feed must not hide the entry: PD3 in the file denies
    // pd3.
    ASSERT_TRUE(vctest::writeFile(f, "pd1\r\nPD3\r\n"));
    EXPECT_FALSE(IsProgramAllowed(QStringLiteral("pd3")));
    EXPECT_TRUE(IsProgramAllowed(QStringLiteral("pd2")));
    // One line contains pd3 and the other is the start of it, so a substring test in either
    // direction would deny the program.
    ASSERT_TRUE(vctest::writeFile(f, " pd3x\npd\n"));
    EXPECT_TRUE(IsProgramAllowed(QStringLiteral("pd3"))); // whole lines only
    QFile::remove(f);
}

TEST(TrackvaultUtils, ListFiles)
{
    tvtest::EnsurePrivateSettings();
    EXPECT_EQ(GetGenreListFileName(), UsrDir() + "genre.lst");
    EXPECT_EQ(GetLanguageListFileName(), UsrDir() + "language.lst");
    QTemporaryDir d;
    const QString f = d.filePath("genre.lst");
    EXPECT_EQ(LoadListFile(f), QString()); // missing: empty, no message
    // The input has a byte order mark, CRLF ends and mixed case. The mark and the CRs go, and the
    // order ignores case: by byte value jazz would come after Rock.
    ASSERT_TRUE(vctest::writeFile(f, "\xEF\xBB\xBFRock\r\njazz\r\nAmbient\r\n"));
    EXPECT_EQ(LoadListFile(f), "Ambient\njazz\nRock\n");
    QList<QString> boxes;
    const vc::TMessageBoxPresenter old = vc::SetMessageBoxPresenter([&](const QString &T, const QString &, int) {
        boxes << T;
        return IDOK;
    });
    ASSERT_TRUE(QDir().mkpath(d.filePath("dir.lst"))); // exists, cannot be read as a file
    EXPECT_EQ(LoadListFile(d.filePath("dir.lst")), QString());
    // The presenter refers to the local boxes, so the former one is back in place before the next
    // check can leave the function.
    vc::SetMessageBoxPresenter(old);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Unable to read list: "));
}

TEST(TrackvaultUtils, CommandLineTable)
{
    struct Case
    {
        QStringList Args;
        HWND Wnd;
        QString Profile;
    };
    // Window numbers are read as unsigned 64-bit: 18446744073709551000 lies just below 2^64,
    // beyond the signed range. Text that is no number gives 0, the last of two equal switches
    // wins, and a switch with two dashes is passed over.
    const Case cases[] = {
        {{}, 0, {}},
        {{"-playerwnd=12345", "-profile=/p/a b.ini"}, 12345, "/p/a b.ini"},
        {{"-profile=x", "-playerwnd=abc"}, 0, "x"},
        {{"-playerwnd=1", "-playerwnd=18446744073709551000"}, HWND(18446744073709551000ULL), {}},
        {{"-profile=", "other", "--profile=y"}, 0, {}},
        {{"-profile=a", "-profile=b"}, 0, "b"},
    };
    for (const Case &c : cases) {
        const TLibraryCommandLine r = ParseLibraryCommandLine(c.Args);
        EXPECT_EQ(r.PlayerWnd, c.Wnd) << c.Args.join(' ').toStdString();
        EXPECT_EQ(r.Profile, c.Profile) << c.Args.join(' ').toStdString();
    }
}

TEST(TrackvaultUtils, CuebenchArgumentsAndRecord)
{
    // Each list item is one argument, so quotes and blanks stay unescaped. The handle gets a minus
    // sign, 42 becoming -42.
    EXPECT_EQ(CuebenchArguments("/m/a b.mp3", "/p/My \"Station\".ini", 42),
              QStringList({"/m/a b.mp3", "--profile=/p/My \"Station\".ini", "--handle=-42"}));
}

TEST(TrackvaultUtils, XmlTrackList)
{
    QTemporaryDir d;
    const QString good = d.filePath("list.xml");
    ASSERT_TRUE(vctest::writeFile(good, "<?xml version=\"1.0\"?><Tracks><Track filename=\"/m/a.mp3\"/>"
                                        "<Track filename=\"/m/b c.mp3\"></Track><Other filename=\"/x\"/></Tracks>"));
    QList<TPlaylistEntry> list;
    EXPECT_EQ(LoadXmlTrackList(good, list), QString());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].Filename, "/m/a.mp3");
    EXPECT_EQ(list[1].Filename, "/m/b c.mp3");

    const QString bad = d.filePath("bad.XML");
    // The first Track is complete, yet the file breaks off after it: the list must stay empty
    // rather than hold the part read so far. The capital extension still counts as XML.
    ASSERT_TRUE(vctest::writeFile(bad, "<Tracks><Track filename=\"/m/a.mp3\"/><Track"));
    list.clear();
    EXPECT_FALSE(LoadXmlTrackList(bad, list).isEmpty());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(LoadXmlTrackList(d.filePath("missing.xml"), list).isEmpty());
    // list.m3u does not exist, and still there is no error: a name without the XML extension is
    // passed over before the file is looked for.
    EXPECT_EQ(LoadXmlTrackList(d.filePath("list.m3u"), list), QString());
}

// A side file as the track-record storage writes it: an APEv2 tag with BASEFN.
void WriteSideFile(const QString &APath, const QString &ABase)
{
    // A failed ASSERT leaves only this helper; the calling test runs on with the failure recorded.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(APath).absolutePath()));
    const QString script = QStringLiteral("import sys\nfrom mutagen.apev2 import APEv2\nt = APEv2()\n"
                                          "t['BASEFN'] = sys.argv[2]\nt['CUEIN'] = '100'\nt.save(sys.argv[1])\n");
    QByteArray out;
    ASSERT_EQ(vctest::runProgram(tvtest::Python(), {"-c", script, APath, ABase}, &out), 0) << out.constData();
}

// A side file goes when the track its BASEFN names is missing from its own folder and, for one in
// .vcdata, from the folder above.
TEST(TrackvaultUtils, CleanupMetadataFiles)
{
    QTemporaryDir d;
    const QString root = d.path() + "/lib/";
    ASSERT_TRUE(QDir().mkpath(root + "album/.vcdata"));
    ASSERT_TRUE(vctest::writeFile(root + "album/Song.mp3", "x"));
    ASSERT_TRUE(vctest::writeFile(root + "album/beside.mp3", "x"));
    // BASEFN is in lower case while the track is Song.mp3, so on a case-sensitive file system an
    // exact match on BASEFN alone would take this side file for an orphan.
    WriteSideFile(root + "album/.vcdata/Song.mp3.vcdata", "song.mp3");     // track in the parent
    WriteSideFile(root + "album/beside.mp3.vcdata", "beside.mp3");         // track beside it
    WriteSideFile(root + "album/.vcdata/gone.mp3.vcdata", "gone.mp3");     // track gone
    WriteSideFile(root + "album/GONE2.MP3.VCDATA", "gone2.mp3");           // capitals: not examined
    WriteSideFile(root + "album/empty.mp3.vcdata", "");                    // no name: kept
    // A link loop and a link to a folder outside holding a dangling side file.
    ASSERT_TRUE(QFile::link(root + "album", root + "album/loop"));
    ASSERT_TRUE(QDir().mkpath(d.path() + "/outside"));
    // This one is as orphaned as gone.mp3 and survives only if the scan does not follow the link
    // out of the library.
    WriteSideFile(d.path() + "/outside/lost.mp3.vcdata", "lost.mp3");
    ASSERT_TRUE(QFile::link(d.path() + "/outside", root + "out"));

    QStringList folders;
    CleanupMetadataFiles(d.path() + "/lib", [&](const QString &F, bool &) { folders << F; });
    EXPECT_TRUE(QFile::exists(root + "album/.vcdata/Song.mp3.vcdata"));
    EXPECT_TRUE(QFile::exists(root + "album/beside.mp3.vcdata"));
    EXPECT_FALSE(QFile::exists(root + "album/.vcdata/gone.mp3.vcdata"));
    EXPECT_TRUE(QFile::exists(root + "album/GONE2.MP3.VCDATA"));
    EXPECT_TRUE(QFile::exists(root + "album/empty.mp3.vcdata"));
    EXPECT_TRUE(QFile::exists(d.path() + "/outside/lost.mp3.vcdata"));
    for (const QString &f : folders)
        EXPECT_FALSE(f.contains("loop") || f.contains("/out")) << f.toStdString();

    // A stop from the callback ends the scan at once.
    WriteSideFile(root + "album/.vcdata/gone3.mp3.vcdata", "gone3.mp3");
    int calls = 0;
    // The stop is set in the first call. gone3.mp3 is the same kind of orphan that the full scan
    // deleted, so its survival shows that the stop was obeyed.
    CleanupMetadataFiles(d.path() + "/lib", [&](const QString &, bool &AStop) { AStop = ++calls >= 1; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(QFile::exists(root + "album/.vcdata/gone3.mp3.vcdata"));
}

TEST(TrackvaultUtils, FileOperationNeverReplaces)
{
    QTemporaryDir d;
    const QString a = d.filePath("a.mp3"), b = d.filePath("b.mp3"), c = d.filePath("c.mp3");
    ASSERT_TRUE(vctest::writeFile(a, "AAAA"));
    ASSERT_TRUE(vctest::writeFile(b, "BBBB"));
    EXPECT_EQ(ShellFileOperation(a, b, 0, foMove), EEXIST);
    EXPECT_EQ(ShellFileOperation(a, b, 0, foCopy), EEXIST);
    // Both contents are compared because a refused move must neither overwrite the target nor drop
    // the source.
    EXPECT_EQ(vctest::readFile(b), "BBBB");
    EXPECT_EQ(vctest::readFile(a), "AAAA");
    EXPECT_EQ(ShellFileOperation(a, c, 0, foCopy), 0);
    EXPECT_EQ(vctest::readFile(c), "AAAA");
    ASSERT_TRUE(QFile::remove(c));
    EXPECT_EQ(ShellFileOperation(a, c, 0, foMove), 0);
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_EQ(vctest::readFile(c), "AAAA");
    EXPECT_EQ(ShellFileOperation(d.filePath("none"), d.filePath("x"), 0, foMove), ENOENT);
    // 7 is neither foMove nor foCopy. c must outlive this call, since the move below takes it as
    // its source.
    EXPECT_EQ(ShellFileOperation(c, d.filePath("y"), 0, 7), EINVAL);
    // Across file systems (the shared memory folder is another one here, when it exists).
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        // A plain rename cannot cross file systems, so here the move has to copy the bytes and
        // then delete the source; both halves are checked.
        QTemporaryDir shm(QStringLiteral("/dev/shm/vctv-XXXXXX"));
        ASSERT_TRUE(shm.isValid());
        const QString moved = shm.filePath("c.mp3");
        EXPECT_EQ(ShellFileOperation(c, moved, 0, foMove), 0);
        EXPECT_FALSE(QFile::exists(c));
        EXPECT_EQ(vctest::readFile(moved), "AAAA");
    }
}

} // namespace
