// The main window's on-air display: the 100 ms main timer with its counters and periodic
// duties, the time labels, the intro countdown, the reaction to the playback control's
// notifications, the window caption, the status bar and the upcoming-event indicator.
// Members of TForm1; main thread only.
#include "player/mainwindow/frm_broadstats.h"
#include "player/mainwindow/plmain.h"

#include "audio/autogain_autoamp.h"
#include "audio/engine_base.h"
#include "audio/engine_levels.h"
#include "audio/engine_timemarks.h"
#include "audio/relay_relay.h"
#include "audio/vc_dspmanager.h"
#include "controls/sulevelgraph.h"
#include "controls/formbase.h"
#include "controls/supagecontrol.h"
#include "controls/suprogressbar.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/profile.h"
#include "core/settingsstore.h"
#include "core/threadassert.h"
#include "core/urlsafety.h"
#include "core/utils.h"
#include "data/db_sqlite.h"
#include "playback/filetypes.h"
#include "playback/playback.h"
#include "playback/playlist.h"
#include "playback/playlistitem.h"
#include "playback/titlemacros.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/mainwindow/vc_additionalzone.h"
#include "player/mainwindow/vc_appearance.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/broadcast/vc_nowplaying.h"
#include "player/onair/vc_onairtexts.h"
#include "player/onair/vc_onairwidgets.h"
#include "player/onair/vc_taskbar.h"
#include "player/playout/dm_player.h"
#include "player/playout/vc_nowplaying.h"
#include "player/playout/vc_playbackcontrol.h"
#include "player/playout/vc_settingsdefaults.h"
#include "player/playout/vc_playedhistory.h"
#include "player/playout/vc_songrequest.h"
#include "player/playout/vc_tracklist.h"
#include "player/playout/vc_tracklistcommon.h"
#include "player/playout/vc_uac.h"
#include "player/playout/vc_vismeter.h"
#include "player/panels/frm_prelisten.h"
#include "player/scheduler/vc_dtmfsource.h"
#include "player/scheduler/vc_schedulefields.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Read access only: the display takes its settings through these two, so they work before a
// profile or ini is loaded. Code that changes the profile goes through Profile() instead and must
// test it for null, as lbThisHourClick and StoreNowPlayingProportions do.
const TProfileStd &Prof() { return vc::ProfileOrDefaults(); }
const TPlayerIni &Ini() { return vc::PlayerIniOrDefaults(); }

// View styles 0 and 1 have the counters; in other styles the elapsed, remaining, AutoIntro and
// intro countdown displays stay hidden.
bool ViewShowsCounters() { return Prof().NowPlayingViewStyle == 0 || Prof().NowPlayingViewStyle == 1; }

// Null without a playback object or without a main stream, so callers test the result before using
// it.
TPlaybackEngine *Engine() { return MainPlayback ? MainPlayback->MainStream() : nullptr; }

// A paused track counts as playing here: the main timer then keeps showing its position instead of
// resetting the counters to 00:00.0.
bool Playing()
{
    if (!MainPlayback)
        return false;
    const TPlaybackState st = MainPlayback->PlaybackState();
    return st == TPlaybackState::psPlay || st == TPlaybackState::psPause;
}

// The width a label needs for its text or for AWidest, whichever is wider.
int TextRoom(const QLabel *ALabel, const QString &AWidest)
{
    // The 4 spare pixels are added to the measured AWidest only; the label's own size hint is
    // taken as it is.
    return std::max(ALabel->sizeHint().width(), QFontMetrics(ALabel->font()).horizontalAdvance(AWidest) + 4);
}

void SetTransparent(QLabel *ALabel, bool ATransparent)
{
    // The main timer asks every tick: a style sheet set again, even an empty one, polishes
    // and repaints the label, so only a change is applied.
    if (ALabel->autoFillBackground() == !ATransparent &&
        ALabel->styleSheet().isEmpty() == ATransparent)
        return;
    // The fill flag and the style sheet change as a pair, because the test above compares both.
    // Setting one of them alone elsewhere would make the next call apply both again.
    ALabel->setAutoFillBackground(!ATransparent);
    ALabel->setStyleSheet(ATransparent ? QString() : QStringLiteral("QLabel { background: #FF8080; }"));
}

} // namespace

// ---- controls ------------------------------------------------------------------------------

