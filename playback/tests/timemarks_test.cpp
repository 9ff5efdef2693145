// The time marks of a playing item: cue, fade and mix points from the file type, the scan,
// the entry and the item's overrides; how the item that follows moves the mix of the one
// playing; and the voice-track rules. Real starts on the manual clock give the playback its
// scanned track data and engines; the marks are read from the computation and the engines,
// and where it matters from the rendered output.
#include "audio/engine_bass.h"
#include "core/datafolder.h"
#include "core/settingscollections.h"
#include "playback/containers.h"
#include "playback/playback.h"
#include "playback/tests/playout_fixture.h"
#include "playback/tests/testsettings.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

using vctest::Chunk;
using vctest::Rate;

// A mark a case does not care about.
constexpr int32_t Any = INT32_MIN;

struct Segment
{
    double sec;
    double amp; // 0: silence
};

class TimeMarksPlayout : public vctest::PlayoutFixture
{
protected:
    void ConfigurePlayback() override
    {
        Settings.Types = &Types; // file types of items are looked up through the settings
        Pb->SetPlayerSettings(&Player);
        Pb->SetProfileSettings(&Profile);
        Pb->ExternalProcs().ExecCmd = [this](const QString &c, int32_t) {
            Commands.push_back({Frames, c});
            return TScheduleCmdRes();
        };
    }
    void TearDown() override
    {
        vc::SetPlayerSettingsObject(nullptr);
        TPlayback::DisableDebugLog();
        PlayoutFixture::TearDown();
    }
    // A sine tone in segments of the given amplitudes, with no phase jump between them. At
    // 8 kHz the tones used (250, 500, 1000 Hz) have whole periods per second, so a segment
    // ends on a sample well above the silence thresholds.
    QString Tone(const QString &name, double freq, std::initializer_list<Segment> parts)
    {
        const QString f = Dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(f).absolutePath()));
        std::vector<float> s;
        for (const Segment &p : parts) {
            const size_t n = size_t(std::lround(p.sec * Rate));
            for (size_t k = 0; k < n; ++k)
                s.push_back(float(p.amp * std::sin(2 * M_PI * freq * double(s.size()) / Rate)));
        }
        EXPECT_TRUE(vctest::writeFloatWav(f, s, 1, Rate));
        return f;
    }
    TPlaylistItem *Item(int i) { return Pl.GetPlaylistItem(i); }
    // The next-item evaluation, run now instead of on its wall-clock timer.
    void Evaluate()
    {
        if (Pb->EvaluationPending())
            Pb->OnEvalNextTrackTimer();
    }
    // Pulls audio and evaluates after every chunk, so each start's next item is known
    // within a chunk of the start, however fast the audio runs against the wall clock.
    void RunEvaluating(int64_t AFrames)
    {
        for (int64_t done = 0; done < AFrames; done += Chunk) {
            Run(Chunk);
            Evaluate();
        }
    }
    int32_t Mark(TTimeMarkType k) const
    {
        return Pb->MainStream() ? Pb->MainStream()->GetTimeMark(k) : Any;
    }
    static int64_t At(double sec) { return int64_t(std::lround(sec * Rate)); }
    // 200 s played with the music type's mix of 2 s, fade-out of 3 s and mix detection:
    // loud to 189 s, quiet (under the detection threshold, over the silence threshold) to
    // 190 s, then 10 s of silence. The scan gives the cue-out 190000 and a detected mix
    // point 11000 ms before the end. A short track follows.
    void StartLongTrack()
    {
        TPlFileType *music = Types.Items(1);
        music->Mix = 2;
        music->IsFadeOut = true;
        music->FadeOut = 3;
        music->MixPointDetect = true;
        music->MixPointThreshold = 0.05;
        Add(Tone(QStringLiteral("long.wav"), 500, {{189, 0.3}, {1, 0.03}, {10, 0}}));
        Add(Tone(QStringLiteral("next.wav"), 1000, {{3, 0.3}}));
        Start();
        Evaluate();
        ASSERT_NE(Pb->MainStream(), nullptr) << Errors.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(Pb->NextTrack(), Item(1));
        const TTrackData *td = Pb->TrackData();
        ASSERT_NE(td, nullptr);
        ASSERT_TRUE(td->Scanned);
        ASSERT_NEAR(td->ScanData.length_sec, 200.0, 0.001);
        ASSERT_NEAR(td->ScanData.end_sec, 10.0, 0.001);
        ASSERT_EQ(td->ScanData.DetectedMixPoint, 11000);
    }

    TTestSettings Settings;
    TPlayerSettings Player;
    TProfileSettings Profile;
    QObject PlayerObject;
    std::vector<std::pair<int64_t, QString>> Commands;
};

} // namespace

