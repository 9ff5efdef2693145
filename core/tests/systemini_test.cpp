// The system settings file: device slots and their padding, priority, the language folder,
// the protected database password, files of other versions, the save message, and the
// process priority as nice values.
#include "core/datafolder.h"
#include "core/secrets.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Each test gets its own program and data folders below a temporary directory. The environment
// variable, data folder, key file, application tag and message box presenter are process-wide, so
// TearDown has to set each of them again for the tests that follow.
class SystemIniFile : public ::testing::Test
{
protected:
    QTemporaryDir Tmp;
    QString P; // program folder
    QString D; // data folder
    QByteArray OldXdg;
    // One entry for each message box, as "caption|flags|text"; tests that expect silence check
    // that it is empty.
    QStringList Told;
    vc::TMessageBoxPresenter OldPresenter;

    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        P = Tmp.filePath(QStringLiteral("prog")) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(P));
        ASSERT_TRUE(vctest::writeFile(P + QStringLiteral("uid.ini"), "[Settings]\r\nUID=3\r\n"));
        OldXdg = qgetenv("XDG_DATA_HOME");
        // Must come before SetupDataFolder, which takes the data folder from this variable. The
        // check on D below ends the test if the folder still lies outside the temporary directory,
        // before a system.ini is written there.
        qputenv("XDG_DATA_HOME", QFile::encodeName(Tmp.filePath(QStringLiteral("xdg"))));
        vc::SetupDataFolder(P, {});
        D = UsrDir();
        ASSERT_TRUE(D.startsWith(Tmp.path()));
        vc::SetSecretKeyFile(QString());
        vc::SetApplicationTag(0);
        // Answers at once with OK, so no test waits for a user. The lambda holds a pointer to this
        // fixture.
        OldPresenter = vc::SetMessageBoxPresenter([this](const QString &t, const QString &c, int f) {
            Told << QStringLiteral("%1|%2|%3").arg(c).arg(f).arg(t);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The presenter in place points to this fixture, so it must be replaced before the fixture
        // is destroyed.
        vc::SetMessageBoxPresenter(OldPresenter);
        vc::SetApplicationTag(0);
        qputenv("XDG_DATA_HOME", OldXdg);
        QFile::remove(P + QStringLiteral("uid.ini"));
        vc::SetupDataFolder(P, {});
        vc::SetSecretKeyFile(QString());
    }
    QString File() const { return D + QStringLiteral("system.ini"); }
    QByteArray Text() const { return vctest::readFile(File()); }
    // Replaces the whole file. The body must end each of its lines with "\r\n" itself, or the
    // closing "end" would join the last one. A failed ASSERT here leaves only this helper, and the
    // calling test goes on.
    void Write(const QByteArray &ABody)
    {
        ASSERT_TRUE(vctest::writeFile(File(), "object TSystemIni\r\n" + ABody + "end\r\n"));
    }
};

// A device list in the file: n output items with ids "o<i>", or input items.
QByteArray Items(const char *AKey, int ACount)
{
    QByteArray b = QByteArray("  ") + AKey + " = <";
    if (ACount == 0)
        return b + ">\r\n";
    // Ids run from 'dev0'. The closing bracket follows the last item directly, so the list
    // finishes with "    end>". BufSize is left out on purpose of the padding test, which expects
    // the item's own default for it.
    for (int i = 0; i < ACount; ++i)
        b += "\r\n    item\r\n      Method = 0\r\n      DeviceID = 'dev" + QByteArray::number(i) + "'\r\n    end";
    return b + ">\r\n";
}