void TForm1::CreateOnAirControls(QWidget *AParent, QBoxLayout *ALayout)
{
    // Without AOwner the label goes into AParent. Plain text matters because QLabel otherwise
    // guesses the format and would render a text that looks like markup.
    const auto label = [AParent](const char *AName, const QString &AText, QWidget *AOwner = nullptr) {
        auto *l = new QLabel(AText, AOwner ? AOwner : AParent);
        l->setObjectName(QLatin1String(AName));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    const auto bold = [](QLabel *l) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    // The top panel: the now-playing row (Panel1) over its 3-pixel bar, both placed by
    // LayoutTopPanel; the row holds the clock panel, the three panes and the logo.
    pnTop = new QWidget(AParent);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    Panel1 = new QWidget(pnTop);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    pnTopSplitter = new QWidget(pnTop);
    pnTopSplitter->setObjectName(QStringLiteral("pnTopSplitter"));
    pnTopSplitter->setAutoFillBackground(true);
    pnTopSplitter->resize(pnTopSplitter->width(), 3);
    Panel28 = new QWidget(Panel1);
    Panel28->setObjectName(QStringLiteral("Panel28"));
    NowPlayingBar1 = new TSuPanel(Panel28);
    NowPlayingBar1->setObjectName(QStringLiteral("NowPlayingBar1"));
    Panel15 = new vc::TNowPlayingRow(Panel1);
    Panel15->setObjectName(QStringLiteral("Panel15"));
    pnLastTrack = Panel15->Last;
    pnLastTrack->setObjectName(QStringLiteral("pnLastTrack"));
    pnNowPlaying = Panel15->Middle;
    pnNowPlaying->setObjectName(QStringLiteral("pnNowPlaying"));
    pnNextTrack = Panel15->Next;
    pnNextTrack->setObjectName(QStringLiteral("pnNextTrack"));
    Panel15->Splitters[0]->setObjectName(QStringLiteral("Splitter3"));
    Panel15->Splitters[1]->setObjectName(QStringLiteral("Splitter4"));
    Panel15->SetSplitterWidth(vc::ScaleByDPI(3, logicalDpiX()));
    // The splitters move only for a user who may change the layout (asked silently).
    Panel15->AllowMove = [] { return UAC::HasPerm(ucMoveUI, false); };
    Panel15->OnMoved.connect([this] { StoreNowPlayingProportions(); });
    Panel15->OnArranged.connect([this] { LayoutNowPlayingPanes(); });
    // The logo is not created here and may be missing. When present it moves into the now-playing
    // row, and LayoutTopPanel takes its width from the room of the three panes.
    if (imgLogo) {
        imgLogo->setParent(Panel1); // pnLogo: right of the row
        imgLogo->setFixedWidth(vc::ScaleByDPI(73, logicalDpiX()));
        imgLogo->setAlignment(Qt::AlignCenter);
    }
    // The row follows the window; a shown or hidden logo changes the panes' room.
    new vc::TEventHook(pnTop, QEvent::Resize, [this](QEvent *) {
        // The pieces are placed on each resize, but the pane widths are worked out again only
        // while the window is not minimised, so that a minimised size never decides them.
        LayoutTopPanel();
        if (!isMinimized())
            AutoSizeNowPlayingPanels();
        return false;
    });
    if (imgLogo)
        for (QEvent::Type t : {QEvent::ShowToParent, QEvent::HideToParent})
            new vc::TEventHook(imgLogo, t, [this](QEvent *) {
                LayoutTopPanel();
                return false;
            });

    lbTimeDisplay = bold(label("lbTimeDisplay", QStringLiteral("00:00:00"), NowPlayingBar1));
    lbTimeDisplay->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbTodayDate = bold(label("lbTodayDate", QStringLiteral("Mo 31 Jan 2008"), Panel28));
    lbThisHour = bold(label("lbThisHour", QStringLiteral("00:00:00"), NowPlayingBar1));
    lbThisHour->setToolTip(QStringLiteral("Remaining this hour"));
    lbThisHour->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    imgAccuWeather = label("imgAccuWeather", QStringLiteral("accuweather"), pnNowPlaying);
    imgAccuWeather->hide();
    lbNoDatabase = label("lbNoDatabase", QStringLiteral("No database connection!"), pnNowPlaying);
    lbNoDatabase->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    lbNoDatabase->hide();
    const auto caption = [&](const char *AName, const QString &AText, QWidget *APane) {
        return bold(label(AName, AText, APane));
    };
    RowCaptions[0] = caption("lbLastTrackCaption", QStringLiteral("Last track"), pnLastTrack);
    RowCaptions[1] = caption("lbNowPlayingCaption", QStringLiteral("Now playing"), pnNowPlaying);
    RowCaptions[2] = caption("lbNextTrackCaption", QStringLiteral("Coming up next"), pnNextTrack);

    lbLastPlayed = new vc::TOnAirBar(true, pnLastTrack);
    lbLastPlayed->setObjectName(QStringLiteral("lbLastPlayed"));
    NPBar = new vc::TOnAirBar(false, pnNowPlaying);
    NPBar->setObjectName(QStringLiteral("NPBar"));
    // The ini's wish goes to the bar first; the meter then gets the mode the bar reports back, so
    // that both work with the same one.
    NPBar->SetVisMode(Ini().NowPlayingVis);
    // The meter thread measures the spectrum only while the bar shows it.
    vc::VisValues().BarMode = NPBar->VisMode();
    // Runs for each new spectrum. The rest flag is worked out before the new values are handed to
    // the bar, so it tells whether the bar had settled on the previous ones. Another display mode
    // or a hidden bar counts as rest too.
    vc::VisValues().OnSpectrum.connect(NPBar, [bar = NPBar] {
        // A bar that is not painted never moves: at rest as well.
        vc::VisValues().SpectrumAtRest =
            bar->VisMode() != TNPVisMode::visSpectrum || !bar->isVisible() || bar->SpectrumSettled();
        vc::ShowSpectrum(*bar, vc::VisValues().FFT);
    });
    // The relay's status line across the bar's top, hidden while it says nothing; its hint
    // is the relayed title.
    lbRelayStatus = bold(label("lbRelayStatus", QString(), NPBar));
    lbRelayStatus->setAlignment(Qt::AlignCenter);
    lbRelayStatus->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; }")
                                     .arg(vc::TColorToQColor(8397568).name()));
    lbRelayStatus->hide();
    new vc::TEventHook(NPBar, QEvent::Resize, [this](QEvent *) {
        lbRelayStatus->setGeometry(0, 0, NPBar->width(), lbRelayStatus->sizeHint().height());
        return false;
    });
    lNextTrack = new vc::TOnAirBar(true, pnNextTrack);
    lNextTrack->setObjectName(QStringLiteral("lNextTrack"));
    // A reader hears each bar's caption before its title.
    lbLastPlayed->SetTitleLabel(RowCaptions[0]);
    NPBar->SetTitleLabel(RowCaptions[1]);
    lNextTrack->SetTitleLabel(RowCaptions[2]);
    lScheduleEvent = new vc::TOnAirBar(true, pnNextTrack);
    lScheduleEvent->setObjectName(QStringLiteral("lScheduleEvent"));
    lScheduleEvent->setStyleSheet(QStringLiteral("background: #FFC0C0;"));
    lScheduleEvent->hide();
    lScheduleEventToStart = bold(label("lScheduleEventToStart", QStringLiteral("00:00.0"), pnNextTrack));
    lScheduleEventToStart->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    lScheduleEventToStart->hide();

    const auto counter = [](const char *AName, QWidget *AOwner) {
        auto *l = new vc::TCounterLabel(QStringLiteral("- 00:00.0"), AOwner);
        l->setObjectName(QLatin1String(AName));
        return l;
    };
    edToEnd2 = bold(counter("edToEnd2", pnNowPlaying));
    EdToEnd = bold(counter("EdToEnd", pnNowPlaying));
    EdToEnd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbAutoIntro = label("lbAutoIntro", QStringLiteral("lbAutoIntro"), pnNowPlaying);
    lbAutoIntro->hide();
    pbIntro = new TSuProgressBar(pnNowPlaying);
    pbIntro->setObjectName(QStringLiteral("pbIntro"));
    pbIntro->SetFrameSize(1);
    pbIntro->SetProgressColor(clWhite);
    pbIntro->SetProgressColorEnd(clRed);
    pbIntro->SetMax(100);
    pbIntro->hide();
    lbIntro = label("lbIntro", QStringLiteral("0"), pnNowPlaying);
    lbIntro->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbIntro->hide();
    // The form's sizes until a style applies: the full style's bars in an 89-pixel row.
    {
        // TakeStyle copies only the bar, caption, clock and counter offsets. The panel and counter
        // heights are not part of a style, so they are set separately here until
        // UpdateCountersHeight works them out from the counters font.
        const vc::TTopPanelStyle s = vc::TopPanelStyle(0, Ini().IntroCountdownFont, logicalDpiX());
        FTopGeometry.TakeStyle(s);
        FTopGeometry.PanelHeight = vc::ScaleByDPI(89, logicalDpiX());
        FTopGeometry.CounterHeight = QFontMetrics(EdToEnd->font()).height();
    }
    // Starting widths for the last and next panes; the middle pane gets the rest.
    // AutoSizeNowPlayingPanels replaces them with the profile's shares once the window has its
    // size.
    Panel15->SetWidths(vc::ScaleByDPI(194, logicalDpiX()), vc::ScaleByDPI(192, logicalDpiX()));
    // Over the whole width, under the tool bar.
    ALayout->insertWidget(Panel3 ? ALayout->indexOf(Panel3) + 1 : 0, pnTop);
    LayoutTopPanel();

    auto *counters = new QHBoxLayout;
    Label14 = label("Label14", QStringLiteral("1,00"));
    Label10 = label("Label10", QStringLiteral("   "));
    Label17 = label("Label17", QString());
    Label17->setToolTip(QStringLiteral("Profile name"));
    // Label14 and Label10 stand beside their buttons in the transport row.
    counters->addWidget(Label17);
    ALayout->addLayout(counters);

    // The playlist information panel: track count and playing time left.
    SuPanel1 = new QWidget(AParent);
    SuPanel1->setObjectName(QStringLiteral("SuPanel1"));
    auto *below = new QHBoxLayout(SuPanel1);
    below->setContentsMargins(2, 1, 2, 1);
    lbTracks = label("lbTracks", QString());
    Label29 = label("Label29", QStringLiteral("Playing time left: 00:00:00"));
    below->addWidget(lbTracks);
    below->addStretch(1);
    below->addWidget(Label29);
    ALayout->addWidget(SuPanel1);
    // After the panel's layout placed the labels in their new room.
    new vc::TEventHook(SuPanel1, QEvent::Resize, [this](QEvent *) {
        QMetaObject::invokeMethod(this, [this] { SuPanel1Resize(); }, Qt::QueuedConnection);
        return false;
    });

    // The status bar's seven panels.
    QStatusBar *sb = statusBar();
    sb->setFixedHeight(24);
    sb->setSizeGripEnabled(true);
    static const struct
    {
        const char *Text, *Hint;
        int Width;
        bool Visible;
        int Image;
    } GPanels[7] = {{"", "", 190, true, -1},           {"recording", "Recording", 85, false, 2},
                    {"listeners", "Listeners", 55, false, -1}, {"dtmf", "", 110, false, -1},
                    {"silencedet", "", 135, true, 0},  {"schedule", "", 50, true, 1},
                    {"", "", 0, true, -1}};
    // The index of a panel is its identity: the click handlers below and UpdateTimeLabels address
    // StatusPanels by number (1 recording, 2 listeners, 3 DTMF), so a new row in the middle of the
    // table would shift them all.
    for (int i = 0; i < 7; ++i) {
        auto *p = new vc::TStatusPanel(i == 2, sb);
        p->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        p->SetPanelText(QLatin1String(GPanels[i].Text));
        p->setToolTip(QLatin1String(GPanels[i].Hint));
        p->setMinimumWidth(GPanels[i].Width);
        p->SetImageIndex(GPanels[i].Image);
        p->setVisible(GPanels[i].Visible);
        // Panel 0 alone gets a stretch factor and so takes the width the others leave.
        sb->addWidget(p, i == 0 ? 1 : 0);
        StatusPanels[i] = p;
    }
    StatusPanels[1]->OnClick.connect([this] { Streamarchive1Click(); });
    StatusPanels[2]->OnDblClick.connect([this] { StatusBar1Panels2DblClick(); });
    StatusPanels[4]->OnDblClick.connect([this] { StatusBar1Panels4DblClick(); });
    StatusPanels[5]->OnDblClick.connect([this] { StatusBar1Panels5DblClick(); });

    // Menu items the display reads.
    QMenu *view = menuBar()->addMenu(QStringLiteral("Playback"));
    view->setObjectName(QStringLiteral("mPlaybackOptions"));
    const auto check = [view](const char *AName, const QString &AText) {
        QAction *a = view->addAction(AText);
        a->setObjectName(QLatin1String(AName));
        a->setCheckable(true);
        return a;
    };
    miDisableRptOnNext = check("miDisableRptOnNext", QStringLiteral("Turn off after Next Track was used"));
    Selectionfollowsplayback1 = check("Selectionfollowsplayback1", QStringLiteral("Selection follows playback"));
    CurrentTrackInTI =
        check("CurrentTrackInTI", QStringLiteral("Update the Track Information tab with current track info"));

    NPBar->OnClick.connect([this] { NPBarClick(); });
    NPBar->OnEnter.connect([this] { NPBarEnter(); });
    NPBar->OnMouseUp.connect([this](Qt::MouseButton b, int x) { NPBarMouseUp(b, x); });
    lbLastPlayed->OnClick.connect([this] { lbLastPlayedClick(); });
    lNextTrack->OnClick.connect([this] { lNextTrackClick(); });
    lScheduleEvent->OnClick.connect([this] { lNextTrackClick(); });
    pbIntro->OnPosChange.connect([this](QObject *) { pbIntroPosChange(); });

    // The main timer's duties are counted in these 100 ms ticks, so another interval here changes
    // the period of them all. The timer is only prepared here; StartOnAir starts it.
    maintimer.setInterval(100);
    connect(&maintimer, &QTimer::timeout, this, [this] { maintimerTimer(); });
    TrackEndFlashTmr.setInterval(400);
    connect(&TrackEndFlashTmr, &QTimer::timeout, this, [this] { TrackEndFlashTmrTimer(); });
    tmrPlaybackAlign.setInterval(100);
    connect(&tmrPlaybackAlign, &QTimer::timeout, this, [this] { tmrPlaybackAlignTimer(); });
    CreateTransportControls(AParent, ALayout);
    tmrUpdateTagInfo.setInterval(75);
    connect(&tmrUpdateTagInfo, &QTimer::timeout, this, [this] { tmrUpdateTagInfoTimer(); });
    connect(&ScheduleEventFlash, &QTimer::timeout, this, [this] { ScheduleEventFlashTimer(); });
    SchedulerFlashColor = clRed;
}

