/*
 * Tests saving and loading of schedule files, and also unique event ids, display names and the
 * list of running events. Most file tests fill the global schedule list, save it, clear it, load
 * the file and compare. The fixture empties that list before and after each test and catches
 * message boxes in Messages. Damaged files follow a further path: the load reports them and falls
 * back to the ".bak" file, and automatic saves are refused until the user saves.
 */
#include "core/inifile.h"
#include "core/utils.h"
#include "player/scheduler/vc_schedulelist.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace vc;

namespace {

class ScheduleFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearAllEvents(false);
        // Messages are kept as "caption: text", so the error box is found as "Error!: Unable to
        // load ...". The callback refers to this fixture, so TearDown must remove it before the
        // object goes.
        SchedulerFrameHooks().MessageBox = [this](const QString &t, const QString &c) { Messages << c + ": " + t; };
    }
    void TearDown() override
    {
        SchedulerFrameHooks().MessageBox = nullptr;
        ClearAllEvents(false);
        // One test switches to a German locale; resetting it here also works when that test stops
        // early at an ASSERT.
        QLocale::setDefault(QLocale::c());
    }
    QString Path(const QString &AName) const { return Dir.filePath(AName); }
    // Writes raw bytes without any conversion, so a test can place byte order marks, lone CRs and
    // invalid UTF-8 exactly.
    static void WriteBytes(const QString &AFile, const QByteArray &ABytes)
    {
        QFile f(AFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ABytes);
    }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    static QByteArray ReadBytes(const QString &AFile)
    {
        QFile f(AFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Four events that differ from the defaults in every key between them.
    void AddFourEvents()
    {
        // Values shift with the index and many flags are set in one event only, so a key read into
        // the wrong field or the wrong event shows up in the comparison.
        for (int i = 0; i < 4; ++i) {
            auto e = std::make_unique<TSchedule>();
            e->EnabledEvent = i != 1;
            // The whole part counts days and the fraction is the time of day. Event 2 gets 46449.5
            // plus 34 seconds, which is 12:00:34, so seconds must survive the round trip.
            e->Time = 46447.5 + i + (i * 17) / 86400.0;
            e->AdditionalTime = QStringLiteral("1899-12-30 08:30:00;1;0111110");
            // Event 0 has an action of three lines, and the others have a letter outside ASCII, so
            // line breaks and UTF-8 are both covered.
            e->FileName = i == 0 ? QStringLiteral("next 0\r\n/music/a b.mp3\r\nsetvol 50") : QStringLiteral("/music/ä%1.mp3").arg(i);
            e->TaskName = QStringLiteral("News %1 \"quoted\"").arg(i);
            e->UseDate = i == 2;
            e->EveryYear = i == 3;
            e->Imm = i == 0;
            e->Above = i == 1;
            e->MuteLev = 10 + i;
            // The last flag follows the index: event 0 gets 1010100 and event 1 gets 1010101.
            e->Days = {'1', '0', '1', '0', '1', '0', char('0' + i % 2)};
            e->Weeks = {'1', '0', '0', '0', char('0' + (i % 2))};
            e->UseWeeks = i == 1;
            e->DelPrev = i == 2;
            e->DoNotRunIfStopped = i == 3;
            e->PausePlaylist = true;
            e->Shuffle = i == 0;
            e->bRepeat = i == 1;
            e->nRepeatPer = 15 + i;
            e->nRepeat = 3 + i;
            e->RepeatLimit = i == 2;
            e->Enqueue = i != 3;
            e->ClearMainPlaylist = i == 3;
            e->AddToPlaylistEnd = i == 1;
            e->UseDaysOfWeek = i != 0;
            e->Hours = QStringLiteral("101010101010101010101010");
            e->Minutes = QStringLiteral("0,15,30");
            e->Seconds = QStringLiteral("7");
            e->TimeType = i % 3;
            e->MaxTimeWaitOn = true;
            e->DoNotMarkAsScheduled = i == 2;
            e->MaxTimeWaitSec = 600 + i;
            e->MaxTimeWaitAction = i % 2;
            e->TaskNameAsTitle = true;
            e->DTMFOn = i == 0;
            e->DTMFString = QStringLiteral("12*,34#");
            e->DTMFExitOn = i == 1;
            e->DTMFExitString = QStringLiteral("99");
            e->DTMFOnly = i == 2;
            e->FontColor = 0x00123456 + TColor(i);
            e->BackColor = 0xFF000005;
            e->GroupName = QStringLiteral("News[#Red]");
            e->OverrideRelay = true;
            e->UseFillers = i == 3;
            e->FillersRecurse = i != 3;
            e->FillersSource = QStringLiteral("/sweepers");
            e->FillerMaxAmount = 90 + i;
            e->FillerMinAmount = 5 + i;
            e->FillerAllowMax = i == 0;
            e->FillerMultiple = i == 1;
            e->DurationLimit = 300 + i;
            e->IsDurationLimit = true;
            e->StartEarlier = i == 2;
            e->DoNotRunIfHasScheduled = i == 3;
            e->DelTaskAction = i;
            e->DelTaskTime = 46500.25;
            e->DelTaskUseDate = i == 0;
            e->DelTaskEveryYear = i == 1;
            e->SetArtwork = i == 2;
            e->SetArtworkFN = QStringLiteral("/pics/x.jpg");
            ScheduleList().Add(std::move(e));
        }
    }
    // Puts the current list through the real writer into memory, so two states can be compared key
    // by key without naming the fields. A key the writer leaves out is not compared, so the round
    // trip test also checks the number of keys.
    static TIniFile SectionsOfList()
    {
        TIniFile ini;
        for (int i = 0; i < ScheduleList().Count(); ++i)
            WriteEventToIni(ini, QStringLiteral("event%1").arg(i), *ScheduleList()[i]);
        return ini;
    }

    QTemporaryDir Dir;
    QStringList Messages;
};

} // namespace

