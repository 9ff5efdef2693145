// Device lists and real device streams. There is no sound card here, so the
// tests give ALSA a private configuration (ALSA_CONFIG_PATH) whose PCMs are
// real ALSA devices without hardware: "null" ones, and "file" ones that write
// what they play to a file or read what they record from one. PortAudio
// opens and runs them like any other device (they run as fast as the CPU
// allows, not in real time).
#include "platform/audiolib/pa_output.h"
#include "platform/audiolib/pa_record.h"
#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_messages.h"
#include "testsupport/testutil.h"
#include "alsa_config.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace vctest {
void countForeignAllocations(bool on);
long foreignAllocations();
} // namespace vctest

using namespace vc;

namespace {

// Float samples with no zero among them, so priming silence is easy to skip.
float sampleAt(std::size_t i)
{
    return static_cast<float>(i % 1000 + 1) / 1000.0f;
}

std::vector<float> signal(std::size_t samples)
{
    std::vector<float> v(samples);
    for (std::size_t i = 0; i < samples; ++i)
        v[i] = sampleAt(i);
    return v;
}

QByteArray floatBytes(const std::vector<float> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), static_cast<qsizetype>(v.size() * sizeof(float)));
}

std::vector<float> readFloats(const QString &path)
{
    const QByteArray raw = vctest::readFile(path);
    std::vector<float> v(static_cast<std::size_t>(raw.size()) / sizeof(float));
    std::memcpy(v.data(), raw.constData(), v.size() * sizeof(float));
    return v;
}

std::optional<PaDeviceEntry> findDevice(PaList list, const std::string &id)
{
    for (const PaDeviceEntry &e : PaHost::devices(list))
        if (e.id == id)
            return e;
    return std::nullopt;
}

PaStreamSpec makeSpec(int rate, int channels, double latency = 0.1, std::vector<int> map = {})
{
    PaStreamSpec s;
    s.rate = rate;
    s.channels = channels;
    s.latency = latency;
    s.deviceChannels = std::move(map);
    return s;
}

// The devices most tests use.
QString testConfig(const AlsaConfig &cfg)
{
    return QStringLiteral(
               "pcm.!default { type null }\n"
               "pcm.vcsink { type null }\n"
               "pcm.vcplay { type file slave.pcm \"vcsink\" file \"%1\" format \"raw\" }\n"
               "pcm.vcrec { type file slave.pcm \"vcsink\" file \"/dev/null\" infile \"%2\" format \"raw\" }\n"
               "pcm.vcfull { type file slave.pcm \"vcsink\" file \"/dev/full\" format \"raw\" }\n")
        .arg(cfg.path("played.raw"), cfg.path("captured.raw"));
}

class PaDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recording device can only be listed while its file is there.
        ASSERT_TRUE(vctest::writeFile(cfg.path("captured.raw"), floatBytes(source)));
        ASSERT_EQ(cfg.use(testConfig(cfg)), PaStatus::Ok);
    }

    PaDeviceEntry device(PaList list, const std::string &id)
    {
        auto e = findDevice(list, id);
        EXPECT_TRUE(e.has_value()) << id;
        return e.value_or(PaDeviceEntry{});
    }

    AlsaConfig cfg;
    // What "vcrec" records: 30000 stereo frames.
    const std::vector<float> source = signal(30000 * 2);
};

} // namespace

TEST(PaHostAlone, WithoutAnyDeviceListsAreEmptyAndOpeningFailsCleanly)
{
    // Like a machine without a sound card: the default device names a card that is not there.
    // (PortAudio itself aborts on a configuration without any PCM at all.)
    AlsaConfig cfg;
    ASSERT_EQ(cfg.use(QStringLiteral("pcm.!default { type hw card 99 }\n")), PaStatus::Ok);

    const auto outputs = PaHost::devices(PaList::Output);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_TRUE(outputs[0].isNoSound);
    EXPECT_EQ(outputs[0].name, "No sound");
    EXPECT_EQ(outputs[0].id, "");
    EXPECT_TRUE(outputs[0].enabled);
    EXPECT_TRUE(PaHost::devices(PaList::Record).empty());
    EXPECT_TRUE(PaHost::devices(PaList::Wasapi).empty());
    for (const auto &e : PaHost::devices(PaList::Asio))  // only with a JACK server running
        EXPECT_EQ(e.id.rfind("jack:", 0), 0u) << e.id;

    PaOutputStream out;
    EXPECT_EQ(out.open(outputs[0], {}), PaStatus::NoDevice);
    PaDeviceEntry gone;
    gone.id = "default";
    EXPECT_EQ(out.open(gone, {}), PaStatus::NoDevice);
    gone.list = PaList::Record;
    gone.isInput = true;
    PaRecordStream rec;
    EXPECT_EQ(rec.open(gone, {}), PaStatus::NoDevice);
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(out.ring(), nullptr);
    EXPECT_EQ(out.start(), PaStatus::NotOpen);
    EXPECT_EQ(rec.start(), PaStatus::NotOpen);
    EXPECT_EQ(PaHost::openStreams(), 0);
    EXPECT_STREQ(paStatusText(PaStatus::NoDevice), "No such sound device");
}

