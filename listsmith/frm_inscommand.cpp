/*
 * Asks for a player command in a small modal dialog and hands the text back to the caller.
 * ShowInsertCommandDialog() is the way in: it creates the dialog, runs it and reads the combo box
 * before the dialog is destroyed.
 */
#include "listsmith/frm_inscommand.h"

#include "controls/suaccessible.h"
#include "core/interfacestrings.h"
#include "player/playout/ui/dialogbuttons.h"
#include "ui/interfacestrings_widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vc::ls {

TInsCommandFrm::TInsCommandFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("InsCommandFrm"));
    setWindowTitle(QStringLiteral("Insert command"));
    auto *root = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *lb = new QLabel(QStringLiteral("Command"), this);
    lb->setObjectName(QStringLiteral("lbCommand"));
    cbCommand = new QComboBox(this);
    cbCommand->setObjectName(QStringLiteral("cbCommand"));
    // Any text can be typed; "stop" is merely the one entry offered. It is selected at the start,
    // so OK without typing returns "stop".
    cbCommand->setEditable(true);
    cbCommand->addItem(QStringLiteral("stop"));
    cbCommand->setCurrentIndex(0);
    lb->setBuddy(cbCommand);
    row->addWidget(lb);
    row->addWidget(cbCommand, 1);
    root->addLayout(row);
    vc::AddOkCancelRow(this, root, btOK, btCancel);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TInsCommandFrm::showEvent(QShowEvent *AEvent)
{
    // Font and translation are applied once, before the base class handles the show event.
    if (!FShown) {
        FShown = true;
        ApplyDefaultFormFont(this);
        // The program's language file: the category editor has the player's in force.
        TranslateForm(this, QStringLiteral("AddCommand.Captions"), false);
    }
    TFormEx::showEvent(AEvent);
}

bool ShowInsertCommandDialog(QString &ACommand, QWidget *AParent)
{
    TInsCommandFrm f(AParent);
    // Cleared before the dialog runs, so a cancelled call does not leave the caller's old text in
    // place.
    ACommand.clear();
    if (f.exec() != QDialog::Accepted)
        return false;
    ACommand = f.cbCommand->currentText();
    return true;
}

} // namespace vc::ls
