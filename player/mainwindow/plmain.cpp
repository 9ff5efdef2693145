/*
 * Builds and runs the player's main window, from its controls and hidden message endpoint through
 * the profile load to the ordered shutdown. Construction lays out the controls; the first show
 * starts playout, loads the profile and queues the last start-up step on the event loop. The
 * profile is the state most methods share: LoadProfile copies it into the controls and posts a
 * message that runs OnUpdateUI as the load's second phase, while SaveProfile gathers the values
 * back. Messages from other programs and from the window itself meet in WndProc, and commands
 * finish in AfterExecCmd. Shutdown has to stop the services before the destructor releases the
 * parts.
 */
#include "player/mainwindow/plmain.h"

#include "controls/formbase.h"
#include "controls/sulevelgraph.h"
#include "controls/sutrack.h"
#include "controls/valuebars.h"
#include "core/boundedread.h"
#include "core/broadcastsettings.h"
#include "core/crashreport.h"
#include "core/datafolder.h"
#include "core/entrykinds.h"
#include "core/eventshandover.h"
#include "core/trackfilehandover.h"
#include "core/tracklisthandover.h"
#include "core/watchdogping.h"
#include "core/interfacestrings.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/startuplog.h"
#include "core/suthreadutils.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/uihelpers.h"
#include "core/unattended.h"
#include "data/tags_dbaccess.h"
#include "data/tags_manager.h"
#include "platform/winapi/oserror.h"
#include "platform/winapi/process.h"
#include "playback/commands.h"
#include "audio/audio_main.h"
#include "audio/vc_dspmanager.h"
#include "player/panels/fr_dspmanager.h"
#include "player/panels/frm_micdsp.h"
#include "audio/vc_plugins.h"
#include "audio/relay_relay.h"
#include "playback/playback.h"
#include "playback/playbackqueue.h"
#include "playback/playlistfile.h"
#include "playback/playlistitem.h"
#include "playback/reporting.h"
#include "player/playout/vc_nowplaying.h"
#include "player/reports/vc_makelibrary.h"
#include "playback/scheduling.h"
#include "player/remote/vc_remotehost.h"
#include "player/playout/playlisttabs.h"
#include "player/playout/vc_playbackcontrol.h"
#include "playback/playlist.h"
#include "player/mainwindow/vc_init.h"
#include "player/mainwindow/player_hooks.h"
#include "player/mainwindow/frm_checkupdate.h"
#include "player/mainwindow/frm_debug.h"
#include "player/mainwindow/frm_notes.h"
#include "player/scheduler/vc_schedulelist.h"
#include "player/mainwindow/vc_appearance.h"
#include "player/playout/vc_settingsdefaults.h"
#include "player/mainwindow/vc_language.h"
#include "player/mainwindow/vc_browsepanels.h"
#include "player/mainwindow/vc_searchpanels.h"
#include "player/panels/fr_fileinfo.h"
#include "ui/vc_styles.h"
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/panels/fr_playlist.h"
#include "player/panels/fr_search.h"
#include "player/panels/frm_prelisten.h"
#include "player/panels/npbar.h"
#include "player/panels/overlay_manager.h"
#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/vc_fatalrestart.h"
#include "player/playout/vc_resume.h"
#include "player/playout/vc_microphone.h"
#include "player/reports/vc_streamarchive.h"
#include "player/reports/ui/fr_log.h"
#include "player/playout/vc_tracklist.h"
#include "player/playout/vc_uac.h"
#include "player/playout/vc_vismeter.h"
#include "player/playout/vc_wndproc.h"
#include "player/playout/ui/dm_player_tray.h"
#include "player/scheduler/vc_commandservices.h"
#include "player/scheduler/vc_dtmfsource.h"
#include "player/scheduler/vc_durationthread.h"
#include "player/mainwindow/player_composition.h"
#include "player/scheduler/vc_scheduler.h"
#include "player/scheduler/vc_schedulerwiring.h"
#include "player/scheduler/vc_sweepers.h"
#include "player/station/vc_station.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QLayout>
#include <QListWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>
#include <QStyle>
#include <QSettings>
#include "controls/supagecontrol.h"
#include "player/mainwindow/vc_playlistzone.h"
#include "player/mainwindow/vc_tabstates.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/mainwindow/vc_additionalzone.h"
#include "player/mainwindow/vc_layout.h"
#include "player/mainwindow/vc_profileload.h"
#include "player/mainwindow/vc_rights.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include "controls/suvirtualtree.h"
#include "ui/interfacestrings_widgets.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>
#include <tuple>

// Set at the start of the constructor and cleared by the destructor only while it still points at
// that window, so a second window that took the pointer over keeps it. The free MarkProfileChanged
// tests it for null before use.
TForm1 *Form1 = nullptr;

namespace {

// Only what companions send crosses between programs; the rest stays inside the player.
constexpr UINT CrossingMessages[] = {vc::kTrackListInsert, vc::kTrackListReady, WM_APP + 0x6D, vc::kTrackFileRequest,
                                     vc::kTrackFileNone, vc::kPlaylistWindowRequest, WM_APP + 0xE7, vc::kWatchdogPing};

// Both kinds of slash count as a folder, so "Shows/a.prf" and "Shows\a.prf" are treated as paths
// while "a.prf" is a bare name. The resolvers below and the "load" command use this to choose
// between an access check and the data folder.
bool HasFolder(const QString &AName)
{
    return AName.contains(u'/') || AName.contains(u'\\');
}


// The playlist item index a frame row shows; -1 when none.
int IndexOfRow(IPlaylistFrame &AFrame, int ARow)
{
    // A missing playlist, a negative row and a row that shows no item of its own lead to the same
    // -1, so callers have one value to test before they use the result as an index.
    const TPlaylist *pl = AFrame.Playlist();
    if (!pl || ARow < 0)
        return -1;
    if (AFrame.FindNodeByIndex(ARow) == ARow)
        return ARow; // a flat list: rows are indices
    // FindNodeByIndex goes from item to row, so the way back is a search. If item 3 stands on row
    // 5 and item 5 on row 8, asking for row 5 fails the test above (item 5 gives 8) and the loop
    // returns 3. The cost grows with the list, which is why the flat case is tried first.
    for (int i = 0; i < pl->Count(); ++i)
        if (AFrame.FindNodeByIndex(i) == ARow)
            return i;
    return -1;
}

} // namespace

