// The progress window's jobs: the folder search against Python's os.walk of the
// same tree, the numbered copy with the track rows of a real SQLite database,
// the copy question, and stopping a copy half-way (Esc, or the window closed)
// without a partial file.
#include "player/panels/frm_progress.h"
#include "player/panels/tests/panel_testutil.h"

#include "core/sysutils.h"
#include "data/db_sqlite.h"
#include "playback/m3u.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using paneltest::BoxRecorder;
using paneltest::Python;

void Write(const QString &APath, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(APath).path());
    ASSERT_TRUE(vctest::writeFile(APath, AData)) << APath.toStdString();
}

// The same walk in Python: os.walk following links, except into a folder on the
// way there; files whose extension (any case) is supported; depth first with
// each folder's entries in name order, which is the order of the paths'
// components.
QStringList PythonWalk(const QString &ARoot)
{
    const char *script = R"(
import os, sys
root, exts = sys.argv[1], set(sys.argv[2].split(','))
out = []
for dp, dns, fns in os.walk(root, followlinks=True):
    rel = os.path.relpath(dp, root)
    anc = {os.path.realpath(root)}
    p = root
    for part in ([] if rel == '.' else rel.split(os.sep)):
        p = os.path.join(p, part)
        anc.add(os.path.realpath(p))
    dns[:] = [d for d in dns if os.path.realpath(os.path.join(dp, d)) not in anc]
    out += [os.path.join(dp, f) for f in fns if os.path.splitext(f)[1][1:].lower() in exts]
out.sort(key=lambda p: os.path.relpath(p, root).split(os.sep))
sys.stdout.write('\n'.join(out))
)";
    QByteArray out;
    EXPECT_EQ(
        vctest::runProgram(
            Python(), {QStringLiteral("-c"), QString::fromUtf8(script), ARoot, SupportedExtensions().join(u',')}, &out),
        0);
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

QStringList SearchThroughTheWindow(const QString &AFolder, bool *ACalled = nullptr)
{
    QStringList got;
    bool called = false;
    // A watchdog against a hang: the window closes by itself when the search is
    // done.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
        ADD_FAILURE() << "the search did not end";
    });
    watchdog.start(30000);
    SearchDirWithProgress(QStringLiteral("Please wait..."), AFolder, [&](QStringList AList) {
        called = true;
        got = std::move(AList);
    });
    if (ACalled)
        *ACalled = called;
    return got;
}

class ProgressJobs : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString P(const QString &ARel) const { return Dir.filePath(ARel); }
    QTemporaryDir Dir;
};

} // namespace

