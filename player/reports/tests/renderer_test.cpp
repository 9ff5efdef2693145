// The playlist renderer against live playout: the same playlist of generated tracks played
// on the manual clock into a plain mixer and rendered, both through the real encoders and
// read back by ffmpeg, ffprobe and cueprint.
#include "platform/audiolib/audiolib_encode.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "player/reports/tests/cue_testutil.h"
#include "player/reports/vc_renderer.h"
#include "player/playout/commandhost.h"
#include "player/playout/playout_wiring.h"
#include "player/reports/vc_streamarchive.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using vctest::Rate;

// The exit code is not looked at, so a missing or undecodable file gives an empty vector, just as
// a file without audio does. Callers that expect emptiness must check that the file exists.
std::vector<int16_t> DecodeS16(const QString &AFile)
{
    QByteArray out;
    vctest::runProgram(QStringLiteral("ffmpeg"), {"-v", "quiet", "-i", AFile, "-f", "s16le", "-"}, &out, 60000);
    std::vector<int16_t> s(size_t(out.size()) / 2);
    if (!s.empty()) // an empty vector's data() may be null, which memcpy does not take
        std::memcpy(s.data(), out.constData(), s.size() * 2);
    return s;
}

QString Codec(const QString &AFile)
{
    QByteArray out;
    vctest::runProgram(QStringLiteral("ffprobe"),
                       {"-v", "error", "-show_entries", "stream=codec_name", "-of", "json", AFile}, &out, 30000);
    // Qt's JSON getters return empty values for missing keys, so a file that ffprobe cannot read
    // ends as an empty string rather than an error.
    return QJsonDocument::fromJson(out).object().value("streams").toArray().first().toObject().value("codec_name").toString();
}

QStringList CueTracks(const QString &ACue)
{
    // The format prints one row per track, its number and title, so the size of the list is the
    // number of tracks cueprint found.
    return reportstest::CuePrint(ACue, QStringLiteral("%n|%t\n"));
}

// Live playout uses the base fixture's playlist Pl, while the renderer reads Source. Both work
// with the same Types table, so a file is classified alike on either side.
class RendererTest : public vctest::PlayoutFixture
{
protected:
    void ConfigurePlayback() override
    {
        Settings.Types = &Types;
        Settings.Format = QStringLiteral("%title");
    }
    void TearDown() override
    {
        // The renderer's callbacks point into this fixture, so it is destroyed before the base
        // class takes its own parts down.
        Renderer.reset();
        PlayoutFixture::TearDown();
    }
    vc::TRendererEnv Env()
    {
        // The callbacks capture the fixture and hand out pointers to its members, so a renderer
        // using them must not outlive it. The fixed time keeps the real clock out of the results.
        vc::TRendererEnv e;
        e.SourcePlaylist = [this] { return &Source; };
        e.FileTypes = [this] { return &Types; };
        e.Now = [] { return QDateTime(QDate(2024, 5, 3), QTime(14, 5, 9)); };
        return e;
    }
    void AddBoth(const QString &AFile)
    {
        Add(AFile);
        TPlaylistAddParams p;
        Source.AddTrack(AFile, p);
    }
    // Renders Source into AFile and waits until the renderer finished.
    void RenderTo(const QString &AFile, int AFormat, const vc::TRendererEnv &AEnv)
    {
        // The renderer is pulled by its own reader, not by the device clock.
        vc::audiolib::SetManualClock(false);
        Renderer = std::make_unique<TRenderer>(Rate, 1, 128, AFormat, AFile, AEnv);
        // The hook is set before the render starts so that no report is missed. Each one is kept
        // as its type, a space and the text, which lets tests filter by the leading number.
        Renderer->FOnReportEvent = [this](const QString &AMsg, int AType) { Reports << QStringLiteral("%1 %2").arg(AType).arg(AMsg); };
        Renderer->DoRender();
        ASSERT_TRUE(vctest::waitUntil([this] { return Renderer->Finished(); }, 120000));
    }
    TTestSettings Settings;
    TPlaylist Source;
    std::unique_ptr<TRenderer> Renderer;
    QStringList Reports;
};