namespace vc {

// Turns the profile's close-button setting, the reason for the close and the ask-on-exit option
// into one decision, and may show a message box while doing so. The order of the tests is part of
// the rule, because the first one that matches wins.
TCloseAction DecideClose(bool AHasProfile, int ACloseBtn, int ACloseReason, bool AAskOnExit)
{
    // Without a profile there is nothing to ask about or to stay open for, so the close goes
    // through without a question, whatever the other arguments say.
    if (!AHasProfile)
        return TCloseAction::Close;
    // Minimising comes before the question. With close button 0 and reason 0 the window minimises
    // even when the exit question is switched on, and no box appears.
    if (ACloseBtn == 0 && ACloseReason == 0)
        return TCloseAction::Minimise;
    // Reasons 0 and 2 are the ones that ask. With close button 1, reason 1 and the question
    // enabled, the code falls through to Close without a box; with reason 2 it asks, and any
    // answer but Yes refuses the close.
    if ((ACloseReason == 0 || ACloseReason == 2) && AAskOnExit) {
        if (MyMessageBox(InterfaceString(31), QStringLiteral("Close Vellacast"),
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
            return TCloseAction::Refuse;
    }
    return TCloseAction::Close;
}

// Reads text out of a received record. AOffset counts bytes while AMaxChars counts 16-bit units;
// the text ends at the first zero unit, at the limit or at the end of the record, whichever comes
// first, so a record without a terminator is read no further than its size.
QString RecordText(const COPYDATASTRUCT &ARecord, size_t AOffset, size_t AMaxChars)
{
    if (!ARecord.lpData || AOffset >= ARecord.cbData)
        return {};
    // The test above guarantees that the offset is smaller than the size, so this unsigned
    // subtraction cannot wrap. A record of 11 bytes read from offset 4 has 7 bytes left, which
    // gives 3 units; the odd last byte is ignored.
    const size_t avail = std::min<size_t>((ARecord.cbData - AOffset) / 2, AMaxChars);
    const auto *p = static_cast<const unsigned char *>(ARecord.lpData) + AOffset;
    QString s;
    for (size_t i = 0; i < avail; ++i) {
        char16_t c;
        std::memcpy(&c, p + 2 * i, 2); // the record's bytes need not be aligned
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

// Decodes the record and accepts it only when its command is a library update. AEvent is already
// overwritten when the command turns out to be another one, so a caller may use it only after a
// true result.
bool ReadLibraryUpdateEvent(const COPYDATASTRUCT &ARecord, TLibraryUpdateEvent &AEvent)
{
    const auto e = DecodeLibraryUpdateEvent(ARecord.lpData, qsizetype(ARecord.cbData));
    if (!e)
        return false;
    AEvent = *e;
    // The blank belongs to the prefix: "MakeLibrary x" passes in any letter case, while a bare
    // "makelibrary" without a blank after it is refused.
    return AEvent.Command.startsWith(QLatin1String("makelibrary "), Qt::CaseInsensitive);
}

// Turns the name given in a profile command into a full path. An empty result means that the name
// is refused, and callers have to test for it before loading. The flag says whether the caller
// accepts a path; without it, the name must be a bare one in the profile folder.
QString ResolveProfileCommandPath(const QString &AName, bool AIsPath)
{
    if (AName.isEmpty())
        return {};
    // A path is used exactly as given once the access check allows it; no ".prf" is added and the
    // profile folder plays no part.
    if (AIsPath)
        return IsFileAccessAllowed(AName, true) ? AName : QString();
    // A bare name must not leave the profile folder. The test looks for two dots anywhere, so a
    // name such as "a..b" is refused as well.
    if (HasFolder(AName) || AName.contains(QLatin1String("..")))
        return {};
    QString n = AName;
    // The extension is judged by the last suffix alone: "Morning" becomes "Morning.prf", "Show.v2"
    // becomes "Show.v2.prf", and "Night.PRF" stays as it is because the comparison is made in
    // lower case.
    if (QFileInfo(n).suffix().toLower() != QLatin1String("prf"))
        n += QStringLiteral(".prf");
    return UsrDir() + QStringLiteral("Profile/") + n;
}

// Unlike the profile variant, this one decides by itself whether the name is a path, adds no
// extension and does not look whether the file exists. LoadScheduleCommandFile makes that last
// test, so that it can give its own message for it.
QString ResolveScheduleCommandPath(const QString &AName)
{
    if (AName.isEmpty())
        return {};
    if (HasFolder(AName))
        return IsFileAccessAllowed(AName, true) ? AName : QString();
    if (AName.contains(QLatin1String("..")))
        return {};
    return UsrDir() + QStringLiteral("Presets/Schedule/") + AName;
}

// A single slot shared by reference. OnCopyData fills it with the command another program handed
// over just before it opens the new event; a second command replaces the first, as nothing queues
// them.
QString &PendingEventCommand()
{
    static QString GCommand;
    return GCommand;
}

} // namespace vc

TForm1::TForm1(vc::TStation &AStation, QWidget *AParent)
    : QMainWindow(AParent), FStation(AStation), FDm(AStation.DataModule())
{
    // The global is set before FormCreate so that code running while the controls are built
    // already finds the window through it.
    Form1 = this;
    FormCreate();
    // The recording panel reads both recorders.
    ArchiveState = [](int AIndex) {
        // Index 0 is the stream recorder and any other index the push recorder. A recorder that is
        // missing or idle gives a default TArchiveRecording. This hook captures nothing of the
        // window, unlike the flash colour hook below, which captures it and is therefore cleared
        // in the destructor.
        const TStreamArchive *a = AIndex == 0 ? StreamArchive : PushArchive;
        TArchiveRecording r;
        if (a && a->GetArchiveState()) {
            r.Recording = true;
            r.Started = a->GetRecordingStarted();
        }
        return r;
    };
    // Flashing events blink in the window's alternating flash colour.
    vc::SchedulerFrameHost().FlashColor = [this] { return vc::TColorToQColor(SchedulerFlashColor); };
}

// Takes the window apart in the reverse sense of its dependencies: signals and callbacks that
// capture the window are cut first, then the parts go, and the profile they read from goes last.
TForm1::~TForm1()
{
    // The application's signals (focus changes while the widgets close) no longer reach a
    // window whose members are going, nor its parts that call back into it.
    disconnect(qApp, nullptr, this, nullptr);
    // Disconnecting the window alone is not enough, because child objects may have connected
    // themselves to the application; each child found here is cut off as a receiver too.
    for (QObject *part : findChildren<QObject *>())
        disconnect(qApp, nullptr, part, nullptr);
    // Without the program's shutdown (a window made for a test): no output outlives it.
    FStation.DropBroadcaster();
    // The meter update is stopped before the flag says that no window is attached, the opposite of
    // FormShow, which sets the flag and then starts the update.
    vc::StopVisUpdate();
    vc::VisValues().WindowAttached = false;
    // The chains outlive the window; their frames do not.
    if (DSPManagerFr)
        DSPManagerFr->SetDSPManager(nullptr);
    FreeMicDSPWindow();
    // The scheduler panel leaves the scheduler state before the window's parts go.
    vc::SchedulerState().CbUpdateStatus = nullptr;
    vc::SchedulerFrameHost().FlashColor = nullptr;
    delete MainSchedulerFr.data();
    // The zone lets go of the playback control before its strip and pages go.
    FZoneFrm.reset();
    // The playlist zone holds references to the tab strip and the page control, which are child
    // widgets of the window and are destroyed later by the base class. Releasing the zone here
    // means that it is gone before them.
    FLayout.reset();
    FPlaylistZone.reset();
    FRetired.reset();
    // The playback always holds a playlist: it may not keep one that goes with the window.
    if (MainPlayback && FOwnPlaylist && MainPlayback->CurrentPlaylist() == FOwnPlaylist.get())
        MainPlayback->SetCurrentPlaylist(&vc::IdlePlaylist());
    if (FWnd)
        DeallocateHWnd(FWnd);
    // The hint callback captures this window and uses FTray, so it is cleared before the tray
    // object is released; a title change arriving in between would otherwise use a destroyed
    // object.
    TrayHint = nullptr;
    FTray.reset();
    // The profile goes with the window; the global is cleared first.
    if (FProfile && Profile() == FProfile.get()) {
        // LoadProfile gave the playback plain pointers to the profile and to its file types. Both
        // are taken back before the profile object is destroyed below, and the global is cleared
        // for the same reason.
        if (MainPlayback) {
            MainPlayback->SetProfileSettings(nullptr);
            MainPlayback->SetFileTypes(nullptr);
        }
        SetProfile(nullptr);
    }
    FProfile.reset();
    if (Form1 == this)
        Form1 = nullptr;
}

// Builds everything that exists before the window is shown. The order carries meaning: the style
// comes before the controls, the layout before the code that looks up its menus, and the message
// endpoint after the handlers it will reach. Services and the profile itself wait for FormShow.
void TForm1::FormCreate()
{
    VC_ASSERT_MAIN_THREAD();
    vc::ResumeFreezeCheck();
    WriteStartupLog(QStringLiteral("Init 1"));
    WriteStartupLog(QStringLiteral("Init 1 style"));
    // The profile's file name has to be known first, because LoadWindowStyle reads the style and
    // the window position from that file before the profile is loaded for real.
    LoadLastProfileName();
    LoadWindowStyle();
    WriteStartupLog(QStringLiteral("Init 1 start"));
    setWindowTitle(QStringLiteral("Vellacast"));
    resize(1024, 700);
    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    tbVol = new TSuTrack(central);
    tbVol->setAccessibleName(QStringLiteral("Volume"));
    lay->addWidget(tbVol);
    auto *buttons = new QHBoxLayout;
    // Makes a checkable button, adds it to the row and returns it. The object names follow further
    // down, since language files find the components by them.
    auto button = [&](const QString &AText) {
        auto *b = new QToolButton(central);
        b->setText(AText);
        b->setCheckable(true);
        buttons->addWidget(b);
        return b;
    };
    btRepeat = button(QStringLiteral("Repeat"));
    btBreak = button(QStringLiteral("Break"));
    btShuffle = button(QStringLiteral("Shuffle"));
    btRepeatList = button(QStringLiteral("Repeat list"));
    tbBroadcastOn = button(QStringLiteral("Broadcast"));
    // Language files name components by object name.
    setObjectName(QStringLiteral("Form1"));
    btRepeat->setObjectName(QStringLiteral("btRepeat"));
    btBreak->setObjectName(QStringLiteral("btBreak"));
    btShuffle->setObjectName(QStringLiteral("btShuffle"));
    btRepeatList->setObjectName(QStringLiteral("btRepeatList"));
    tbBroadcastOn->setObjectName(QStringLiteral("tbBroadcastOn"));
    QMenu *profileMenu = menuBar()->addMenu(QStringLiteral("Profile"));
    QAction *n33 = profileMenu->addAction(QStringLiteral("Save profile"));
    n33->setObjectName(QStringLiteral("N33"));
    connect(n33, &QAction::triggered, this, [this] { N33Click(); });
    mLoadProfile = profileMenu->addMenu(QStringLiteral("Load profile"));
    mLoadProfile->setObjectName(QStringLiteral("mLoadProfile"));
    Deleteprofile1 = profileMenu->addMenu(QStringLiteral("Delete profile"));
    Deleteprofile1->setObjectName(QStringLiteral("Deleteprofile1"));
    // The saver gets two callbacks: whether automatic saving is on, looked up anew at each call
    // because the profile may be missing, and how to save. The last argument, true, makes
    // SaveProfile take its automatic path, which leaves the profile menu alone and does not write
    // over an events file that failed to load.
    FProfileSaver = std::make_unique<vc::TProfileAutoSaver>(
        [] { TProfileStd *p = Profile(); return p && p->AutoSavePrf; },
        [this] { SaveProfile(ProfileFileName(), TScheduleSaveOption::soDoNotChangeCurrentFile, true); });
    mLangList = menuBar()->addMenu(QStringLiteral("Language"));
    User2 = menuBar()->addAction(QStringLiteral("User"));
    User2->setObjectName(QStringLiteral("User2"));
    mLangList->setObjectName(QStringLiteral("mLangList"));
    UpdateChecker = new vc::TUpdateChecker(menuBar(), [] { return UAC::HasPerm(ucClose, true); }, this);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this), &QShortcut::activated, this, [this] {
        ToggleDebugWindow(MainPlayback, this);
        activateWindow();
    });
    lay->addLayout(buttons);
    // CreateViewItems further down looks up the menus "View1" and "miAccessibility" that this call
    // creates, and returns without adding anything when "View1" is missing. The layout therefore
    // has to be created first.
    CreateLayout(central, lay);
    // Keeps the plain title as the base of the caption, so it must follow setWindowTitle above and
    // precede any caption update.
    FFormCaptionData.Base = windowTitle();
    CreateOnAirControls(central, lay);
    CreateViewItems();
    CreatePlaylistCommands();
    pnLoading = new QLabel(QStringLiteral("Loading..."), central);
    lay->addWidget(pnLoading);
    setCentralWidget(central);
    // Stays false until FormShow has started the broadcast outputs, so code that tests it can tell
    // a window under construction from a running one.
    Initialized = false;
    MaximizedCPHeight = -1;
    NormalCPHeight = -1;
    if (TSystemIni *sys = SystemIni()) {
        // The stored priority is capped at 2 and a negative one leaves the process as it is: 5 is
        // applied as 2, 1 as 1, and -1 is not applied.
        const int prio = std::min(sys->GetPriority(), 2);
        if (prio >= 0)
            vc::ApplyProcessPriority(prio);
    }
    WriteStartupLog(QStringLiteral("Init 1 UAC"));
    UAC::ReadUsers();
    UAC::OnUserChanged.connect(this, [this] { UpdateVisibleControlsUAC(); });
    TdmPlayerTray::SetClosePermission([] { return UAC::HasPerm(ucClose, true); });
    WriteStartupLog(QStringLiteral("Init 1 finish"));
    // The profile's global hot keys arrive at the hidden message window; each load of a
    // profile registers its keys there.
    if (VcWndProc)
        VcWndProc->GlobalHotKeyCallback.connect(this, [this](int ASlot) { GlobalHotKeyAction(ASlot); });

    // Windows filters messages that come from a program with lower rights. Each message a
    // companion sends has to be let through by its number; those missing from the table are still
    // received when the player posts them to itself.
    for (UINT m : CrossingMessages)
        AllowMessageBetweenPrograms(m);
    // The hidden endpoint passes its messages to the member WndProc. The callback captures this
    // window, which is why the destructor releases the endpoint explicitly.
    FWnd = AllocateHWnd([this](HWND, UINT m, WPARAM w, LPARAM l) { return WndProc(m, w, l); },
                        QStringLiteral("TForm1"), QStringLiteral("Vellacast"));
    if (!FWnd)
        vc::WriteMainLog(QStringLiteral("Unable to open the message endpoint: ") + LastIPCError(), vc::rtError);

    // The Additional Zone window is made hidden, after the main window.
    FZoneFrm = std::make_unique<TZoneFrm>(*this, this);
    FZoneFrm->OnClosed = [this] {
        if (DZone)
            DZone->setChecked(false);
        UpdateAdditionalWZState();
    };

    // Ten minutes in milliseconds. The timer is only prepared here; StartWatchdog starts it, and
    // only when the guard is enabled in the system settings.
    WatchdogTimer.setInterval(600000);
    connect(&WatchdogTimer, &QTimer::timeout, this, [this] { WatchdogTimerTimer(); });
    tmrSliders.setInterval(50);
}

// Qt sends a show event again whenever the window is hidden and shown. FShown makes the start-up
// in FormShow run at the first one only.
void TForm1::showEvent(QShowEvent *AEvent)
{
    QMainWindow::showEvent(AEvent);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// The second start-up phase, run once at the first show. Playout, plugins and the DSP chain are
// started before the profile is loaded; the command line and the broadcast outputs follow the
// profile. The remaining work is queued so that it runs after the show event has returned.
void TForm1::FormShow()
{
    VC_ASSERT_MAIN_THREAD();
    WriteStartupLog(QStringLiteral("Init 2 helper wnd"));
    SetPlayerForm(this);
    WriteStartupLog(QStringLiteral("Init Player"));
    FStation.StartPlayout();
    WriteStartupLog(QStringLiteral("Init 2 TI"));
    WriteStartupLog(QStringLiteral("Init 2 Scheduler"));
    CreateMainSchedulerPanel();
    WriteStartupLog(QStringLiteral("Init 2 start"));
    if (Microphone)
        Microphone->SetStateCallback(&ArchiveMicStateChanged);
    // The tray icon (none shows where the desktop has no tray); its hint follows the
    // now-playing title from here on.
    FTray = std::make_unique<TdmPlayerTray>(FDm);
    FTray->SetTrayIcon();
    // Set only after FTray exists, because the callback uses it without a test. The destructor
    // clears it before releasing the tray.
    TrayHint = [this](const QString &ATitle) { FTray->UpdateTrayHint(ATitle); };
    LoadRunStatistics();
    if (TSystemIni *sys = SystemIni())
        sys->FirstRun = false;
    WriteStartupLog(QStringLiteral("Init 2 playback"));
    WriteStartupLog(QStringLiteral("Init 2 plugins"));
    FStation.StartPlugins(
        [](QObject *AForm) {
            if (auto *w = qobject_cast<QWidget *>(AForm))
                ApplyFormSettings(w);
        },
        InterfaceString(31));
    WriteStartupLog(QStringLiteral("Init 2 mic dsp"));
    // Without an audio engine the microphone window gets 0 in place of the mixer, so it is created
    // either way.
    CreateMicDSPWindow(PlayerIni(), Audio ? Audio->MicMixer() : 0);
    WriteStartupLog(QStringLiteral("Init 2 dsp manager"));
    TDSPManager *mainChain = FStation.StartMainDSPChain();
    // The frame is created once and needs the panel made by CreateLayout. The chain is handed over
    // separately below, which also covers a frame that already exists.
    if (!DSPManagerFr && FLayout && FLayout->pnDSP) {
        DSPManagerFr = new TDSPManagerFr(FLayout->pnDSP);
        DSPManagerFr->setObjectName(QStringLiteral("MainDSPManagerFrame"));
        FLayout->pnDSP->layout()->addWidget(DSPManagerFr);
        DSPManagerFr->UACCallback = [](QObject *) { return UAC::DSPPermissionCallback(); };
        const TSystemIni *sys = SystemIni();
        // The text interface for plug-ins needs both settings: screen-reader mode and its own
        // option. Missing system settings count as off.
        DSPManagerFr->FVSTUseTextUI = sys && sys->ScreenReaderMode && sys->ScreenReaderVSTTextUI;
    }
    if (DSPManagerFr)
        DSPManagerFr->SetDSPManager(mainChain);

    WriteStartupLog(QStringLiteral("Loading profile"));
    const QString def = UsrDir() + QStringLiteral("Profile/Default.prf");
    QString prf = ProfileFileName();
    // An empty name or a missing file falls back to Default.prf. The failure is logged only when a
    // different profile was really named and this is not the first run, so a fresh installation
    // starts without an error. If Default.prf is missing too, LoadProfile still runs and works
    // from a new profile's values.
    if (prf.isEmpty() || !QFile::exists(prf)) {
        if (!prf.isEmpty() && prf != def && !vc::IsFirstRun())
            vc::WriteMainLog(QStringLiteral("Unable to open profile: ") + prf, vc::rtError);
        prf = def;
    }
    LoadProfile(prf);
    WriteStartupLog(QStringLiteral("Done loading profile"));
    // Connected after the profile load, so that the notes follow the tracks started from here on.
    // The current track is tested because the playback can have none when the signal arrives.
    if (MainPlayback)
        MainPlayback->OnAfterPlay.connect(this, [](TPlayback *APb, bool) {
            if (APb->CurrentTrack())
                NotesWindow()->SetTxFile(TNotesFrm::GetCommentFileName(APb->CurrentTrack()->FN));
        });
    // With the meter thread disabled nothing would refresh the meters, so they are reset once
    // instead of being attached.
    if (TSystemIni *sys = SystemIni(); sys && !sys->DisableVisThread) {
        vc::VisValues().WindowAttached = true;
        vc::StartVisUpdate();
    } else {
        ResetLevelMeters();
    }
    RebuildProfileMenu();
    // Starting minimised needs both the stored option and an argument beginning with "--delay="; a
    // start without that argument shows the window normally even when the option is set. The first
    // argument is skipped because it is the program's own name.
    if (TPlayerIni *pl = PlayerIni(); pl && pl->StartMinimized) {
        const QStringList args = QCoreApplication::arguments();
        if (std::any_of(args.begin() + 1, args.end(), [](const QString &a) { return a.startsWith(QLatin1String("--delay=")); }))
            MinimizeApplication();
    }
    WriteStartupLog(QStringLiteral("Translate"));
    // Translation finds components by their object names, so it runs once the menus and the frames
    // created above exist.
    TranslateWindow();
    BuildLanguageMenu();
    WriteStartupLog(QStringLiteral("Broadcast reader"));
    FStation.StartBroadcaster();
    FStation.StartRemoteServer();
    vc::WriteMainLog(QStringLiteral("Started"), vc::rtSystem);
    const QStringList args = QCoreApplication::arguments();
    // QStringList::value returns an empty string for a missing argument, so a start without a verb
    // matches none of the cases and does nothing.
    RunCommandLineVerb(args.value(1), args.value(2));
    FStation.StartBroadcastOutputs();
    Initialized = true;
    StartOnAir();
    WriteStartupLog(QStringLiteral("Init 2 finish"));
    // The flag lets a queued call be cancelled. If the window is shut down before the event loop
    // reaches the lambda, Shutdown clears the flag and FinishInit does not run on stopped
    // services.
    FFinishInitQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        if (FFinishInitQueued) {
            FFinishInitQueued = false;
            FinishInit();
        }
    }, Qt::QueuedConnection);
}

// Creates the scheduler panel once; a second call, or one without a layout, returns at once. It
// runs before the profile is loaded, because LoadProfile applies the panel's options only when the
// panel exists.
void TForm1::CreateMainSchedulerPanel()
{
    VC_ASSERT_MAIN_THREAD();
    if (!FLayout || MainSchedulerFr)
        return;
    // Like every scheduler list it registers with the scheduler state (the rights, the
    // on/off and Manual boxes) and reaches the flash colour and the overview through the
    // frames' host.
    MainSchedulerFr = new vc::TSchedulerFr(FLayout->TabSheet4);
    MainSchedulerFr->setObjectName(QLatin1String(vc::MainSchedulerFrameName));
    FLayout->TabSheet4->layout()->setContentsMargins(3, 3, 3, 3);
    FLayout->TabSheet4->layout()->addWidget(MainSchedulerFr);
    // The frame gets its name and its place in the layout before Init runs. The status callback
    // that follows captures this window and is cleared in the destructor.
    MainSchedulerFr->Init();
    vc::SchedulerState().CbUpdateStatus = [this] { UpdateStatusPanels(); };
}


// The last start-up phase, run from the event loop after the window is shown. It may open message
// boxes, restores what was playing and broadcasting, and runs the user's startup commands last,
// when the services they address have been started.
void TForm1::FinishInit()
{
    VC_ASSERT_MAIN_THREAD();
    WriteStartupLog(QStringLiteral("Check sound devices"));
    CheckMainSoundDevice();
    WriteStartupLog(QStringLiteral("Init fullscreen"));
    if (TProfileStd *p = Profile(); p && p->FormFullScreen)
        showFullScreen();
    // From here on ZoneStartupDone answers true, and later profile loads pass this to the rebuild
    // of the work zones.
    FinishInitDone = true;
    WriteStartupLog(QStringLiteral("Watchdog"));
    StartWatchdog();
    ShowWatchdogReport();
    FStation.StartStatsReader();
    WriteStartupLog(QStringLiteral("Autorun"));
    // The same callback is given to the watchdog link in StartWatchdog. Whichever asks first
    // resumes the playback; ResumeAfterRestart ignores the other.
    FStation.RunAutoexec([this] { ResumeAfterRestart(); });
    WriteStartupLog(QStringLiteral("Encoders"));
    if (TPlayerIni *pl = PlayerIni()) {
        // The stored broadcast state is dropped first unless it is to survive a restart, so the
        // test below sees the final value: without the option the player comes up with
        // broadcasting off, whatever was stored.
        if (!pl->KeepBroadcastStateOnRestart)
            pl->bEnableBroadcast = false;
        if (pl->bEnableBroadcast) {
            if (vc::ICmdBroadcast *b = vc::CommandBroadcast()) {
                // The lock is held while the configured outputs are walked and started, so that
                // the list does not change under the loop.
                TBroadcastLock lock;
                for (int i = 0; i < pl->BOutputs->Count(); ++i)
                    b->StartBroadcastOutput(i);
            }
            tbBroadcastOn->setChecked(true);
        }
    }
    FDm.SetEncoderTitleUpdateTimer();
    // A server connection lost while the player runs is told in the main log as well.
    vc::tagdb::SetConnectionNotice([](bool ALost) {
        // The notice can be raised away from the main thread, so the report is queued to the
        // application object. The lambdas capture only the flag and nothing of the window, which
        // lets them outlive it.
        QMetaObject::invokeMethod(
            qApp,
            [ALost] {
                if (ALost)
                    vc::WriteReport(QStringLiteral("Database error: the connection to the track database was lost; "
                                                   "reconnecting. See log for details (double click to open log)."),
                                    vc::TReportType::rtError, QStringLiteral("DB_LOG"), nullptr, -1);
                else
                    vc::WriteReport(QStringLiteral("The track database is connected again."),
                                    vc::TReportType::rtSystem, QStringLiteral("DB_LOG"), nullptr, -1);
            },
            Qt::QueuedConnection);
    });
    // Checked this late so that the hooks set by the start-up steps above are counted as set, and
    // before the startup log is closed, as the result is written there.
    WriteStartupLog(vc::UnsetHooksLine(vc::UnsetHookNames(vc::PlayerHooks())));
    WriteStartupLog(QStringLiteral("All done"));
    CloseStartupLog();
    // The start no one watched is over: from here boxes wait for their answer again.
    vc::SetUnattendedStart(false);
    const QString dbErr = GetLastDatabaseError();
    // "DB_LOG" makes a double click on the entry open the database log.
    if (!dbErr.isEmpty())
        vc::WriteReport(QStringLiteral("Database error: ") + dbErr +
                            QStringLiteral(". See log for details (double click to open log)."),
                        vc::TReportType::rtError, QStringLiteral("DB_LOG"), nullptr, -1);
    tbVol->LoadImages();
    if (TPlayerIni *pl = PlayerIni(); pl && pl->AutostartCommandsEnabled) {
        vc::WriteMainLog(QStringLiteral("Processing startup commands"), vc::rtSystem);
        // The loop walks a copy, so a command that changes the settings does not disturb the list
        // being processed.
        const QStringList cmds = pl->AutostartCommands;
        for (const QString &line : cmds) {
            vc::WriteMainLog(QStringLiteral("Command: %1").arg(line), vc::rtSystem);
            const TScheduleCmdRes res = FDm.ExecCmd(line, -1);
            // Code 0 stands for a command that was not recognised and is reported with a fixed
            // text; with any other code, only a message left by the command is reported. An error
            // does not stop the commands after it.
            if (res.Code == 0)
                ReportPlaybackError(QStringLiteral("Invalid command"));
            else if (!res.ErrMsg.isEmpty())
                ReportPlaybackError(res.ErrMsg);
        }
    }
    // Locked at once: the login dialog comes with the message, the refusal of every right
    // does not wait for it.
    if (TSystemIni *sys = SystemIni(); sys && sys->RequireLogin) {
        UAC::Lock();
        PostMessage(FWnd, WM_APP + 0xCC, 0, 0);
    }
}

// Offers a way out when the main output did not open. An InitResult of 0 counts as opened, and no
// outputs at all means that there is nothing to check.
void TForm1::CheckMainSoundDevice()
{
    if (!Audio)
        return;
    const TSplitterArray outs = Audio->Outputs();
    if (outs.empty() || outs[0].InitResult == 0)
        return;
    // Yes puts output 0 back to the default WASAPI device and opens it again, reporting whatever
    // still fails; No opens the settings window instead; Cancel leaves the device as it is. The
    // box is modal, so the rest of FinishInit waits for the answer.
    switch (MyMessageBox(InterfaceString(45), QStringLiteral("Audio Device Error"),
                         MB_YESNOCANCEL | MB_ICONWARNING)) {
    case IDYES:
        vc::WriteMainLog(QStringLiteral("Main sound card reset to default"), vc::rtSystem);
        if (TSystemIni *sys = SystemIni()) {
            sys->PadDevices();
            TOutputDevice *d = sys->OutputDevice->Items(0);
            d->Method = vc::DeviceMethodWasapi;
            d->SetIsDefault();
        }
        Audio->InitMainOutputs(0);
        ReportDeviceInitErrors(0);
        break;
    case IDNO:
        OpenSettingsWindow(2, -1);
        break;
    default:
        break;
    }
}

// The periodic save depends on the guard being enabled, but the link to the guard is started in
// either case and gets the means to resume the last playback.
void TForm1::StartWatchdog()
{
    // The window saves its profile and the settings every ten minutes while the guard is on.
    if (TSystemIni *sys = SystemIni(); sys && sys->IsWatchdog)
        WatchdogTimer.start();
    FStation.StartWatchdogLink([this] { ResumeAfterRestart(); });
}

// Shows the text the guard left in a file, if there is one. A missing file, or one that cannot be
// read within the limit of 65536 bytes, ends the method before the file is removed.
void TForm1::ShowWatchdogReport()
{
    const QString file = UsrDir() + QLatin1String(GuardReportFileName);
    QByteArray bytes;
    if (!QFileInfo::exists(file) || !vc::ReadRegularFileOk(file, 65536, bytes))
        return;
    const QString text = QString::fromUtf8(bytes).trimmed();
    // Shown once: the next start has nothing to tell unless the guard writes it again.
    if (!QFile::remove(file))
        vc::WriteMainLog(QStringLiteral("Unable to remove %1").arg(file), vc::rtError);
    // The file is already removed at this point, so a report holding nothing but white space
    // disappears without a box or a log entry.
    if (text.isEmpty())
        return;
    // The log gets the text on a single line, with line breaks and repeated blanks reduced to one
    // blank each; the box below shows it with its own lines.
    vc::WriteRestartLog(QStringLiteral("Watchdog: ") + text.simplified(), vc::rtError);
    // Not modal: the start-up goes on, and the station plays, while the box waits.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vellacast Watchdog"), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// Runs at each tick of the ten-minute timer, so that a player that dies loses little. Profile,
// system settings and player settings are saved one after another, and missing settings are
// skipped.
void TForm1::WatchdogTimerTimer()
{
    SaveProfile(ProfileFileName());
    if (TSystemIni *sys = SystemIni())
        sys->Save();
    if (TPlayerIni *pl = PlayerIni()) {
        // The player settings contain the broadcast outputs, so they are written under the
        // broadcast lock to keep the outputs still while they are saved.
        TBroadcastLock lock;
        pl->Save(true);
    }
}

void TForm1::ResumeAfterRestart()
{
    // A restart by the guard and the "resumeplaylist" entry of autoexec.ini resume once.
    if (FResumeDone)
        return;
    // Set before the call, so that a second request arriving while the playback resumes is already
    // turned away.
    FResumeDone = true;
    FDm.ResumeLastPlayback();
}

// One palette role of a control, from a stored colour.
static void SetPaletteColour(QWidget *AControl, QPalette::ColorRole ARole, const QColor &AColour)
{
    // Starts from the control's present palette and changes one role, so roles set earlier stay.
    // UpdateInterfaceFromProfile relies on this when it sets Button and then Window on the same
    // strip.
    QPalette pal = AControl->palette();
    pal.setColor(ARole, AColour);
    AControl->setPalette(pal);
}

static QColor StoredColour(TColor AColor)
{
    return vc::TColorToQColor(ColorToRGB(AColor));
}

// Builds the playlist strip above its pages and gives both to the zone, which keeps references to
// them. The two hooks set here must exist before LoadProfile, which rebuilds the tabs and asks for
// their colours.
void TForm1::CreatePlaylistZone(QWidget *AParent, QBoxLayout *ALayout)
{
    rkSmartTabs1 = new TrkSmartTabs(AParent);
    rkSmartTabs1->setObjectName(QStringLiteral("rkSmartTabs1"));
    pcPlaylist = new TSuPageControl2(AParent);
    pcPlaylist->setObjectName(QStringLiteral("pcPlaylist"));
    ALayout->addWidget(rkSmartTabs1);
    ALayout->addWidget(pcPlaylist, 1);
    FPlaylistZone = std::make_unique<vc::TPlaylistZone>(*this, *rkSmartTabs1, *pcPlaylist);
    FPlaylistZone->SyncPlaylistOptions = [this] { FDm.SyncPlaylistOptions(); };
    // The active playlist's tab takes TabsActivePlaylistColor (clNone: its own colour).
    rkSmartTabs1->OnGetTabBgColor = [this, own = rkSmartTabs1->OnGetTabBgColor](int AIndex) {
        // The capture copies the strip's former handler before the new one replaces it, so the
        // lambda calls the old handler and not itself. Only the active playlist's tab takes the
        // profile's colour, and only if it is not clNone; other tabs get what the former handler
        // says.
        if (TProfileStd *p = Profile(); p && p->TabsActivePlaylistColor != clNone && AIndex == rkSmartTabs1->ActiveTab2())
            return StoredColour(p->TabsActivePlaylistColor);
        return own ? own(AIndex) : QColor();
    };
    // The playback control's active list, then the strip marks the playing playlist's tab.
    FPlaylistZone->UpdateActivePlaylistTab = [this] {
        // The playback control brings its list index up to date before the strip is marked. The
        // stored index is checked against the tab count, as it may date from a time with more
        // tabs: with three tabs, 0 to 2 are used and 3 is ignored.
        if (PlaybackControl)
            PlaybackControl->UpdateActiveListIdx();
        if (TProfileStd *p = Profile(); p && rkSmartTabs1 && p->LastPlaylistTabIndex >= 0 &&
                                         p->LastPlaylistTabIndex < rkSmartTabs1->TabCount())
            rkSmartTabs1->SetActiveTab2(p->LastPlaylistTabIndex);
    };
    // The playback control plays from the window's playlist tabs.
    if (PlaybackControl)
        FPlaylistZone->SetPlaybackControl(PlaybackControl);
}

bool TForm1::ZoneStartupDone() const
{
    return FinishInitDone;
}

void TForm1::ZoneFrameAdded()
{
    UpdateInterfaceFromProfile(true);
}

void TForm1::ZoneReloadButtonStyles()
{
    LoadButtonStyles(false);
}

// A tab deleted while the pre-listen plays from it must not leave the window playing.
void TForm1::ZoneTabClosing()
{
    ClosePrelisten();
}

void TForm1::ZoneChanged()
{
    MarkProfileChanged();
}

// Finds the playlist that commands should work on: first the one in the playback control's current
// frame, then the one the playback already holds, and last an own playlist created on demand. The
// result is null when there is neither a frame with a playlist nor a playback.
TPlaylist *TForm1::PlayingPlaylist()
{
    if (PlaybackControl)
        if (IPlaylistFrame *fr = PlaybackControl->CurPlaylistFr(); fr && fr->Playlist())
            return fr->Playlist();
    if (!MainPlayback)
        return nullptr;
    // Without playlist tabs the main playback still gets a playlist to play from.
    if (!MainPlayback->CurrentPlaylist()) {
        // The window owns this list while the playback keeps only a pointer to it. The destructor
        // therefore gives the playback the idle playlist before this one is destroyed.
        if (!FOwnPlaylist)
            FOwnPlaylist = std::make_unique<TPlaylist>();
        MainPlayback->SetCurrentPlaylist(FOwnPlaylist.get());
    }
    return MainPlayback->CurrentPlaylist();
}

// Handles the verbs "profile", "file" and "list" from the command line; any other verb, an empty
// one included, is ignored. A profile is accepted by bare name only, because the path flag is
// false.
void TForm1::RunCommandLineVerb(const QString &AVerb, const QString &AArg)
{
    if (AVerb == QLatin1String("profile")) {
        const QString fn = vc::ResolveProfileCommandPath(AArg, false);
        if (!fn.isEmpty())
            LoadProfile(fn);
    } else if (AVerb == QLatin1String("file")) {
        TPlaylist *pl = PlayingPlaylist();
        if (!pl || AArg.isEmpty())
            return;
        TPlaylistAddParams p;
        if (TPlaylistItem *it = pl->AddTrack(AArg, p)) {
            // The added track is made current first, and then the playback is started.
            pl->SetCurrentTrack(it);
            MainPlayback->Play(-1, false);
        }
    } else if (AVerb == QLatin1String("list")) {
        if (AArg.isEmpty())
            return;
        // A playlist frame is preferred, so that the file is loaded through the view that shows
        // it. Without a frame the file goes straight into the playing playlist.
        IPlaylistFrame *fr = PlaybackControl ? PlaybackControl->CurPlaylistFr() : nullptr;
        if (fr)
            fr->LoadFromPlaylist(AArg, {}, true, false, false);
        else if (TPlaylist *pl = PlayingPlaylist())
            vc::LoadPlaylistFile(*pl, AArg, {}, true, false, false);
    }
}

// Loads a profile into the running window. The profile object itself is kept and only its values
// change; then zones, scheduler, buttons, panels and window bounds follow, and playlists are
// loaded last. Work that needs the laid-out window is posted as a message and done by OnUpdateUI
// once this method has returned to the event loop.
void TForm1::LoadProfile(const QString &AFileName)
{
    VC_ASSERT_MAIN_THREAD();
    // OnUpdateUI reads this count: from the second load on, it always lays out the scheduler's
    // filter bar again.
    ++FProfileLoadCount;
    // On air the playing playlist leaves its tab and plays on; otherwise the playback
    // forgets the playlists that go with the tabs.
    if (FPlaylistZone && FRetired)
        FRetired->TakePlaying(*FPlaylistZone, MainPlayback);
    TProfileStd *p = Profile();
    if (!p) {
        // Only the first load creates the profile object. Later loads reuse it, which is what
        // keeps the pointers held elsewhere valid.
        FProfile = std::make_unique<TProfileStd>();
        SetProfile(FProfile.get());
        p = FProfile.get();
    }
    // The main playback mixes, fades and cuts by the profile's file types and options; the
    // load below keeps both objects where they are.
    if (MainPlayback) {
        MainPlayback->SetProfileSettings(p);
        MainPlayback->SetFileTypes(p->GetFileTypes());
    }
    // Every load starts from a new profile's values, so nothing of the previous profile
    // stays where the file is missing or lacks keys. The file is read into a new object
    // (its messages run while the current profile is whole) and its keys are then copied
    // into the current one: the object and its fonts and collections stay where they are,
    // for the zones, frames and playbacks that hold them.
    {
        TProfileStd loaded;
        // The temporary profile reports through the current one's message sink, so messages raised
        // while the file is read reach the same place.
        loaded.MessageSink = p->MessageSink;
        // An empty name reads no file; the values of a new profile then stand, with the "Flat"
        // style on top if it can be applied.
        if (AFileName.isEmpty()) {
            if (loaded.ApplyStyle(QStringLiteral("Flat")))
                loaded.CurrentStyleName = QStringLiteral("Flat");
        } else {
            loaded.Read(AFileName);
        }
        p->AssignKeys(loaded);
    }
    if (VcWndProc && p->HotKeysGlobal)
        VcWndProc->RegisterGlobalHotKeys(*p->HotKeysGlobal);
    // A missing file still becomes the profile's name: the next save writes it rather than
    // the defaults over the file of the profile before.
    if (!AFileName.isEmpty())
        SetProfileFileName(AFileName);
    vc::SetCrashReportStyleName(p->WindowStyle);
    vc::EnsurePlaylistTab(*p);
    if (FPlaylistZone)
        FPlaylistZone->RebuildPlaylistTabs();
    // The work zones from the profile; zones 0, 1 and 2 show their stored tab.
    const int stored[] = {p->Zone2TabIndex, p->Zone3TabIndex, p->ZoneDTabIndex, -1};
    // A stored tab index that does not fit the rebuilt strip falls back to the first tab: with
    // three tabs, 2 is kept, while 3 and -1 both open tab 0. The fourth zone has no stored tab and
    // stays as the rebuild leaves it. Zones that are not valid are skipped.
    for (int z = 0; z < 4; ++z) {
        const vc::TZone zone = vc::WorkZone(z);
        if (!zone.Valid())
            continue;
        vc::RebuildZoneTabs(*zone.Tabs, *zone.TabCtrl, *zone.PageCtrl, FinishInitDone);
        if (z < 3 && zone.Tabs->Count() > 0)
            zone.TabCtrl->SetActiveTab(stored[z] >= 0 && stored[z] < zone.Tabs->Count() ? stored[z] : 0);
    }
    vc::FXParamsFromProfileText(p->AdditionalFX, AutoAmpParams());
    if (MainSchedulerFr)
        vc::LoadSchedulerPanelOptions(*MainSchedulerFr, *p);
    // The scheduler: skip-next-run, its on state (suspended shows grey) and Manual, and the
    // profile's events (a missing file keeps the list; one that cannot be read is never
    // saved over, see AutoSaveScheduleFile).
    {
        vc::TSchedulerState &st = vc::SchedulerState();
        st.SetSkipNextRun(p->SkipNextRunChecked);
        // Suspension outranks the on state: a profile that is both suspended and switched on shows
        // grey, and the plain on or off state counts only without a suspension.
        st.SetSchedulerOn(p->SchedulerSuspended ? vc::TSchedulerOnState::cbGrayed
                          : p->ScheduleState    ? vc::TSchedulerOnState::cbChecked
                                                : vc::TSchedulerOnState::cbUnchecked);
        st.SetManual(p->SchedulerManual);
        vc::LoadScheduleFile(vc::ProfileScheduleFileName(), false);
    }
    // The volume, and the stored playback options handed to the playback.
    if (tbVol)
        tbVol->SetPosition(p->ctrVolume ? p->Volume : 1000);
    // Setting a button runs its change handlers. The flag keeps them from writing options back
    // while only some of the four buttons hold the new profile's values; the complete set is
    // handed to the playback in one call afterwards.
    FSkipUpdateOptions = true;
    btRepeat->setChecked(p->btRepeat);
    btBreak->setChecked(p->btBreak);
    btShuffle->setChecked(p->btShuffle);
    btRepeatList->setChecked(p->btRepeatList);
    FSkipUpdateOptions = false;
    if (MainPlayback)
        MainPlayback->Options().SetOptions(p->btRepeat, p->btShuffle, p->btRepeatList, p->btBreak);
    if (Fullscreen1)
        Fullscreen1->setChecked(p->FormFullScreen);
    LoadLogo();
    // The left strip's tab, fixed tabs included; one the profile no longer has keeps the strip.
    if (FLayout && p->LeftTabIdx >= 0 && p->LeftTabIdx < FLayout->rkSmartTabs2->TabCount())
        FLayout->rkSmartTabs2->SetActiveTab(p->LeftTabIdx);
    ShowPlaylistVUMeter(p->VUMeterNearPlaylist);
    if (VUmeterneartheplaylist1)
        VUmeterneartheplaylist1->setChecked(p->VUMeterNearPlaylist);
    // The track-information panel, its item and the centering option.
    if (FLayout && TrackInformation1) {
        FLayout->pnFileInfo->setVisible(p->ShowInformation);
        TrackInformation1->setChecked(p->ShowInformation);
    }
    if (cbCenterList)
        cbCenterList->setChecked(p->CenterList);
    if (N0dB1)
        ApplyLevelMeterMenu(p->LevelMeterMax, p->LevelMeterRMS);
    // Every DSP chain starts its active items anew.
    for (TDSPManager *m : TDSPManager::Managers())
        m->StartAllDSPs();
    SetFormBackColor(p->WindowColor);
    if (Statusbar2) {
        Statusbar2->setChecked(p->ShowStatusBar);
        statusBar()->setVisible(p->ShowStatusBar);
    }
    if (mToolbar1) {
        mToolbar1->setChecked(p->ShowToolBar);
        Panel3->setVisible(p->ShowToolBar);
        Clipboardbuttons1->setChecked(p->ToolbarClipboardButtons);
        Jinglebuttons1->setChecked(p->ToolbarJingleButtons);
        Modulebuttons1->setChecked(p->ToolbarModuleButtons);
        Zonebuttons1->setChecked(p->ToolbarZoneButtons);
        Trackinsertbuttons1->setChecked(p->ToolbarTrackInsButtons);
    }
    // Work zones, the Additional Zone window's place, the left panel.
    if (const int wz = std::clamp(p->WorkZones, 1, 3); miWz[wz - 1])
        miWz[wz - 1]->setChecked(true);
    // The argument leaves the Additional Zone out at this stage. OnUpdateUI ticks its item from
    // WorkZoneD and shows the window in the second phase.
    ApplyWorkZoneLayout(true);
    if (FZoneFrm)
        FZoneFrm->Init();
    if (ShowLeftPanel) {
        ShowLeftPanel->setChecked(p->ShowLeftTab);
        ShowLeftPanelClick();
    }
    // Window bounds, then the panels' sizes in the laid-out window.
    vc::ApplyWindowBounds(*this, *p);
    vc::RaiseLeftPanelSizes(*p);
    // The stored height is remembered before the position is restored. RestoreWindowPosition
    // leaves a maximised or full-screen window where it is, so the bounds have to be applied
    // first.
    MaximizedCPHeight = p->Sz_HeightM;
    RestoreWindowPosition();
    // The stored top-panel style through its item, applied even when it is the one in force.
    RunTopPanelStyleItem(p->NowPlayingViewStyle);
    if (FLayout) {
        // The layout is activated at once, so that the panel sizes below are applied to a window
        // with its real dimensions and not to one still waiting for a layout pass.
        if (QLayout *l = centralWidget() ? centralWidget()->layout() : nullptr)
            l->activate();
        FLayout->ApplySizes(p->Sz_Width, p->Sz_Height);
        FLayout->ApplyZoneSizes(p->WorkZone2Size, p->WorkZone3Size);
    }
    // Posted and not called, so OnUpdateUI runs after the playlists, notepads and remaining steps
    // of this load are done.
    PostMessage(FWnd, WM_APP + 0xD1, 0, 0);
    if (FPlaylistZone)
        vc::LoadProfilePlaylists(*FPlaylistZone, *p, AFileName, [](const QString &t) { WriteStartupLog(t); });
    vc::RestoreNotepads(WriteStartupLog);
    SaveLastProfileName();
    // Loading does not count as a change.
    if (FProfileSaver)
        FProfileSaver->Stop();
    FDm.SyncPlaylistOptions();
    if (FRetired)
        FRetired->Prune(MainPlayback);
    // The tabs came back with their played marks: playout goes on below them.
    FDm.ContinueAfterAiredRows();
}

// Collects the present state of the controls into the profile and writes it together with its
// playlists and events. Nothing happens, and the result is false, without a profile or a file
// name. The menu flag marks an automatic save, which spares the profile menu and treats the events
// file more carefully.
bool TForm1::SaveProfile(const QString &AFileName, TScheduleSaveOptions AScheduleOptions, bool ASkipMenuUpdate)
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p || AFileName.isEmpty())
        return false;
    const QString fn = vc::WithProfileExtension(AFileName);
    // Saving under another name makes that name the current profile, and this is done before the
    // parts that belong to it, such as the events file, are written.
    SetProfileFileName(fn);
    QDir().mkpath(QFileInfo(fn).absolutePath());
    if (tbVol)
        p->Volume = tbVol->Position();
    p->btShuffle = btShuffle && btShuffle->isChecked();
    p->btRepeat = btRepeat && btRepeat->isChecked();
    p->btBreak = btBreak && btBreak->isChecked();
    p->btRepeatList = btRepeatList && btRepeatList->isChecked();
    p->AdditionalFX = vc::FXParamsToProfileText(AutoAmpParams());
    if (MainSchedulerFr)
        SaveTreeColumns(MainSchedulerFr->EventList, p->Col_Schedule);
    vc::SaveMainExplorerOptions(*p);
    vc::SaveMainSearchOptions(*p);
    if (MainLogView)
        MainLogView->SaveMainOptions(*p);
    vc::StoreWindowBounds(*p, geometry(), isMaximized(), isFullScreen());
    if (MainSchedulerFr)
        vc::SaveSchedulerPanelOptions(*MainSchedulerFr, *p);
    // Panel sizes, as laid out on screen.
    if (FLayout && isVisible()) {
        // Only panels that are on screen give up a size. A hidden one keeps the size stored
        // earlier, so that hiding a panel and saving does not shrink it at the next load.
        if (FLayout->pnLeft->isVisible())
            p->Sz_Width = FLayout->pnLeft->width();
        if (FLayout->pnlZ2->isVisible())
            p->WorkZone2Size = FLayout->pnlZ2->width();
        if (FLayout->pnlZ3->isVisible())
            p->WorkZone3Size = FLayout->pnlZ3->height();
    }
    // The Additional Zone window's place goes with the profile it is saved under.
    if (FZoneFrm)
        FZoneFrm->SavePosition(fn);
    if (FPlaylistZone) {
        FPlaylistZone->SaveMasterColumns(*p->Col_Master);
        // Each playlist that cannot be written is reported by the playlist writer.
        vc::SaveProfilePlaylists(*FPlaylistZone, fn);
    }
    vc::SaveTabStates({pcPlaylist});
    if (p->NotesFont)
        p->NotesFont->FromQFont(NotesWindow()->Memo1->font());
    p->NotesReadTag = NotesWindow()->SimpleMode;
    // The user's own save writes the events as asked; the automatic ones never write over
    // an events file that failed to load.
    if (!ASkipMenuUpdate)
        vc::SaveScheduleFile(vc::ProfileScheduleFileName(), AScheduleOptions);
    else
        vc::AutoSaveScheduleFile(vc::ProfileScheduleFileName());
    // The settings model refuses to write over a file it could not read, nor restore.
    const bool ok = p->Save(fn, true);
    if (!ASkipMenuUpdate)
        PostMessage(FWnd, WM_APP + 0x162, 0, 0);
    SaveLastProfileName();
    // The result speaks for the profile file alone. Failures in writing playlists or events are
    // not part of it.
    return ok;
}

