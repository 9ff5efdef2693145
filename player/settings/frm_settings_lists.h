#pragma once
// The stream outputs (Broadcast card), the notification requests (Report, Notifications
// card) and the remote-control users (API card) of the options dialog. The lists change the
// player settings at once, so Cancel does not undo them (the cards say so).
#include <QObject>
#include <QString>

#include <functional>

class QListWidget;
class QPushButton;
class QTreeWidget;
class TBroadcastOutput;
class TCustomEncoders;
class QWidget;
class TPlayerIni;
class TfrmSettings;

class TSettingsLists : public QObject
{
    Q_OBJECT
public:
    TSettingsLists(TfrmSettings *AForm, TPlayerIni *APlayer, QWidget *ABroadcastCard, QWidget *ANotifyCard,
                   QWidget *AApiCard);

    QTreeWidget *lvEncoders;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3;
    // What a change of an output does to the running streams; by default the player's
    // stream outputs and its listener statistics.
    std::function<void(int AIndex)> StartOutput, StopOutput;
    std::function<void(const QString &AEncoderID)> DeleteStatistics;

    void FillEncoderList();
    // The check box of row ARow changed.
    void lvEncodersChange(int ARow);
    // The selected output moves to ATo (a drop onto that row, Ctrl+Up/Down).
    void MoveOutputTo(int ATo);
    // Add (AEdit false) or edit the selected output in the stream-output editor.
    void BitBtn1Click(bool AEdit);
    void BitBtn3Click();
    // The status column from the outputs' states ("idle" shown as "connecting").
    void RefreshStatus();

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

namespace vc {

// "n. " and the display name, else "n. ", the format name, the bitrate ("%dk", none for
// format 4) and the server in parentheses without its "user:password@".
QString OutputDescription(int ANumber, const TBroadcastOutput &AOutput, const TCustomEncoders *AEncoders);

} // namespace vc
