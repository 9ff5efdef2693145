// Recording inputs (sharing, distribution, pre-buffer, errors) and media durations.
#include "audio/funcs_bass.h"
#include "audio/suinput.h"
#include "audio/tests/engine_testutil.h"
#include "core/playerini.h"
#include "core/systemini.h"
#include "platform/audiolib/audiolib.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

class Inputs : public vc::audiotest::RecordingInputsTest
{
};

DWORD Push(int AChans)
{
    BASS_SetDevice(0);
    return BASS_StreamCreate(48000, DWORD(AChans), BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr);
}

} // namespace

TEST_F(Inputs, SlotsWithEqualSettingsShareOneSource)
{
    const int before = TSuInput::SourceCount();
    {
        TSuInput a, b, c;
        a.SetInputIdx(1);
        b.SetInputIdx(2); // same settings as slot 1
        EXPECT_EQ(a.Input(), b.Input());
        EXPECT_EQ(TSuInput::SourceCount(), before + 1);
        EXPECT_EQ(TSuInput::SlotHash(1), QString::asprintf("%8d%8d%8d%8d%8d%8d%8d", 0, 0, 0, 0, 1, 0, 0));

        // changing one slot moves only the inputs bound to it
        Ini.Inputs->Items(2)->Stereo = false;
        b.SetInputIdx(2);
        c.SetInputIdx(1);
        EXPECT_NE(a.Input(), b.Input());
        EXPECT_EQ(a.Input(), c.Input());
        EXPECT_EQ(TSuInput::SourceCount(), before + 2);
    }
    EXPECT_EQ(TSuInput::SourceCount(), before);
}

TEST_F(Inputs, ADeviceThatCannotOpenIsReportedOnceAndGivesNoChannel)
{
    TInputDevice *d = Ini.Inputs->Items(0);
    d->DeviceID = QStringLiteral("no-such-input");
    d->DeviceName2 = QStringLiteral("No such input");
    TSuInput in;
    in.SetInputIdx(0);
    EXPECT_EQ(in.CreateChan(BASS_STREAM_DECODE), 0u);
    ASSERT_EQ(Reports.size(), 1);
    EXPECT_TRUE(Reports[0].startsWith("Input device error: No input device selected: ")) << Reports[0].toStdString();
}

TEST_F(Inputs, WithoutAReportCallbackTheFailureRaises)
{
    TSuInput::SetErrorReportCallback({});
    Ini.Inputs->Items(0)->DeviceID = QStringLiteral("no-such-input");
    TSuInput in;
    in.SetInputIdx(0);
    try {
        in.CreateChan(BASS_STREAM_DECODE);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Error callback not set (input).");
    }
}

