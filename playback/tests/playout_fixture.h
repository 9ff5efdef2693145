#pragma once
// A playlist of generated tracks played by a TPlayback into a decoding mixer on the
// manual clock, shared by the playout tests.
#include "audio/engine_bass.h"
#include "core/datafolder.h"
#include "core/settingscollections.h"
#include "playback/playback.h"
#include "platform/audiolib/audiolib_testing.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace vctest {

constexpr int Rate = 8000;
constexpr int Chunk = 80; // 10 ms

// AFrames of tone, the first ASilent of them silent.
inline bool WriteWav(const QString &path, int frames, double freq, int silent = 0)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = silent; i < frames; ++i)
        s[size_t(i)] = float(0.3 * std::sin(2 * M_PI * freq * i / Rate));
    return vctest::writeFloatWav(path, s, 1, Rate);
}

class PlayoutFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vc::audiolib::SetManualClock(true);
        Mixer = BASS_Mixer_StreamCreate(Rate, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_MIXER_NONSTOP);
        Types.Add(); // index 0 unused
        TPlFileType *music = Types.Add();
        music->Name = QStringLiteral("Music");
        music->IsMix = true;
        music->Mix = MixSeconds();
        Pb = std::make_unique<TPlayback>(Mixer, TrackList(), [this] {
            return QDateTime(QDate(2024, 5, 1), QTime(0, 0)).addMSecs(Frames * 1000 / Rate);
        });
        Pb->SetFileTypes(&Types);
        Pb->TickCount = [this] { return Frames * 1000 / Rate; };
        Pb->OnAfterPlay.connect([this](TPlayback *, bool) { Starts.push_back({Frames, Pb->CurrentTrack()->FN}); });
        Pb->OnReportEvent.connect([this](const QString &m, int k) { NoteReport(m, k); });
        Pb->PlaybackQueue().OnGetPlaylistList = [this](TPlaylistList &L) { L << &Pl; };
        ConfigurePlayback();
    }
    // Errors are collected; Run waits for the hand-over after each.
    void NoteReport(const QString &m, int k)
    {
        if (k != 0)
            return;
        Errors << m;
    }
    // The track list the playback is made with.
    virtual TTrackListBase *TrackList() { return nullptr; }
    // The music type's mix overlap in seconds.
    virtual float MixSeconds() const { return 1.0f; }
    // Further wiring a derived fixture needs, after the common set-up.
    virtual void ConfigurePlayback() {}
    void TearDown() override
    {
        Pb.reset();
        BASS_StreamFree(Mixer);
        vc::audiolib::SetManualClock(false);
    }
    QString Track(const QString &name, double sec, double freq)
    {
        const QString f = Dir.filePath(name);
        EXPECT_TRUE(WriteWav(f, int(sec * Rate), freq));
        return f;
    }
    // Files directly in AFolder below the test folder are voice tracks: the player's
    // voice-track folder, read through APlayer (the caller clears it when done).
    void VoiceTracksFolder(QObject &APlayer, const QString &AFolder)
    {
        ASSERT_TRUE(QDir().mkpath(Dir.filePath(AFolder)));
        APlayer.setProperty("VoiceTracksFolder", Dir.filePath(AFolder));
        vc::SetPlayerSettingsObject(&APlayer);
    }
    // A user type owning the files of a folder below the test folder.
    TPlFileType *FolderType(const QString &AFolder)
    {
        EXPECT_TRUE(QDir().mkpath(Dir.filePath(AFolder)));
        TPlFileType *t = Types.Add();
        t->Name = AFolder;
        t->FileTypeFolders = Dir.filePath(AFolder);
        return t;
    }
    void Add(const QString &f)
    {
        TPlaylistAddParams p;
        Pl.AddTrack(f, p);
    }
    bool Engaged()
    {
        for (const auto &e : Pb->StreamManager()->List())
            if (e->PlaybackState() == TPlaybackState::psPlay)
                return true;
        return false;
    }
    // Pulls AFrames in 10 ms chunks; whenever nothing plays while playout should go on,
    // lets the playback's queued work run before pulling on (so a skipped item costs no
    // audio time).
    void Run(int64_t AFrames, bool AKeepSamples = true)
    {
        float buf[Chunk];
        for (int64_t done = 0; done < AFrames; done += Chunk) {
            // A failed item hands over through the playback's timers (wall time); the
            // audio clock waits for the hand-over as a real device's buffer would.
            if (Errors.size() > ErrorsSeen) {
                const size_t n = Starts.size();
                const int t = TitleUpdates;
                vctest::waitUntil([&] { return Starts.size() > n || TitleUpdates > t; }, 2000);
                ErrorsSeen = Errors.size();
            }
            const DWORD got = BASS_ChannelGetData(Mixer, buf, Chunk * 4);
            ASSERT_EQ(got, DWORD(Chunk * 4));
            if (AKeepSamples)
                Out.insert(Out.end(), buf, buf + Chunk);
            Frames += Chunk;
            vc::audiolib::DeliverSyncs();
            vctest::waitUntil([] { return !TPlaybackEngineBass::CheckQueuedEvents(); });
            QCoreApplication::processEvents();
        }
    }
    // Holds the main thread busy (not one event handled) while another thread pulls
    // AFrames in blocks of ABlock, as a device's thread goes on while a window keeps the
    // main thread; the held work runs at the next Run.
    void HoldMainThread(int64_t AFrames, int ABlock = Chunk)
    {
        bool ok = true;
        std::thread clock([&] {
            std::vector<float> buf(static_cast<size_t>(ABlock));
            for (int64_t done = 0; done < AFrames && ok;) {
                const int n = int(std::min<int64_t>(ABlock, AFrames - done));
                ok = BASS_ChannelGetData(Mixer, buf.data(), DWORD(n) * 4) == DWORD(n) * 4;
                Out.insert(Out.end(), buf.begin(), buf.begin() + n);
                done += n;
                vc::audiolib::DeliverSyncs();
            }
        });
        clock.join();
        ASSERT_TRUE(ok);
        Frames += AFrames;
    }
    void Start()
    {
        Pb->SetCurrentPlaylist(&Pl);
        Pl.SetCurrentTrack(Pl.GetPlaylistItem(0));
        Pb->Play(-1, true);
    }
    // Amplitude of a tone of AFreq in the output over the 100 ms from AFrom (the tones used
    // complete whole cycles in 100 ms); NaN, which fails every comparison, outside the output.
    double ToneAmplitude(double AFreq, int64_t AFrom) const
    {
        const int64_t n = Rate / 10;
        if (AFrom < 0 || AFrom + n > int64_t(Out.size()))
            return std::nan("");
        double re = 0, im = 0;
        for (int64_t i = AFrom; i < AFrom + n; ++i) {
            re += Out[size_t(i)] * std::cos(2 * M_PI * AFreq * double(i) / Rate);
            im += Out[size_t(i)] * std::sin(2 * M_PI * AFreq * double(i) / Rate);
        }
        return 2 * std::hypot(re, im) / double(n);
    }
    // Frames of each 10 ms window with no sound at all, from AFrom to ATo.
    int SilentWindows(int64_t AFrom, int64_t ATo) const
    {
        int n = 0;
        for (int64_t w = AFrom; w + Chunk <= ATo; w += Chunk) {
            double peak = 0;
            for (int64_t i = w; i < w + Chunk; ++i)
                peak = std::max(peak, double(std::fabs(Out[size_t(i)])));
            if (peak < 0.01)
                ++n;
        }
        return n;
    }

    QTemporaryDir Dir;
    HSTREAM Mixer = 0;
    TFileTypesArray Types;
    TPlaylist Pl;
    std::unique_ptr<TPlayback> Pb;
    int64_t Frames = 0;
    std::vector<float> Out;
    std::vector<std::pair<int64_t, QString>> Starts;
    QStringList Errors;
    qsizetype ErrorsSeen = 0;
    int TitleUpdates = 0; // counted by fixtures whose items change titles while they play
};

} // namespace vctest
