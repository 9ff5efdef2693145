// The helper link against the real vellacast_helper process: tag reads and writes through
// it, restarts, the block protocol's edge cases and the parent watch.
#include "data/tags_helperlink.h"
#include "core/utils.h"
#include "data/tags_copysweep.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "platform/winapi/ipc_common.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <atomic>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {

bool MakeAudio(const QString &APath, const QStringList &ACodec)
{
    return vctest::runProgram("ffmpeg", QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                                    "sine=f=440:d=2"}
                                            << ACodec << "-map_metadata" << "-1" << APath) == 0;
}

QString ProbeTag(const QString &AFile, const QString &AKey)
{
    QByteArray out;
    vctest::runProgram("ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of", "json", AFile}, &out);
    const QJsonObject tags = QJsonDocument::fromJson(out).object().value("format").toObject().value("tags").toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it)
        if (it.key().compare(AKey, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    return {};
}

class HelperLink : public ::testing::Test
{
protected:
    QTemporaryDir runtime;
    QTemporaryDir dir;
    QByteArray oldRuntime;
    TTagLibExternal *ext = nullptr;
    QString mp3, flac, cover;

    void SetUp() override
    {
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        vc::ipc::ResetEndpointFolder();
        auto loader = std::make_unique<TTagLibExternal>(QStringLiteral(VC_HELPER_PATH));
        ext = loader.get();
        SetTagLibLoader(std::move(loader));
        SetMultipleArtistSeparator(", ");
        mp3 = dir.filePath("Track.mp3");
        flac = dir.filePath("Track.flac");
        cover = dir.filePath("cover.png");
        ASSERT_TRUE(MakeAudio(mp3, {"-c:a", "libmp3lame"}));
        ASSERT_TRUE(MakeAudio(flac, {"-c:a", "flac"}));
        ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                "color=c=green:s=8x8", "-frames:v", "1", cover}),
                  0);
    }
    void TearDown() override
    {
        QList<qint64> pids;
        for (THelperProcess *h : {ext ? ext->FHelper.get() : nullptr, ext ? ext->FWriteHelper.get() : nullptr})
            if (h && h->FHelperProcess.IsValid() && h->FHelperProcess.Pid() > 0)
                pids << h->FHelperProcess.Pid();
        FreeTagLibLoader();
        for (qint64 pid : pids)
            kill(pid_t(pid), SIGKILL);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        vc::ipc::ResetEndpointFolder();
    }

    qint64 HelperPid() const { return ext->FHelper->FHelperProcess.Pid(); }
    qint64 WriterPid() const { return ext->FWriteHelper->FHelperProcess.Pid(); }

    // An MP3 of some 80 MB: its rewrite takes long enough to be caught half-way.
    QString MakeLargeMp3(const QString &AName)
    {
        const QString part = dir.filePath("part.mp3");
        const QString big = dir.filePath(AName);
        if (!MakeAudio(part, {"-c:a", "libmp3lame", "-b:a", "320k"}) ||
            vctest::runProgram("ffmpeg", {"-v", "error", "-y", "-stream_loop", "1000", "-i", part, "-c", "copy",
                                          "-map_metadata", "-1", big}) != 0)
            return {};
        QFile::remove(part);
        return big;
    }
    QStringList TagCopies() const
    {
        return QDir(dir.path()).entryList({".vctag-*"}, QDir::Files | QDir::Hidden | QDir::System);
    }
};

// Starts AWrite on a thread of its own and, the moment its copy appears beside the file,
// stops the writing helper (APid) where it is. False when the write ended before that.
bool StopWriterHalfWay(const std::function<QStringList()> &ACopies, const std::function<pid_t()> &APid,
                       std::atomic<int> &AResult, std::thread &AThread, const std::function<bool()> &AWrite)
{
    AThread = std::thread([&AResult, AWrite] { AResult = AWrite() ? 1 : 0; });
    const bool caught = vctest::waitUntil(
        [&] {
            if (AResult != -1)
                return true;
            const pid_t pid = APid();
            if (pid > 0 && !ACopies().isEmpty()) {
                kill(pid, SIGSTOP);
                return true;
            }
            return false;
        },
        60000);
    return caught && AResult == -1;
}