static QString ProfileDir()
{
    return UsrDir() + QStringLiteral("Profile");
}

// Fills the load and delete menus from the files in the profile folder. Each action captures its
// own path, so the menu stays usable if names change elsewhere until the next rebuild. An empty
// folder leaves the load menu disabled.
void TForm1::RebuildProfileMenu()
{
    VC_ASSERT_MAIN_THREAD();
    if (!mLoadProfile || !Deleteprofile1)
        return;
    // Clearing a menu destroys the actions it owns. Handlers of these actions must therefore not
    // call this method directly; they post a message and the rebuild runs once they have returned.
    mLoadProfile->clear();
    Deleteprofile1->clear();
    for (const QString &path : vc::ListProfileFiles(ProfileDir())) {
        const QString name = vc::ProfileDisplayName(path);
        connect(mLoadProfile->addAction(name), &QAction::triggered, this, [this, path] { OnLoadProfileClick(path); });
        connect(Deleteprofile1->addAction(name), &QAction::triggered, this, [this, path] { OnDeleteProfileClick(path); });
    }
    mLoadProfile->setEnabled(!mLoadProfile->isEmpty());
}

// Saves the profile under a name asked from the user, with the current name as the suggestion. A
// name passed in skips the dialog but not the permission or the check of the name.
void TForm1::N33Click(const QString *ANameForTest)
{
    VC_ASSERT_MAIN_THREAD();
    if (!UAC::HasPerm(ucProfile, true))
        return;
    QString name;
    if (ANameForTest) {
        name = *ANameForTest;
    } else {
        bool ok = false;
        name = QInputDialog::getText(this, InterfaceString(56), QString(), QLineEdit::Normal,
                                     QFileInfo(ProfileFileName()).completeBaseName(), &ok);
        if (!ok)
            return;
    }
    // An empty path means that the name cannot be used as a file name; the user is told so, and
    // the current profile's name stays unchanged because it is set only after this test.
    const QString fn = vc::ProfilePathForName(ProfileDir(), name);
    if (fn.isEmpty()) {
        MyMessageBox(QStringLiteral("Profile name contains incorrect characters or empty."), QStringLiteral("Error"),
                     MB_ICONERROR);
        return;
    }
    SetProfileFileName(fn);
    SaveProfile(fn, {}, false);
    UpdateFormCaption(); // the profile's name at the top and in the title
}

