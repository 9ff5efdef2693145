// The main window's way into the options dialog and the small tool windows: "Settings..."
// with its key, the two data folders (administrators only), and the Tools items of the
// requested songs, the playback queue, the broadcasting statistics and the song-request
// repeat protection.
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/profile.h"
#include "core/sysutils.h"
#include "player/mainwindow/frm_notes.h"
#include "player/playout/dm_player.h"
#include "player/playout/ui/frm_repeat.h"
#include "player/scheduler/ui/frm_sweepers.h"
#include "player/settings/frm_hotkey.h"
#include "player/mainwindow/plmain.h"
#include "player/station/vc_station.h"
#include "player/mainwindow/vc_settingswindow.h"
#include "player/onair/vc_formcommands.h"
#include "player/onair/frm_playbackqueuewnd.h"
#include "player/onair/frm_repeatsr.h"
#include "player/onair/frm_songrequestwnd.h"
#include "player/onair/frm_timestretch.h"
#include "player/onair/frm_mixdown.h"
#include "player/playout/vc_uac.h"
#include "player/panels/fr_notepad.h"
#include "player/panels/fr_playlist.h"
#include "player/reports/ui/fr_log.h"
#include "player/scheduler/ui/fr_scheduler.h"
#include <QApplication>
#include <QShortcut>
#include <QTextEdit>

#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