TEST_F(HelperLink, TagsWrittenAndReadThroughTheHelper)
{
    TTagLibTagger w;
    w.FTitle = QStringLiteral("Заголовок");
    w.FArtist = QStringLiteral("One, Two");
    w.FAlbum = "Album";
    w.FYear = "1987";
    w.FTrackNumber = "3";
    w.FGenre = "Rock";
    w.FComment = "via helper";
    w.FComposer = "Comp";
    ASSERT_TRUE(w.SaveToFile(mp3));
    EXPECT_NE(WriterPid(), qint64(getpid()));
    EXPECT_NE(WriterPid(), 0);

    // An independent reader sees what the helper wrote; two artists became two values.
    EXPECT_EQ(ProbeTag(mp3, "title"), QStringLiteral("Заголовок"));
    EXPECT_EQ(ProbeTag(mp3, "date"), "1987");

    TTagLibTagger r;
    ASSERT_TRUE(r.ReadFromFile(mp3));
    EXPECT_TRUE(r.FExists);
    EXPECT_EQ(r.FTitle, QStringLiteral("Заголовок"));
    EXPECT_EQ(r.FArtist, "One, Two");
    EXPECT_EQ(r.FYear, "1987");
    EXPECT_EQ(r.FTrackNumber, "3");
    EXPECT_EQ(r.FComposer, "Comp");
    EXPECT_TRUE(r.Picture().isEmpty());

    // Pictures cannot be written through the helper; read with kind 9 they come back.
    TTagLibTagger art;
    art.SetPicture(vctest::readFile(cover));
    EXPECT_FALSE(art.SaveArtwork(flac));
    {
        // Put a cover in with the library itself, then read it through the helper.
        TTagLibLoader direct;
        ASSERT_NE(direct.WriteArtwork, nullptr);
        const QByteArray bytes = vctest::readFile(cover);
        BSTR pic = SysAllocStringByteLen(bytes.constData(), uint32_t(bytes.size()));
        ASSERT_EQ(direct.WriteArtwork(reinterpret_cast<const char16_t *>(flac.utf16()), pic), 0);
        SysFreeString(pic);
    }
    TTagLibTagger withPic;
    withPic.FNeedPicture = true;
    ASSERT_TRUE(withPic.ReadFromFile(flac));
    EXPECT_EQ(withPic.Picture(), vctest::readFile(cover));
    TTagLibTagger noPic;
    ASSERT_TRUE(noPic.ReadFromFile(flac));
    EXPECT_TRUE(noPic.Picture().isEmpty());

    // The audio properties come through the helper too (the test files are mono 44.1 kHz).
    EXPECT_TRUE(QRegularExpression("^Mono \\d+kbps 44\\.1kHz$").match(GetAudioInfoText(flac)).hasMatch())
        << GetAudioInfoText(flac).toStdString();
    EXPECT_TRUE(QRegularExpression("^Mono 6\\dkbps 44\\.1kHz$").match(GetAudioInfoText(mp3)).hasMatch())
        << GetAudioInfoText(mp3).toStdString();
}

TEST_F(HelperLink, AYearThatIsNotANumberLeavesTheFileYear)
{
    TTagLibTagger w;
    w.FTitle = "T";
    w.FYear = "2004";
    ASSERT_TRUE(w.SaveToFile(mp3));
    w.FYear = "abc";
    w.FTitle = "T2";
    ASSERT_TRUE(w.SaveToFile(mp3));
    EXPECT_EQ(w.SaveNotice(), "The year \"abc\" is not a number; the year in " + mp3 + " was left unchanged.");
    TTagLibTagger r;
    ASSERT_TRUE(r.ReadFromFile(mp3));
    EXPECT_EQ(r.FTitle, "T2");
    EXPECT_EQ(r.FYear, "2004");
    // An empty year removes it.
    w.FYear = "";
    ASSERT_TRUE(w.SaveToFile(mp3));
    EXPECT_TRUE(w.SaveNotice().isEmpty());
    ASSERT_TRUE(r.ReadFromFile(mp3));
    EXPECT_EQ(r.FYear, "");
}

