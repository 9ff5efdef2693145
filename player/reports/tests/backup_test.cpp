// Settings backup and restore on real data folders: archives read back with zipinfo,
// hostile archives made with Python's zipfile, 7-Zip archives made with 7za, and a stand-in
// guard that records how it was started.
#include "player/reports/tests/reports_testutil.h"
#include "core/writingfiles.h"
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
#include <cstdio>

namespace {

// Takes the system interpreter when it is there, otherwise leaves the bare name to be found on the
// search path.
QString Python() { return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"); }

// Gives each test a fresh temporary folder with "data/" to back up and "out/" for archives,
// removed with the fixture. Both paths keep their trailing slash, because the tests build file
// names as Data + "player.ini".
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
        // An ASSERT in a helper only leaves the helper: after a failed write the test is marked as
        // failed but runs on.
        ASSERT_TRUE(vctest::writeFile(Data + ARel, AData));
    }
    QByteArray Get(const QString &ARel) const { return vctest::readFile(Data + ARel); }
    // Every file under the data folder with its bytes, sorted ("Temp" left out).
    QStringList Tree() const
    {
        QStringList out;
        QDirIterator it(Data, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Data ends in a slash, so cutting off its length leaves a path such as
            // "Presets/p.prs".
            const QString rel = it.next().mid(Data.size());
            // The contents go in as hex, so one changed byte changes the entry and binary data
            // stays comparable: "now" in player.ini gives "player.ini=6e6f77".
            if (!rel.startsWith(QLatin1String("Temp/")))
                out << rel + u'=' + QString::fromLatin1(vctest::readFile(Data + rel).toHex());
        }
        out.sort();
        return out;
    }
    QStringList ZipNames(const QString &AZip)
    {
        QByteArray out;
        // With -1 zipinfo prints bare names, one per line. Sorting them frees the tests from the
        // archive's own order and puts capitals first, which is why "Presets/..." stands before
        // "player.ini" in the expected lists.
        EXPECT_EQ(vctest::runProgram(QStringLiteral("zipinfo"), {"-1", AZip}, &out), 0) << out.toStdString();
        QStringList l = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
        l.sort();
        return l;
    }
    // A ZIP made by Python: entries (name, data, unix mode).
    void PyZip(const QString &AZip, const QString &AEntries)
    {
        // AEntries is pasted in as Python source, a list of tuples. ZipInfo keeps a name such as
        // "../escaped" as given, and the upper 16 bits of external_attr carry the Unix mode, so
        // 0o120777 makes the entry a symbolic link with its data as the target.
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
    // Six of these eighteen files belong in the archive. Depth matters for some names: "x.bak" at
    // the top is left out while "sub/y.bak" is kept, whereas bug reports and the tracks.db family
    // are left out in a subfolder too.
    for (const char *f : {"player.ini", "secret.key", "x.bak", "~tmp", "~tmp_ad", "bugreport_1.txt", "tracks.db",
                          "sub/y.bak", "sub/tracks.db-wal", "sub/bugreport_2.txt", "Logos/a.png", "Log/l.txt",
                          "logfiles/b.txt", "Temp/t.bin", "EdgeData/e", "Templates/Print.htm", "Presets/Jingles/j.lst",
                          "Profile/run.ini"})
        Put(QString::fromLatin1(f), QByteArray("content of ") + f);
    const QString zip = Out + QStringLiteral("settings.zip");
    // An archive is already there, so the write also has to replace it.
    ASSERT_TRUE(vctest::writeFile(zip, "the old archive"));
    const vc::TBackupResult r = vc::SettingsBackupWrite(Data, zip);
    EXPECT_TRUE(r.Fatal.isEmpty()) << r.Fatal.toStdString();
    EXPECT_TRUE(r.Errors.isEmpty());
    EXPECT_EQ(ZipNames(zip), (QStringList{"Presets/Jingles/j.lst", "Profile/run.ini", "Templates/Print.htm", "player.ini",
                                          "secret.key", "sub/y.bak"}));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(zip).constData(), &st), 0);
    // The archive contains secret.key, so nobody but its owner may read it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file may be left beside the finished archive.
    EXPECT_EQ(QDir(Out).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.zip"});

    // A target that cannot be replaced is an error and nothing is written.
    QDir().mkpath(Out + QStringLiteral("taken.zip"));
    const vc::TBackupResult bad = vc::SettingsBackupWrite(Data, Out + QStringLiteral("taken.zip"));
    EXPECT_EQ(bad.Fatal, QStringLiteral("unable to delete file"));
    // CR and LF together have to become one space, which keeps the message on a single line.
    EXPECT_EQ(vc::BackupErrorText(QStringLiteral("a\r\nb"), true), QStringLiteral("Backup error: a b"));
}

