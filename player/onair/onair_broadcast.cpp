// The main window's broadcast switch, the relay's status strip with "Stop relaying", and the
// manual cast title. Members of TForm1; main thread only.
#include "player/mainwindow/plmain.h"
#include "audio/relay_relay.h"
#include "core/broadcastsettings.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "player/broadcast/broadcast_main.h"
#include "player/broadcast/broadcast_title.h"
#include "player/panels/frm_additem.h"
#include "player/playout/dm_player.h"
#include "player/playout/playout_wiring.h"
#include "player/playout/vc_uac.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

void TForm1::CreateBroadcastControls()
{
    if (tbBroadcastOn->toolTip().isEmpty())
        tbBroadcastOn->setToolTip(QStringLiteral("Broadcasting"));
    connect(tbBroadcastOn, &QToolButton::clicked, this, [this] { tbBroadcastOnClick(); });

    pmRelay = new QMenu(this);
    pmRelay->setObjectName(QStringLiteral("pmRelay"));
    Stoprelaying1 = pmRelay->addAction(QStringLiteral("Stop relaying"));
    Stoprelaying1->setObjectName(QStringLiteral("Stoprelaying1"));
    connect(Stoprelaying1, &QAction::triggered, this, [this] { Stoprelaying1Click(); });
    lbRelayStatus->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbRelayStatus, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { pmRelay->popup(lbRelayStatus->mapToGlobal(APos)); });
    tmrRelayStatus.setInterval(200);
    connect(&tmrRelayStatus, &QTimer::timeout, this, [this] { tmrRelayStatusTimer(); });

    QMenu *tools = menuBar()->findChild<QMenu *>(QStringLiteral("Tools1"));
    if (!tools) {
        tools = menuBar()->addMenu(QStringLiteral("Tools"));
        tools->setObjectName(QStringLiteral("Tools1"));
    }
    Setcasttitle1 = tools->addAction(QStringLiteral("Set cast title..."));
    Setcasttitle1->setObjectName(QStringLiteral("Setcasttitle1"));
    connect(Setcasttitle1, &QAction::triggered, this, [this] { Setcasttitle1Click(); });
}

void TForm1::SyncBroadcastButton()
{
    if (const TPlayerIni *ini = PlayerIni())
        tbBroadcastOn->setChecked(ini->bEnableBroadcast);
}

void TForm1::tbBroadcastOnClick()
{
    VC_ASSERT_MAIN_THREAD();
    // The click toggled the button already: it shows the real state again soon, also after
    // a refusal or a declined question.
    QTimer::singleShot(500, this, [this] { SyncBroadcastButton(); });
    TPlayerIni *ini = PlayerIni();
    if (!ini || !UAC::HasPerm(ucBroadcast, true))
        return;
    vc::ICmdBroadcast *outputs = vc::CommandBroadcast();
    const auto confirmed = [](bool AAsk, int AMessage) {
        return !AAsk || MyMessageBox(InterfaceString(AMessage), QStringLiteral("Broadcast"), MB_YESNO | MB_ICONQUESTION) == IDYES;
    };
    if (ini->bEnableBroadcast) {
        if (confirmed(ini->BroadcastOffConfirm, 63)) {
            ini->bEnableBroadcast = false;
            vc::WriteMainLog(QStringLiteral("Broadcasting turned off"), vc::rtSystem);
            if (outputs) {
                // Each stop is handed to the output's own stop thread.
                TBroadcastLock lock;
                for (int i = 0; i < ini->BOutputs->Count(); ++i)
                    outputs->StopBroadcastOutput(i);
            }
            // The next connection may start playback again.
            vc::SetPlaybackStartOnConnectArmed(true);
        }
    } else if (confirmed(ini->BroadcastOnConfirm, 31)) {
        ini->bEnableBroadcast = true;
        if (vc::TBroadcaster *b = vc::TBroadcaster::Instance())
            b->CancelReconnectTimer(QString());
        if (outputs) {
            TBroadcastLock lock;
            for (int i = 0; i < ini->BOutputs->Count(); ++i)
                if (ini->BOutputs->Items(i)->hEncoder == 0)
                    outputs->StartBroadcastOutput(i); // starts only enabled outputs
        }
    }
    UpdateStatusPanels();
}

void TForm1::tmrRelayStatusTimer()
{
    // The idle-time update: at most every 500 ms the switch shows the setting, whoever
    // changed it (a command, the scheduler, a declined question).
    static QElapsedTimer sinceSync;
    if (!sinceSync.isValid() || sinceSync.elapsed() >= 500) {
        sinceSync.start();
        SyncBroadcastButton();
    }
    const QString text = GetRelayStatusText();
    lbRelayStatus->setText(text);
    lbRelayStatus->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        lbRelayStatus->raise();
}

void TForm1::Stoprelaying1Click() { FadeOutAndStopRelay(); }

void TForm1::Setcasttitle1Click()
{
    // The title reaches every public stream: only for a user with the broadcast right.
    if (!UAC::HasPerm(ucBroadcast, true))
        return;
    QString title = vc::GetBroadcastTitle();
    if (MyInputQuery(QStringLiteral("Set cast title"), QString(), title))
        TdmPlayer::DoSetCastTitle(title); // an empty title too
}