TEST_F(HelperLink, AKilledHelperIsRestartedOnlyAfterTheRelaunchInterval)
{
    TTagLibTagger t;
    ASSERT_TRUE(t.ReadFromFile(mp3));
    const qint64 first = HelperPid();
    ext->FHelper->FHelperProcess.Terminate(true);
    ext->FHelper->FHelperProcess.Wait(5000);

    // Within the interval after a launch a dead helper is not started again.
    ext->FHelper->RelaunchIntervalMs = 3600 * 1000;
    EXPECT_FALSE(t.ReadFromFile(mp3));
    EXPECT_EQ(HelperPid(), first);
    // Once it has passed, the next read starts a new helper and succeeds.
    ext->FHelper->RelaunchIntervalMs = 0;
    EXPECT_TRUE(t.ReadFromFile(mp3));
    EXPECT_NE(HelperPid(), first);
}

TEST_F(HelperLink, AHelperThatAnswersThePingWithZeroIsReplaced)
{
    TTagLibTagger t;
    ASSERT_TRUE(t.ReadFromFile(mp3));
    vc::ProcessHandle old = ext->FHelper->FHelperProcess;
    HWND liar = AllocateHWnd([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    ext->FHelper->FHelperWnd = liar;
    ext->FHelper->RelaunchIntervalMs = 0;
    EXPECT_TRUE(ext->FHelper->CheckProcess());
    EXPECT_EQ(old.Wait(5000), vc::ProcessHandle::WaitResult::Ended);
    EXPECT_NE(ext->FHelper->FHelperWnd.load(), liar);
    DeallocateHWnd(liar);
    EXPECT_TRUE(t.ReadFromFile(mp3));
}

TEST_F(HelperLink, WriteRequestsWithAWrongBlockCountAreRefused)
{
    TTagLibTagger t;
    ASSERT_TRUE(t.ReadFromFile(mp3)); // the helper runs
    const QStringList twelve = {mp3, "A", "Al", "Ti", "Ge", "Co", "1999", "1", "P", "AA", "C", "(c)"};
    for (int n : {11, 13}) {
        QStringList texts = twelve.mid(0, 11);
        if (n == 13)
            texts = twelve + QStringList{"extra"};
        QList<QByteArray> answer;
        EXPECT_EQ(ext->Request(HelperWriteTags, MakeBlocks(texts), HelperWriteAnswerBlocks, answer), -1);
        EXPECT_TRUE(ext->WritePS->FData.isEmpty()); // nothing was answered
    }
    ASSERT_TRUE(t.ReadFromFile(mp3));
    EXPECT_NE(t.FTitle, "Ti"); // nothing was written

    QList<QByteArray> answer;
    ASSERT_EQ(ext->Request(HelperWriteTags, MakeBlocks(twelve), HelperWriteAnswerBlocks, answer), 0);
    EXPECT_EQ(BlockText(answer.at(0)), "0");
    ASSERT_TRUE(t.ReadFromFile(mp3));
    EXPECT_EQ(t.FTitle, "Ti");
}

TEST_F(HelperLink, UnknownKindsOpenAndCloseThePipeAndLeaveTheResult)
{
    TTagLibTagger t;
    ASSERT_TRUE(t.ReadFromFile(mp3));
    for (ULONG_PTR kind : {ULONG_PTR(3), ULONG_PTR(5)}) {
        ASSERT_TRUE(ext->PS->StartReceive(5000));
        const QByteArray name = QByteArray(reinterpret_cast<const char *>(mp3.utf16()), mp3.size() * 2) + QByteArray(2, '\0');
        COPYDATASTRUCT cds;
        cds.dwData = kind;
        cds.cbData = DWORD(name.size());
        cds.lpData = name.constData();
        LRESULT r = 99;
        ASSERT_NE(SendMessageTimeout(ext->FHelper->FHelperWnd, WM_COPYDATA, ext->FHelper->FHelperProcessOurWndHandle,
                                     LPARAM(reinterpret_cast<intptr_t>(&cds)), 0, 10000, &r),
                  0);
        EXPECT_EQ(r, 0);
        ASSERT_TRUE(ext->PS->WaitForData(5000));
        EXPECT_TRUE(ext->PS->FData.isEmpty());
    }
}

// A helper that is slow to answer (a file on a slow share, a loaded machine) is waited for
// within the request's deadline: the read is whole, not empty.
TEST_F(HelperLink, ASlowHelperIsWaitedFor)
{
    TTagLibTagger w;
    w.FTitle = "Patience";
    ASSERT_TRUE(w.SaveToFile(mp3));
    ASSERT_TRUE(TTagLibTagger().ReadFromFile(mp3));
    const pid_t pid = pid_t(HelperPid());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    std::atomic<int> result{-1};
    TTagLibTagger r;
    std::thread reader([&] { result = r.ReadFromFile(mp3) ? 1 : 0; });
    QTimer::singleShot(1500, [pid] { kill(pid, SIGCONT); });
    EXPECT_TRUE(vctest::waitUntil([&] { return result != -1; }, 30000));
    reader.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(r.FTitle, "Patience");
    EXPECT_EQ(HelperPid(), pid); // not taken for a dead one
}

// A write held up half-way (here: its helper stopped) neither holds up reads nor lands
// after it was reported as failed: it is stopped with its helper, the file is as it was,
// and its copy is gone. Both go through the track information, as the remote
// "readtag" and tag writes do.
TEST_F(HelperLink, AWriteThatDoesNotFinishInTimeIsStoppedAndNeverHoldsUpReads)
{
    const QString big = MakeLargeMp3("Long.mp3");
    ASSERT_FALSE(big.isEmpty());
    QTemporaryDir data;
    TDatabaseParams params;
    params.DBPath = data.filePath("tracks.db");
    params.UsrDir = data.path();
    InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, params);
    struct TDone
    {
        ~TDone() { DoneAdditionalInfoStorage(); }
    } done;
    TTagLibTagger first;
    first.FTitle = "Before";
    ASSERT_TRUE(first.SaveToFile(big));
    const QByteArray before = vctest::readFile(big);
    const vc::ProcessHandle writer = ext->FWriteHelper->FHelperProcess;
    ext->WriteTimeoutMs = 15000;

    std::atomic<int> result{-1};
    std::thread thread;
    const bool halfWay = StopWriterHalfWay([&] { return TagCopies(); }, [&] { return pid_t(writer.Pid()); }, result,
                                           thread, [&] {
                                               TPlaylistEntry w;
                                               GetTrackInfo(big, w, 0, nullptr);
                                               w.Title = "Late";
                                               return SaveTrackInfo(big, w, sfTags);
                                           });
    if (!halfWay) {
        thread.join();
        GTEST_SKIP() << "the write ended before it could be stopped half-way";
    }
    // Reads go on while the write is held up.
    TPlaylistEntry r;
    EXPECT_TRUE(GetTrackInfo(mp3, r, 0, nullptr).testFlag(TTagEditResultItem::trTag));
    EXPECT_TRUE(GetTrackInfo(big, r, 0, nullptr).testFlag(TTagEditResultItem::trTag));
    EXPECT_EQ(r.Title, "Before");
    EXPECT_EQ(result, -1);

    ASSERT_TRUE(vctest::waitUntil([&] { return result != -1; }, 90000));
    thread.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(writer.Wait(5000), vc::ProcessHandle::WaitResult::Ended);
    EXPECT_TRUE(vctest::readFile(big) == before);
    EXPECT_EQ(ProbeTag(big, "title"), "Before");
    EXPECT_TRUE(TagCopies().isEmpty()) << TagCopies().join(' ').toStdString();

    // The next write starts a new helper and lands.
    ext->WriteTimeoutMs = 120000;
    TTagLibTagger again;
    again.FTitle = "After";
    ASSERT_TRUE(again.SaveToFile(big));
    EXPECT_NE(WriterPid(), writer.Pid());
    EXPECT_EQ(ProbeTag(big, "title"), "After");
}

// A writer killed half-way leaves its copy; the next write in that folder removes it once
// it is stale, and nothing else: not a copy a live writer holds, not one just made, not
// anything of another name.
TEST_F(HelperLink, ACopyAKilledWriterLeftIsRemovedAtTheNextWriteInItsFolder)
{
    const QString big = MakeLargeMp3("Killed.mp3");
    ASSERT_FALSE(big.isEmpty());
    const QByteArray before = vctest::readFile(big);
    THelperProcess &helper = *ext->FWriteHelper;
    ASSERT_TRUE(helper.CheckProcess());
    ASSERT_TRUE(ext->WritePS->StartReceive(5000));
    const pid_t pid = pid_t(helper.FHelperProcess.Pid());

    // The raw request, as a requester that dies with it sends it.
    std::atomic<int> result{-1};
    std::thread thread;
    const bool halfWay = StopWriterHalfWay([&] { return TagCopies(); }, [&] { return pid; }, result, thread, [&] {
        const QByteArray request =
            MakeBlocks({big, "A", "Al", "Killed", "Ge", "Co", "1999", "1", "P", "AA", "C", "(c)"});
        COPYDATASTRUCT cds;
        cds.dwData = HelperWriteTags;
        cds.cbData = DWORD(request.size());
        cds.lpData = request.constData();
        LRESULT r = 0;
        return SendMessageTimeout(helper.FHelperWnd, WM_COPYDATA, helper.FHelperProcessOurWndHandle,
                                  LPARAM(reinterpret_cast<intptr_t>(&cds)), 0, 120000, &r) != 0;
    });
    if (!halfWay) {
        thread.join();
        GTEST_SKIP() << "the write ended before it could be stopped half-way";
    }
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(helper.FHelperProcess.Wait(10000), vc::ProcessHandle::WaitResult::Ended);
    thread.join();
    EXPECT_EQ(result, 0);
    const QStringList left = TagCopies();
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(vctest::readFile(big) == before);

    const auto age = [&](const QString &AName, int ASeconds) {
        const QByteArray path = QFile::encodeName(dir.filePath(AName));
        const struct timeval tv[2] = {{time(nullptr) - ASeconds, 0}, {time(nullptr) - ASeconds, 0}};
        return lutimes(path.constData(), tv) == 0;
    };
    ASSERT_TRUE(age(left.first(), 3600));
    // Things that stay.
    const QStringList keep = {".vctag-abc.mp3", ".vctag-ABCDEF.mp3.part", "vctag-ABCDEF.mp3", ".vctag-ABCDEFG.mp3",
                              ".vctag-Live01.mp3", ".vctag-Fresh1.mp3"};
    for (const QString &k : keep) {
        QFile f(dir.filePath(k));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("user data");
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(".vctag-Folder.mp3"));
    ASSERT_TRUE(QFile::link(dir.filePath("Track.flac"), dir.filePath(".vctag-Link01.mp3")));
    for (const QString &k : keep + QStringList{".vctag-Folder.mp3", ".vctag-Link01.mp3"})
        if (k != ".vctag-Fresh1.mp3")
            ASSERT_TRUE(age(k, 3600));
    const int live = open(QFile::encodeName(dir.filePath(".vctag-Live01.mp3")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);

    helper.RelaunchIntervalMs = 0; // the dead helper is replaced at once
    TTagLibTagger w;
    w.FTitle = "Next";
    ASSERT_TRUE(w.SaveToFile(mp3));
    close(live);
    EXPECT_EQ(ProbeTag(mp3, "title"), "Next");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(left.first())));
    for (const QString &k : keep + QStringList{".vctag-Folder.mp3"})
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(k))) << k.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath(".vctag-Link01.mp3")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Track.flac")));
    EXPECT_TRUE(vctest::readFile(big) == before);
}

