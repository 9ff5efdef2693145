/*
 * Edits three microphone bed settings held by a TSystemIni. The constructor fills the controls
 * from that object and accept() writes them back, so closing the dialog any other way leaves it
 * unchanged. No file is written here. The object is held by plain pointer and must outlive the
 * dialog.
 */
#include "player/settings/frm_micbed.h"

#include "player/settings/settings_dialog.h"

#include "core/systemini.h"
#include "playback/m3u.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

TMicBedFrm::TMicBedFrm(TSystemIni *ASystem, QWidget *AParent) : TFormEx(AParent), FSystem(ASystem)
{
    setObjectName(QStringLiteral("MicBed"));
    setWindowTitle(QStringLiteral("Mic Bed"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    const vc::TFileRow bed = vc::FileRow(form, "edBed", QStringLiteral("Bed"), GetAudioFileFilter(),
                                         QStringLiteral("Choose the bed file"));
    edBed = bed.Edit;
    btBrowse = bed.Browse;
    edBed->setText(FSystem->MicBedFN);
    chNoMusicOnly = new QCheckBox(QStringLiteral("Play the bed only when no music is playing"), this);
    chNoMusicOnly->setObjectName(QStringLiteral("chNoMusicOnly"));
    chNoMusicOnly->setChecked(FSystem->MicBedWhenNoMusicOnly);
    form->addRow(chNoMusicOnly);
    tbLevel = vc::SettingsRow(form, "tbLevel", QStringLiteral("Bed level"), new QSlider(Qt::Horizontal, this));
    // The range has to be set before the value: a new slider runs from 0 to 99 and would turn a
    // stored -12 into 0.
    tbLevel->setRange(-30, 30);
    tbLevel->setValue(FSystem->MicBedLevel);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, root);
    btOK = b.OK;
    btCancel = b.Cancel;
}

void TMicBedFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    if (!FShown)
        ApplyDefaultFormFont(this);
    vc::PrepareFormOnce(this, QStringLiteral("MicBed.Captions"), FShown, false);
}

// The values are copied before the base class closes the dialog, so code waiting on it finds them
// in place.
void TMicBedFrm::accept()
{
    FSystem->MicBedFN = edBed->text();
    FSystem->MicBedWhenNoMusicOnly = chNoMusicOnly->isChecked();
    FSystem->MicBedLevel = tbLevel->value();
    TFormEx::accept();
}