TEST_F(ProgressJobs, FolderSearchEqualsPythonsWalkInTheSameOrder)
{
    for (const char *f : {"b.mp3", "A.MP3", "z.Flac", "notes.txt", "cover.JPG", "sub/c.wav", "sub/d.txt",
                          "sub/deeper/e.ogg", "sub/zz.mp3", "m/x.mp3", "noext", "Sub2/F.WAV"})
        Write(P(QStringLiteral("root/") + QLatin1String(f)), "x");
    QDir().mkpath(P("root/empty"));
    QDir().mkpath(P("root/sub/emptytoo"));
    // A link back to the root and one to its parent folder: followed, they would
    // never end.
    ASSERT_EQ(symlink("..", QFile::encodeName(P("root/sub/up")).constData()), 0);
    ASSERT_EQ(
        symlink(QFile::encodeName(P("root")).constData(), QFile::encodeName(P("root/sub/deeper/loop")).constData()), 0);
    // A link to a folder elsewhere is searched like a folder.
    Write(P("elsewhere/g.mp3"), "x");
    ASSERT_EQ(symlink(QFile::encodeName(P("elsewhere")).constData(), QFile::encodeName(P("root/link")).constData()), 0);

    const QStringList expected = PythonWalk(P("root"));
    ASSERT_EQ(expected.size(), 9) << expected.join(u'\n').toStdString();
    bool called = false;
    EXPECT_EQ(SearchThroughTheWindow(P("root"), &called), expected);
    EXPECT_TRUE(called);
    // Files of a subfolder come at its place among its parent's entries.
    EXPECT_EQ(expected.indexOf(P("root/m/x.mp3")) + 1, expected.indexOf(P("root/sub/c.wav")));

    const QStringList none = SearchThroughTheWindow(P("root/empty"), &called);
    EXPECT_TRUE(called);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(ProgressJobs, ElapsedTime)
{
    EXPECT_EQ(TProgressFrm::FormatElapsed(QStringLiteral("Elapsed:"), 75000), "Elapsed: 01:15");
    EXPECT_EQ(TProgressFrm::FormatElapsed(QStringLiteral("Elapsed:"), 3725000), "Elapsed: 1:02:05");
    EXPECT_EQ(TProgressFrm::FormatElapsed(QStringLiteral("Elapsed:"), 999), "Elapsed: 00:00");
}

namespace {

class CopyJobs : public ProgressJobs
{
protected:
    void SetUp() override
    {
        ProgressJobs::SetUp();
        Db.SetUserDir(Dir.path());
        Db.Connect(P("tracks.db"));
        ASSERT_TRUE(Db.PingResult());
        dmSQLite = &Db;
        for (int i = 1; i <= 3; ++i) {
            const QString fn = P(QStringLiteral("src/s%1.mp3").arg(i));
            Write(fn, QByteArray("audio ") + QByteArray::number(i));
            Sources << fn;
        }
        QDir().mkpath(P("out"));
        // Stored parameters for the first and the third track only.
        for (int i : {0, 2}) {
            TPlaylistEntry T;
            T.CueIn = 100 * (i + 1);
            T.Rating = 4;
            ASSERT_TRUE(Db.SetTrackParams(Db.GetTrackId(Sources[i], true), T));
        }
    }
    void TearDown() override { dmSQLite = nullptr; }
    // The copy's stored cue-in; -2 when it has no row.
    int StoredCueIn(const QString &AFile)
    {
        const int64_t id = Db.GetTrackId(AFile, false);
        if (id == -1)
            return -2;
        TPlaylistEntry T;
        bool valid = false;
        return Db.GetTrackParams(id, T, valid) && valid ? T.CueIn : -3;
    }
    TdmSQLite Db;
    QStringList Sources;
};

} // namespace

TEST_F(CopyJobs, NumberedCopiesWithTheirTrackRows)
{
    CopyFilesWithProgress(QStringLiteral("Copying..."), Sources, P("out"), true);
    EXPECT_EQ(QDir(P("out")).entryList(QDir::Files, QDir::Name),
              (QStringList{"001. s1.mp3", "002. s2.mp3", "003. s3.mp3"}));
    EXPECT_EQ(vctest::readFile(P("out/003. s3.mp3")), "audio 3");
    EXPECT_EQ(StoredCueIn(P("out/001. s1.mp3")), 100);
    EXPECT_EQ(StoredCueIn(P("out/002. s2.mp3")), -2); // no parameters, no row
    EXPECT_EQ(StoredCueIn(P("out/003. s3.mp3")), 300);

    // Without numbering the names stay.
    QDir().mkpath(P("plain"));
    CopyFilesWithProgress(QStringLiteral("Copying..."), Sources.mid(0, 1), P("plain/"), false);
    EXPECT_EQ(QDir(P("plain")).entryList(QDir::Files), QStringList{"s1.mp3"});
}

TEST_F(CopyJobs, AnExistingTargetIsAskedAboutOnce)
{
    struct Case
    {
        const char *Name;
        int Answer;
        QStringList Files;       // what the target folder holds afterwards
        QByteArray SecondTarget; // the content of "002. s2.mp3" afterwards
    };
    const Case cases[] = {
        {"Retry after the target went", IDRETRY, {"001. s1.mp3", "002. s2.mp3", "003. s3.mp3"}, "audio 2"},
        {"Ignore keeps the old file", IDIGNORE, {"001. s1.mp3", "002. s2.mp3", "003. s3.mp3"}, "old"},
        {"Abort ends the copy", IDABORT, {"001. s1.mp3", "002. s2.mp3"}, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(P("out")).removeRecursively();
        QDir().mkpath(P("out"));
        Write(P("out/002. s2.mp3"), "old");
        QStringList asked;
        const vc::TMessageBoxPresenter old =
            vc::SetMessageBoxPresenter([&](const QString &Text, const QString &Caption, int Flags) {
                asked << Caption + QStringLiteral("|") + Text;
                EXPECT_EQ(Flags, MB_ABORTRETRYIGNORE | MB_ICONERROR);
                if (c.Answer == IDRETRY)
                    QFile::remove(P("out/002. s2.mp3"));
                return c.Answer;
            });
        CopyFilesWithProgress(QStringLiteral("Copying..."), Sources, P("out"), true);
        vc::SetMessageBoxPresenter(old);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Copy error|Copy error. File: ") + Sources[1] +
                                        QStringLiteral("\nError: ")))
            << asked[0].toStdString();
        EXPECT_EQ(QDir(P("out")).entryList(QDir::Files, QDir::Name), c.Files);
        EXPECT_EQ(vctest::readFile(P("out/002. s2.mp3")), c.SecondTarget);
    }
}