// No Read() happens here, so five outputs and four inputs are what the constructor alone makes.
// Read() later brings the outputs to seven.
TEST_F(SystemIniFile, ConstructorSlotsAndInputs)
{
    TSystemIni s;
    ASSERT_EQ(s.OutputDevice->Count(), 5);
    const TOutputDevice *o = s.OutputDevice->Items(0);
    EXPECT_EQ(o->Method, 1);
    EXPECT_TRUE(o->IsDefault());
    EXPECT_EQ(o->SampleFreq, 48000);
    EXPECT_EQ(o->BufSize, 75);
    EXPECT_EQ(o->DevType, TOutputDevType::odMixer);
    EXPECT_EQ(s.OutputDevice->Items(1)->Method, -1);
    EXPECT_TRUE(s.OutputDevice->Items(1)->IsNoSound());
    o = s.OutputDevice->Items(2);
    EXPECT_EQ(o->DevType, TOutputDevType::odRegular);
    EXPECT_TRUE(o->IsDefault());
    EXPECT_EQ(o->Method, 1);
    EXPECT_EQ(o->BufSize, 75);
    // These two share the ":decode" id with the slots that padding adds, but their type is
    // odNotUsed where padding gives odRegular.
    for (int i : {3, 4}) {
        o = s.OutputDevice->Items(i);
        EXPECT_EQ(o->Method, 1);
        EXPECT_EQ(o->DeviceID, QStringLiteral(":decode"));
        EXPECT_EQ(o->BufSize, 75);
        EXPECT_EQ(o->DevType, TOutputDevType::odNotUsed);
        EXPECT_EQ(o->SampleFreq, 48000);
    }
    ASSERT_EQ(s.Inputs->Count(), 4);
    EXPECT_EQ(s.Inputs->Items(0)->Method, -2);
    EXPECT_TRUE(s.Inputs->Items(0)->KeepAlive);
    EXPECT_FALSE(s.Inputs->Items(0)->Stereo);
    // Stereo is on for these, while the inputs that padding adds have it off; the padding test
    // relies on the same difference.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(s.Inputs->Items(i)->Method, -1);
        EXPECT_TRUE(s.Inputs->Items(i)->Stereo);
        EXPECT_FALSE(s.Inputs->Items(i)->KeepAlive);
    }
    EXPECT_EQ(s.GetPriority(), 2);
    EXPECT_TRUE(s.FirstRun);
    EXPECT_EQ(s.AdditionalInfoStorage, TAddInfoStorageType::aiSQLite);
    // No program-files folder on this system: no plug-in folder is added.
    EXPECT_TRUE(s.VSTFolder.isEmpty());
}

// The test writes no system.ini first. Read() still counts as successful and still pads the lists,
// so the saved text shows the padded state and not the bare constructor's.
TEST_F(SystemIniFile, FreshFileAsWritten)
{
    TSystemIni s;
    s.Read();
    EXPECT_TRUE(s.ReadSuccessful);
    EXPECT_EQ(s.OutputDevice->Count(), 7);
    ASSERT_TRUE(s.Save());
    EXPECT_TRUE(Told.isEmpty());
    const QByteArray t = Text();
    // Even the first save leaves a backup, and it equals the new file.
    EXPECT_EQ(vctest::readFile(File() + QStringLiteral(".bak")), t);
    // Our keys follow the base's.
    EXPECT_LT(t.indexOf("  BroadcastProxy"), t.indexOf("  Priority = 2\r\n"));
    // Adjacent literals join into one text up to the next comma. Each text must appear as one
    // unbroken run, so those that span several keys check the order of the keys as well as their
    // values.
    for (const char *line :
         {"  Priority = 2\r\n  Lg = False\r\n  LangDir = 'En'\r\n  RequireLogin = False\r\n",
          "  FirstRun = True\r\n  ScreenReaderMode = False\r\n", "  MixerFreq = 48000\r\n",
          "  InputAsioBufSize = 0\r\n", "  MicMusicVol = -15\r\n", "  MicSidechainThreshold = -10.000000000000000000\r\n",
          "  StreamUserAgent = 'Vellacast'\r\n  AdditionalInfoStorage = aiSQLite\r\n  MySqlDatabase = 'vellacast'\r\n",
          "  MultipleArtistSeparator = ', '\r\n", "  AnsiCodePage = 0\r\n", "  NormalizePreventClipping = False\r\nend\r\n",
          // slot 0, then slot 5 as the padding made it; declared defaults are not written
          "  OutputDevice = <\r\n    item\r\n      DevType = odMixer\r\n      Method = 1\r\n"
          "      DeviceID = ':default'\r\n      SampleFreq = 48000\r\n      BufSize = 75\r\n    end\r\n",
          "    item\r\n      DevType = odRegular\r\n      Method = 1\r\n      DeviceID = ':decode'\r\n"
          "      SampleFreq = 48000\r\n      BufSize = 75\r\n    end\r\n",
          "  Inputs = <\r\n    item\r\n      DevType = odMixer\r\n      Method = -2\r\n      MixerSrc = 0\r\n"
          "      Stereo = False\r\n      KeepAlive = True\r\n    end\r\n"})
        EXPECT_TRUE(t.contains(line)) << line;
    // The names are searched for in the whole file, so an item's key counts too, and so would a
    // longer key that contains one of them.
    for (const char *absent : {"MySqlPass", "MySqlHost", "MicBedFN", "Settings =", "Chan1", "EventDriven", "Speakers",
                               "Exclusive"})
        EXPECT_FALSE(t.contains(absent)) << absent;
}