// Begins the live display once the controls exist. The last calls fill the labels, panels and
// caption at once; otherwise the placeholder texts from CreateOnAirControls, such as 00:00:00,
// would stand until the first timer ticks.
void TForm1::StartOnAir()
{
    if (PlaybackControl)
        FPlaybackEventLink = vc::ScopedConnection(PlaybackControl->OnPlaybackEvent.connect(
            [this](TPlaybackControl *s, TPlaybackNotifyType t) { PlaybackEvent(s, t); }));
    maintimer.start();
    // Each minimise, however it comes (the title bar, a command, the tray), applies the
    // taskbar setting again.
    if (QWindow *w = windowHandle(); w && !FMinimiseLink)
        FMinimiseLink = connect(w, &QWindow::windowStateChanged, this,
                                [this, prev = w->windowState()](Qt::WindowState AState) mutable {
                                    // The previous state is kept inside the handler, so only the
                                    // step into the minimised state applies the setting. A change
                                    // between two other states, for example normal to maximised,
                                    // just updates prev.
                                    if (AState == Qt::WindowMinimized && prev != Qt::WindowMinimized)
                                        ApplyTaskbarButton();
                                    prev = AState;
                                });
    // At least 1 ms: a QTimer with interval 0 fires whenever the event loop is idle and would keep
    // the processor busy, and a negative interval is invalid.
    ScheduleEventFlash.setInterval(std::max(1, Prof().ScheduleFlashInterval));
    ScheduleEventFlash.start();
    StartTransport();
    ApplyTaskbarButton();
    UpdateStatusPanels();
    UpdateFormCaption();
    UpdateTimeLabels();
}