TEST_F(ScheduleFileTest, FourEventsRoundTripInEveryKey)
{
    AddFourEvents();
    // The subfolders do not exist yet, so the save has to create them.
    const QString file = Path("Presets/Schedule/a.sdl");
    ASSERT_TRUE(SaveScheduleFile(file, {}));
    EXPECT_EQ(CurrentScheduleFile(), file);
    const QByteArray bytes = ReadBytes(file);
    // The file starts with the UTF-8 byte order mark.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const TIniFile before = SectionsOfList();
    // Adding or dropping a key in the writer means changing this number, and a new key also needs
    // a value that differs from its default in AddFourEvents.
    ASSERT_EQ(before.Keys("event0").size(), 61);
    QStringList ids;
    // Clearing the list destroys the events, so their ids are copied first.
    for (int i = 0; i < 4; ++i)
        ids << ScheduleList()[i]->Id;

    ClearAllEvents(false);
    ASSERT_TRUE(LoadScheduleFile(file, false));
    ASSERT_EQ(ScheduleList().Count(), 4);
    const TIniFile after = SectionsOfList();
    for (int i = 0; i < 4; ++i) {
        const QString s = QStringLiteral("event%1").arg(i);
        EXPECT_EQ(after.Keys(s), before.Keys(s));
        // The two fallback values differ, so a key missing on one side cannot pass as equal.
        for (const QString &k : before.Keys(s))
            EXPECT_EQ(after.ReadString(s, k, "?"), before.ReadString(s, k, "!")) << s.toStdString() << " " << k.toStdString();
        EXPECT_EQ(ScheduleList()[i]->Id, ids[i]);
    }
    EXPECT_EQ(ScheduleList()[0]->FileName.split("\r\n").size(), 3);
    // Both fields must hold these values in a freshly loaded event; 2147483647 is the largest
    // signed 32-bit integer.
    EXPECT_EQ(ScheduleList()[0]->IntTimeToStart, 2147483647.0);
    EXPECT_EQ(ScheduleList()[0]->ItemImageIndex, -1);
}