void TForm1::OnLoadProfileClick(const QString &APath)
{
    VC_ASSERT_MAIN_THREAD();
    if (!UAC::HasPerm(ucProfile, true))
        return;
    vc::WriteMainLog(QStringLiteral("Load profile: ") + vc::ProfileDisplayName(APath), vc::rtSystem);
    LoadProfile(APath);
    update();
}

// Deletes a profile after the permission check and, unless the caller has confirmed already, after
// a question. It touches the files only: the loaded profile and its values stay in use.
void TForm1::OnDeleteProfileClick(const QString &APath, bool AConfirmed)
{
    VC_ASSERT_MAIN_THREAD();
    if (!UAC::HasPerm(ucProfileDelete, true))
        return;
    if (!AConfirmed && MyMessageBox(InterfaceString(31), QStringLiteral("Delete profile"), MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    vc::WriteMainLog(QStringLiteral("Delete profile: ") + vc::ProfileDisplayName(APath), vc::rtSystem);
    if (!vc::DeleteProfileFiles(APath))
        vc::WriteMainLog(QStringLiteral("Unable to delete profile: ") + APath, vc::rtError);
    // This runs inside an action of the very menu that is to be rebuilt, so the rebuild is posted;
    // doing it here would destroy the action while its signal is still being delivered.
    PostMessage(FWnd, WM_APP + 0x162, 0, 0);
}

void TForm1::LoginDefaultUser()
{
    VC_ASSERT_MAIN_THREAD();
    // Once per run: a later profile load must not replace the user who logged in since.
    if (FDefaultLoginTried)
        return;
    // Set before the login requirement is tested, so a run that requires a login does not try the
    // default user later either.
    FDefaultLoginTried = true;
    if (TSystemIni *sys = SystemIni(); !sys || sys->RequireLogin)
        return;
    TUACUsers *users = UAC::Users();
    // The first user marked as default is logged in and the search ends there; without one nobody
    // is logged in by this method.
    for (int i = 0; i < users->Count(); ++i) {
        const TUACUser *u = users->Items(i);
        if (u->DefaultUser) {
            UAC::Login(u->Username, u->Password);
            return;
        }
    }
}

// Hands the change to the saver created in FormCreate, which decides by its first callback whether
// automatic saving is on. Loads stop the saver at their end, so the changes they make themselves
// do not lead to a save.
void TForm1::MarkProfileChanged()
{
    VC_ASSERT_MAIN_THREAD();
    if (FProfileSaver)
        FProfileSaver->Mark();
}

// The same service for code that has no pointer to the window; before the window exists, and after
// it is gone, the call does nothing.
void MarkProfileChanged()
{
    if (Form1)
        Form1->MarkProfileChanged();
}

// Reads the profile file into a temporary object, because the style is needed before the controls
// exist and the profile itself is loaded only in FormShow. A missing file leaves a new profile's
// style and position.
void TForm1::LoadWindowStyle()
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd stored;
    const QString fn = ProfileFileName();
    if (!fn.isEmpty() && QFile::exists(fn))
        stored.Read(fn);
    WindowPos = QRect(QPoint(stored.FormLeft, stored.FormTop), QSize(stored.FormWidth, stored.FormHeight));
    QString name = stored.WindowStyle;
    // ApplyStyleName can fail, for instance on a style that does not exist here. The user is told,
    // the program goes on with the style in force, and that style's name is what crash reports
    // then carry.
    if (!ApplyStyleName(name)) {
        MyMessageBox(vc::StyleLoadErrorText(), QStringLiteral("Error"), MB_ICONWARNING);
        name = QApplication::style() ? QApplication::style()->name() : QString();
    }
    vc::SetCrashReportStyleName(name);
}

// Colours the window and derives the status bar's border from the same base colour, so the two
// stay matched. The status bar takes its colour through a style sheet, the window through its
// palette.
void TForm1::SetFormBackColor(TColor C)
{
    VC_ASSERT_MAIN_THREAD();
    const QColor c = vc::TColorToQColor(ColorToRGB(C));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
    const QColor border = vc::TColorToQColor(vc::StatusPanelBorderColor(ColorToRGB(C)));
    statusBar()->setStyleSheet(QStringLiteral("QStatusBar { background: %1; border-top: 1px solid %2; }")
                                   .arg(c.name(), border.name()));
}

// Brings fonts, colours, sizes and visibility into line with the profile without loading anything,
// so it can be called repeatedly. It runs at the end of each load's second phase and when a zone
// frame is added; the flag says whether the zones' own fonts are set as well.
void TForm1::UpdateInterfaceFromProfile(bool AUpdateZoneFont)
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p)
        return;
    vc::TSchedulerFr::ProcessAllFrames([](vc::TSchedulerFr &AFrame) { AFrame.UpdateProfileSettings(); });
    vc::TSearchFr::ProcessAllFrames([](vc::TSearchFr *AFrame) {
        AFrame->UpdateColors();
        AFrame->UpdateProfileSettings();
    });
    ChangeMainWindowFont(AUpdateZoneFont);
    // The btn... values say whether a button may be used, while the bt... values used in
    // LoadProfile say whether it is pressed. A button switched off here stays visible and only
    // becomes disabled.
    const std::pair<QToolButton *, bool> buttons[] = {
        {btShuffle, p->btnShuffle}, {btRepeat, p->btnRepeat}, {btRepeatList, p->btnRepeatList}, {btBreak, p->btnBreak}};
    for (const auto &[b, on] : buttons)
        if (b) {
            b->setEnabled(on);
            b->update();
        }
    if (tbVol)
        tbVol->setVisible(p->ctrVolume);
    if (FLayout)
        FLayout->ApplySplitterLook(vc::TColorToQColor(p->SplitterColor), logicalDpiX());
    if (rkSmartTabs1)
        rkSmartTabs1->MaxTabWidth = vc::ScaleByDPI(120, logicalDpiX());
    if (FZoneFrm)
        FZoneFrm->rkSmartTabs3->MaxTabWidth = vc::ScaleByDPI(120, logicalDpiX());
    // Every strip takes the tabs' colour (the active playlist's tab its own, when painted).
    for (TrkSmartTabs *t : TabStrips()) {
        SetPaletteColour(t, QPalette::Button, StoredColour(p->TabsColor));
        SetPaletteColour(t, QPalette::Window, StoredColour(p->TabsColor));
        t->update();
    }
    if (Label10)
        Label10->setVisible(p->CutSilence);
    // The counters take their font; the clock and hour labels their colours.
    for (QLabel *l : {EdToEnd, edToEnd2})
        if (l)
            l->setFont(p->CountersFont->ToQFont());
    if (Panel1) {
        // Styles 0 and 1, full and large, are the ones whose row height is recalculated from the
        // counters after their font has changed; the minimal and hidden styles skip that.
        if (p->NowPlayingViewStyle == 0 || p->NowPlayingViewStyle == 1)
            UpdateCountersHeight();
        ApplyFrameColors();
        // The bar takes the splitters' colour and thickness; the clock bar its own colours.
        SetPaletteColour(pnTopSplitter, QPalette::Window, StoredColour(p->SplitterColor));
        // The bar's thickness of 3 is scaled with the screen's resolution, and its width is left
        // as it is. The row is laid out afterwards, since fonts and bar height have changed by
        // then.
        pnTopSplitter->resize(pnTopSplitter->width(), vc::ScaleByDPI(3, logicalDpiX()));
        LayoutTopPanel();
        ApplyClockBarColors();
    }
    const auto textColour = [](QLabel *ALabel, TColor AColor) {
        SetPaletteColour(ALabel, QPalette::WindowText, StoredColour(AColor));
    };
    if (lbTimeDisplay)
        textColour(lbTimeDisplay, vc::ClockLabelColor(p->ClockFontColor,
                                                      vc::QColorToTColor(QApplication::palette().color(QPalette::WindowText))));
    if (lbThisHour)
        textColour(lbThisHour, vc::HourLabelColor(p->HourFontColor));
    // The now-playing bars' backgrounds.
    const std::pair<const char *, TColor> bars[] = {
        {"lbLastPlayed", p->PrevTrackColor}, {"NPBar", p->CurTrackColor}, {"lNextTrack", p->NextTrackColor}};
    // The bars are looked up by object name, and a name that is not found is skipped. Without the
    // automatic background fill, the palette's window colour would not be painted behind them.
    for (const auto &[name, colour] : bars)
        if (auto *bar = findChild<QWidget *>(QLatin1String(name))) {
            SetPaletteColour(bar, QPalette::Window, StoredColour(colour));
            bar->setAutoFillBackground(true);
            bar->update();
        }
    ApplyLevelMeterLook();
    // The scheduler lists' row height from the window font (the main panel is sorted and
    // laid out below, so it skips this rebuild), its stored sort, then every list again.
    if (const TFont *wf = p->GetWindowFont()) {
        if (MainSchedulerFr)
            MainSchedulerFr->PushSkipListUpdate();
        // The row height is the height of a sample with a capital and a descender plus the scaled
        // spacing from the profile: a text height of 16 and a scaled spacing of 4 give rows of 20.
        vc::TSchedulerFr::SetItemHeight(QFontMetrics(wf->ToQFont()).boundingRect(QStringLiteral("Xy")).height() +
                                        vc::ScaleByDPI(p->SchedulerItemSpacing, logicalDpiX()));
    }
    if (MainSchedulerFr)
        vc::ApplySchedulerPanelSort(*MainSchedulerFr, *p);
    // Each scheduler list is initialised again only after the item height and the main panel's
    // sort order are set, because it is this pass that makes them visible.
    vc::TSchedulerFr::ProcessAllFrames([](vc::TSchedulerFr &AFrame) { AFrame.Init(); });
    ApplyToolbarIconSize();
    UpdateToolbarButtons();
    CheckJingles();
    SuPanel1Resize();
}