TEST(PaHostAlone, SplitsPortAudioHardwareNames)
{
    struct Case
    {
        const char *name;
        bool hardware;
        int card, device;
        const char *display;
    } cases[] = {
        {"HDA Intel PCH: ALC892 Analog (hw:0,0)", true, 0, 0, "HDA Intel PCH: ALC892 Analog"},
        {"USB Audio CODEC: Audio (hw:12,3)", true, 12, 3, "USB Audio CODEC: Audio"},
        {"default", false, -1, -1, "default"},
        {"Loopback: PCM (plughw:1,0)", false, -1, -1, "Loopback: PCM (plughw:1,0)"},
        {"odd (hw:1,x)", false, -1, -1, "odd (hw:1,x)"},
        {"odd (hw:1,2) tail", false, -1, -1, "odd (hw:1,2) tail"},
        {"", false, -1, -1, ""},
    };
    for (const Case &c : cases) {
        const auto r = PaHost::parseAlsaName(c.name);
        EXPECT_EQ(r.hardware, c.hardware) << c.name;
        EXPECT_EQ(r.card, c.card) << c.name;
        EXPECT_EQ(r.device, c.device) << c.name;
        EXPECT_EQ(r.display, c.display) << c.name;
    }
}

TEST(PaHostAlone, HardwareIdsNameTheCardNotItsPlace)
{
    QTemporaryDir proc;
    ASSERT_TRUE(QDir(proc.path()).mkpath("card1"));
    ASSERT_TRUE(QDir(proc.path()).mkpath("card2"));
    ASSERT_TRUE(vctest::writeFile(proc.filePath("card1/id"), "PCH\n"));
    ASSERT_TRUE(vctest::writeFile(proc.filePath("card2/id"), "../etc\n"));
    const std::string root = QFile::encodeName(proc.path()).toStdString();
    EXPECT_EQ(PaHost::hardwareId(1, 3, root), "hw:CARD=PCH,DEV=3");
    EXPECT_EQ(PaHost::hardwareId(2, 0, root), "hw:2,0");  // not a card id
    EXPECT_EQ(PaHost::hardwareId(7, 0, root), "hw:7,0");  // no such card
}

TEST_F(PaDevices, ListsFollowTheSystemsDevicesWithTheDefaultFirst)
{
    const auto outputs = PaHost::devices(PaList::Output);
    ASSERT_GE(outputs.size(), 3u);
    EXPECT_TRUE(outputs[0].isNoSound);
    EXPECT_EQ(outputs[1].id, "default");
    EXPECT_TRUE(outputs[1].isDefault);
    for (std::size_t i = 1; i < outputs.size(); ++i) {
        const auto &e = outputs[i];
        EXPECT_FALSE(e.isNoSound);
        EXPECT_FALSE(e.isInput);
        EXPECT_TRUE(e.enabled);
        EXPECT_EQ(e.isDefault, i == 1) << e.id;
        EXPECT_GT(e.outputChannels, 0) << e.id;
        EXPECT_EQ(e.inputChannels, 0) << e.id;
        EXPECT_GT(e.defaultRate, 0) << e.id;
        EXPECT_EQ(e.generation, PaHost::generation());
    }
    EXPECT_TRUE(findDevice(PaList::Output, "vcplay"));

    const auto inputs = PaHost::devices(PaList::Record);
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ(inputs[0].id, "default");
    EXPECT_TRUE(inputs[0].isDefault);
    EXPECT_TRUE(inputs[0].isInput);
    EXPECT_GT(inputs[0].inputChannels, 0);
    EXPECT_TRUE(findDevice(PaList::Record, "vcrec"));
    EXPECT_TRUE(PaHost::devices(PaList::Wasapi).empty());  // no hardware here
}

