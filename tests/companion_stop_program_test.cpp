// Each companion program started as a station starts it, offscreen on a data folder of its
// own, and stopped by SIGTERM once its window is up: it ends as its own exit does, with its
// exit code, no crash, and its settings files readable by another program (configparser for
// the INI ones) with the values they held before and what its window's close writes.
#include "fadecraft/fc_exchange.h"
#include "platform/winapi/ipc_common.h"
#include "platform/winapi/ipc_window.h"
#include "testsupport/processwait.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The macros have to expand to string literals, since each is joined to the text beside it at
// compile time. The closing slash lets a program's name be appended directly.
const QString GBin = QStringLiteral(VC_BIN_DIR "/");
const QString GReader = QStringLiteral(VC_SOURCE_DIR "/tests/settings_read.py");

// A settings file as settings_read.py reads it: "key" -> value; the reader's error in AError.
QHash<QString, QString> ReadSettings(const QString &AFile, QString &AError)
{
    QByteArray out;
    QProcess p;
    p.start(QStringLiteral("python3"), {GReader, AFile});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        AError = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QHash<QString, QString> values;
    // A line counts only with a tab after at least one character, so blank lines are skipped.
    // "Other.X", a tab and "5" give tab = 7, key "Other.X" and value "5". Only the first tab
    // divides, so later ones stay in the value, and a repeated key keeps its last value.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const qsizetype tab = line.indexOf('\t');
        if (tab > 0)
            values.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
    }
    return values;
}

// One expectation about a settings file after the program has ended. File is relative to the run's
// data folder, and Key is spelled as the reader prints it, such as "Other.X" for X in the section
// [Other].
struct TSetting
{
    const char *File;
    const char *Key;
    const char *Value; // null: the close writes it, whatever its value
};

struct TCase
{
    const char *Program;
    QStringList Args;
    const char *Endpoint; // the class of the window's endpoint; null for a program without one
    int Exit;
    // File names and contents written into the data folder before the start.
    QList<QPair<QString, QByteArray>> Seed;
    QList<TSetting> After;
};

class CompanionStop : public ::testing::Test
{
protected:
    QTemporaryDir Runtime, Media;
    // The values SetEnv replaced, which TearDown puts back.
    QHash<QByteArray, QByteArray> OldEnv;
    HWND Player = 0;

    void SetUp() override
    {
        ASSERT_TRUE(Runtime.isValid() && Media.isValid());
        // Access for the owner alone (0700), which the XDG rules ask of a runtime folder.
        QFile::setPermissions(Runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The endpoints of the programs and of this test in one private folder.
        SetEnv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path()));
        // This has to follow the change of XDG_RUNTIME_DIR; TearDown keeps the same order when it
        // restores the old value.
        vc::ipc::ResetEndpointFolder();
        // The transition editor's player: it tells it the preview's state as it closes.
        AllowMessageBetweenPrograms(vc::fadecraft::WM_PREVIEW_STATE);
        Player = AllocateHWnd([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; }, QStringLiteral("TForm1"));
        for (const char *tone : {"a.wav:330", "b.wav:440"}) {
            // "a.wav:330" gives the file name t[0] = "a.wav" and the sine's frequency t[1] =
            // "330".
            const QStringList t = QString::fromLatin1(tone).split(u':');
            ASSERT_EQ(vctest::runProgram(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "2", Media.filePath(t[0]), "synth",
                                                                  "10", "sine", t[1]}),
                      0)
                << "sox is missing (scripts/install-deps)";
        }
    }
    void TearDown() override
    {
        // The window goes while the private runtime folder is still the one in force, before the
        // environment is restored.
        DeallocateHWnd(Player);
        for (auto it = OldEnv.begin(); it != OldEnv.end(); ++it)
            qputenv(it.key().constData(), it.value());
        vc::ipc::ResetEndpointFolder();
    }
    void SetEnv(const char *AName, const QByteArray &AValue)
    {
        // Call this once per name in a test: a second call would record the first call's value as
        // the old one.
        OldEnv.insert(AName, qgetenv(AName));
        qputenv(AName, AValue);
    }
    bool HasEndpoint(const char *AClass, qint64 APid) const
    {
        // The class alone is not enough, as the process id ties the window to the program just
        // started.
        for (HWND w : EnumWindows())
            if (GetClassName(w) == QLatin1String(AClass) && GetWindowProcessId(w) == APid)
                return true;
        return false;
    }
};