TEST_F(ScheduleFileTest, PythonConfigparserReadsTheFileAlike)
{
    AddFourEvents();
    const QString file = Path("a.sdl");
    ASSERT_TRUE(SaveScheduleFile(file, {}));
    QProcess py;
    // The parser is set to change nothing: no interpolation of percent signs, key names keep their
    // case, and utf-8-sig drops the byte order mark. Without the last, the first section header
    // would not be recognised.
    py.start("python3", {"-c",
                         "import configparser,sys,json\n"
                         "c=configparser.RawConfigParser(interpolation=None)\n"
                         "c.optionxform=str\n"
                         "c.read(sys.argv[1],encoding='utf-8-sig')\n"
                         "print(json.dumps({s:dict(c[s]) for s in c.sections()}))",
                         file});
    // This also fails when python3 cannot be started, so the test needs it on the search path.
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(py.readAllStandardOutput());
    const TIniFile mine = SectionsOfList();
    for (int i = 0; i < 4; ++i) {
        const QString s = QStringLiteral("event%1").arg(i);
        for (const QString &k : mine.Keys(s)) {
            QString v = mine.ReadString(s, k, "");
            // configparser keeps the quotes the writer puts around values that need them.
            const QString py1 = QStringLiteral("\"%1\": \"%2\"").arg(k, v.replace("\"", "\\\"").replace("\t", "\\t"));
            const QString py2 = QStringLiteral("\"%1\": \"\\\"%2\\\"\"").arg(k, v);
            EXPECT_TRUE(out.contains(py1) || out.contains(py2) ||
                        out.contains(QStringLiteral("\"%1\": \"%2\"").arg(k, QString(v).replace("ä", "\\u00e4"))))
                << k.toStdString() << " = " << v.toStdString();
        }
    }
}

TEST_F(ScheduleFileTest, ForeignSectionsDefaultsAndDuplicateIds)
{
    const QString file = Path("ads.sdl");
    // Any section counts as an event, whatever its name. The file mixes a short flag text, a word
    // where a number belongs, an id used twice, a time without seconds and a hexadecimal flag.
    WriteBytes(file, "[a]\r\nFileName=/x.mp3\r\nID=AAAAAAAAAAAAAAAAAAAA\r\nDays=11111\r\nEnabledEvent=True\r\n"
                     "[b]\r\nID=AAAAAAAAAAAAAAAAAAAA\r\nDateTime=2027-03-01 10:00\r\n"
                     "[event_ads_update]\r\nFileName=adsupdate\r\nImmediately=0x1\r\n");
    ASSERT_TRUE(LoadScheduleFile(file, false));
    ASSERT_EQ(ScheduleList().Count(), 3);
    TSchedule &a = *ScheduleList()[0];
    EXPECT_TRUE(a.EnabledEvent);     // a word reads as the default
    // The keys for these flags are missing from the section, so the defaults apply, which are on
    // for the first two and off for Enqueue.
    EXPECT_TRUE(a.UseDaysOfWeek);
    EXPECT_TRUE(a.DelPrev);
    EXPECT_FALSE(a.Enqueue);
    EXPECT_EQ(a.Days[5], '1'); // flags beyond a short text keep their value
    EXPECT_EQ(a.Days[6], '1');
    EXPECT_EQ(a.Id, "AAAAAAAAAAAAAAAAAAAA");
    TSchedule &b = *ScheduleList()[1];
    // The first event keeps the id and the later one gets a new one of the same length.
    EXPECT_NE(b.Id, a.Id);
    EXPECT_EQ(b.Id.size(), 20);
    EXPECT_EQ(DateTimeToISOStr(b.Time), "2027-03-01 10:00:00");
    EXPECT_TRUE(ScheduleList()[2]->Imm);
    // Appending keeps the list and the current file.
    ASSERT_TRUE(LoadScheduleFile(file, true));
    // The same three sections are loaded once more, behind the three already there.
    EXPECT_EQ(ScheduleList().Count(), 6);
    EXPECT_EQ(CurrentScheduleFile(), file);
}