TEST_F(Backup, RestoreBringsTheFilesBackAndTheKeyOnlyWithThem)
{
    Put(QStringLiteral("player.ini"), "[a]\nb=1\n");
    Put(QStringLiteral("secret.key"), "key one");
    Put(QStringLiteral("Presets/p.prs"), "preset");
    const QString zip = Out + QStringLiteral("b.zip");
    ASSERT_TRUE(vc::SettingsBackupWrite(Data, zip).Fatal.isEmpty());
    // Taken before the changes and compared after the restore, so contents count as well as names.
    const QStringList saved = Tree();
    Put(QStringLiteral("player.ini"), "changed");
    Put(QStringLiteral("secret.key"), "key two");
    QFile::remove(Data + QStringLiteral("Presets/p.prs"));
    int last = -1;
    // The callback keeps just the last percentage; a complete restore has to end on 100.
    vc::TBackupResult r = vc::SettingsRestore(Data, zip, {}, [&](int p) { last = p; });
    EXPECT_TRUE(r.Fatal.isEmpty()) << r.Fatal.toStdString();
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(r.Restored);
    EXPECT_EQ(last, 100);
    EXPECT_EQ(Tree(), saved);

    // One file that cannot be put back: it is listed, and the key stays the installation's.
    Put(QStringLiteral("secret.key"), "key two");
    // The file must go first, or no folder of the same name could be made in its place.
    QFile::remove(Data + QStringLiteral("player.ini"));
    Put(QStringLiteral("player.ini/blocker"), "a folder in the way");
    r = vc::SettingsRestore(Data, zip);
    EXPECT_TRUE(r.Restored);
    // One obstacle gives two entries: player.ini itself, and the key held back because of it. The
    // archive's key beside settings that did not come back would mix two states of the
    // installation.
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
    // Five entries, the first four refused for different reasons: a path climbing out of the
    // folder, an absolute path, a symbolic link, and 4 MiB of zeros against an entry cap of 1 MiB.
    PyZip(zip, QStringLiteral("[('../escaped', b'x', 0o100644), ('%1', b'x', 0o100644), ('link', '/etc/passwd', 0o120777),"
                              " ('big.bin', b'\\0' * (4 << 20), 0o100644), ('ok.txt', b'fine', 0o100644)]")
                   .arg(outside));
    vc::TRestoreOptions o;
    o.EntryCap = 1 << 20;
    const vc::TBackupResult r = vc::SettingsRestore(Data, zip, o);
    EXPECT_TRUE(r.Fatal.isEmpty()) << r.Fatal.toStdString();
    // Refusals are listed in the archive's order and are not fatal, so ok.txt behind them still
    // comes back.
    ASSERT_EQ(r.Errors.size(), 4) << r.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(r.Errors[0].startsWith(QStringLiteral("../escaped (refused")));
    EXPECT_TRUE(r.Errors[1].startsWith(outside + QStringLiteral(" (refused")));
    EXPECT_TRUE(r.Errors[2].startsWith(QStringLiteral("link (refused")));
    EXPECT_TRUE(r.Errors[3].startsWith(QStringLiteral("big.bin (refused")));
    // Seen from the data folder, "../escaped" would land directly in Dir, so that is where the
    // test looks for it.
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("escaped"))));
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("link")));
    EXPECT_FALSE(QFile::exists(Data + QStringLiteral("big.bin")));
    EXPECT_EQ(Get(QStringLiteral("ok.txt")), QByteArray("fine"));

    // A bomb under the total cap, its declared size honest or not: nothing is replaced.
    const QString bomb = Out + QStringLiteral("bomb.zip");
    // Both entries fit the entry cap of 8 MiB, but 3 MiB and 3 bytes exceed the total of 2 MiB.
    // player.ini comes first, so its old content shows that no file is put in place before the
    // total is known to fit.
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
    // A ZIP has its directory at the end, so the first half holds entries without one.
    QByteArray damaged = whole.left(whole.size() / 2);
    ASSERT_TRUE(vctest::writeFile(cut, damaged));
    QByteArray flipped = whole;
    // Sixty bytes near the start are changed. The directory at the end stays whole, so this
    // archive can still be listed and the damage shows only when the entries themselves are read.
    for (int i = 200; i < 260; ++i)
        flipped[i] = char(flipped[i] ^ 0x5A);
    const QString bad = Out + QStringLiteral("bad.zip");
    ASSERT_TRUE(vctest::writeFile(bad, flipped));
    // Differs from the archived content, so a file put back too early would show in the tree
    // comparison.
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
    // Packing from inside the folder stores names relative to it, such as "Presets/p.prs".
    ASSERT_EQ(vctest::runProgram(QStringLiteral("sh"), {"-c", QStringLiteral("cd '%1' && 7za a -r '%2' . >/dev/null").arg(src, archive)}, &out), 0)
        << out.toStdString();
    Put(QStringLiteral("player.ini"), "old");
    // Both sides have a "~tmp" with different contents; the installation's own has to survive
    // although the archive holds one.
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
    // With -snl the link itself is stored; otherwise 7za would pack the content of the file it
    // points to.
    ASSERT_EQ(vctest::runProgram(QStringLiteral("sh"), {"-c", QStringLiteral("cd '%1' && 7za a -snl -r '%2' . >/dev/null").arg(src, evil)}, &out), 0);
    // The first restore left "from 7z" here and the new archive holds the same text, so the file
    // is set back to tell untouched from replaced.
    Put(QStringLiteral("player.ini"), "old");
    const vc::TBackupResult e = vc::SettingsRestore(Data, evil);
    EXPECT_FALSE(e.Fatal.isEmpty());
    EXPECT_FALSE(e.Restored);
    EXPECT_EQ(Get(QStringLiteral("player.ini")), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(Data + QStringLiteral("pw")));
    // An archive that is not one.
    vctest::writeFile(Out + QStringLiteral("junk.7z"), "not an archive");
    // Only the name says 7z; the content has to be found unreadable and end as a fatal error.
    EXPECT_FALSE(vc::SettingsRestore(Data, Out + QStringLiteral("junk.7z")).Fatal.isEmpty());
}