// The counterpart of StartOnAir for shutting the display down: timers first, then the links
// through which other objects call into the form. After it no timer stopped here and no playback
// notification should reach the controls.
void TForm1::StopOnAir()
{
    maintimer.stop();
    TrackEndFlashTmr.stop();
    ScheduleEventFlash.stop();
    tmrUpdateTagInfo.stop();
    tmrPlaybackAlign.stop();
    tmrRelayStatus.stop();
    FreeBeepPlayer();
    // Assigning an empty connection drops the one held before, so the signal's owner can outlive
    // the form without calling it.
    FPlaybackEventLink = vc::ScopedConnection();
    FStatsLink = vc::ScopedConnection();
    FCustomSliderLink = vc::ScopedConnection();
    SetPrelistenMuteHandlers({}, {}, {}, {});
}

// ---- the main timer ------------------------------------------------------------------------

void TForm1::maintimerTimer()
{
    VC_ASSERT_MAIN_THREAD();
    // A duty may run a nested event loop, for instance by showing a modal box, and the timer then
    // fires again inside the running tick. Such a tick is dropped and not counted.
    if (FInMainTimer)
        return;
    FInMainTimer = true;
    // Clears the flag on leaving the method by whatever way, also when an exception passes
    // through; a flag left set would stop the main timer's work for good.
    struct TClear
    {
        bool &Flag;
        ~TClear() { Flag = false; }
    } clear{FInMainTimer};
    // One failing duty costs the rest of this tick only: the error is logged and the next tick
    // starts afresh. Nothing may escape, since Qt does not support exceptions thrown through its
    // event loop.
    try {
        // The duties below run on multiples of this count: 3000 ticks are 5 minutes, 600 one
        // minute, 200 twenty seconds, 100 ten seconds, 6 are 0.6 seconds. Late or dropped ticks
        // stretch these periods, so nothing here may rely on them as exact time.
        const int N = ++MainTimerTickCount;
        TPlaybackEngine *engine = Engine();
        if (N % 3000 == 0)
            CommonTrackList().SaveState(true);
        if (N % 100 == 0) {
            // A missing database module counts as a failed ping. The error text is then empty,
            // which clears the hint.
            const bool ok = dmSQLite && dmSQLite->PingResult();
            lbNoDatabase->setVisible(!ok);
            // The error text only when the module is free: the window never waits for it.
            QString err;
            if (!ok && (!dmSQLite || dmSQLite->TryPingLastError(err)))
                lbNoDatabase->setToolTip(err);
        }
        // The weather logo gives way to the database warning: LayoutNowPlayingPanes centres both
        // at the same place under the now-playing bar, so they must not be visible together.
        if (N % 30 == 0)
            imgAccuWeather->setVisible(Ini().WeatherDataSource == 1 && Prof().MainWindowInfo == 1 &&
                                       lbNoDatabase->isHidden() && ViewShowsCounters());
        const int64_t now = TickCount ? TickCount() : GetTickCountMS();
        // A little under a second on purpose: ticks come 100 ms apart, and one arriving at 990 ms
        // still counts. With a limit of 1000 it would be passed over, the next would come near
        // 1090 ms, and the clock would now and then skip a second.
        if (now - LastTimeLabelsUpdate >= 950)
            UpdateTimeLabels();
        if (N % 6 == 0)
            FDm.SchedulerCheckQueue();
        // The relay's status line and the gain label come with the ticks: timers of their
        // own woke the window 25 times a second more.
        if (N % 2 == 0 && !tmrRelayStatus.isActive())
            tmrRelayStatusTimer();
        // While the slider timer runs on its own it does this work itself, so the tick steps in
        // only when that timer is idle; the relay status above is handled the same way, on every
        // second tick.
        if (!tmrSliders.isActive())
            tmrSlidersTimer();
        // The playlist totals follow the background information loading (rate-limited
        // inside, so calling it every tick costs nothing once they are up to date).
        if (PlaybackControl)
            PlaybackControl->UpdatePlaylistStats();
        if (N % 200 == 0)
            FDm.SetPlaylistResumePoint(false);
        if (N % 600 == 0)
            SaveRunningTime();
        if (N % 4 == 0) {
            // The colour swaps every 0.4 seconds whether or not an event flashes. The list is
            // repainted only if at least one entry is flashing, and one is enough, hence the
            // break.
            SchedulerFlashColor = SchedulerFlashColor == clRed ? clWindow : clRed;
            vc::TScheduleList &list = vc::ScheduleList();
            for (int i = 0; i < list.Count(); ++i)
                if (list[i]->Flashing) {
                    vc::SchedulerState().InvalidateAll();
                    break;
                }
        }
        // Refreshed five times a second. With AutoAmp on but no stream amplifier present the label
        // is empty rather than "off". A ReplayGain in use is written last and so replaces the
        // AutoAmp text.
        if (N % 2 == 0) {
            // The level label: AutoAmp's factor, or the ReplayGain applied.
            if (!AutoAmpParams().AutoAmpOn)
                Label14->setText(QStringLiteral("off"));
            else if (engine && engine->AutoAmp())
                Label14->setText(QString::asprintf("x%.2f", double(engine->AutoAmp()->StateData().multiplier)));
            else
                Label14->clear();
            if (engine && Ini().ReplayGainType > 0 && engine->HasReplayGain() && engine->Preamp()) {
                const double rg = engine->Preamp()->ReplayGain();
                // Only the plus sign is added by hand, as the number brings its own minus: 2.5
                // gives "ReplayGain: +2.5 dB" and -6 gives "ReplayGain: -6.0 dB".
                Label14->setText(QString::asprintf("ReplayGain: %s%.1f dB", rg >= 0 ? "+" : "", rg));
            }
        }

        // Counters.
        lbAutoIntro->setVisible(engine && engine->AJBeforeStart() != -1 && ViewShowsCounters());
        // The AutoIntro text stands just right of the elapsed counter. Its place is checked twice
        // a second, since that counter's geometry may change under it.
        if (lbAutoIntro->isVisible() && N % 5 == 0)
            lbAutoIntro->move(edToEnd2->geometry().right() + 6, edToEnd2->y());
        const TFont *cf = Prof().CountersFont;
        const QString suffix = vc::CounterSuffix(cf && (cf->Style & TFont::fsItalic));
        if (Playing()) {
            // A now-playing pane too narrow for the elapsed counter keeps it hidden.
            edToEnd2->setVisible(ViewShowsCounters() && !FNowPlayingNarrow);
            const int64_t P = engine ? engine->GetPlaybackPos() : 0;
            // The remaining time counts down to the playback end position, not to the length: with
            // an end of 200000 ms and a position of 185000 the counter gets 15000. The length only
            // decides whether the counter shows at all; at 0 it is hidden.
            const int64_t E = engine ? engine->GetPlaybackEndPos() : 0;
            const int64_t L = engine ? engine->GetPlaybackLen() : 0;
            EdToEnd->setVisible(L > 0 && ViewShowsCounters());
            EdToEnd->setText(vc::RemainingCounterText(E - P, suffix));
            // Also evaluated after a seek: moving back out of the final stretch stops the flashing
            // and takes the colour off at once.
            if (!vc::FinishingTrackFlashes(E, P, Prof().FlashFinishingTrackMs, Prof().FlashFinishingExcludeMs)) {
                TrackEndFlashTmr.stop();
                SetTransparent(EdToEnd, true);
            } else if (!TrackEndFlashTmr.isActive()) {
                // Reached only on the tick that starts the flash timer, so the beep sounds once
                // per flashing period. Without the isActive test it would be asked for ten times a
                // second.
                if (Prof().BeepBeforeTrackEnd)
                    PlayBeep();
                TrackEndFlashTmr.start();
            }
            NPBar->SetPos(P);
            edToEnd2->setText(FormatTimeTenths(P) + suffix);
            if (engine) {
                // A running AutoIntro shows what remains of it; otherwise the time until it starts
                // is shown. If neither is above 0 the old text stays, and the label's visibility
                // is decided further up by the -1 test.
                const int64_t R = engine->AJRemain();
                if (R > 0)
                    lbAutoIntro->setText(QStringLiteral("AutoIntro \u2013%1").arg(FormatTimeTenths(R)));
                else if (const int64_t b = engine->AJBeforeStart(); b > 0)
                    lbAutoIntro->setText(QStringLiteral("AutoIntro starts in %1").arg(FormatTimeTenths(b)));
            }
        } else {
            // Nothing playing: the texts, the bar and the flash go back to rest. The visibility of
            // the two counters is left as it was.
            EdToEnd->setText(QStringLiteral("00:00.0") + suffix);
            edToEnd2->setText(QStringLiteral("00:00.0") + suffix);
            TrackEndFlashTmr.stop();
            SetTransparent(EdToEnd, true);
            NPBar->SetPos(0);
        }
    } catch (const std::exception &e) {
        vc::WriteMainLog(QStringLiteral("Main timer: ") + QString::fromUtf8(e.what()), vc::rtError);
    } catch (...) {
        vc::WriteMainLog(QStringLiteral("Main timer: unknown error"), vc::rtError);
    }
}

