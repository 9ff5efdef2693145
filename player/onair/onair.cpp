// The main window's on-air display: the 100 ms main timer with its counters and periodic
// duties, the time labels, the intro countdown, the reaction to the playback control's
// notifications, the window caption, the status bar and the upcoming-event indicator.
// Members of TForm1; main thread only.
#include "player/mainwindow/plmain.h"

#include "audio/autogain_autoamp.h"
#include "audio/engine_base.h"
#include "audio/engine_levels.h"
#include "audio/engine_timemarks.h"
#include "audio/relay_relay.h"
#include "audio/vc_dspmanager.h"
#include "controls/sulevelgraph.h"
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
#include <exception>

namespace {

const TProfileStd &Prof() { return vc::ProfileOrDefaults(); }
const TPlayerIni &Ini() { return vc::PlayerIniOrDefaults(); }

bool ViewShowsCounters() { return Prof().NowPlayingViewStyle == 0 || Prof().NowPlayingViewStyle == 1; }

TPlaybackEngine *Engine() { return MainPlayback ? MainPlayback->MainStream() : nullptr; }

bool Playing()
{
    if (!MainPlayback)
        return false;
    const TPlaybackState st = MainPlayback->PlaybackState();
    return st == TPlaybackState::psPlay || st == TPlaybackState::psPause;
}

void SetTransparent(QLabel *ALabel, bool ATransparent)
{
    ALabel->setAutoFillBackground(!ATransparent);
    ALabel->setStyleSheet(ATransparent ? QString() : QStringLiteral("QLabel { background: #FF8080; }"));
}

} // namespace

// ---- controls ------------------------------------------------------------------------------

void TForm1::CreateOnAirControls(QWidget *AParent, QBoxLayout *ALayout)
{
    const auto label = [AParent](const char *AName, const QString &AText) {
        auto *l = new QLabel(AText, AParent);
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
    auto *clock = new QHBoxLayout;
    lbTimeDisplay = bold(label("lbTimeDisplay", QStringLiteral("00:00:00")));
    lbTodayDate = bold(label("lbTodayDate", QStringLiteral("Mo 31 Jan 2008")));
    lbThisHour = bold(label("lbThisHour", QStringLiteral("00:00:00")));
    lbThisHour->setToolTip(QStringLiteral("Remaining this hour"));
    imgAccuWeather = label("imgAccuWeather", QStringLiteral("accuweather"));
    imgAccuWeather->hide();
    lbNoDatabase = label("lbNoDatabase", QStringLiteral("No database connection!"));
    lbNoDatabase->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    lbNoDatabase->hide();
    for (QWidget *w : {static_cast<QWidget *>(lbTimeDisplay), static_cast<QWidget *>(lbTodayDate),
                       static_cast<QWidget *>(lbThisHour), static_cast<QWidget *>(imgAccuWeather),
                       static_cast<QWidget *>(lbNoDatabase)})
        clock->addWidget(w);
    ALayout->addLayout(clock);

    auto *bars = new QVBoxLayout;
    lbLastPlayed = new vc::TOnAirBar(true, AParent);
    lbLastPlayed->setObjectName(QStringLiteral("lbLastPlayed"));
    NPBar = new vc::TOnAirBar(false, AParent);
    NPBar->setObjectName(QStringLiteral("NPBar"));
    NPBar->VisMode = Ini().NowPlayingVis;
    pnNextTrack = new QWidget(AParent);
    pnNextTrack->setObjectName(QStringLiteral("pnNextTrack"));
    auto *next = new QHBoxLayout(pnNextTrack);
    next->setContentsMargins(0, 0, 0, 0);
    lNextTrack = new vc::TOnAirBar(true, pnNextTrack);
    lNextTrack->setObjectName(QStringLiteral("lNextTrack"));
    lScheduleEvent = new vc::TOnAirBar(true, pnNextTrack);
    lScheduleEvent->setObjectName(QStringLiteral("lScheduleEvent"));
    lScheduleEvent->setStyleSheet(QStringLiteral("background: #FFC0C0;"));
    lScheduleEvent->hide();
    lScheduleEventToStart = bold(label("lScheduleEventToStart", QStringLiteral("00:00.0")));
    lScheduleEventToStart->setParent(pnNextTrack);
    lScheduleEventToStart->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    lScheduleEventToStart->hide();
    next->addWidget(lNextTrack, 1);
    next->addWidget(lScheduleEvent, 1);
    next->addWidget(lScheduleEventToStart);
    bars->addWidget(lbLastPlayed);
    bars->addWidget(NPBar);
    bars->addWidget(pnNextTrack);
    ALayout->addLayout(bars);

    auto *counters = new QHBoxLayout;
    edToEnd2 = bold(label("edToEnd2", QStringLiteral("- 00:00.0")));
    EdToEnd = bold(label("EdToEnd", QStringLiteral("- 00:00.0")));
    EdToEnd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbAutoIntro = label("lbAutoIntro", QStringLiteral("lbAutoIntro"));
    lbAutoIntro->hide();
    pbIntro = new TSuProgressBar(AParent);
    pbIntro->setObjectName(QStringLiteral("pbIntro"));
    pbIntro->SetFrameSize(1);
    pbIntro->SetProgressColor(clWhite);
    pbIntro->SetProgressColorEnd(clRed);
    pbIntro->SetMax(100);
    pbIntro->hide();
    lbIntro = label("lbIntro", QStringLiteral("0"));
    lbIntro->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbIntro->hide();
    Label14 = label("Label14", QStringLiteral("1,00"));
    Label10 = label("Label10", QStringLiteral("   "));
    Label17 = label("Label17", QString());
    Label17->setToolTip(QStringLiteral("Profile name"));
    for (QWidget *w : {static_cast<QWidget *>(edToEnd2), static_cast<QWidget *>(lbAutoIntro),
                       static_cast<QWidget *>(pbIntro), static_cast<QWidget *>(lbIntro),
                       static_cast<QWidget *>(EdToEnd), static_cast<QWidget *>(Label14),
                       static_cast<QWidget *>(Label10), static_cast<QWidget *>(Label17)})
        counters->addWidget(w);
    ALayout->addLayout(counters);

    auto *below = new QHBoxLayout;
    lbTracks = label("lbTracks", QString());
    Label29 = label("Label29", QStringLiteral("Playing time left: 00:00:00"));
    below->addWidget(lbTracks);
    below->addStretch(1);
    below->addWidget(Label29);
    ALayout->addLayout(below);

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
    for (int i = 0; i < 7; ++i) {
        auto *p = new vc::TStatusPanel(i == 2, sb);
        p->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        p->SetPanelText(QLatin1String(GPanels[i].Text));
        p->setToolTip(QLatin1String(GPanels[i].Hint));
        p->setMinimumWidth(GPanels[i].Width);
        p->SetImageIndex(GPanels[i].Image);
        p->setVisible(GPanels[i].Visible);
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
                                    if (AState == Qt::WindowMinimized && prev != Qt::WindowMinimized)
                                        ApplyTaskbarButton();
                                    prev = AState;
                                });
    ScheduleEventFlash.setInterval(std::max(1, Prof().ScheduleFlashInterval));
    ScheduleEventFlash.start();
    StartTransport();
    ApplyTaskbarButton();
    UpdateStatusPanels();
    UpdateFormCaption();
    UpdateTimeLabels();
}

