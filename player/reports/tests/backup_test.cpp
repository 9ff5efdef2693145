// Settings backup and restore on real data folders: archives read back with zipinfo,
// hostile archives made with Python's zipfile, 7-Zip archives made with 7za, and a stand-in
// guard that records how it was started.
#include "player/reports/tests/reports_testutil.h"
#include "player/reports/vc_backup.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString Python() { return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"); }

class Backup : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Data, Out;

    void SetUp() override
    {
        Data = Dir.filePath(QStringLiteral("data/"));
        Out = Dir.filePath(QStringLiteral("out/"));
        QDir().mkpath(Data);
        QDir().mkpath(Out);
    }
    void Put(const QString &ARel, const QByteArray &AData)
    {
        QDir().mkpath(QFileInfo(Data + ARel).path());
        ASSERT_TRUE(vctest::writeFile(Data + ARel, AData));
    }
    QByteArray Get(const QString &ARel) const { return vctest::readFile(Data + ARel); }
    // Every file under the data folder with its bytes, sorted ("Temp" left out).
    QStringList Tree() const
    {
        QStringList out;
        QDirIterator it(Data, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = it.next().mid(Data.size());
            if (!rel.startsWith(QLatin1String("Temp/")))
                out << rel + u'=' + QString::fromLatin1(vctest::readFile(Data + rel).toHex());
        }
        out.sort();
        return out;
    }
    QStringList ZipNames(const QString &AZip)
    {
        QByteArray out;
        EXPECT_EQ(vctest::runProgram(QStringLiteral("zipinfo"), {"-1", AZip}, &out), 0) << out.toStdString();
        QStringList l = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
        l.sort();
        return l;
    }
    // A ZIP made by Python: entries (name, data, unix mode).
    void PyZip(const QString &AZip, const QString &AEntries)
    {
        const QString script = QStringLiteral(
                                   "import sys, zipfile\n"
                                   "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                   "for name, data, mode in %1:\n"
                                   "    i = zipfile.ZipInfo(name)\n"
                                   "    i.external_attr = mode << 16\n"
                                   "    i.compress_type = zipfile.ZIP_DEFLATED\n"
                                   "    z.writestr(i, data)\n"
                                   "z.close()\n")
                                   .arg(AEntries);
        const QString f = Dir.filePath(QStringLiteral("mk.py"));
        ASSERT_TRUE(vctest::writeFile(f, script.toUtf8()));
        QByteArray out;
        ASSERT_EQ(vctest::runProgram(Python(), {f, AZip}, &out), 0) << out.toStdString();
    }
};

TEST_F(Backup, TheArchiveHoldsWhatTheTableKeeps)
{
    for (const char *f : {"player.ini", "secret.key", "x.bak", "~tmp", "~tmp_ad", "bugreport_1.txt", "tracks.db",
                          "sub/y.bak", "sub/tracks.db-wal", "sub/bugreport_2.txt", "Logos/a.png", "Log/l.txt",
                          "logfiles/b.txt", "Temp/t.bin", "EdgeData/e", "Templates/Print.htm", "Presets/Jingles/j.lst",
                          "Profile/run.ini"})
        Put(QString::fromLatin1(f), QByteArray("content of ") + f);
    const QString zip = Out + QStringLiteral("settings.zip");
    ASSERT_TRUE(vctest::writeFile(zip, "the old archive"));
    const vc::TBackupResult r = vc::SettingsBackupWrite(Data, zip);
    EXPECT_TRUE(r.Fatal.isEmpty()) << r.Fatal.toStdString();
    EXPECT_TRUE(r.Errors.isEmpty());
    EXPECT_EQ(ZipNames(zip), (QStringList{"Presets/Jingles/j.lst", "Profile/run.ini", "Templates/Print.htm", "player.ini",
                                          "secret.key", "sub/y.bak"}));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(zip).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(Out).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.zip"});

    // A target that cannot be replaced is an error and nothing is written.
    QDir().mkpath(Out + QStringLiteral("taken.zip"));
    const vc::TBackupResult bad = vc::SettingsBackupWrite(Data, Out + QStringLiteral("taken.zip"));
    EXPECT_EQ(bad.Fatal, QStringLiteral("unable to delete file"));
    EXPECT_EQ(vc::BackupErrorText(QStringLiteral("a\r\nb"), true), QStringLiteral("Backup error: a b"));
}

