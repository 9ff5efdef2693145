/*
 * Puts a song-request frame and a Close button into a single tool window. The constructor ties the
 * frame to the main playback; FormShow restores the window's place and then starts and fills the
 * frame.
 */
#include "player/onair/frm_songrequestwnd.h"

#include "controls/suaccessible.h"
#include "core/interfacestrings.h"
#include "playback/playback.h"
#include "player/playout/dm_player.h"
#include "player/playout/ui/fr_songrequest.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TSongRequestFrm::TSongRequestFrm(QWidget *AParent)
    : TSingleToolWindow(AParent, "SongRequestFrm", QStringLiteral("Requested songs"), QStringLiteral("VcSongRequest"))
{
    setMinimumSize(400, 300);
    resize(600, 420);
    auto *layout = new QVBoxLayout(this);
    SongRequestFr1 = new TSongRequestFr(this);
    SongRequestFr1->setObjectName(QStringLiteral("SongRequestFr1"));
    // Set here so that the frame has its playback before FormShow calls Init and UpdateList.
    SongRequestFr1->Playback = MainPlayback;
    layout->addWidget(SongRequestFr1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Button3 = new TSuButtonAcc(this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setText(QStringLiteral("Close"));
    connect(Button3, &QAbstractButton::clicked, this, &QWidget::close);
    buttons->addWidget(Button3);
    layout->addLayout(buttons);
}

void TSongRequestFrm::FormShow()
{
    TranslateForm(this, QStringLiteral("SongRequest.Captions"), false, QStringLiteral("Caption"));
    ApplyFormSettings(this);
    SuPosSave1->SetIniFileName(TSuPosSave::DefaultIniFileName());
    SuPosSave1->RestorePos();
    // Corrects the place RestorePos has just set, in case it lies on a screen that is gone.
    EnsureFormOnScreen(this);
    // Init comes before UpdateList, so the list is filled in a frame that is already set up.
    SongRequestFr1->Init();
    SongRequestFr1->UpdateList();
}
