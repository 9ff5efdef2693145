/*
 * Plays one overlay, a jingle or a scheduled item, beside the main playback, and shows its list,
 * volume, position and a Stop button. Init picks the mixer, builds the playback and fills the
 * list. StartPlayback then lowers or pauses the main playback and plays, either directly or once
 * WaitTimer finds the wait is over. DoneTimer polls for the end and queues StopPlayback, which
 * runs its body once per frame, takes the overlay off the manager's list and gives the main
 * playback its level, play state and cast title back. The manager, the main playback and the
 * settings are shared with the rest of the program; the list and the playback belong to the frame.
 */
#include "player/panels/fr_overlayplayer.h"

#include "audio/audio_main.h"
#include "audio/engine_base.h"
#include "audio/engine_select.h"
#include "audio/relay_relay.h"
#include "audio/video_engine.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/log.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "core/threadassert.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/titlemacros.h"
#include "player/panels/frm_prelisten.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_tracklist.h"
#include "player/scheduler/vc_scheduler.h"

#include <QAbstractTableModel>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace vc {

namespace {

// Marks an output device that could not be opened. It differs from 0, which means that the overlay
// has no mixer of its own and plays through one of the main engine's.
constexpr uint32_t FailedMixer = 0xFFFFFFFFu;
std::unique_ptr<TLog> GOverlayLog;
// Set once the log has been created, so that later frames share it. While the marker file is
// absent it stays false, and each new frame looks for the file again.
bool GOverlayLogTried = false;

// Current time for the playback and the wait limit: the clock from the overlay services if one is
// set, otherwise the time in the configured zone.
QDateTime OverlayClock()
{
    const TOverlayServices &s = OverlayServices();
    return s.Clock ? s.Clock() : NowInTimeZone();
}

} // namespace

TLog *OverlayDebugLog() { return GOverlayLog.get(); }

// ---- the list and the progress bar -----------------------------------------------------------

class TOverlayListModel : public QAbstractTableModel
{
public:
    TOverlayListModel(TOverlayPlaybackFr &AFrame) : QAbstractTableModel(&AFrame), FFrame(AFrame) {}
    int rowCount(const QModelIndex &AParent) const override
    {
        // A flat table: an index that is itself an item has no children. The cached FCount is
        // returned rather than the live count, because a view must not see rows appear or vanish
        // outside a model reset.
        return AParent.isValid() || !FFrame.Playlist() ? 0 : FCount;
    }
    int columnCount(const QModelIndex &) const override { return 2; }
    QVariant data(const QModelIndex &AIndex, int ARole) const override
    {
        TPlaylist *pl = FFrame.Playlist();
        // The playlist may have shrunk since the last Refresh, so the row is checked against the
        // live count and not against FCount.
        if (!pl || AIndex.row() >= pl->Count())
            return {};
        const TPlaylistItem *it = pl->GetPlaylistItem(AIndex.row());
        if (ARole == Qt::DisplayRole)
            return AIndex.column() == 0 ? it->TrackTitle : it->FN;
        // The current track is bold only while the overlay is in psPlay; paused or stopped, it
        // looks like the other rows.
        if (ARole == Qt::FontRole && it == pl->CurrentTrack() && FFrame.Playback() &&
            FFrame.Playback()->PlaybackState() == TPlaybackState::psPlay) {
            QFont f = FFrame.font();
            f.setBold(true);
            return f;
        }
        return {};
    }
    // The item count as the list shows it, and a repaint.
    void Refresh()
    {
        // The new count is taken between begin and end of the reset, so the view drops its old
        // indexes before it asks for rows again.
        beginResetModel();
        FCount = FFrame.Playlist() ? FFrame.Playlist()->Count() : 0;
        endResetModel();
    }

private:
    TOverlayPlaybackFr &FFrame;
    int FCount = 0;
};

// QProgressBar has no click signal, so this one hands the x of a mouse press, in widget pixels, to
// OnPress. The frame uses it to seek.
class TOverlayProgressBar : public QProgressBar
{
public:
    using QProgressBar::QProgressBar;
    std::function<void(int AX)> OnPress;

protected:
    void mousePressEvent(QMouseEvent *AEvent) override
    {
        if (OnPress)
            OnPress(int(AEvent->position().x()));
    }
};

