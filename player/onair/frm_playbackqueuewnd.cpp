#include "player/onair/frm_playbackqueuewnd.h"

#include "controls/formbase.h"
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/settingsstartup.h"
#include "player/mainwindow/fr_playbackqueue.h"
#include "player/mainwindow/vc_additionalzone.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPointer<TPlaybackQueueFrm> GInstance;
}

TPlaybackQueueFrm::TPlaybackQueueFrm(QWidget *AParent) : QWidget(AParent, Qt::Window)
{
    setObjectName(QStringLiteral("PlaybackQueueFrm"));
    setWindowTitle(QStringLiteral("Playback queue"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 400);
    auto *layout = new QVBoxLayout(this);
    PlaybackQueueFr1 = new TPlaybackQueueFr(this);
    PlaybackQueueFr1->setObjectName(QStringLiteral("PlaybackQueueFr1"));
    layout->addWidget(PlaybackQueueFr1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btClose = new QPushButton(QStringLiteral("Close"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(btClose);
    layout->addLayout(buttons);
    SuPosSave1 = new TSuPosSave(this);
    SuPosSave1->SetKey(QStringLiteral("Vc.PlaybackQueue"));
}

TPlaybackQueueFrm *TPlaybackQueueFrm::Instance() { return GInstance; }

TPlaybackQueueFrm *TPlaybackQueueFrm::ShowPlaybackQueueWindow(QWidget *AMainWindow)
{
    if (!GInstance)
        GInstance = new TPlaybackQueueFrm(AMainWindow);
    GInstance->show();
    GInstance->raise();
    GInstance->activateWindow();
    return GInstance;
}

void TPlaybackQueueFrm::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    ApplyFormSettings(this);
    TranslateForm(this, QStringLiteral("PlaybackQueue.Captions"), false, QStringLiteral("Caption"));
    PlaybackQueueFr1->Init();
    if (const QString fn = ProfileFileName(); !fn.isEmpty()) {
        SuPosSave1->SetIniFileName(TZoneFrm::PositionFileName(fn));
        SuPosSave1->RestorePos();
    }
    EnsureFormOnScreen(this);
}

void TPlaybackQueueFrm::keyPressEvent(QKeyEvent *AEvent)
{
    // "Close" is the window's cancel button.
    if (AEvent->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TPlaybackQueueFrm::closeEvent(QCloseEvent *AEvent)
{
    if (GInstance == this)
        GInstance = nullptr;
    // The frame leaves the queue's refresh list when it goes with the window; the queue's
    // change event itself stays, the queue tabs' frames still follow it.
    SuPosSave1->SavePos();
    QWidget::closeEvent(AEvent);
}