TEST_F(RendererTest, EqualsTheManualClockPlayoutSampleForSample)
{
    // The lengths add up to 7.5 seconds; two overlaps of one second leave the 5.5 expected below.
    // Different tones make a swapped track or a shifted mix point show up in the samples.
    AddBoth(Track(QStringLiteral("a.wav"), 3, 440));
    AddBoth(Track(QStringLiteral("b.wav"), 2.5, 660));
    AddBoth(Track(QStringLiteral("c.wav"), 2, 880));
    // Live: the plain mixer on the manual clock, its 16-bit form made by the same encoder.
    const QString live = Dir.filePath(QStringLiteral("live.flac"));
    const QString cmd = vc::PrepareEncoderCommand(BuildArchiveEncoderCommand(3, 128, 1), live, Rate, QString());
    // The encoder is attached before playback starts, so it receives the mix from its first
    // sample. NOHEAD leaves out the WAV header and FP_16BIT converts the floating-point mix to
    // 16-bit integers.
    const HENCODE enc = BASS_Encode_Start(Mixer, cmd.utf16(), BASS_UNICODE | BASS_ENCODE_NOHEAD | BASS_ENCODE_FP_16BIT,
                                          nullptr, nullptr);
    ASSERT_NE(enc, 0u);
    Pb->SetCurrentPlaylist(&Pl);
    Pl.SetCurrentTrack(Pl.GetPlaylistItem(0));
    Pb->Play(0, false);
    // Each start's next item is known within a chunk of it, however fast the clock runs.
    for (int i = 0; i < 8 * 100; ++i) {
        Run(vctest::Chunk);
        if (Pb->EvaluationPending())
            Pb->OnEvalNextTrackTimer();
    }
    // TRUE has data still queued encoded before the encoder ends, so the end of the recording is
    // not cut off.
    ASSERT_TRUE(BASS_Encode_StopEx(enc, TRUE));
    ASSERT_EQ(Starts.size(), 3u);

    // Nothing in this test creates the folder "out"; the render has to end up with a file there
    // all the same.
    const QString out = Dir.filePath(QStringLiteral("out/render.flac"));
    RenderTo(out, 3, Env());
    EXPECT_EQ(Reports.last(), QStringLiteral("3 * Done *"));
    // Reports of type 1 come once per track, and the closing one has type 3.
    EXPECT_EQ(Reports.filter(QRegularExpression(QStringLiteral("^1 "))).size(), 3) << Reports.join(u'\n').toStdString();
    // In test mode flac decodes the whole file and checks it against its stored checksum, so a
    // file that was not closed properly fails here.
    EXPECT_EQ(vctest::runProgram(QStringLiteral("flac"), {"-t", "-s", out}), 0);

    const std::vector<int16_t> a = DecodeS16(live), b = DecodeS16(out);
    // Three crossfaded tracks, each mix a second long.
    EXPECT_NEAR(double(b.size()), 5.5 * Rate, 0.05 * Rate);
    // The loop below indexes the live samples up to the length of the render, so a shorter
    // recording must stop the test here.
    ASSERT_GE(a.size(), b.size());
    size_t diff = 0, first = b.size();
    for (size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i]) {
            // Counting goes on after the first mismatch: the total tells a single bad sample from
            // a shifted stream, and the lowest index tells where it began.
            ++diff;
            first = std::min(first, i);
        }
    EXPECT_EQ(diff, 0u) << "first at " << first;

    // Beyond the end of the render the live mix may hold nothing but digital silence.
    for (size_t i = b.size(); i < a.size(); ++i)
        ASSERT_EQ(a[i], 0) << "live goes on after the render ended, at " << i;
    EXPECT_EQ(vctest::readFile(Dir.filePath(QStringLiteral("out/render.cue"))).count(" AUDIO\r\n"), 3);
}

TEST_F(RendererTest, SheetLeavesOutExcludedTypesAndKeepsTheirNumbers)
{
    TPlFileType *jingles = FolderType(QStringLiteral("jingles"));
    jingles->Id = QStringLiteral("JNG");
    AddBoth(Track(QStringLiteral("song1.wav"), 1.5, 440));
    AddBoth(Track(QStringLiteral("jingles/j.wav"), 1.5, 660));
    AddBoth(Track(QStringLiteral("song2.wav"), 1.5, 880));
    vc::TRendererEnv e = Env();
    e.CueSheetExcludeFT = true;
    // The type's id is JNG and the list says jng, so the match must ignore case. The entry "other"
    // matches none of the tracks and must not drop any.
    e.CueSheetExcludeFTList = {QStringLiteral("other"), QStringLiteral("jng")};
    // A name taken already stays as it is.
    const QString out = Dir.filePath(QStringLiteral("show.mp3"));
    ASSERT_TRUE(vctest::writeFile(out, "earlier"));
    RenderTo(out, 0, e);
    // The name is taken, so the render moves on to show_2.mp3, and the cue sheet follows the new
    // name both in its own file name and in its FILE line.
    EXPECT_EQ(Renderer->FileName(), Dir.filePath(QStringLiteral("show_2.mp3")));
    EXPECT_EQ(vctest::readFile(out), QByteArray("earlier"));
    EXPECT_EQ(Codec(Renderer->FileName()), QStringLiteral("mp3"));
    // cueprint numbers the tracks it reads (two); the sheet keeps the played numbers.
    EXPECT_EQ(CueTracks(Dir.filePath(QStringLiteral("show_2.cue"))).size(), 2);
    const QByteArray sheet = vctest::readFile(Dir.filePath(QStringLiteral("show_2.cue")));
    EXPECT_TRUE(sheet.contains("REM COMMENT  \"Created in Vellacast\"\r\nFILE \"show_2.mp3\" MP3\r\n  TRACK 01 AUDIO"));
    // The jingle played second, so its number is missing and song2 stays 03 instead of moving up
    // to 02.
    EXPECT_FALSE(sheet.contains("TRACK 02"));
    EXPECT_TRUE(sheet.contains("  TRACK 03 AUDIO\r\n    TITLE \""));
}

