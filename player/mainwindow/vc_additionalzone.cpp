/*
 * Builds a second top-level window around one tab strip and one page control and hands both to the
 * zone code as work zone 2; the destructor takes them back. Init restores size and place from the
 * profile's position file, then applies the user's rights, which fix or free the size. FLockedPos
 * is the place shared by Init, ChangeUIUserRights and moveEvent: it follows the window while
 * moving is allowed and is where the window returns to while it is not. The window flags come from
 * two methods, each of which leaves the other's bits alone.
 */
#include "player/mainwindow/vc_additionalzone.h"

#include "controls/formbase.h"
#include "controls/supagecontrol.h"
#include "core/datafolder.h"
#include "core/inifile.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "player/mainwindow/vc_tabstrip.h"
#include "player/playout/vc_uac.h"
#include "ui/uihelpers_widgets.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QVBoxLayout>

TZoneFrm *ZoneFrm = nullptr;

namespace {

// The window system can place top-level windows (X11 and the test platforms; a Wayland
// compositor does not let a client move its windows).
bool CanPlaceWindows()
{
    // A prefix test, so that platform names such as "wayland-egl" count as well.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

TZoneFrm::TZoneFrm(vc::IZoneHost &AHost, QWidget *AMainWindow) : QWidget(nullptr), Menus(AHost, this, 2)
{
    setObjectName(QStringLiteral("ZoneFrm"));
    setWindowTitle(QStringLiteral("Vellacast"));
    // Init reads this property to find the window whose captions it takes over. A null main window
    // is allowed and skips that step; a given one must still exist whenever Init runs.
    setProperty("vcMainWindow", QVariant::fromValue(static_cast<QObject *>(AMainWindow)));
    resize(539, 352);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 2, 6, 6);
    lay->setSpacing(0);
    rkSmartTabs3 = new TrkSmartTabs(this);
    rkSmartTabs3->setObjectName(QStringLiteral("rkSmartTabs3"));
    rkSmartTabs3->setFixedHeight(27);
    rkSmartTabs3->MaxTabWidth = 120;
    pcZone2 = new TSuPageControl2(this);
    pcZone2->setObjectName(QStringLiteral("pcZone2"));
    lay->addWidget(rkSmartTabs3);
    lay->addWidget(pcZone2, 1);
    SuPosSave1 = new TSuPosSave(this);
    SuPosSave1->SetKey(QStringLiteral("Vc.ZoneD"));
    vc::SetWorkZone(2, {rkSmartTabs3, nullptr, pcZone2}, AHost);
    FEvents = std::make_unique<vc::TWorkZoneEvents>(AHost, 2, *rkSmartTabs3, *pcZone2);
    FEvents->AddMenu = Menus.pmAddPlaylist2;
    FEvents->TabMenu = Menus.pmZone2Control;
    // Only a drag from a playlist tree is taken; the tab under the cursor shows either way.
    rkSmartTabs3->OnDragOver = [this](int AIndex, const QMimeData *, QObject *ASource) {
        if (AIndex >= 0)
            rkSmartTabs3->SetActiveTab(AIndex);
        // A drag without a source widget is refused too.
        return ASource && ASource->inherits("TVirtualTreePlaylist");
    };
    ApplyWindowFlags();
    ChangeUIUserRights();
    // Set last, so that code going through the pointer finds a finished window.
    ZoneFrm = this;
}

TZoneFrm::~TZoneFrm()
{
    // The tab strip and pages are children, deleted by the QWidget destructor after this body. The
    // zone and its events let go of them here, while they still exist.
    vc::ClearWorkZone(2);
    FEvents.reset();
    // Another window that has since taken over the pointer stays registered.
    if (ZoneFrm == this)
        ZoneFrm = nullptr;
}

// Replaces just the window type and the stay-on-top bit, so the title and button hints from
// ChangeUIUserRights survive. Without player settings the result is an ordinary window that does
// not stay on top.
void TZoneFrm::ApplyWindowFlags()
{
    const TPlayerIni *pl = PlayerIni();
    Qt::WindowFlags f = windowFlags() & ~(Qt::WindowType_Mask | Qt::WindowStaysOnTopHint);
    // Its own task-bar entry, or a tool window that the task bar leaves out.
    f |= pl && !pl->AdditionalZoneOnTaskbar ? Qt::Tool : Qt::Window;
    if (pl && pl->AdditionalZoneAlwaysOnTop)
        f |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides a visible window, so equal flags return early to avoid a flicker, and a
    // window that was showing is shown again afterwards.
    if (f == windowFlags())
        return;
    const bool shown = isVisible();
    setWindowFlags(f);
    if (shown)
        show();
}

void TZoneFrm::Init()
{
    ApplyWindowFlags();
    // Disarms the lock first; otherwise moveEvent would undo the restored position of a visible
    // window for a user without ucMoveUI.
    FEnablePosHandler = false;
    // The stored size applies whatever the user may do; the rights fix it again below.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QString fn = ProfileFileName();
    if (!fn.isEmpty()) {
        SuPosSave1->SetIniFileName(PositionFileName(fn));
        SuPosSave1->RestorePos();
        EnsureFormOnScreen(this);
        vc::TIniFile ini;
        ini.Load(SuPosSave1->IniFileName());
        // A missing W or H falls back to the current size, so the 200 below replaces only a stored
        // zero or negative value: W=0 and H=300 give 200 by 300. A maximised window is not
        // resized.
        const bool maximised = ini.ReadInteger(SuPosSave1->Key(), QStringLiteral("S"), 0) == 1;
        int w = ini.ReadInteger(SuPosSave1->Key(), QStringLiteral("W"), width());
        int h = ini.ReadInteger(SuPosSave1->Key(), QStringLiteral("H"), height());
        if (!maximised && (w <= 0 || h <= 0))
            resize(w <= 0 ? 200 : w, h <= 0 ? 200 : h);
    }
    // The restored place is recorded before the lock is armed, and ChangeUIUserRights comes after
    // the resize because it fixes whatever size the window has at that moment.
    FLockedPos = pos();
    FEnablePosHandler = true;
    ChangeUIUserRights();
    if (QObject *main = property("vcMainWindow").value<QObject *>())
        if (auto *w = qobject_cast<QWidget *>(main))
            Translate(*w);
}

QString TZoneFrm::PositionFileName(const QString &AProfileFile)
{
    const QFileInfo fi(AProfileFile);
    // Only the last suffix is replaced: "/p/late.show.ini" gives "/p/late.show.notespos".
    return fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".notespos");
}

