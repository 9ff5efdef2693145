#pragma once
// The data module's tray icon and its menu: the product name (the default item: shows
// the main window), a separator, "Exit" (closes the player as a tray exit). Made by the
// main window's side of the player; playout runs without it. A desktop without a tray
// host shows no icon, and nothing fails.
//
//   TdmPlayerTray tray(*dm);
//   tray.SetTrayIcon();                       // once, while the main window is shown
//   tray.UpdateTrayHint(nowPlayingTitle);     // on every caption update
#include "core/signal.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

class TdmPlayer;

class TdmPlayerTray : public QObject
{
    Q_OBJECT

public:
    // Whether the current user may close the player; it tells the user when not. Set by
    // the users' room; unset, everyone may.
    using TClosePermission = std::function<bool()>;
    static void SetClosePermission(TClosePermission ACheck);

    explicit TdmPlayerTray(TdmPlayer &AModule, QObject *AOwner = nullptr);
    ~TdmPlayerTray() override;

    // The program's icon at 16 x 16, the hint "Vellacast", and the icon shown.
    void SetTrayIcon();
    // "<title> (<profile>)", the listener counts while broadcasting is on, the user's own
    // text in front; a blank title shows the product name.
    void UpdateTrayHint(const QString &ATrackTitle);

    QMenu TrayMenu;
    QSystemTrayIcon TrayIcon1;
    QAction *ShowItem = nullptr;
    QAction *ExitItem = nullptr;

private:
    TdmPlayer &FModule;
};
