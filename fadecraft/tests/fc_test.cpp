// The transition editor's model: its parameters from a command line or a reply text, the
// tracks they load, its settings file, and the waveform readers of a set on files made here.
#include "fadecraft/fc_params.h"
#include "fadecraft/fc_readers.h"
#include "fadecraft/fc_settings.h"
#include "testsupport/msgsink.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace vc::fadecraft;

// Each row is a whole command line with the values it must give. A handle of 0 and a default of -1
// stand for not given, and an empty optional means the track has no override.
TEST(FadecraftParams, CommandLinesAsTheyCome)
{
    struct Case
    {
        const char *name;
        QStringList args;
        uint64_t handle;
        int defFi, defMx, defFo;
        // The one track whose overrides this row checks.
        int track;
        std::optional<int32_t> fi, mx, lv;
    };
    // Negative times are skipped rather than stored, so -mx0=800 followed by -mx0=-1 stays at 800.
    // Levels may be negative, so -lv2=50 followed by -lv2=-75 ends at -75.
    const std::vector<Case> cases = {
        {"all given", {"-fn0=/a.mp3", "-fn1=/b.mp3", "-handle=4711", "-deffi=300", "-defmx=2000", "-deffo=1500",
                       "-fi0=120", "-mx0=900", "-lv0=-250"},
         4711, 300, 2000, 1500, 0, 120, 900, -250},
        {"negative leaves own", {"-fi1=-1", "-mx1=-5", "-handle=9"}, 9, -1, -1, -1, 1, {}, {}, {}},
        {"later wins", {"-fi2=100", "-fi2=200", "-lv2=50", "-lv2=-75", "-handle=1", "-handle=2"}, 2, -1, -1, -1, 2,
         200, {}, -75},
        {"later negative keeps earlier", {"-mx0=800", "-mx0=-1"}, 0, -1, -1, -1, 0, {}, 800, {}},
        {"bad handle is missing", {"-handle=abc"}, 0, -1, -1, -1, 0, {}, {}, {}},
        {"negative handle is missing", {"-handle=-1"}, 0, -1, -1, -1, 0, {}, {}, {}},
        {"bad level is missing", {"-lv1=loud", "-deffi=x"}, 0, -1, -1, -1, 1, {}, {}, {}},
        {"keys are case-sensitive", {"-FI0=100", "-Handle=5"}, 0, -1, -1, -1, 0, {}, {}, {}},
    };
    for (const Case &c : cases) {
        const TFadecraftParams p = ParseParams(c.args);
        EXPECT_EQ(p.Handle, c.handle) << c.name;
        EXPECT_EQ(p.DefFadeIn, c.defFi) << c.name;
        EXPECT_EQ(p.DefMixPoint, c.defMx) << c.name;
        EXPECT_EQ(p.DefFadeOut, c.defFo) << c.name;
        const TTrackParams &t = p.Tracks[size_t(c.track)];
        EXPECT_EQ(t.FadeIn, c.fi) << c.name;
        EXPECT_EQ(t.MixPoint, c.mx) << c.name;
        EXPECT_EQ(t.Level, c.lv) << c.name;
    }
    // The key -fn1x begins with -fn1, so its value replaces the earlier path of file 1. The blank
    // inside the first path survives because each argument arrives already separated.
    const TFadecraftParams files = ParseParams({"-fn0=/x/a b.mp3", "-fn1=/y/c=d.mp3", "-fn2=", "-fn1x=/z.mp3"});
    EXPECT_EQ(files.Files[0], "/x/a b.mp3");
    EXPECT_EQ(files.Files[1], "/z.mp3") << "a key is a prefix and the later one wins";
    EXPECT_EQ(files.Files[2], QString());
}

TEST(FadecraftParams, ReplyTextGoesThroughTheSameParser)
{
    // The double blank before -co0 must not produce an empty part.
    const QStringList parts = SplitParamText(QStringLiteral("-handle=77 -ci0=500  -co0=90000 -lv1=120"));
    EXPECT_EQ(parts, (QStringList{"-handle=77", "-ci0=500", "-co0=90000", "-lv1=120"}));
    const TFadecraftParams p = ParseParams(parts);
    EXPECT_EQ(p.Handle, 77u);
    EXPECT_EQ(p.Tracks[0].CueIn, 500);
    EXPECT_EQ(p.Tracks[0].CueOut, 90000);
    EXPECT_EQ(p.Tracks[1].Level, 120);
}

