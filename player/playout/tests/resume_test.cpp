// The resume point on a real main playback (manual clock, generated tracks): the file as
// written, read back by an independent reader, the resume and start-up cases, and a save
// killed half-way.
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "playback/playlistfile.h"
#include "playback/tests/playout_fixture.h"
#include "player/playout/playerservices.h"
#include "player/playout/tests/playout_testutil.h"
#include "player/playout/vc_resume.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using playouttest::TKeptMainLog;

// The playback control's part over one plain playlist, tab 3.
struct TPlainLink : vc::IPlaybackControlLink
{
    TPlayback *Pb = nullptr;
    TPlaylist *Pl = nullptr;
    int Plays = 0;
    void SetMainPlayback(TPlayback *APlayback) override { Pb = APlayback; }
    int CurPlaylistIdx() const override { return 3; }
    bool SaveCurPlaylist(const QString &AFileName) override
    {
        return SavePlaylistFile(*Pl, AFileName, TPlaylistSaveFlags(psSaveState | psForceUTF8));
    }
    void DoPlay() override
    {
        ++Plays;
        if (Pl->GetCurrentTrackIndex() >= 0)
            Pb->Play(0, false);
    }
};

QString Utf16Text(const QByteArray &ABytes)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(ABytes.constData() + 2), (ABytes.size() - 2) / 2);
}

class Resume : public vctest::PlayoutFixture
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void ConfigurePlayback() override
    {
        ASSERT_TRUE(Data.isValid());
        vc::SetupDataFolder(Data.path() + QLatin1Char('/'), {});
        ASSERT_TRUE(UsrDir().startsWith(Data.path()));
        SetProfileFileName(UsrDir() + QStringLiteral("Profile/Station.prf"));
        vc::SetMainLogService(&Log);
        vc::SetResumeStarted(false);
        SystemIni()->IsWatchdog = false;
        Link.Pb = Pb.get();
        Link.Pl = &Pl;
        A = Track(QStringLiteral("a.wav"), 3, 400);
        B = Track(QStringLiteral("b.wav"), 3, 500);
        C = Track(QStringLiteral("c.wav"), 3, 600);
        Pb->SetCurrentPlaylist(&Pl);
    }
    void TearDown() override
    {
        vc::SetMainLogService(nullptr);
        vc::SetResumeStarted(false);
        PlayoutFixture::TearDown();
    }
    void StoreFile(const QString &AName, int APos, int AIdx)
    {
        ASSERT_TRUE(vc::WriteResumePoint(vc::ResumePlaybackIniFile(), {AName, APos, AIdx}));
    }
    int PlayingIndex() { return Engaged() ? Pl.GetCurrentTrackIndex() : -1; }
    int Position() { return Pb->MainStream() ? Pb->MainStream()->GetPlaybackPos() : -1; }

    QTemporaryDir Data;
    TKeptMainLog Log;
    TPlainLink Link;
    QString A, B, C;
};

} // namespace