TEST_F(PaDevices, RescanShowsADeviceThatWentAway)
{
    const PaDeviceEntry play = device(PaList::Output, "vcplay");
    const PaDeviceEntry full = device(PaList::Output, "vcfull");
    const std::uint64_t before = PaHost::generation();

    // Streams keep PortAudio's lists as they are.
    PaOutputStream out;
    ASSERT_EQ(out.open(play, {}), PaStatus::Ok);
    EXPECT_EQ(PaHost::openStreams(), 1);
    EXPECT_EQ(PaHost::rescan(), PaStatus::StreamsOpen);
    out.close();
    EXPECT_EQ(PaHost::openStreams(), 0);

    QString text = testConfig(cfg);
    text.remove(QRegularExpression(QStringLiteral("pcm\\.vcfull[^\n]*\n")));
    ASSERT_EQ(cfg.use(text), PaStatus::Ok);
    EXPECT_GT(PaHost::generation(), before);
    EXPECT_FALSE(findDevice(PaList::Output, "vcfull"));
    EXPECT_EQ(out.open(full, {}), PaStatus::NoDevice);
    // An entry from before the rescan is found again by its id.
    EXPECT_EQ(out.open(play, {}), PaStatus::Ok);
}

TEST_F(PaDevices, BadOpensFailWithTheirReason)
{
    const PaDeviceEntry play = device(PaList::Output, "vcplay");
    const PaDeviceEntry rec = device(PaList::Record, "vcrec");
    PaDeviceEntry unknown = play;
    unknown.id = "no such device";
    unknown.generation = 0;

    struct Case
    {
        const char *what;
        bool record;
        PaDeviceEntry device;
        PaStreamSpec spec;
        PaStatus expected;
    } cases[] = {
        {"the no-sound placeholder", false, PaHost::devices(PaList::Output)[0], {}, PaStatus::NoDevice},
        {"an unknown id", false, unknown, {}, PaStatus::NoDevice},
        {"an input to an output stream", false, rec, {}, PaStatus::WrongDirection},
        {"an output to a record stream", true, play, {}, PaStatus::WrongDirection},
        {"no channels", false, play, makeSpec(48000, 0), PaStatus::Format},
        {"too many ring channels", false, play, makeSpec(48000, vc::kPaMaxChannels + 1), PaStatus::Format},
        {"rate 0", false, play, makeSpec(0, 2), PaStatus::Format},
        {"negative latency", false, play, makeSpec(48000, 2, -1), PaStatus::Format},
        {"a map of the wrong length", false, play, makeSpec(48000, 2, 0.1, {1}), PaStatus::Format},
        {"one device channel twice", true, rec, makeSpec(48000, 2, 0.1, {1, 1}), PaStatus::Format},
        {"a negative device channel", false, play, makeSpec(48000, 2, 0.1, {-1, 1}), PaStatus::Format},
        {"more channels than the device has", false, play, makeSpec(48000, 2, 0.1, {0, 999}), PaStatus::Format},
    };
    for (const Case &c : cases) {
        PaOutputStream out;
        PaRecordStream in;
        PaStreamBase &s = c.record ? static_cast<PaStreamBase &>(in) : out;
        const PaStatus got = c.record ? in.open(c.device, c.spec) : out.open(c.device, c.spec);
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_FALSE(s.isOpen()) << c.what;
        EXPECT_EQ(PaHost::openStreams(), 0) << c.what;
    }

    PaOutputStream twice;
    ASSERT_EQ(twice.open(play, {}), PaStatus::Ok);
    EXPECT_EQ(twice.open(play, {}), PaStatus::AlreadyOpen);
}

TEST_F(PaDevices, OutputPlaysEverySampleOfTheRingInOrder)
{
    PaOutputStream out;
    PaStreamSpec spec;
    spec.rate = 48000;
    spec.ringFrames = 30000;
    ASSERT_EQ(out.open(device(PaList::Output, "vcplay"), spec), PaStatus::Ok);
    EXPECT_EQ(out.rate(), 48000);
    EXPECT_EQ(out.channels(), 2);
    EXPECT_GT(out.latency(), 0);

    // Something queued before a restart is never heard.
    const auto stale = std::vector<float>(2000, 0.9f);
    out.ring()->write(stale.data(), stale.size());
    out.requestFlush();
    const auto sent = signal(25000 * 2);
    ASSERT_EQ(out.ring()->write(sent.data(), sent.size()), sent.size());

    ASSERT_EQ(out.start(), PaStatus::Ok);
    EXPECT_TRUE(out.isRunning());
    // The device outruns the ring at once (it runs as fast as it can): silence follows.
    ASSERT_TRUE(vctest::waitUntil([&] { return out.ring()->readAvailable() == 0 && out.underruns() > 0; }));
    EXPECT_FALSE(out.poll());
    ASSERT_EQ(out.stop(), PaStatus::Ok);
    EXPECT_FALSE(out.isRunning());
    EXPECT_FALSE(out.lost());
    EXPECT_EQ(out.framesPlayed(), 26000u);  // the flushed frames left the ring too, unheard
    EXPECT_GT(out.silentFrames(), 0u);
    EXPECT_GE(out.frames(), 25000u + out.silentFrames());
    out.close();

    const auto played = readFloats(cfg.path("played.raw"));
    const auto first = std::find_if(played.begin(), played.end(), [](float v) { return v != 0; });
    ASSERT_GE(played.end() - first, static_cast<std::ptrdiff_t>(sent.size()));
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), first));
    EXPECT_EQ((first - played.begin()) % 2, 0);  // whole frames: channels stay in place
    EXPECT_TRUE(std::all_of(first + static_cast<std::ptrdiff_t>(sent.size()), played.end(),
                            [](float v) { return v == 0; }));
}

