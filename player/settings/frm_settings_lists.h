#pragma once
// The notification requests (Report, Notifications card) and the remote-control users (API
// card) of the options dialog. Both lists change the player settings at once, so Cancel
// does not undo them (the cards say so).
#include <QObject>

class QListWidget;
class QPushButton;
class QWidget;
class TPlayerIni;
class TfrmSettings;

class TSettingsLists : public QObject
{
    Q_OBJECT
public:
    TSettingsLists(TfrmSettings *AForm, TPlayerIni *APlayer, QWidget *ANotifyCard, QWidget *AApiCard);

    QListWidget *lvHTTPRequests, *lvRemoteUsers;
    QPushButton *BitBtn4, *BitBtn5, *BitBtn6, *btTestNotification;
    QPushButton *btAddRemoteUser, *btEditRemoteUser, *btDeleteRemoteUser;

    void FillHTTPRequestList();
    void FillRemoteUserList();
    // Add (AEdit false) or edit the selected request.
    void BitBtn4Click(bool AEdit);
    void BitBtn6Click();
    void btTestNotificationClick();
    void btAddRemoteUserClick();
    void btEditRemoteUserClick();
    void btDeleteRemoteUserClick();

private:
    TfrmSettings *F;
    TPlayerIni *FPlayer;
};
