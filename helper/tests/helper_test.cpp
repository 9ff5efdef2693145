// The helper link against the real vellacast_helper process: tag reads and writes through
// it, restarts, the block protocol's edge cases and the parent watch.
#include "data/tags_helperlink.h"
#include "core/utils.h"
#include "data/tags_tagger.h"
#include "platform/winapi/ipc_common.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <atomic>
#include <signal.h>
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
        qint64 pid = ext && ext->FHelper->FHelperProcess.IsValid() ? ext->FHelper->FHelperProcess.Pid() : 0;
        FreeTagLibLoader();
        if (pid)
            kill(pid_t(pid), SIGKILL);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        vc::ipc::ResetEndpointFolder();
    }

    qint64 HelperPid() const { return ext->FHelper->FHelperProcess.Pid(); }
};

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
    EXPECT_NE(HelperPid(), qint64(getpid()));
    EXPECT_NE(HelperPid(), 0);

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
        EXPECT_TRUE(ext->PS->FData.isEmpty()); // nothing was answered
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
    const pid_t pid = pid_t(HelperPid());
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
