/*
 * Edits the FTP account held in a TPlayerIni. The constructor copies the stored values into the
 * controls, and btOKClick checks them and writes them back before it accepts the dialog. Nothing
 * is written while the user types, so leaving the dialog another way keeps the old account.
 */
#include "player/settings/frm_ftpsettings.h"

#include "player/settings/secretedit.h"
#include "player/settings/settings_dialog.h"

#include "core/playerini.h"
#include "core/settingsstartup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

TFTPSettingsFrm::TFTPSettingsFrm(TPlayerIni *APlayer, QWidget *AParent) : TFormEx(AParent), FPlayer(APlayer)
{
    setObjectName(QStringLiteral("FTPSettingsFrm"));
    setWindowTitle(QStringLiteral("FTP Settings"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    edServer = vc::SettingsRow(form, "edServer", QStringLiteral("Server"), new QLineEdit(FPlayer->sFTPServer, this));
    edUser = vc::SettingsRow(form, "edUser", QStringLiteral("User"), new QLineEdit(FPlayer->sFTPUser, this));
    edPassword = vc::SettingsRow(form, "edPassword", QStringLiteral("Password"), new TSecretEdit(this));
    // The field is told whether a password is stored, not what it is. The stored text comes in
    // again at OK, through Secret() and StoreInto().
    edPassword->ShowStored(!FPlayer->sFTPPassword.isEmpty());
    edPort = vc::SettingsRow(form, "edPort", QStringLiteral("Port"), new QLineEdit(QString::number(FPlayer->iFTPPort), this));
    chPassive = new QCheckBox(QStringLiteral("Passive Mode"), this);
    chPassive->setObjectName(QStringLiteral("chPassive"));
    chPassive->setChecked(FPlayer->bFTPPasv);
    form->addRow(chPassive);
    edDir = vc::SettingsRow(form, "edDir", QStringLiteral("Directory"), new QLineEdit(FPlayer->sFTPDir, this));
    cbTLS = vc::SettingsRow(form, "cbTLS", QStringLiteral("TLS"), new QComboBox(this));
    cbTLS->addItems({QStringLiteral("No TLS"), QStringLiteral("Explicit TLS")});
    // A stored value other than 1 shows as "No TLS", and OK then stores it as 0.
    cbTLS->setCurrentIndex(FPlayer->FTPUseTLS == 1 ? 1 : 0);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, root, false);
    btOK = b.OK;
    btCancel = b.Cancel;
    connect(btOK, &QPushButton::clicked, this, &TFTPSettingsFrm::btOKClick);
}

void TFTPSettingsFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    vc::PrepareSettingsFormOnce(this, QStringLiteral("Settings.Captions"), FShown, true);
}

void TFTPSettingsFrm::btOKClick()
{
    // This question comes before the first assignment, so a refusal leaves the dialog open and the
    // account unchanged.
    if (!vc::ConfirmPlainPassword(edServer->text(), cbTLS->currentIndex() == 1, edPassword->Secret(FPlayer->sFTPPassword)))
        return;
    FPlayer->sFTPServer = edServer->text();
    FPlayer->sFTPUser = edUser->text();
    edPassword->StoreInto(FPlayer->sFTPPassword);
    bool ok = false;
    // Blanks around the number are dropped: " 2121 " gives 2121. An empty field leaves ok false,
    // and 70000 parses but fails the range test, so both end as 21.
    const int port = edPort->text().trimmed().toInt(&ok);
    FPlayer->iFTPPort = ok && port >= 1 && port <= 65535 ? port : 21;
    FPlayer->bFTPPasv = chPassive->isChecked();
    FPlayer->sFTPDir = edDir->text();
    FPlayer->FTPUseTLS = cbTLS->currentIndex();
    accept();
}

void ShowFTPSettings(QWidget *AOwner, TPlayerIni &APlayer)
{
    TFTPSettingsFrm f(&APlayer, AOwner);
    f.exec();
}
