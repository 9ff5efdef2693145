/*
 * Runs an auxiliary player: a playlist, its playback, the transport buttons and a now-playing bar
 * in one widget, set up from the settings in Tab. The transport commands check the user's
 * permission, refresh the playback's settings and then drive FPlayback; the playback answers with
 * events that update the bar, the report and the main playlist's attenuation. Init comes once
 * after the constructor, while InitOutput replaces the playback for a new output and keeps the
 * playlist frame FFrame. A timer moves the time labels and the bar. The settings dialog at the end
 * only edits values, which ApplySettings stores and puts into effect.
 */
#include "player/panels/fr_auxplayer.h"

#include "audio/audio_main.h"
#include "audio/engine_base.h"
#include "audio/engine_select.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "controls/suvirtualtree.h"
#include "core/uihelpers.h"
#include "playback/commands.h"
#include "playback/m3u.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/reporting.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/frm_progress.h"
#include "player/panels/npbar.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_tracklist.h"
#include "player/playout/vc_uac.h"
#include "ui/dmcommon.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/sysutils_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace vc {

namespace {

// Marks a mixer whose output device did not start. It is not the same as 0, which means that the
// frame holds no mixer, so both values are tested before a handle is freed.
constexpr uint32_t FailedMixer = 0xFFFFFFFFu;
constexpr int HistoryMax = 10;

// The hint doubles as the button's text, so a button that gets no picture still says what it does.
QToolButton *Button(QWidget *AParent, const char *AName, const QString &AHint, bool ACheckable = false)
{
    auto *b = new QToolButton(AParent);
    b->setObjectName(QLatin1String(AName));
    b->setToolTip(AHint);
    b->setText(AHint);
    b->setCheckable(ACheckable);
    return b;
}

} // namespace

// Hooks shared by the frames. While OutputMixer is unset InitPlayback chooses the device itself,
// and while the file name functions are unset the Qt file dialogs are shown.
TAuxServices &AuxServices()
{
    static TAuxServices s;
    return s;
}

// The frames that exist now: the constructor adds a frame and the destructor takes it out before
// anything else. AddToHistory and the skin code walk this list and use its pointers unchecked.
QList<TAuxPlayerFr *> &GetAuxPlayerFrames()
{
    static QList<TAuxPlayerFr *> list;
    return list;
}

// ---- the frame ----------------------------------------------------------------------------------

