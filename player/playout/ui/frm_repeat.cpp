#include "player/playout/ui/frm_repeat.h"

#include "controls/suaccessible.h"
#include "player/playout/ui/dialogbuttons.h"
#include "core/interfacestrings.h"
#include "ui/interfacestrings_widgets.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "player/playout/ui/fr_repeatprotection.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmRepeat::TfrmRepeat(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("frmRepeat"));
    setWindowTitle(QStringLiteral("TrackList Repeat Protection"));
    auto *root = new QVBoxLayout(this);
    Frame = new TfrRepeatProtection(this);
    root->addWidget(Frame);
    vc::AddOkCancelRow(this, root, btOK, btCancel);
    connect(btOK, &QPushButton::clicked, this, [this] {
        StoreToSettings();
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    ApplyFormSettings(this);
    Frame->Init(nullptr);
    LoadFromSettings();
}

void TfrmRepeat::LoadFromSettings()
{
    const TPlayerIni *p = PlayerIni();
    if (!p)
        return;
    const bool on[4] = {p->DoNotRepeatArtist, p->DoNotRepeatTrack, p->DoNotRepeatAlbum, p->DoNotRepeatTrackTitle};
    const int minutes[4] = {p->DoNotRepeatArtistTime, p->DoNotRepeatTrackTime, p->DoNotRepeatAlbumTime,
                            p->DoNotRepeatTrackTitleTime};
    for (int i = 0; i < 4; ++i) {
        Frame->Rules[i].Check->setChecked(on[i]);
        Frame->Rules[i].Counter->setValue(minutes[i]);
    }
    Frame->chCheckLastPlayed->setChecked(p->TrackListCheckLastPlayed);
    Frame->FinishInit();
}

void TfrmRepeat::StoreToSettings()
{
    TPlayerIni *p = PlayerIni();
    if (!p)
        return;
    const auto &r = Frame->Rules;
    p->DoNotRepeatArtist = r[0].Check->isChecked();
    p->DoNotRepeatArtistTime = r[0].Counter->value();
    p->DoNotRepeatTrack = r[1].Check->isChecked();
    p->DoNotRepeatTrackTime = r[1].Counter->value();
    p->DoNotRepeatAlbum = r[2].Check->isChecked();
    p->DoNotRepeatAlbumTime = r[2].Counter->value();
    p->DoNotRepeatTrackTitle = r[3].Check->isChecked();
    p->DoNotRepeatTrackTitleTime = r[3].Counter->value();
    p->TrackListCheckLastPlayed = Frame->chCheckLastPlayed->isChecked();
}

void TfrmRepeat::ShowForm(QWidget *AOwner)
{
    TfrmRepeat f(AOwner);
    f.exec();
}