TEST_F(Resume, FileHoldsOneUtf16SectionAndItsBackup)
{
    Add(A);
    Add(B);
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(1));
    Pb->Play(0, false);
    Run(vctest::Rate); // one second in
    vc::SetResumeStarted(true);
    vc::SetPlaylistResumePoint(Pb.get(), &Link, false);

    QFile f(vc::ResumePlaybackIniFile());
    ASSERT_EQ(vc::ResumePlaybackIniFile(), UsrDir() + QStringLiteral("Profile/resumeplayback.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const int pos = Position();
    EXPECT_GE(pos, 900);
    EXPECT_EQ(Utf16Text(bytes), QStringLiteral("[LastFile]\r\nLastFileName=%1\r\nLastFilePos=%2\r\nLastFileIdx=1\r\n")
                                    .arg(B)
                                    .arg(pos));
    QFile bak(vc::ResumePlaybackIniFile() + QStringLiteral(".bak"));
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    EXPECT_EQ(bak.readAll(), bytes);

    // An independent reader.
    if (vctest::haveProgram(QStringLiteral("python3"))) {
        QProcess py;
        py.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser,sys\nc=configparser.ConfigParser()\nc.optionxform=str\n"
                                 "c.read(sys.argv[1],encoding='utf-16')\ns=c['LastFile']\n"
                                 "print(s['LastFileName']);print(s['LastFilePos']);print(s['LastFileIdx'])"),
                  vc::ResumePlaybackIniFile()});
        ASSERT_TRUE(py.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).split('\n'),
                  (QStringList{B, QString::number(pos), "1", ""}));
    }
    // The tab's playlist beside the profile.
    EXPECT_EQ(vc::ResumePlaylistFileName(3), UsrDir() + QStringLiteral("Profile/Station_3.m3u"));
    QFile m3u(vc::ResumePlaylistFileName(3));
    ASSERT_TRUE(m3u.open(QIODevice::ReadOnly));
    const QByteArray list = m3u.readAll();
    EXPECT_TRUE(list.contains("a.wav") && list.contains("b.wav"));
}

TEST_F(Resume, StoredNameCarriesNoStreamCredentialsAndMatchesWithout)
{
    Add(A);
    Add(QStringLiteral("http://dj:s3cret@radio.example:8000/live"));
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(1));
    vc::SetResumeStarted(true);
    vc::SetPlaylistResumePoint(Pb.get(), nullptr, false);
    const vc::TResumePoint p = vc::ReadResumePoint(vc::ResumePlaybackIniFile());
    EXPECT_EQ(p.LastFileName, "http://radio.example:8000/live");
    QFile f(vc::ResumePlaybackIniFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(Utf16Text(f.readAll()).contains("s3cret"));
    EXPECT_EQ(vc::FindResumeItem(Pl, p.LastFileName, 0), 1);
    // An older file that still holds them matches too.
    EXPECT_EQ(vc::FindResumeItem(Pl, QStringLiteral("http://dj:s3cret@radio.example:8000/live"), -1), 1);
}

TEST_F(Resume, ResumeCases)
{
    const struct
    {
        const char *Name;
        int Items;      // a, b, c taken in order
        QString Stored; // "" none; "A"/"B"/"C" a track; anything else a file not in the list
        int Idx;
        int Pos;
        int WantIdx; // -1 nothing plays
        bool WantSeek;
        const char *WantLog;
    } cases[] = {
        {"index points elsewhere, file found by name", 3, "C", 5, 1500, 2, true, "2 Resume playback: item 3, %1 at 0:01"},
        {"index and file agree", 3, "B", 1, 800, 1, true, "2 Resume playback: item 2, %1 at 0:00"},
        {"file no longer in the list", 3, "gone.wav", 1, 1500, 0, false,
         "0 Resume playback: unable to resume from the last playback point. Starting the first track."},
        {"stopped: empty name", 3, "", 1, 1500, -1, false, nullptr},
        {"empty playlist", 0, "B", 0, 1500, -1, false, "0 Resume playback failed: the playlist is empty"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Pb->Stop(0);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Log.Lines.clear();
        const QString files[] = {A, B, C};
        for (int i = 0; i < c.Items; ++i)
            Add(files[i]);
        const QString stored = c.Stored == "A" ? A : c.Stored == "B" ? B : c.Stored == "C" ? C : c.Stored;
        StoreFile(stored, c.Pos, c.Idx);
        vc::SetResumeStarted(false);
        vc::ResumeLastPlayback(Pb.get());
        EXPECT_TRUE(vc::ResumeStarted());
        EXPECT_EQ(PlayingIndex(), c.WantIdx);
        if (c.WantIdx >= 0) {
            const int pos = Position();
            if (c.WantSeek) {
                EXPECT_GE(pos, c.Pos - 50);
                EXPECT_LE(pos, c.Pos + 200);
            } else {
                EXPECT_LT(pos, 200);
            }
        }
        QString want = QString::fromLatin1(c.WantLog);
        if (want.contains(QLatin1String("%1")))
            want = want.arg(stored);
        EXPECT_EQ(Log.Lines, c.WantLog ? QStringList{want} : QStringList());
    }
}

TEST_F(Resume, StopThenRestartResumesNothing)
{
    Add(A);
    Add(B);
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(1));
    Pb->Play(0, false);
    Run(vctest::Rate / 2);
    vc::SetResumeStarted(true);
    vc::SetPlaylistResumePoint(Pb.get(), &Link, true); // the stop handler's store
    Pb->Stop(0);
    vc::ResumeLastPlayback(Pb.get());
    EXPECT_FALSE(Engaged());
    EXPECT_TRUE(vc::ReadResumePoint(vc::ResumePlaybackIniFile()).LastFileName.isEmpty());
}