TEST_F(HelperLink, FailedLibraryReadsAreStillAnsweredAndGiveFailure)
{
    TTagLibTagger t;
    EXPECT_FALSE(t.ReadFromFile(dir.filePath("missing.mp3")));
    EXPECT_FALSE(t.FExists);
    // A broken answer never reaches the caller: the next read is whole.
    EXPECT_TRUE(t.ReadFromFile(mp3));
}

// Without waiting for the window, the requester learns of the helper from its announcement.
TEST(HelperProgram, AnnouncesItsWorkerWindow)
{
    QTemporaryDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    vc::ipc::ResetEndpointFolder();
    {
        THelperProcess link(vc::QuoteCommandLineArg(VC_HELPER_PATH) + " --info WNDHANDLE", false);
        EXPECT_TRUE(link.FCmdLine.endsWith(" --info " + QString::number(link.FHelperProcessOurWndHandle)));
        int announced = 0;
        link.FInitCallback = [&] { ++announced; };
        EXPECT_FALSE(link.CheckProcess()); // started; not known yet
        ASSERT_TRUE(vctest::waitUntil([&] { return announced == 1; }, 10000));
        const HWND worker = link.FHelperWnd;
        EXPECT_EQ(GetClassName(worker), "TPUtilWindow");
        EXPECT_EQ(GetWindowProcessId(worker), link.FHelperProcess.Pid());
        EXPECT_NE(FindWindow("TTagLibFrm", QStringLiteral("helper_info_%1").arg(link.FHelperProcessOurWndHandle)), 0u);
        EXPECT_TRUE(link.CheckProcess()); // answers its ping
        link.FHelperProcess.Terminate(true);
        link.FHelperProcess.Wait(5000);
    }
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    vc::ipc::ResetEndpointFolder();
}