void TForm1::StopOnAir()
{
    maintimer.stop();
    TrackEndFlashTmr.stop();
    ScheduleEventFlash.stop();
    tmrUpdateTagInfo.stop();
    tmrPlaybackAlign.stop();
    FPlaybackEventLink = vc::ScopedConnection();
    FStatsLink = vc::ScopedConnection();
    FCustomSliderLink = vc::ScopedConnection();
    SetPrelistenMuteHandlers({}, {}, {}, {});
}

// ---- the main timer ------------------------------------------------------------------------

void TForm1::maintimerTimer()
{
    VC_ASSERT_MAIN_THREAD();
    if (FInMainTimer)
        return;
    FInMainTimer = true;
    struct TClear
    {
        bool &Flag;
        ~TClear() { Flag = false; }
    } clear{FInMainTimer};
    try {
        const int N = ++MainTimerTickCount;
        TPlaybackEngine *engine = Engine();
        if (N % 3000 == 0)
            CommonTrackList().SaveState(true);
        if (N % 100 == 0) {
            const bool ok = dmSQLite && dmSQLite->PingResult();
            lbNoDatabase->setVisible(!ok);
            // The error text only when the module is free: the window never waits for it.
            QString err;
            if (!ok && (!dmSQLite || dmSQLite->TryPingLastError(err)))
                lbNoDatabase->setToolTip(err);
        }
        if (N % 30 == 0)
            imgAccuWeather->setVisible(Ini().WeatherDataSource == 1 && Prof().MainWindowInfo == 1 &&
                                       lbNoDatabase->isHidden() && ViewShowsCounters());
        const int64_t now = TickCount ? TickCount() : GetTickCountMS();
        if (now - LastTimeLabelsUpdate >= 950)
            UpdateTimeLabels();
        if (N % 6 == 0)
            FDm.SchedulerCheckQueue();
        if (N % 200 == 0)
            FDm.SetPlaylistResumePoint(false);
        if (N % 600 == 0)
            SaveRunningTime();
        if (N % 4 == 0) {
            SchedulerFlashColor = SchedulerFlashColor == clRed ? clWindow : clRed;
            vc::TScheduleList &list = vc::ScheduleList();
            for (int i = 0; i < list.Count(); ++i)
                if (list[i]->Flashing) {
                    vc::SchedulerState().InvalidateAll();
                    break;
                }
        }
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
                Label14->setText(QString::asprintf("ReplayGain: %s%.1f dB", rg >= 0 ? "+" : "", rg));
            }
        }

        // Counters.
        lbAutoIntro->setVisible(engine && engine->AJBeforeStart() != -1 && ViewShowsCounters());
        if (lbAutoIntro->isVisible() && N % 5 == 0)
            lbAutoIntro->move(edToEnd2->geometry().right() + 6, edToEnd2->y());
        const TFont *cf = Prof().CountersFont;
        const QString suffix = vc::CounterSuffix(cf && (cf->Style & TFont::fsItalic));
        if (Playing()) {
            edToEnd2->setVisible(ViewShowsCounters());
            const int64_t P = engine ? engine->GetPlaybackPos() : 0;
            const int64_t E = engine ? engine->GetPlaybackEndPos() : 0;
            const int64_t L = engine ? engine->GetPlaybackLen() : 0;
            EdToEnd->setVisible(L > 0 && ViewShowsCounters());
            EdToEnd->setText(vc::RemainingCounterText(E - P, suffix));
            if (!vc::FinishingTrackFlashes(E, P, Prof().FlashFinishingTrackMs, Prof().FlashFinishingExcludeMs)) {
                TrackEndFlashTmr.stop();
                SetTransparent(EdToEnd, true);
            } else if (!TrackEndFlashTmr.isActive()) {
                if (Prof().BeepBeforeTrackEnd)
                    PlayBeep();
                TrackEndFlashTmr.start();
            }
            NPBar->SetPos(P);
            edToEnd2->setText(FormatTimeTenths(P) + suffix);
            if (engine) {
                const int64_t R = engine->AJRemain();
                if (R > 0)
                    lbAutoIntro->setText(QStringLiteral("AutoIntro \u2013%1").arg(FormatTimeTenths(R)));
                else if (const int64_t b = engine->AJBeforeStart(); b > 0)
                    lbAutoIntro->setText(QStringLiteral("AutoIntro starts in %1").arg(FormatTimeTenths(b)));
            }
        } else {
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

void TForm1::UpdateTimeLabels()
{
    ++TimeLabelsUpdateCount;
    LastTimeLabelsUpdate = TickCount ? TickCount() : GetTickCountMS();
    const QDateTime now = StationClock ? StationClock() : NowInTimeZone();
    const QLocale loc;
    lbTimeDisplay->setText(Prof().ForceClock24h ? now.toString(QStringLiteral("HH:mm:ss"))
                                                : loc.toString(now.time(), QLocale::LongFormat).trimmed());
    lbTodayDate->setText(loc.toString(now.date(), QStringLiteral("ddd ")) + loc.toString(now.date(), QLocale::ShortFormat));
    if (Prof().MainWindowInfo == 0) {
        lbThisHour->setText(vc::ThisHourText(now.time()));
        QFont f = lbThisHour->font();
        f.setBold(true);
        lbThisHour->setFont(f);
    } else if (Prof().MainWindowInfo == 1) {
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
        if (Ini().DTMFSource == 1)
            StatusPanels[3]->setToolTip(StripUrlCredentials(hint));
        StatusPanels[3]->setVisible(!st.isEmpty());
        StatusPanels[3]->SetPanelText(QStringLiteral("DTMF: ") + st);
    } else {
        StatusPanels[3]->hide();
    }
    // Listeners panel (2).
    StatusPanels[2]->SetPanelText(vc::ListenersPanelText(InterfaceString(39), vc::GetTotalListeners(),
                                                         InterfaceString(40), vc::GetPeakListeners()));
    if (TrayHint)
        TrayHint(StripUrlCredentials(NPBar->Title()));

    // Playing time left of the playing playlist.
    TPlaylist *pl = MainPlayback ? MainPlayback->CurrentPlaylist() : nullptr;
    if (!pl || !MainPlayback || MainPlayback->Options().Shuffle() || MainPlayback->Options().RepeatTrack() ||
        MainPlayback->Options().RepeatList()) {
        Label29->hide();
    } else {
        int64_t total = 0;
        int start = 0;
        if (TPlaylistItem *cur = pl->CurrentTrack(); cur && pl->IndexOf(cur) >= 0) {
            const int i = pl->IndexOf(cur);
            TPlaybackEngine *engine = Engine();
            total = std::max<int64_t>(0, MainPlayback->GetItemDuration(pl, i) - (engine ? engine->GetPlaybackPos() : 0));
            start = i + 1;
        }
        if (pl->Count() - start > 2000) {
            Label29->hide();
        } else {
            for (int i = start; i < pl->Count(); ++i)
                total += MainPlayback->GetItemDuration(pl, i);
            Label29->setText(InterfaceString(22) + QLatin1Char(' ') + FormatDurationMS(total, InterfaceString(51)));
            Label29->setToolTip(QStringLiteral("%1 %2").arg(InterfaceString(77),
                                                            loc.toString(now.addMSecs(total).time(), QLocale::LongFormat).trimmed()));
            // Shown only while it does not run into the track count beside it.
            Label29->setVisible(!isVisible() || Label29->geometry().left() > lbTracks->geometry().right());
        }
    }

    // Recording panel (1).
    const TArchiveRecording r0 = ArchiveState ? ArchiveState(0) : TArchiveRecording{};
    const TArchiveRecording r1 = ArchiveState ? ArchiveState(1) : TArchiveRecording{};
    if (r0.Recording || r1.Recording) {
        const int64_t t = TickCount ? TickCount() : GetTickCountMS();
        StatusPanels[1]->SetPanelText(vc::RecordingPanelText(r0.Recording, (t - r0.Started) / 1000, r1.Recording,
                                                             (t - r1.Started) / 1000, InterfaceString(72)));
        StatusPanels[1]->show();
    } else {
        StatusPanels[1]->hide();
    }

    TdmPlayer::UpdateCurrentTrackListeners();
    vc::SchedulerState().UpdateRunIn();
    if (lScheduleEventToStart->isVisibleTo(this) || !lScheduleEventToStart->isHidden()) {
        vc::TScheduleList &list = vc::ScheduleList();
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
    const QFileInfo fi(GetWeatherFileName(2));
    if (!fi.exists() ||
        fi.lastModified().msecsTo(QDateTime::currentDateTime()) > qint64(Ini().WeatherValidPeriod) * 3600 * 1000) {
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
    Profile()->WeatherUnit = (Profile()->WeatherUnit + 1) % 3;
    WeatherText.clear();
    UpdateWeatherLabel();
}

// ---- intro countdown -----------------------------------------------------------------------

void TForm1::UpdateIntroCountdown(int64_t AValue)
{
    if (AValue <= 0) {
        pbIntro->SetMax(1);
        lbIntro->hide();
        pbIntro->hide();
    }
    if (ViewShowsCounters() && Ini().ShowIntroCountdown && AValue > 500) {
        pbIntro->SetMax(AValue);
        pbIntro->GotoMax();
        lbIntro->show();
        pbIntro->show();
    }
}

void TForm1::pbIntroPosChange()
{
    if (pbIntro->Pos() >= pbIntro->Max()) {
        lbIntro->hide();
        pbIntro->hide();
        pbIntro->SetMax(1);
        FIntroCaptured = false;
    } else if (MainPlayback && MainPlayback->PlaybackState() == TPlaybackState::psPlay) {
        lbIntro->setText(QString::asprintf("%.1f", double(pbIntro->Max() - pbIntro->Pos()) / 1000.0));
    }
}

// ---- small handlers ------------------------------------------------------------------------

void TForm1::TrackEndFlashTmrTimer()
{
    TrackEndFlashTag = 1 - TrackEndFlashTag;
    SetTransparent(EdToEnd, TrackEndFlashTag != 0);
}

void TForm1::tmrPlaybackAlignTimer()
{
    tmrPlaybackAlign.stop();
    OnAlignButtons();
}

void TForm1::tmrUpdateTagInfoTimer()
{
    if (!tmrUpdateTagInfo.isActive())
        return;
    tmrUpdateTagInfo.stop();
    OnUpdateTagInfo();
}

void TForm1::SuLevelGraph21Click(QObject *AMeter)
{
    // A click acknowledges the clip.
    if (auto *m = qobject_cast<TSuLevelGraph2 *>(AMeter))
        m->SetHitTopLevel(false);
}

void TForm1::ApplyTaskbarButton()
{
    if (Prof().Taskbar_btn)
        return;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QString err;
        if (!vc::SetSkipTaskbar(uint32_t(winId()), true, err))
            vc::WriteMainLog(QStringLiteral("An error occured while deleting a taskbar tab: ") + err, vc::rtError);
        return;
    }
    // Wayland and the others have no skip-taskbar state: one line, no box.
    vc::WriteMainLog(QStringLiteral("The taskbar button cannot be hidden on this desktop (%1)")
                         .arg(QGuiApplication::platformName()),
                     vc::rtSystem);
}

void TForm1::PlayBeep() { OnBeep(); }
void TForm1::ShowBroadStatsWindow() { OnShowBroadStats(); }
void TForm1::Streamarchive1Click() { OnStreamArchive(); }