// Shows or hides the meter and the column that holds it together. It does not store the choice:
// the menu handler writes it to the profile, and LoadProfile calls this with the stored value.
void TForm1::ShowPlaylistVUMeter(bool AShow)
{
    VC_ASSERT_MAIN_THREAD();
    if (SuLevelGraph23)
        SuLevelGraph23->setVisible(AShow);
    if (FLayout)
        FLayout->ShowVUColumn(AShow, logicalDpiX());
}

// Applies one of the top panel's styles to its bars, labels, logo and row. Without the force flag,
// a style that is already in force is left alone; a profile load forces it, since fonts and sizes
// may differ under the same style number.
void TForm1::ApplyTopPanelStyle(bool AForce)
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p || (!AForce && p->NowPlayingViewStyle == FTopPanelStyle))
        return;
    // Remembers the style in force. NPFull1Click uses it to put the tick back when the user lacks
    // the right to change the style.
    FTopPanelStyle = p->NowPlayingViewStyle;
    const vc::TTopPanelStyle s = vc::TopPanelStyle(p->NowPlayingViewStyle, vc::PlayerIniOrDefaults().IntroCountdownFont, logicalDpiX());
    if (s.HideIntro) {
        if (lbIntro)
            lbIntro->hide();
        if (auto *intro = findChild<QWidget *>(QStringLiteral("pbIntro")))
            intro->hide();
    }
    // Hidden, the whole row goes; the other styles show it with their sizes.
    for (const char *name : {"lbLastPlayed", "NPBar", "pnNextTrack"})
        if (auto *w = findChild<QWidget *>(QLatin1String(name))) {
            w->setVisible(s.PanelShown);
            // The panel pnNextTrack gets no fixed height of its own; the two labels named below
            // take the bar height instead.
            if (std::strcmp(name, "pnNextTrack") != 0)
                w->setFixedHeight(s.BarHeight);
        }
    for (const char *name : {"lNextTrack", "lScheduleEvent"})
        if (auto *w = findChild<QWidget *>(QLatin1String(name)))
            w->setFixedHeight(s.BarHeight);
    if (lbTimeDisplay)
        lbTimeDisplay->setVisible(s.PanelShown);
    // The labels need a style that shows both the panel and the labels. The counter edToEnd2 also
    // stays hidden while the row is too narrow for it.
    for (QLabel *l : {edToEnd2, EdToEnd, lbTodayDate, lbThisHour})
        if (l)
            l->setVisible(s.PanelShown && s.LabelsShown && !(l == edToEnd2 && FNowPlayingNarrow));
    for (QLabel *l : RowCaptions)
        if (l)
            l->setVisible(s.LabelsShown);
    if (imgLogo) {
        imgLogo->setFixedWidth(s.LogoWidth);
        imgLogo->setVisible(s.PanelShown && s.LabelsShown && !vc::PlayerIniOrDefaults().HideLogo);
    }
    if (lbIntro && s.PanelShown) {
        QFont f = lbIntro->font();
        // QFont accepts only pixel sizes above zero, so a smaller result is raised to 1.
        f.setPixelSize(std::max(1, s.IntroFontHeight));
        lbIntro->setFont(f);
    }
    // The row and its bar, their heights and the places of everything in them.
    if (Panel1) {
        Panel1->setVisible(s.PanelShown);
        pnTopSplitter->setVisible(s.PanelShown);
        // The style's geometry is taken over first. A negative panel height means that the style
        // prescribes none, and the present height stays; where the height follows the counters it
        // is worked out before the row is laid out.
        FTopGeometry.TakeStyle(s);
        if (s.PanelHeight >= 0)
            FTopGeometry.PanelHeight = s.PanelHeight;
        if (s.SizeFromCounters)
            UpdateCountersHeight();
        LayoutTopPanel();
    }
}

void TForm1::SuPanel1Resize()
{
    if (!Label29 || !lbTracks || Label29->isHidden())
        return;
    // A hidden track count (screen-reader mode) is nothing to run into.
    Label29->setVisible(lbTracks->isHidden() ||
                        vc::TimeLeftLabelVisible(lbTracks->geometry().right(), Label29->geometry().left()));
}

// Spreads the window font over the status bar, labels and tab strips, and gives the now-playing
// bars their own fonts. Some controls take the font whole, others only its name and colour, so
// that the sizes chosen for them are not lost.
void TForm1::ChangeMainWindowFont(bool AUpdateZones)
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p)
        return;
    const TFont &wf = *p->WindowFont;
    setFont(wf.ToQFont());
    vc::AssignFontNameAndColor(statusBar(), wf.Name, wf.Color);
    QFont sb = statusBar()->font();
    const QFont w = wf.ToQFont();
    // A QFont set in points reports a pixel size of -1. In that case the status bar keeps its
    // present size instead of receiving a value Qt would reject.
    sb.setPixelSize(w.pixelSize() > 0 ? w.pixelSize() : sb.pixelSize());
    sb.setBold(w.bold());
    sb.setItalic(w.italic());
    sb.setUnderline(w.underline());
    sb.setStrikeOut(w.strikeOut());
    statusBar()->setFont(sb);
    // Labels keep their size and style; the track count and time left take the font whole.
    for (QLabel *l : {lbTodayDate, Label17})
        if (l)
            vc::AssignFontNameAndColor(l, wf.Name, wf.Color);
    for (QLabel *l : {lbTracks, Label29})
        if (l) {
            l->setFont(w);
            SetPaletteColour(l, QPalette::WindowText, StoredColour(wf.Color));
        }
    // Tab captions one point larger on small window fonts; every strip the same.
    QFont tabs = w;
    // The font height can be negative, while setPixelSize needs a positive number, so the absolute
    // value is used: a height of -13 gives 13 pixels.
    tabs.setPixelSize(std::abs(vc::TabFontHeight(wf.Height)));
    for (TrkSmartTabs *t : TabStrips())
        t->setFont(tabs);
    // The now-playing bars' fonts.
    const std::pair<const char *, const TFont *> bars[] = {{"lbLastPlayed", p->PrevTrackFont},
                                                           {"NPBar", p->CurTrackFont},
                                                           {"lNextTrack", p->NextTrackFont},
                                                           {"lScheduleEvent", p->NextTrackFont}};
    for (const auto &[name, font] : bars)
        if (auto *bar = findChild<QWidget *>(QLatin1String(name)); bar && font) {
            bar->setFont(font->ToQFont());
            // The schedule event label shares the font of the next-track bar but not its colour;
            // it is written in black whatever the profile says.
            SetPaletteColour(bar, QPalette::WindowText,
                             std::strcmp(name, "lScheduleEvent") == 0 ? QColor(Qt::black) : StoredColour(font->Color));
        }
    ApplyNowPlayingShadows();
    if (AUpdateZones)
        ChangeZonesFont();
}

void TForm1::ChangeZonesFont()
{
    if (pcPlaylist)
        vc::ApplyCartWallFont(*pcPlaylist);
    // Zones that are not valid are passed over, so the same loop works with fewer zones present.
    for (int z = 0; z < 4; ++z)
        if (vc::TZone zone = vc::WorkZone(z); zone.Valid())
            vc::ApplyCartWallFont(*zone.PageCtrl);
}

static QString LangRoot()
{
    return AppDir() + QStringLiteral("Lang");
}

// Reads the main window's and the notes window's texts from the same language file. It does
// nothing without system settings, and it may be called again at any time, which is what the
// language menu does through a message.
void TForm1::TranslateWindow()
{
    VC_ASSERT_MAIN_THREAD();
    TSystemIni *sys = SystemIni();
    if (!sys)
        return;
    // A stored name that is not one folder (edited by hand) reads the English texts.
    QString dir = sys->GetLangDir();
    if (!vc::IsPlainFolderName(dir))
        dir = QStringLiteral("En");
    const QString file = LangRoot() + QLatin1Char('/') + dir + QStringLiteral("/lang.ini");
    vc::TranslateMainWindow(this, file);
    TranslateNotesWindow(file);
}

void TForm1::BuildLanguageMenu()
{
    VC_ASSERT_MAIN_THREAD();
    TSystemIni *sys = SystemIni();
    if (!mLangList || !sys)
        return;
    vc::BuildLanguageMenu(mLangList, LangRoot(), sys->GetLangDir(), [this](const QString &f) { Language1Click(f); });
}

// Stores the chosen folder, saves the settings at once and posts the retranslation, so the texts
// change after the menu action that asked for it has returned.
void TForm1::Language1Click(const QString &AFolder)
{
    VC_ASSERT_MAIN_THREAD();
    TSystemIni *sys = SystemIni();
    if (!sys)
        return;
    // The whole folder name: "en-US" and "en-GB" stay two languages.
    sys->SetLangDir(AFolder);
    sys->Save();
    PostMessage(FWnd, WM_APP + 0xE5, 0, 0);
}

// Inserts the tracks another program left in a temporary list. Sources 0 and 1 have a file of
// their own; any other number gives no file name. Position 2 means after the current track, 3
// after the first selected row, 4 in place of the whole list; other values leave the default
// position of the parameters.
void TForm1::InsertTemporaryPlaylist(WPARAM ASource, LPARAM APosition)
{
    // Another program edits the playlist on the user's behalf: the user's right decides.
    if (!UAC::HasPerm(ucEditPlaylist, true))
        return;
    if (!PlaybackControl || PlaybackControl->GetPlaylistIdx() == -1)
        return;
    IPlaylistFrame *fr = PlaybackControl->PlaylistFr();
    TPlaylist *pl = fr ? fr->Playlist() : nullptr;
    if (!pl)
        return;
    const QString fn = ASource <= 1 ? vc::TrackListFileName(int(ASource)) : QString();
    TPlaylistAddParams p;
    p.UserDir = UsrDir();
    if (APosition == 2) {
        if (TPlaylistItem *cur = pl->CurrentTrack())
            p.Position = pl->IndexOf(cur) + 1;
    } else if (APosition == 3) {
        // A row is not necessarily an item index, so it is converted first. If nothing is
        // selected, or the row shows no item, the default position stays.
        const std::vector<int> rows = fr->SelectedRows(1);
        if (!rows.empty()) {
            const int idx = IndexOfRow(*fr, rows.front());
            if (idx >= 0)
                p.Position = idx + 1;
        }
    } else if (APosition == 4) {
        pl->ClearPlaylist(TPlaylistClearFlag::cfAll);
    }
    const int count = pl->InsertTracks(fn, p);
    if (APosition == 3 && p.Position >= 0 && count > 0) {
        // Selects the last inserted item: with the insertion at index 5 and 3 tracks added, they
        // take the indices 5 to 7, and 3 + 5 - 1 gives 7. This is done only for the
        // selection-based position, so that a repeated insert continues after the tracks just
        // added.
        const int row = fr->FindNodeByIndex(count + p.Position - 1);
        if (row >= 0) {
            fr->ClearSelection();
            fr->SelectRow(row);
            fr->SetFocusedRow(row);
        }
    }
}

// Answers an editor's request for the track before or after the selected one. The requester gets
// one answer in each case: a track file, or the message that there is none. Entries that are not
// real files are stepped over, and the selection moves along with the track that was sent.
void TForm1::HandTrackToEditor(int ADirection, HWND ARequester)
{
    IPlaylistFrame *fr = PlaybackControl ? PlaybackControl->PlaylistFr() : nullptr;
    const TPlaylist *pl = fr ? fr->Playlist() : nullptr;
    const std::vector<int> rows = fr ? fr->SelectedRows(1) : std::vector<int>{};
    bool sent = false;
    if (pl && ADirection != 0 && !rows.empty()) {
        int idx = IndexOfRow(*fr, rows.front());
        if (const TPlaylistItem *it = pl->GetPlaylistItem(idx))
            ::AddCuebenchRefreshFile(it->FN);
        // Only -1 and 1 step; any other direction keeps the row and sends nothing.
        const int step = ADirection == -1 || ADirection == 1 ? ADirection : 0;
        // Steps before looking, so the selected item itself is not sent. From index 4 in direction
        // 1, with a virtual entry at 5, the item at 6 is sent; running past either end of the list
        // sends nothing. A step of 0 fails the condition at once, so the loop cannot run forever.
        for (idx += step; step != 0 && idx >= 0 && idx < pl->Count(); idx += step) {
            const TPlaylistItem *it = pl->GetPlaylistItem(idx);
            if (!it || IsVirtualEntry(it->FN))
                continue;
            QString err;
            // A failed send is logged and ends the search. The next track is not tried, and the
            // requester is told that there is no file.
            if (!vc::SendTrackFile(ARequester, FWnd, it->FN, err)) {
                vc::WriteMainLog(err, vc::rtError);
                break;
            }
            ::AddCuebenchRefreshFile(it->FN);
            sent = true;
            const int row = fr->FindNodeByIndex(idx);
            // The old selection goes even when the sent item has no row in the view; only then is
            // nothing selected afterwards.
            fr->ClearSelection();
            if (row >= 0) {
                fr->SelectRow(row);
                fr->SetFocusedRow(row);
            }
            break;
        }
    }
    if (!sent)
        vc::SendNoTrackFile(ARequester);
}