void TZoneFrm::SavePosition(const QString &AProfileFile)
{
    if (!SuPosSave1->CanWrite || AProfileFile.isEmpty())
        return;
    // The new file name stays set, so the save in closeEvent goes to the same file afterwards.
    SuPosSave1->SetIniFileName(PositionFileName(AProfileFile));
    SuPosSave1->SavePos();
}

void TZoneFrm::ZoneShow(bool AShow)
{
    if (AShow)
        show();
    else
        hide();
}

void TZoneFrm::ChangeUIUserRights()
{
    const bool move = UAC::HasPerm(ucMoveUI, false);
    Qt::WindowFlags f = windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (move) {
        f |= Qt::WindowMinMaxButtonsHint;
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        // A fixed dialog border: no resizing, only the system menu.
        f &= ~Qt::WindowMinMaxButtonsHint;
        // Fixes the present size, so a new size has to be set before this method runs; Init lifts
        // the limits for that reason.
        setFixedSize(size());
    }
    if (f != windowFlags()) {
        const bool shown = isVisible();
        setWindowFlags(f);
        if (shown)
            show();
    }
    // Taken after the possible second show, so the lock holds the place the window has now.
    FLockedPos = pos();
}

bool TZoneFrm::PositionLocked() const
{
    return FEnablePosHandler && !UAC::HasPerm(ucMoveUI, false);
}

void TZoneFrm::Translate(const QWidget &AMainWindow)
{
    // Each item takes the text of the main window's twin item.
    const std::pair<const char *, const char *> twins[] = {
        {"MenuItem1", "Rename1"}, {"MenuItem2", "Delete2"}, {"Load3", "Load2"}, {"Save3", "Save2"},
        {"Default2", "Default1"}, {"Custom2", "Custom1"}, {"Deleteplayedtracksfromtheplaylist1", "cbDelPlayedTracks"},
        {"NoUAC1", "NoUAC1"}};
    for (const auto &[mine, theirs] : twins) {
        QAction *own = Menus.Action(mine);
        const auto *src = AMainWindow.findChild<QAction *>(QLatin1String(theirs));
        // An item missing on either side, or a twin without text, leaves the present caption
        // standing.
        if (own && src && own != src && !src->text().isEmpty())
            own->setText(src->text());
    }
}

void TZoneFrm::closeEvent(QCloseEvent *AEvent)
{
    // At program end the window always closes; otherwise only for a user who may move it.
    if (Tag != 1 && !UAC::HasPerm(ucMoveUI, true)) {
        // A refused close returns before OnClosed and SavePos, so neither the main window nor the
        // stored place hears of it.
        AEvent->ignore();
        return;
    }
    AEvent->accept();
    if (OnClosed)
        OnClosed();
    SuPosSave1->SavePos();
}

void TZoneFrm::keyPressEvent(QKeyEvent *AEvent)
{
    if (OnKey)
        OnKey(AEvent);
    else
        QWidget::keyPressEvent(AEvent);
}

void TZoneFrm::moveEvent(QMoveEvent *AEvent)
{
    QWidget::moveEvent(AEvent);
    // move() below can bring another move event before it returns, and the flag stops that one
    // here. Locked at (100, 50) and dragged to (300, 80), the window goes back to (100, 50) once.
    // Moves while hidden are not recorded.
    if (FMovingBack || !isVisible())
        return;
    if (PositionLocked() && CanPlaceWindows() && pos() != FLockedPos) {
        FMovingBack = true;
        move(FLockedPos);
        FMovingBack = false;
        return;
    }
    // Also reached by a locked user on Wayland, where the window cannot be put back.
    FLockedPos = pos();
}