// Refreshes what changes by the second: clock, hour or weather, DTMF, listeners, playing time
// left, recording time and the upcoming event's countdown. The main timer calls it about once a
// second and StartOnAir once at the start. It uses the playback and hook objects only after
// testing them.
void TForm1::UpdateTimeLabels()
{
    ++TimeLabelsUpdateCount;
    // Stamped before the work is done: if something below throws, the next attempt comes after the
    // usual second and not on the very next tick.
    LastTimeLabelsUpdate = TickCount ? TickCount() : GetTickCountMS();
    const QDateTime now = StationClock ? StationClock() : NowInTimeZone();
    const QLocale loc;
    // The forced 24-hour clock ignores the system's locale; otherwise the locale's long time
    // format is used and blanks at its ends are cut off.
    lbTimeDisplay->setText(Prof().ForceClock24h ? now.toString(QStringLiteral("HH:mm:ss"))
                                                : loc.toString(now.time(), QLocale::LongFormat).trimmed());
    lbTodayDate->setText(loc.toString(now.date(), QStringLiteral("ddd ")) + loc.toString(now.date(), QLocale::ShortFormat));
    // Two uses of one label: 0 shows the time left in this hour in bold, 1 shows the weather in
    // normal weight. With another value the label is left alone.
    if (Prof().MainWindowInfo == 0) {
        lbThisHour->setText(vc::ThisHourText(now.time()));
        QFont f = lbThisHour->font();
        f.setBold(true);
        lbThisHour->setFont(f);
    } else if (Prof().MainWindowInfo == 1) {
        // The weather needs no refresh each second: it is read again on each tenth call, about
        // every 10 seconds, or on the next call once FForceUpdateWeather is set. The flag is
        // cleared after the update, so one that throws is tried again.
        if (FForceUpdateWeather || TimeLabelsUpdateCount % 10 == 0) {
            UpdateWeatherLabel();
            FForceUpdateWeather = false;
            QFont f = lbThisHour->font();
            f.setBold(false);
            lbThisHour->setFont(f);
        }
    }

    // DTMF panel (3).
    if (vc::DTMFInUse()) {
        const vc::TDTMFCheckerHooks &h = vc::DTMFCheckerHooks();
        QString hint;
        const QString st = vc::DTMFStatusText(h.Running && h.Running(), Ini().DTMFSource,
                                              DTMFSourceStatus ? DTMFSourceStatus() : vc::GetDTMFSourceStatus(), hint);
        // The hint may contain the source's address, so a user name and password in it are removed
        // before it becomes visible.
        if (Ini().DTMFSource == 1)
            StatusPanels[3]->setToolTip(StripUrlCredentials(hint));
        // An empty status hides the panel, although DTMF is in use.
        StatusPanels[3]->setVisible(!st.isEmpty());
        StatusPanels[3]->SetPanelText(QStringLiteral("DTMF: ") + st);
    } else {
        StatusPanels[3]->hide();
    }
    // Listeners panel (2).
    StatusPanels[2]->SetPanelText(vc::ListenersPanelText(InterfaceString(39), vc::GetTotalListeners(),
                                                         InterfaceString(40), vc::GetPeakListeners()));
    // The title can be a stream address with a login in it; the tray gets it without the
    // credentials.
    if (TrayHint)
        TrayHint(StripUrlCredentials(NPBar->Title()));

    // Playing time left of the playing playlist.
    TPlaylist *pl = MainPlayback ? MainPlayback->CurrentPlaylist() : nullptr;
    // Summing the items that follow makes sense only if they play once and in list order. Shuffle
    // breaks the order and either repeat mode has no end, so the label is hidden.
    if (!pl || !MainPlayback || MainPlayback->Options().Shuffle() || MainPlayback->Options().RepeatTrack() ||
        MainPlayback->Options().RepeatList()) {
        Label29->hide();
    } else {
        // Example: three items of 180000, 200000 and 240000 ms, the first at position 50000. The
        // current one gives 130000 and start becomes 1; adding the other two makes 570000 ms,
        // shown as nine and a half minutes. Without a current track the whole list is counted.
        int64_t total = 0;
        int start = 0;
        if (TPlaylistItem *cur = pl->CurrentTrack(); cur && pl->IndexOf(cur) >= 0) {
            const int i = pl->IndexOf(cur);
            TPlaybackEngine *engine = Engine();
            // Never below 0: a position past the stored duration, for instance when that duration
            // is too short or unknown, must not eat into the time of the following items.
            total = std::max<int64_t>(0, MainPlayback->GetItemDuration(pl, i) - (engine ? engine->GetPlaybackPos() : 0));
            start = i + 1;
        }
        // The sum is built anew each second on the main thread, so very long rests are not added
        // up. Only the items still to come count: in a list of 2500 with item 600 current, 1899
        // remain and are summed.
        if (pl->Count() - start > 2000) {
            pl->SetRemainingPlaybackTime(total); // the current item's part only
            Label29->hide();
        } else {
            for (int i = start; i < pl->Count(); ++i)
                total += MainPlayback->GetItemDuration(pl, i);
            // What the remote clients read as the playing time left.
            pl->SetRemainingPlaybackTime(total);
            Label29->setText(InterfaceString(22) + QLatin1Char(' ') + FormatDurationMS(total, InterfaceString(51)));
            // The hint gives the clock time at which the list will end: the station's time now
            // plus the time left.
            Label29->setToolTip(QStringLiteral("%1 %2").arg(InterfaceString(77),
                                                            loc.toString(now.addMSecs(total).time(), QLocale::LongFormat).trimmed()));
            // Shown only while it does not run into the track count beside it.
            Label29->setVisible(!isVisible() || lbTracks->isHidden() ||
                                vc::TimeLeftLabelVisible(lbTracks->geometry().right(), Label29->geometry().left()));
        }
    }

    // Recording panel (1).
    const TArchiveRecording r0 = ArchiveState ? ArchiveState(0) : TArchiveRecording{};
    const TArchiveRecording r1 = ArchiveState ? ArchiveState(1) : TArchiveRecording{};
    if (r0.Recording || r1.Recording) {
        // Start times are in the same millisecond ticks as this reading, so a recording started at
        // 10000 shows 65 seconds at 75000. For a recorder that is not running the difference has
        // no meaning; the flag passed with it tells which one counts.
        const int64_t t = TickCount ? TickCount() : GetTickCountMS();
        StatusPanels[1]->SetPanelText(vc::RecordingPanelText(r0.Recording, (t - r0.Started) / 1000, r1.Recording,
                                                             (t - r1.Started) / 1000, InterfaceString(72)));
        StatusPanels[1]->show();
    } else {
        StatusPanels[1]->hide();
    }

    TdmPlayer::UpdateCurrentTrackListeners();
    // Runs ahead of the countdown label below, which copies TimeToStart from its event in the
    // list.
    vc::SchedulerState().UpdateRunIn();
    if (lScheduleEventToStart->isVisibleTo(this) || !lScheduleEventToStart->isHidden()) {
        vc::TScheduleList &list = vc::ScheduleList();
        // The event is looked up in the current list by comparing pointers, and the remembered one
        // is never dereferenced: it may have been deleted since. If it is no longer listed, the
        // text stays as it is.
        for (int i = 0; i < list.Count(); ++i)
            if (list[i] == lScheduleEventToStartTag) {
                lScheduleEventToStart->setText(list[i]->TimeToStart);
                break;
            }
    }
}