// A source that delivers its bytes only when the test says so: a named pipe.
TEST_F(CopyJobs, AStoppedCopyLeavesNoPartialFile)
{
    struct Case
    {
        const char *Name;
        bool CloseBox; // the window closed (else Esc)
    };
    // The copy closes the pipe when it stops; the writer then gets EPIPE, not a
    // signal.
    const sighandler_t oldPipe = signal(SIGPIPE, SIG_IGN);
    for (const Case c : {Case{"Esc", false}, Case{"window closed", true}}) {
        SCOPED_TRACE(c.Name);
        const QString fifo = P(QStringLiteral("pipe%1.mp3").arg(c.CloseBox));
        ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString target = P(QStringLiteral("out/pipe%1.mp3").arg(c.CloseBox));
        std::atomic<bool> release{false};
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY);
            if (fd < 0)
                return;
            const QByteArray block(64 * 1024, 'a');
            ssize_t ignored = ::write(fd, block.constData(), size_t(block.size()));
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (int i = 0; i < 8; ++i)
                ignored = ::write(fd, block.constData(), size_t(block.size()));
            (void)ignored;
            ::close(fd);
        });
        bool stoppedWhileCopying = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QFileInfo(target).size() < 64 * 1024)
                return;
            poll.stop();
            TProgressFrm *f = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<TProgressFrm *>(w); p && p->isVisible())
                    f = p;
            if (f) {
                stoppedWhileCopying = true;
                if (c.CloseBox) {
                    f->close();
                } else {
                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(f, &esc);
                }
            }
            release = true; // the rest of the source arrives after the stop
        });
        poll.start(5);
        CopyFilesWithProgress(QStringLiteral("Copying..."), {fifo, Sources[0]}, P("out"), false);
        // Closed, the window did not wait for the worker still reading.
        release = true;
        writer.join();
        EXPECT_TRUE(stoppedWhileCopying);
        EXPECT_TRUE(vctest::waitUntil([&] { return !QFile::exists(target); }, 10000));
        EXPECT_FALSE(QFile::exists(P("out/s1.mp3")));
    }
    signal(SIGPIPE, oldPipe);
}

TEST_F(CopyJobs, AWindowClosedDuringTheQuestionEndsTheCopy)
{
    Write(P("out/s1.mp3"), "old");
    int asked = 0;
    const vc::TMessageBoxPresenter old = vc::SetMessageBoxPresenter([&](const QString &, const QString &, int) {
        ++asked;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TProgressFrm *>(w); f && f->isVisible())
                f->close();
        QFile::remove(P("out/s1.mp3"));
        return IDRETRY; // too late: the closed window already answered Abort
    });
    CopyFilesWithProgress(QStringLiteral("Copying..."), Sources, P("out"), false);
    vc::SetMessageBoxPresenter(old);
    EXPECT_EQ(asked, 1);
    // The worker ends on its own; nothing more is copied.
    vctest::waitUntil([] { return false; }, 200);
    EXPECT_TRUE(QDir(P("out")).entryList(QDir::Files).isEmpty());
}

TEST_F(ProgressJobs, ModelessUseDisablesItsParentUntilFinish)
{
    QWidget parent;
    parent.show();
    TProgressFrm *f = TProgressFrm::Start(&parent);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(parent.isEnabled());
    EXPECT_TRUE(f->isEnabled());
    EXPECT_EQ(f->lbTitle->text(), QString());
    f->SetTitle(QStringLiteral("Scanning"));
    f->SetProgressMax(10);
    f->SetProgress(4, QStringLiteral("/music/a/very/long/path/") + QString(200, u'x') + QStringLiteral("/end.mp3"));
    EXPECT_EQ(f->ProgressBar1->value(), 4);
    EXPECT_LE(f->lbSubTitle->fontMetrics().horizontalAdvance(f->lbSubTitle->text()), f->lbSubTitle->width());
    EXPECT_TRUE(f->lbSubTitle->text().endsWith(QStringLiteral("end.mp3")));
    f->SetProgress(-1, QString()); // the bar stays, the text empties
    EXPECT_EQ(f->ProgressBar1->value(), 4);
    EXPECT_EQ(f->lbSubTitle->text(), QString());
    TProgressFrm::Finish(f);
    EXPECT_TRUE(parent.isEnabled());
}