TEST_F(PaDevices, OutputChannelMapPutsTheRingOnChosenDeviceChannels)
{
    PaOutputStream out;
    PaStreamSpec spec;
    spec.ringFrames = 10000;
    spec.deviceChannels = {3, 1};
    ASSERT_EQ(out.open(device(PaList::Output, "vcplay"), spec), PaStatus::Ok);
    EXPECT_EQ(out.deviceChannels(), 4);
    const auto sent = signal(5000 * 2);
    out.ring()->write(sent.data(), sent.size());
    ASSERT_EQ(out.start(), PaStatus::Ok);
    ASSERT_TRUE(vctest::waitUntil([&] { return out.ring()->readAvailable() == 0 && out.underruns() > 0; }));
    out.close();

    const auto played = readFloats(cfg.path("played.raw"));
    const auto first = std::find_if(played.begin(), played.end(), [](float v) { return v != 0; });
    ASSERT_NE(first, played.end());
    // The first sound is the left sample on device channel 3 of a frame.
    const std::size_t frame0 = static_cast<std::size_t>(first - played.begin()) / 4;
    ASSERT_GE(played.size(), (frame0 + 5000) * 4);
    for (std::size_t f = 0; f < 5000; ++f) {
        const float *d = played.data() + (frame0 + f) * 4;
        ASSERT_EQ(d[0], 0) << f;
        ASSERT_EQ(d[1], sent[f * 2 + 1]) << f;
        ASSERT_EQ(d[2], 0) << f;
        ASSERT_EQ(d[3], sent[f * 2]) << f;
    }
}

TEST_F(PaDevices, AFailingDeviceIsReportedAsLost)
{
    PaOutputStream out;
    ASSERT_EQ(out.open(device(PaList::Output, "vcfull"), {}), PaStatus::Ok);
    const auto sent = signal(4000);
    out.ring()->write(sent.data(), sent.size());
    ASSERT_EQ(out.start(), PaStatus::Ok);
    ASSERT_TRUE(vctest::waitUntil([&] { return out.lost(); }));
    EXPECT_TRUE(out.poll());
    EXPECT_FALSE(out.isRunning());
    // A deliberate stop is not a loss.
    PaOutputStream fine;
    ASSERT_EQ(fine.open(device(PaList::Output, "vcsink"), {}), PaStatus::Ok);
    ASSERT_EQ(fine.start(), PaStatus::Ok);
    ASSERT_TRUE(vctest::waitUntil([&] { return fine.callbacks() > 10; }));
    fine.stop();
    EXPECT_FALSE(fine.lost());
    EXPECT_FALSE(fine.poll());
}

TEST_F(PaDevices, RecordingDeliversEveryCapturedFrameInBlocks)
{
    const std::size_t frames = source.size() / 2;

    PaRecordStream rec;
    PaStreamSpec spec;
    spec.ringFrames = frames;  // the whole file fits, whatever the consumer's pace
    ASSERT_EQ(rec.open(device(PaList::Record, "vcrec"), spec), PaStatus::Ok);

    std::mutex m;
    std::vector<float> got;
    std::vector<std::size_t> blocks;
    ASSERT_EQ(rec.start(
                  [&](const float *samples, std::size_t n) {
                      std::lock_guard lock(m);
                      got.insert(got.end(), samples, samples + n * 2);
                      blocks.push_back(n);
                      return true;
                  },
                  1000),
              PaStatus::Ok);
    ASSERT_TRUE(vctest::waitUntil([&] {
        std::lock_guard lock(m);
        return got.size() >= source.size();
    }));
    ASSERT_EQ(rec.stop(), PaStatus::Ok);
    EXPECT_FALSE(rec.lost());

    std::lock_guard lock(m);
    ASSERT_GE(got.size(), source.size());
    EXPECT_TRUE(std::equal(source.begin(), source.end(), got.begin()));
    // Whatever the ring took, the handler got: full blocks, then the rest at stop.
    EXPECT_EQ(got.size(), rec.ring()->totalWritten());
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
        ASSERT_EQ(blocks[i], 1000u) << i;
    EXPECT_LE(blocks.back(), 1000u);
    EXPECT_EQ(rec.frames(), rec.ring()->totalWritten() / 2 + rec.droppedFrames());
}