TEST_F(Backup, WhatIsStillBeingWrittenStaysOut)
{
    Put(QStringLiteral("player.ini"), "settings");
    Put(QStringLiteral("Stream Archive/done.mp3"), "a finished recording");
    Put(QStringLiteral("Stream Archive/now.mp3"), "a recording in progress");
    // The suite's own half-made files, as their writers name them.
    for (const char *f : {"tracks-copy.db.tmp-0a1b2c3d", "tracks-copy.db.tmp-0a1b2c3d-journal", "Music/.vctag-Ab12Cd.mp3",
                          "player.ini.vc4242-x7Yz", "Downloads/.show.mp3.Qw12Er", "Voice/take.wav.part"})
        Put(QString::fromLatin1(f), "half made");
    // While this mark holds the path, the recording counts as being written. Its name looks
    // ordinary, unlike those of the half-made files above, so the mark alone keeps it out of the
    // archive.
    vc::TWritingFileMark recording(Data + QStringLiteral("Stream Archive/now.mp3"));
    const QString zip = Out + QStringLiteral("b.zip");
    const vc::TBackupResult r = vc::SettingsBackupWrite(Data, zip);
    EXPECT_TRUE(r.Fatal.isEmpty()) << r.Fatal.toStdString();
    // Leaving such files out is normal and must not be listed as an error.
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(u'\n').toStdString();
    EXPECT_EQ(ZipNames(zip), (QStringList{"Stream Archive/done.mp3", "player.ini"}));
    // Setting the mark anew has to release the recording at once, without waiting for the mark's
    // destructor.
    recording.Set(QString());
    EXPECT_FALSE(vc::IsFileBeingWritten(Data + QStringLiteral("Stream Archive/now.mp3")));

    // An archive from elsewhere that holds such files: they are not brought back.
    const QString other = Out + QStringLiteral("other.zip");
    // These names differ from the half-made files already in the data folder (".flac" here, ".mp3"
    // there), so one found afterwards could only come from the archive.
    PyZip(other, QStringLiteral("[('player.ini', b'restored', 0o100644), ('x.db.tmp-0a1b2c3d', b'', 0o100644),"
                                " ('Music/.vctag-Ab12Cd.flac', b'', 0o100644)]"));
    const vc::TBackupResult back = vc::SettingsRestore(Data, other);
    EXPECT_TRUE(back.Fatal.isEmpty()) << back.Fatal.toStdString();
    EXPECT_EQ(Get(QStringLiteral("player.ini")), QByteArray("restored"));
    EXPECT_FALSE(QFile::exists(Data + QStringLiteral("x.db.tmp-0a1b2c3d")));
    EXPECT_FALSE(QFile::exists(Data + QStringLiteral("Music/.vctag-Ab12Cd.flac")));
    // Entries skipped for this reason are reported in Kept, one line for each of the two.
    EXPECT_EQ(back.Kept.size(), 2) << back.Kept.join(u'\n').toStdString();
}