TEST_F(Backup, RestoreBringsTheFilesBackAndTheKeyOnlyWithThem)
{
    Put(QStringLiteral("player.ini"), "[a]\nb=1\n");
    Put(QStringLiteral("secret.key"), "key one");
    Put(QStringLiteral("Presets/p.prs"), "preset");
    const QString zip = Out + QStringLiteral("b.zip");
    ASSERT_TRUE(vc::SettingsBackupWrite(Data, zip).Fatal.isEmpty());
    const QStringList saved = Tree();
    Put(QStringLiteral("player.ini"), "changed");
    Put(QStringLiteral("secret.key"), "key two");
    QFile::remove(Data + QStringLiteral("Presets/p.prs"));
    int last = -1;
    vc::TBackupResult r = vc::SettingsRestore(Data, zip, {}, [&](int p) { last = p; });
    EXPECT_TRUE(r.Fatal.isEmpty()) << r.Fatal.toStdString();
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(r.Restored);
    EXPECT_EQ(last, 100);
    EXPECT_EQ(Tree(), saved);

    // One file that cannot be put back: it is listed, and the key stays the installation's.
    Put(QStringLiteral("secret.key"), "key two");
    QFile::remove(Data + QStringLiteral("player.ini"));
    Put(QStringLiteral("player.ini/blocker"), "a folder in the way");
    r = vc::SettingsRestore(Data, zip);
    EXPECT_TRUE(r.Restored);
    ASSERT_EQ(r.Errors.size(), 2) << r.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(r.Errors[0].startsWith(QStringLiteral("player.ini (")));
    EXPECT_TRUE(r.Errors[1].startsWith(QStringLiteral("secret.key (kept")));
    EXPECT_EQ(Get(QStringLiteral("secret.key")), QByteArray("key two"));
    EXPECT_EQ(Get(QStringLiteral("Presets/p.prs")), QByteArray("preset"));
}

TEST_F(Backup, HostileArchivesWriteNothingOutside)
{
    Put(QStringLiteral("player.ini"), "mine");
    const QString outside = Dir.filePath(QStringLiteral("abs_target"));
    const QString zip = Out + QStringLiteral("evil.zip");
    PyZip(zip, QStringLiteral("[('../escaped', b'x', 0o100644), ('%1', b'x', 0o100644), ('link', '/etc/passwd', 0o120777),"
                              " ('big.bin', b'\\0' * (4 << 20), 0o100644), ('ok.txt', b'fine', 0o100644)]")
                   .arg(outside));
    vc::TRestoreOptions o;
    o.EntryCap = 1 << 20;
    const vc::TBackupResult r = vc::SettingsRestore(Data, zip, o);
    EXPECT_TRUE(r.Fatal.isEmpty()) << r.Fatal.toStdString();
    ASSERT_EQ(r.Errors.size(), 4) << r.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(r.Errors[0].startsWith(QStringLiteral("../escaped (refused")));
    EXPECT_TRUE(r.Errors[1].startsWith(outside + QStringLiteral(" (refused")));
    EXPECT_TRUE(r.Errors[2].startsWith(QStringLiteral("link (refused")));
    EXPECT_TRUE(r.Errors[3].startsWith(QStringLiteral("big.bin (refused")));
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("escaped"))));
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("link")));
    EXPECT_FALSE(QFile::exists(Data + QStringLiteral("big.bin")));
    EXPECT_EQ(Get(QStringLiteral("ok.txt")), QByteArray("fine"));

    // A bomb under the total cap, its declared size honest or not: nothing is replaced.
    const QString bomb = Out + QStringLiteral("bomb.zip");
    PyZip(bomb, QStringLiteral("[('player.ini', b'new', 0o100644), ('a.bin', b'\\0' * (3 << 20), 0o100644)]"));
    o.EntryCap = 8 << 20;
    o.TotalCap = 2 << 20;
    EXPECT_FALSE(vc::SettingsRestore(Data, bomb, o).Fatal.isEmpty());
    EXPECT_EQ(Get(QStringLiteral("player.ini")), QByteArray("mine"));
}

TEST_F(Backup, AnArchiveThatCannotBeReadThroughReplacesNothing)
{
    Put(QStringLiteral("player.ini"), QByteArray(200000, 'a'));
    for (int i = 0; i < 20; ++i)
        Put(QStringLiteral("Presets/%1.prs").arg(i), QByteArray::number(i).repeated(5000));
    const QString zip = Out + QStringLiteral("b.zip");
    ASSERT_TRUE(vc::SettingsBackupWrite(Data, zip).Fatal.isEmpty());
    const QByteArray whole = vctest::readFile(zip);
    // Cut and damaged in the middle of the data.
    const QString cut = Out + QStringLiteral("cut.zip");
    QByteArray damaged = whole.left(whole.size() / 2);
    ASSERT_TRUE(vctest::writeFile(cut, damaged));
    QByteArray flipped = whole;
    for (int i = 200; i < 260; ++i)
        flipped[i] = char(flipped[i] ^ 0x5A);
    const QString bad = Out + QStringLiteral("bad.zip");
    ASSERT_TRUE(vctest::writeFile(bad, flipped));
    Put(QStringLiteral("player.ini"), "now");
    const QStringList before = Tree();
    for (const QString &f : {cut, bad}) {
        SCOPED_TRACE(f.toStdString());
        const vc::TBackupResult r = vc::SettingsRestore(Data, f);
        EXPECT_FALSE(r.Fatal.isEmpty());
        EXPECT_FALSE(r.Restored);
        EXPECT_EQ(Tree(), before);
    }
}