TEST_F(PaDevices, RecordingStopsWhenTheHandlerSaysSoAndPicksChannels)
{
    PaRecordStream rec;
    PaStreamSpec spec;
    spec.channels = 1;
    spec.deviceChannels = {1};  // the right channel only
    spec.ringFrames = 20000;
    ASSERT_EQ(rec.open(device(PaList::Record, "vcrec"), spec), PaStatus::Ok);
    EXPECT_EQ(rec.deviceChannels(), 2);

    std::atomic<int> calls{0};
    std::vector<float> got;
    ASSERT_EQ(rec.start(
                  [&](const float *samples, std::size_t n) {
                      got.insert(got.end(), samples, samples + n);
                      return ++calls < 3;
                  },
                  500),
              PaStatus::Ok);
    ASSERT_TRUE(vctest::waitUntil([&] { return rec.handlerEnded() && !rec.isRunning(); }));
    EXPECT_FALSE(rec.lost());
    EXPECT_FALSE(rec.poll());
    rec.stop();
    EXPECT_EQ(calls.load(), 3);
    ASSERT_EQ(got.size(), 1500u);
    for (std::size_t f = 0; f < got.size(); ++f)
        ASSERT_EQ(got[f], source[f * 2 + 1]) << f;
}

// In a child process of its own (no other test's threads): with real output
// and recording streams running, no thread but this one allocates.
TEST(PaDevicesAlloc, RunningStreamsAllocateNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AlsaConfig cfg;
            if (cfg.use(testConfig(cfg)) != PaStatus::Ok)
                _exit(90);
            auto sink = findDevice(PaList::Output, "vcsink");
            auto src = findDevice(PaList::Record, "vcsink");
            if (!sink || !src)
                _exit(91);
            PaOutputStream out;
            PaRecordStream rec;
            if (out.open(*sink, {}) != PaStatus::Ok || rec.open(*src, {}) != PaStatus::Ok)
                _exit(92);
            std::vector<float> block(4096, 0.1f);
            vctest::countForeignAllocations(true);
            out.start();
            rec.start();
            const bool ran = vctest::waitUntil([&] {
                out.ring()->write(block.data(), std::min(block.size(), out.ring()->writeAvailable() / 2 * 2));
                rec.ring()->discardAll();
                return out.callbacks() > 2000 && rec.callbacks() > 2000;
            });
            vctest::countForeignAllocations(false);
            out.stop();
            rec.stop();
            if (!ran)
                _exit(93);
            _exit(static_cast<int>(std::min<long>(vctest::foreignAllocations(), 80)));
        },
        ::testing::ExitedWithCode(0), "");
}