void TForm1::UpdateWeatherLabel()
{
    // The unit is the profile's: the window reads it itself.
    const QString tmpl = WeatherTemplateOf(Prof().WeatherUnit);
    // The file's age decides: a missing file, or one older than WeatherValidPeriod hours, counts
    // as no weather. The period is widened to 64 bits before the multiplication, as 597 hours in
    // milliseconds would already overflow a 32-bit int.
    const QFileInfo fi(GetWeatherFileName(2));
    if (!fi.exists() ||
        fi.lastModified().msecsTo(QDateTime::currentDateTime()) > qint64(Ini().WeatherValidPeriod) * 3600 * 1000) {
        // Without valid data the template keeps its macros unfilled and goes through WeatherDashes
        // like that. The hint is cleared too, so no old update time is left standing.
        WeatherText = tmpl;
        lbThisHour->setToolTip(QString());
    } else {
        WeatherText = ExpandWeatherMacros(tmpl, u'?');
        lbThisHour->setToolTip(QStringLiteral("Last updated: %1\nLeft-click to change units (metric/imperial), "
                                              "right-click to change color")
                                   .arg(QLocale().toString(fi.lastModified(), QLocale::ShortFormat)));
    }
    lbThisHour->setText(vc::WeatherDashes(WeatherText));
}

void TForm1::lbThisHourClick()
{
    if (Prof().MainWindowInfo != 1 || !Profile())
        return;
    // Steps through the units 0, 1, 2 and back to 0. The label is rebuilt right away instead of
    // waiting for the periodic update, and the test above ensures that a real profile is there to
    // be written to.
    Profile()->WeatherUnit = (Profile()->WeatherUnit + 1) % 3;
    WeatherText.clear();
    UpdateWeatherLabel();
}

// ---- intro countdown -----------------------------------------------------------------------

void TForm1::UpdateIntroCountdown(int64_t AValue)
{
    // Zero or less ends the countdown: bar and seconds are hidden.
    if (AValue <= 0) {
        pbIntro->SetMax(1);
        lbIntro->hide();
        pbIntro->hide();
    }
    // Intros of up to half a second are not worth a countdown: a value from 1 to 500 enters
    // neither branch and leaves the display as it was. For a longer one the maximum is the intro's
    // length in milliseconds, from which pbIntroPosChange works out the seconds left.
    if (ViewShowsCounters() && Ini().ShowIntroCountdown && AValue > 500) {
        pbIntro->SetMax(AValue);
        pbIntro->GotoMax();
        lbIntro->show();
        pbIntro->show();
    }
}

void TForm1::pbIntroPosChange()
{
    // Reaching the maximum ends the countdown: the display is hidden, the maximum goes back to its
    // idle value of 1 and a capture of the bar is released.
    if (pbIntro->Pos() >= pbIntro->Max()) {
        lbIntro->hide();
        pbIntro->hide();
        pbIntro->SetMax(1);
        FIntroCaptured = false;
    } else if (MainPlayback && MainPlayback->PlaybackState() == TPlaybackState::psPlay) {
        // Position and maximum are milliseconds: a maximum of 12000 at position 4500 shows 7.5.
        // While paused the text is not touched and the last value stays.
        lbIntro->setText(QString::asprintf("%.1f", double(pbIntro->Max() - pbIntro->Pos()) / 1000.0));
    }
}

// ---- small handlers ------------------------------------------------------------------------

void TForm1::TrackEndFlashTmrTimer()
{
    // Flips between 0 and 1 every 400 ms, so one full blink takes 0.8 seconds. It may stop at
    // either value; the main timer removes the colour itself when the flashing ends.
    TrackEndFlashTag = 1 - TrackEndFlashTag;
    SetTransparent(EdToEnd, TrackEndFlashTag != 0);
}

void TForm1::tmrPlaybackAlignTimer()
{
    // A QTimer repeats by default; stopping it first makes this a single delayed layout for each
    // start.
    tmrPlaybackAlign.stop();
    // The skinned buttons are laid out again.
    LoadButtonStyles(true);
}

void TForm1::tmrUpdateTagInfoTimer()
{
    // A direct call while the timer is stopped does nothing.
    if (!tmrUpdateTagInfo.isActive())
        return;
    ShowFocusedTrackInfo(true);
}

// A sender of another type, or none, is ignored.
void TForm1::SuLevelGraph21Click(QObject *AMeter)
{
    // A click acknowledges the clip.
    if (auto *m = qobject_cast<TSuLevelGraph2 *>(AMeter))
        m->SetHitTopLevel(false);
}