TEST_F(Backup, SevenZipArchivesAreCheckedThenRestored)
{
    if (!vctest::haveProgram(QStringLiteral("7za")))
        GTEST_SKIP() << "7za is not installed";
    const QString src = Dir.filePath(QStringLiteral("src"));
    QDir().mkpath(src + QStringLiteral("/Presets"));
    vctest::writeFile(src + QStringLiteral("/player.ini"), "from 7z");
    vctest::writeFile(src + QStringLiteral("/Presets/p.prs"), "preset 7z");
    vctest::writeFile(src + QStringLiteral("/~tmp"), "lock");
    const QString archive = Out + QStringLiteral("b.7z");
    QByteArray out;
    ASSERT_EQ(vctest::runProgram(QStringLiteral("sh"), {"-c", QStringLiteral("cd '%1' && 7za a -r '%2' . >/dev/null").arg(src, archive)}, &out), 0)
        << out.toStdString();
    Put(QStringLiteral("player.ini"), "old");
    Put(QStringLiteral("~tmp"), "my lock");
    const vc::TBackupResult r = vc::SettingsRestore(Data, archive);
    EXPECT_TRUE(r.Fatal.isEmpty()) << r.Fatal.toStdString();
    EXPECT_TRUE(r.Restored);
    EXPECT_EQ(Get(QStringLiteral("player.ini")), QByteArray("from 7z"));
    EXPECT_EQ(Get(QStringLiteral("Presets/p.prs")), QByteArray("preset 7z"));
    EXPECT_EQ(Get(QStringLiteral("~tmp")), QByteArray("my lock"));

    // A link inside: the listing refuses the archive before anything is extracted.
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), src + QStringLiteral("/pw")));
    const QString evil = Out + QStringLiteral("evil.7z");
    ASSERT_EQ(vctest::runProgram(QStringLiteral("sh"), {"-c", QStringLiteral("cd '%1' && 7za a -snl -r '%2' . >/dev/null").arg(src, evil)}, &out), 0);
    Put(QStringLiteral("player.ini"), "old");
    const vc::TBackupResult e = vc::SettingsRestore(Data, evil);
    EXPECT_FALSE(e.Fatal.isEmpty());
    EXPECT_FALSE(e.Restored);
    EXPECT_EQ(Get(QStringLiteral("player.ini")), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("pw")));
    // An archive that is not one.
    vctest::writeFile(Out + QStringLiteral("junk.7z"), "not an archive");
    EXPECT_FALSE(vc::SettingsRestore(Data, Out + QStringLiteral("junk.7z")).Fatal.isEmpty());
}

TEST_F(Backup, TheCommandsBackupRunsOnAWorkerAndLogsItsFailure)
{
    reportstest::EnsurePlayerSettings();
    reportstest::TLogSink log;
    vc::SetMainLogService(&log);
    QDir().mkpath(Out + QStringLiteral("taken.zip"));
    vc::StartSettingsBackup(Out + QStringLiteral("taken.zip"));
    EXPECT_TRUE(vctest::waitUntil([] { return vc::RunningSettingsBackups() == 0; }, 60000));
    vc::WaitForSettingsBackups();
    vc::SetMainLogService(nullptr);
    const QStringList lines = log.Take();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("0 Backup error: "))) << lines[0].toStdString();
}

TEST_F(Backup, TheRestartHandsTheGuardThePlayer)
{
    const QString prog = Dir.filePath(QStringLiteral("prog/"));
    QDir().mkpath(prog);
    const QString argsFile = Dir.filePath(QStringLiteral("args.txt"));
    const QString guard = prog + QStringLiteral("vellacast_guard");
    ASSERT_TRUE(vctest::writeFile(guard, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1.part' && mv '%1.part' '%1'\n")
                                             .arg(argsFile)
                                             .toUtf8()));
    ASSERT_TRUE(QFile::setPermissions(guard, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QStringList order;
    const int hook = vc::AddRestartClosingHook([&] { order << QStringLiteral("closed"); });
    const auto dropHook = qScopeGuard([hook] { vc::RemoveRestartClosingHook(hook); }); // it holds locals
    int code = -1;
    vc::RestartThroughWatchdog(prog, QStringLiteral("/opt/vc/player"), [&](int ACode) {
        order << QStringLiteral("exit");
        code = ACode;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(order, (QStringList{"closed", "exit"}));
    ASSERT_TRUE(vctest::waitUntil([&] { return QFile::exists(argsFile); }, 30000));
    EXPECT_EQ(QString::fromUtf8(vctest::readFile(argsFile)),
              QStringLiteral("--restart\n%1\n/opt/vc/player\n").arg(QCoreApplication::applicationPid()));
    // No guard there: an error, and nothing closes.
    order.clear();
    EXPECT_THROW(vc::RestartThroughWatchdog(Dir.filePath(QStringLiteral("none/")), QStringLiteral("/x"), [&](int) { order << "exit"; }),
                 Exception);
    EXPECT_TRUE(order.isEmpty());
}

} // namespace