TEST_F(Backup, ARestoreKeepsTheNewerReportDayAndRecording)
{
    Put(QStringLiteral("player.ini"), "[a]\nb=1\n");
    Put(QStringLiteral("Reports/2026-12-28.csv"), "08:00:00,one\n");
    Put(QStringLiteral("Reports/2026-12-27.csv"), "yesterday\n");
    // The backup catches the recording at 101990 bytes; it later grows to 115750, which makes the
    // archive's copy the shorter one.
    Put(QStringLiteral("Stream Archive/261228_0800.mp3"), QByteArray(101990, 'p'));
    Put(QStringLiteral("Stream Archive/261228_0800.cue"), "TRACK 01\n");
    Put(QStringLiteral("Stream Archive/same.mp3"), "same length");
    const QString zip = Out + QStringLiteral("b.zip");
    ASSERT_TRUE(vc::SettingsBackupWrite(Data, zip).Fatal.isEmpty());
    // Since the backup: the day went on, the recording finished, the settings changed, an
    // old report got lost, and one recording was rewritten later at the same length.
    Put(QStringLiteral("player.ini"), "changed");
    Put(QStringLiteral("Reports/2026-12-28.csv"), "08:00:00,one\n08:04:00,two\n");
    QFile::remove(Data + QStringLiteral("Reports/2026-12-27.csv"));
    Put(QStringLiteral("Stream Archive/261228_0800.mp3"), QByteArray(115750, 'f'));
    // Eleven characters both times, so the length cannot decide and the modification time has to.
    Put(QStringLiteral("Stream Archive/same.mp3"), "SAME LENGTH");
    // Ten minutes are far more than the two-second steps of ZIP times, so rounding cannot make the
    // two copies look equally old.
    const QDateTime later = QDateTime::currentDateTime().addSecs(600);
    {
        // The inner block closes the file before the restore gets to see it.
        QFile f(Data + QStringLiteral("Stream Archive/same.mp3"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(later, QFileDevice::FileModificationTime));
    }
    const vc::TBackupResult r = vc::SettingsRestore(Data, zip);
    EXPECT_TRUE(r.Fatal.isEmpty()) << r.Fatal.toStdString();
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(r.Restored);
    // Replaced although it changed after the backup: keeping the current file is for reports and
    // recordings, not for the settings.
    EXPECT_EQ(Get(QStringLiteral("player.ini")), QByteArray("[a]\nb=1\n"));
    EXPECT_EQ(Get(QStringLiteral("Reports/2026-12-28.csv")), QByteArray("08:00:00,one\n08:04:00,two\n"));
    // A missing report has no current content to keep, so the archive's copy comes back.
    EXPECT_EQ(Get(QStringLiteral("Reports/2026-12-27.csv")), QByteArray("yesterday\n"));
    EXPECT_EQ(Get(QStringLiteral("Stream Archive/261228_0800.mp3")), QByteArray(115750, 'f'));
    EXPECT_EQ(Get(QStringLiteral("Stream Archive/same.mp3")), QByteArray("SAME LENGTH"));
    QStringList kept = r.Kept;
    // Sorted because the order in which files are kept is not under test. The .cue file, unchanged
    // since the backup, must not appear.
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"Reports/2026-12-28.csv (kept the current file: the archive's copy is shorter)",
                                 "Stream Archive/261228_0800.mp3 (kept the current file: the archive's copy is shorter)",
                                 "Stream Archive/same.mp3 (kept the current file: the archive's copy is older)"}));
}

