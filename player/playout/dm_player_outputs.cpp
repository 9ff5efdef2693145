// The text a playlist item is shown with, the extra players' output devices, the silence
// detector on the main mixer and the playing item's listener count.
#include "player/playout/dm_player.h"

#include "audio/audio_main.h"
#include "audio/relay_relay.h"
#include "audio/silence_detector.h"
#include "core/audioexception.h"
#include "core/exception.h"
#include "core/entrykinds.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "core/utils.h"
#include "audio/teaser_entry.h"
#include "playback/commands.h"
#include "playback/containers.h"
#include "playback/filetypes.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_settingsdefaults.h"

#include <memory>

namespace {

const TPlayerIni &OIni() { return vc::PlayerIniOrDefaults(); }

// What the silence detector asks of the main playback.
class TMainPlaybackWatch : public TSilenceDetectorPlayback
{
public:
    // Keeps a plain pointer and does not own the playback, which must outlive this object.
    explicit TMainPlaybackWatch(TPlayback *APlayback) : FPlayback(APlayback) {}
    bool ExpectedPlaying() const override { return FPlayback->ExpectedPlaying(); }
    bool BreakOn() const override { return FPlayback->Options().Break(); }
    // True only while a pause entry is current and actually in the playing state; a pause entry
    // that is merely selected does not count.
    bool PauseEntryPlaying() const override
    {
        const TPlaylist *pl = FPlayback->CurrentPlaylist();
        const TPlaylistItem *cur = pl ? pl->CurrentTrack() : nullptr;
        return cur && IsPauseEntry(cur->FN) && FPlayback->PlaybackState() == TPlaybackState::psPlay;
    }

private:
    TPlayback *FPlayback;
};

// Members are destroyed in reverse order: the link, then the detector, then the watch. The
// detector holds a plain pointer to the watch, so the watch must stay declared before it.
struct TSilenceState
{
    std::unique_ptr<TMainPlaybackWatch> Watch;
    std::unique_ptr<TSilenceDetector> Detector;
    vc::ScopedConnection OnSilenceLink;
};

// One state for the whole program, built on first use, so all users of TdmPlayer share the same
// detector.
TSilenceState &Silence()
{
    static TSilenceState GState;
    return GState;
}

// Marks a channel whose setup failed, as distinct from 0, which means that there is no channel.
constexpr uint32_t InvalidChannel = 0xFFFFFFFFu;

} // namespace

int TdmPlayer::CountChar(const QString &S, QChar C) { return int(S.count(C)); }

// Tests the kinds of entry in a fixed order and the first match decides. An entry of no special
// kind keeps its own track title, and a null item gives an empty string.
QString TdmPlayer::GetItemDisplayTitle(const TPlaylistItem *AItem, const TPlaylist *APlaylist, TPlayback *APlayback)
{
    if (!AItem)
        return {};
    const QString R = AItem->TrackTitle;
    const QString F = AItem->FN;
    const TPlayerIni &ini = OIni();
    // A track list shows its label with the current title while it plays, or while its next pick
    // is the playback's next track. That holds only in the current playlist; elsewhere the list's
    // source and options are described.
    if (IsTrackListEntry(F)) {
        const TPlaylist *cur = APlayback ? APlayback->CurrentPlaylist() : nullptr;
        bool label = false;
        if (cur && APlaylist == cur) {
            if (cur->CurrentTrack() == AItem)
                label = true;
            else if (TTrackListBase *tl = APlayback->TrackList(); tl && tl->TrackSelected(F) && APlayback->NextTrack() == AItem)
                label = true;
        }
        if (label)
            return ini.StrTrackList + QLatin1Char(' ') + R;
        // Each option adds a part ending in a comma and a space, and chop(2) cuts the last pair.
        // Flags of 5 give "random, subfolders"; flags of 0 give "in order", so there is always
        // something to cut.
        const int32_t flags = GetTrackListFlags(F);
        QString ft = (flags & 1) ? QStringLiteral("random, ") : QStringLiteral("in order, ");
        if (flags & 4)
            ft += QStringLiteral("subfolders, ");
        if (flags & 8)
            ft += QStringLiteral("ignore repeats, ");
        if (flags & 16)
            ft += QStringLiteral("series, ");
        ft.chop(2);
        return QStringLiteral("%1 %2 (%3)")
            .arg(ini.StrTrackList, vc::EntryFileNamePart(GetTrackListSource(F)), ft.trimmed());
    }
    // A playlist file behind a web address is left out here and goes on to the later tests.
    if (IsM3UFile(F) && !IsURL(F))
        return ini.StrPlaylist + QLatin1Char(' ') + R;
    TTeaser teaser;
    if (IsTeaserEntry(F) && ParseTeaser(F, teaser))
        return GetTeaserTitle(teaser, ini.StrTeaser);
    if (IsCommandFile(F)) {
        const QString cmd = vc::GetCommandItemText(F);
        return GetCommandKind(cmd) != ckNone ? QStringLiteral("(Command) ") + cmd : R;
    }
    if (IsTTSEntry(F))
        return QStringLiteral("(TTS) ") + GetTTSText(F);
    if (IsContainerEntry(F)) {
        // With the name "News" and three files the result is "(Container) News - 3 items"; without
        // a name it is "(Container) 3 items".
        QString name = GetContainerProp(F, 0);
        if (!name.isEmpty())
            name += QStringLiteral(" - ");
        // Each file of the container is one "|"-separated part after its properties; an
        // empty container holds none.
        int files = 0;
        try {
            files = int(GetContainerFiles(F).size());
        } catch (const Exception &) {
            files = CountChar(F, QLatin1Char('|')) + 1; // a malformed name still counts
        }
        return QStringLiteral("(Container) %1%2 items").arg(name).arg(files);
    }
    return R;
}