// Each restart resumes where the one before ended, also when the player ends again within
// seconds: the point is stored from the first second of playing, not only at the 20 s store.
TEST_F(Resume, ThePointMovesWithPlayingAfterEachRestart)
{
    const QString D = Track(QStringLiteral("d.wav"), 10, 700);
    Add(A);
    Add(B);
    Add(D);
    StoreFile(D, 300, 2);
    int last = 300;
    for (int restart = 0; restart < 3; ++restart) {
        SCOPED_TRACE(restart);
        Pb->Stop(0);
        vc::SetResumeStarted(false);
        vc::ResumeLastPlayback(Pb.get());
        ASSERT_EQ(PlayingIndex(), 2);
        Run(vctest::Rate * 6 / 10);
        vc::StoreResumePosition(Pb.get()); // the one-second timer
        const vc::TResumePoint p = vc::ReadResumePoint(vc::ResumePlaybackIniFile());
        EXPECT_EQ(p.LastFileName, D);
        EXPECT_EQ(p.LastFileIdx, 2);
        EXPECT_GE(p.LastFilePos, last + 500);
        EXPECT_LE(p.LastFilePos, last + 900);
        last = p.LastFilePos;
    }
    // Paused or stopped, the point stays where playing left it.
    Pb->Pause(0);
    Run(vctest::Rate / 2);
    vc::StoreResumePosition(Pb.get());
    Pb->Stop(0);
    vc::StoreResumePosition(Pb.get());
    EXPECT_EQ(vc::ReadResumePoint(vc::ResumePlaybackIniFile()).LastFilePos, last);
}

TEST_F(Resume, NothingIsStoredBeforeAResumeWithTheWatchdogOff)
{
    Add(A);
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(0));
    vc::SetPlaylistResumePoint(Pb.get(), &Link, false);
    Pb->Play(0, false);
    vc::StoreResumePosition(Pb.get());
    EXPECT_FALSE(QFile::exists(vc::ResumePlaybackIniFile()));
    EXPECT_FALSE(QFile::exists(vc::ResumePlaylistFileName(3)));
    SystemIni()->IsWatchdog = true;
    vc::SetPlaylistResumePoint(Pb.get(), &Link, false);
    SystemIni()->IsWatchdog = false;
    EXPECT_EQ(vc::ReadResumePoint(vc::ResumePlaybackIniFile()).LastFileName, A);
}