TEST_F(Backup, OneSizeRuleForBackupAndRestore)
{
    Put(QStringLiteral("player.ini"), QByteArray(1000, 'i'));
    Put(QStringLiteral("Stream Archive/big.mp3"), QByteArray(3000, 'b'));
    Put(QStringLiteral("Presets/p.prs"), QByteArray(1500, 'p'));
    vc::TBackupLimits lim;
    // big.mp3 with 3000 bytes exceeds the entry cap, and the other two make 2500. All three would
    // come to 5500, so the test also shows that a file left out does not count towards the total
    // of 4000.
    lim.EntryCap = 2000;
    lim.TotalCap = 4000;
    // A file over the limit is listed and left out; the rest is saved.
    const QString zip = Out + QStringLiteral("b.zip");
    vc::TBackupResult r = vc::SettingsBackupWrite(Data, zip, {}, lim);
    EXPECT_TRUE(r.Fatal.isEmpty()) << r.Fatal.toStdString();
    ASSERT_EQ(r.Errors.size(), 1);
    EXPECT_TRUE(r.Errors[0].contains(QStringLiteral("big.mp3 (larger than 2000 bytes: a backup holds files of up to 2000 bytes each and 4000 bytes in all)")))
        << r.Errors[0].toStdString();
    EXPECT_EQ(ZipNames(zip), (QStringList{"Presets/p.prs", "player.ini"}));
    // What it writes, the restore takes whole under the same limits.
    vc::TRestoreOptions o;
    // Assigning through the base type copies the limits and leaves the restore's other options
    // alone.
    static_cast<vc::TBackupLimits &>(o) = lim;
    const vc::TBackupResult back = vc::SettingsRestore(Data, zip, o);
    EXPECT_TRUE(back.Fatal.isEmpty() && back.Errors.isEmpty()) << back.Fatal.toStdString();
    // Over the total: refused before anything is written, the old archive kept.
    Put(QStringLiteral("Presets/q.prs"), QByteArray(1800, 'q'));
    const QByteArray before = vctest::readFile(zip);
    r = vc::SettingsBackupWrite(Data, zip, {}, lim);
    EXPECT_TRUE(r.Fatal.contains(QStringLiteral("a backup holds files of up to 2000 bytes each and 4000 bytes in all")))
        << r.Fatal.toStdString();
    // Comparing the bytes shows that the old archive was not even rewritten with fewer files.
    EXPECT_EQ(vctest::readFile(zip), before);
    EXPECT_EQ(QDir(Out).entryList(QDir::Files | QDir::Hidden), QStringList{"b.zip"});
    EXPECT_EQ(vc::BackupSizeRule(), QStringLiteral("a backup holds files of up to 1 GiB each and 4 GiB in all"));
}