// Writes the playing playlist to the numbered temporary file for another program, starting from
// the current track, so what has been played already is left out. Without a current track the
// whole list is written. The failures are reported to the user, as no answer goes back to the
// requester.
void TForm1::SavePlaylistForGenerator(int ANumber)
{
    IPlaylistFrame *fr = PlaybackControl ? PlaybackControl->CurPlaylistFr() : nullptr;
    const TPlaylist *pl = fr ? fr->Playlist() : nullptr;
    const QString fn = GetPlaylistWindowTempFileName(ANumber);
    if (!pl) {
        ReportPlaybackError(QStringLiteral("Error loading playlist to Listsmith: no playlist is playing"));
        return;
    }
    const TPlaylistItem *cur = pl->CurrentTrack();
    const int from = cur ? std::max(0, pl->IndexOf(cur)) : 0;
    if (!SavePlaylistFile(*pl, fn, TPlaylistSaveFlags(psForceUTF8), nullptr, from))
        ReportPlaybackError(QStringLiteral("Error loading playlist to Listsmith: cannot write ") + fn);
}

QString TForm1::OnOffText(bool AOn)
{
    return InterfaceString(AOn ? 7 : 8);
}

// Does the window's part of a command after it was executed, chosen by the command's kind: loading
// profiles and event files, and keeping buttons and captions in step. A problem is returned
// through AErrMsg. Kinds without a part here fall to the default and change nothing.
void TForm1::AfterExecCmd(const QString &Cmd, int32_t Idx, QString &AErrMsg)
{
    // A refusal is the command's answer: its caller reports it (the remote API answers it).
    const auto refuse = [&AErrMsg](const QString &AText) {
        // The first message wins, so a refusal does not hide an error the command itself reported
        // before.
        if (AErrMsg.isEmpty())
            AErrMsg = AText;
    };
    switch (Idx) {
    case ckProfile: {
        // The argument starts after the first eight characters, the word "profile" and a blank.
        // Only bare names are accepted in this form; a path has to come through "load".
        const QString fn = vc::ResolveProfileCommandPath(Cmd.mid(8), false);
        if (fn.isEmpty())
            refuse(QStringLiteral("Profile refused: ") + Cmd.mid(8));
        else
            LoadProfile(fn);
        break;
    }
    case ckNext:
        UpdateNowPlayingMarks();
        break;
    case ckSilenceDetector:
        UpdateFormCaption();
        UpdateStatusPanels();
        break;
    case ckResetPlayedState:
        if (IPlaylistFrame *fr = PlaybackControl ? PlaybackControl->CurPlaylistFr() : nullptr)
            if (auto *w = dynamic_cast<QWidget *>(fr))
                w->update();
        break;
    case ckPlaylist:
        if (!FPlaylistZone || !FPlaylistZone->SetActivePlaylistByName(Cmd.mid(9)))
            refuse(QStringLiteral("playlist: no playlist tab named ") + Cmd.mid(9));
        break;
    case ckSetVol: {
        // The argument is a level, optionally followed by a time in milliseconds. "50" sets the
        // slider to 500 at once, as it runs to ten times the percentage; "50 2000" slides there in
        // 2000 ms.
        const QString a = Cmd.mid(7).trimmed();
        const int blank = a.indexOf(u' ');
        bool ok = false;
        int v = (blank < 0 ? a : a.left(blank)).toInt(&ok);
        // A level that is not a number is read as 100, and a time that is not a number as 0.
        if (!ok)
            v = 100;
        if (blank < 0) {
            tbVol->SetPosition(v * 10);
        } else {
            int ms = a.mid(blank + 1).trimmed().toInt(&ok);
            SlideMainVol(v * 10, ok ? ms : 0);
        }
        break;
    }
    case ckSetClr:
        if (MainPlayback) {
            // The buttons follow the options without writing them back.
            FSkipUpdateOptions = true;
            const TPlaybackOptions &o = MainPlayback->Options();
            btRepeat->setChecked(o.RepeatTrack());
            btBreak->setChecked(o.Break());
            btShuffle->setChecked(o.Shuffle());
            btRepeatList->setChecked(o.RepeatList());
            FSkipUpdateOptions = false;
        }
        break;
    case ckConnect:
        tbBroadcastOn->setChecked(true);
        break;
    case ckDisconnect:
        // Only a disconnect without an argument releases the button. With one, other outputs may
        // still be broadcasting, so the button stays as it is.
        if (Cmd.mid(11).isEmpty())
            tbBroadcastOn->setChecked(false);
        break;
    case ckLoad: {
        const QString arg = Cmd.mid(5);
        // Text for a notepad is tested first, because what follows "text" may look like a file
        // name with any ending.
        if (arg.startsWith(QLatin1String("text "), Qt::CaseInsensitive)) {
            if (vc::TSchedulerCommandServices *services = vc::SchedulerCommandServices())
                AErrMsg = services->LoadNotepadText(Cmd);
            break;
        }
        if (IsM3UFile(arg)) {
            // Only a playlist that loaded is offered again; the executor read a bare name
            // from the data folder's playlists.
            if (AErrMsg.isEmpty())
                AddPlaylistHistory(HasFolder(arg) ? arg : UsrDir() + QStringLiteral("Playlist/") + arg);
            break;
        }
        const QString ext = QFileInfo(arg).suffix().toLower();
        if (ext == QLatin1String("prf")) {
            // A name with a folder is treated as a path and must pass the access check; a bare
            // name is looked for in the profile folder.
            const QString fn = vc::ResolveProfileCommandPath(arg, HasFolder(arg));
            if (fn.isEmpty())
                refuse(QStringLiteral("Profile refused: ") + arg);
            else
                LoadProfile(fn);
        } else if (ext == QLatin1String("sdl")) {
            LoadScheduleCommandFile(arg, refuse);
        } else {
            refuse(QStringLiteral("load: not a playlist, profile or event file: ") + arg);
        }
        break;
    }
    default:
        break;
    }
}

// Loads an event file named in a command and reports through ARefuse why it did not: access
// denied, no such file, or a failure while loading. Each refusal leaves before the events are
// touched by the loop below.
void TForm1::LoadScheduleCommandFile(const QString &AArg, const std::function<void(const QString &)> &ARefuse)
{
    const QString fn = vc::ResolveScheduleCommandPath(AArg);
    if (fn.isEmpty()) {
        ARefuse(QStringLiteral("load: access denied: ") + AArg);
        return;
    }
    // A missing file would leave the list empty and look loaded.
    if (!QFileInfo(fn).isFile()) {
        ARefuse(QStringLiteral("load: no such event file: ") + fn);
        return;
    }
    if (!vc::LoadScheduleFile(fn, false)) {
        ARefuse(QStringLiteral("load: unable to load event file ") + fn);
        return;
    }
    // Events that load further files start from now, as the newly loaded list wants.
    const TDateTime now = vc::ToTDateTime(NowInTimeZone());
    for (int i = 0; i < vc::ScheduleList().Count(); ++i)
        if (TSchedule *e = vc::ScheduleList()[i]; e && GetCommandKind(e->FileName) == ckLoad) {
            e->StartFlag = true;
            e->StartTime = now;
        }
}

void TForm1::CloseMainWindow()
{
    // Asked from a signal or a message: the close runs from the event loop.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

bool TForm1::IsMainWindowMinimized() const
{
    return isMinimized();
}

void TForm1::MinimizeApplication()
{
    showMinimized();
}

void TForm1::RestoreApplication()
{
    // A window that is visible and not minimised is only raised, so a maximised or full-screen one
    // keeps its state; showNormal would reduce it.
    if (isMinimized() || !isVisible())
        showNormal();
    raise();
    activateWindow();
}

// Decides what a request to close leads to. Minimising and refusing both ignore the event and
// leave the player running; a real close shuts the services down, accepts the event and ends the
// event loop.
void TForm1::closeEvent(QCloseEvent *AEvent)
{
    // The reason is read and reset at once, so it counts for this request only. If the user
    // refuses the exit, the next click on the close button is again an ordinary one with reason 0.
    const int reason = CloseReason;
    CloseReason = 0;
    // The services are already stopped, for example when Shutdown was called from elsewhere. There
    // is nothing left to ask or to save, so the window just closes.
    if (FDeinitDone) {
        AEvent->accept();
        return;
    }
    TProfileStd *p = Profile();
    TPlayerIni *pl = PlayerIni();
    switch (vc::DecideClose(p != nullptr, p ? p->CloseBtn : 1, reason, pl && pl->AskOnExit)) {
    case vc::TCloseAction::Minimise:
        AEvent->ignore();
        MinimizeApplication();
        return;
    case vc::TCloseAction::Refuse:
        AEvent->ignore();
        return;
    case vc::TCloseAction::Close:
        break;
    }
    // Keeps the user from operating controls while the services behind them are being stopped.
    setEnabled(false);
    Shutdown();
    AEvent->accept();
    QCoreApplication::quit();
}

// Stops the services in a fixed order and saves the settings, and does so once. Inputs stop first,
// so that no new work arrives; the players that use the audio go before playout, and the windows
// that save their state go while the profile still exists.
void TForm1::Shutdown()
{
    VC_ASSERT_MAIN_THREAD();
    // Cleared even on a repeated call, so that a FinishInit still waiting in the event queue does
    // not start services again.
    FFinishInitQueued = false;
    if (FDeinitDone)
        return;
    // Set before the work starts, because closing windows and waiting can lead back into
    // closeEvent, which then sees that the shutdown is under way.
    FDeinitDone = true;
    // A limit of 25 seconds for what follows: a service that does not stop cannot keep the process
    // alive for good.
    StartForcedExitTimer(25000);
    // A database copy in progress ends before the database goes.
    WaitForDatabaseCopy();
    // No periodic save runs while the services stop; the settings are saved below.
    WatchdogTimer.stop();
    FStation.StopInputs();
    // The pre-listen window plays on its own output slot: it goes before the audio does.
    ClosePrelisten();
    vc::CloseOverlayPlayers();
    vc::StopWaveformThread(5000);
    FStation.StopOutputs();
    StopOnAir();
    tmrSliders.stop();
    CloseDebugWindow();
    // The scheduler is stopped before the profile is saved, and the profile is written here only
    // when automatic saving is switched on.
    FStation.StopSchedulerAndSave();
    if (TProfileStd *p = Profile(); p && p->AutoSavePrf)
        SaveProfile(ProfileFileName());
    // At program end the Additional Zone window always closes and stays open in the
    // profile (WorkZoneD) for the next start.
    if (FZoneFrm) {
        // The close handler unticks the DZone item and would store the zone as closed. It is
        // removed before close is called, which is how the open state survives in the profile.
        FZoneFrm->Tag = 1;
        FZoneFrm->OnClosed = nullptr;
        FZoneFrm->close();
    }
    SaveRunningTime();
    CloseNotesWindow();
    // The auxiliary players are closed from within the playout's own shutdown, so the callback
    // decides nothing about the moment; StopPlayout does.
    FStation.StopPlayout([] { vc::CloseAuxPlayers(); });
}

// Receives the messages sent to the hidden endpoint, both from companion programs and from the
// window itself, which posts them to have work done outside the handler that asked for it.
// Messages not handled here go to the system's default procedure.
LRESULT TForm1::WndProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    switch (AMsg) {
    case WM_COPYDATA: {
        LRESULT r = 0;
        // A copy-data message without a record is answered with 0, since the pointer is about to
        // be dereferenced.
        if (ALParam)
            OnCopyData(*reinterpret_cast<const COPYDATASTRUCT *>(ALParam), r);
        return r;
    }
    case vc::kTrackListReady:
        return vc::kTrackListReadyAnswer;
    case WM_APP + 0x6D:
        FDm.ShowMainWindow();
        return 0;
    case WM_APP + 0xCC:
        // The modal login runs from the event loop, not inside this message.
        QTimer::singleShot(0, this, [this] { Lock1Click(); });
        return 0;
    case WM_APP + 0xD1:
        OnUpdateUI();
        return 0;
    case WM_APP + 0x85:
        UpdateTrackFromCuebench();
        return 0;
    case WM_FILE_RENAMED:
        // A playlist renamed a file: the track information re-reads it shortly.
        tmrUpdateTagInfo.start();
        return 0;
    case WM_APP + 0xE2:
        FitLeftPanel();
        return 0;
    case WM_APP + 0xE5:
        TranslateWindow();
        return 0;
    case WM_APP + 0x162:
        RebuildProfileMenu();
        return 0;
    case vc::kTrackListInsert:
        InsertTemporaryPlaylist(AWParam, ALParam);
        return 0;
    case vc::kTrackFileRequest:
        // The cast to a signed 64-bit value keeps the sign of the direction: a sender's -1 arrives
        // as a very large unsigned number and becomes -1 again here.
        HandTrackToEditor(int(int64_t(AWParam)), HWND(ALParam));
        return 0;
    case vc::kPlaylistWindowRequest:
        SavePlaylistForGenerator(int(AWParam));
        return 0;
    case WM_APP + 0xE7:
        if (TPlayerIni *pl = PlayerIni(); pl && pl->MutePlaybackOnPrelistenSecondary) {
            if ((AWParam == 1) == FPrelistenMute)
                TogglePrelistenMute();
        }
        return 0;
    case vc::kWatchdogPing:
        // The answer is the current value of an atomic flag, so the sender of the ping learns more
        // than that the message loop is turning.
        return WatchdogAlive.load();
    default:
        return DefWindowProc(FWnd, AMsg, AWParam, ALParam);
    }
}

// Sorts the records other programs send by their number. The data belongs to the sender and is
// valid only while the message is handled, so each record is decoded before the method returns.
// Unknown numbers are ignored, and the answer stays 0 unless an event was really added.
void TForm1::OnCopyData(const COPYDATASTRUCT &ARecord, LRESULT &AResult)
{
    AResult = 0;
    switch (ARecord.dwData) {
    case vc::CopyDataEventsHandOver:
        // A record that cannot be decoded is logged with its size only, and the events stay as
        // they are.
        if (const auto r = vc::DecodeEventsHandOver(ARecord.lpData, qsizetype(ARecord.cbData))) {
            vc::UpdateSpotwrightEvents(r->Path, r->Clear);
        } else {
            vc::WriteMainLog(QStringLiteral("Ignored an advertisement events record of %1 bytes.").arg(ARecord.cbData),
                             vc::rtError);
        }
        break;
    case vc::CopyDataLibraryUpdate: {
        vc::TLibraryUpdateEvent e;
        if (!vc::ReadLibraryUpdateEvent(ARecord, e))
            break;
        // Answered 1 only when the event was really added: the sender reports success on it.
        // The scheduler logs why it refuses one.
        if (vc::AddLibraryUpdateEvent(e.Days, e.Time, e.Command))
            AResult = 1;
        break;
    }
    case vc::CopyDataNewEventCommand:
        if (const auto cmd = vc::DecodeNewEventCommand(ARecord.lpData, qsizetype(ARecord.cbData))) {
            // The command is put into the shared slot before the new event is opened, as opening
            // it takes no argument. The main window is brought up last, when the event is there to
            // be seen.
            vc::PendingEventCommand() = *cmd;
            vc::OpenHandedOverEvent();
            FDm.ShowMainWindow();
        } else {
            vc::WriteMainLog(QStringLiteral("Ignored a new event record of %1 bytes.").arg(ARecord.cbData), vc::rtError);
        }
        break;
    default:
        break;
    }
}

// ---- layout, the Additional Zone window, profile loading and the rights view ----------------