// Track data that holds no scan (the scan has not run for this item) takes the length
// from the engine: a length of 0 would put the cue-out at 0 ms and end the item at once.
TEST_F(TimeMarksPlayout, WithoutAScanTheLengthIsTheEngines)
{
    Add(Tone(QStringLiteral("plain.wav"), 500, {{4, 0.3}}));
    Start();
    ASSERT_NE(Pb->MainStream(), nullptr) << Errors.join(QLatin1Char('|')).toStdString();
    auto *td = const_cast<TTrackData *>(Pb->TrackData());
    ASSERT_NE(td, nullptr);
    td->Scanned = false;
    TTimeMarkValues m;
    Pb->CalcTimeMarks(Item(0), Types.Items(1), m);
    EXPECT_EQ(m.Len, Pb->MainStream()->GetPlaybackLen());
    EXPECT_NEAR(m.Len, 4000, 1);
    EXPECT_EQ(m.CueOut, m.Len);
    EXPECT_EQ(m.CueIn, 0);
}

// A type's mix and fade-out count back from the cue-out: on the engine of a track whose
// scanned cue-out is 190000 of 200000 ms, a 2 s mix is 12000 ms before the end of the file.
TEST_F(TimeMarksPlayout, TypeMixAndFadeOutCountBackFromTheScannedCueOut)
{
    ASSERT_NO_FATAL_FAILURE(StartLongTrack());
    EXPECT_EQ(Mark(TTimeMarkType::tmLen), 200000);
    EXPECT_EQ(Mark(TTimeMarkType::tmCueIn), 0);
    EXPECT_EQ(Mark(TTimeMarkType::tmCueOut), 190000);
    EXPECT_EQ(Mark(TTimeMarkType::tmMix), 12000) << "the type's 2 s beat the detected 11000";
    EXPECT_EQ(Mark(TTimeMarkType::tmFadeOut), 13000);
    EXPECT_EQ(Mark(TTimeMarkType::tmFadeOutDuration), 3000);
    EXPECT_EQ(Mark(TTimeMarkType::tmFadeIn), 0);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// The mark computation over the playing track's scan (length 200000, cue-out 190000,
// detected mix point 11000), for items that differ only in their data.
TEST_F(TimeMarksPlayout, ComputationFromTypeScanEntryAndItem)
{
    ASSERT_NO_FATAL_FAILURE(StartLongTrack());
    struct Want
    {
        int32_t FadeIn, Mix, FadeOut, FadeOutDuration;
        bool OnMix = false;
        int32_t CueIn = 0, CueOut = 190000;
    };
    struct Case
    {
        const char *name;
        // the file type, seconds; -1: the type has none
        float typeFadeIn = 1, typeMix = 2, typeFadeOut = 3;
        bool startFadeoutOnMix = false;
        int shortTracks = 0; // DoNotCrossfadeShortTracks with this ShortTrackDuration (s); 0 off
        const char *fn = "/music/song.wav";
        int32_t duration = 200000;
        // the entry
        int32_t tCueIn = -1, tCueOut = -1, tFadeIn = -1, tFadeOut = -1, tMixPoint = -1;
        // the item's overrides
        int32_t cueIn = -1, cueOut = -1, fadeIn = -1, fadeOut = -1, mix = -1, fadeInFixed = -1, fadeOutFixed = -1;
        Want want;
    };
    const Want plain{1000, 12000, 13000, 3000};
    const Case cases[] = {
        {.name = "type values count back from the cue-out", .want = plain},
        {.name = "a detected mix point later than the type's wins",
         .typeFadeIn = -1, .typeMix = 0, .typeFadeOut = -1, .want = {0, 11000, -1, Any}},
        {.name = "without a type mix the detected point is not used",
         .typeFadeIn = -1, .typeMix = -1, .typeFadeOut = -1, .want = {0, 0, -1, Any}},
        {.name = "fade-out from the mix, as long as the type's fade-out",
         .typeFadeIn = -1, .typeFadeOut = 1, .startFadeoutOnMix = true, .want = {0, 12000, 12000, 1000, true}},
        {.name = "fade-out from the mix, ending at the cue-out at the latest",
         .typeFadeIn = -1, .startFadeoutOnMix = true, .want = {0, 12000, 12000, 2000, true}},
        {.name = "fade-out from the mix needs a type fade-out",
         .typeFadeIn = -1, .typeFadeOut = -1, .startFadeoutOnMix = true, .want = {0, 12000, -1, Any}},
        {.name = "a short track gets no fades and no mix", .shortTracks = 45, .duration = 30000, .want = {0, 0, 0, Any}},
        {.name = "a short teaser keeps them",
         .shortTracks = 45, .fn = "teaser=s.wav|t.wav|e.wav|P|1||2|S|0", .duration = 30000, .want = plain},
        {.name = "a track of the short length itself keeps them", .shortTracks = 45, .duration = 45000, .want = plain},
        {.name = "the entry's mix point wins over type and scan", .tMixPoint = 5000, .want = {1000, 5000, 13000, 3000}},
        {.name = "the item's mix wins over the entry's mix point",
         .tMixPoint = 5000, .mix = 4000, .want = {1000, 4000, 13000, 3000}},
        {.name = "the entry's mix point without a type mix",
         .typeMix = -1, .tMixPoint = 5000, .want = {1000, 5000, 13000, 3000}},
        {.name = "the entry's fade-in counts from the cue-in",
         .tCueIn = 1000, .tFadeIn = 3000, .want = {2000, 12000, 13000, 3000, false, 1000}},
        {.name = "the item's cue-in and fade-in win over the entry's",
         .tCueIn = 1000, .tFadeIn = 3000, .cueIn = 500, .fadeIn = 2500, .want = {2000, 12000, 13000, 3000, false, 500}},
        {.name = "a fixed fade-in wins over every other",
         .tFadeIn = 3000, .fadeIn = 2500, .fadeInFixed = 700, .want = {700, 12000, 13000, 3000}},
        {.name = "the entry's fade-out, and no fade-out from the mix",
         .startFadeoutOnMix = true, .tFadeOut = 15000, .want = {1000, 12000, 15000, 5000}},
        {.name = "the item's fade-out wins over the entry's",
         .startFadeoutOnMix = true, .tFadeOut = 15000, .fadeOut = 14000, .want = {1000, 12000, 14000, 4000}},
        {.name = "a fixed fade-out is a length before the cue-out",
         .startFadeoutOnMix = true, .fadeOut = 14000, .fadeOutFixed = 2500, .want = {1000, 12000, 12500, 2500}},
        {.name = "the entry's cue-out moves the type's marks",
         .tCueOut = 180000, .want = {1000, 22000, 23000, 3000, false, 0, 180000}},
        {.name = "the item's cue-out wins over the entry's",
         .tCueOut = 180000, .cueOut = 185000, .want = {1000, 17000, 18000, 3000, false, 0, 185000}},
        {.name = "a fade-out from the mix follows the entry's own mix point",
         .startFadeoutOnMix = true, .tMixPoint = 20000, .want = {1000, 20000, 20000, 3000, true}},
        {.name = "a fade-out from the mix follows the item's own mix",
         .startFadeoutOnMix = true, .tMixPoint = 20000, .mix = 15000, .want = {1000, 15000, 15000, 3000, true}},
        {.name = "DTMF: no fades", .fn = "dtmf=123", .want = {0, 12000, 0, Any}},
        {.name = "pause: no fades and no mix", .fn = "pause 5", .want = {0, 0, 0, Any}},
        {.name = "command item: no mix", .fn = "setvol 50.command", .want = {1000, 0, 13000, 3000}},
        {.name = "CD track: no mix", .fn = "/media/cdrom/Track01.cda", .want = {1000, 0, 13000, 3000}},
        {.name = "video: no mix", .fn = "/music/clip.mp4", .want = {1000, 0, 13000, 3000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPlFileType type;
        type.IsFadeIn = c.typeFadeIn >= 0;
        type.FadeIn = std::max(0.0f, c.typeFadeIn);
        type.IsMix = c.typeMix >= 0;
        type.Mix = std::max(0.0f, c.typeMix);
        type.IsFadeOut = c.typeFadeOut >= 0;
        type.FadeOut = std::max(0.0f, c.typeFadeOut);
        type.StartFadeoutOnMix = c.startFadeoutOnMix;
        Profile.DoNotCrossfadeShortTracks = c.shortTracks > 0;
        Profile.ShortTrackDuration = c.shortTracks;
        TPlaylistItem item;
        item.FN = QString::fromLatin1(c.fn);
        item.T.Filename = item.FN;
        item.T.Duration = c.duration;
        item.T.CueIn = c.tCueIn;
        item.T.CueOut = c.tCueOut;
        item.T.FadeIn = c.tFadeIn;
        item.T.FadeOut = c.tFadeOut;
        item.T.MixPoint = c.tMixPoint;
        item.CueIn = c.cueIn;
        item.CueOut = c.cueOut;
        item.FadeIn = c.fadeIn;
        item.FadeOut = c.fadeOut;
        item.Mix = c.mix;
        item.FadeInFixed = c.fadeInFixed;
        item.FadeOutFixed = c.fadeOutFixed;
        TTimeMarkValues m;
        m.Mix = 4711; // everything is computed afresh
        Pb->CalcTimeMarks(&item, &type, m);
        EXPECT_EQ(m.Len, 200000);
        EXPECT_EQ(m.CueIn, c.want.CueIn);
        EXPECT_EQ(m.CueOut, c.want.CueOut);
        EXPECT_EQ(m.FadeIn, c.want.FadeIn);
        EXPECT_EQ(m.Mix, c.want.Mix);
        EXPECT_EQ(m.FadeOut, c.want.FadeOut);
        if (c.want.FadeOutDuration != Any) {
            EXPECT_EQ(m.FadeOutDuration, c.want.FadeOutDuration);
        }
        EXPECT_EQ(m.FadeOutOnMix, c.want.OnMix);
        EXPECT_FALSE(m.VTHandled);
    }
}

// The playing item's mix moves with the item that follows: its mix-start point adds the
// lead-in it plays under the end of the current item, and with LimitMixToNextTrackIntro its
// intro caps the overlap.
TEST_F(TimeMarksPlayout, NextItemsMixStartAndIntroMoveTheCurrentMix)
{
    TPlFileType *jingle = Types.Add();
    jingle->Name = QStringLiteral("Jingle");
    jingle->Id = QStringLiteral("jingle");
    jingle->MusicTrack = false;
    ASSERT_NO_FATAL_FAILURE(StartLongTrack());
    struct Case
    {
        const char *name;
        bool current = true; // computed for the playing item (else for a copy of it)
        bool fadeOutOnMix = false;
        int32_t mixStart = -1, nextEntryCueIn = -1, nextCueIn = -1, intro = -1;
        bool limit = false;
        int defaultIntro = 0, margin = 0;
        const char *ident = "";
        int32_t wantMix, wantFadeOut = -1, wantFadeOutDuration = Any;
    };
    const Case cases[] = {
        {.name = "the next item's mix start adds its lead-in", .mixStart = 1500, .wantMix = 13500},
        {.name = "the lead-in counts from the next item's cue-in",
         .mixStart = 1500, .nextEntryCueIn = 500, .wantMix = 13000},
        {.name = "a cue-in set only on the next item hides its mix start",
         .mixStart = 1500, .nextCueIn = 500, .wantMix = 12000},
        {.name = "with the entry's cue-in too, the lead-in counts from the item's",
         .mixStart = 1500, .nextEntryCueIn = 200, .nextCueIn = 500, .wantMix = 13000},
        {.name = "a mix start before the next item's start adds nothing",
         .mixStart = 400, .nextEntryCueIn = 500, .wantMix = 12000},
        {.name = "only the playing item's mix moves", .current = false, .mixStart = 1500, .wantMix = 12000},
        {.name = "a fade-out from the mix moves with it and lasts to the cue-out",
         .fadeOutOnMix = true, .mixStart = 1500, .wantMix = 13500, .wantFadeOut = 13500, .wantFadeOutDuration = 3500},
        {.name = "without the limit the intro does not count", .intro = 1500, .wantMix = 12000},
        {.name = "the next item's intro caps the mix", .intro = 1500, .limit = true, .wantMix = 1500},
        {.name = "a longer intro leaves the mix", .intro = 20000, .limit = true, .wantMix = 12000},
        {.name = "an unknown intro leaves the mix", .limit = true, .wantMix = 12000},
        {.name = "the default intro of music counts", .limit = true, .defaultIntro = 5000, .wantMix = 5000},
        {.name = "no default intro for a type that is not music",
         .limit = true, .defaultIntro = 5000, .ident = "jingle", .wantMix = 12000},
        {.name = "the margin comes off the intro", .intro = 1500, .limit = true, .margin = 500, .wantMix = 1000},
        {.name = "the intro counts from the next item's start",
         .nextEntryCueIn = 500, .intro = 1500, .limit = true, .wantMix = 1000},
    };
    TPlaylistItem *next = Item(1);
    const std::unique_ptr<TPlaylistItem> copy(Item(0)->Clone());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPlFileType type;
        type.IsMix = true;
        type.Mix = 2;
        type.IsFadeOut = c.fadeOutOnMix;
        type.FadeOut = 3;
        type.StartFadeoutOnMix = c.fadeOutOnMix;
        next->T.MixStart = c.mixStart;
        next->T.CueIn = c.nextEntryCueIn;
        next->CueIn = c.nextCueIn;
        next->T.Intro = c.intro;
        next->T.Identifier = QString::fromLatin1(c.ident);
        Player.LimitMixToNextTrackIntro = c.limit;
        Player.DefaultIntro = c.defaultIntro;
        Player.VTMargin = c.margin;
        TTimeMarkValues m;
        Pb->CalcTimeMarks(c.current ? Item(0) : copy.get(), &type, m);
        EXPECT_EQ(m.Mix, c.wantMix);
        EXPECT_EQ(m.FadeOut, c.wantFadeOut);
        if (c.wantFadeOutDuration != Any) {
            EXPECT_EQ(m.FadeOutDuration, c.wantFadeOutDuration);
        }
    }
}

// On the playing engine: the next item's mix start moves the mix point, and the next item
// starts that much earlier.
TEST_F(TimeMarksPlayout, NextItemsMixStartMovesTheEnginesMixPoint)
{
    Add(Tone(QStringLiteral("a.wav"), 500, {{3, 0.3}}));
    Add(Tone(QStringLiteral("b.wav"), 1000, {{2, 0.3}}));
    Item(1)->T.MixStart = 800;
    Item(1)->InfoLoaded = true;
    Start();
    Evaluate();
    EXPECT_EQ(Mark(TTimeMarkType::tmMix), 1800) << "the type's 1 s and the 0.8 s lead-in";
    RunEvaluating(At(2.5));
    ASSERT_EQ(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_NEAR(double(Starts[1].first), 1.2 * Rate, 2 * Chunk);
}

// A next item of a user type with DoNotMix: the playing item's mix point moves to its
// cue-out (plus the type's OverrideMix), so the two never overlap.
TEST_F(TimeMarksPlayout, NextItemThatMustNotBeMixedStartsAtTheCueOut)
{
    TPlFileType *music = Types.Items(1);
    TPlFileType *jingle = FolderType(QStringLiteral("jingles"));
    const QString jingles = jingle->FileTypeFolders;
    // 2.5 s of sound and 0.5 s of silence: the scan puts the cue-out at 2500 of 3000.
    Add(Tone(QStringLiteral("a.wav"), 500, {{2.5, 0.3}, {0.5, 0}}));
    Add(Tone(QStringLiteral("jingles/b.wav"), 1000, {{1, 0.3}}));
    Start();
    Evaluate();
    ASSERT_NE(Pb->MainStream(), nullptr) << Errors.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(Pb->NextTrack(), Item(1));
    EXPECT_EQ(Mark(TTimeMarkType::tmLen), 3000);
    EXPECT_EQ(Mark(TTimeMarkType::tmCueOut), 2500);

    struct Case
    {
        const char *name;
        bool doNotMix;
        float overrideMix;
        bool fadeOutOnMix; // the playing item's type fades out from its mix (0.3 s)
        bool nextIsMusic;  // the next item is of the default type
        int32_t mix, fadeOut, fadeOutDuration;
    } cases[] = {
        {"a user type without the option mixes as usual", false, 0, false, false, 1500, -1, Any},
        {"DoNotMix: the mix moves to the cue-out", true, 0, false, false, 500, -1, Any},
        {"OverrideMix counts back from the cue-out", true, 0.5f, false, false, 1000, -1, Any},
        {"the fade-out from the mix moves with it", true, 0.5f, true, false, 1000, 1000, 500},
        {"no overlap leaves no fade", true, 0, true, false, 500, 500, 0},
        {"the option counts only on user types", true, 0, false, true, 1500, -1, Any},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        jingle->DoNotMix = c.doNotMix;
        jingle->OverrideMix = c.overrideMix;
        jingle->FileTypeFolders = c.nextIsMusic ? QString() : jingles;
        music->DoNotMix = c.nextIsMusic && c.doNotMix;
        music->IsFadeOut = c.fadeOutOnMix;
        music->FadeOut = 0.3f;
        music->StartFadeoutOnMix = c.fadeOutOnMix;
        Pb->UpdateCurrentTrackMixFade(false);
        EXPECT_EQ(Mark(TTimeMarkType::tmMix), c.mix);
        EXPECT_EQ(Mark(TTimeMarkType::tmFadeOut), c.fadeOut);
        if (c.fadeOutDuration != Any) {
            EXPECT_EQ(Mark(TTimeMarkType::tmFadeOutDuration), c.fadeOutDuration);
        }
        EXPECT_EQ(Mark(TTimeMarkType::tmCueOut), 2500);
    }

    // Played out: the jingle starts where the song's sound ends, not under it.
    jingle->DoNotMix = true;
    jingle->OverrideMix = 0;
    jingle->FileTypeFolders = jingles;
    music->DoNotMix = false;
    music->IsFadeOut = false;
    music->StartFadeoutOnMix = false;
    Pb->UpdateCurrentTrackMixFade(false);
    ASSERT_EQ(Mark(TTimeMarkType::tmMix), 500);
    Run(At(4));
    ASSERT_EQ(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_NEAR(double(Starts[1].first), 2.5 * Rate, 2 * Chunk);
    for (double t = 1.4; t < 2.45; t += 0.1) {
        SCOPED_TRACE(t);
        EXPECT_LT(ToneAmplitude(1000, At(t)), 0.02) << "the jingle sounds under the song";
        EXPECT_GT(ToneAmplitude(500, At(t)), 0.25);
    }
    EXPECT_GT(ToneAmplitude(1000, Starts[1].first + 2 * Chunk), 0.25);
    EXPECT_LT(ToneAmplitude(500, Starts[1].first + 2 * Chunk), 0.02);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// Before a command item the playing item plays to its end: the command runs when the song
// has ended, not at its mix point.
TEST_F(TimeMarksPlayout, BeforeACommandItemTheCurrentItemPlaysToItsEnd)
{
    Add(Tone(QStringLiteral("a.wav"), 500, {{3, 0.3}}));
    Add(QStringLiteral("setvol 50.command"));
    Add(Tone(QStringLiteral("c.wav"), 1000, {{1, 0.3}}));
    Start();
    Evaluate();
    ASSERT_NE(Pb->NextTrack(), nullptr);
    ASSERT_EQ(Pb->NextTrack()->FN, QStringLiteral("setvol 50.command"));
    EXPECT_EQ(Mark(TTimeMarkType::tmMix), 0) << "the music type's 1 s overlap is dropped";
    Run(At(3.2));
    // The command hands over to the item after it through the playback's timer.
    ASSERT_TRUE(vctest::waitUntil([&] { return Starts.size() >= 2; }, 3000))
        << Errors.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(Commands.size(), 1u);
    EXPECT_EQ(Commands[0].second, QStringLiteral("setvol 50"));
    EXPECT_GE(Commands[0].first, At(3) - Chunk) << "the command ran before the song had ended";
    EXPECT_GE(Starts[1].first, At(3) - Chunk);
    for (double t = 1.5; t < 2.85; t += 0.1)
        EXPECT_LT(ToneAmplitude(1000, At(t)), 0.02) << t;
}

// Marks the engine holds fixed (a fade-out length set by a stop, the points a container
// takes from its last file) are left alone by every update; the others are updated.
TEST_F(TimeMarksPlayout, FixedEngineMarksAreNeverOverwritten)
{
    TPlFileType *jingle = FolderType(QStringLiteral("jingles"));
    jingle->DoNotMix = true;
    Add(Tone(QStringLiteral("a.wav"), 500, {{2.5, 0.3}, {0.5, 0}}));
    Add(Tone(QStringLiteral("jingles/b.wav"), 1000, {{1, 0.3}}));
    Start();
    TPlaybackEngine *e = Pb->MainStream();
    ASSERT_NE(e, nullptr) << Errors.join(QLatin1Char('|')).toStdString();
    e->SetTimeMark(TTimeMarkType::tmMix, 2222);
    e->TimeMarkFixed.Include(TTimeMarkType::tmMix);
    e->SetTimeMark(TTimeMarkType::tmFadeOutDuration, 4321);
    e->TimeMarkFixed.Include(TTimeMarkType::tmFadeOutDuration);
    e->SetTimeMark(TTimeMarkType::tmCueOut, 2999);
    e->SetTimeMark(TTimeMarkType::tmFadeOut, 1234);
    Evaluate(); // the jingle's DoNotMix would move the mix to 500
    Pb->UpdateCurrentTrackMixFade(true);
    EXPECT_EQ(e->GetTimeMark(TTimeMarkType::tmMix), 2222);
    EXPECT_EQ(e->GetTimeMark(TTimeMarkType::tmFadeOutDuration), 4321);
    EXPECT_EQ(e->GetTimeMark(TTimeMarkType::tmCueOut), 2500);
    EXPECT_EQ(e->GetTimeMark(TTimeMarkType::tmFadeOut), -1);
    // The fixed mix is the one playout follows.
    RunEvaluating(At(1.5));
    ASSERT_EQ(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_NEAR(double(Starts[1].first), 0.778 * Rate, 2 * Chunk);
}

// An item removed from the playlist while it plays keeps its marks up to date through the
// copy the playback keeps of the started item.
TEST_F(TimeMarksPlayout, ARemovedPlayingItemStillFollowsTheNextItem)
{
    TPlFileType *jingle = FolderType(QStringLiteral("jingles"));
    jingle->DoNotMix = true;
    Add(Tone(QStringLiteral("a.wav"), 500, {{2.5, 0.3}, {0.5, 0}}));
    Add(Tone(QStringLiteral("b.wav"), 250, {{3, 0.3}}));
    const QString c = Tone(QStringLiteral("jingles/c.wav"), 1000, {{1, 0.3}});
    Add(c);
    Start();
    Evaluate();
    ASSERT_EQ(Pb->NextTrack(), Item(1));
    EXPECT_EQ(Mark(TTimeMarkType::tmMix), 1500);
    TPlaylistItem *a = Item(0), *b = Item(1);
    Pl.Remove(a);
    Pl.Remove(b);
    ASSERT_EQ(Pl.CurrentTrack(), nullptr);
    Evaluate();
    ASSERT_EQ(Pb->NextTrack(), Item(0));
    EXPECT_EQ(Mark(TTimeMarkType::tmMix), 500) << "the jingle now follows: no overlap";
    Run(At(3));
    ASSERT_EQ(Starts.size(), 2u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Starts[1].second, c);
    EXPECT_NEAR(double(Starts[1].first), 2.5 * Rate, 2 * Chunk);
}

// After the user changed the playing item's points, the update measures the ends again
// and keeps the mix point detected when the item started.
TEST_F(TimeMarksPlayout, RescanAfterTheUserClearedTheCueOutMeasuresTheEndAgain)
{
    TPlFileType *music = Types.Items(1);
    music->Mix = 0;
    music->MixPointDetect = true;
    music->MixPointThreshold = 0.05;
    // Loud to 2 s, quiet (under the detection threshold) to 2.5 s, silent to 3 s.
    Add(Tone(QStringLiteral("a.wav"), 500, {{2, 0.3}, {0.5, 0.03}, {0.5, 0}}));
    Add(Tone(QStringLiteral("b.wav"), 1000, {{1, 0.3}}));
    Item(0)->CueOut = 2300; // given: the end is not measured
    Start();
    Evaluate();
    ASSERT_NE(Pb->TrackData(), nullptr);
    ASSERT_EQ(Pb->TrackData()->ScanData.DetectedMixPoint, 1000);
    EXPECT_EQ(Mark(TTimeMarkType::tmCueOut), 2300);
    EXPECT_EQ(Mark(TTimeMarkType::tmMix), 1000);

    Item(0)->CueOut = -1;
    Pb->UpdateCurrentTrackMixFade(false);
    EXPECT_EQ(Mark(TTimeMarkType::tmCueOut), 2300) << "without a new scan the end stays as measured";
    Pb->UpdateCurrentTrackMixFade(true);
    EXPECT_EQ(Mark(TTimeMarkType::tmCueOut), 2500) << "the end silence measured again";
    EXPECT_EQ(Pb->TrackData()->ScanData.DetectedMixPoint, 1000);
    EXPECT_EQ(Mark(TTimeMarkType::tmMix), 1000) << "the detected point beats the 500 ms tail";
}

// A container is timed by its first file: that file's type gives the fade-in; the mix,
// fade-out and end come from the files inside, so the outer marks stay 0. The item's own
// entry is left as it was.
TEST_F(TimeMarksPlayout, ContainerIsTimedByItsFirstFile)
{
    TPlFileType *music = Types.Items(1);
    music->IsFadeIn = true;
    music->FadeIn = 2;
    FolderType(QStringLiteral("jingles")); // no fade-in
    const QString j = Tone(QStringLiteral("jingles/j.wav"), 1000, {{1, 0.3}});
    const QString s = Tone(QStringLiteral("s.wav"), 500, {{1, 0.3}});
    struct Case
    {
        const char *name;
        QString fn;
        int32_t fadeIn;
    } cases[] = {
        {"a jingle first: the jingle type's fade-in", MakeContainerText({j, s}), 0},
        {"a song first: the music type's fade-in", MakeContainerText({s, j}), 2000},
        {"a malformed container keeps the type it was given", QStringLiteral("container=%ZZbroken|x"), 2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPlaylistItem item;
        item.FN = c.fn;
        item.T.Filename = c.fn;
        item.T.Title = QStringLiteral("Morning Show");
        item.T.Duration = 60000;
        TTimeMarkValues m;
        Pb->CalcTimeMarks(&item, music, m);
        EXPECT_EQ(m.FadeIn, c.fadeIn);
        EXPECT_EQ(m.Mix, 0);
        EXPECT_EQ(m.FadeOut, 0);
        EXPECT_EQ(m.FadeOutDuration, 0);
        EXPECT_EQ(m.Len, 0);
        EXPECT_EQ(m.CueOut, 0);
        EXPECT_EQ(item.T.Filename, c.fn);
        EXPECT_EQ(item.T.Title, QStringLiteral("Morning Show"));
        EXPECT_EQ(item.T.Duration, 60000);
    }
}

// A voice track next, longer than the intro of the song after it: the voice track starts
// over the end of the playing song so that it ends where that intro ends (Mix = D - I +
// tail), within the song's outro when that is known.
TEST_F(TimeMarksPlayout, VoiceTrackNextRunsOverTheEndOfTheSongBefore)
{
    ASSERT_NO_FATAL_FAILURE(VoiceTracksFolder(PlayerObject, QStringLiteral("vt")));
    Add(Tone(QStringLiteral("a.wav"), 500, {{10, 0.3}}));
    Add(Tone(QStringLiteral("vt/link.wav"), 1000, {{4, 0.3}}));
    const QString b = Tone(QStringLiteral("b.wav"), 250, {{6, 0.3}});
    Add(b);
    Item(1)->T.Duration = 4000;
    Item(1)->InfoLoaded = true;
    Item(2)->InfoLoaded = true;
    Start();
    Evaluate();
    ASSERT_EQ(Pb->NextTrack(), Item(1)) << Errors.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(Mark(TTimeMarkType::tmCueOut), 10000);
    TPlaylistItem *a = Item(0);

    struct Case
    {
        const char *name;
        int32_t outro = -1, intro = 1000;
        bool ignoreOutro = false;
        int defaultOutro = 0;
        int32_t mix, delay = 0;
    };
    // The music type's mix (the normal mix) is 1000; the voice track lasts 4000.
    const Case cases[] = {
        {.name = "over the end, within the outro", .outro = 5000, .mix = 3000},
        {.name = "capped by the outro", .outro = 2000, .mix = 2000},
        {.name = "an unknown outro keeps the normal mix", .mix = 1000},
        {.name = "the outro ignored", .ignoreOutro = true, .mix = 3000},
        {.name = "the default outro is a known outro", .defaultOutro = 6000, .mix = 3000},
        {.name = "not less than the normal mix while that lies within the outro",
         .outro = 5000, .intro = 3800, .mix = 1000},
        {.name = "less than the normal mix when that lies beyond the outro", .outro = 500, .intro = 3800, .mix = 200},
        {.name = "shorter than the intro: delayed instead", .outro = 5000, .intro = 6000, .mix = 1000, .delay = 2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        a->T.Outro = c.outro;
        Item(2)->T.Intro = c.intro;
        Player.VTIgnoreOutro = c.ignoreOutro;
        Player.DefaultOutro = c.defaultOutro;
        Pb->UpdateCurrentTrackMixFade(false);
        EXPECT_EQ(Mark(TTimeMarkType::tmMix), c.mix);
        EXPECT_EQ(Pb->DelayTrackStart(), c.delay);
    }

    // The decision in the debug log.
    a->T.Outro = 5000;
    Item(2)->T.Intro = 1000;
    QTemporaryDir logDir;
    TPlayback::EnableDebugLog(logDir.path());
    Pb->UpdateCurrentTrackMixFade(false);
    TPlayback::DisableDebugLog();
    const QString log = QString::fromUtf8(vctest::readFile(QDir(logDir.path()).filePath(QStringLiteral("playbackdebug.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("VT is next"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("VT mix: 3000 mixtime: 1000 outro: 5000"))) << log.toStdString();

    // Overrides on the playing item and an active play queue switch the rules off.
    a->Mix = 1800;
    Pb->UpdateCurrentTrackMixFade(false);
    EXPECT_EQ(Mark(TTimeMarkType::tmMix), 1800);
    a->Mix = -1;
    Pb->PlaybackQueue().Add(&Pl, Item(1));
    Evaluate();
    ASSERT_EQ(Pb->NextTrack(), Item(1));
    EXPECT_EQ(Mark(TTimeMarkType::tmMix), 1000) << "queued voice track";
    Pb->PlaybackQueue().Clear();
    Evaluate();

    // Nothing after the voice track: the normal mix.
    Pl.Remove(Item(2));
    Evaluate();
    ASSERT_EQ(Pb->NextTrack(), Item(1));
    EXPECT_EQ(Mark(TTimeMarkType::tmMix), 1000);

    // Played out: the voice track starts 3 s before the song ends, and the song after it
    // 1 s (its intro) before the voice track ends.
    Add(b);
    Item(2)->T.Intro = 1000;
    Item(2)->InfoLoaded = true;
    Evaluate();
    ASSERT_EQ(Mark(TTimeMarkType::tmMix), 3000);
    RunEvaluating(At(11.5));
    ASSERT_EQ(Starts.size(), 3u) << Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_NEAR(double(Starts[1].first), 7.0 * Rate, 2 * Chunk);
    EXPECT_NEAR(double(Starts[2].first - Starts[1].first), 3.0 * Rate, 2 * Chunk);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}

// A playing voice track plays over a bed, hands over at the next item's intro and fades out
// briefly; shuffle, repeat, an active play queue and the voice track's own points switch
// these rules off.
TEST_F(TimeMarksPlayout, PlayingVoiceTrackHandsOverAtTheNextIntroUnlessSwitchedOff)
{
    ASSERT_NO_FATAL_FAILURE(VoiceTracksFolder(PlayerObject, QStringLiteral("vt")));
    Add(Tone(QStringLiteral("vt/link.wav"), 1000, {{4, 0.3}}));
    Add(Tone(QStringLiteral("b.wav"), 250, {{6, 0.3}}));
    TPlaylistItem *vt = Item(0);
    vt->InfoLoaded = true;
    Item(1)->T.Intro = 2500;
    Item(1)->InfoLoaded = true;
    // A bed list with blank lines: only the file is ever drawn.
    const QString bed = Tone(QStringLiteral("bed.wav"), 250, {{8, 0.1}});
    Player.VTBed = QStringLiteral("\n \n%1\n\t\n").arg(bed);
    Player.VTBedLevel = -12;
    enum Off { None, Shuffle, Repeat, Queue, OwnMix, OwnFadeIn, OwnFadeOut };
    struct Case
    {
        const char *name;
        Off off;
        int32_t fadeIn, mix, fadeOut;
    } cases[] = {
        {"rules on", None, 150, 2500, 150},
        {"shuffle", Shuffle, 0, 1000, -1},
        {"repeat track", Repeat, 0, 1000, -1},
        {"active play queue", Queue, 0, 1000, -1},
        {"the item's own mix", OwnMix, 0, 700, -1},
        {"the item's own fade-in", OwnFadeIn, 300, 1000, -1},
        {"the item's own fade-out", OwnFadeOut, 0, 1000, 1200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pb->Options().SetShuffle(c.off == Shuffle);
        Pb->Options().SetRepeatTrack(c.off == Repeat);
        Pb->PlaybackQueue().Clear();
        if (c.off == Queue)
            Pb->PlaybackQueue().Add(&Pl, Item(1));
        vt->Mix = c.off == OwnMix ? 700 : -1;
        vt->FadeIn = c.off == OwnFadeIn ? 300 : -1;
        vt->FadeOut = c.off == OwnFadeOut ? 1200 : -1;
        Start();
        Evaluate();
        ASSERT_NE(Pb->MainStream(), nullptr) << Errors.join(QLatin1Char('|')).toStdString();
        ASSERT_NE(Pb->NextTrack(), nullptr);
        EXPECT_EQ(Mark(TTimeMarkType::tmFadeIn), c.fadeIn);
        EXPECT_EQ(Mark(TTimeMarkType::tmMix), c.mix);
        EXPECT_EQ(Mark(TTimeMarkType::tmFadeOut), c.fadeOut);
        const TPlaybackBed *b = Pb->MainStream()->Bed();
        ASSERT_NE(b, nullptr);
        if (c.off == None) {
            EXPECT_EQ(Mark(TTimeMarkType::tmFadeOutDuration), 150);
            EXPECT_EQ(b->FN, bed);
            EXPECT_EQ(b->Level, -12);
            EXPECT_TRUE(b->IsVTBed);
        }
        EXPECT_EQ(b->Enabled, c.off == None);
        Pb->Stop(0);
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('|')).toStdString();
}