// Runs at the start and on each minimising, so on a desktop that cannot hide the button the log
// gets its line each time. Failures are only logged, never shown in a box.
void TForm1::ApplyTaskbarButton()
{
    const bool show = Prof().Taskbar_btn;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Both ways: the options may bring the button back while the program runs.
        QString err;
        // X11 window ids fit into 32 bits, so the cast loses nothing on this platform.
        if (!vc::SetSkipTaskbar(uint32_t(winId()), !show, err))
            vc::WriteMainLog((show ? QStringLiteral("An error occured while adding a taskbar tab: ")
                                   : QStringLiteral("An error occured while deleting a taskbar tab: ")) +
                                 err,
                             vc::rtError);
        return;
    }
    if (show)
        return;
    // Wayland and the others have no skip-taskbar state: one line, no box.
    vc::WriteMainLog(QStringLiteral("The taskbar button cannot be hidden on this desktop (%1)")
                         .arg(QGuiApplication::platformName()),
                     vc::rtSystem);
}

void TForm1::ShowBroadStatsWindow() { TBroadStatsFrm::ShowBroadStatsWindow(this); }

// ---- the top panel ---------------------------------------------------------------------------

void TForm1::LayoutTopPanel()
{
    // Style, size and logo changes can ask for a layout before CreateOnAirControls has made the
    // panel.
    if (!pnTop)
        return;
    const int dpi = logicalDpiX();
    const auto px = [dpi](int N) { return vc::ScaleByDPI(N, dpi); };
    const TTopGeometry &g = FTopGeometry;
    const int w = pnTop->width();
    Panel1->setGeometry(0, 0, w, g.PanelHeight);
    // The bar right below the row; the top panel sizes itself to what it shows.
    const int barTop = g.PanelHeight + px(1);
    pnTopSplitter->setGeometry(0, barTop, w, pnTopSplitter->height());
    // At 96 dpi a row of 89 pixels puts the bar at 90, and with its 3 pixels the panel becomes 93
    // high. Only when row and bar are both hidden does it shrink to 0, leaving no empty strip.
    pnTop->setFixedHeight(Panel1->isHidden() && pnTopSplitter->isHidden() ? 0 : barTop + pnTopSplitter->height());

    const int clockW = px(150);
    Panel28->setGeometry(0, 0, clockW, g.PanelHeight);
    // isHidden rather than isVisible: before the window is first shown its children are all
    // invisible, and the logo's room would be left out. A logo still sitting in another parent
    // takes no room here.
    const bool logo = imgLogo && imgLogo->parentWidget() == Panel1 && !imgLogo->isHidden();
    const int rowRight = w - (logo ? imgLogo->width() + px(6) : 0);
    // Example at 96 dpi: width 1000 and a logo of 73 give a right edge of 921, so the row runs
    // from 150 and is 771 wide. A window narrower than clock and logo together gives 0, not a
    // negative width.
    Panel15->setGeometry(clockW, 0, std::max(0, rowRight - clockW), g.PanelHeight);
    if (logo)
        imgLogo->setGeometry(rowRight + px(6), 0, imgLogo->width(), g.PanelHeight);

    // The clock panel: the date above the clock bar, the clock and the hour on the bar.
    // The texts change every second: the labels take the room they may fill, not their
    // text's width.
    lbTodayDate->setGeometry(px(4), g.CaptionTop, clockW - px(4), lbTodayDate->sizeHint().height());
    NowPlayingBar1->setGeometry(px(2), g.BarTop, clockW - px(4), g.BarHeight);
    const int barW = NowPlayingBar1->width();
    const int clockH = lbTimeDisplay->sizeHint().height();
    // The style's fixed tops hold except in style 1, where the clock's real text height decides
    // how clock and hour share the bar.
    int clockTop = g.ClockTop, hourTop = g.HourTop;
    if (FTopPanelStyle == 1)
        std::tie(clockTop, hourTop) = vc::LargeClockTops(NowPlayingBar1->height(), clockH, dpi);
    lbTimeDisplay->setGeometry(0, clockTop, barW, clockH);
    lbThisHour->setGeometry(0, hourTop, barW, lbThisHour->sizeHint().height());
    // What stands in the panes depends on the heights and offsets in FTopGeometry as well as on
    // the pane widths, so it is placed again here even if the row kept its widths.
    LayoutNowPlayingPanes();
}

void TForm1::LayoutNowPlayingPanes()
{
    // The row's OnArranged is connected before the bars are created; an arrangement that early
    // finds no bar and ends here.
    if (!pnNowPlaying || !NPBar)
        return;
    const int dpi = logicalDpiX();
    const auto px = [dpi](int N) { return vc::ScaleByDPI(N, dpi); };
    const TTopGeometry &g = FTopGeometry;
    for (QLabel *c : RowCaptions)
        c->setGeometry(px(2), g.CaptionTop, std::max(0, c->parentWidget()->width() - px(2)), c->sizeHint().height());
    // The bars span their panes, so a bar's width is its pane's.
    lbLastPlayed->setGeometry(0, g.BarTop, pnLastTrack->width(), g.BarHeight);
    NPBar->setGeometry(0, g.BarTop, pnNowPlaying->width(), g.BarHeight);
    const QRect next(0, g.BarTop, pnNextTrack->width(), g.BarHeight);
    lNextTrack->setGeometry(next);
    // The upcoming event blinks over the next track, its countdown at the right.
    lScheduleEvent->setGeometry(next);
    // The stacking order matters: the event bar covers the next title, and the countdown, raised
    // afterwards, stays on top of the event bar. The other way round the countdown would vanish
    // behind it.
    lScheduleEvent->raise();
    const QSize toStart(TextRoom(lScheduleEventToStart, QStringLiteral("00:00:00")),
                        lScheduleEventToStart->sizeHint().height());
    lScheduleEventToStart->setGeometry(next.right() - toStart.width() - px(2),
                                       next.top() + (next.height() - toStart.height()) / 2, toStart.width(),
                                       toStart.height());
    lScheduleEventToStart->raise();

    // The counters under the now-playing bar.
    const int w = pnNowPlaying->width();
    const int npBottom = NPBar->y() + NPBar->height();
    const int counterTop = npBottom + g.RemainingOffset;
    // Room for an hour-long track's counter.
    const int elapsed = TextRoom(edToEnd2, QStringLiteral("00:00:00.0\u202F"));
    // A fixed size: a new counter text (ten a second) then asks for no layout pass.
    const auto place = [](QLabel *ALabel, const QRect &AAt) {
        ALabel->setFixedSize(AAt.size());
        ALabel->move(AAt.topLeft());
    };
    place(edToEnd2, QRect(0, counterTop, elapsed, g.CounterHeight));
    const int remaining = TextRoom(EdToEnd, QStringLiteral("- 00:00:00.0\u202F"));
    // Ends at the pane's right edge. Its width is that of the longest expected text, so the digits
    // do not shift while the countdown gets shorter.
    place(EdToEnd, QRect(w - remaining, counterTop, remaining, g.CounterHeight));
    lbAutoIntro->setGeometry(edToEnd2->geometry().right() + px(6), counterTop, lbAutoIntro->sizeHint().width(),
                             g.CounterHeight);
    const QSize nodb = lbNoDatabase->sizeHint(), weather = imgAccuWeather->sizeHint();
    lbNoDatabase->setGeometry((w - nodb.width()) / 2, npBottom, nodb.width(), nodb.height());
    imgAccuWeather->setGeometry((w - weather.width()) / 2, npBottom, weather.width(), weather.height());
    // The intro countdown: its bar on the right half, the seconds ending 4 pixels left of
    // the middle.
    const int introTop = g.CaptionTop + px(1);
    // Fills the strip between the captions' top and the bar, with a pixel free on both sides. With
    // a caption top of 2 and a bar top of 20 at 96 dpi it starts at 3 and is 16 high; a tight
    // style still leaves it 4.
    pbIntro->setGeometry(w / 2, introTop, w / 2, std::max(px(4), g.BarTop - introTop - px(1)));
    const int introW = TextRoom(lbIntro, QStringLiteral("000.0"));
    // The box reaches above the pane and slightly below the bar's top, which gives a large
    // countdown font height to spare. As the text is centred vertically, moving either edge moves
    // the digits by half as much.
    lbIntro->setGeometry(w / 2 - 4 - introW, px(-7), introW, px(10) + NPBar->y());
}