TEST_F(RendererTest, EmptyPlaylistEndsWithDoneAndAnEmptyFile)
{
    const QString out = Dir.filePath(QStringLiteral("empty.flac"));
    RenderTo(out, 3, Env());
    // The whole list is compared, so a track report for an empty playlist would fail as well.
    EXPECT_EQ(Reports, QStringList{"3 * Done *"});
    // This check has to come first, because decoding a missing file would also give an empty
    // result.
    ASSERT_TRUE(QFileInfo::exists(out));
    EXPECT_TRUE(DecodeS16(out).empty());
}

TEST_F(RendererTest, StreamsCommandsAndInputsAreRefusedBeforeTheEncoderStarts)
{
    AddBoth(Track(QStringLiteral("a.wav"), 1, 440));
    const QString out = Dir.filePath(QStringLiteral("refused.flac"));
    // The three items are a network stream, a command and an input. Each follows a playable track,
    // so the refusal has to come from looking through the whole playlist and not just its first
    // entry.
    for (const QString &item : {QStringLiteral("http://radio.example/live #0"), QStringLiteral("next"),
                                UsrDir() + QStringLiteral("line.in #60")}) {
        SCOPED_TRACE(item.toStdString());
        TPlaylist pl;
        TPlaylistAddParams p;
        pl.AddTrack(Dir.filePath(QStringLiteral("a.wav")), p);
        pl.AddTrack(item, p);
        vc::TRendererEnv e = Env();
        // The playlist is a local declared before the renderer, so it is destroyed after it and
        // the pointer stays valid throughout.
        e.SourcePlaylist = [&pl] { return &pl; };
        TRenderer r(Rate, 1, 128, 3, out, e);
        try {
            r.DoRender();
            ADD_FAILURE() << "rendered";
        } catch (const Exception &x) {
            EXPECT_EQ(x.Message(), RenderUnsupportedItemsText());
        }
        // All rounds share one output path, so a file left by one of them would also spoil the
        // check of the next.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    vc::TRendererEnv none = Env();
    // A source that returns no playlist is refused with an exception too, unlike an empty
    // playlist, which renders to an empty file.
    none.SourcePlaylist = [] { return nullptr; };
    TRenderer r(Rate, 1, 128, 3, out, none);
    EXPECT_THROW(r.DoRender(), Exception);
}

TEST_F(RendererTest, AutoFreeingRendererGoesWhenDone)
{
    AddBoth(Track(QStringLiteral("a.wav"), 1, 440));
    vc::audiolib::SetManualClock(false);
    // QPointer turns null when the object is destroyed, which lets the test see the deletion
    // without owning the renderer.
    QPointer<TRenderer> r = new TRenderer(Rate, 1, 128, 3, Dir.filePath(QStringLiteral("auto.flac")), Env());
    // The flag is set before the render starts, since the renderer deletes itself when it ends.
    // From DoRender on, the test touches it through the QPointer alone.
    r->FAutoFree = true;
    r->DoRender();
    ASSERT_TRUE(vctest::waitUntil([&] { return r.isNull(); }, 60000));
    // One second of mono audio is about Rate samples; asking for more than half shows that real
    // audio was written before the object went away.
    EXPECT_GT(DecodeS16(Dir.filePath(QStringLiteral("auto.flac"))).size(), size_t(Rate / 2));
}

} // namespace

namespace {

// The command's way in: without a playlist tab nothing renders, and the refused renderer
// does not stay behind.
TEST(RenderCommand, NoPlaylistTabIsReportedAndNothingStays)
{
    QTemporaryDir d;
    // Installing makes CommandArchive return an object, and removing it at the end must make it
    // null again, so nothing carries over into later tests.
    vc::InstallStreamArchive();
    ASSERT_NE(vc::CommandArchive(), nullptr);
    try {
        vc::CommandArchive()->RenderPlaylist(44100, 2, 128, 0, d.filePath(QStringLiteral("x.mp3")));
        ADD_FAILURE() << "rendered";
    } catch (const Exception &e) {
        // The exact text is compared, so an exception raised for some other reason does not pass.
        EXPECT_EQ(e.Message(), QStringLiteral("there is no playlist on the active tab"));
    }
    EXPECT_FALSE(QFileInfo::exists(d.filePath(QStringLiteral("x.mp3"))));
    vc::RemoveStreamArchive();
    EXPECT_EQ(vc::CommandArchive(), nullptr);
}

} // namespace