// AChannel goes both ways: 0 asks for a new mixer stream, and an existing handle is moved to the
// device. On return it is usable, 0 for a device that is not a regular one, or InvalidChannel
// after a failure. ARaise only chooses how a failed initialization is told, by the error report or
// by a message box; the audio exception is caught in here.
void TdmPlayer::InitPlayerOutputDevice(uint32_t &AChannel, uint64_t AWnd, int AIndex, bool ARaise)
{
    // The mark of an earlier failure counts as no channel, so a retry makes a new stream.
    if (AChannel == InvalidChannel)
        AChannel = 0;
    const TSystemIni *sys = SystemIni();
    // An index outside the list gives null, which leads to N = -1 below and so to the failure
    // branch.
    const TOutputDevice *D = sys && AIndex >= 0 && AIndex < sys->OutputDevice->Count() ? sys->OutputDevice->GetItem(AIndex)
                                                                                        : nullptr;
    if (D && D->DevType != TOutputDevType::odRegular) {
        if (AChannel)
            BASS_StreamFree(AChannel);
        AChannel = 0;
        return;
    }
    try {
        const int N = D ? D->GetDeviceIdx() : -1;
        bool ok = false;
        // In BASS, device 0 is the "no sound" device and -1 the system default, so only a real,
        // chosen device is initialized.
        if (N > 0) {
            DWORD flags = BASS_DEVICE_SPEAKERS;
            if (D->Method == 0)
                flags |= BASS_DEVICE_DSOUND;
            ok = BASS_Init(N, DWORD(D->SampleFreq), flags, AWnd);
            // Several players may share one device. That it is already initialized therefore
            // counts as success.
            if (!ok && BASS_ErrorGetCode() == BASS_ERROR_ALREADY)
                ok = true;
        }
        if (ok && D->GetDeviceIdx() != 0) {
            const int dev = D->GetDeviceIdx();
            bool made = false;
            if (AChannel == 0) {
                made = true;
                // BASS creates streams on the calling thread's current device. When the device had
                // been initialized before, BASS_Init did not select it, so it is selected here.
                BASS_SetDevice(DWORD(dev));
                CheckBassError(QStringLiteral("p1"));
                // The new mixer takes its sample rate and channel count from the main mixer, so
                // without a main mixer there is nothing to build it from.
                BASS_CHANNELINFO info{};
                if (!::Audio || !BASS_ChannelGetInfo(::Audio->MainMixer(), &info))
                    throw EAudioException(BASS_ERROR_HANDLE, QStringLiteral("p2: the main mixer is not there"));
                CheckBassError(QStringLiteral("p2"));
                AChannel = BASS_Mixer_StreamCreate(info.freq, info.chans, D->Speakers | BASS_SAMPLE_FLOAT);
                BASS_ChannelPlay(AChannel, true);
                CheckBassError(QStringLiteral("p3"));
            }
            // A stream made here already lives on the device (the library cannot move a
            // playing stream); one the caller had is moved there.
            if (!made && BASS_ChannelGetDevice(AChannel) != DWORD(dev)) {
                BASS_ChannelSetDevice(AChannel, DWORD(dev));
                CheckBassError(QStringLiteral("p4"));
            }
        } else {
            AChannel = InvalidChannel;
            if (ARaise) {
                const int code = BASS_ErrorGetCode();
                throw EAudioException(code, GetAudioErrorText(code, true).replace(QLatin1Char('%'), QStringLiteral("%%")));
            }
            MyMessageBox(QStringLiteral("Incorrect playback device selected. Please check settings."),
                         QStringLiteral("Playback error"), MB_ICONERROR | MB_TASKMODAL);
        }
    } catch (const EAudioException &e) {
        // A stream made before the failure is not left behind on the device.
        if (AChannel && AChannel != InvalidChannel)
            BASS_StreamFree(AChannel);
        AChannel = InvalidChannel;
        ReportPlaybackError(QStringLiteral("%1 device init error: %2").arg(GetOutputDeviceName(AIndex), e.Message()));
    }
}