// Pins the order in which a track gets its values: its own data first, defaults where that is
// unset, then the keys for its index. T receives the outcome, while ST stays as the file's own
// record had it.
TEST(FadecraftParams, LoadTrackAppliesDefaultsThenOverridesAndKeepsTheOwnCopy)
{
    TPlaylistEntry own;
    own.Filename = QStringLiteral("/m/one.mp3");
    // The -1 in FadeIn and FadeOut marks them unset, so the defaults 400 and 2000 fill them;
    // MixPoint already has 3000 and ignores the default of 1000.
    own.FadeIn = -1;
    own.MixPoint = 3000;
    own.FadeOut = -1;
    own.CueIn = 250;
    own.Level = 1.5;
    const TFadecraftParams p =
        ParseParams({"-deffi=400", "-defmx=1000", "-deffo=2000", "-fi0=-1", "-co0=60000", "-lv0=-250"});
    TTrack t;
    LoadTrack(t, own, 0, p);
    EXPECT_EQ(t.T.FadeIn, 400) << "-1 leaves the default in place";
    EXPECT_EQ(t.T.MixPoint, 3000) << "an own value is kept over the default";
    EXPECT_EQ(t.T.FadeOut, 2000);
    EXPECT_EQ(t.T.CueIn, 250);
    EXPECT_EQ(t.T.CueOut, 60000);
    // Level keys count in hundredths, so -250 becomes -2.5, and the level the track had before,
    // 1.5, moves to TagLevel.
    EXPECT_DOUBLE_EQ(t.T.Level, -2.5);
    EXPECT_DOUBLE_EQ(t.TagLevel, 1.5);
    EXPECT_EQ(t.ST.FadeIn, -1) << "the edited copy is the track's own data";
    EXPECT_EQ(t.ST.MixPoint, 3000);
    EXPECT_DOUBLE_EQ(t.ST.Level, 1.5);

    TTrack second;
    // A marker value: it shows that LoadTrack leaves TagLevel alone without a level key, which
    // ReadFiles relies on when it carries the old one over.
    second.TagLevel = 7;
    LoadTrack(second, own, 1, p); // the keys of track 0 do not touch track 1
    EXPECT_EQ(second.T.CueOut, -1);
    EXPECT_DOUBLE_EQ(second.T.Level, 1.5);
    EXPECT_DOUBLE_EQ(second.TagLevel, 7) << "only a level key sets the tag level";
}

// Follows the settings through a first start, a save, a second start and the loss of the main
// file.
TEST(FadecraftSettings, DefaultsRoundTripAndBackup)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Fadecraft.ini"));
    {
        TFadecraftIni ini(file);
        ini.Read(); // no file yet: defaults
        EXPECT_EQ(ini.ZoomValue, 10);
        EXPECT_TRUE(ini.ForCurrentPlaylist);
        EXPECT_EQ(ini.Volume, 100);
        ini.ForCurrentPlaylist = false;
        // StoreOnClose caps the zoom of 40 at 15 and also switches ForCurrentPlaylist back on,
        // which is why it was set to false just before.
        ini.StoreOnClose(40, 35);
        EXPECT_EQ(ini.ZoomValue, 15);
        EXPECT_TRUE(ini.ForCurrentPlaylist);
        // 7 and 35 differ from the defaults 10 and 100 and from the cap, so finding them later
        // proves they were read from disk.
        ini.StoreOnClose(7, 35);
        ASSERT_TRUE(ini.Save());
    }
    ASSERT_TRUE(QFile::exists(file + QStringLiteral(".bak")));
    const QByteArray text = vctest::readFile(file);
    EXPECT_TRUE(text.contains("ZoomValue = 7")) << text.toStdString();
    EXPECT_TRUE(text.contains("Volume = 35")) << text.toStdString();
    {
        TFadecraftIni ini(file);
        ini.Read();
        EXPECT_EQ(ini.ZoomValue, 7);
        EXPECT_EQ(ini.Volume, 35);
    }
    // An emptied file comes back from its safety copy.
    ASSERT_TRUE(vctest::writeFile(file, QByteArray()));
    // A fresh object starts from the defaults, so 7 and 35 can only have come from the backup.
    TFadecraftIni ini(file);
    ini.Read();
    EXPECT_EQ(ini.ZoomValue, 7);
    EXPECT_EQ(ini.Volume, 35);
}

