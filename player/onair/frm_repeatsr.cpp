/*
 * Shows a repeat-protection frame in a modal dialog, hands it the player's rules on the first show
 * and has it write its values back on OK.
 */
#include "player/onair/frm_repeatsr.h"

#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "player/playout/ui/fr_repeatprotection.h"
#include "ui/interfacestrings_widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TRepeatSRFrm::TRepeatSRFrm(QWidget *AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("RepeatSRFrm"));
    setWindowTitle(QStringLiteral("Song Request Repeat Protection"));
    auto *layout = new QVBoxLayout(this);
    Fr = new TfrRepeatProtection(this);
    Fr->setObjectName(QStringLiteral("Fr"));
    layout->addWidget(Fr, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] {
        // The values have to be stored before accept() ends exec(), since the caller may use the
        // rules as soon as ShowForm returns.
        Fr->UpdateItem();
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TRepeatSRFrm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Init must not run again when the dialog is restored from minimised, with edits in the frame
    // not yet confirmed.
    if (FShown)
        return;
    FShown = true;
    ApplyFormSettings(this);
    // Without player settings the frame is started with null.
    Fr->Init(PlayerIni() ? PlayerIni()->SongRequestRepeat : nullptr);
}

bool TRepeatSRFrm::ShowForm(QWidget *AOwner)
{
    TRepeatSRFrm f(AOwner);
    return f.exec() == QDialog::Accepted;
}