// Builds the window's Settings and Tools menus and answers their items. CreateToolCommands takes
// each menu by its object name or makes it, then ties the items to TForm1 handlers. Most handlers
// just open a window, many of them after asking for a right at the moment of the click. Ctrl+F
// works differently: AddContextSearch gives N27 its key and takes it away again as the focus
// moves, and N27Click picks what to search from where the focus is.
void TForm1::CreateToolCommands()
{
    const auto item = [this](QMenu *AIn, const char *AName, const QString &ACaption, void (TForm1::*AHandler)()) {
        return vc::AddFormMenuItem(*this, AIn, AName, ACaption, QKeySequence(), AHandler);
    };
    QMenu *settings = nullptr;
    // An existing menu of this name is reused, so the items join it instead of a second Settings
    // menu appearing. Only direct children are looked at, which keeps submenus out.
    for (QMenu *m : menuBar()->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        if (m->objectName() == QLatin1String("Settings2"))
            settings = m;
    if (!settings) {
        // Right after the Playlist menu.
        settings = new QMenu(QStringLiteral("Settings"), menuBar());
        settings->setObjectName(QStringLiteral("Settings2"));
        const QList<QAction *> all = menuBar()->actions();
        // With three menus and Playlist at index 1, the new one goes before index 2. When Playlist
        // is missing (-1) or is the last menu, insertMenu gets a null action and appends.
        const qsizetype at = mPlaylist ? all.indexOf(mPlaylist->menuAction()) : -1;
        menuBar()->insertMenu(at >= 0 && at + 1 < all.size() ? all.at(at + 1) : nullptr, settings);
    }
    aSettings = item(settings, "aSettings", QStringLiteral("Settings..."), &TForm1::aSettingsExecute);
    aSettings->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    N48 = item(settings, "N48", QStringLiteral("Hot keys..."), &TForm1::N48Click);
    Crossfades2 = item(settings, "Crossfades2", QStringLiteral("Crossfades"), &TForm1::Crossfades2Click);
    Crossfades2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    settings->addSeparator();
    OpenSettingsfolder1 = item(settings, "OpenSettingsfolder1", QStringLiteral("Open Settings folder"),
                               &TForm1::OpenSettingsfolder1Click);
    OpenReportsfolder1 = item(settings, "OpenReportsfolder1", QStringLiteral("Open Reports folder"),
                              &TForm1::OpenReportsfolder1Click);
    // The rights are read each time the menu opens, so a change of user shows without any signal
    // from the login.
    connect(settings, &QMenu::aboutToShow, this, [this] {
        const bool admin = UAC::HasPerm(ucAdmin, false);
        OpenSettingsfolder1->setEnabled(admin);
        OpenReportsfolder1->setEnabled(admin);
    });

    QMenu *tools = menuBar()->findChild<QMenu *>(QStringLiteral("Tools1"));
    if (!tools) {
        tools = menuBar()->addMenu(QStringLiteral("Tools"));
        tools->setObjectName(QStringLiteral("Tools1"));
    }
    // The companion programs' actions, with their keys.
    const std::pair<QAction *, QKeySequence> modules[] = {
        {aModuleAds, QKeySequence(Qt::CTRL | Qt::Key_H)},
        {aModuleTrackvault, QKeySequence(Qt::CTRL | Qt::Key_B)},
        {aModuleReportGen, QKeySequence()},
    };
    for (const auto &[action, key] : modules) {
        // An action that was not created is skipped. For the others the key replaces whatever they
        // had, and an empty sequence leaves them without one.
        if (!action)
            continue;
        action->setShortcut(key);
        tools->addAction(action);
    }
    tools->addSeparator();
    Songrequests1 = item(tools, "Songrequests1", QStringLiteral("Song requests..."), &TForm1::Songrequests1Click);
    Playbackqueue1 = item(tools, "Playbackqueue1", QStringLiteral("Playback queue..."), &TForm1::Playbackqueue1Click);
    Broadcaststatistics1 = item(tools, "Broadcaststatistics1", QStringLiteral("Broadcasting statistics..."),
                                &TForm1::btn1Click);
    Songrequestrepeatprotection1 = item(tools, "Songrequestrepeatprotection1",
                                        QStringLiteral("Song request repeat protection..."),
                                        &TForm1::Songrequestrepeatprotection1Click);
    Autointro1 = item(tools, "Autointro1", QStringLiteral("Auto Intro"), &TForm1::Autointro1Click);
    Mixdownplaylist1 = item(tools, "Mixdownplaylist1", QStringLiteral("Render playlist to a file..."),
                            &TForm1::Mixdownplaylist1Click);
    Timestretch1 = item(tools, "Timestretch1", QStringLiteral("Time stretch..."), &TForm1::Timestretch1Click);
    item(tools, "Streamarchive1", QStringLiteral("Stream archive"), &TForm1::Streamarchive1Click);
}

void TForm1::OpenSettingsWindow(int ACatIdx, int ACatSubIdx) { vc::OpenSettingsWindow(*this, ACatIdx, ACatSubIdx); }

void TForm1::aSettingsExecute()
{
    OpenSettingsWindow(0, -1);
}

// The menu's enabling follows the login; the right is asked again here, where it protects.
void TForm1::OpenSettingsfolder1Click()
{
    // fromLocalFile builds a proper file URL, so blanks or a # in the folder's path do not break
    // it.
    if (UAC::HasPerm(ucAdmin, true))
        QDesktopServices::openUrl(QUrl::fromLocalFile(UsrDir()));
}

void TForm1::OpenReportsfolder1Click()
{
    if (UAC::HasPerm(ucAdmin, true))
        QDesktopServices::openUrl(QUrl::fromLocalFile(GetReportFolder()));
}

void TForm1::Songrequests1Click()
{
    TSongRequestFrm::ShowSongRequestWindow();
}

void TForm1::Playbackqueue1Click()
{
    TPlaybackQueueFrm::ShowPlaybackQueueWindow(this);
}

void TForm1::btn1Click()
{
    ShowBroadStatsWindow();
}

void TForm1::Songrequestrepeatprotection1Click()
{
    if (UAC::HasPerm(ucSettings, true))
        TRepeatSRFrm::ShowForm(this);
}

void TForm1::Mixdownplaylist1Click()
{
    ShowMixdownWindow();
}

void TForm1::Timestretch1Click()
{
    ShowTimeStretchDialog(this);
}

void TForm1::N48Click()
{
    if (!UAC::HasPerm(ucSettings, true))
        return;
    // Without a loaded profile nothing opens: the dialog takes the profile by reference and needs
    // a real one.
    TProfileStd *p = FStation.Settings().LoadedProfile();
    if (!p)
        return;
    // Whatever the dialog's result, it registers the profile's global keys again.
    ShowHotKeysDialog(this, *p);
}

void TForm1::Crossfades2Click()
{
    // Asked in the handler because Ctrl+J gets here without the menu ever being opened.
    if (UAC::HasPerm(ucSettings, true))
        vc::ShowCrossfadesWindow(*this);
}

void TForm1::Autointro1Click()
{
    if (UAC::HasPerm(ucSettings, true))
        vc::ShowAutoIntroWindow(*this);
}

void TForm1::rackListRepeatProtection1Click()
{
    if (UAC::HasPerm(ucSettings, true))
        TfrmRepeat::ShowForm(this);
}

void TForm1::Sweeperrepeatprotection1Click()
{
    if (UAC::HasPerm(ucSettings, true))
        ShowSweeperRepeatDialog(this);
}

namespace {

bool OwnShortcutContext(Qt::ShortcutContext AContext, bool AIsFocus)
{
    // Only contexts bound to a widget count. WidgetWithChildren holds for a focus anywhere below
    // its owner, plain Widget only when the owner itself has the focus. Window-wide and
    // application-wide shortcuts give false.
    return AContext == Qt::WidgetWithChildrenShortcut || (AContext == Qt::WidgetShortcut && AIsFocus);
}

// A widget between the focus and its window answers AKey itself: a shortcut of its own
// for itself or its children.
bool FocusHasOwnShortcut(QWidget *AFocus, const QKeySequence &AKey)
{
    // Climbs from the focus up to and including its window, then stops: for an editor in a frame
    // the steps are editor, frame, window. A parent window beyond that is not asked.
    for (QWidget *w = AFocus; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // Direct children only: a shortcut found deeper belongs to some other widget, which may
        // not be on the path to the focus.
        for (const QShortcut *s : w->findChildren<QShortcut *>(Qt::FindDirectChildrenOnly))
            if (s->isEnabled() && s->key() == AKey && OwnShortcutContext(s->context(), w == AFocus))
                return true;
        for (const QAction *a : w->actions())
            if (a->isEnabled() && a->shortcut() == AKey && OwnShortcutContext(a->shortcutContext(), w == AFocus))
                return true;
    }
    return false;
}

bool Holds(const QWidget *AOuter, const QWidget *AInner)
{
    // isAncestorOf is false for the widget itself, hence the separate comparison. A null on either
    // side gives false, so having no focus matches nothing.
    return AOuter && AInner && (AOuter == AInner || AOuter->isAncestorOf(AInner));
}

} // namespace

void TForm1::AddContextSearch(QMenu *AMenu)
{
    const QKeySequence key(Qt::CTRL | Qt::Key_F);
    N27 = vc::AddFormMenuItem(*this, AMenu, "N27", QStringLiteral("Search"), key, &TForm1::N27Click);
    // Two shortcuts on one key would block each other: while the focus sits in a widget
    // with its own Ctrl+F, the window's one steps aside.
    connect(qApp, &QApplication::focusChanged, N27, [this, key](QWidget *, QWidget *ANow) {
        // ANow is null when the application loses the focus; the key then comes back. N27 is the
        // connection's context object, so the connection ends with the action.
        N27->setShortcut(ANow && FocusHasOwnShortcut(ANow, key) ? QKeySequence() : key);
    });
}

void TForm1::N27Click()
{
    // An active aux player takes the command for itself. Even if it has no playlist frame the
    // search ends here and does not fall through to the main window.
    if (QWidget *aux = GetActiveAuxPlayer()) {
        if (auto *fr = aux->findChild<vc::TPlaylistFr *>())
            fr->ShowSearchPane();
        return;
    }
    QWidget *focus = QApplication::focusWidget();
    for (vc::TSchedulerFr *s : vc::GetSchedulerFrames())
        if (Holds(s->EventList, focus)) {
            s->ResetFind();
            // show() does nothing for a dialog that is already open, perhaps behind another
            // window; raise and activateWindow bring it forward with the keyboard.
            s->FindDialog()->show();
            s->FindDialog()->raise();
            s->FindDialog()->activateWindow();
            return;
        }
    // Looks upwards for a notepad or log frame whose editor or report list holds the focus. A
    // focus elsewhere in such a frame, on a button for example, does not match and the climb goes
    // on.
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (auto *np = qobject_cast<vc::TNotepadFr *>(w); np && Holds(np->Editor(), focus)) {
            np->ShowFindDialog();
            return;
        }
        if (auto *log = qobject_cast<TLogFr *>(w); log && Holds(log->lvReport, focus)) {
            log->ShowFindDialog();
            return;
        }
    }
    // The fallback for every other focus, and for none at all: the active playlist, if there is
    // one.
    if (vc::TPlaylistFr *fr = vc::ActivePlaylistFrame())
        fr->ShowSearchPane();
}

void TForm1::N49Click()
{
    // Hides rather than destroys the window, so the next call shows the same one again.
    if (QWidget *w = NotesWindow())
        w->setVisible(!w->isVisible());
}