// A lone CR inside a value (a file edited elsewhere) is read and saved again: the list can
// always be saved, and what was saved reads back as it was kept.
TEST_F(ScheduleFileTest, ALoneCarriageReturnInAValueNeverStopsASave)
{
    // Turns a pointer to a text field into a function that reads it, so the table can treat plain
    // fields and the flag arrays alike.
    const auto text = [](QString TSchedule::*AField) { return [AField](const TSchedule &E) { return E.*AField; }; };
    // In one-line fields a CR becomes a blank; in TaskName and FileName, which may hold several
    // lines, it becomes a full line break. In "01\r0101" the CR stands in the third place and
    // reads as on, which gives 0110101. "0\r\x01" covers three of the five weeks, so the last two
    // keep their default of 0.
    const struct
    {
        const char *Line;
        std::function<QString(const TSchedule &)> Field;
        const char *Kept;
    } cases[] = {
        {"GroupName=News\rLate", text(&TSchedule::GroupName), "News Late"},
        {"DTMFString=12\r34", text(&TSchedule::DTMFString), "12 34"},
        {"FillersSource=/sweep\rers", text(&TSchedule::FillersSource), "/sweep ers"},
        {"TaskName=Top\rof the hour", text(&TSchedule::TaskName), "Top\r\nof the hour"},
        {"FileName=/a.mp3\r/b.mp3", text(&TSchedule::FileName), "/a.mp3\r\n/b.mp3"},
        // A flag the file cannot hold counts as on, as it did when the event ran.
        {"Days=01\r0101", [](const TSchedule &E) { return FlagText(E.Days); }, "0110101"},
        {"Weeks=0\r\x01", [](const TSchedule &E) { return FlagText(E.Weeks); }, "01100"},
    };
    for (const auto &c : cases) {
        // Names the case in a failure message, as all cases share the same checks.
        SCOPED_TRACE(c.Line);
        ClearAllEvents(false);
        const QString file = Path("cr.sdl");
        WriteBytes(file, QByteArray("[event0]\r\nID=BBBBBBBBBBBBBBBBBBBB\r\n") + c.Line + "\r\nEnabledEvent=1\r\n");
        ASSERT_TRUE(LoadScheduleFile(file, false));
        ASSERT_EQ(ScheduleList().Count(), 1);
        ASSERT_TRUE(SaveScheduleFile(file, {}));
        ASSERT_TRUE(SaveScheduleFile(file, {})); // and every save after it
        // A CR left raw at the end of a value would stand right before the line end and show up as
        // two in a row.
        EXPECT_FALSE(ReadBytes(file).contains("\r\r")) << ReadBytes(file).constData();
        // The list is emptied so that the value checked below comes from the saved file and not
        // from the first load.
        ClearAllEvents(false);
        ASSERT_TRUE(LoadScheduleFile(file, false));
        ASSERT_EQ(ScheduleList().Count(), 1);
        EXPECT_EQ(c.Field(*ScheduleList()[0]), QString::fromUtf8(c.Kept));
        EXPECT_EQ(ScheduleList()[0]->Id, QStringLiteral("BBBBBBBBBBBBBBBBBBBB"));
    }
}

// A name and an action of several lines are kept on one line with TABs, and read back with
// their line breaks.
TEST_F(ScheduleFileTest, MultiLineNamesAndActionsComeBackWithTheirLineBreaks)
{
    ClearAllEvents(false);
    auto e = std::make_unique<TSchedule>();
    e->TaskName = QStringLiteral("Morning news\r\nwith weather");
    e->FileName = QStringLiteral("/jingles/news.mp3\r\n/news/today.mp3");
    ScheduleList().Add(std::move(e));
    const QString file = Path("lines.sdl");
    ASSERT_TRUE(SaveScheduleFile(file, {}));
    // The raw bytes are checked because a load turns the TABs back into line breaks and would hide
    // how the file looks.
    const QByteArray bytes = ReadBytes(file);
    EXPECT_TRUE(bytes.contains("TaskName=Morning news\twith weather\r\n")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("FileName=/jingles/news.mp3\t/news/today.mp3\r\n")) << bytes.constData();
    ClearAllEvents(false);
    ASSERT_TRUE(LoadScheduleFile(file, false));
    ASSERT_EQ(ScheduleList().Count(), 1);
    EXPECT_EQ(ScheduleList()[0]->TaskName, QStringLiteral("Morning news\r\nwith weather"));
    EXPECT_EQ(ScheduleList()[0]->FileName, QStringLiteral("/jingles/news.mp3\r\n/news/today.mp3"));
}

