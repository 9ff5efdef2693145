// Playout cost of the playback controller: a two-track crossfade loop played by a
// TPlayback into a decoding mixer on the manual clock, against decoding the same
// audio with the audio library alone. Meant to run under callgrind (see
// callgrind_ratio.sh), which counts the instructions of every thread between the
// start and stop requests below; natively it prints CPU seconds as a rough guide.
//
//   bench_playout_crossfade decode|playout [loops] [mp3|flac|ogg] [seconds of each track, "24,27"]
//
// Both modes pull the same number of frames in the same 10 ms chunks and print the
// seconds of audio produced. Making the files, a warm-up decode and building the
// controller happen before the measured region.
#include "bench/bench_util.h"
#include "audio/engine_bass.h"
#include "core/settingscollections.h"
#include "platform/audiolib/audiolib.h"
#include "platform/audiolib/audiolib_testing.h"
#include "playback/playback.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>


#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>


namespace {

constexpr int kRate = 44100;
constexpr int kChans = 2;
constexpr int kChunk = kRate / 100; // frames; a device's 10 ms update period
constexpr float kMixSeconds = 2.0f;  // overlap and fade-out of the music type

struct Track
{
    std::string path;
    double seconds;
    int freq;
    int64_t frames = 0; // decoded length, measured in set-up
};

using vcbench::Run;

// A music-like stereo signal: a gliding tone with a little noise on the left, a
// steady tone on the right.
bool MakeTrack(Track &t, const std::string &format)
{
    const std::string src = "aevalsrc=0.4*sin(2*PI*(" + std::to_string(t.freq) + "+100*sin(t))*t)+0.05*random(0)|0.3*sin(2*PI*" +
                            std::to_string(t.freq * 3 / 2) + "*t):s=44100:d=" + std::to_string(t.seconds);
    std::vector<std::string> a = {"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", src};
    if (format == "mp3")
        a.insert(a.end(), {"-c:a", "libmp3lame", "-b:a", "192k"});
    else if (format == "ogg")
        a.insert(a.end(), {"-c:a", "libvorbis", "-q:a", "5"});
    else
        a.insert(a.end(), {"-c:a", "flac"});
    a.push_back(t.path);
    return Run(a) == 0;
}

double CpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Frames decoded from AFile in kChunk reads, or -1.
int64_t DecodeFile(const std::string &AFile, std::vector<float> &ABuf)
{
    HSTREAM h = BASS_StreamCreateFile(FALSE, AFile.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (!h)
        return -1;
    int64_t frames = 0;
    while (true) {
        const DWORD r = BASS_ChannelGetData(h, ABuf.data(), DWORD(ABuf.size() * sizeof(float)));
        if (r == DWORD(-1) || r == 0)
            break;
        frames += r / (sizeof(float) * kChans);
    }
    BASS_StreamFree(h);
    return frames;
}

int DecodeMode(std::vector<Track> &ATracks, int ALoops, int64_t ATarget)
{
    std::vector<float> buf(size_t(kChunk) * kChans);
    int64_t frames = 0;
    const double cpu0 = CpuSeconds();
    CALLGRIND_START_INSTRUMENTATION;
    for (int l = 0; l < ALoops; ++l)
        for (const Track &t : ATracks) {
            const int64_t n = DecodeFile(t.path, buf);
            if (n < 0) {
                CALLGRIND_STOP_INSTRUMENTATION;
                std::fprintf(stderr, "decode: cannot decode %s (error %d)\n", t.path.c_str(), BASS_ErrorGetCode());
                return 1;
            }
            frames += n;
        }
    CALLGRIND_STOP_INSTRUMENTATION;
    const double cpu = CpuSeconds() - cpu0;
    if (frames != ATarget) {
        std::fprintf(stderr, "decode: %lld frames decoded, %lld expected\n", (long long)frames, (long long)ATarget);
        return 1;
    }
    std::printf("mode=decode loops=%d audio_seconds=%.3f source_seconds=%.3f cpu_seconds=%.3f\n", ALoops,
                double(frames) / kRate, double(frames) / kRate, cpu);
    return 0;
}

int PlayoutMode(std::vector<Track> &ATracks, int ALoops, int64_t ATarget)
{
    vc::audiolib::SetManualClock(true);
    const HSTREAM mixer = BASS_Mixer_StreamCreate(kRate, kChans, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
    if (!mixer) {
        std::fprintf(stderr, "playout: the mixer could not be made (error %d)\n", BASS_ErrorGetCode());
        return 1;
    }
    TFileTypesArray types;
    types.Add(); // index 0 unused
    TPlFileType *music = types.Add();
    music->Name = QStringLiteral("Music");
    music->IsMix = true;
    music->Mix = kMixSeconds;
    music->IsFadeOut = true;
    music->FadeOut = kMixSeconds;
    TPlaylist pl;
    for (const Track &t : ATracks)
        pl.AddTrack(QString::fromStdString(t.path), TPlaylistAddParams());

    int64_t played = 0;
    std::vector<std::pair<int64_t, QString>> starts;
    QStringList errors;
    auto pb = std::make_unique<TPlayback>(mixer, nullptr, [&played] {
        return QDateTime(QDate(2024, 5, 1), QTime(0, 0)).addMSecs(played * 1000 / kRate);
    });
    pb->SetFileTypes(&types);
    pb->TickCount = [&played] { return played * 1000 / kRate; };
    pb->OnAfterPlay.connect([&](TPlayback *, bool) { starts.push_back({played, pb->CurrentTrack()->FN}); });
    pb->OnReportEvent.connect([&errors](const QString &m, int k) {
        if (k == 0)
            errors << m;
    });
    pb->PlaybackQueue().OnGetPlaylistList = [&pl](TPlaylistList &L) { L << &pl; };
    pb->Options().SetRepeatList(true);
    pb->SetCurrentPlaylist(&pl);
    pl.SetCurrentTrack(pl.GetPlaylistItem(0));

    std::vector<float> buf(size_t(kChunk) * kChans);
    int64_t silentChunks = 0, chunks = 0;
    bool stalled = false;
    const double cpu0 = CpuSeconds();
    CALLGRIND_START_INSTRUMENTATION;
    pb->Play(-1, true);
    while (played < ATarget) {
        const int n = int(std::min<int64_t>(kChunk, ATarget - played));
        const DWORD want = DWORD(n * kChans * sizeof(float));
        if (BASS_ChannelGetData(mixer, buf.data(), want) != want) {
            stalled = true;
            break;
        }
        // A coarse look for dead air (every 16th frame): cheap beside the mix.
        float peak = 0;
        for (int i = 0; i < n * kChans; i += 16 * kChans)
            peak = std::max(peak, std::fabs(buf[size_t(i)]));
        silentChunks += peak < 0.01f;
        played += n;
        // What the player's main loop does between device updates: syncs go out and
        // the engines' messages are handled before the next update; the deferred
        // evaluation runs at once (so the run does not depend on wall time), and other
        // posted work every 100 ms of audio. An idle pass of the event loop is the
        // harness's cost, not the controller's, so it is not made every chunk.
        vc::audiolib::DeliverSyncs();
        for (int spins = 0; TPlaybackEngineBass::CheckQueuedEvents(); ++spins) {
            QCoreApplication::processEvents();
            if (TPlaybackEngineBass::CheckQueuedEvents())
                usleep(spins < 100 ? 20 : 1000); // lets the message thread hand over
            if (spins > 20000) {
                stalled = true;
                break;
            }
        }
        if (++chunks % 10 == 0)
            QCoreApplication::processEvents();
        if (pb->EvaluationPending())
            pb->OnEvalNextTrackTimer();
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    const double cpu = CpuSeconds() - cpu0;

    // Source audio decoded: every started track's length, less what the ones still
    // playing have left; above the played audio by the crossfade overlaps.
    double sourceMs = 0;
    for (const auto &s : starts)
        for (const Track &t : ATracks)
            if (QString::fromStdString(t.path) == s.second)
                sourceMs += double(t.frames) * 1000.0 / kRate;
    for (const auto &e : pb->StreamManager()->List())
        if (e->PlaybackState() == TPlaybackState::psPlay)
            sourceMs -= double(e->GetPlaybackLen() - e->GetPlaybackPos());

    pb.reset();
    BASS_StreamFree(mixer);
    vc::audiolib::SetManualClock(false);

    int rc = 0;
    if (stalled) {
        std::fprintf(stderr, "playout: the mixer stopped delivering after %.3f s\n", double(played) / kRate);
        rc = 1;
    }
    if (!errors.isEmpty()) {
        std::fprintf(stderr, "playout: %s\n", qPrintable(errors.join(QLatin1Char('|'))));
        rc = 1;
    }
    // Each track adds its length less the overlap to the timeline.
    double perTrack = 0;
    for (const Track &t : ATracks)
        perTrack += double(t.frames) / kRate - kMixSeconds;
    perTrack /= double(ATracks.size());
    const int expectStarts = 1 + int((double(ATarget) / kRate) / perTrack);
    if (std::abs(int(starts.size()) - expectStarts) > 1) {
        std::fprintf(stderr, "playout: %zu tracks started, about %d expected\n", starts.size(), expectStarts);
        rc = 1;
    }
    if (silentChunks > 0) {
        std::fprintf(stderr, "playout: %lld silent 10 ms chunks (dead air)\n", (long long)silentChunks);
        rc = 1;
    }
    std::printf("mode=playout loops=%d audio_seconds=%.3f source_seconds=%.3f cpu_seconds=%.3f tracks_started=%zu\n",
                ALoops, double(played) / kRate, sourceMs / 1000.0, cpu, starts.size());
    return rc;
}

int Usage()
{
    std::fprintf(stderr, "usage: bench_playout_crossfade decode|playout [loops (default 2)] [mp3|flac|ogg (default mp3)]"
                         " [seconds of the two tracks (default 24,27)]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return Usage();
    const std::string mode = argv[1];
    const int loops = argc > 2 ? std::atoi(argv[2]) : 2;
    const std::string format = argc > 3 ? argv[3] : "mp3";
    double secA = 24, secB = 27;
    if (argc > 4 && std::sscanf(argv[4], "%lf,%lf", &secA, &secB) != 2)
        return Usage();
    // Each track must outlast the overlap and the preload before it.
    if ((mode != "decode" && mode != "playout") || loops < 1 || (format != "mp3" && format != "flac" && format != "ogg") || secA < 10 ||
        secB < 10)
        return Usage();

    char tmpl[] = "/tmp/vc_bench_playoutXXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = tmpl;
    std::vector<Track> tracks = {{dir + "/a." + format, secA, 330}, {dir + "/b." + format, secB, 440}};
    int rc = 0;
    std::vector<float> buf(size_t(kChunk) * kChans);
    int64_t target = 0;
    for (Track &t : tracks) {
        if (!MakeTrack(t, format)) {
            std::fprintf(stderr, "ffmpeg could not make %s\n", t.path.c_str());
            rc = 1;
            break;
        }
        // Also the warm-up: the decoder's tables are built before the measured region.
        t.frames = DecodeFile(t.path, buf);
        if (t.frames <= 0) {
            std::fprintf(stderr, "cannot decode %s (error %d)\n", t.path.c_str(), BASS_ErrorGetCode());
            rc = 1;
            break;
        }
        target += t.frames * loops;
    }
    if (rc == 0)
        rc = mode == "decode" ? DecodeMode(tracks, loops, target) : PlayoutMode(tracks, loops, target);
    for (const Track &t : tracks)
        unlink(t.path.c_str());
    rmdir(dir.c_str());
    return rc;
}
