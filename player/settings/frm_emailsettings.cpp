/*
 * Loads the player's SMTP settings into a modal dialog and writes them back only when OK goes
 * through. Edits stay in the boxes until then, so a test message can use them before anything is
 * stored. The password takes a different path from the other values: its box is told only whether
 * one exists, and the code that reads the box hands it the stored password.
 */
#include "player/settings/frm_emailsettings.h"

#include "player/settings/secretedit.h"
#include "player/settings/settings_dialog.h"

#include "core/exception.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/suthread.h"
#include "core/sysutils.h"
#include "player/broadcast/vc_notify.h"
#include "player/broadcast/vc_publish.h"
#include "player/panels/frm_additem.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

TEmailSettingsFrm::TEmailSettingsFrm(TPlayerIni *APlayer, QWidget *AParent) : TFormEx(AParent), FPlayer(APlayer)
{
    setObjectName(QStringLiteral("Email"));
    setWindowTitle(QStringLiteral("SMTP settings"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    edHost = vc::SettingsRow(form, "edHost", QStringLiteral("SMTP server"), new QLineEdit(FPlayer->EmailHost, this));
    edUser = vc::SettingsRow(form, "edUser", QStringLiteral("Username"), new QLineEdit(FPlayer->EmailUser, this));
    edPassword = vc::SettingsRow(form, "edPassword", QStringLiteral("Password"), new TSecretEdit(this));
    edPassword->ShowStored(!FPlayer->EmailPassword.isEmpty());
    chUseTLS = new QCheckBox(QStringLiteral("Use TLS"), this);
    chUseTLS->setObjectName(QStringLiteral("chUseTLS"));
    chUseTLS->setChecked(FPlayer->EmailUseTLS);
    form->addRow(chUseTLS);
    sePort = vc::SettingsRow(form, "sePort", QStringLiteral("Port"), new QSpinBox(this));
    // The range must be set before the value: a new QSpinBox ends at 99 and would cut a stored
    // port such as 587 down to that.
    sePort->setRange(1, 65535);
    sePort->setValue(FPlayer->EmailPort);
    edSubject = vc::SettingsRow(form, "edSubject", QStringLiteral("Message subject"),
                                new QLineEdit(FPlayer->EmailSubject, this));
    edFrom = vc::SettingsRow(form, "edFrom", QStringLiteral("From email"), new QLineEdit(FPlayer->EmailFrom, this));
    btTest = vc::NamedButton(this, "btTest", QStringLiteral("Test e-mail"));
    form->addRow(btTest);
    // clicked, unlike toggled, is not emitted by setChecked, so only the user's own click can move
    // the port.
    connect(chUseTLS, &QCheckBox::clicked, this, &TEmailSettingsFrm::chUseTLSClick);
    connect(btTest, &QPushButton::clicked, this, &TEmailSettingsFrm::btTestClick);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, root, false);
    btOK = b.OK;
    btCancel = b.Cancel;
    connect(btOK, &QPushButton::clicked, this, &TEmailSettingsFrm::btOKClick);
}

void TEmailSettingsFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    vc::PrepareFormOnce(this, QStringLiteral("Email.Captions"), FShown);
}

// Moves the port only when it still holds the usual one of the other mode. Ticking turns 25 into
// SMTPImplicitTLSPort and unticking turns that back into 25, while a port such as 587 stays as
// typed both ways.
void TEmailSettingsFrm::chUseTLSClick()
{
    if (chUseTLS->isChecked() && sePort->value() == 25)
        sePort->setValue(vc::SMTPImplicitTLSPort);
    else if (!chUseTLS->isChecked() && sePort->value() == vc::SMTPImplicitTLSPort)
        sePort->setValue(25);
}

vc::TEmailParams TEmailSettingsFrm::TestParams() const
{
    vc::TEmailParams p;
    p.EmailService = TEmailServiceType::esSMTP;
    p.EmailHost = edHost->text();
    p.EmailPort = sePort->value();
    p.EmailUser = edUser->text();
    p.EmailPassword = edPassword->Secret(FPlayer->EmailPassword);
    p.EmailUseTLS = chUseTLS->isChecked();
    p.EmailFrom = edFrom->text();
    p.EmailSubject = QStringLiteral("Vellacast Test Email");
    return p;
}

void TEmailSettingsFrm::btTestClick()
{
    // The question starts with the last address; cancelling it leaves TestMail as it was.
    QString to = TestMail;
    if (!MyInputQuery(QStringLiteral("Test Email"), QString(), to))
        return;
    TestMail = to;
    // The boxes are read here because Qt widgets may be used only on the GUI thread; the lambda
    // captures no form pointer.
    const vc::TEmailParams params = TestParams();
    TThread *t = TSuThread::CreateAnonymousThread(
        [to, params] {
            try {
                vc::SendEmailNotification(to, QStringLiteral("Vellacast notification - test message"), params);
                MyMessageBox(QStringLiteral("A test email was sent successfully!"), QStringLiteral("Email test"),
                             MB_OK | MB_ICONINFORMATION);
            } catch (const std::exception &e) {
                MyMessageBox(QStringLiteral("Error sending email to \"%1\": %2").arg(to, QString::fromUtf8(e.what())),
                             QStringLiteral("Test"), MB_OK | MB_ICONERROR);
            }
        },
        QStringLiteral("EmailTest"), false);
    // This catches a failure to start the thread; a failure to send is reported inside the lambda.
    try {
        t->Start();
    } catch (const Exception &e) {
        ShowErrorMessage(e.Message());
    }
}

void TEmailSettingsFrm::btOKClick()
{
    // A refusal returns before the first assignment, so the dialog stays open with the player's
    // settings unchanged.
    if (!vc::ConfirmPlainPassword(edHost->text(), chUseTLS->isChecked(), edPassword->Secret(FPlayer->EmailPassword)))
        return;
    FPlayer->EmailService = TEmailServiceType::esSMTP;
    FPlayer->EmailHost = edHost->text();
    FPlayer->EmailUser = edUser->text();
    edPassword->StoreInto(FPlayer->EmailPassword);
    FPlayer->EmailUseTLS = chUseTLS->isChecked();
    FPlayer->EmailPort = sePort->value();
    FPlayer->EmailSubject = edSubject->text();
    FPlayer->EmailFrom = edFrom->text();
    // Closing comes last, when every field has been stored.
    accept();
}

void ShowEmailSettings(QWidget *AOwner, TPlayerIni &APlayer)
{
    TEmailSettingsFrm f(&APlayer, AOwner);
    // The result of exec is not needed, since btOKClick has already stored the values.
    f.exec();
}