constexpr int kRate = 44100;
constexpr int kChans = 2;

// Collects the readers' finished messages; Gens lists the set number of each one received.
struct TDoneSink : vctest::TMessageSink
{
    TDoneSink() : TMessageSink(WM_SET_READ) {}
};

class FadecraftReaders : public ::testing::Test
{
protected:
    QTemporaryDir FDir;
    QString Path(const char *AName) const { return FDir.filePath(QString::fromLatin1(AName)); }
    // The samples are interleaved, so their count is frames times kChans. They are copied in the
    // machine's own byte order.
    QString Wav(const char *AName, const std::vector<int16_t> &ASamples) const
    {
        QByteArray data(int(ASamples.size() * 2), '\0');
        std::memcpy(data.data(), ASamples.data(), size_t(data.size()));
        const QString p = Path(AName);
        EXPECT_TRUE(vctest::writeWavFile(p, data, 1, kChans, kRate, 16));
        return p;
    }
};

// One peak per 8 floats of the whole file, from the samples themselves.
TFileData Expected(const std::vector<int16_t> &ASamples)
{
    // Each sample becomes a 4-byte float and a peak covers 32 bytes: 882,000 samples give
    // 3,528,000 bytes, 110,250 peaks and one more. That extra peak lies past the data and stays 0,
    // as does a last group of fewer than 8 floats.
    const int64_t count = int64_t(std::nearbyint(double(ASamples.size()) * 4 / 32)) + 1;
    TFileData d(size_t(count), 0);
    for (int64_t p = 0; p < count && 8 * p + 8 <= int64_t(ASamples.size()); ++p) {
        float m = 0;
        for (int64_t k = 0; k < 8; ++k)
            m = std::max(m, std::fabs(float(ASamples[size_t(8 * p + k)]) / 32768.0f));
        // Full scale maps to 16384, so even a sample of -32768 fits the 16-bit result; a sample of
        // 8192 gives 4096.
        d[size_t(p)] = int16_t(std::trunc(double(m) * 16384));
    }
    return d;
}

TEST_F(FadecraftReaders, ASetOfThreeReportsOnceWithEachFilesPeaks)
{
    // 10 s stereo: 3,528,000 float bytes, 110,251 peaks. 50 s: past 16,000,000 bytes.
    std::vector<int16_t> ten(size_t(10 * kRate * kChans), 0);
    // 997 leaves a remainder of 5 when divided by 8 and is odd, so the spikes fall on changing
    // places within a group and on both channels. A reader that skipped samples or one channel
    // would miss some.
    for (size_t i = 0; i < ten.size(); i += 997)
        ten[i] = int16_t((i % 3 == 0 ? -1 : 1) * int(i % 30000)); // negative half-waves count as magnitudes
    std::vector<int16_t> fifty(size_t(50 * kRate * kChans), 0);
    // The values run from 8192 up to at most 28191, which stays within 16 bits.
    for (size_t i = 0; i < fifty.size(); i += 40009)
        fifty[i] = int16_t(8192 + int(i % 20000));
    const std::vector<int16_t> silence(size_t(kRate * kChans), 0);
    const QStringList files = {Wav("ten.wav", ten), Wav("fifty.wav", fifty), Wav("silence.wav", silence)};

    TDoneSink sink;
    TSetReaders readers(sink.Wnd);
    const uint64_t gen = readers.Start(files);
    ASSERT_TRUE(sink.WaitFor(gen));
    std::vector<vc::TPeakPart> lanes;
    ASSERT_TRUE(readers.Take(gen, lanes));
    // The refused call must also leave the vector alone, because the checks below still read the
    // lanes from the first one.
    EXPECT_FALSE(readers.Take(gen, lanes)) << "taken twice";
    ASSERT_EQ(lanes.size(), 3u);

    EXPECT_EQ(lanes[0].Len, 3528000);
    EXPECT_EQ(lanes[0].BytesInSecond, 352800);
    ASSERT_EQ(lanes[0].FileData.size(), 110251u);
    EXPECT_EQ(lanes[0].FileData.back(), 0);
    EXPECT_EQ(lanes[0].FileData, Expected(ten));

    // 4,410,000 samples make 17,640,000 float bytes.
    EXPECT_GT(lanes[1].Len, 16000000);
    EXPECT_EQ(lanes[1].FileData, Expected(fifty));
    const int16_t top = *std::max_element(fifty.begin(), fifty.end());
    // MaxFileData is a fraction of full scale, whereas the entries of FileData are in steps of
    // 1/16384.
    EXPECT_FLOAT_EQ(lanes[1].MaxFileData, float(top) / 32768.0f);

    // For a decoded file without sound the maximum is set to 1 instead of 0.
    EXPECT_FLOAT_EQ(lanes[2].MaxFileData, 1.0f) << "silence draws under full scale";
    EXPECT_TRUE(std::all_of(lanes[2].FileData.begin(), lanes[2].FileData.end(), [](int16_t v) { return v == 0; }));

    // Lets a second report that is still queued arrive before the messages are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(sink.Gens.begin(), sink.Gens.end(), gen), 1) << "the set reports exactly once";
}