// A killed write's copy goes at the helper's next start, not only at the next write into
// its folder; a copy a live writer holds stays, and its folder stays on the list.
TEST(HelperProgram, CopiesKilledWritesLeftAreRemovedAtItsStart)
{
    QTemporaryDir runtime, cache, music;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", oldCache); });
    const auto make = [&](const QString &AName) {
        const QString path = music.filePath(AName);
        EXPECT_TRUE(vctest::writeFile(path, QByteArray(4096, 'c')));
        const struct timeval tv[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        EXPECT_EQ(lutimes(QFile::encodeName(path).constData(), tv), 0);
        return path;
    };
    make(QStringLiteral(".vctag-Stale1.mp3"));
    const QString live = make(QStringLiteral(".vctag-Live01.flac"));
    make(QStringLiteral("Track.mp3"));
    NoteTagCopyFolder(music.filePath(QStringLiteral("Track.mp3")));
    NoteTagCopyFolder(music.filePath(QStringLiteral("Track.mp3"))); // noted once
    EXPECT_EQ(QString::fromUtf8(vctest::readFile(TagCopyFolderList())).trimmed(), QFileInfo(music.path()).canonicalFilePath());
    const int fd = open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    const auto runHelper = [&] {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VC_HELPER_PATH), {"--info", "5"}); // no requester: it ends after its start
        EXPECT_TRUE(p.waitForFinished(20000));
    };
    runHelper();
    EXPECT_EQ(QDir(music.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{".vctag-Live01.flac", "Track.mp3"}));
    EXPECT_FALSE(vctest::readFile(TagCopyFolderList()).trimmed().isEmpty());
    close(fd); // its writer gone
    runHelper();
    EXPECT_EQ(QDir(music.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Track.mp3"});
    EXPECT_TRUE(vctest::readFile(TagCopyFolderList()).trimmed().isEmpty());
}

TEST(HelperProgram, EndsAtOnceWithoutARequesterWindow)
{
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    for (const QStringList &args : {QStringList{"--info"}, QStringList{"--info", "abc"}, QStringList{"--info", "0"},
                                    QStringList{"--info", "5"}, QStringList{"--picresize"},
                                    QStringList{"--picresize", "abc"}, QStringList{"--picresize", "0"},
                                    QStringList{"--picresize", "5"}}) {
        SCOPED_TRACE(qPrintable(args.join(' ')));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VC_HELPER_PATH), args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);
    }
    // Any other first word is the encoder mode: with nothing it can open it reports and ends.
    QProcess other;
    other.setProcessEnvironment(env);
    other.start(QStringLiteral(VC_HELPER_PATH), {"--no-such-mode", "5"});
    ASSERT_TRUE(other.waitForFinished(10000));
    EXPECT_EQ(other.exitCode(), 1);
    EXPECT_TRUE(other.readAllStandardError().contains("Cannot open file. Error: "));
}

