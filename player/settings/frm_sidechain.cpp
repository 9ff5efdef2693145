#include "player/settings/frm_sidechain.h"

#include "player/settings/settings_dialog.h"

#include "core/systemini.h"

#include <QDoubleSpinBox>
#include <QVBoxLayout>

TSidechainFrm::TSidechainFrm(TSystemIni *ASystem, QWidget *AParent) : TFormEx(AParent), FSystem(ASystem)
{
    setObjectName(QStringLiteral("SidechainFrm"));
    setWindowTitle(QStringLiteral("Sidechain compressor"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    // Values are shown with their fractions (an attack can read 50.7) and stored cut.
    auto bar = [this, form](const char *AName, const QString &ALabel, double AMin, double AMax, int ADecimals,
                            const QString &AUnit) {
        auto *b = vc::SettingsRow(form, AName, ALabel, new QDoubleSpinBox(this));
        b->setRange(AMin, AMax);
        b->setDecimals(ADecimals);
        b->setSuffix(QLatin1Char(' ') + AUnit);
        b->setValue(AMin);
        return b;
    };
    tbThreshold = bar("tbThreshold", QStringLiteral("Threshold"), -30, 0, 1, QStringLiteral("dB"));
    tbAttack = bar("tbAttack", QStringLiteral("Attack"), 1, 1000, 1, QStringLiteral("ms"));
    tbRelease = bar("tbRelease", QStringLiteral("Release"), 1, 2000, 1, QStringLiteral("ms"));
    tbFadeIn = bar("tbFadeIn", QStringLiteral("Fade in"), 1, 2000, 1, QStringLiteral("ms"));
    tbFadeOut = bar("tbFadeOut", QStringLiteral("Fade out"), 1, 2000, 1, QStringLiteral("ms"));
    tbThreshold->setValue(0);
    btReset = vc::NamedButton(this, "btReset", QStringLiteral("Reset"));
    form->addRow(btReset);
    connect(btReset, &QPushButton::clicked, this, &TSidechainFrm::btResetClick);
    btOK = vc::AddCloseButtons(this, root, true, true).OK;
}

void TSidechainFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    ApplyFormSettings(this);
}

void TSidechainFrm::UpdateControls()
{
    tbThreshold->setValue(FSystem->MicSidechainThreshold);
    tbAttack->setValue(FSystem->MicSidechainAttack);
    tbRelease->setValue(FSystem->MicSidechainRelease);
    tbFadeIn->setValue(FSystem->MicSidechainFadeIn);
    tbFadeOut->setValue(FSystem->MicSidechainFadeOut);
}

void TSidechainFrm::btResetClick()
{
    tbThreshold->setValue(-10);
    tbAttack->setValue(50);
    tbRelease->setValue(300);
    tbFadeIn->setValue(50);
    tbFadeOut->setValue(75);
}

void TSidechainFrm::UpdateSettings()
{
    FSystem->MicSidechainThreshold = tbThreshold->value();
    FSystem->MicSidechainAttack = int(tbAttack->value());
    FSystem->MicSidechainRelease = int(tbRelease->value());
    FSystem->MicSidechainFadeIn = int(tbFadeIn->value());
    FSystem->MicSidechainFadeOut = int(tbFadeOut->value());
}