// One bad file must not hold back the report for the set, nor shift the other file to a different
// lane.
TEST_F(FadecraftReaders, AnUndecodableFileLeavesItsLaneEmptyAndTheSetCompletes)
{
    const QString bad = Path("bad.wav");
    ASSERT_TRUE(vctest::writeFile(bad, QByteArray("not audio at all")));
    const QString good = Wav("good.wav", std::vector<int16_t>(size_t(kRate * kChans), 4096));
    TDoneSink sink;
    TSetReaders readers(sink.Wnd);
    const uint64_t gen = readers.Start({good, bad});
    ASSERT_TRUE(sink.WaitFor(gen));
    std::vector<vc::TPeakPart> lanes;
    ASSERT_TRUE(readers.Take(gen, lanes));
    ASSERT_EQ(lanes.size(), 2u);
    // 4096 / 32768 = 0.125.
    EXPECT_FLOAT_EQ(lanes[0].MaxFileData, 0.125f);
    EXPECT_TRUE(lanes[1].FileData.empty());
    EXPECT_EQ(lanes[1].Len, 0);
    EXPECT_EQ(lanes[1].BytesInSecond, 0);
    // Here the maximum stays 0, unlike the 1 a silent but decodable file gets.
    EXPECT_EQ(lanes[1].MaxFileData, 0.0f);
}

TEST_F(FadecraftReaders, AReplacedSetNeverReachesTheWindow)
{
    const QString longFile = Path("long.flac");
    // Ten minutes of tone keep the first set busy long enough to be replaced in the middle of
    // reading. The test needs ffmpeg on the path.
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=600",
                                                            "-ac", "2", longFile}),
              0);
    const QString shortFile = Wav("short.wav", std::vector<int16_t>(size_t(kRate * kChans), 8192));
    // Declared outside the inner block so that the window outlives the readers and can still catch
    // a late message.
    TDoneSink sink;
    {
        TSetReaders readers(sink.Wnd);
        const uint64_t old = readers.Start({longFile, longFile});
        const uint64_t now = readers.Start({shortFile, shortFile}); // Next before the first set was read
        ASSERT_NE(old, now);
        ASSERT_TRUE(sink.WaitFor(now));
        std::vector<vc::TPeakPart> lanes;
        // The replaced set's number must be refused even though newer lanes are ready to be taken.
        EXPECT_FALSE(readers.Take(old, lanes));
        ASSERT_TRUE(readers.Take(now, lanes));
        ASSERT_EQ(lanes.size(), 2u);
        EXPECT_FLOAT_EQ(lanes[1].MaxFileData, 0.25f);
        readers.Start({longFile, shortFile}); // closing while this set reads
        readers.Stop(500);
    }
    // The readers are gone by now; pumping the queue brings out anything they posted before they
    // stopped.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Numbers count up from 1 with each Start, so the short set is 2. A 1 would come from the
    // replaced set and a 3 from the one stopped while closing.
    for (const uint64_t g : sink.Gens)
        EXPECT_EQ(g, 2u) << "a stopped set reported";
}

} // namespace
