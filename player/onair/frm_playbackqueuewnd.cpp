/*
 * Puts a playback-queue frame and a Close button into a single tool window. The constructor builds
 * the widgets; FormShow then applies settings and texts, starts the frame and restores the
 * window's place.
 */
#include "player/onair/frm_playbackqueuewnd.h"

#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "player/mainwindow/fr_playbackqueue.h"
#include "player/mainwindow/vc_additionalzone.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TPlaybackQueueFrm::TPlaybackQueueFrm(QWidget *AParent)
    : TSingleToolWindow(AParent, "PlaybackQueueFrm", QStringLiteral("Playback queue"), QStringLiteral("Vc.PlaybackQueue"))
{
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
}

void TPlaybackQueueFrm::FormShow()
{
    ApplyFormSettings(this);
    TranslateForm(this, QStringLiteral("PlaybackQueue.Captions"), false, QStringLiteral("Caption"));
    PlaybackQueueFr1->Init();
    if (const QString fn = ProfileFileName(); !fn.isEmpty()) {
        // The position file's name is derived from the profile's, so without a profile file
        // nothing is restored and the window keeps the size it has.
        SuPosSave1->SetIniFileName(TZoneFrm::PositionFileName(fn));
        SuPosSave1->RestorePos();
    }
    // Has to follow RestorePos, whose stored place may lie on a screen that is no longer
    // connected.
    EnsureFormOnScreen(this);
}