void TForm1::AutoSizeNowPlayingPanels()
{
    VC_ASSERT_MAIN_THREAD();
    // Only a new window width changes the split; height changes and repeated calls leave the panes
    // alone.
    if (!Panel15 || width() == FLastAutoPanelSizeWidth)
        return;
    // Remembered before the layout: LayoutTopPanel can resize pnTop, whose resize hook calls this
    // method again, and that inner call must find the width already handled.
    FLastAutoPanelSizeWidth = width();
    // The row must have its new size first, since FreeWidth below is what the shares are applied
    // to.
    LayoutTopPanel();
    // A hand-edited share outside 0..1 (or no number) would put a pane outside the row.
    const auto share = [](double AValue) { return std::isfinite(AValue) ? std::clamp(AValue, 0.0, 1.0) : 0.0; };
    const vc::TNowPlayingWidths w =
        vc::NowPlayingWidths(Panel15->FreeWidth(), share(Prof().NPPanelProp0), share(Prof().NPPanelProp1));
    Panel15->SetWidths(w.LastTrack, w.NextTrack);
    // The middle pane gets what the other two leave, so whether the elapsed counter fits is known
    // only now.
    UpdateNowPlayingNarrow();
}

// Below 120 pixels the now-playing pane has no room for edToEnd2.
void TForm1::TTopGeometry::TakeStyle(const vc::TTopPanelStyle &AStyle)
{
    // PanelHeight and CounterHeight are left out on purpose: they follow from the counters font
    // and view style in UpdateCountersHeight, and taking a style must not undo them.
    BarHeight = AStyle.BarHeight;
    BarTop = AStyle.BarTop;
    CaptionTop = AStyle.CaptionTop;
    ClockTop = AStyle.ClockTop;
    HourTop = AStyle.HourTop;
    RemainingOffset = AStyle.RemainingOffset;
}

void TForm1::UpdateNowPlayingNarrow()
{
    // Exactly 120 pixels still shows the counter. The main timer tests the same flag on each tick
    // while playing; otherwise it would bring the counter back within a tenth of a second.
    FNowPlayingNarrow = pnNowPlaying->width() < 120;
    edToEnd2->setVisible(!FNowPlayingNarrow && ViewShowsCounters());
}

// The reverse of AutoSizeNowPlayingPanels, run after the user moved a splitter: the widths become
// shares of the free width, so the split survives another window size. Without a loaded profile
// there is nowhere to keep them and nothing happens.
void TForm1::StoreNowPlayingProportions()
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p || !Panel15)
        return;
    // The bars stand in for their panes, as LayoutNowPlayingPanes gives both the same width; the
    // panes must therefore have been laid out before this runs.
    std::tie(p->NPPanelProp0, p->NPPanelProp1) =
        vc::NowPlayingProportions(Panel15->FreeWidth(), lbLastPlayed->width(), lNextTrack->width());
    UpdateNowPlayingNarrow();
    MarkProfileChanged();
}

void TForm1::UpdateCountersHeight()
{
    VC_ASSERT_MAIN_THREAD();
    const TFont *cf = Prof().CountersFont;
    // Without a counters font in the profile the label's present font is measured.
    const QFont f = cf ? cf->ToQFont() : EdToEnd->font();
    const vc::TCountersHeights h =
        vc::CountersHeights(QFontMetrics(f).height(), Prof().NowPlayingViewStyle, logicalDpiX());
    // Both heights must be stored before the layout call, which reads them from FTopGeometry.
    FTopGeometry.PanelHeight = h.Panel;
    FTopGeometry.CounterHeight = h.Counter;
    LayoutTopPanel();
}

void TForm1::ApplyClockBarColors()
{
    const TProfileStd &p = Prof();
    const TColor bg = vc::ClockBarBackground(p.WindowColor);
    // Starts from the bar's own palette so that only the background changes and its other colours
    // stay.
    QPalette pal = NowPlayingBar1->palette();
    pal.setColor(QPalette::Window, vc::TColorToQColor(bg));
    NowPlayingBar1->setPalette(pal);
    NowPlayingBar1->SetFrameColor(vc::ClockBarFrame(p.WindowColor, p.FrameColor));
}

void TForm1::ApplyNowPlayingShadows()
{
    const TProfileStd &p = Prof();
    const std::pair<vc::TOnAirBar *, const TFont *> bars[] = {
        {NPBar, p.CurTrackFont}, {lbLastPlayed, p.PrevTrackFont}, {lNextTrack, p.NextTrackFont}};
    // Each bar's shadow is chosen from its own title colour, so this has to run again when a font
    // colour changes. A bar without a font in the profile keeps the shadow it has.
    for (const auto &[bar, font] : bars)
        if (bar && font)
            bar->SetTextShadowColor(vc::NowPlayingTextShadow(font->Color, vc::TOnAirBar::DefaultTextShadowColor));
}

void TForm1::ApplyFrameColors()
{
    const TColor c = Prof().FrameColor;
    // Panel9 is the left panel's page area; Panel21 the playlist pages; Panel25 and
    // Panel17 the pages of work zones 0 and 1; the Additional Zone window's Panel25 its
    // pages; SuPanel1 the playlist information panel.
    std::vector<QWidget *> panels{pcPlaylist, pnlCenterLevel, SuPanel1};
    // The layout and the Additional Zone window may not exist; their pages are then left out, and
    // the call has to be repeated once they do for them to get the frame colour.
    if (vc::TMainLayout *l = Layout())
        panels.insert(panels.end(), {l->PageControl1, l->pcZoneL, l->pcZone2, l->pcZone3});
    if (TZoneFrm *z = ZoneWindow())
        panels.push_back(z->pcZone2);
    for (QWidget *w : panels)
        vc::TFrameOutline::Set(w, c);
    for (TrkSmartTabs *t : TabStrips())
        vc::TFrameOutline::Set(t, c, true);
}