namespace {

// The logo: a double click or a right press changes it.
class TLogoLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // Left empty, the label behaves like an ordinary picture: a right press is passed on to
    // QLabel, and a double click is accepted without effect.
    std::function<void()> OnChange;

protected:
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override
    {
        if (OnChange)
            OnChange();
        AEvent->accept();
    }
    void mousePressEvent(QMouseEvent *AEvent) override
    {
        if (AEvent->button() == Qt::RightButton && OnChange) {
            OnChange();
            AEvent->accept();
            // The press is finished here, so the base class does not handle it a second time.
            return;
        }
        QLabel::mousePressEvent(AEvent);
    }
};

} // namespace

// Creates the layout with its panels and the View menu whose items switch them. It runs inside
// FormCreate, before a profile exists, so the items are only connected here; LoadProfile sets
// their ticks later. The handlers look the profile up when they run and cope with its absence.
void TForm1::CreateLayout(QWidget *ACentral, QBoxLayout *ALayout)
{
    // Made together with the layout, because LoadProfile uses it at the very start to take a
    // playing playlist out of the tabs before they are rebuilt.
    FRetired = std::make_unique<vc::TRetiredPlaylists>();
    FLayout = std::make_unique<vc::TMainLayout>(ACentral, *this);
    MainLogView = vc::MakeMainLogView(*FLayout->MainLogFr);
    auto *right = new QVBoxLayout(FLayout->pnRight);
    right->setContentsMargins(0, 0, 0, 0);
    CreatePlaylistZone(FLayout->pnRight, right);
    right->addWidget(FLayout->pnFileInfo);
    SuLevelGraph23 = CreateLevelMeter(FLayout->pnVUColumn, "SuLevelGraph23");
    // The meter's own width limits are lifted, so that the width of the column around it, changed
    // by ShowPlaylistVUMeter, decides how wide it is.
    SuLevelGraph23->setMinimumWidth(0);
    SuLevelGraph23->setMaximumWidth(QWIDGETSIZE_MAX);
    FLayout->pnVUColumn->layout()->addWidget(SuLevelGraph23);
    ALayout->addWidget(FLayout->Splitter2, 1);
    setMinimumSize(vc::MainWindowMinimumSize(true, logicalDpiX()));
    // A resized left panel fits the window again once the interface is up.
    connect(FLayout->Splitter2, &QSplitter::splitterMoved, this, [this] {
        // The fitting is posted, so it runs after the splitter has finished its move. Moves before
        // the first OnUpdateUI, and those of a minimised window, are left out because the widths
        // are not meaningful then.
        if (UIInitialized && !isMinimized())
            PostMessage(FWnd, WM_APP + 0xE2, 0, 0);
    });

    QMenu *view = menuBar()->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("View1"));
    QMenu *wz = view->addMenu(QStringLiteral("Work zones"));
    wz->setObjectName(QStringLiteral("Workzones1"));
    auto *group = new QActionGroup(wz);
    for (int i = 0; i < 3; ++i) {
        miWz[i] = wz->addAction(QString::number(i + 1));
        miWz[i]->setObjectName(QStringLiteral("miWz%1").arg(i + 1));
        miWz[i]->setCheckable(true);
        miWz[i]->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)));
        group->addAction(miWz[i]);
        connect(miWz[i], &QAction::triggered, this, [this, i] {
            if (!UAC::HasPerm(ucMoveUI, true))
                return;
            // The choice is stored first because ApplyWorkZoneLayout reads it from the profile.
            // The argument false includes the Additional Zone.
            if (TProfileStd *p = Profile())
                p->WorkZones = i + 1;
            ApplyWorkZoneLayout(false);
            MarkProfileChanged();
        });
    }
    DZone = wz->addAction(QStringLiteral("Additional"));
    DZone->setObjectName(QStringLiteral("DZone"));
    DZone->setShortcut(QKeySequence(QStringLiteral("Ctrl+4")));
    vc::ConnectRightsToggle(DZone, ucMoveUI, [this](bool) { UpdateAdditionalWZState(); });
    ShowLeftPanel = view->addAction(QStringLiteral("Left panel"));
    ShowLeftPanel->setObjectName(QStringLiteral("ShowLeftPanel"));
    ShowLeftPanel->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    vc::ConnectRightsToggle(ShowLeftPanel, ucMoveUI, [this](bool) {
        ShowLeftPanelClick();
        MarkProfileChanged();
    });
    const char *leftItems[][2] = {{"FileExplorer1", "File Explorer"}, {"Search1", "Search"}, {"Schedule1", "Schedule"},
                                  {"FX1", "FX"}};
    for (int i = 0; i < 4; ++i) {
        QAction *a = view->addAction(QLatin1String(leftItems[i][1]));
        a->setObjectName(QLatin1String(leftItems[i][0]));
        // The keys follow the order of the table: F1 to F4 for the items 0 to 3, and the same
        // number selects the fixed tab in FileExplorer1Click. Changing the order of one without
        // the other would open the wrong page.
        a->setShortcut(QKeySequence(Qt::Key(Qt::Key_F1 + i)));
        connect(a, &QAction::triggered, this, [this, i] { FileExplorer1Click(i); });
    }
    VUmeterneartheplaylist1 = view->addAction(QStringLiteral("Show VU meter near the playlist"));
    VUmeterneartheplaylist1->setObjectName(QStringLiteral("VUmeterneartheplaylist1"));
    vc::ConnectRightsToggle(VUmeterneartheplaylist1, ucMoveUI, [this](bool ATick) {
        ShowPlaylistVUMeter(ATick);
        if (TProfileStd *p = Profile())
            p->VUMeterNearPlaylist = ATick;
    });
    CreateToolbar(ACentral, ALayout, view);
    Fullscreen1 = view->addAction(QStringLiteral("Full Screen"));
    Fullscreen1->setObjectName(QStringLiteral("Fullscreen1"));
    Fullscreen1->setShortcut(QKeySequence(Qt::Key_F11));
    Fullscreen1->setCheckable(true);
    connect(Fullscreen1, &QAction::triggered, this, [this](bool ATick) { Fullscreen1Click(ATick); });
    QMenu *access = view->addMenu(QStringLiteral("Accessibility (Screen Reader)"));
    access->setObjectName(QStringLiteral("miAccessibility"));
    QAction *sr = access->addAction(QStringLiteral("Accessibility (Screen Reader)"));
    sr->setObjectName(QStringLiteral("ScreenReaderMode1"));
    sr->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+A")));
    sr->setCheckable(true);
    sr->setChecked(SystemIni() && SystemIni()->ScreenReaderMode);
    connect(sr, &QAction::triggered, this, [this] { ScreenReaderMode1Click(); });
    auto *logo = new TLogoLabel(ACentral);
    logo->OnChange = [this] { imgLogoDblClick(); };
    imgLogo = logo;
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setToolTip(QStringLiteral("Right click to change the logo"));
    ALayout->insertWidget(0, imgLogo, 0, Qt::AlignRight);
    Statusbar2 = view->addAction(QStringLiteral("Status bar"));
    Statusbar2->setObjectName(QStringLiteral("Statusbar2"));
    vc::ConnectRightsToggle(Statusbar2, ucMoveUI, [this](bool ATick) {
        statusBar()->setVisible(ATick);
        if (TProfileStd *p = Profile())
            p->ShowStatusBar = ATick;
    });
}

// The menu item's tick is the source of truth: the zone's window and the profile both follow it.
// Callers therefore set the tick first and call this afterwards.
void TForm1::UpdateAdditionalWZState()
{
    VC_ASSERT_MAIN_THREAD();
    const bool on = DZone && DZone->isChecked();
    if (FZoneFrm)
        FZoneFrm->ZoneShow(on);
    if (TProfileStd *p = Profile())
        p->WorkZoneD = on;
}

void TForm1::ShowLeftPanelClick()
{
    VC_ASSERT_MAIN_THREAD();
    // A missing menu item counts as switched on. The window's minimum size depends on the panel as
    // well, so it is set anew together with the visibility.
    const bool on = !ShowLeftPanel || ShowLeftPanel->isChecked();
    if (FLayout)
        FLayout->pnLeft->setVisible(on);
    setMinimumSize(vc::MainWindowMinimumSize(on, logicalDpiX()));
    if (TProfileStd *p = Profile())
        p->ShowLeftTab = on;
}

// Opens one of the fixed pages of the left panel, brings the panel back if it is hidden, and puts
// the focus where the user will type. Numbers outside the fixed tabs are ignored.
void TForm1::FileExplorer1Click(int ATag)
{
    VC_ASSERT_MAIN_THREAD();
    if (!FLayout || ATag < 0 || ATag >= FLayout->rkSmartTabs2->FixedTabs)
        return;
    FLayout->rkSmartTabs2->SetActiveTab(ATag);
    if (ShowLeftPanel && !ShowLeftPanel->isChecked()) {
        // setChecked does not emit the triggered signal, so the handler that shows the panel is
        // called by hand.
        ShowLeftPanel->setChecked(true);
        ShowLeftPanelClick();
    }
    // The explorer's list, the search box, the scheduler's event list; the FX page none. A
    // control that cannot take the focus is left as it is.
    QWidget *target = nullptr;
    if (ATag == 0)
        target = vc::MainExplorerFocusWidget();
    else if (ATag == 1)
        target = vc::MainSearchFocusWidget();
    else if (ATag == 2 && MainSchedulerFr)
        target = MainSchedulerFr->EventList;
    if (target && target->isVisible() && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

void TForm1::ApplyWorkZoneLayout(bool ASkipAdditional)
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p || !FLayout)
        return;
    // The number of zones is applied in any case. The Additional Zone is a window of its own and
    // is left out when the caller asks for that, as LoadProfile does until its second phase.
    FLayout->ApplyWorkZones(p->WorkZones);
    if (!ASkipAdditional && DZone) {
        DZone->setChecked(p->WorkZoneD);
        UpdateAdditionalWZState();
    }
}

void TForm1::RestoreWindowPosition()
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    // A maximised or full-screen window has its place from the system, and moving it would take it
    // out of that state.
    if (!p || isMaximized() || isFullScreen())
        return;
    QScreen *scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!scr)
        return;
    // The stored place may belong to a screen arrangement that is gone, so it is worked out
    // against the present screen's free area and the width of the whole desktop.
    move(vc::RestoredWindowPosition(size(), p->FormLeft, p->FormTop, scr->availableGeometry(),
                                    scr->virtualGeometry().width()));
}

// Works out how wide the left panel may be so that the contents fit into the window. The sizes are
// set only if that width differs from the present one, and the panel's height is passed on
// unchanged.
void TForm1::FitLeftPanel()
{
    VC_ASSERT_MAIN_THREAD();
    if (!FLayout || !centralWidget())
        return;
    const int w = vc::FitLeftPanelWidth(centralWidget()->sizeHint().width(), width(), FLayout->pnLeft->width(),
                                        logicalDpiX());
    if (w != FLayout->pnLeft->width())
        FLayout->ApplySizes(w, FLayout->pnControl->height());
}

// The second phase of a profile load, started by the message LoadProfile posts. It restores what
// needs existing frames and a laid-out window: columns, tab states, fonts and the panes of the top
// row. When it is done the interface counts as ready.
void TForm1::OnUpdateUI()
{
    VC_ASSERT_MAIN_THREAD();
    // The playlist views take the profile's column layout.
    if (TProfileStd *p = Profile(); p && FPlaylistZone)
        FPlaylistZone->RestoreMasterColumns(*p->Col_Master);
    // The left panel's scheduler, search and log columns and options.
    if (TProfileStd *p = Profile()) {
        if (MainSchedulerFr)
            RestoreTreeColumns(MainSchedulerFr->EventList, p->Col_Schedule);
        vc::RestoreMainSearchOptions(*p);
        if (MainLogView)
            MainLogView->RestoreMainOptions(*p);
    }
    // The centre panel by the profile (its item's command), the MIC buttons with it.
    if (TProfileStd *p = Profile(); p && Centerpanel1) {
        // The tick and the command are two steps, because setChecked does not run the handler. The
        // handler is called directly, without the permission check that a click goes through.
        Centerpanel1->setChecked(p->ShowCenterPanel);
        Centerpanel1Click(p->ShowCenterPanel);
    }
    UpdateInterfaceFromProfile(false);
    UpdateRecentMenu();
    RebuildMoveToMenus();
    // The row's panes from the profile's proportions, whatever the width, in the laid-out
    // window.
    for (QLayout *l : {layout(), centralWidget() ? centralWidget()->layout() : nullptr})
        if (l) {
            l->invalidate();
            l->activate();
        }
    // A remembered width of -1 matches no real one, so the panes are sized again even if the
    // window is as wide as at the last load.
    FLastAutoPanelSizeWidth = -1;
    AutoSizeNowPlayingPanels();
    LoadButtonStyles(false);
    // The second phase of a profile load: the new frames take their stored state.
    vc::RestoreTabStates({pcPlaylist}, WriteStartupLog);
    if (TProfileStd *p = Profile()) {
        vc::SetVisRMSMode(p->LevelMeterRMS);
        UpdateChecker->SetEnabled(p->AutoCheckUpdates);
        const QFileInfo fi(ProfileFileName());
        TNotesFrm *notes = NotesWindow();
        // The notes window keeps its position beside the profile under the same name:
        // "Morning.prf" gives "Morning.notespos" in the same folder.
        notes->SuPosSave->SetIniFileName(fi.path() + QLatin1Char('/') + fi.completeBaseName() +
                                         QStringLiteral(".notespos"));
        if (p->NotesFont)
            notes->Memo1->setFont(p->NotesFont->ToQFont());
        notes->SetSimpleMode(p->NotesReadTag);
    }
    if (DZone)
        if (TProfileStd *p = Profile()) {
            DZone->setChecked(p->WorkZoneD);
            UpdateAdditionalWZState();
        }
    LoginDefaultUser();
    FitLeftPanel();
    // After the first load only a shown filter bar is laid out again (its captions measured
    // anew); later loads always.
    if (MainSchedulerFr && (FProfileLoadCount > 1 || MainSchedulerFr->FilterVisible()))
        MainSchedulerFr->SetFilterVisible(MainSchedulerFr->mShowFilters->isChecked());
    ApplyTabSize();
    if (TProfileStd *p = Profile())
        vc::RestoreMainExplorerOptions(*p);
    // Applying the stored values above may have marked the profile as changed. The saver is
    // stopped again, as at the end of LoadProfile, so that loading alone does not cause a save.
    if (FProfileSaver)
        FProfileSaver->Stop();
    WriteStartupLog(QStringLiteral("Update UI done"));
    // From here on a moved splitter posts the fitting of the left panel.
    UIInitialized = true;
    if (pnLoading)
        pnLoading->hide();
}

// Gathers the controls that depend on the user's rights into one structure and has them updated
// together. It is connected to the change of user, so it runs at each login or lock; controls that
// do not exist yet are passed on as null or left out.
void TForm1::UpdateVisibleControlsUAC()
{
    VC_ASSERT_MAIN_THREAD();
    vc::TRightsView v;
    v.User2 = User2;
    v.SettingsItems = {findChild<QAction *>(QStringLiteral("N33")), mLoadProfile, Deleteprofile1};
    v.tbVol = tbVol;
    v.OptionButtons = {btRepeat, btBreak, btShuffle, btRepeatList};
    v.Playlists = FPlaylistZone.get();
    v.AdditionalZone = FZoneFrm.get();
    v.DSPItems = {Gain};
    if (DSPManagerFr)
        v.DSPItems << DSPManagerFr->lDSP;
    // The microphone window may be missing, in which case only its entry is omitted.
    if (TMicDSPFrm *mic = MicDSPFrm())
        v.DSPItems << mic->DSPManagerFr->lDSP;
    vc::UpdateVisibleControlsUAC(v);
    // An empty profile list stays disabled for everyone.
    if (mLoadProfile && mLoadProfile->isEmpty())
        mLoadProfile->menuAction()->setEnabled(false);
}

void TForm1::UpdateTrackFromCuebench()
{
    VC_ASSERT_MAIN_THREAD();
    if (FPlaylistZone)
        vc::UpdateTrackFromCuebench(*FPlaylistZone, MainPlayback);
}