TEST_F(ScheduleFileTest, OlderFilesInTheLocaleDateFormat)
{
    const QDateTime dt(QDate(2027, 3, 1), QTime(10, 30));
    // The text is made with the locale of the machine, so the test fits whatever short format is
    // in use there.
    const QString local = QLocale::system().toString(dt, QLocale::ShortFormat);
    const QString file = Path("old.sdl");
    WriteBytes(file, ("[e]\r\nDateTime=" + local + "\r\nDelTaskTime=garbage\r\n").toUtf8());
    ASSERT_TRUE(LoadScheduleFile(file, false));
    ASSERT_EQ(ScheduleList().Count(), 1);
    // Compared to the minute only, because a short format need not carry seconds.
    EXPECT_EQ(FromTDateTime(ScheduleList()[0]->Time).toString("yyyy-MM-dd hh:mm"), "2027-03-01 10:30");
    // A date that cannot be read becomes 0 and does not make the load fail.
    EXPECT_EQ(ScheduleList()[0]->DelTaskTime, 0);
}

TEST_F(ScheduleFileTest, CommaDecimalLocaleChangesNothing)
{
    // German writes a decimal comma, which must reach neither the file nor the reading of dates.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    AddFourEvents();
    const QString file = Path("de.sdl");
    ASSERT_TRUE(SaveScheduleFile(file, {}));
    const TIniFile before = SectionsOfList();
    ClearAllEvents(false);
    ASSERT_TRUE(LoadScheduleFile(file, false));
    EXPECT_EQ(SectionsOfList().ReadString("event1", "DateTime", ""), before.ReadString("event1", "DateTime", "!"));
    EXPECT_FALSE(ReadBytes(file).contains("46447,5"));
}

TEST_F(ScheduleFileTest, SelectedRowsKeepTheirNumbers)
{
    AddFourEvents();
    // Stands in for a selection of three rows, the middle one without an event.
    SchedulerFrameHooks().SelectedRows = [] {
        return QList<TSchedule *>{ScheduleList()[0], nullptr, ScheduleList()[3]};
    };
    const QString file = Path("sel.sdl");
    // A marker name that shows whether the save changed the current file.
    SetCurrentScheduleFile("keep.sdl");
    ASSERT_TRUE(SaveScheduleFile(file, TScheduleSaveOption::soSelectedOnly | TScheduleSaveOption::soDoNotChangeCurrentFile));
    // The hook is global and would otherwise still supply the selection in later tests.
    SchedulerFrameHooks().SelectedRows = nullptr;
    EXPECT_EQ(CurrentScheduleFile(), "keep.sdl");
    TIniFile ini(file);
    // Sections are numbered by their place in the selection. The empty row uses up number 1
    // without being written, so the third row becomes event2.
    EXPECT_EQ(ini.Sections(), QStringList({"event0", "event2"}));
}

TEST_F(ScheduleFileTest, SaveKilledHalfwayLeavesTheOldFile)
{
    AddFourEvents();
    const QString file = Path("k.sdl");
    ASSERT_TRUE(SaveScheduleFile(file, {}));
    const QByteArray old = ReadBytes(file);
    // The many long events make each save take longer, so that the kill is likely to land in the
    // middle of one.
    for (int i = 0; i < 3000; ++i) {
        auto e = std::make_unique<TSchedule>();
        e->FileName = QString(200, QChar('x' + i % 2));
        ScheduleList().Add(std::move(e));
    }
    for (int round = 0; round < 5; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child has its own copy of the list and does nothing but save. It must never leave
        // the loop, or it would go on running the tests as a second process.
        if (pid == 0) {
            for (;;)
                SaveScheduleFile(file, {});
        }
        // The wait grows from 20 to 80 milliseconds over the five rounds, so the kill hits
        // different moments of a save.
        usleep(20000 + round * 15000);
        kill(pid, SIGKILL);
        int st = 0;
        // Waits until the child is really gone, so the file can no longer change while it is read.
        waitpid(pid, &st, 0);
        const QByteArray now = ReadBytes(file);
        // Either the old file or a complete new one, never a part.
        TIniFile ini;
        ASSERT_TRUE(now == old || now.endsWith("\r\n")) << round;
        ASSERT_TRUE(ini.Load(file));
        const int n = ini.Sections().size();
        // Four sections mean the first file and 3004 a complete new one. Any other number would be
        // a file cut off at a line end, which the check for the final line break cannot notice.
        EXPECT_TRUE(n == 4 || n == 3004) << n;
    }
}