// ---- the frame ----------------------------------------------------------------------------------

TOverlayPlaybackFr::TOverlayPlaybackFr(const IProgramSettings &ASettings, QWidget *AOwner)
    : QWidget(AOwner), FSettings(ASettings)
{
    setObjectName(QStringLiteral("OverlayPlaybackFr"));
    FPlaylist = std::make_unique<TPlaylist>();
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(2);
    ListView2 = new QTreeView(this);
    ListView2->setObjectName(QStringLiteral("ListView2"));
    ListView2->setHeaderHidden(true);
    ListView2->setRootIsDecorated(false);
    ListView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView2->setSelectionBehavior(QAbstractItemView::SelectRows);
    FModel = new TOverlayListModel(*this);
    ListView2->setModel(FModel);
    ListView2->header()->setStretchLastSection(false);
    ListView2->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Column 1 holds the full file name but is squeezed to one pixel, which leaves the width to
    // the title in column 0.
    ListView2->header()->resizeSection(1, 1);
    lay->addWidget(ListView2, 1);

    auto *Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(0, 0, 0, 0);
    tbVolume = new QSlider(Qt::Horizontal, Panel1);
    tbVolume->setObjectName(QStringLiteral("tbVolume"));
    tbVolume->setRange(0, 100);
    tbVolume->setValue(100);
    Button1 = new QPushButton(QStringLiteral("Stop"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    lbPosition = new QLabel(QStringLiteral("00:00"), Panel1);
    lbPosition->setObjectName(QStringLiteral("lbPosition"));
    lbPosition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(tbVolume);
    row->addWidget(Button1);
    row->addWidget(lbPosition, 1);
    lay->addWidget(Panel1);
    pb = new TOverlayProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    // The bar counts in thousandths of the item's length, the scale that PlaybackTimer and Seek
    // both compute in.
    pb->setRange(0, 1000);
    pb->setTextVisible(false);
    pb->setMaximumHeight(8);
    lay->addWidget(pb);

    // None of the three timers runs yet. tmrPlayback refreshes the position, tmrDone looks for the
    // end of playback and tmrWait looks for the moment a waiting overlay may start.
    tmrPlayback = new QTimer(this);
    tmrPlayback->setInterval(75);
    tmrDone = new QTimer(this);
    tmrDone->setInterval(1000);
    tmrWait = new QTimer(this);
    tmrWait->setInterval(100);
    connect(tmrPlayback, &QTimer::timeout, this, [this] { PlaybackTimer(); });
    connect(tmrDone, &QTimer::timeout, this, [this] { DoneTimer(); });
    connect(tmrWait, &QTimer::timeout, this, [this] { WaitTimer(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Stop(); });
    connect(tbVolume, &QSlider::valueChanged, this, [this](int v) { VolumeChanged(v); });
    pb->OnPress = [this](int AX) { Seek(AX); };

    const auto refresh = [this] { FModel->Refresh(); };
    FPlaylist->OnPlaylistChange.connect(this, refresh);
    FPlaylist->OnPlaylistUpdated.connect(this, refresh);
    // Changed track details leave the number of rows alone, so a repaint is enough and the
    // selection and scroll position survive; a model reset would lose the selection.
    FPlaylist->OnTrackInfoUpdated.connect(this, [this](auto &&...) { ListView2->viewport()->update(); });

    if (!GOverlayLogTried && QFileInfo::exists(UsrDir() + QStringLiteral("overlaylog"))) {
        GOverlayLogTried = true;
        GOverlayLog = std::make_unique<TLog>(UsrDir() + QStringLiteral("Log/overlay.log"), 2 * 1024 * 1024,
                                             QStringConverter::Utf8);
    }
}

// The order matters: stop first, then cut the handlers that read the playlist and the list view,
// then free playlist and playback, and free the mixer last because the playback was built on it. A
// mixer that came from the services or the main engine is left to its owner.
TOverlayPlaybackFr::~TOverlayPlaybackFr()
{
    // Must come before StopPlayback, which otherwise asks the manager to update its tabs for a
    // frame that is going away.
    FDestroying = true;
    StopPlayback();
    if (FPlayback) {
        FPlayback->OnBeforePlay.disconnectAll();
        FPlayback->OnAfterPlay.disconnectAll();
        FPlayback->OnPlayingTitleUpdate.disconnectAll();
    }
    FPlaylist.reset();
    FPlayback.reset();
    if (FOwnMixer && FPlaybackMixer && FPlaybackMixer != FailedMixer)
        BASS_StreamFree(FPlaybackMixer);
}

// Each line starts with the frame's address, since all frames write to the same log and their
// lines can interleave.
void TOverlayPlaybackFr::Debug(const QString &AText) const
{
    if (GOverlayLog)
        GOverlayLog->Log(QStringLiteral("%1 %2").arg(QString::asprintf("%p", static_cast<const void *>(this)), AText),
                         true);
}

bool TOverlayPlaybackFr::OutputFailed() const { return FPlaybackMixer == FailedMixer; }

// Has to run before StartPlayback, which uses FPlayback without a null check. The list is loaded
// last, when mixer, settings and handlers are in place.
void TOverlayPlaybackFr::Init()
{
    VC_ASSERT_MAIN_THREAD();
    Debug(QStringLiteral("Init"));
    TranslateForm(this, QStringLiteral("OverlayPlayer"), false);
    lbPosition->clear();

    const TOverlayServices &s = OverlayServices();
    const TPlayerIni &pi = FSettings.Player();
    uint32_t mixer = 0;
    if (s.OutputMixer) {
        FPlaybackMixer = s.OutputMixer(FStreamType);
    } else {
        FPlaybackMixer = 0;
        const TSystemIni &sys = FSettings.System();
        // Item 3 is the jingle output and exists only if the list has at least four entries. A
        // missing entry still leads to an attempt to open the output; just an entry marked
        // odNotUsed skips it and leaves the mixer at 0.
        const TOutputDevice *d = sys.OutputDevice->Count() > 3 ? sys.OutputDevice->Items(3) : nullptr;
        if (FStreamType == TOverlayStreamType::stJingle && !(d && d->DevType == TOutputDevice::TOutputDevType::odNotUsed)) {
            TdmPlayer::InitPlayerOutputDevice(FPlaybackMixer, 0, 3, false);
            // Ownership is noted only for a mixer really opened here, so the destructor frees
            // neither 0, nor the failure mark, nor a mixer supplied by the services.
            FOwnMixer = FPlaybackMixer != 0 && FPlaybackMixer != FailedMixer;
        }
    }
    // FailedMixer is not 0 and so takes this branch too, without falling back to the main engine.
    // StartPlayback checks OutputFailed before anything is played on it.
    if (FPlaybackMixer) {
        mixer = FPlaybackMixer;
    } else if (::Audio) {
        // The settings decide per kind of overlay: processed ones join the music mixer, the others
        // go straight to the main mixer.
        const bool music = FStreamType == TOverlayStreamType::stSchedule ? pi.ProcessOverlayEvents : pi.ProcessJingles;
        mixer = music ? ::Audio->MusicMixer() : ::Audio->MainMixer();
    }

    FPlayback = std::make_unique<TPlayback>(mixer, &CommonTrackList(), [] { return OverlayClock(); });
    FPlayback->Name = QStringLiteral("Overlay");
    FPlayback->SetPlayerSettings(&pi);
    if (TProfileStd *p = FSettings.LoadedProfile()) {
        FPlayback->SetProfileSettings(p);
        FPlayback->SetFileTypes(p->GetFileTypes());
    }
    FPlayback->SetCurrentPlaylist(FPlaylist.get());

    FPlayback->OnBeforePlay.connect(this, [this](TPlayback *, bool) { BeforePlay(); });
    // The second half of the delayed lowering: AttenuateMain(true) does nothing when the first
    // item is a URL, and this call catches up once the stream is connected.
    FPlayback->OnNetStreamReady.connect(this, [this](TPlayback *) { AttenuateMain(false); });
    FPlayback->OnPlayerCreated.connect(this, [this](TPlayback *a, TPlaybackEngine *e) { OnPlayerCreated(a, e); });
    SetSidePlaybackStreamTypes(*FPlayback);
    FPlayback->OnBeforeCreateStream.connect(this, [this](TPlayback *) {
        const TPlaylistItem *cur = FPlaylist->CurrentTrack();
        if (cur && IsVideoFile(cur->FN))
            TPlaybackEngineVideoVLC::SetSecondaryVideo(true);
    });
    FPlayback->OnNextTrackUpdate.connect(this, [this](TPlayback *) {
        const TPlaylistItem *n = FPlayback->NextTrack();
        Debug(QStringLiteral("Next track update: %1 (%2)")
                  .arg(QString::asprintf("%p", static_cast<const void *>(n)), n ? n->FN : QStringLiteral("-")));
    });
    FPlayback->OnPlayingTitleUpdate.connect(this, [this](TPlayback *) { TakeOverCastTitle(); });
    FPlayback->OnAfterPlay.connect(this, [this](TPlayback *, bool) { TakeOverCastTitle(); });
    FPlayback->OnReportEvent.connect(this, [this](const QString &m, int k) { ReportEvent(m, k); });
    // The list is emptied before the stop, so that no further item remains to go on with while the
    // current one fades out.
    FPlayback->OnDurationLimit.connect(this, [this](TPlayback *) {
        FPlaylist->ClearPlaylist(TPlaylistClearFlag::cfAll);
        StopOwnPlayback();
    });

    FPlayback->Options().SetOptions(false, false, false, false);
    FPlayback->ExternalProcs().ExecCmd = [](const QString &ACmd, int32_t AIdx) {
        return SchedulerHost().ExecCmd ? SchedulerHost().ExecCmd(ACmd, AIdx) : TScheduleCmdRes();
    };
    FPlayback->ExternalProcs().GetFileAllowDelete = [](const QString &S) {
        if (ISchedulerService *sch = SchedulerService())
            sch->MarkGetfileItemPlayed(S);
    };
    FPlayback->ExternalProcs().SetIsSecondary();
    if (TPlayback *main = OverlayMainPlayback())
        FPlayback->SetStreamGain(main->StreamGain());
    // SetMute may have been called before the playback existed and then only stored its flag; this
    // brings the new playback into line with it.
    ApplyMute();
    LoadPlaybackItem();
}

// Fills the list from FFN. Folders and local M3U files are expanded into their tracks, while an
// M3U address on the net is added as one item, to be played as a stream. Items of one load share
// the event id and the duration limit.
void TOverlayPlaybackFr::LoadPlaybackItem()
{
    Debug(QStringLiteral("LoadPlaybackItem"));
    TPlaylistAddParams p;
    p.IsFolder = QFileInfo(FFN).isDir();
    p.DurationLimit = FDurationLimit;
    p.EventId = NewEventId();
    Debug(QStringLiteral("DL=%1").arg(FDurationLimit));
    int added = 0;
    const bool list = IsM3UFile(FFN) && !IsURL(FFN);
    if (p.IsFolder || list)
        added = std::max(0, FPlaylist->InsertTracks(FFN, p));
    else if (FPlaylist->AddTrack(FFN, p))
        added = 1;
    Debug(QStringLiteral("Added %1 items").arg(added));
    // Playback reports the files it plays, but an expanded list file is never played itself, so it
    // is marked as played here.
    if (list)
        if (ISchedulerService *sch = SchedulerService())
            sch->MarkGetfileItemPlayed(FFN);
    FModel->Refresh();
    Debug(QStringLiteral("Playlist: %1").arg(FPlaylist->Count()));
    for (int i = 0; i < FPlaylist->Count(); ++i) {
        TPlaylistItem *it = FPlaylist->GetPlaylistItem(i);
        // Local items show their file name with date macros expanded; URLs keep the title they
        // were added with.
        if (!IsURL(it->FN))
            it->TrackTitle = ExpandDateMacros(QFileInfo(it->FN).fileName(), false, false, 0);
    }
}

// Lowers the main playback first and plays afterwards. An empty list needs no special case:
// nothing gets into psPlay, and DoneTimer ends the overlay at its first tick.
void TOverlayPlaybackFr::StartPlayback()
{
    VC_ASSERT_MAIN_THREAD();
    Debug(QStringLiteral("StartPlayback"));
    // The first check comes a full second later, which gives the playback time to reach psPlay
    // before DoneTimer could take it for finished.
    tmrDone->start();
    if (OutputFailed()) {
        // The device error was shown; nothing plays and the main level comes back.
        PostStop();
        return;
    }
    ApplyMute();
    AttenuateMain(true);
    // Jingles get their fades on the playlist items, before Play. Scheduled overlays get theirs in
    // OnPlayerCreated, and only at the two ends of the list.
    if (FStreamType == TOverlayStreamType::stJingle) {
        const int fi = FSettings.ProfileInt(&TProfileStd::JingleFadeIn, 0);
        const int fo = FSettings.ProfileInt(&TProfileStd::JingleFadeOut, 0);
        for (int i = 0; i < FPlaylist->Count(); ++i) {
            TPlaylistItem *it = FPlaylist->GetPlaylistItem(i);
            it->FadeInFixed = fi;
            it->FadeOutFixed = fo;
            it->Mix = 0;
        }
    }
    tmrPlayback->start();
    FPlayback->SetCurrentPlaylist(FPlaylist.get());
    if (FPlaylist->Count() > 0)
        FPlaylist->SetCurrentTrack(FPlaylist->GetPlaylistItem(0));
    FPlayback->Play(0, false);
    if (FStreamType == TOverlayStreamType::stJingle) {
        const int v = FSettings.ProfileInt(&TProfileStd::JinglVolume, 100);
        FPlayback->SetStreamVolume(v);
        // Without the blocker the slider would call VolumeChanged, which sets the volume a second
        // time and writes it into the profile as if the user had moved the slider.
        const QSignalBlocker b(tbVolume);
        tbVolume->setValue(v);
    } else if (tbVolume->value() != 100) {
        // Moving the slider emits valueChanged, and that sets the stream volume. A slider already
        // at 100 emits nothing, hence the direct call in the other branch.
        tbVolume->setValue(100);
    } else {
        VolumeChanged(100);
    }
}

// With FPauseFlag the main playback is paused, otherwise its volume slides to the level the
// manager gives. AStarting is true only from StartPlayback, so that a URL which is still
// connecting does not silence the main programme early.
void TOverlayPlaybackFr::AttenuateMain(bool AStarting)
{
    if (AStarting && FPlaylist->Count() > 0 && IsURL(FPlaylist->GetPlaylistItem(0)->FN))
        return; // lowered once the stream is connected
    TOverlayManager *m = OverlayManager();
    if (!m)
        return;
    TPlayback *main = OverlayMainPlayback();
    if (!FPauseFlag)
        SlideMainVolume(m->GetPlaylistVolume(nullptr), FSlideTime);
    else if (main && main->PlaybackState() == TPlaybackState::psPlay)
        main->Pause(FSettings.ProfileInt(&TProfile::ScheduleFadeTime, 600));
    ::SetRelayMuted(m->GetOverrideRelayState(nullptr));
}

// Shows the progress and the time left. With an end of 180000 and a position of 45000 the bar
// stands at 250 of 1000 and the label shows 135000 as time. With no stream or no known end the
// label is blank and the bar keeps its last value.
void TOverlayPlaybackFr::PlaybackTimer()
{
    TPlaybackEngine *e = FPlayback ? FPlayback->MainStream() : nullptr;
    const int64_t end = e ? e->GetPlaybackEndPos() : 0;
    if (end <= 0) {
        lbPosition->clear();
        return;
    }
    const int64_t pos = e->GetPlaybackPos();
    pb->setValue(int(pos * 1000 / end));
    const int64_t r = end - pos;
    lbPosition->setText(QStringLiteral("\u2013 ") + TPrelistenFrm::FormatTime(r));
    // Lets the main level start moving while the last item is still running out. With a fade time
    // of 600 and an end of 180000 this happens at the first tick from position 179400 on. Network
    // streams and items without a length are left out, and FPlaybackEndFlag keeps later ticks from
    // starting the slide again.
    if (r <= FSettings.ProfileInt(&TProfile::ScheduleFadeTime, 600) && !FPlaybackEndFlag && FPlaylist->Count() > 0 &&
        FPlaylist->CurrentTrack() == FPlaylist->GetPlaylistItem(FPlaylist->Count() - 1) &&
        e->Kind() != TPlayerKind::pkNetworkStream && e->GetPlaybackLen() > 0) {
        Debug(QStringLiteral("PlaybackTimer - Volume"));
        if (TOverlayManager *m = OverlayManager())
            SlideMainVolume(m->GetPlaylistVolume(this), FSlideTime);
        FPlaybackEndFlag = true;
    }
}

// Turns a click into thousandths of the bar and then into a position. A click at 50 on a bar 200
// wide gives 250, and with a length of 180000 the position 45000. The 64-bit arithmetic keeps the
// product with the length from overflowing.
void TOverlayPlaybackFr::Seek(int AX)
{
    if (!FPlayback || width() <= 0 || pb->width() <= 0)
        return;
    const int w = pb->width();
    const int64_t len = FPlayback->PlaybackLen();
    FPlayback->SetPlaybackPos(int32_t(int64_t(AX) * 1000 / w * len / 1000));
    pb->setValue(int(int64_t(AX) * 1000 / w));
}

void TOverlayPlaybackFr::VolumeChanged(int AValue)
{
    if (!FPlayback)
        return;
    FPlayback->SetStreamVolume(AValue);
    // Only the jingle volume is remembered in the profile; a scheduled overlay starts at 100 every
    // time.
    if (FStreamType == TOverlayStreamType::stJingle)
        if (TProfileStd *p = FSettings.LoadedProfile())
            p->JinglVolume = AValue;
}

// The first call fades the overlay out and leaves the rest to DoneTimer. A second call does not
// wait for the fade and runs StopPlayback at once.
void TOverlayPlaybackFr::Stop()
{
    if (!FStopClick) {
        FStopClick = true;
        StopOwnPlayback();
        // While the overlay still waits for its start, tmrDone is not running. Started here, it
        // finds nothing playing and ends the overlay, which also stops tmrWait.
        if (!tmrDone->isActive())
            tmrDone->start();
        return;
    }
    StopPlayback();
}

void TOverlayPlaybackFr::Restart()
{
    if (!FPlayback || !FPlaylist->CurrentTrack())
        return;
    FPlayback->Play(100, true);
}

void TOverlayPlaybackFr::DoneTimer()
{
    // Every state but psPlay counts as finished, a pause included.
    if (!FPlayback || FPlayback->PlaybackState() != TPlaybackState::psPlay) {
        Debug(QStringLiteral("DoneTimer"));
        // Stopped before the stop is queued, so that further ticks do not queue more of them.
        tmrDone->stop();
        PostStop();
    }
}

// Runs StopPlayback from the event loop, after the calling handler has returned, because it takes
// the frame out of the manager's list. Qt drops the queued call if the frame is destroyed before
// then.
void TOverlayPlaybackFr::PostStop()
{
    QMetaObject::invokeMethod(this, [this] { StopPlayback(); }, Qt::QueuedConnection);
}

void TOverlayPlaybackFr::StopOwnPlayback()
{
    if (!FPlayback)
        return;
    FPlayback->Stop(FStreamType == TOverlayStreamType::stJingle ? FSettings.ProfileInt(&TProfileStd::JingleFadeOut, 0)
                                                                : FSettings.ProfileInt(&TProfile::OverlayFadeOut, 400));
}

void TOverlayPlaybackFr::StopPlayback()
{
    // Stop, PostStop and the destructor can all lead here for the same overlay; the main playback
    // must be restored only once.
    if (FStopCalled)
        return;
    FStopCalled = true;
    Debug(QStringLiteral("StopPlayback"));
    tmrPlayback->stop();
    tmrDone->stop();
    tmrWait->stop();
    StopOwnPlayback();
    // Must precede RestoreMain: the manager is asked there for volume, pause and relay state, and
    // the answers should no longer count this overlay.
    Unregister();
    RestoreMain();
    if (!FDestroying)
        if (TOverlayManager *m = OverlayManager())
            m->DelayedUpdateOverlayTabs();
}

void TOverlayPlaybackFr::Unregister()
{
    if (TOverlayManager *m = OverlayManager())
        m->DelFromList(FRefOverlay, false);
    // With no overlay entry TakeOverCastTitle returns early, so a late title update cannot replace
    // the title that RestoreMain puts back.
    FRefOverlay = nullptr;
}

void TOverlayPlaybackFr::RestoreMain()
{
    TOverlayManager *m = OverlayManager();
    if (!m)
        return;
    SlideMainVolume(m->GetPlaylistVolume(nullptr), FSlideTime);
    TPlayback *main = OverlayMainPlayback();
    // The main playback resumes only if the manager no longer calls for a pause, for instance on
    // behalf of another overlay, and only from psPause; one that was stopped meanwhile stays
    // stopped.
    if (!m->GetPlaylistPause(nullptr) && main && main->PlaybackState() == TPlaybackState::psPause)
        main->Unpause(FSettings.ProfileInt(&TProfile::ScheduleFadeTime, 600));
    ::SetRelayMuted(m->GetOverrideRelayState(nullptr));
    // The title is handed back only if this overlay took it. The entry is passed as null when the
    // main playback had no current track at that time.
    if (FCastTitleSent) {
        FCastTitleSent = false;
        if (INowPlayingService *np = NowPlayingService())
            np->SetCastTitle(FCastLastTitle, FCastLastHasEntry ? &FCastLastT : nullptr);
    }
}

void TOverlayPlaybackFr::SetMute(bool AValue)
{
    FMute = AValue;
    ApplyMute();
}

void TOverlayPlaybackFr::ApplyMute()
{
    if (FPlayback && FPlayback->StreamMute() != FMute)
        FPlayback->SetStreamMute(FMute);
}

// Ends the wait in one of two ways: the time limit passes, or the main playback moves off the
// track the overlay waits for. tmrWait is stopped first in both, so the overlay starts at most
// once from here.
void TOverlayPlaybackFr::WaitTimer()
{
    if (ToTDateTime(OverlayClock()) > FExpires) {
        tmrWait->stop();
        tmrDone->start();
        // Action 0 drops the late overlay without playing it; any other value plays it at once,
        // even in the middle of the main track.
        if (FExpireAction == 0) {
            WriteMainLog(QStringLiteral("Deleting overlay event according to the \"maximum time wait\" option."),
                         rtScheduler);
            PostStop();
        } else {
            WaitStartPlayback();
        }
        return;
    }
    TPlayback *main = OverlayMainPlayback();
    const TPlaylistItem *cur = main ? main->CurrentTrack() : nullptr;
    // FCurrentTrack is compared as an address and never read, so it does not matter here whether
    // that item still exists. Without a remembered track the overlay starts at the first tick.
    if (!cur || !main->ExpectedPlaying() || !FCurrentTrack || cur != FCurrentTrack) {
        tmrWait->stop();
        tmrDone->start();
        WaitStartPlayback();
    }
}

void TOverlayPlaybackFr::WaitStartPlayback()
{
    Debug(QStringLiteral("WaitStartPlayback"));
    // An FExpires of exactly 1.0 is a marker and not a real limit: it lies far before any present
    // date, so the wait ends at the first tick, and no message about a time limit is logged.
    if (FExpires != 1.0)
        WriteMainLog(QStringLiteral("Starting overlay event playback according to the \"maximum time wait\" option."),
                     rtScheduler);
    StartPlayback();
}

// Gives a scheduled overlay its outer fades as each track's engine is created. In a list of three,
// track 1 gets the fade-in, track 3 the fade-out and track 2 keeps its own marks; a single track
// gets both.
void TOverlayPlaybackFr::OnPlayerCreated(TPlayback *, TPlaybackEngine *APlayer)
{
    if (!APlayer)
        return;
    if (FStreamType == TOverlayStreamType::stSchedule && FPlaylist->Count() > 0) {
        const TPlaylistItem *cur = FPlaylist->CurrentTrack();
        if (cur == FPlaylist->GetPlaylistItem(0)) {
            APlayer->SetTimeMark(TTimeMarkType::tmFadeIn, FSettings.ProfileInt(&TProfile::OverlayFadeIn, 300));
            Debug(QStringLiteral("Set first track FI"));
        }
        if (cur == FPlaylist->GetPlaylistItem(FPlaylist->Count() - 1)) {
            const int fo = FSettings.ProfileInt(&TProfile::OverlayFadeOut, 400);
            APlayer->SetTimeMark(TTimeMarkType::tmFadeOut, fo);
            APlayer->SetTimeMark(TTimeMarkType::tmFadeOutDuration, fo);
            APlayer->TimeMarkFixed.Include(TTimeMarkType::tmFadeOut);
            APlayer->TimeMarkFixed.Include(TTimeMarkType::tmFadeOutDuration);
            Debug(QStringLiteral("Set last track FO"));
        }
    }
    Debug(QStringLiteral("Player created: %1").arg(APlayer->FN()));
    Debug(QStringLiteral("FI: %1 FO: %2 MX: %3 CI: %4 CO: %5")
              .arg(APlayer->GetTimeMark(TTimeMarkType::tmFadeIn))
              .arg(APlayer->GetTimeMark(TTimeMarkType::tmFadeOut))
              .arg(APlayer->GetTimeMark(TTimeMarkType::tmMix))
              .arg(APlayer->GetTimeMark(TTimeMarkType::tmCueIn))
              .arg(APlayer->GetTimeMark(TTimeMarkType::tmCueOut)));
}

// Selects the starting track in the list and, for scheduled overlays, reports it. Jingles return
// before the report.
void TOverlayPlaybackFr::BeforePlay()
{
    const int idx = FPlaylist->GetCurrentTrackIndex();
    if (idx >= 0) {
        const QModelIndex mi = FModel->index(idx, 0);
        ListView2->setCurrentIndex(mi);
        ListView2->scrollTo(mi);
    }
    ListView2->viewport()->update();
    if (FStreamType != TOverlayStreamType::stSchedule)
        return;
    const TPlaylistItem *cur = FPlaylist->CurrentTrack();
    if (!cur)
        return;
    const QString name = QFileInfo(cur->FN).completeBaseName();
    const int n = FPlaylist->Count();
    // The second of five tracks is written as "[A] 2/5 name", a single one as "[A] name". The name
    // is filled in last, so a percent sign in it is not taken for a place marker.
    const QString line = n < 2 ? QStringLiteral("[A] %1").arg(name)
                               : QStringLiteral("[A] %1/%2 %3").arg(idx + 1).arg(n).arg(name);
    if (IPlayReportService *r = PlayReportService()) {
        const bool withInfo = FSettings.Player().StoreTrackInfoInReport;
        r->WriteReport(line, TReportType::rtNone, cur->FN, withInfo ? &cur->T : nullptr, cur->ItemId);
    } else {
        WriteMainLog(line, rtNone);
    }
}

// Type 0 goes to the main log as an error and type 1 as a notification; other types reach the
// debug log alone.
void TOverlayPlaybackFr::ReportEvent(const QString &AMsg, int AType)
{
    Debug(QStringLiteral("ReportEvent: ") + AMsg);
    if (AType == 0)
        WriteMainLog(QStringLiteral("[A] error: ") + AMsg, rtError);
    else if (AType == 1)
        WriteMainLog(QStringLiteral("[A] notification: ") + AMsg, rtPlayback);
}

void TOverlayPlaybackFr::TakeOverCastTitle()
{
    const TProfileStd *p = FSettings.LoadedProfile();
    if (!p || !p->SendOverlayEventsTitlesWhenPaused || !FRefOverlay)
        return;
    // The overlay's title replaces the main one only when the main programme cannot be heard, that
    // is when it is paused or its volume is set to 0.
    if (!FPauseFlag && FRefOverlay->PlaylistVol != 0)
        return;
    // Saved at the first takeover only. Saving again at the overlay's second track would store the
    // overlay's own title, and RestoreMain would then bring back the wrong one.
    if (!FCastTitleSent) {
        FCastLastTitle = TdmPlayer::CurrentCastTitle();
        TPlayback *main = OverlayMainPlayback();
        const TPlaylistItem *cur = main ? main->CurrentTrack() : nullptr;
        FCastLastHasEntry = cur != nullptr;
        FCastLastT = cur ? cur->T : TPlaylistEntry();
        FCastTitleSent = true;
    }
    if (TdmPlayer::CanSendCurrentTitle(FPlayback.get()))
        TdmPlayer::UpdateCastTitle(FPlaylist->CurrentTrack(), FPlayback.get(), false);
}

} // namespace vc