TEST_F(Backup, FilesThatChangeWhileTheArchiveIsWrittenCostOnlyThemselves)
{
    // Each file repeats one letter, "a" to "f", so the first byte read back at the end tells which
    // content was archived.
    for (int i = 0; i < 6; ++i)
        Put(QStringLiteral("Presets/%1.prs").arg(i), QByteArray(300000, char('a' + i)));
    Put(QStringLiteral("Reports/2026-12-28.csv"), "line one\n");
    const QString zip = Out + QStringLiteral("b.zip");
    bool done = false;
    // Once the archive is being written: one file goes, one is replaced by a longer one,
    // the day's report grows.
    const vc::TBackupResult r = vc::SettingsBackupWrite(Data, zip, [&](int APercent) {
        // Progress comes in repeatedly, but the changes are made once, at the first report of 5
        // percent or more, when the writing has begun.
        if (done || APercent < 5)
            return;
        done = true;
        QFile::remove(Data + QStringLiteral("Presets/2.prs"));
        // Written aside and renamed over the old file, so the path leads to a new and longer file
        // in one step, instead of the old one being rewritten in place.
        const QString tmp = Data + QStringLiteral("Presets/new");
        vctest::writeFile(tmp, QByteArray(400000, 'N'));
        ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(Data + QStringLiteral("Presets/4.prs")).constData());
        QFile f(Data + QStringLiteral("Reports/2026-12-28.csv"));
        if (f.open(QIODevice::Append))
            f.write("line two\n");
    });
    // Had the callback never acted, the checks below would prove nothing.
    ASSERT_TRUE(done);
    EXPECT_TRUE(r.Fatal.isEmpty()) << r.Fatal.toStdString();
    // Only the vanished file is an error; the replaced one and the growing one are not.
    ASSERT_EQ(r.Errors.size(), 1) << r.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(r.Errors[0].contains(QStringLiteral("Presets/2.prs"))) << r.Errors[0].toStdString();
    // Read back with an independent reader.
    QByteArray out;
    // testzip reads the entries and checks their CRCs; then each name is printed with its length
    // and first byte.
    ASSERT_EQ(vctest::runProgram(Python(), {"-c", "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                                                  "assert z.testzip() is None\n"
                                                  "for n in sorted(z.namelist()): d = z.read(n); print(n, len(d), d[:1].decode())",
                                            zip},
                                 &out),
              0)
        << out.toStdString();
    // Presets/4.prs is the new file, whole, with 400000 bytes. The report has 9 bytes, "line one"
    // and its line break; the 9 appended during the writing stay out.
    EXPECT_EQ(QString::fromUtf8(out).trimmed().split(u'\n'),
              (QStringList{"Presets/0.prs 300000 a", "Presets/1.prs 300000 b", "Presets/3.prs 300000 d",
                           "Presets/4.prs 400000 N", "Presets/5.prs 300000 f", "Reports/2026-12-28.csv 9 l"}));
}

TEST_F(Backup, TheCommandsBackupRunsOnAWorkerAndLogsItsFailure)
{
    reportstest::EnsurePlayerSettings();
    reportstest::TLogSink log;
    // The sink has to be in place before the backup starts, since the failure is to be found in
    // the log.
    vc::SetMainLogService(&log);
    // A folder under the target's name makes the backup fail, as in the first test.
    QDir().mkpath(Out + QStringLiteral("taken.zip"));
    vc::StartSettingsBackup(Out + QStringLiteral("taken.zip"));
    // The work runs on another thread, so the test waits up to 60 seconds for the count of running
    // backups to reach zero.
    EXPECT_TRUE(vctest::waitUntil([] { return vc::RunningSettingsBackups() == 0; }, 60000));
    vc::WaitForSettingsBackups();
    // Taken away only after both waits and before the sink goes out of scope, so that no worker
    // logs to a destroyed object.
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
    // Without the execute bit the script could not be started.
    ASSERT_TRUE(QFile::setPermissions(guard, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QStringList order;
    const int hook = vc::AddRestartClosingHook([&] { order << QStringLiteral("closed"); });
    const auto dropHook = qScopeGuard([hook] { vc::RemoveRestartClosingHook(hook); }); // it holds locals
    int code = -1;
    // The exit is a callback, so the test process lives on and can record that it comes after the
    // closing hook.
    vc::RestartThroughWatchdog(prog, QStringLiteral("/opt/vc/player"), [&](int ACode) {
        order << QStringLiteral("exit");
        code = ACode;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(order, (QStringList{"closed", "exit"}));
    // The guard is a process of its own, and its output may arrive after the call has returned.
    ASSERT_TRUE(vctest::waitUntil([&] { return QFile::exists(argsFile); }, 30000));
    EXPECT_EQ(QString::fromUtf8(vctest::readFile(argsFile)),
              QStringLiteral("--restart\n%1\n/opt/vc/player\n").arg(QCoreApplication::applicationPid()));
    // No guard there: an error, and nothing closes.
    order.clear();
    // The absent guard has to be noticed before anything closes. The hook is still registered
    // here, so an empty order proves that neither it nor the exit was called.
    EXPECT_THROW(vc::RestartThroughWatchdog(Dir.filePath(QStringLiteral("none/")), QStringLiteral("/x"), [&](int) { order << "exit"; }),
                 Exception);
    EXPECT_TRUE(order.isEmpty());
}

} // namespace
