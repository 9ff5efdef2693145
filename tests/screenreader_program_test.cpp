// The real player as a blind presenter meets it: on a private X server and a private session
// bus with its accessibility bridge on, an AT-SPI client (pyatspi, as screen readers use)
// walks the window, reads the on-air bars and the master volume, and works two toggles
// through their actions.
#include "tests/player_program_env.h"
#include "testsupport/xvfb.h"
#ifdef VC_TRACKVAULT_PATH
#include "data/db_sqlite.h"
#endif

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <iostream>

namespace {

using namespace programtest;

const QString GWalk = QStringLiteral(VC_SOURCE_DIR "/tests/screenreader_walk.py");
const QString GPython = QStringLiteral("/usr/bin/python3");

bool HasPyatspi()
{
    QProcess p;
    p.start(GPython, {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class ScreenReader : public PlayerProgram
{
protected:
    // Starts AProgram on a private X server and session bus with its accessibility bridge on,
    // walks it with the AT-SPI client (AWalkArgs after its process id) and gives the walk's
    // result; empty after a failure it reported.
    QJsonObject Walk(const QString &AProgram, const QStringList &AWalkArgs)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty() || !HasPyatspi()) {
            Skipped = QStringLiteral("dbus-run-session or pyatspi is missing (scripts/install-deps)");
            return {};
        }
        vctest::TXvfb x;
        if (!x.Start()) {
            Skipped = x.Error;
            return {};
        }
        // One private session bus for the program and the walker: the shell starts both on it.
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.Display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        run.setProcessEnvironment(env);
        const QString script = QStringLiteral(
            "prog=$1; walk=$2; log=$3; py=$4; shift 4\n"
            // The registry up first: a client that comes while it starts gets no list.
            "for i in $(seq 40); do\n"
            "  out=$(\"$py\" -c 'import pyatspi; print(pyatspi.Registry.getDesktop(0).childCount)' 2>&1)\n"
            "  case \"$out\" in *arning*) sleep 0.5 ;; *) break ;; esac\n"
            "done\n"
            "\"$prog\" > \"$log\" 2>&1 & pid=$!\n"
            "\"$py\" \"$walk\" \"$pid\" \"$@\"; rc=$?\n"
            "kill \"$pid\"; wait \"$pid\"; exit $rc\n");
        QStringList args{QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                         AProgram, GWalk, Home.filePath(QStringLiteral("output.txt")), GPython};
        args << AWalkArgs;
        run.start(QStringLiteral("dbus-run-session"), args);
        EXPECT_TRUE(run.waitForStarted(10000));
        EXPECT_TRUE(run.waitForFinished(240000)) << "the walk did not end";
        const QByteArray out = run.readAllStandardOutput();
        EXPECT_EQ(run.exitCode(), 0) << out.toStdString() << run.readAllStandardError().toStdString();
        const QList<QByteArray> lines = out.trimmed().split('\n');
        const QJsonObject walk = QJsonDocument::fromJson(lines.value(lines.size() - 1)).object();
        EXPECT_FALSE(walk.isEmpty()) << out.toStdString();
        EXPECT_FALSE(walk.contains(QStringLiteral("error"))) << out.toStdString();
        return walk.contains(QStringLiteral("error")) ? QJsonObject() : walk;
    }
    static QStringList List(const QJsonObject &AWalk, const char *AKey)
    {
        QStringList l;
        for (const QJsonValue &v : AWalk.value(QLatin1String(AKey)).toArray())
            l << v.toString();
        return l;
    }
    // The walk's figures, and no control a reader would miss.
    static void ExpectAllNamed(const char *AProgram, const QJsonObject &AWalk)
    {
        std::cout << AProgram << " through AT-SPI: " << AWalk.value(QStringLiteral("focusable")).toInt()
                  << " focusable, " << List(AWalk, "unnamed").size() << " unnamed, " << List(AWalk, "generic").size()
                  << " generic, " << List(AWalk, "unreadable").size() << " without text or value" << std::endl;
        EXPECT_TRUE(List(AWalk, "unnamed").isEmpty()) << List(AWalk, "unnamed").join(u'\n').toStdString();
        EXPECT_TRUE(List(AWalk, "generic").isEmpty()) << List(AWalk, "generic").join(u'\n').toStdString();
        EXPECT_TRUE(List(AWalk, "unreadable").isEmpty()) << List(AWalk, "unreadable").join(u'\n').toStdString();
    }
    QString Skipped;
};

TEST_F(ScreenReader, AWalkOfTheConsoleMeetsEveryControlNamedAndReadable)
{
    const QJsonObject walk = Walk(GPlayer, {QStringLiteral("--act")});
    if (!Skipped.isEmpty())
        GTEST_SKIP() << Skipped.toStdString();
    ASSERT_FALSE(walk.isEmpty());
    EXPECT_GT(walk.value(QStringLiteral("focusable")).toInt(), 50);
    ExpectAllNamed("player", walk);
    const QByteArray out = QJsonDocument(walk).toJson(QJsonDocument::Compact);

    // Each bar reads its caption before its title, and its text says the same.
    const QJsonObject bars = walk.value(QStringLiteral("bars")).toObject();
    for (const char *caption : {"Now playing", "Last track", "Coming up next"}) {
        SCOPED_TRACE(caption);
        const QJsonObject b = bars.value(QLatin1String(caption)).toObject();
        ASSERT_FALSE(b.isEmpty()) << out.toStdString();
        EXPECT_EQ(b.value(QStringLiteral("text")).toString(), b.value(QStringLiteral("name")).toString());
    }
    const QJsonObject vol = walk.value(QStringLiteral("volume")).toObject();
    ASSERT_FALSE(vol.isEmpty()) << "no slider of 0..999: " << out.toStdString();
    EXPECT_EQ(vol.value(QStringLiteral("min")).toDouble(), 0);
    EXPECT_FALSE(vol.value(QStringLiteral("name")).toString().isEmpty());

    // Repeat list's click puts Shuffle up: a toggle through the reader clicked.
    const QJsonObject t = walk.value(QStringLiteral("toggles")).toObject();
    ASSERT_TRUE(t.value(QStringLiteral("found")).toBool()) << out.toStdString();
    EXPECT_TRUE(t.value(QStringLiteral("shuffle_on")).toBool());
    EXPECT_TRUE(t.value(QStringLiteral("repeat_on")).toBool());
    EXPECT_TRUE(t.value(QStringLiteral("shuffle_up_after_repeat")).toBool());
}

#ifdef VC_TRACKVAULT_PATH
// The library window as a reader meets it, on the library a station opened last ("Rock",
// two tracks): its main window reached on the bus, every focusable control (the filter
// fields too) named, no generic role, texts and values read.
TEST_F(ScreenReader, TheLibraryWindowIsNamedAndReadable)
{
    int32_t rock = -1;
    {
        TdmSQLite db;
        db.Connect(Home.filePath(QStringLiteral("data/vellacast/tracks.db")));
        ASSERT_TRUE(db.PingResult());
        ASSERT_TRUE(db.LibraryCreate(QStringLiteral("Rock"), rock));
        for (int i = 0; i < 2; ++i) {
            const QString fn = D + QStringLiteral("t%1.wav").arg(i);
            ASSERT_TRUE(vctest::writeToneWav(fn, 2, 440 + 110 * i));
            ASSERT_TRUE(db.LibraryAddTrack(rock, db.GetTrackId(fn, true), fn));
        }
        db.Disconnect();
    }
    ASSERT_TRUE(vctest::writeFile(D + QStringLiteral("base.ini"),
                                  QStringLiteral("object TBaseIni\r\n  LastBaseId = %1\r\nend\r\n").arg(rock).toUtf8()));
    const QJsonObject walk = Walk(QStringLiteral(VC_TRACKVAULT_PATH), {QStringLiteral("--frame"), QStringLiteral("Trackvault - Rock")});
    if (!Skipped.isEmpty())
        GTEST_SKIP() << Skipped.toStdString();
    ASSERT_FALSE(walk.isEmpty());
    EXPECT_GE(walk.value(QStringLiteral("focusable")).toInt(), 14);
    ExpectAllNamed("Trackvault", walk);
}
#endif

#ifdef VC_LOGVISTA_PATH
// The report window: every control named, and Down in a field list is heard on the row the
// focus reaches ("Album" was heard on Title, nothing from row 9 on).
TEST_F(ScreenReader, TheReportWindowsFieldListIsHeardRowByRow)
{
    const QJsonObject walk = Walk(QStringLiteral(VC_LOGVISTA_PATH), {QStringLiteral("--list"), QStringLiteral("Available"),
                                                                     QStringLiteral("--keys"), QStringLiteral("11")});
    if (!Skipped.isEmpty())
        GTEST_SKIP() << Skipped.toStdString();
    ASSERT_FALSE(walk.isEmpty());
    ExpectAllNamed("Logvista", walk);
    const QJsonObject list = walk.value(QStringLiteral("list")).toObject();
    const QStringList rows = List(list, "rows"), heard = List(list, "heard");
    ASSERT_GT(rows.size(), 11) << QJsonDocument(list).toJson().toStdString();
    ASSERT_GE(heard.size(), 11) << QJsonDocument(list).toJson().toStdString();
    // The last eleven rows heard follow the list from its first row down, whatever the
    // focus landed on first.
    const int start = rows.indexOf(heard.value(heard.size() - 11));
    ASSERT_GE(start, 0) << heard.join(u',').toStdString();
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(heard.value(heard.size() - 11 + k), rows.value(start + k)) << k;
}
#endif

} // namespace