namespace {

[[noreturn]] void childFailed(const char *what, int line)
{
    std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
    std::fflush(stderr);
    _exit(1);
}
#define CHILD_CHECK(cond) \
    do { \
        if (!(cond)) \
            childFailed(#cond, __LINE__); \
    } while (0)

// The semaphores JACK clients of a private server leave behind.
void removeClientSemaphores(const QByteArray &server)
{
    QDir shm(QStringLiteral("/dev/shm"));
    for (const QString &name : shm.entryList({QStringLiteral("jack_sem.*_%1_*").arg(QString::fromLatin1(server))}))
        shm.remove(name);
}

// Runs in a child process: a JACK server that goes away leaves PortAudio
// unable to shut down in that process, and no other test may see that.
[[noreturn]] void jackChecks(qint64 jackdPid, const QByteArray &server)
{
    setenv("JACK_DEFAULT_SERVER", server.constData(), 1);
    CHILD_CHECK(PaHost::acquire() == PaStatus::Ok);
    // The server takes a moment to come up.
    CHILD_CHECK(vctest::waitUntil(
        [] { return PaHost::rescan() == PaStatus::Ok && !PaHost::devices(PaList::Asio).empty(); }, 15000));
    const auto drivers = PaHost::devices(PaList::Asio);
    CHILD_CHECK(drivers.size() == 1);
    const PaDeviceEntry jack = drivers[0];
    CHILD_CHECK(jack.id == "jack:system");
    CHILD_CHECK(jack.name == "system");
    CHILD_CHECK(jack.inputChannels == 4 && jack.outputChannels == 6);
    CHILD_CHECK(jack.defaultRate == 48000 && jack.isDefault && !jack.isInput);

    PaOutputStream wrongRate;
    CHILD_CHECK(wrongRate.open(jack, makeSpec(44100, 2)) == PaStatus::Format);

    // An output pair on channels 5 and 6, an input pair on 3 and 4.
    PaOutputStream out;
    PaStreamSpec outSpec = makeSpec(48000, 2, 0.01, {4, 5});
    outSpec.ringFrames = 8192;
    CHILD_CHECK(out.open(jack, outSpec) == PaStatus::Ok);
    CHILD_CHECK(out.deviceChannels() == 6);
    PaRecordStream rec;
    CHILD_CHECK(rec.open(jack, makeSpec(48000, 2, 0.01, {2, 3})) == PaStatus::Ok);
    CHILD_CHECK(rec.start() == PaStatus::Ok);

    const auto sent = signal(4800 * 2);
    CHILD_CHECK(out.ring()->write(sent.data(), sent.size()) == sent.size());
    CHILD_CHECK(out.start() == PaStatus::Ok);
    CHILD_CHECK(vctest::waitUntil([&] { return out.ring()->readAvailable() == 0; }, 10000));
    CHILD_CHECK(out.framesPlayed() == 4800);
    CHILD_CHECK(!out.poll() && !rec.poll());
    CHILD_CHECK(rec.ring()->readAvailable() > 0);

    // Stopped, it takes nothing more while the server's clock goes on.
    CHILD_CHECK(out.stop() == PaStatus::Ok);
    out.ring()->write(sent.data(), sent.size());
    const auto ticks = rec.callbacks();
    CHILD_CHECK(vctest::waitUntil([&] { return rec.callbacks() > ticks + 10; }, 10000));
    CHILD_CHECK(out.framesPlayed() == 4800);
    CHILD_CHECK(!out.isRunning() && !out.lost());
    CHILD_CHECK(out.start() == PaStatus::Ok);
    CHILD_CHECK(vctest::waitUntil([&] { return out.framesPlayed() == 9600; }, 10000));

    // The server goes away: both streams are lost, and closing them is safe.
    // (SIGTERM: a killed server would keep its place in JACK's registry.)
    CHILD_CHECK(kill(static_cast<pid_t>(jackdPid), SIGTERM) == 0);
    CHILD_CHECK(vctest::waitUntil([&] { return out.poll() && rec.poll(); }, 15000));
    CHILD_CHECK(!out.isRunning());
    CHILD_CHECK(out.start() == PaStatus::DeviceFailed);
    out.close();
    rec.close();
    CHILD_CHECK(PaHost::rescan() == PaStatus::StreamsOpen);
    _exit(0);
}

} // namespace

// JACK (the ASIO method) through a private server with its dummy driver:
// no hardware, but real time and real ports.
TEST(PaJack, DriversStreamsAndAServerThatDies)
{
    if (!vctest::haveProgram(QStringLiteral("jackd")))
        GTEST_SKIP() << "jackd is not installed";
    const QByteArray server = "vctest" + QByteArray::number(QCoreApplication::applicationPid());
    QProcess jackd;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), QString::fromLatin1(server));
    jackd.setProcessEnvironment(env);
    jackd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    jackd.start(QStringLiteral("jackd"), {"--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256",
                                          "-C", "4", "-P", "6"});
    ASSERT_TRUE(jackd.waitForStarted());
    auto stopServer = qScopeGuard([&] {
        jackd.terminate();
        if (!jackd.waitForFinished(10000)) {
            jackd.kill();
            jackd.waitForFinished();
        }
        removeClientSemaphores(server); // the child's client never got to close
    });

    // The child starts from here (fork), with no other thread of this process.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(jackChecks(jackd.processId(), server), ::testing::ExitedWithCode(0), "");
}

namespace {

// The library's output device list as the device dialog reads it.
std::vector<std::string> libraryOutputIds()
{
    std::vector<std::string> ids;
    BASS_DEVICEINFO info{};
    for (DWORD i = 0; BASS_GetDeviceInfo(i, &info); ++i)
        ids.push_back(info.driver ? info.driver : "");
    return ids;
}

int indexOf(const std::vector<std::string> &ids, const std::string &id)
{
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return int(i);
    return -1;
}

} // namespace