TEST(InputDistribution, BlocksReachEveryChannelWithDownmixStopAndOverflow)
{
    BASS_Init(0, 48000, 0);
    TData data;
    const DWORD plain = Push(2), mono = Push(2), stopping = Push(2), full = Push(2);
    data.Chan = {{plain, 0, nullptr, false, false, false},
                 {mono, 0, nullptr, false, false, true},
                 {stopping, 0, nullptr, false, true, false},
                 {full, 0, nullptr, false, false, false}};
    // a consumer that stopped reading: more than 10 MiB queued
    std::vector<float> big(0xA00000 / 4 + 256, 0.0f);
    BASS_StreamPutData(full, big.data(), DWORD(big.size() * 4));

    float block[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    TInputSrc::DistributeBlock(block, sizeof block, &data);

    float got[8] = {};
    ASSERT_EQ(BASS_ChannelGetData(plain, got, sizeof got), DWORD(sizeof got));
    EXPECT_EQ(got[1], 0.2f);
    ASSERT_EQ(BASS_ChannelGetData(mono, got, sizeof got), DWORD(sizeof got));
    EXPECT_EQ(got[1], 0.1f); // right repeats left
    EXPECT_EQ(got[7], 0.7f);
    EXPECT_EQ(BASS_StreamPutData(full, nullptr, 0), DWORD(sizeof block)); // queue was emptied first
    // the stopping channel gets only the end marker
    EXPECT_EQ(BASS_StreamPutData(stopping, nullptr, 0), 0u);
    EXPECT_EQ(BASS_ChannelGetData(stopping, got, sizeof got), DWORD(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
    for (DWORD h : {plain, mono, stopping, full})
        BASS_StreamFree(h);
}

// ---- media duration ----

class MediaDuration : public ::testing::Test
{
protected:
    void TearDown() override { SetDurationCacheCallbacks({}, {}); }
};

TEST_F(MediaDuration, FilesPseudoEntriesAndTheCache)
{
    if (!vctest::haveProgram("sox"))
        GTEST_SKIP() << "sox missing";
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    ASSERT_EQ(vctest::runProgram("sox", {"-n", "-r", "44100", "-c", "2", wav, "synth", "1.5", "sine", "440"}), 0);
    BASS_Init(0, 48000, 0);

    QList<QPair<QString, uint64_t>> stored;
    SetDurationCacheCallbacks({}, [&](const QString &F, uint64_t &D, int64_t) { stored.append({F, D}); });
    const struct
    {
        QString Entry;
        int64_t Expected;
    } cases[] = {{wav, 1500},
                 {QStringLiteral("line.in #30"), 30000},
                 {QStringLiteral("pause 2"), 120000},
                 {QStringLiteral("http://example.invalid/stream #45"), 45000},
                 {dir.filePath("missing.mp3"), 0}};
    for (const auto &c : cases)
        EXPECT_EQ(GetMediaDuration(c.Entry, -1), c.Expected) << c.Entry.toStdString();
    ASSERT_EQ(stored.size(), 5);
    EXPECT_EQ(stored[4].second, 0u); // a failure is still handed to the store

    // a cache hit answers without the file and without a store
    stored.clear();
    SetDurationCacheCallbacks(
        [](const QString &, uint64_t &D, int64_t ATrack) {
            D = 4242;
            return ATrack == 7;
        },
        [&](const QString &F, uint64_t &D, int64_t) { stored.append({F, D}); });
    EXPECT_EQ(GetMediaDuration(dir.filePath("gone.mp3"), 7), 4242);
    EXPECT_TRUE(stored.isEmpty());
}

namespace {
// ffmpeg's length of a decoded file in ms: its sound decoded whole, or the
// pictures of a silent video counted one by one.
int64_t FfmpegDecodedMs(const QString &AFile)
{
    QByteArray info;
    if (vctest::runProgram("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=sample_rate",
                                       "-of", "csv=p=0", AFile},
                           &info) != 0)
        return -1;
    const int rate = info.trimmed().toInt();
    if (rate > 0) {
        QByteArray pcm;
        if (vctest::runProgram("ffmpeg", {"-v", "error", "-nostdin", "-i", AFile, "-map", "0:a:0", "-ac", "1", "-f",
                                          "f32le", "-"},
                               &pcm, 120000) != 0)
            return -1;
        return int64_t(pcm.size() / 4) * 1000 / rate;
    }
    if (vctest::runProgram("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                       "stream=nb_read_frames,r_frame_rate", "-of", "csv=p=0", AFile},
                           &info) != 0)
        return -1;
    const QList<QByteArray> f = info.trimmed().split(',');
    if (f.size() < 2)
        return -1;
    const QList<QByteArray> fps = f[0].split('/');
    return f[1].toLongLong() * 1000 * fps.value(1, "1").toLongLong() / fps[0].toLongLong();
}

bool Make(const QStringList &AArgs)
{
    QStringList a{"-v", "error", "-nostdin", "-y"};
    a += AArgs;
    return vctest::runProgram("ffmpeg", a, nullptr, 120000) == 0;
}

bool CutTo(const QString &AFile, double AFraction)
{
    QFile f(AFile);
    return f.resize(qint64(double(f.size()) * AFraction));
}

bool AppendTrailingTags(const QString &AFile)
{
    // an APEv2 tag with one item, then an ID3v1 tag: what tag editors leave
    QByteArray item;
    const QByteArray key = "Artist", value = "Somebody";
    auto le32 = [](QByteArray &b, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    le32(item, quint32(value.size()));
    le32(item, 0);
    item += key + '\0' + value;
    auto footer = [&](bool header) {
        QByteArray b = "APETAGEX";
        le32(b, 2000);
        le32(b, quint32(item.size() + 32));
        le32(b, 1);
        le32(b, 0x80000000u | (header ? 0x20000000u : 0));
        b += QByteArray(8, '\0');
        return b;
    };
    QByteArray id3v1 = "TAG" + QByteArray("A title").leftJustified(30, '\0') + QByteArray(30 + 30 + 4 + 30, '\0');
    id3v1 += char(255);
    QFile f(AFile);
    if (!f.open(QIODevice::Append))
        return false;
    return f.write(footer(true) + item + footer(false) + id3v1) > 0;
}
} // namespace

TEST_F(MediaDuration, ExactLengthsAgainstFfmpegsDecode)
{
    if (!vctest::haveProgram("ffmpeg") || !vctest::haveProgram("ffprobe"))
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    auto sine = [](const char *ADur, int ARate = 44100) {
        return QStringList{"-f", "lavfi", "-i", QStringLiteral("sine=f=440:r=%1:d=%2").arg(ARate).arg(ADur)};
    };
    struct Case
    {
        const char *Name;
        QStringList Args;
        std::function<bool(const QString &)> After;
    };
    const QList<Case> cases = {
        {"a.opus", sine("11.355", 48000) + QStringList{"-c:a", "libopus", "-b:a", "64k"}, {}},
        {"a.wma", sine("3.55") + QStringList{"-c:a", "wmav2"}, {}},
        {"a.wv", sine("2.5") + QStringList{"-c:a", "wavpack"}, {}},
        {"tags.mp3", sine("1.011") + QStringList{"-c:a", "libmp3lame", "-b:a", "128k"}, AppendTrailingTags},
        {"mpeg25.mp3", sine("3.685", 8000) + QStringList{"-c:a", "libmp3lame", "-b:a", "16k"}, {}},
        {"cbrcut.mp3", sine("10") + QStringList{"-c:a", "libmp3lame", "-b:a", "128k"},
         [](const QString &F) { return CutTo(F, 0.4); }},
        {"vbrcut.mp3", sine("10") + QStringList{"-c:a", "libmp3lame", "-q:a", "4"},
         [](const QString &F) { return CutTo(F, 0.6); }},
        {"vbrnoheader.mp3", sine("6") + QStringList{"-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0"}, {}},
        {"sound.mp4", QStringList{"-f", "lavfi", "-i", "testsrc=d=2:r=25:s=64x48"} + sine("2.5") +
                          QStringList{"-c:v", "mpeg4", "-c:a", "aac", "-shortest"},
         {}},
        {"silent.mp4", QStringList{"-f", "lavfi", "-i", "testsrc=d=2.4:r=25:s=64x48", "-c:v", "mpeg4"}, {}},
    };
    for (const Case &c : cases) {
        const QString f = dir.filePath(QString::fromLatin1(c.Name));
        ASSERT_TRUE(Make(c.Args + QStringList{f})) << c.Name;
        if (c.After) {
            ASSERT_TRUE(c.After(f)) << c.Name;
        }
        const int64_t want = FfmpegDecodedMs(f);
        ASSERT_GT(want, 0) << c.Name;
        QString error;
        EXPECT_EQ(GetMediaDuration(f, -1, &error), want) << c.Name;
        EXPECT_TRUE(error.isEmpty()) << c.Name << ": " << error.toStdString();
    }
}

TEST_F(MediaDuration, AFileWithoutALengthIsAnErrorNotZeroSilently)
{
    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.mp3");
    ASSERT_TRUE(vctest::writeFile(junk, QByteArray(4096, 'x')));
    QList<uint64_t> stored;
    SetDurationCacheCallbacks({}, [&](const QString &, uint64_t &D, int64_t) { stored.append(D); });
    for (const QString &f : {junk, dir.filePath("missing.wav")}) {
        QString error;
        EXPECT_EQ(GetMediaDuration(f, -1, &error), 0);
        EXPECT_TRUE(error.contains(f)) << error.toStdString();
    }
    EXPECT_EQ(stored, (QList<uint64_t>{0, 0})); // the cache ignores 0: nothing false is kept
}

TEST_F(MediaDuration, LibVLCFromAFolderNeedsItsCore)
{
    QTemporaryDir dir;
    vctest::writeFile(dir.filePath("libvlc.so.5"), "not a library");
    EXPECT_FALSE(LoadLibVLC(dir.path()));
}

// After the test above: this one loads the system's libVLC.
// Video files nothing can take a length from (not a video, empty, cut before their index):
// 0 with a reason, and the hidden player's verdict ends its probe rather than its time limit.
TEST_F(MediaDuration, AnUnreadableVideoHasNoLengthAndSaysSo)
{
    if (!vctest::haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir dir;
    const QString cut = dir.filePath("cut.mp4");
    ASSERT_TRUE(Make({"-f", "lavfi", "-i", "testsrc=d=2:r=25:s=64x48", "-f", "lavfi", "-i", "sine=d=2", "-c:v",
                      "mpeg4", "-c:a", "aac", "-shortest", cut}));
    ASSERT_TRUE(CutTo(cut, 0.5)); // its index comes last and is gone
    const QString junk = dir.filePath("junk.mp4");
    ASSERT_TRUE(vctest::writeFile(junk, QByteArray(5000, 'x')));
    const QString empty = dir.filePath("empty.mkv");
    ASSERT_TRUE(vctest::writeFile(empty, QByteArray()));
    for (const QString &f : {cut, junk, empty}) {
        QString error;
        EXPECT_EQ(GetMediaDuration(f, -1, &error), 0) << f.toStdString();
        EXPECT_TRUE(error.contains(f)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("no sound or pictures"))) << error.toStdString();
    }
}

TEST_F(Inputs, ANewChannelStartsWithItsPrebufferAndTheLastChannelClosesTheDevice)
{
    // the test process's ALSA null device (see audio_main_test.cpp) is recording device 0
    TSuInput in;
    in.SetInputIdx(0);
    in.SetAmp(60); // acts as +50 dB
    const DWORD ch = in.CreateChan(BASS_STREAM_DECODE);
    if (!ch)
        GTEST_SKIP() << "no recording device: " << Reports.join("; ").toStdString();
    auto *src = static_cast<TInputSrc *>(in.Input());
    EXPECT_TRUE(src->DeviceInitialized());
    EXPECT_EQ(src->Channels(), 2);
    // queued at once, without waiting for captured blocks
    const DWORD pre = DWORD(BASS_ChannelSeconds2Bytes(ch, Player.MicPrebuffer));
    EXPECT_GE(BASS_StreamPutData(ch, nullptr, 0), pre - pre % 8);
    in.FreeChan(ch, false);
    EXPECT_EQ(src->ChannelCount(), 0);
    EXPECT_FALSE(src->DeviceInitialized());
    EXPECT_TRUE(Reports.isEmpty());
}

// Puts a source of the test's own behind an input.
class TSuInputTestAccess
{
public:
    static void SetSource(TSuInput *AInput, TInputSrcBase *ASource) { AInput->FInput = ASource; }
};

namespace {

// Until the queued free notices have come back, within a watchdog bound.
bool SettleInputs(const TInputSrc *ASrc)
{
    return vctest::waitUntil([ASrc] { return ASrc->ChannelCount() == 0; }, 20000);
}

// A device that takes its time to open: it holds the input layer's lock until released.
class THeldSource : public TInputSrcBase
{
public:
    std::atomic<bool> Entered{false};
    std::atomic<bool> Released{false};
    uint32_t GetNewChan(TSuInput *, uint32_t, bool) override
    {
        Entered = true;
        QElapsedTimer watchdog;
        watchdog.start();
        while (!Released && watchdog.elapsed() < 20000)
            QThread::msleep(1);
        return 0;
    }
    void StopChan(uint32_t, bool) override {}
    void StopChanDelayed(uint32_t) override {}
    void StopAllChans(TSuInput *) override {}
};

} // namespace

// A channel its consumer frees while another thread opens a device: the notice never
// waits for the open, and the channel is forgotten once the open is done.
TEST_F(Inputs, AFreeNoticeNeverWaitsForAnOpen)
{
    THeldSource held; // outlives the input it stands behind
    TSuInput mine, slow;
    mine.SetInputIdx(0);
    auto *src = static_cast<TInputSrc *>(mine.Input());
    const DWORD c = mine.CreateChan(BASS_STREAM_DECODE);
    if (!c)
        GTEST_SKIP() << "no recording device: " << Reports.join("; ").toStdString();
    TSuInputTestAccess::SetSource(&slow, &held);
    std::thread opener([ref = slow.Ref()] { TSuInput::CreateChan(ref, BASS_STREAM_DECODE); });
    ASSERT_TRUE(vctest::waitUntil([&held] { return held.Entered.load(); }, 20000));
    BASS_StreamFree(c); // the consumer's free: its notice is taken on this thread
    EXPECT_EQ(src->ChannelCount(), 1); // came back without waiting; dropped later
    QCoreApplication::processEvents();
    EXPECT_EQ(src->ChannelCount(), 1);
    held.Released = true;
    opener.join();
    EXPECT_TRUE(SettleInputs(src));
    EXPECT_FALSE(src->DeviceInitialized());
}

// The main thread and another thread open and close channels of one slot at once; a
// channel the consumer freed itself is forgotten through the free notice meanwhile.
TEST_F(Inputs, TheMainThreadAndAnOpenerShareOneSlot)
{
    TSuInput mine, theirs;
    mine.SetInputIdx(0);
    theirs.SetInputIdx(0);
    ASSERT_EQ(mine.Input(), theirs.Input());
    auto *src = static_cast<TInputSrc *>(mine.Input());
    if (const DWORD probe = mine.CreateChan(BASS_STREAM_DECODE))
        mine.FreeChan(probe, false);
    else
        GTEST_SKIP() << "no recording device: " << Reports.join("; ").toStdString();

    constexpr int Rounds = 200;
    const TSuInputRef ref = theirs.Ref();
    std::atomic<int> theirsMade{0};
    std::atomic<bool> finished{false};
    std::thread opener([&] {
        for (int i = 0; i < Rounds; ++i)
            if (const uint32_t c = TSuInput::CreateChan(ref, BASS_STREAM_DECODE)) {
                ++theirsMade;
                TSuInput::FreeChan(ref, c, i % 2 == 0);
                if (i % 2 == 0)
                    TSuInput::FreeChan(ref, c, false); // a delayed stop, then gone for good
            }
        finished = true;
    });
    int mineMade = 0, mineRounds = 0;
    QElapsedTimer watchdog;
    watchdog.start();
    while ((!finished || mineRounds < 20) && watchdog.elapsed() < 60000) {
        if (const uint32_t c = mine.CreateChan(BASS_STREAM_DECODE)) {
            ++mineMade;
            if (mineRounds % 3 == 0)
                BASS_StreamFree(c); // freed by its consumer: the notice drops it
            else
                mine.FreeChan(c, false);
        }
        ++mineRounds;
        QCoreApplication::processEvents();
    }
    opener.join();
    SettleInputs(src);
    EXPECT_EQ(theirsMade.load(), Rounds);
    EXPECT_EQ(mineMade, mineRounds);
    EXPECT_EQ(src->ChannelCount(), 0);
    EXPECT_FALSE(src->DeviceInitialized()); // the last channel closed the device
    EXPECT_TRUE(Reports.isEmpty()) << Reports.join("; ").toStdString();
}

// An input freed and made again on the main thread while another thread opens through
// its reference: the opener never touches a freed input, and no channel outlives its input.
TEST_F(Inputs, AnInputFreedWhileAnotherThreadOpensIt)
{
    const int sources = TSuInput::SourceCount();
    std::mutex refLock;
    TSuInputRef current;
    std::vector<uint32_t> made;
    std::atomic<bool> stop{false};
    std::thread opener([&] {
        while (!stop) {
            TSuInputRef ref;
            {
                std::lock_guard l(refLock);
                ref = current;
            }
            if (const uint32_t c = TSuInput::CreateChan(ref, BASS_STREAM_DECODE)) {
                std::lock_guard l(refLock);
                made.push_back(c);
            }
        }
    });
    QElapsedTimer watchdog;
    watchdog.start();
    for (int i = 0; i < 200 && watchdog.elapsed() < 60000; ++i) {
        auto in = std::make_unique<TSuInput>();
        in->SetInputIdx(i % 2); // slots 0 and 1 share their source
        {
            std::lock_guard l(refLock);
            current = in->Ref();
        }
        QThread::yieldCurrentThread();
        in.reset();
        EXPECT_FALSE(TSuInput::Alive(current));
        QCoreApplication::processEvents();
    }
    stop = true;
    opener.join();
    EXPECT_EQ(TSuInput::SourceCount(), sources);
    for (const uint32_t c : made) {
        BASS_CHANNELINFO info{};
        EXPECT_FALSE(BASS_ChannelGetInfo(c, &info)) << "channel " << c << " outlived its input";
    }
    EXPECT_EQ(TSuInput::CreateChan(TSuInputRef{}, BASS_STREAM_DECODE), 0u);
}