// Can be called again after each settings change: the detector is made once, and its link,
// duration and threshold are set anew. With the option off, or no audio or playback, it is taken
// down instead.
void TdmPlayer::UpdateSilenceDetector()
{
    TSilenceState &st = Silence();
    const TProfileStd *prof = Profile();
    if (prof && prof->QOn && ::Audio && MainPlayback) {
        if (!st.Detector) {
            st.Watch = std::make_unique<TMainPlaybackWatch>(MainPlayback);
            st.Detector = std::make_unique<TSilenceDetector>(::Audio->MainMixer(), st.Watch.get());
        }
        // Stored over the previous link, so that repeated calls do not pile up handlers.
        st.OnSilenceLink = st.Detector->OnSilence.connect([](TSilenceDetector *ASender) {
            if (PlaybackControl)
                PlaybackControl->OnSilence(ASender);
        });
        // The interval is scaled by 1000, so 20 becomes 20000. The threshold is a linear amplitude
        // measured against 1.0, so 0.1 corresponds to -20 dB.
        st.Detector->SetDuration(prof->QInterval * 1000);
        st.Detector->SetThreshold(AmplitudeToDB(prof->QThreshold, 1.0));
        // No silence is told while a relay plays: the relay watches its own source.
        st.Detector->OnBeforeCheck = [](bool &AAbort) { AAbort = IsRelayActive(); };
    } else {
        FreeSilenceDetector();
    }
    // Passes null after the else branch, because the detector has been destroyed by then.
    if (MainPlayback)
        MainPlayback->SetSilenceDetector(st.Detector.get());
}

TSilenceDetector *TdmPlayer::SilenceDetector() { return Silence().Detector.get(); }

// The order matters: the playback lets go of the detector, the link is dropped, and the detector
// goes before the watch it points to. Calling it with no detector does no harm.
void TdmPlayer::FreeSilenceDetector()
{
    TSilenceState &st = Silence();
    if (MainPlayback && MainPlayback->SilenceDetector() == st.Detector.get())
        MainPlayback->SetSilenceDetector(nullptr);
    st.OnSilenceLink = vc::ScopedConnection();
    st.Detector.reset();
    st.Watch.reset();
}

void TdmPlayer::UpdateCurrentTrackListeners()
{
    TPlaylist *pl = MainPlayback ? MainPlayback->CurrentPlaylist() : nullptr;
    TPlaylistItem *cur = pl ? pl->CurrentTrack() : nullptr;
    if (!cur)
        return;
    vc::INowPlayingService *np = vc::NowPlayingService();
    // Without a now-playing service the count is 0, so a number left from earlier is cleared.
    const int L = np ? np->GetTotalListeners() : 0;
    // The rows are redrawn only when the count has changed.
    if (L == cur->Listeners)
        return;
    cur->Listeners = L;
    if (PlaybackControl)
        if (IPlaylistFrame *fr = PlaybackControl->CurPlaylistFr())
            fr->InvalidateRows();
}