TEST_F(SystemIniFile, DeviceListsArePaddedAfterReading)
{
    struct Case
    {
        int Outputs; // -1: key absent
        int Inputs;
        int ExpectOutputs;
        int ExpectInputs;
    };
    const Case cases[] = {
        {2, 1, 7, 4},   // two outputs gain five ":decode" slots
        {10, 6, 10, 6}, // longer lists are kept
        {7, 4, 7, 4},
        {0, 0, 7, 4},   // "<>" keeps the constructor's lists, then the padding
        {-1, -1, 7, 4}, // no key: the same
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Outputs << " outputs, " << c.Inputs << " inputs");
        QByteArray body;
        if (c.Outputs >= 0)
            body += Items("OutputDevice", c.Outputs);
        if (c.Inputs >= 0)
            body += Items("Inputs", c.Inputs);
        // Overwrites the file of the case before, so the cases do not depend on each other.
        Write(body);
        TSystemIni s;
        s.Read();
        EXPECT_TRUE(s.ReadSuccessful);
        ASSERT_EQ(s.OutputDevice->Count(), c.ExpectOutputs);
        ASSERT_EQ(s.Inputs->Count(), c.ExpectInputs);
        // First index that padding may have filled. With two outputs in the file it is 2, and
        // slots 2 to 6 are padded; with none it is 5, after the constructor's own, and slots 5 and
        // 6 are padded.
        const int keptOutputs = c.Outputs > 0 ? c.Outputs : 5;
        for (int i = 0; i < c.ExpectOutputs; ++i) {
            const TOutputDevice *o = s.OutputDevice->Items(i);
            // When the file gives no outputs, slots 0 to 4 match neither branch: they are the
            // constructor's and have a test of their own.
            if (c.Outputs > 0 && i < c.Outputs) {
                EXPECT_EQ(o->DeviceID, QStringLiteral("dev%1").arg(i));
                EXPECT_EQ(o->BufSize, 500); // item default: the file did not say
            } else if (i >= keptOutputs) {
                EXPECT_EQ(o->Method, 1) << i;
                EXPECT_EQ(o->DeviceID, QStringLiteral(":decode")) << i;
                EXPECT_EQ(o->BufSize, 75) << i;
                EXPECT_EQ(o->DevType, TOutputDevType::odRegular) << i;
            }
        }
        // The loop has work only in the first case, where one input came from the file and 1 to 3
        // were padded. Elsewhere the start is already 4 or more.
        const int keptInputs = c.Inputs > 0 ? c.Inputs : 4;
        for (int i = keptInputs; i < c.ExpectInputs; ++i) {
            EXPECT_EQ(s.Inputs->Items(i)->Method, -1);
            EXPECT_FALSE(s.Inputs->Items(i)->Stereo);
        }
    }
    EXPECT_TRUE(Told.isEmpty());
}

