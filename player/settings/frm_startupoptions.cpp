#include "player/settings/frm_startupoptions.h"

#include "player/settings/settings_dialog.h"

#include "core/playerini.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QVBoxLayout>

TStartupOptionsFrm::TStartupOptionsFrm(TPlayerIni *APlayer, QWidget *AParent) : TFormEx(AParent), FPlayer(APlayer)
{
    setObjectName(QStringLiteral("StartupOptions"));
    setWindowTitle(QStringLiteral("Startup Options"));
    auto *root = new QVBoxLayout(this);
    chStartMinimized = new QCheckBox(QStringLiteral("Start minimized"), this);
    chStartMinimized->setObjectName(QStringLiteral("chStartMinimized"));
    root->addWidget(chStartMinimized);
    auto *row = new QHBoxLayout;
    QLabel *before = vc::NamedLabel(this, "lbDelay", QStringLiteral("Delay startup"));
    udDelay = new QSpinBox(this);
    udDelay->setObjectName(QStringLiteral("udDelay"));
    udDelay->setRange(0, 100);
    udDelay->setAccessibleName(QStringLiteral("Delay startup (seconds)"));
    before->setBuddy(udDelay);
    row->addWidget(before);
    row->addWidget(udDelay);
    row->addWidget(vc::NamedLabel(this, "lbSeconds", QStringLiteral("seconds")));
    row->addStretch(1);
    root->addLayout(row);
    // The only button both confirms and cancels: the values count with the options' OK.
    btOK = vc::AddCloseButtons(this, root, true, true).OK;
}

void TStartupOptionsFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    vc::PrepareFormOnce(this, QStringLiteral("StartupOptions.Captions"), FShown);
}

void TStartupOptionsFrm::UpdateControls()
{
    chStartMinimized->setChecked(FPlayer->StartMinimized);
    udDelay->setValue(FPlayer->StartupDelay);
}

void TStartupOptionsFrm::UpdateSettings()
{
    FPlayer->StartMinimized = chStartMinimized->isChecked();
    FPlayer->StartupDelay = udDelay->value();
}
