#include "player/playout/ui/dm_player_tray.h"

#include "playback/reporting.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"

namespace {

// Tray actions run in the event loop: nothing may escape into it.
template <class F> void Guarded(F &&AAction)
{
    try {
        AAction();
    } catch (const std::exception &e) {
        ReportPlaybackError(QStringLiteral("Tray: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

} // namespace

TdmPlayerTray::TdmPlayerTray(TdmPlayer &AModule, QObject *AOwner) : QObject(AOwner), FModule(AModule)
{
    ShowItem = TrayMenu.addAction(QStringLiteral("Vellacast"));
    QFont bold = ShowItem->font();
    bold.setBold(true);
    ShowItem->setFont(bold);
    TrayMenu.setDefaultAction(ShowItem);
    TrayMenu.addSeparator();
    ExitItem = TrayMenu.addAction(QStringLiteral("Exit"));
    TrayIcon1.setContextMenu(&TrayMenu);
    TrayIcon1.setToolTip(QStringLiteral("Vellacast"));

    connect(ShowItem, &QAction::triggered, this, [this] { Guarded([this] { FModule.ShowMainWindow(); }); });
    connect(ExitItem, &QAction::triggered, this, [] {
        Guarded([] {
            auto *w = dynamic_cast<vc::IPlayerWindow *>(GetPlayerForm());
            if (!w)
                return;
            CloseReason = 2;
            w->CloseMainWindow();
        });
    });
    connect(&TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason AReason) {
        if (AReason == QSystemTrayIcon::Trigger || AReason == QSystemTrayIcon::DoubleClick)
            Guarded([this] { FModule.OnTrayClick(); });
    });
}

TdmPlayerTray::~TdmPlayerTray() = default;
