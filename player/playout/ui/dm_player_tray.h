#pragma once
// The data module's tray icon and its menu: the product name (the default item: shows
// the main window), a separator, "Exit" (closes the player as a tray exit). Made by the
// main window's side of the player; playout runs without it.
#include "core/signal.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

class TdmPlayer;

class TdmPlayerTray : public QObject
{
    Q_OBJECT

public:
    explicit TdmPlayerTray(TdmPlayer &AModule, QObject *AOwner = nullptr);
    ~TdmPlayerTray() override;

    QMenu TrayMenu;
    QSystemTrayIcon TrayIcon1;
    QAction *ShowItem = nullptr;
    QAction *ExitItem = nullptr;

private:
    TdmPlayer &FModule;
};
