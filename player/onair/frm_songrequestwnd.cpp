#include "player/onair/frm_songrequestwnd.h"

#include "controls/formbase.h"
#include "controls/suaccessible.h"
#include "core/interfacestrings.h"
#include "playback/playback.h"
#include "player/playout/dm_player.h"
#include "player/playout/ui/fr_songrequest.h"
#include "ui/interfacestrings_widgets.h"
#include "ui/uihelpers_widgets.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QPointer<TSongRequestFrm> GInstance;
}

TSongRequestFrm::TSongRequestFrm(QWidget *AParent) : QWidget(AParent, Qt::Window)
{
    setObjectName(QStringLiteral("SongRequestFrm"));
    setWindowTitle(QStringLiteral("Requested songs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(400, 300);
    resize(600, 420);
    auto *layout = new QVBoxLayout(this);
    SongRequestFr1 = new TSongRequestFr(this);
    SongRequestFr1->setObjectName(QStringLiteral("SongRequestFr1"));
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
    SuPosSave1 = new TSuPosSave(this);
    SuPosSave1->SetKey(QStringLiteral("VcSongRequest"));
}

TSongRequestFrm *TSongRequestFrm::Instance() { return GInstance; }

TSongRequestFrm *TSongRequestFrm::ShowSongRequestWindow(QWidget *AMainWindow)
{
    // Without an owner: the window stays up when the main window is minimised.
    Q_UNUSED(AMainWindow);
    if (!GInstance)
        GInstance = new TSongRequestFrm(nullptr);
    GInstance->show();
    GInstance->raise();
    return GInstance;
}

void TSongRequestFrm::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    if (FShown)
        return;
    FShown = true;
    TranslateForm(this, QStringLiteral("SongRequest.Captions"), false, QStringLiteral("Caption"));
    ApplyFormSettings(this);
    SuPosSave1->SetIniFileName(TSuPosSave::DefaultIniFileName());
    SuPosSave1->RestorePos();
    EnsureFormOnScreen(this);
    SongRequestFr1->Init();
    SongRequestFr1->UpdateList();
}

void TSongRequestFrm::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TSongRequestFrm::closeEvent(QCloseEvent *AEvent)
{
    if (GInstance == this)
        GInstance = nullptr;
    SuPosSave1->SavePos();
    QWidget::closeEvent(AEvent);
}