// Switches full screen on and off and keeps the normal bounds in the profile, so the way back
// works after a restart too.
void TForm1::Fullscreen1Click(bool ATick)
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p)
        return;
    if (ATick) {
        // Bounds are stored only when the window is not full screen already; otherwise the
        // screen's size would replace the normal size that is needed for the way back.
        if (!isFullScreen())
            vc::StoreWindowBounds(*p, geometry(), isMaximized(), false);
        // The monitor nearest to the window.
        QScreen *scr = QGuiApplication::screenAt(geometry().center());
        // The window's centre can lie outside the monitors, for instance when it is dragged half
        // off the desktop. The window's own screen is used then, and after that the primary one.
        if (!scr)
            scr = screen() ? screen() : QGuiApplication::primaryScreen();
        if (scr && windowHandle())
            windowHandle()->setScreen(scr);
        if (scr)
            setGeometry(scr->geometry());
        showFullScreen();
    } else {
        showNormal();
        // A stored width of zero or less holds no usable size and brings the window back
        // maximised.
        if (p->FormWidth <= 0)
            showMaximized();
        else
            setGeometry(p->FormLeft, p->FormTop, p->FormWidth, p->FormHeight);
    }
    p->FormFullScreen = ATick;
}

// Switches the mode for screen readers. The menu item has already changed its own tick when this
// runs, so each way out without a change sets the tick back to the stored state.
void TForm1::ScreenReaderMode1Click()
{
    VC_ASSERT_MAIN_THREAD();
    auto *item = findChild<QAction *>(QStringLiteral("ScreenReaderMode1"));
    TSystemIni *sys = SystemIni();
    if (!sys || !UAC::HasPerm(ucSettings, true)) {
        if (item && sys)
            item->setChecked(sys->ScreenReaderMode);
        return;
    }
    // The question is asked only when the mode is being switched on; switching it off goes through
    // at once.
    if (!sys->ScreenReaderMode &&
        MyMessageBox(vc::ScreenReaderQuestion(), QStringLiteral("Screen reader"), MB_YESNO | MB_ICONQUESTION) != IDYES) {
        if (item)
            item->setChecked(false);
        return;
    }
    sys->ScreenReaderMode = !sys->ScreenReaderMode;
    if (item)
        item->setChecked(sys->ScreenReaderMode);
    MyMessageBox(vc::ScreenReaderResult(sys->ScreenReaderMode), QString(), MB_ICONINFORMATION);
    sys->Save();
}

// Shows the profile's logo. A picture that cannot be loaded is reported, but the label still takes
// what the loader returned. The logo stays hidden when the player settings say so.
void TForm1::LoadLogo()
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!imgLogo || !p)
        return;
    QString err;
    imgLogo->setPixmap(vc::LoadLogoPicture(p->CustomLogoPath, &err));
    if (!err.isEmpty())
        ReportPlaybackError(err);
    const TPlayerIni *pl = PlayerIni();
    imgLogo->setVisible(!(pl && pl->HideLogo));
}

void TForm1::ChangeLogo(const QString &AChosen)
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!p)
        return;
    QString copy, err;
    // The picture is copied into the data folder and the profile stores the copy, so the logo
    // survives if the chosen file is moved or deleted. If copying fails, the previous logo stays.
    if (!vc::CopyLogoToDataFolder(AChosen, UsrDir(), copy, err)) {
        MyMessageBox(QStringLiteral("An error occurred while changing logo picture: %1").arg(err), QStringLiteral("Error"),
                     MB_ICONERROR);
        return;
    }
    p->CustomLogoPath = copy;
    LoadLogo();
    MarkProfileChanged();
}

void TForm1::ApplyTabSize()
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    // A size of zero or less means that none is set, and the strips keep the height they have.
    if (!p || !FLayout || p->TabSize <= 0)
        return;
    const int h = vc::ScaleByDPI(p->TabSize, logicalDpiX());
    for (TrkSmartTabs *t : TabStrips())
        t->setFixedHeight(h);
}

// Collects the tab strips that exist at the moment of the call, those of the layout and of the
// Additional Zone included, so fonts, colours and heights reach the same set. Missing parts are
// left out, which makes it usable while the window is only partly built.
std::vector<TrkSmartTabs *> TForm1::TabStrips() const
{
    std::vector<TrkSmartTabs *> r;
    for (TrkSmartTabs *t :
         {rkSmartTabs1, FLayout ? FLayout->rkSmartTabs2 : nullptr, FLayout ? FLayout->rkSmartTabs3 : nullptr,
          FLayout ? FLayout->rkSmartTabs4 : nullptr, FLayout ? FLayout->rkSmartTabs5 : nullptr,
          FZoneFrm ? FZoneFrm->rkSmartTabs3 : nullptr})
        if (t)
            r.push_back(t);
    return r;
}

// ---- the other View commands -------------------------------------------------------------

void TForm1::CreateViewItems()
{
    // The menu is made by CreateLayout, and without it there is no place for the items.
    auto *view = findChild<QMenu *>(QStringLiteral("View1"));
    if (!view)
        return;
    // Each item gets an object name, which language files use to find its text.
    const auto item = [](QMenu *AMenu, const char *AName, const QString &AText) {
        QAction *a = AMenu->addAction(AText);
        a->setObjectName(QLatin1String(AName));
        return a;
    };
    TrackInformation1 = item(view, "TrackInformation1", QStringLiteral("Track Information"));
    TrackInformation1->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    TrackInformation1->setCheckable(true);
    TrackInformation1->setChecked(FLayout && !FLayout->pnFileInfo->isHidden());
    connect(TrackInformation1, &QAction::triggered, this, [this] { TrackInformation1Click(); });

    // The centre panel stands at the right of the left panel's tab zone, over its full
    // height: the strip and its pages go into a column beside it.
    if (FLayout && pnlCenterLevel) {
        // The old layout is taken apart so that the panel can get a row with the centre panel at
        // its side. takeAt hands over the layout item, which is deleted here; the widget it stood
        // for remains a child of the panel and is collected for the new column.
        QWidget *ctl = FLayout->pnControl;
        QLayout *old = ctl->layout();
        std::vector<QWidget *> parts;
        while (QLayoutItem *it = old->takeAt(0)) {
            if (it->widget())
                parts.push_back(it->widget());
            delete it;
        }
        // A widget can hold one layout at a time, so the old one has to be gone before the new row
        // is installed.
        delete old;
        auto *row = new QHBoxLayout(ctl);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *column = new QVBoxLayout;
        column->setSpacing(0);
        // The strip keeps its natural height with a stretch of 0, and the pages take the rest of
        // the column.
        for (QWidget *w : parts)
            column->addWidget(w, w == FLayout->rkSmartTabs2 ? 0 : 1);
        row->addLayout(column, 1);
        row->addWidget(pnlCenterLevel);
    }
    Centerpanel1 = item(view, "Centerpanel1", QStringLiteral("MIC and VU meter in the center"));
    Centerpanel1->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    vc::ConnectRightsToggle(Centerpanel1, ucMoveUI, [this](bool ATick) {
        Centerpanel1Click(ATick);
        MarkProfileChanged();
    });

    QMenu *top = view->addMenu(QStringLiteral("Top panel"));
    top->setObjectName(QStringLiteral("Toppanel1"));
    auto *styles = new QActionGroup(top);
    const std::tuple<QAction **, const char *, const char *, int> topItems[] = {
        {&NPLarge1, "NPLarge1", "Large", 1},
        {&NPFull1, "NPFull1", "Full", 0},
        {&NPMin1, "NPMin1", "Minimal", -1},
        {&NPHide1, "NPHide1", "Hide", -2}};
    for (const auto &[slot, name, text, tag] : topItems) {
        QAction *a = item(top, name, QLatin1String(text));
        a->setCheckable(true);
        // The number is the value stored in NowPlayingViewStyle: 1 for large, 0 for full, -1 for
        // minimal and -2 for hidden. TopPanelItem finds the item for a stored style by it.
        a->setProperty("vcTag", tag);
        styles->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { NPFull1Click(a); });
        *slot = a;
    }
    NPFull1->setChecked(true); // the window's own style until a profile gives one

    ColorsandFonts1 = item(view, "ColorsandFonts1", QStringLiteral("Colors and Fonts..."));
    connect(ColorsandFonts1, &QAction::triggered, this, [this] { ColorsandFonts1Click(); });
    cbCenterList = item(view, "cbCenterList", QStringLiteral("Playlist centering"));
    cbCenterList->setCheckable(true);
    cbCenterList->setChecked(Profile() && Profile()->CenterList);
    connect(cbCenterList, &QAction::triggered, this, [this] { cbCenterListClick(); });

    if (auto *access = findChild<QMenu *>(QStringLiteral("miAccessibility"))) {
        UsetextVSTUI1 = item(access, "UsetextVSTUI1", QStringLiteral("Use text VST UI"));
        UsetextVSTUI1->setCheckable(true);
        UsetextVSTUI1->setChecked(SystemIni() && SystemIni()->ScreenReaderVSTTextUI);
        connect(UsetextVSTUI1, &QAction::triggered, this, [this] { UsetextVSTUI1Click(); });
    }

    // The clock's and the hour's menu; the label opening it sets its tag.
    ClockPopup = new QMenu(this);
    ClockPopup->setObjectName(QStringLiteral("ClockPopup"));
    Fontcolor3 = item(ClockPopup, "Fontcolor3", QStringLiteral("Font color..."));
    connect(Fontcolor3, &QAction::triggered, this, [this] { Fontcolor3Click(); });
    for (QLabel *l : {lbTimeDisplay, lbThisHour}) {
        if (!l)
            continue;
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(l, &QWidget::customContextMenuRequested, this, [this, l](const QPoint &APos) {
            // One menu serves both labels, so the one that opens it leaves its mark: 1 for the
            // hour, 0 for the clock. Fontcolor3Click reads it to know whose colour to change.
            ClockPopup->setProperty("vcTag", l == lbThisHour ? 1 : 0);
            ClockPopup->popup(l->mapToGlobal(APos));
        });
    }
}

// Shows or hides the centre panel and adjusts what depends on it. It is called both by the menu
// item, after the rights check, and by OnUpdateUI with the stored value, so it does not mark the
// profile as changed; the menu handler does that.
void TForm1::Centerpanel1Click(bool ATick)
{
    VC_ASSERT_MAIN_THREAD();
    if (pnlCenterLevel)
        pnlCenterLevel->setVisible(ATick);
    if (FLayout)
        FLayout->PageControl1->setContentsMargins(0, 0, ATick ? 0 : 1, 0);
    // The centre panel's meter stands in for the one beside the gain.
    if (SuLevelGraph21)
        SuLevelGraph21->setVisible(!ATick);
    if (MicBtn && pnlCenterLevel)
        UpdateMicButtonDisplay(); // the push-to-talk labels with it
    if (TProfileStd *p = Profile())
        p->ShowCenterPanel = ATick;
}

void TForm1::ShowFocusedTrackInfo(bool AReadAgain)
{
    // A delayed reading may be pending after a renamed file. It is dropped because the information
    // is read right now.
    tmrUpdateTagInfo.stop();
    if (vc::TFileInfoFr *fr = vc::TrackInfoFrame()) {
        fr->FPlaybackControl = ::PlaybackControl;
        fr->UpdateTagEdit(AReadAgain, -1, false);
    }
}

void TForm1::TrackInformation1Click()
{
    VC_ASSERT_MAIN_THREAD();
    QWidget *info = FLayout ? FLayout->pnFileInfo : nullptr;
    if (!info)
        return;
    // Not an auto-check item: a refusal leaves the tick on the panel's state.
    if (!UAC::HasPerm(ucMoveUI, true)) {
        TrackInformation1->setChecked(!info->isHidden());
        return;
    }
    // isHidden tells the panel's own state, whereas isVisible would also be false while the whole
    // window is hidden or minimised. The toggle and the stored value therefore describe the panel
    // alone.
    info->setVisible(info->isHidden());
    if (vc::TFileInfoFr *fr = vc::TrackInfoFrame())
        fr->UpdateHeight();
    const bool shown = !info->isHidden();
    TrackInformation1->setChecked(shown);
    ShowFocusedTrackInfo(false);
    if (TProfileStd *p = Profile())
        p->ShowInformation = shown;
    MarkProfileChanged();
}

static QAction *TopPanelItem(std::initializer_list<QAction *> AItems, int AStyle)
{
    // A style number without an item gives null, and the callers test for it; a profile with an
    // unknown number then simply leaves the items unticked.
    for (QAction *a : AItems)
        if (a && a->property("vcTag").toInt() == AStyle)
            return a;
    return nullptr;
}

void TForm1::NPFull1Click(QAction *AItem)
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    if (!AItem || !p)
        return;
    // FTopPanelStyle still holds the style that is really applied, as the profile is changed only
    // after this check.
    if (!UAC::HasPerm(ucMoveUI, true)) {
        // The group ticked the item already; the tick goes back to the style in force.
        AItem->setChecked(false);
        if (QAction *now = TopPanelItem({NPLarge1, NPFull1, NPMin1, NPHide1}, FTopPanelStyle))
            now->setChecked(true);
        return;
    }
    p->NowPlayingViewStyle = AItem->property("vcTag").toInt();
    ApplyTopPanelStyle();
    AItem->setChecked(true);
    MarkProfileChanged();
}

// Applies a stored style during a profile load. setChecked does not emit the triggered signal, so
// NPFull1Click is not run: no permission is asked and the profile is not marked as changed.
void TForm1::RunTopPanelStyleItem(int AStyle)
{
    VC_ASSERT_MAIN_THREAD();
    // Full is the window's default: unticked first so that its layout is always applied;
    // the profile's values (fonts, sizes) may differ from the last load's, so the other
    // styles are applied again too.
    if (NPFull1)
        NPFull1->setChecked(false);
    if (QAction *a = TopPanelItem({NPLarge1, NPFull1, NPMin1, NPHide1}, AStyle))
        a->setChecked(true);
    ApplyTopPanelStyle(true);
}

void TForm1::ColorsandFonts1Click()
{
    VC_ASSERT_MAIN_THREAD();
    OpenSettingsWindow(8, -1);
}

void TForm1::cbCenterListClick()
{
    VC_ASSERT_MAIN_THREAD();
    if (TProfileStd *p = Profile())
        p->CenterList = cbCenterList->isChecked();
    MarkProfileChanged();
}

// Switches the text interface for plug-ins. As with the screen-reader item, the tick is set from
// the stored value at the end of both paths, so it shows the setting and not the click.
void TForm1::UsetextVSTUI1Click()
{
    VC_ASSERT_MAIN_THREAD();
    TSystemIni *sys = SystemIni();
    if (!sys || !UAC::HasPerm(ucSettings, true)) {
        UsetextVSTUI1->setChecked(sys && sys->ScreenReaderVSTTextUI);
        return;
    }
    sys->ScreenReaderVSTTextUI = !sys->ScreenReaderVSTTextUI;
    UsetextVSTUI1->setChecked(sys->ScreenReaderVSTTextUI);
    sys->Save();
}

void TForm1::Fontcolor3Click()
{
    VC_ASSERT_MAIN_THREAD();
    TProfileStd *p = Profile();
    QLabel *label = ClockPopup && ClockPopup->property("vcTag").toInt() == 1 ? lbThisHour : lbTimeDisplay;
    if (!p || !label || !lbTimeDisplay || !lbThisHour)
        return;
    // The dialog starts from the label's present colour and works on a copy of the custom colours.
    // If the user cancels, neither the label nor the profile is changed.
    QColor c = label->palette().color(QPalette::WindowText);
    QStringList custom = p->CustomColors;
    if (!ZonePickColor(c, custom))
        return;
    SetPaletteColour(label, QPalette::WindowText, c);
    p->CustomColors = custom;
    // Both colours are read back from the labels, so the one that was not picked is stored as it
    // is shown at this moment.
    p->ClockFontColor = vc::QColorToTColor(lbTimeDisplay->palette().color(QPalette::WindowText));
    p->HourFontColor = vc::QColorToTColor(lbThisHour->palette().color(QPalette::WindowText));
    MarkProfileChanged();
}

void TForm1::imgLogoDblClick()
{
    VC_ASSERT_MAIN_THREAD();
    if (!UAC::HasPerm(ucLogo, true))
        return;
    // A dialog set from outside takes the place of the file dialog. An empty name means that
    // nothing was chosen, and the logo stays.
    const QString fn = LogoFileDialog ? LogoFileDialog()
                                      : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                     QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (!fn.isEmpty())
        ChangeLogo(fn);
}