TEST(HelperProgram, EndsWhenTheRequesterEnds)
{
    QTemporaryDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    vc::ipc::ResetEndpointFolder();
    const QString folder = vc::ipc::EndpointFolder();

    // When the requester ends: before the helper starts, while it starts, once it serves.
    enum class TWhen { BeforeStart, WhileStarting, WhileServing };
    for (const QString mode : {"--info", "--picresize"})
    for (TWhen when : {TWhen::BeforeStart, TWhen::WhileStarting, TWhen::WhileServing}) {
        SCOPED_TRACE(qPrintable(mode + ' ' + QString::number(int(when))));
        // A stand-in requester: a process that owns a registered window.
        QProcess requester;
        requester.start("sleep", {"60"});
        ASSERT_TRUE(requester.waitForStarted());
        const HWND wnd = (HWND(requester.processId()) << 32) | 1;
        QJsonObject info;
        info.insert("class", "TPUtilWindow");
        info.insert("title", "");
        info.insert("pid", requester.processId());
        info.insert("start", -1);
        ASSERT_TRUE(vctest::writeFile(folder + QStringLiteral("/w%1.info").arg(wnd), QJsonDocument(info).toJson()));
        auto endRequester = [&] {
            requester.kill();
            requester.waitForFinished();
        };
        if (when == TWhen::BeforeStart)
            endRequester();

        QProcess helper;
        helper.start(QStringLiteral(VC_HELPER_PATH), {mode, QString::number(wnd)});
        ASSERT_TRUE(helper.waitForStarted());
        if (when == TWhen::WhileStarting)
            endRequester();
        if (when == TWhen::WhileServing) {
            // Serving once its worker window is up (the tag service's form comes after it).
            const bool tags = mode == "--info";
            ASSERT_TRUE(vctest::waitUntil(
                [&] {
                    if (tags)
                        return FindWindow("TTagLibFrm", QStringLiteral("helper_info_%1").arg(wnd)) != 0;
                    for (HWND w : EnumWindows())
                        if (GetWindowProcessId(w) == helper.processId())
                            return true;
                    return false;
                },
                10000));
            EXPECT_EQ(helper.state(), QProcess::Running);
            endRequester();
        }
        // A watchdog bound against a helper that never ends, not a timing target.
        EXPECT_TRUE(helper.waitForFinished(30000));
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(helper.exitCode(), 0);
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished();
        }
    }
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    vc::ipc::ResetEndpointFolder();
}

} // namespace