TEST_F(ScheduleFileTest, DamagedFileIsReportedBackupRestoredAndNotOverwritten)
{
    AddFourEvents();
    const QString file = Path("d.sdl");
    ASSERT_TRUE(SaveScheduleFile(file, {}));
    // The file now holds three events and the backup four, so a count of four after the failed
    // load proves that the events came from the backup.
    ScheduleList().Delete(3);
    ASSERT_TRUE(SaveScheduleFile(file, {})); // the four-event file becomes ".bak"
    // The bytes are not valid UTF-8: C3 must be followed by a continuation byte, which 28 is not,
    // and FF does not occur in UTF-8 at all.
    const QByteArray damaged = QByteArray("\xEF\xBB\xBF[event0]\r\nFileName=\xC3\x28\xFF\r\n");
    WriteBytes(file, damaged);
    ClearAllEvents(false);
    EXPECT_FALSE(LoadScheduleFile(file, false));
    // The first message gives the failure, the second names the backup.
    ASSERT_GE(Messages.size(), 2);
    EXPECT_TRUE(Messages[0].startsWith("Error!: Unable to load scheduled events! (")) << Messages[0].toStdString();
    EXPECT_TRUE(Messages[1].contains(".bak"));
    EXPECT_EQ(ScheduleList().Count(), 4);
    // The list now holds the backup's events, and an automatic save would put them over a file the
    // user may still want to repair.
    EXPECT_FALSE(AutoSaveScheduleFile(file));
    EXPECT_EQ(ReadBytes(file), damaged);
    // The user's own save goes through, and the damaged file does not become the backup.
    const QByteArray bak = ReadBytes(file + ".bak");
    EXPECT_TRUE(SaveScheduleFile(file, {}));
    EXPECT_EQ(ReadBytes(file + ".bak"), bak);
    // The user's save has replaced the damaged file, so automatic saves are allowed again.
    EXPECT_TRUE(AutoSaveScheduleFile(file));
}

// Files that are no event list: each is reported with its name and why, the backup's events
// are loaded, and neither the file nor its backup is saved over by the automatic saves.
TEST_F(ScheduleFileTest, DamagedFilesAreReportedAndNeverSavedOver)
{
    const QByteArray random = vctest::pseudoRandomBytes(4096, 12345);
    // The zero byte is joined on separately because a plain literal would be cut off at it; 20 is
    // the length of the text before it. The last case exceeds 64 MB by its section header, key and
    // line end.
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        const char *Why;
    } cases[] = {
        {"random bytes", random, "The file is not an events file"},
        {"text without a section", "just a note\r\nFileName=x\r\n", "The file is not an events file"},
        {"a zero byte", QByteArray("[event0]\r\nFileName=a", 20) + QByteArray(1, '\0') + "b\r\n",
         "The file is not an events file"},
        {"over 64 MB", "[event0]\r\nTaskName=" + QByteArray(64 * 1024 * 1024, 'x') + "\r\n", "larger than"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        ClearAllEvents(false);
        AddFourEvents();
        const QString file = Path("damaged.sdl");
        // Both files go, so a backup from the case before cannot take part in this one.
        QFile::remove(file);
        QFile::remove(file + ".bak");
        ASSERT_TRUE(SaveScheduleFile(file, {}));
        // The first save has no earlier file to back up, so it takes a second one to create the
        // backup.
        ASSERT_TRUE(SaveScheduleFile(file, {})); // the backup holds the four events
        const QByteArray bak = ReadBytes(file + ".bak");
        WriteBytes(file, c.Bytes);
        ClearAllEvents(false);
        EXPECT_FALSE(LoadScheduleFile(file, false));
        ASSERT_EQ(Messages.size(), 2);
        // The message must give the full path followed by the reason, so the user can tell which
        // file is meant.
        EXPECT_TRUE(Messages[0].startsWith("Error!: Unable to load scheduled events! (" + file + ": "))
            << Messages[0].toStdString();
        EXPECT_TRUE(Messages[0].contains(QLatin1String(c.Why))) << Messages[0].toStdString();
        EXPECT_TRUE(Messages[1].contains(file + ".bak")) << Messages[1].toStdString();
        EXPECT_EQ(ScheduleList().Count(), 4);
        // The exit, the timer and the remote save all go through the automatic save.
        EXPECT_FALSE(AutoSaveScheduleFile(file));
        // Asked a second time because one refusal must not lift the block.
        EXPECT_FALSE(AutoSaveScheduleFile(file));
        EXPECT_EQ(ReadBytes(file), c.Bytes);
        EXPECT_EQ(ReadBytes(file + ".bak"), bak);
    }
    // An empty list as saved is no damage.
    ClearAllEvents(false);
    const QString empty = Path("empty.sdl");
    // A saved list without events must still be recognised as an events file, unlike the text
    // without a section above.
    ASSERT_TRUE(SaveScheduleFile(empty, {}));
    Messages.clear();
    EXPECT_TRUE(LoadScheduleFile(empty, false));
    EXPECT_TRUE(Messages.isEmpty());
}

