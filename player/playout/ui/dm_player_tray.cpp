/*
 * Ties a tray icon and its menu to the player module: menu choices and icon clicks show or close
 * the main window, and the tooltip is rebuilt on request from the title, profile, listener counts
 * and user text. The constructor only wires the signals and sets a first tooltip; the icon becomes
 * visible in SetTrayIcon. The close check is shared by all instances and read when Exit is chosen,
 * so it may be set before or after the tray is made.
 */
#include "player/playout/ui/dm_player_tray.h"

#include "core/broadcastsettings.h"
#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "playback/reporting.h"
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

namespace {

TdmPlayerTray::TClosePermission GClosePermission;

// Tray actions run in the event loop: nothing may escape into it.
template <class F> void Guarded(F &&AAction)
{
    try {
        AAction();
    } catch (const std::exception &e) {
        ReportPlaybackError(QStringLiteral("Tray: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

const QString KProductName = QStringLiteral("Vellacast");

} // namespace

void TdmPlayerTray::SetClosePermission(TClosePermission ACheck)
{
    GClosePermission = std::move(ACheck);
}

TdmPlayerTray::TdmPlayerTray(TdmPlayer &AModule, QObject *AOwner) : QObject(AOwner), FModule(AModule)
{
    ShowItem = TrayMenu.addAction(KProductName);
    QFont bold = ShowItem->font();
    bold.setBold(true);
    ShowItem->setFont(bold);
    TrayMenu.setDefaultAction(ShowItem);
    TrayMenu.addSeparator();
    ExitItem = TrayMenu.addAction(QStringLiteral("Exit"));
    // The tray host opens it at the cursor on a right click.
    TrayIcon1.setContextMenu(&TrayMenu);
    TrayIcon1.setToolTip(KProductName);

    connect(ShowItem, &QAction::triggered, this, [this] { Guarded([this] { FModule.ShowMainWindow(); }); });
    connect(ExitItem, &QAction::triggered, this, [] {
        Guarded([] {
            // With no main window registered the cast gives null, and Exit ends here without
            // asking for permission.
            auto *w = dynamic_cast<vc::IPlayerWindow *>(GetPlayerForm());
            if (!w)
                return;
            if (GClosePermission && !GClosePermission())
                return;
            // Stored before the close call, so code that runs during closing already reads the new
            // value; a refused close leaves it unchanged.
            CloseReason = 2;
            w->CloseMainWindow();
        });
    });
    connect(&TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason AReason) {
        // Other reasons, such as Context for a right click, are ignored, so opening the menu does
        // not also raise the window.
        if (AReason == QSystemTrayIcon::Trigger || AReason == QSystemTrayIcon::DoubleClick)
            Guarded([this] {
                FModule.ShowMainWindow();
                FModule.OnTrayClick();
            });
    });
}

TdmPlayerTray::~TdmPlayerTray() = default;

void TdmPlayerTray::SetTrayIcon()
{
    // The application's own icon; a stock one while the program has none.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_MediaVolume);
    TrayIcon1.setIcon(QIcon(icon.pixmap(16, 16)));
    TrayIcon1.setToolTip(KProductName);
    TrayIcon1.show();
}

void TdmPlayerTray::UpdateTrayHint(const QString &ATrackTitle)
{
    const QString title = ATrackTitle.trimmed().isEmpty() ? KProductName : ATrackTitle;
    // Both values go into one arg call, so a title that contains "%2" is kept as text instead of
    // being filled with the profile name. Title "Song" with profile file "main.ini" gives "Song
    // (main)".
    QString hint = QStringLiteral("%1 (%2)").arg(title, QFileInfo(ProfileFileName()).completeBaseName());
    const vc::TBroadcaster *b = vc::TBroadcaster::Instance();
    // With 12 listeners and a peak of 30 this appends " (Current: 12 Peak: 30)" before
    // translation.
    if (b && b->Settings() && b->Settings()->bEnableBroadcast)
        hint += QStringLiteral(" (%1: %2 %3: %4)")
                    .arg(tr("Current"))
                    .arg(vc::GetTotalListeners())
                    .arg(tr("Peak"))
                    .arg(vc::GetPeakListeners());
    const TPlayerIni *pi = PlayerIni();
    if (pi && !pi->UserTrayText.isEmpty())
        hint = QStringLiteral("%1 %2").arg(pi->UserTrayText, hint);
    TrayIcon1.setToolTip(hint);
}
