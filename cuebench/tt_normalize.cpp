/*
 * Edits the target loudness and the no-ask choice in a modal dialog and moves both between its
 * controls and the settings object. ShowNormalizeDialog fills the controls before exec and copies
 * them back only after an accept, so Cancel leaves the settings as they were. The copy goes to
 * memory only; nothing here writes the settings file.
 */
#include "cuebench/tt_normalize.h"

#include "controls/suaccessible.h"
#include "cuebench/cb_widgets.h"
#include "cuebench/tt_settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace vc::cuebench;

TNormalizeFrm::TNormalizeFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("NormalizeFrm"));
    setWindowTitle(QStringLiteral("Normalize"));
    auto *grid = new QGridLayout(this);
    nbTarget = Named(new TSuNumberBox(this), "nbTarget");
    nbTarget->SetMode(TNumberBoxMode::nbmFloat);
    nbTarget->SetDecimal(1);
    nbTarget->SetMinValue(-60);
    nbTarget->SetMaxValue(100);
    nbTarget->SetSmallStep(0.1);
    // ShowNormalizeDialog replaces this with the stored target when a settings object exists;
    // without one the dialog opens at -14.
    nbTarget->SetValue(-14);
    cbNoAsk = Named(new QCheckBox(QStringLiteral("Do not ask again"), this), "cbNoAsk");
    btnOK = NewButton(this, "btnOK", QStringLiteral("OK"));
    btnCancel = NewButton(this, "btnCancel", QStringLiteral("Cancel"));
    btnOK->setDefault(true);
    grid->addWidget(new QLabel(QStringLiteral("Target level"), this), 0, 0);
    grid->addWidget(nbTarget, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("LUFS"), this), 0, 2);
    grid->addWidget(cbNoAsk, 1, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 2, 0, 1, 3);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the number box presses OK.
    if (QLineEdit *e = nbTarget->findChild<QLineEdit *>())
        connect(e, &QLineEdit::returnPressed, this, &QDialog::accept);
}

int ShowNormalizeDialog(QWidget *AOwner)
{
    TNormalizeFrm f(AOwner);
    TCuebenchIni *ini = CuebenchIni();
    if (ini) {
        f.nbTarget->SetValue(ini->NormalizeTarget);
        f.cbNoAsk->setChecked(ini->NormalizeNoAsk);
    }
    const int r = f.exec();
    // Without a settings object the result is still returned, but the entered values are dropped
    // with the dialog.
    if (r == QDialog::Accepted && ini) {
        ini->NormalizeTarget = f.nbTarget->Value();
        ini->NormalizeNoAsk = f.cbNoAsk->isChecked();
    }
    return r;
}