TEST_F(Resume, AutoexecCases)
{
    const struct
    {
        const char *Name;
        const char *File; // null: no file
        bool AfterGuardRestart;
        bool WantResume;
        bool WantStart;
    } cases[] = {
        {"no file", nullptr, false, false, false},
        {"resume first wins", "resumeplaylist\r\nstartplaylist\r\n", false, true, false},
        {"capitals", "STARTPLAYLIST", false, false, true},
        {"leading blank", " startplaylist\nresume", false, false, false},
        {"other lines first", "# station\nstartPlaylist\n", false, false, true},
        // After the guard's restart the resume wins over the start-up playlist.
        {"restarted: start playlist resumes", "startplaylist\r\n", true, true, false},
        {"restarted: resume", "resumeplaylist\r\n", true, true, false},
        {"restarted: no file", nullptr, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Pb->Stop(0);
        Pl.ClearPlaylist(TPlaylistClearFlag::cfAll);
        Add(A);
        Add(B);
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(1));
        Link.Plays = 0;
        const QString file = UsrDir() + QStringLiteral("autoexec.ini");
        QFile::remove(file);
        if (c.File) {
            ASSERT_TRUE(vctest::writeFile(file, c.File));
        }
        bool resumed = false;
        vc::ProcessAutoexecFile(Pb.get(), &Link, [&] { resumed = true; }, c.AfterGuardRestart);
        EXPECT_EQ(resumed, c.WantResume);
        EXPECT_EQ(Link.Plays, c.WantStart ? 1 : 0);
        EXPECT_EQ(PlayingIndex(), c.WantStart ? 0 : -1);
    }
}

TEST_F(Resume, UnreadableFileGivesTheDefaults)
{
    const QString f = vc::ResumePlaybackIniFile();
    QDir().mkpath(QFileInfo(f).path());
    ASSERT_TRUE(vctest::writeFile(f, QByteArray("\xFF\xFE\x00\xD8garbage", 10)));
    const vc::TResumePoint p = vc::ReadResumePoint(f);
    EXPECT_TRUE(p.LastFileName.isEmpty());
    EXPECT_EQ(p.LastFilePos, 0);
    EXPECT_EQ(p.LastFileIdx, -1);
    const vc::TResumePoint none = vc::ReadResumePoint(f + QStringLiteral(".missing"));
    EXPECT_EQ(none.LastFileIdx, -1);
}

// A copy that cannot be made is told once, not at every store; the point is still written.
TEST_F(Resume, FailedBackupIsLoggedOnce)
{
    const QString f = vc::ResumePlaybackIniFile();
    ASSERT_TRUE(QDir().mkpath(f + QStringLiteral(".bak/blocked")));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(vc::WriteResumePoint(f, {A, i * 100, 0}));
    ASSERT_EQ(Log.Lines.size(), 1);
    EXPECT_TRUE(Log.Lines[0].startsWith(QStringLiteral("0 Copy failed: %1.bak (").arg(f))) << Log.Lines[0].toStdString();
    EXPECT_EQ(vc::ReadResumePoint(f).LastFilePos, 200);
    ASSERT_TRUE(QDir(f + QStringLiteral(".bak")).removeRecursively());
    EXPECT_TRUE(vc::WriteResumePoint(f, {A, 300, 0}));
    EXPECT_TRUE(QFile::exists(f + QStringLiteral(".bak")));
    EXPECT_EQ(Log.Lines.size(), 1);
}

// A process killed while it stores the point leaves a whole file: the last good one or
// the new one, never a part.
TEST_F(Resume, KilledSaveKeepsTheLastGoodFile)
{
    const QString f = vc::ResumePlaybackIniFile();
    const QString longName = QString(2000, QLatin1Char('x'));
    const QByteArray good0 = vc::ResumePointBytes({longName, 0, 0});
    const QByteArray good1 = vc::ResumePointBytes({longName, 1, 1});
    ASSERT_TRUE(vc::WriteResumePoint(f, {longName, 0, 0}));
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                try {
                    vc::WriteFileAtomically(f, i % 2 ? good1 : good0);
                } catch (...) {
                }
            }
        }
        // Let it write a while, then kill it wherever it is.
        for (int i = 0; i < 20 + round * 7; ++i)
            usleep(1000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        QFile in(f);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray now = in.readAll();
        EXPECT_TRUE(now == good0 || now == good1) << "round " << round << ", " << now.size() << " bytes";
        EXPECT_EQ(vc::ReadResumePoint(f).LastFileName, longName);
    }
}