TEST_F(SystemIniFile, PriorityReadsAndWritesThroughGetPriority)
{
    // Value in the file, then the value expected back: 3 and 7 come down to 2, while -1 passes
    // unchanged.
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {7, 2}, {-1, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0]);
        Write("  Priority = " + QByteArray::number(c[0]) + "\r\n");
        TSystemIni s;
        s.Read();
        EXPECT_EQ(s.GetPriority(), c[1]);
        ASSERT_TRUE(s.Save());
        // The limited value is what gets saved: a file that said 7 says 2 afterwards.
        EXPECT_TRUE(Text().contains("  Priority = " + QByteArray::number(c[1]) + "\r\n"));
    }
}

TEST_F(SystemIniFile, LanguageFolderIsChosenOnceAndStored)
{
    struct Case
    {
        const char *Name;
        const char *SetupIni; // nullptr: no file
        const char *Folder;   // made under P + "Lang/"; nullptr: none
        const char *Expected;
    };
    // A language is taken only if its folder exists under Lang; everything else ends at "En". The
    // third case also shows that the case of the letters and the blanks around "=" do not matter.
    const Case cases[] = {
        {"no setup.ini, no folder", nullptr, nullptr, "En"},
        {"setup.ini names a language without a folder", "[Setup]\r\nLanguage=De\r\n", nullptr, "En"},
        {"setup.ini names a language with a folder", "[setup]\r\nlanguage = De\r\n", "De", "De"},
        {"another section", "[Other]\r\nLanguage=De\r\n", "De", "En"},
        {"no key", "[Setup]\r\nX=1\r\n", "De", "En"},
        {"a path instead of a name", "[Setup]\r\nLanguage=../De\r\n", "De", "En"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A folder or setup.ini left by one case could otherwise decide the next.
        QDir(P + QStringLiteral("Lang")).removeRecursively();
        QFile::remove(P + QStringLiteral("setup.ini"));
        if (c.SetupIni) {
            ASSERT_TRUE(vctest::writeFile(P + QStringLiteral("setup.ini"), c.SetupIni));
        }
        if (c.Folder) {
            ASSERT_TRUE(QDir().mkpath(P + QStringLiteral("Lang/") + QLatin1String(c.Folder)));
        }
        // A new object for each case, because an object keeps its first choice.
        TSystemIni s;
        EXPECT_EQ(s.GetLangDir(), QLatin1String(c.Expected));
    }

    // Once chosen it stays, and the file keeps it.
    QFile::remove(P + QStringLiteral("setup.ini"));
    TSystemIni s;
    EXPECT_EQ(s.GetLangDir(), QStringLiteral("En"));
    // Lang/De still exists from the last case above, so a new object would now choose "De". This
    // one answers "En" because it has already chosen.
    ASSERT_TRUE(vctest::writeFile(P + QStringLiteral("setup.ini"), "[Setup]\r\nLanguage=De\r\n"));
    EXPECT_EQ(s.GetLangDir(), QStringLiteral("En"));
    ASSERT_TRUE(s.Save());
    TSystemIni back;
    // With setup.ini naming De and its folder present, "En" can only have come from the saved
    // file.
    back.Read();
    EXPECT_EQ(back.GetLangDir(), QStringLiteral("En"));
    // A stored choice is taken as it is.
    Write("  LangDir = 'Fr'\r\n");
    TSystemIni fr;
    fr.Read();
    // No folder Lang/Fr was made: the folder check applies to the choice from setup.ini, not to a
    // stored value.
    EXPECT_EQ(fr.GetLangDir(), QStringLiteral("Fr"));
}

TEST_F(SystemIniFile, DatabasePasswordIsProtectedAndClearOnesAreResaved)
{
    TSystemIni s;
    s.MySqlHost = QStringLiteral("db.local");
    s.MySqlUser = QStringLiteral("radio");
    s.MySqlPass = QStringLiteral("db-Pa55word");
    ASSERT_TRUE(s.Save());
    EXPECT_FALSE(Text().contains("Pa55"));
    // The save writes the backup too, so the clear text must be missing from both files.
    EXPECT_FALSE(vctest::readFile(File() + QStringLiteral(".bak")).contains("Pa55"));
    // The marker at the front tells a protected value from a clear one, as the second half of this
    // test needs.
    EXPECT_TRUE(Text().contains("  MySqlPass = '{vcsec1}"));
    TSystemIni back;
    back.Read();
    EXPECT_EQ(back.MySqlPass, QStringLiteral("db-Pa55word"));
    EXPECT_EQ(back.MySqlUser, QStringLiteral("radio"));

    Write("  MySqlPass = 'clear-old'\r\n");
    TSystemIni old;
    old.Read();
    EXPECT_EQ(old.MySqlPass, QStringLiteral("clear-old"));
    // No Save() was called: Read() itself replaced the clear password in the file. The next object
    // then reads the protected form and must get the same password.
    EXPECT_FALSE(Text().contains("clear-old"));
    TSystemIni again;
    again.Read();
    EXPECT_EQ(again.MySqlPass, QStringLiteral("clear-old"));
}

TEST_F(SystemIniFile, OlderFileWithUnknownKeysAndScreenReaderMode)
{
    // Unknown keys stand both at the top level and inside an item, each with known keys after
    // them. Priority and Chan2 arriving correctly shows that reading goes on behind an unknown
    // key.
    Write("  AllowWinampPlugins = True\r\n  SomeRetiredOption = 'x'\r\n  Priority = 1\r\n"
          "  OutputDevice = <\r\n    item\r\n      Method = 2\r\n      DeviceID = 'jack:system'\r\n"
          "      LegacyField = 3\r\n      Chan1 = 2\r\n      Chan2 = 3\r\n    end>\r\n"
          "  AdditionalInfoStorage = aiMySQL\r\n  ScreenReaderMode = True\r\n  AnsiCodePage = 1251\r\n");
    // Shows the bit is clear beforehand, so that finding it set below can only be due to Read().
    EXPECT_EQ(vc::ApplicationTag() & vc::AppTagScreenReader, 0);
    TSystemIni s;
    s.Read();
    EXPECT_TRUE(s.ReadSuccessful);
    EXPECT_TRUE(s.AllowWinampPlugins);
    EXPECT_EQ(s.GetPriority(), 1);
    // One output from the file and six from padding.
    ASSERT_EQ(s.OutputDevice->Count(), 7);
    EXPECT_EQ(s.OutputDevice->Items(0)->Method, 2);
    EXPECT_EQ(s.OutputDevice->Items(0)->Chan2, 3);
    EXPECT_EQ(s.AdditionalInfoStorage, TAddInfoStorageType::aiMySQL);
    EXPECT_EQ(s.AnsiCodePage, 1251u);
    EXPECT_EQ(vc::ApplicationTag() & vc::AppTagScreenReader, vc::AppTagScreenReader);
    EXPECT_TRUE(Told.isEmpty());
}

TEST_F(SystemIniFile, UnreadableFileAndSaveMessages)
{
    // The "end" that Write adds closes the item, so the text stops inside the list, without its
    // ">".
    Write("  Priority = 1\r\n  OutputDevice = <\r\n    item\r\n");
    const QByteArray damaged = Text();
    TSystemIni s;
    s.Read();
    EXPECT_FALSE(s.ReadSuccessful);
    EXPECT_EQ(s.ReadErrorLogText(),
              QStringLiteral("Unable to load system settings: %1. Please restart Vellacast.").arg(s.ReadErrorText));
    // The defaults, padded, are in use.
    EXPECT_EQ(s.OutputDevice->Count(), 7);
    // The file gives Priority = 1 before the damaged part, yet the default 2 is in use: a failed
    // read keeps none of the values it had already passed.
    EXPECT_EQ(s.GetPriority(), 2);
    ASSERT_EQ(Told.size(), 1); // the store told the user
    Told.clear();
    // After a failed read Save() refuses and reports it, so defaults do not replace a file whose
    // content may still be recovered. The last check compares the file byte for byte.
    EXPECT_FALSE(s.Save());
    ASSERT_EQ(Told.size(), 1);
    // 16 is the flag value of MB_ICONERROR.
    EXPECT_TRUE(Told[0].startsWith(QStringLiteral("Error|16|Error saving file (system.ini): ")));
    EXPECT_EQ(Text(), damaged);
}

// ---- process priority ------------------------------------------------------------------------

TEST(ProcessPriority, NiceValues)
{
    // Priority, then nice value. A higher priority means a lower nice value, and 3 is treated like
    // 2.
    const int cases[][2] = {{0, 19}, {1, 0}, {2, -10}, {3, -10}};
    for (const auto &c : cases)
        EXPECT_EQ(vc::NiceValueOfPriority(c[0]), c[1]) << c[0];
    // "Leave it as it is".
    QString error;
    EXPECT_TRUE(vc::ApplyProcessPriority(-1, &error));
    EXPECT_TRUE(error.isEmpty());
}

// On Linux a thread id passed with PRIO_PROCESS gives the nice value of that one thread, and 0
// means the calling thread. The result -1 can be a real value or an error, which is why errno is
// cleared first. The callers compare only with 19 and 0, so an error cannot pass for a match.
int NiceOfThread(pid_t ATid)
{
    errno = 0;
    return ::getpriority(PRIO_PROCESS, id_t(ATid));
}

// Runs in a child process of its own: a lowered priority cannot always be raised again.
void IdleReachesEveryThreadThenNormal()
{
    // 0 means that the thread has not reported yet; no thread has that id.
    std::atomic<pid_t> otherTid{0};
    std::atomic<bool> stop{false};
    std::thread other([&] {
        otherTid = pid_t(::syscall(SYS_gettid));
        while (!stop)
            std::this_thread::yield();
    });
    while (!otherTid)
        std::this_thread::yield();
    QString error;
    bool ok = vc::ApplyProcessPriority(0, &error);
    // Taken while the second thread still spins, since its id is of no use once it has ended. The
    // nice value is per thread on Linux, so the calling thread alone would not show that the
    // others were reached.
    const bool allIdle = NiceOfThread(pid_t(::syscall(SYS_gettid))) == 19 && NiceOfThread(otherTid) == 19;
    // Back to normal needs the right to raise the priority.
    struct rlimit rl;
    ::getrlimit(RLIMIT_NICE, &rl);
    // The limit allows nice values down to 20 - rlim_cur, so a limit of 20 is just enough to
    // return to nice 0. Root is not bound by it.
    const bool mayRaise = ::geteuid() == 0 || rl.rlim_cur >= rlim_t(20);
    QString error2;
    const bool back = vc::ApplyProcessPriority(1, &error2);
    stop = true;
    other.join();
    // Both outcomes are valid, depending on the rights of the user who runs the test: either nice
    // 0 is reached, or the call fails with a message that names the value.
    const bool backAsExpected = mayRaise ? (back && NiceOfThread(0) == 0)
                                         : (!back && error2.startsWith(QStringLiteral("Cannot set the process "
                                                                                      "priority (nice 0): ")));
    // Ends the child at once, without exit handlers or static destructors of the test program. The
    // parent sees only this code, so all the results are folded into 0 or 1.
    std::_Exit(ok && error.isEmpty() && allIdle && backAsExpected ? 0 : 1);
}

TEST(ProcessPriorityDeathTest, IdleReachesEveryThread)
{
    // In this style the child starts the test program anew instead of going on from a bare fork,
    // which matters because the child creates a thread. The parent's own priority stays as it was.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(IdleReachesEveryThreadThenNormal(), testing::ExitedWithCode(0), "");
}

} // namespace