// A missing file counts as success. Although the call asks to replace the list, the events and the
// current file name stay, so nothing may be cleared before the file is known to exist.
TEST_F(ScheduleFileTest, MissingFileChangesNothing)
{
    AddFourEvents();
    SetCurrentScheduleFile("x.sdl");
    EXPECT_TRUE(LoadScheduleFile(Path("none.sdl"), false));
    EXPECT_EQ(ScheduleList().Count(), 4);
    EXPECT_EQ(CurrentScheduleFile(), "x.sdl");
}

// The event already in the list keeps its id and the one being added gets a new one, so references
// to the earlier event stay valid.
TEST(ScheduleListIds, AddingNeverLeavesTwoEqualIds)
{
    TScheduleList l;
    auto a = std::make_unique<TSchedule>();
    auto b = std::make_unique<TSchedule>();
    b->Id = a->Id;
    const QString id = a->Id;
    l.Add(std::move(a));
    // Ownership passes to the list, so the event is reached through the returned pointer from here
    // on.
    TSchedule *pb = l.Add(std::move(b));
    EXPECT_EQ(l[0]->Id, id);
    EXPECT_NE(pb->Id, id);
    // False means that the id is already taken in this list.
    EXPECT_FALSE(l.CheckUniqueId(id));
}

// The lines of an action are joined with " / ", whether they end in CR LF or in LF alone. With the
// second argument true a path is cut to its file name, and a task name is shown in place of the
// action.
TEST(ScheduleListNames, DisplayNames)
{
    TSchedule e;
    e.FileName = "/music/a.mp3\r\nnext 0\nx";
    EXPECT_EQ(GetEventDisplayName(e, false), "/music/a.mp3 / next 0 / x");
    e.FileName = "/music/a.mp3";
    EXPECT_EQ(GetEventDisplayName(e, true), "a.mp3");
    e.TaskName = "News";
    EXPECT_EQ(GetEventDisplayName(e, true), "News");
}

TEST(ScheduleRunningEvents, IdsCountUpAndEndWithTheList)
{
    const int a = AddRunningEvent("one");
    const int b = AddRunningEvent("two");
    // Only the step between the two ids is checked, because the counter is global and may have
    // been used before.
    EXPECT_EQ(b, a + 1);
    RemoveRunningEvent(a);
    // An id that is not in the list is ignored and must not remove anything else.
    RemoveRunningEvent(12345);
    ASSERT_EQ(GetRunningEvents().size(), 1);
    EXPECT_EQ(GetRunningEvents()[0].Action, "two");
    // The running events are global, so the remaining one is taken out for later tests.
    RemoveRunningEvent(b);
}