TEST(PaLateDevices, APcmAddedToTheAlsaConfigurationAfterStartIsListedAndOpens)
{
    AlsaConfig restore; // puts the old ALSA_CONFIG_PATH back afterwards
    const QString conf = restore.path(QStringLiteral("late.conf"));
    ASSERT_TRUE(vctest::writeFile(conf, "pcm.!default { type null }\npcm.vcfirst { type null }\n"));
    setenv("ALSA_CONFIG_PATH", QFile::encodeName(conf).constData(), 1);
    ASSERT_EQ(PaHost::acquire(), PaStatus::Ok); // kept for the rescan on the way out
    auto done = qScopeGuard([] {
        unsetenv("ALSA_CONFIG_PATH");
        PaHost::rescan();
        PaHost::release();
    });
    PaHost::rescan(); // the lists as they are at "start"
    std::vector<std::string> ids = libraryOutputIds();
    EXPECT_GE(indexOf(ids, "vcfirst"), 1);
    EXPECT_EQ(indexOf(ids, "vcsecond"), -1);

    // an output plays on vcfirst meanwhile: the lists cannot be re-read, and it is not disturbed
    const int first = indexOf(ids, "vcfirst");
    ASSERT_TRUE(BASS_Init(first, 48000, 0)) << BASS_ErrorGetCode();
    ASSERT_TRUE(vctest::writeFile(conf, "pcm.!default { type null }\npcm.vcfirst { type null }\n"
                                        "pcm.vcsecond { type null }\n"));
    // a later time than the first version's, whatever the clock's granularity
    struct utimbuf later{time(nullptr) + 5, time(nullptr) + 5};
    ASSERT_EQ(utime(QFile::encodeName(conf).constData(), &later), 0);
    EXPECT_EQ(libraryOutputIds(), ids);
    BASS_DEVICEINFO info{};
    ASSERT_TRUE(BASS_GetDeviceInfo(DWORD(first), &info));
    EXPECT_TRUE(info.flags & BASS_DEVICE_INIT);
    ASSERT_TRUE(BASS_SetDevice(DWORD(first)));
    ASSERT_TRUE(BASS_Free());

    // with nothing open, the next reading of the list sees it, and it opens
    ids = libraryOutputIds();
    const int second = indexOf(ids, "vcsecond");
    ASSERT_GE(second, 1);
    ASSERT_TRUE(BASS_Init(second, 48000, 0)) << BASS_ErrorGetCode();
    ASSERT_TRUE(BASS_SetDevice(DWORD(second)));
    EXPECT_TRUE(BASS_Free());
    // nothing changed since: the lists are not read again
    const std::uint64_t gen = PaHost::generation();
    libraryOutputIds();
    EXPECT_EQ(PaHost::generation(), gen);
}

namespace {

// A private server (JACK_DEFAULT_SERVER names it) with two channels each
// way; its pid, or 0 when it cannot be started.
pid_t spawnJackd()
{
    pid_t pid = 0;
    const char *argv[] = {"jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256", "-C", "2", "-P", "2", nullptr};
    return posix_spawnp(&pid, "jackd", nullptr, nullptr, const_cast<char **>(argv), environ) == 0 ? pid : 0;
}

// Runs in a child process (see jackChecks): the library is asked for its
// JACK drivers before the server runs, then the server is started.
[[noreturn]] void lateJackChecks(const QByteArray &server)
{
    setenv("JACK_DEFAULT_SERVER", server.constData(), 1);
    BASS_ASIO_DEVICEINFO info{};
    CHILD_CHECK(!BASS_ASIO_GetDeviceInfo(0, &info)); // no server yet
    CHILD_CHECK(!BASS_ASIO_Init(0, 0));
    const pid_t jackd = spawnJackd();
    CHILD_CHECK(jackd != 0);
    const bool listed = vctest::waitUntil([&] { return BASS_ASIO_GetDeviceInfo(0, &info) == TRUE; }, 60000);
    bool ok = listed && std::strcmp(info.driver, "jack:system") == 0;
    if (ok) {
        ok = BASS_ASIO_Init(0, 0) == TRUE;
        BASS_ASIO_INFO ai{};
        ok = ok && BASS_ASIO_GetInfo(&ai) && ai.outputs == 2 && ai.inputs == 2;
        BASS_ASIO_Free();
    }
    kill(jackd, SIGTERM);
    int status = 0;
    waitpid(jackd, &status, 0);
    if (!listed)
        childFailed("the server started later was never listed", __LINE__);
    CHILD_CHECK(ok);
    _exit(0);
}

} // namespace

TEST(PaJack, AServerStartedAfterTheFirstQueryIsListedAndOpens)
{
    if (!vctest::haveProgram(QStringLiteral("jackd")))
        GTEST_SKIP() << "jackd is not installed";
    const QByteArray server = "vclate" + QByteArray::number(QCoreApplication::applicationPid());
    auto cleanup = qScopeGuard([&] { removeClientSemaphores(server); });
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(lateJackChecks(server), ::testing::ExitedWithCode(0), "");
}