TAuxPlayerFr::TAuxPlayerFr(const IProgramSettings &ASettings, QWidget *AOwner)
    : QWidget(AOwner), FSettings(ASettings)
{
    setObjectName(QStringLiteral("AuxPlayerFr"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton3 = Button(ToolBar1, "ToolButton3", QStringLiteral("New playlist"));
    ToolButton4 = Button(ToolBar1, "ToolButton4", QStringLiteral("Open playlist"));
    PopupMenu2 = new QMenu(ToolButton4);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    ToolButton4->setMenu(PopupMenu2);
    ToolButton4->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButton6 = Button(ToolBar1, "ToolButton6", QStringLiteral("Save playlist"));
    ToolButton1 = Button(ToolBar1, "ToolButton1", QStringLiteral("Add track"));
    ToolButton2 = Button(ToolBar1, "ToolButton2", QStringLiteral("Add folder"));
    ToolButton7 = Button(ToolBar1, "ToolButton7", QStringLiteral("Settings"));
    for (QToolButton *b : {ToolButton3, ToolButton4, ToolButton6, ToolButton1, ToolButton2, ToolButton7})
        ToolBar1->addWidget(b);
    // The tool bar's pictures come from the shared button images.
    const TdmCommon::TImageCollection &images = CreateCommonDataModule()->icImages;
    const std::pair<QToolButton *, const char *> pictures[] = {{ToolButton3, "new"},  {ToolButton4, "open"},
                                                               {ToolButton6, "Save"}, {ToolButton1, "Plus"},
                                                               {ToolButton2, "open"}, {ToolButton7, "settings"}};
    for (const auto &[b, name] : pictures)
        if (const QIcon icon = images.Icon(QString::fromLatin1(name)); !icon.isNull()) {
            b->setIcon(icon);
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    lay->addWidget(ToolBar1);

    NowPlayingBar1 = new TNowPlayingBar(this);
    NowPlayingBar1->setObjectName(QStringLiteral("NowPlayingBar1"));
    NowPlayingBar1->setMinimumHeight(24);
    lay->addWidget(NowPlayingBar1);

    pnTransport = new QWidget(this);
    pnTransport->setObjectName(QStringLiteral("pnTransport"));
    // Two rows: in a zone as narrow as the left panel the six captions do not fit one.
    auto *rows = new QVBoxLayout(pnTransport);
    rows->setContentsMargins(4, 0, 4, 0);
    rows->setSpacing(2);
    auto *row = new QHBoxLayout;
    auto *modes = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(modes);
    btPlay = Button(pnTransport, "btPlay", QStringLiteral("Play"));
    btNext = Button(pnTransport, "btNext", QStringLiteral("Next track"));
    btPause = Button(pnTransport, "btPause", QStringLiteral("Pause"));
    btStop = Button(pnTransport, "btStop", QStringLiteral("Stop"));
    btRepeat = Button(pnTransport, "btRepeat", QStringLiteral("Loop"), true);
    btBreak = Button(pnTransport, "btBreak", QStringLiteral("Stop after playing track"), true);
    // Hidden and in no layout; ApplyAuxTransportSkin decides whether it is shown.
    btPrevTrack = Button(pnTransport, "btPrevTrack", QStringLiteral("Prev track"));
    btPrevTrack->hide();
    for (QToolButton *b : {btPlay, btNext, btPause, btStop})
        row->addWidget(b);
    for (QToolButton *b : {btRepeat, btBreak})
        modes->addWidget(b);
    modes->addStretch(1);
    row->addStretch(1);
    pnTime = new QWidget(pnTransport);
    pnTime->setObjectName(QStringLiteral("pnTime"));
    auto *times = new QVBoxLayout(pnTime);
    times->setContentsMargins(0, 0, 0, 0);
    edToEnd2 = new QLabel(QStringLiteral("- 00:00.0"), pnTime);
    edToEnd2->setObjectName(QStringLiteral("edToEnd2"));
    EdToEnd = new QLabel(QStringLiteral("- 00:00.0"), pnTime);
    EdToEnd->setObjectName(QStringLiteral("EdToEnd"));
    times->addWidget(edToEnd2);
    times->addWidget(EdToEnd);
    // The times may be squeezed out: the frame hides them where they do not fit.
    pnTime->setMinimumWidth(1);
    row->addWidget(pnTime);
    tbVol = new QSlider(Qt::Horizontal, pnTransport);
    tbVol->setObjectName(QStringLiteral("tbVol"));
    // Tenths of a percent: VolumeOf turns 0 to 999 into 0 to 100.
    tbVol->setRange(0, 999);
    row->addWidget(tbVol);
    lay->addWidget(pnTransport);
    pnVolHint = new QLabel(this);
    pnVolHint->setObjectName(QStringLiteral("pnVolHint"));
    pnVolHint->setFrameShape(QFrame::Box);
    pnVolHint->hide();

    // The playlist's place. It stays empty until Init builds FFrame in it, and it takes the height
    // the other rows leave.
    FClient = new QWidget(this);
    FClient->setObjectName(QStringLiteral("pnClient"));
    lay->addWidget(FClient, 1);

    tmrPlayback = new QTimer(this);
    tmrPlayback->setInterval(100);
    connect(tmrPlayback, &QTimer::timeout, this, [this] { PlaybackTimer(); });
    connect(btPlay, &QToolButton::clicked, this, [this] { Play(); });
    connect(btPause, &QToolButton::clicked, this, [this] { Pause(); });
    connect(btStop, &QToolButton::clicked, this, [this] { StopClick(); });
    connect(btNext, &QToolButton::clicked, this, [this] { Next(); });
    connect(btRepeat, &QToolButton::toggled, this, [this](bool v) { SetRepeat(v); });
    connect(btBreak, &QToolButton::toggled, this, [this](bool v) { SetBreak(v); });
    connect(ToolButton3, &QToolButton::clicked, this, [this] { NewPlaylist(); });
    connect(ToolButton4, &QToolButton::clicked, this, [this] { OpenPlaylist(); });
    connect(ToolButton6, &QToolButton::clicked, this, [this] { SavePlaylistAs(); });
    connect(ToolButton1, &QToolButton::clicked, this, [this] { AddTrack(); });
    connect(ToolButton2, &QToolButton::clicked, this, [this] { AddFolder(); });
    connect(ToolButton7, &QToolButton::clicked, this, [this] { ShowSettings(); });
    connect(tbVol, &QSlider::valueChanged, this, [this](int v) { VolumeChanged(v); });
    connect(tbVol, &QSlider::sliderPressed, pnVolHint, &QWidget::show);
    connect(tbVol, &QSlider::sliderReleased, pnVolHint, &QWidget::hide);
    // sliderMoved comes while the slider is dragged, so a value set by ApplyTabSettings does not
    // touch the hint. The hint shows the slider's position in percent (750 gives 75), not the
    // volume after the logarithmic conversion.
    connect(tbVol, &QSlider::sliderMoved, this, [this](int v) {
        pnVolHint->setText(QString::number(std::lround(v / 10.0)));
        pnVolHint->adjustSize();
        const QPoint m = tbVol->mapTo(this, QPoint(tbVol->mapFromGlobal(QCursor::pos()).x(), 0));
        const int x = std::clamp(m.x() - pnVolHint->width() / 2, tbVol->x(), tbVol->x() + tbVol->width() - pnVolHint->width());
        pnVolHint->move(x, tbVol->mapTo(this, QPoint(0, 0)).y() - pnVolHint->height());
        pnVolHint->raise();
    });
    NowPlayingBar1->OnClick.connect(this, [this] { BarClick(); });
    NowPlayingBar1->OnMouseUp.connect(this, [this](Qt::MouseButton b, int x) { BarMouseUp(b, x); });
    GetAuxPlayerFrames().append(this);
}

TAuxPlayerFr::~TAuxPlayerFr()
{
    GetAuxPlayerFrames().removeAll(this);
    // Takes back the attenuation of the main playlist if this frame still holds one; otherwise it
    // would outlast the player that asked for it. exchange clears the member before the overlay is
    // removed.
    if (FRefOverlay)
        if (TOverlayManager *m = OverlayManager())
            m->DelFromList(std::exchange(FRefOverlay, nullptr), true);
    // The playlist frame goes first: it shows the playlist the playback plays from.
    if (FPlayback) {
        // From here on these handlers must not run: they use the bar and FFrame, which are about
        // to go.
        FPlayback->OnAfterPlay.disconnectAll();
        FPlayback->OnBeforePlay.disconnectAll();
        FPlayback->OnStop.disconnectAll();
        FPlayback->OnPlaybackStateChangeEvent.disconnectAll();
    }
    delete FFrame;
    FFrame = nullptr;
    FPlayback.reset();
    FreeMixer();
}

void TAuxPlayerFr::FreeMixer()
{
    // A mixer from the OutputMixer hook belongs to someone else and is only forgotten.
    // BASS_StreamFree is for the one InitPlayback made for output 2 or 3, which FOwnMixer records.
    if (FOwnMixer && FPlaybackMixer && FPlaybackMixer != FailedMixer)
        BASS_StreamFree(FPlaybackMixer);
    FOwnMixer = false;
    FPlaybackMixer = 0;
}

bool TAuxPlayerFr::OutputReady() const
{
    // Output 0 is None. InitPlayback builds a playback even for that setting, so the existence of
    // FPlayback alone does not mean that there is somewhere to play.
    return Tab && Tab->AuxOutput != 0 && FPlayback && FPlaybackMixer != FailedMixer;
}

void TAuxPlayerFr::InitPlayback()
{
    // Until a tab is given, the main sound card (1) is assumed. There are three cases: the hook
    // supplies the mixer, outputs 2 and 3 get a mixer of the frame's own, and the rest, None
    // included, use the main music mixer.
    const int out = Tab ? Tab->AuxOutput : 1;
    uint32_t mixer = 0;
    if (AuxServices().OutputMixer) {
        FreeMixer();
        FPlaybackMixer = AuxServices().OutputMixer(out);
        mixer = FPlaybackMixer;
    } else if (out == 2 || out == 3) {
        // Only a mixer the frame made itself is handed on to be used again. A handle left from the
        // hook is dropped first, so the device setup starts from 0 and does not take over a mixer
        // that belongs elsewhere.
        if (!FOwnMixer)
            FPlaybackMixer = 0;
        TdmPlayer::InitPlayerOutputDevice(FPlaybackMixer, 0, out == 2 ? 5 : 6, false);
        // If the handle is still 0, the main music mixer is used below. FailedMixer is kept as it
        // is, and OutputReady then refuses to play.
        FOwnMixer = FPlaybackMixer != 0 && FPlaybackMixer != FailedMixer;
        mixer = FPlaybackMixer ? FPlaybackMixer : (::Audio ? ::Audio->MusicMixer() : 0);
    } else {
        FreeMixer();
        mixer = ::Audio ? ::Audio->MusicMixer() : 0;
    }
    FPlayback.reset(); // an item still playing on it stops
    FPlayback = std::make_unique<TPlayback>(mixer, &CommonTrackList(), [] { return NowInTimeZone(); });
    FPlayback->Name = QStringLiteral("AUX");
    ApplyPlaybackSettings();
    SetSidePlaybackStreamTypes(*FPlayback);
    // A new playback has no listeners, so its events are connected again on each run; the old
    // connections went with the old playback.
    FPlayback->OnAfterPlay.connect(this, [this](TPlayback *, bool) { OnAfterPlay(); });
    FPlayback->OnBeforePlay.connect(this, [this](TPlayback *, bool ASkipped) { OnBeforePlay(ASkipped); });
    FPlayback->OnStop.connect(this, [this](TPlayback *, bool) { OnStop(); });
    FPlayback->OnPlaybackStateChangeEvent.connect(this, [this](TPlaybackEngine *) { OnPlaybackStateChange(); });
    FPlayback->OnReportEvent.connect(this, [](const QString &AMsg, int AType) {
        ReportPlayback(QStringLiteral("AUX: ") + AMsg, AType);
    });
    FPlayback->OnPlayingTitleUpdate.connect(this, [this](TPlayback *) {
        if (const TPlaylistItem *cur = FPlayback->CurrentTrack()) {
            NowPlayingBar1->SetTitle(cur->TrackTitle);
            NowPlayingBar1->SetHint(cur->TrackTitle);
        }
    });
    // Only "stop" is carried out; every other command is passed over.
    FPlayback->ExternalProcs().ExecCmd = [this](const QString &ACmd, int32_t) {
        // Queued, so the stop runs from the event loop and not inside the playback's own command
        // call. With the frame as the context, Qt drops the pending call if the frame is destroyed
        // first.
        if (GetCommandKind(ACmd) == ckStop && FPlayback)
            QMetaObject::invokeMethod(
                this,
                [this] { FPlayback->Stop(FSettings.ProfileInt(&TProfile::StopFadeDuration, 1000)); },
                Qt::QueuedConnection);
        return TScheduleCmdRes();
    };
    ApplyPlaybackOptions();
}

void TAuxPlayerFr::ApplyPlaybackSettings()
{
    if (!FPlayback)
        return;
    // The settings are read anew on each call. The transport methods call this before they act, so
    // a changed or newly loaded profile takes effect without a new playback; with no profile
    // loaded the earlier profile settings stay.
    FPlayback->SetPlayerSettings(&FSettings.Player());
    if (TProfileStd *p = FSettings.LoadedProfile()) {
        FPlayback->SetProfileSettings(p);
        FPlayback->SetFileTypes(p->GetFileTypes());
    }
    FPlayback->MarkAsPlayed = false;
    // FFrame is looked up when the queue asks, not when this is set: on the first InitPlayback the
    // frame does not exist yet.
    FPlayback->PlaybackQueue().OnGetPlaylistList = [this](TPlaylistList &L) {
        if (FFrame && FFrame->Playlist())
            L << FFrame->Playlist();
    };
    if (FFrame && FPlayback->CurrentPlaylist() != FFrame->Playlist())
        FPlayback->SetCurrentPlaylist(FFrame->Playlist());
}

void TAuxPlayerFr::ApplyPlaybackOptions()
{
    if (!FPlayback)
        return;
    FPlayback->UseProfileBreak1 = false;
    // Loop and stop-after-track are read straight from the two buttons, so this has to be called
    // after either was changed with its signals blocked.
    FPlayback->Options().SetOptions(btRepeat->isChecked(), false, false, btBreak->isChecked());
}

void TAuxPlayerFr::Init()
{
    // Call this once, as it gives FClient its layout and makes FFrame. The playback comes first
    // because the frame is initialised with it; the frame's playlist is made current afterwards,
    // since there was none when InitPlayback ran.
    VC_ASSERT_MAIN_THREAD();
    InitPlayback();
    auto *lay = new QVBoxLayout(FClient);
    lay->setContentsMargins(0, 0, 0, 0);
    FFrame = new TPlaylistFr(FClient);
    lay->addWidget(FFrame);
    FFrame->setProperty("FIsAux", true);
    FFrame->SetIsAux(true);
    FFrame->Init(FPlayback.get());
    FFrame->OnPlaylistDoubleClick.connect(this, [this](IPlaylistFrame *) { Play(); });
    FFrame->OnPlayColumnClick.connect(this, [this](IPlaylistFrame *) { Play(); });
    FPlayback->SetCurrentPlaylist(FFrame->Playlist());
    // Columns 0, 1 and 2 stay visible; those from 3 on are hidden.
    if (FFrame->FLV && FFrame->FLV->model())
        for (int c = 0; c < FFrame->FLV->model()->columnCount(); ++c)
            FFrame->FLV->setColumnHidden(c, c > 2);
    TranslateForm(this, QStringLiteral("Aux.Captions"), false);
    UpdateProfileSettings();
    BuildHistoryMenu();
    ApplyTabSettings();
}

void TAuxPlayerFr::InitOutput()
{
    // InitPlayback destroys the playback the frame was initialised with, so the frame must get the
    // new one right after it. The frame and the tracks in its playlist stay.
    InitPlayback();
    if (FFrame) {
        FFrame->Init(FPlayback.get());
        FPlayback->SetCurrentPlaylist(FFrame->Playlist());
    }
    // The new playback knows neither the volume nor the options of the buttons, so they are
    // applied once more.
    ApplyTabSettings();
}

void TAuxPlayerFr::LoadSettings()
{
    if (!Tab || !FFrame)
        return;
    if (FFrame->FLV)
        RestoreTreeColumns(FFrame->FLV, Tab->Cols);
    ApplyTabSettings();
    SetQueueMode(Tab->QueueMode);
    // Here the playlist's text itself is passed, with true as the last argument; OpenPlaylistFile
    // passes a file name and false. A tab without stored contents leaves the playlist as it is.
    if (!Tab->PlaylistContents.isEmpty())
        FFrame->LoadFromPlaylist(Tab->PlaylistContents, {}, false, false, true);
}

void TAuxPlayerFr::SaveSettings()
{
    if (!Tab || !FFrame)
        return;
    if (FFrame->FLV)
        SaveTreeColumns(FFrame->FLV, Tab->Cols);
    // The output and the attenuation are not collected here, because ApplySettings writes them to
    // Tab as soon as the dialog is accepted.
    Tab->AuxRepeat = btRepeat->isChecked();
    Tab->AuxBreak = btBreak->isChecked();
    Tab->PlaylistContents = FFrame->SavePlaylist(QString(), 0);
    Tab->AuxVolume = tbVol->value();
    Tab->QueueMode = FFrame->Playlist()->QueueMode();
}

void TAuxPlayerFr::SetQueueMode(bool AValue)
{
    if (FFrame)
        FFrame->Playlist()->SetQueueMode(AValue);
    if (FPlayback)
        FPlayback->MarkAsPlayed = AValue;
}

void TAuxPlayerFr::UpdateProfileSettings()
{
    UpdateColors();
    if (const TProfileStd *p = FSettings.LoadedProfile()) {
        if (p->CurTrackFont)
            NowPlayingBar1->setFont(p->CurTrackFont->ToQFont());
        if (p->CountersFont)
            for (QLabel *l : {edToEnd2, EdToEnd})
                l->setFont(p->CountersFont->ToQFont());
    }
}

void TAuxPlayerFr::UpdateColors()
{
    const TProfileStd *p = FSettings.LoadedProfile();
    if (!p)
        return;
    QPalette pal = ToolBar1->palette();
    pal.setColor(QPalette::Window, TColorToQColor(ColorToRGB(p->WindowColor)));
    ToolBar1->setPalette(pal);
    ToolBar1->setAutoFillBackground(true);
    NowPlayingBar1->SetFrameColor(ColorToRGB(p->FrameColor));
}

void TAuxPlayerFr::UpdateAutoAmp(const TFXParams &AParams)
{
    if (FPlayback)
        FPlayback->UpdateAutoAmp(AParams);
}

void TAuxPlayerFr::ApplyTabSettings()
{
    if (!Tab)
        return;
    {
        // With the signals blocked the new value does not reach VolumeChanged by itself. It is
        // called below in each case, because a new playback needs the volume even when the slider
        // did not move.
        const QSignalBlocker b(tbVol);
        tbVol->setValue(std::min(Tab->AuxVolume, 999));
    }
    VolumeChanged(tbVol->value());
    const bool out = Tab->AuxOutput != 0;
    pnTransport->setVisible(out);
    NowPlayingBar1->setVisible(out);
    {
        // Loop and stop-after-track exclude each other; if the tab has both, loop wins. The
        // blocked signals keep SetRepeat and SetBreak out of this, and ApplyPlaybackOptions below
        // passes on the final state.
        const QSignalBlocker r(btRepeat), b(btBreak);
        btRepeat->setChecked(Tab->AuxRepeat);
        btBreak->setChecked(Tab->AuxBreak && !Tab->AuxRepeat);
    }
    ApplyPlaybackOptions();
}

// ---- transport ----------------------------------------------------------------------------------

void TAuxPlayerFr::Play()
{
    if (!UAC::HasPerm(ucPlayback, true))
        return;
    if (!OutputReady() || !FFrame)
        return; // no output, or its device did not start (the error was shown)
    ApplyPlaybackSettings();
    TPlaylist *pl = FFrame->Playlist();
    if (pl->Count() == 0)
        return;
    // Playback starts at the first selected row, or at row 0 without a selection. The clamp keeps
    // the index inside the list, which is not empty at this point.
    const std::vector<int> sel = FFrame->SelectedRows(1);
    const int row = sel.empty() ? 0 : sel.front();
    pl->SetCurrentTrack(pl->GetPlaylistItem(std::clamp(row, 0, pl->Count() - 1)));
    FPlayback->Play(FSettings.ProfileInt(&TProfile::NextTrackFadeOut, 1500), true);
    tmrPlayback->start();
}

void TAuxPlayerFr::Pause()
{
    if (!UAC::HasPerm(ucPlayback, true) || !FPlayback)
        return;
    ApplyPlaybackSettings();
    const int fade = FSettings.Player().PauseFadeOut;
    // Toggles between playing and paused with the same fade time both ways; in another state
    // neither call is made.
    if (FPlayback->PlaybackState() == TPlaybackState::psPlay)
        FPlayback->Pause(fade);
    else if (FPlayback->PlaybackState() == TPlaybackState::psPause)
        FPlayback->Unpause(fade);
    FPlayback->UpdateStartTime(FPlayback->CurrentPlaylist(), -1, false);
}

void TAuxPlayerFr::StopClick()
{
    if (!UAC::HasPerm(ucPlayback, true) || !FPlayback || !FFrame)
        return;
    TPlaylist *pl = FFrame->Playlist();
    // The row is noted before Stop, which may change the current track. Without a current track
    // the index last started serves instead.
    const TPlaylistItem *cur = pl->CurrentTrack();
    const int row = cur ? pl->IndexOf(cur) : -1;
    ApplyPlaybackSettings();
    const TPlaybackState st = FPlayback->PlaybackState();
    // A click while an earlier stop is still under way does not count, so the selection does not
    // move on a second time.
    const bool was = (st == TPlaybackState::psPlay || st == TPlaybackState::psPause) && !FPlayback->StopFlag();
    FPlayback->Stop(FSettings.ProfileInt(&TProfile::StopFadeDuration, 1000));
    NowPlayingBar1->SetTitle(QString());
    NowPlayingBar1->SetPos(0);
    NowPlayingBar1->FadeOut = 0;
    NowPlayingBar1->update();
    if (was) {
        // Selects the track after the stopped one, because Play starts at the selection: row 4
        // gives 5. After the last row the index is out of range and the selection stays where it
        // was.
        int next = row >= 0 ? row + 1 : FPlayback->LastStartedIndex() + 1;
        if (next >= 0 && next < pl->Count()) {
            FFrame->ClearSelection();
            FFrame->SelectRow(FFrame->FindNodeByIndex(next), true);
        }
    }
}

void TAuxPlayerFr::Next()
{
    if (!UAC::HasPerm(ucPlayback, true) || !FPlayback)
        return;
    ApplyPlaybackSettings();
    FPlayback->Next(FSettings.ProfileInt(&TProfile::NextTrackFadeOut, 1500));
}

void TAuxPlayerFr::SetRepeat(bool ADown)
{
    // Switching loop on switches stop-after-track off. The blocked signal keeps SetBreak from
    // running in between, and the single ApplyPlaybackOptions at the end passes on both buttons.
    if (ADown && btBreak->isChecked()) {
        const QSignalBlocker b(btBreak);
        btBreak->setChecked(false);
    }
    ApplyPlaybackSettings();
    ApplyPlaybackOptions();
}

void TAuxPlayerFr::SetBreak(bool ADown)
{
    // The mirror of SetRepeat: here loop gives way.
    if (ADown && btRepeat->isChecked()) {
        const QSignalBlocker b(btRepeat);
        btRepeat->setChecked(false);
    }
    ApplyPlaybackSettings();
    ApplyPlaybackOptions();
}

int TAuxPlayerFr::VolumeOf(int APosition, bool ALogarithmic)
{
    // Whole percent by integer division: position 899 gives 90 and the top position, 999, gives
    // 100.
    int v = (APosition + 1) / 10;
    // The percentage is read as decibels below full: 90 gives (90 - 100) / 20 = -0.5, ten to that
    // power is 0.316, and the result is 32. 100 stays 100.
    if (ALogarithmic && v > 0)
        v = int(std::lround(std::pow(10.0, (v - 100) / 20.0) * 100));
    return v;
}

void TAuxPlayerFr::VolumeChanged(int APosition)
{
    if (!FPlayback)
        return;
    ApplyPlaybackSettings();
    FPlayback->SetStreamVolume(VolumeOf(APosition, FSettings.System().Lg));
}

void TAuxPlayerFr::PlaybackTimer()
{
    if (!FPlayback)
        return;
    TPlaybackEngine *e = FPlayback->MainStream();
    const int64_t pos = e ? e->GetPlaybackPos() : 0;
    const int64_t len = e ? e->GetPlaybackLen() : 0;
    const TPlaybackState st = FPlayback->PlaybackState();
    const bool on = st == TPlaybackState::psPlay || st == TPlaybackState::psPause;
    const TProfileStd *p = FSettings.LoadedProfile();
    const QString pad = p && p->CountersFont && p->CountersFont->ToQFont().italic()
                            ? QStringLiteral("\u202F")
                            : QString();
    edToEnd2->setVisible(on);
    edToEnd2->setText(FormatTimeTenths(pos) + pad);
    // A stream without a length has nothing to count down, so the remaining time is hidden and the
    // bar stays at 0. The elapsed time is still shown, in a pause too.
    EdToEnd->setVisible(on && len > 0);
    EdToEnd->setText(QStringLiteral("\u2013 ") + FormatTimeTenths(std::max<int64_t>(0, len - pos)) + pad);
    NowPlayingBar1->SetPos(len < 1 ? 0 : pos);
}

void TAuxPlayerFr::UpdateTimePanel()
{
    // The times are shown only if they fit to the right of the wider button row. With that row
    // ending at 200, times 60 wide and a margin of 5, 265 is needed: a frame of 260 hides them,
    // one of 270 shows them.
    const int right = std::max(btRepeat->geometry().right(), btBreak->geometry().right());
    const int needed = right + pnTime->sizeHint().width() + ScaleByDPI(5);
    pnTime->setVisible(needed < width());
}

void TAuxPlayerFr::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    UpdateTimePanel();
}

void TAuxPlayerFr::OnAfterPlay()
{
    UpdateAutoAmpAfterStart(FPlayback.get());
    TPlaybackEngine *e = FPlayback->MainStream();
    const TPlaylistItem *cur = FPlayback->CurrentTrack();
    NowPlayingBar1->SetTitle(cur ? cur->TrackTitle : QString());
    NowPlayingBar1->SetLen(e ? e->GetPlaybackLen() : 0);
    NowPlayingBar1->FadeOut = 0;
    NowPlayingBar1->update();
    // Play starts the timer too; a track that was started another way gets it here. On a running
    // timer start only begins the interval again.
    tmrPlayback->start();
}

void TAuxPlayerFr::OnBeforePlay(bool ASkipped)
{
    const TPlaylistItem *cur = FPlayback->CurrentTrack();
    if (!cur || !::PlaybackControl)
        return;
    // An item whose FN is a command stays out of the report, except for the kinds
    // ckPlayRequestedSong and ckGetFile. ckNone stands for an item that is no command.
    const TCommandKind k = GetCommandKind(cur->FN);
    if (k != ckNone && k != ckPlayRequestedSong && k != ckGetFile)
        return;
    ::PlaybackControl->AddTrackToReport(FPlayback.get(), ASkipped, QStringLiteral("[AUX] "));
}

void TAuxPlayerFr::OnStop()
{
    NowPlayingBar1->SetTitle(QString());
    NowPlayingBar1->SetPos(0);
    NowPlayingBar1->FadeOut = 0;
    NowPlayingBar1->update();
}

void TAuxPlayerFr::OnPlaybackStateChange()
{
    TOverlayManager *m = OverlayManager();
    if (!m || !Tab || !FPlayback)
        return;
    if (Tab->AuxAttMainPlaylist && FPlayback->PlaybackState() == TPlaybackState::psPlay) {
        // The overlay from an earlier start is taken out first, so the frame holds one at a time
        // and a new track does not lower the main playlist twice.
        m->DelFromList(std::exchange(FRefOverlay, nullptr), true);
        FRefOverlay = m->AddToList(Tab->AuxAttMainPlaylistLevel, false, nullptr);
        FRefOverlay->IsCustomItem = true;
        // The volume is asked for after the overlay was added, so that it takes the new level into
        // account. The slide value is 100 here and 300 on the way back below.
        SlideMainVolume(m->GetPlaylistVolume(nullptr), 100);
    } else if (FRefOverlay) {
        // Reached in each state but playing, a pause included, and also when the attenuation was
        // switched off in the meantime: the main playlist gets its level back.
        m->DelFromList(std::exchange(FRefOverlay, nullptr), true);
        SlideMainVolume(m->GetPlaylistVolume(nullptr), 300);
    }
}

void TAuxPlayerFr::BarClick()
{
    if (!FFrame || !FPlayback)
        return;
    const TPlaylistItem *cur = FFrame->Playlist()->CurrentTrack();
    // FindNodeByPlaylistItem may find no row for the track; as with no current track, the
    // selection then stays as it is.
    const int node = cur ? FFrame->FindNodeByPlaylistItem(cur) : -1;
    if (node < 0)
        return;
    FFrame->ClearSelection();
    FFrame->SelectRow(node);
    FFrame->ScrollIntoView(node, true, false);
}

void TAuxPlayerFr::BarMouseUp(Qt::MouseButton AButton, int AX)
{
    if (AButton != Qt::RightButton || !FPlayback || !UAC::HasPerm(ucPlayback, true))
        return;
    const TPlaybackState st = FPlayback->PlaybackState();
    if (st != TPlaybackState::psPlay && st != TPlaybackState::psPause)
        return;
    const int w = std::max(1, NowPlayingBar1->width());
    // The position is proportional to the click: with a length of 200000 and a bar 400 wide, a
    // click at 100 gives 50000. The minimum of 1 keeps a bar of zero width from dividing by zero.
    NowPlayingBar1->SetPos(int64_t(std::trunc(double(NowPlayingBar1->Len()) * AX / w)));
    FPlayback->SetPlaybackPos(int32_t(NowPlayingBar1->Pos()));
    FPlayback->UpdateStartTime(FPlayback->CurrentPlaylist(), -1, false);
}

// ---- playlist files -----------------------------------------------------------------------------

void TAuxPlayerFr::NewPlaylist()
{
    if (!UAC::HasPerm(ucEditPlaylist, true) || !FFrame)
        return;
    const int r = MyMessageBox(InterfaceString(1),
                               QStringLiteral("Vellacast"), MB_YESNOCANCEL | MB_ICONQUESTION);
    if (r == IDCANCEL)
        return;
    if (r == IDYES) {
        const QString before = FCurPlaylist;
        SavePlaylistAs();
        if (FCurPlaylist == before && before.isEmpty())
            return; // the save was cancelled: the playlist stays
    }
    FFrame->Playlist()->ClearPlaylist(TPlaylistClearFlag::cfAll);
    FCurPlaylist.clear();
}

void TAuxPlayerFr::OpenPlaylist()
{
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    const QString fn = AuxServices().OpenFileName
                           ? AuxServices().OpenFileName(FCurPlaylist)
                           : QFileDialog::getOpenFileName(this, QString(), FCurPlaylist,
                                                          QStringLiteral("M3U Playlist (*.m3u *.m3u8)"));
    if (!fn.isEmpty())
        OpenPlaylistFile(fn, true);
}

void TAuxPlayerFr::OpenPlaylistFile(const QString &AFN, bool AAddToHistory)
{
    if (!FFrame)
        return;
    // The permission is not checked here but by the callers, OpenPlaylist and the entries of the
    // history menu.
    FFrame->LoadFromPlaylist(AFN, {}, false, false, false);
    if (AAddToHistory)
        AddToHistory(AFN);
}

void TAuxPlayerFr::AddToHistory(const QString &AFN)
{
    TProfileStd *p = FSettings.LoadedProfile();
    if (!p)
        return;
    QStringList &h = p->AuxPlaylistHistory;
    // A new file goes to the front, and one already listed keeps its place. The eleventh entry
    // pushes out the last.
    if (!h.contains(AFN))
        h.prepend(AFN);
    while (h.size() > HistoryMax)
        h.removeLast();
    // The history is kept in the profile and not in the frame, so the menus of the other frames
    // are rebuilt too.
    for (TAuxPlayerFr *f : GetAuxPlayerFrames())
        f->BuildHistoryMenu();
}

void TAuxPlayerFr::BuildHistoryMenu()
{
    PopupMenu2->clear();
    const TProfileStd *p = FSettings.LoadedProfile();
    if (!p)
        return;
    for (const QString &f : p->AuxPlaylistHistory) {
        QString caption = f;
        // A menu takes a single ampersand as the mark of a shortcut key, so it is doubled:
        // Rock&Pop.m3u becomes Rock&&Pop.m3u. replace changes the copy, and f keeps the real file
        // name for the handler below.
        QAction *a = PopupMenu2->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The permission is checked when an entry is chosen, not when the menu is built. The file
        // is already in the history, so false is passed; this also avoids a rebuild, whose clear
        // would delete the action being handled.
        connect(a, &QAction::triggered, this, [this, f] {
            if (UAC::HasPerm(ucEditPlaylist, true))
                OpenPlaylistFile(f, false);
        });
    }
}

void TAuxPlayerFr::SavePlaylistAs()
{
    if (!FFrame)
        return;
    QString fn = AuxServices().SaveFileName
                     ? AuxServices().SaveFileName(FCurPlaylist)
                     : QFileDialog::getSaveFileName(this, QString(), FCurPlaylist,
                                                    QStringLiteral("M3U Playlist (UTF-8) (*.m3u8);;M3U Playlist (*.m3u)"));
    if (fn.isEmpty())
        return;
    // A name without an extension gets one: show becomes show.m3u8.
    if (QFileInfo(fn).suffix().isEmpty())
        fn += QStringLiteral(".m3u8");
    // An empty result means that nothing was saved, and the remembered name stays unchanged.
    if (!FFrame->SavePlaylist(fn, spSaveState | spUseCommonPath).isEmpty())
        FCurPlaylist = fn;
}

void TAuxPlayerFr::AddTrack()
{
    if (!UAC::HasPerm(ucEditPlaylist, true) || !FFrame)
        return;
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QString(), QString(), GetAudioFileFilter() + QStringLiteral(";;Line Input (line.in)"));
    if (!files.isEmpty())
        FFrame->InsertAfterSelected(files, QString());
}

void TAuxPlayerFr::AddFolder()
{
    if (!UAC::HasPerm(ucEditPlaylist, true) || !FFrame)
        return;
    QString dir;
    if (!SelectFolder(dir))
        return;
    // The search may report back after the frame is gone. The callback therefore holds a QPointer,
    // which becomes null together with the playlist frame, and does not capture this.
    QPointer<TPlaylistFr> fr = FFrame;
    SearchDirWithProgress(QStringLiteral("Please wait..."), dir, [fr](const QStringList &AFiles) {
        if (fr && !AFiles.isEmpty())
            fr->InsertAfterSelected(AFiles, QString());
    });
}

// ---- settings -----------------------------------------------------------------------------------

TAuxSettingsFrm::TAuxSettingsFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("AuxSettingsFrm"));
    setWindowTitle(QStringLiteral("AUX"));
    auto *g = new QGridLayout(this);
    auto *l1 = new QLabel(QStringLiteral("Output device:"), this);
    chOutIdx = new QComboBox(this);
    chOutIdx->setObjectName(QStringLiteral("chOutIdx"));
    // The index of the entry is stored as AuxOutput, and InitPlayback tests it by number (2 for
    // AUX1, 3 for AUX2), so the order of the entries must stay.
    chOutIdx->addItems({QStringLiteral("None"), QStringLiteral("Main soundcard"), QStringLiteral("AUX1"),
                        QStringLiteral("AUX2")});
    chAttMainPlaylist = new QCheckBox(QStringLiteral("Attenuate main playlist when playing"), this);
    chAttMainPlaylist->setObjectName(QStringLiteral("chAttMainPlaylist"));
    auto *l2 = new QLabel(QStringLiteral("Set playlist level to"), this);
    tbPlaylistVol = new QSlider(Qt::Horizontal, this);
    tbPlaylistVol->setObjectName(QStringLiteral("tbPlaylistVol"));
    tbPlaylistVol->setRange(0, 100);
    tbPlaylistVol->setToolTip(QStringLiteral("Reset: right click"));
    tbPlaylistVol->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tbPlaylistVol, &QWidget::customContextMenuRequested, tbPlaylistVol, [this] { tbPlaylistVol->setValue(100); });
    Label13 = new QLabel(QStringLiteral("100"), this);
    Label13->setObjectName(QStringLiteral("Label13"));
    connect(tbPlaylistVol, &QSlider::valueChanged, Label13, [this](int v) { Label13->setText(QString::number(v)); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    g->addWidget(l1, 0, 0);
    g->addWidget(chOutIdx, 0, 1, 1, 2);
    g->addWidget(chAttMainPlaylist, 1, 0, 1, 3);
    g->addWidget(l2, 2, 0);
    g->addWidget(tbPlaylistVol, 2, 1);
    g->addWidget(Label13, 2, 2);
    g->addWidget(buttons, 3, 0, 1, 3);
    TranslateForm(this, QStringLiteral("Aux.Settings.Captions"), false);
    ApplyFormSettings(this);
}

void TAuxPlayerFr::ShowSettings()
{
    if (!Tab)
        return;
    TAuxSettingsFrm f(this);
    // A stored output outside the list leaves the first entry selected.
    if (Tab->AuxOutput >= 0 && Tab->AuxOutput < f.chOutIdx->count())
        f.chOutIdx->setCurrentIndex(Tab->AuxOutput);
    f.chAttMainPlaylist->setChecked(Tab->AuxAttMainPlaylist);
    f.tbPlaylistVol->setValue(Tab->AuxAttMainPlaylistLevel);
    // The label is also set directly: the slider starts at 0, so a level of 0 sends no
    // valueChanged and the label would still read 100.
    f.Label13->setText(QString::number(Tab->AuxAttMainPlaylistLevel));
    if (f.exec() == QDialog::Accepted)
        ApplySettings(f.chOutIdx->currentIndex(), f.chAttMainPlaylist->isChecked(), f.tbPlaylistVol->value());
}

void TAuxPlayerFr::ApplySettings(int AOutput, bool AAttenuate, int ALevel)
{
    if (!Tab)
        return;
    Tab->AuxOutput = AOutput;
    Tab->AuxAttMainPlaylist = AAttenuate;
    Tab->AuxAttMainPlaylistLevel = ALevel;
    ApplyTabSettings();
    // The playback is rebuilt even if the output stays the same, so accepting the dialog ends what
    // is playing.
    InitOutput();
    if (FFrame)
        FFrame->UpdateProfileSettings();
}

} // namespace vc