TEST_F(CompanionStop, EachProgramEndsOnSigtermAsItsExitDoes)
{
    const QString a = Media.filePath(QStringLiteral("a.wav")), b = Media.filePath(QStringLiteral("b.wav"));
    // A section that belongs to none of the programs. Where it is seeded, Other.X must still be 5
    // afterwards, so a program that rewrote windowpos.ini with only its own keys would fail.
    const QByteArray otherWindow = "[Other]\r\nX=5\r\n";
    const TCase cases[] = {
        {"Listsmith", {}, "TListsmithFrm", 0,
         {{"ListsmithPro.ini", "object TComGenSettings\r\n  MultiGenFile = 'week_%nn'\r\nend\r\n"}},
         {{"ListsmithPro.ini", "MultiGenFile", "week_%nn"}, {"ListsmithPro.ini", "State", nullptr}}},
        {"Trackvault", {}, "TLibraryFrm", 0,
         {{"base.ini", "object TBaseIni\r\n  ListViewFont.Name = 'DejaVu Sans'\r\nend\r\n"}, {"windowpos.ini", otherWindow}},
         {{"base.ini", "ListViewFont.Name", "DejaVu Sans"},
          {"base.ini", "ListColumns", nullptr},
          {"windowpos.ini", "Other.X", "5"},
          {"windowpos.ini", "Trackvault.W", nullptr}}},
        {"Spotwright", {}, "TAdsMainFrm", 0,
         {{"spotwright.ini", "object TSpotwrightIni\r\n  InstanceName = 'Studio B'\r\nend\r\n"}},
         {{"spotwright.ini", "InstanceName", "Studio B"}, {"spotwright.ini", "State", nullptr}}},
        {"Logvista", {"-profile=" + Media.filePath(QStringLiteral("missing.prf"))}, nullptr, 0,
         {{"reports.ini", "object TReportsIni\r\n  ReportType = 1\r\nend\r\n"}},
         {{"reports.ini", "ReportType", "1"}, {"reports.ini", "Style", nullptr}}},
        {"Fadecraft",
         {"-fn0=" + a, "-fn1=" + b, "-handle=" + QString::number(quint64(Player)), "-mx0=5000", "-ci1=500",
          "-co0=10000", "-co1=10000"},
         "TForm4", 0,
         {{"Fadecraft.ini", "object TFadecraftIni\r\n  ZoomValue = 7\r\nend\r\n"}, {"windowpos.ini", otherWindow}},
         {{"Fadecraft.ini", "ZoomValue", "7"}, {"windowpos.ini", "Other.X", "5"}, {"windowpos.ini", "Cfade.Main.W", nullptr}}},
        {"Cuebench", {a}, "TForm2", 0,
         {{"cuebench.ini", "object TCuebenchIni\r\n  TTVolume = 42\r\nend\r\n"}, {"windowpos.ini", otherWindow}},
         {{"cuebench.ini", "TTVolume", "42"}, {"windowpos.ini", "Other.X", "5"}, {"windowpos.ini", "Cuebench.W", nullptr}}},
        {"Voxtaker", {QStringLiteral("4711")}, "TForm6", 0, {}, {}},
    };
    // A failed ASSERT leaves only this lambda, so the remaining programs still run. As p is
    // declared after home, it is destroyed first: a process still running is killed before its
    // folder is removed.
    const auto run = [&](const TCase &c) {
        QTemporaryDir home;
        // This path must lie under the XDG_DATA_HOME set below, or the program would not meet the
        // seeded files.
        const QString d = home.filePath(QStringLiteral("data/vellacast/Vellacast_build/"));
        ASSERT_TRUE(QDir().mkpath(d));
        for (const auto &[file, text] : c.Seed)
            ASSERT_TRUE(vctest::writeFile(d + file, text));

        QProcess p;
        // Taken after SetUp, so the child inherits the private XDG_RUNTIME_DIR and its endpoint
        // can be found from here.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(GBin + QLatin1String(c.Program), c.Args);
        ASSERT_TRUE(p.waitForStarted(30000));
        // A SIGTERM that arrives before the handler is installed would end the process by default
        // action, which QProcess reports as a crash. A case without an endpoint waits for the
        // handler alone.
        ASSERT_TRUE(vctest::waitUntil([&] {
            return vctest::catchesSignal(p.processId()) && (!c.Endpoint || HasEndpoint(c.Endpoint, p.processId()));
        }, 60000));
        ::kill(pid_t(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.Exit);
        EXPECT_TRUE(QDir(home.path()).entryList({"core*"}, QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(d).entryList({"bugreport_*"}).isEmpty()) << QDir(d).entryList().join(u' ').toStdString();

        // Covers every INI file in the folder, including those the program created itself.
        for (const QString &file : QDir(d).entryList({"*.ini"}, QDir::Files)) {
            QString error;
            ReadSettings(d + file, error);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        for (const TSetting &s : c.After) {
            SCOPED_TRACE(s.Key);
            QString error;
            const QHash<QString, QString> values = ReadSettings(d + QLatin1String(s.File), error);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
            // Checked first because value() returns an empty string for a missing key, which would
            // hide the difference.
            ASSERT_TRUE(values.contains(QLatin1String(s.Key))) << vctest::readFile(d + QLatin1String(s.File)).constData();
            // With a null Value the key's presence is the whole check. No seed contains such a
            // key, so the program must have written it.
            if (s.Value) {
                EXPECT_EQ(values.value(QLatin1String(s.Key)), QString::fromUtf8(s.Value));
            }
        }
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Program);
        run(c);
    }
}

} // namespace