namespace {

// Runs in a child process (see jackChecks). The server comes up while the
// library's first look at its devices is under way: PortAudio has already
// found no server, but the server's files are there by the time the look
// ends. That look must not be taken for current: the next query looks again.
[[noreturn]] void racingJackChecks(const QByteArray &server)
{
    setenv("JACK_DEFAULT_SERVER", server.constData(), 1);
    pid_t jackd = 0;
    bool up = false;
    CHILD_CHECK(PaHost::acquire() == PaStatus::Ok);
    PaHost::setStartHook([&] {
        if (jackd != 0)
            return;
        jackd = spawnJackd();
        if (jackd == 0)
            return;
        // up and taking clients (jack_wait is a JACK client of its own)
        pid_t wait = 0;
        const char *waitArgv[] = {"jack_wait", "-w", "-t", "60", nullptr};
        int status = 0;
        up = posix_spawnp(&wait, "jack_wait", nullptr, nullptr, const_cast<char **>(waitArgv), environ) == 0
            && waitpid(wait, &status, 0) == wait && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    });
    // a start of its own (PortAudio may be up already, as the parent process left it)
    const bool started = PaHost::rescan() == PaStatus::Ok;
    PaHost::setStartHook({});
    // PortAudio looked before the server was there
    const bool missed = started && up && PaHost::devices(PaList::Asio).empty();
    // and the next query looks again
    BASS_ASIO_DEVICEINFO info{};
    const bool listed = missed && BASS_ASIO_GetDeviceInfo(0, &info) == TRUE
        && std::strcmp(info.driver, "jack:system") == 0;
    // PortAudio's own client is no change: with nothing else changed the lists are not read again
    const std::uint64_t gen = PaHost::generation();
    const bool kept = listed && BASS_ASIO_GetDeviceInfo(0, &info) == TRUE && PaHost::generation() == gen;
    const bool opens = listed && BASS_ASIO_Init(0, 0) == TRUE;
    BASS_ASIO_Free();
    if (jackd != 0) { // before any check: the server holds this process's error output open
        kill(jackd, SIGTERM);
        int status = 0;
        waitpid(jackd, &status, 0);
    }
    CHILD_CHECK(started && up);
    CHILD_CHECK(missed);
    if (!listed)
        childFailed("a server that came up during the first look was not listed by the next", __LINE__);
    CHILD_CHECK(kept);
    CHILD_CHECK(opens);
    _exit(0);
}

} // namespace

TEST(PaJack, AServerThatComesUpWhileTheDevicesAreReadIsListedByTheNextQuery)
{
    if (!vctest::haveProgram(QStringLiteral("jackd")) || !vctest::haveProgram(QStringLiteral("jack_wait")))
        GTEST_SKIP() << "jackd is not installed";
    const QByteArray server = "vcrace" + QByteArray::number(QCoreApplication::applicationPid());
    auto cleanup = qScopeGuard([&] { removeClientSemaphores(server); });
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(racingJackChecks(server), ::testing::ExitedWithCode(0), "");
}

namespace {

// The first use of the devices on a machine without a sound card, with standard error caught
// in a file: every start wrote about sixty lines of ALSA and JACK warnings there.
void quietStartChecks()
{
    char path[] = "/tmp/vc_stderr_XXXXXX";
    const int fd = mkstemp(path);
    CHILD_CHECK(fd >= 0);
    std::mutex lock;
    std::vector<std::string> lines;
    audiolib::SetMessageSink([&](const std::string &ALine) {
        std::lock_guard g(lock);
        lines.push_back(ALine);
    });
    std::fflush(stderr);
    const int saved = dup(2);
    CHILD_CHECK(dup2(fd, 2) == 2);
    {
        AlsaConfig cfg;
        (void)cfg.use(QStringLiteral("pcm.!default { type hw card 99 }\n"));
        (void)PaHost::devices(PaList::Output);
        (void)PaHost::devices(PaList::Asio);
    }
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(fd);
    QString text = QString::fromLocal8Bit(vctest::readFile(QString::fromLocal8Bit(path)));
    unlink(path);
    if (!text.isEmpty())
        std::fprintf(stderr, "standard error held:\n%s\n", qPrintable(text));
    CHILD_CHECK(!text.contains(QLatin1String("ALSA"), Qt::CaseInsensitive));
    CHILD_CHECK(!text.contains(QLatin1String("jack"), Qt::CaseInsensitive));
    std::lock_guard g(lock);
    CHILD_CHECK(std::any_of(lines.begin(), lines.end(), [](const std::string &l) { return l.rfind("ALSA ", 0) == 0; }));
    for (const std::string &l : lines)
        CHILD_CHECK(!l.empty() && l.back() != '\n');
    const char *noStart = std::getenv("JACK_NO_START_SERVER");
    CHILD_CHECK(noStart && std::strcmp(noStart, "1") == 0);
    audiolib::SetMessageSink({});
    _exit(0);
}

} // namespace

TEST(PaHostAlone, AlsaAndJackWarningsGoToTheSinkNotToStandardError)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(quietStartChecks(), ::testing::ExitedWithCode(0), "");
}
