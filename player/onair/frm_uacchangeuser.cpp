/*
 * Asks for a stored user and password, and ends when the login succeeds or when leaving is
 * allowed. Button1Click tries the login and spaces out failed tries, while closeEvent and reject
 * both ask MayClose, so the close button and Escape follow one rule. ShowLoginDialog reports no
 * result to its caller.
 */
#include "player/onair/frm_uacchangeuser.h"

#include "core/interfacestrings.h"
#include "core/mainthread.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/utils.h"
#include "player/playout/vc_uac.h"
#include "ui/interfacestrings_widgets.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {
QPointer<TUACLogin> GDialog;
}

TUACLogin::TUACLogin(QWidget *AParent, bool AAllowClose) : QDialog(AParent), FAllowClose(AAllowClose)
{
    setObjectName(QStringLiteral("UACLogin"));
    setWindowTitle(QStringLiteral("Log In"));
    // CustomizeWindowHint drops the default title bar buttons, so the close button appears only
    // where the next lines add it.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (AAllowClose)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    auto *grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("User"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbUser = new QComboBox(this);
    cbUser->setObjectName(QStringLiteral("cbUser"));
    cbUser->setEditable(false);
    Label2 = new QLabel(QStringLiteral("Password"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    edPass = new QLineEdit(this);
    edPass->setObjectName(QStringLiteral("edPass"));
    edPass->setEchoMode(QLineEdit::Password);
    Label1->setBuddy(cbUser);
    Label2->setBuddy(edPass);
    Button1 = new QPushButton(QStringLiteral("Login"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(cbUser, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(edPass, 1, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Button1);
    grid->addLayout(row, 2, 0, 1, 2);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    TickCount = [] { return GetTickCountMS(); };
}

void TUACLogin::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TUACLogin::FormShow()
{
    TranslateForm(this, QStringLiteral("UACLogin"), false);
    ApplyFormSettings(this);
    // Combo rows are added in the order of the user list, so a user's Index() is also its row.
    // Without a current user, or with a negative index, the first row is chosen.
    cbUser->clear();
    const TUACUsers *users = UAC::Users();
    for (int i = 0; i < users->Count(); ++i)
        cbUser->addItem(users->Items(i)->Username);
    int row = 0;
    if (const TUACUser *u = UAC::CurrentUser()) {
        const int found = u->Index();
        if (found >= 0)
            row = found;
    }
    if (cbUser->count() > 0)
        cbUser->setCurrentIndex(row);
    edPass->setFocus();
}

void TUACLogin::Button1Click()
{
    // FRetryAt starts at 0 and moves on only after a failure: one at tick 5000 makes a try at 5999
    // return silently, and one at 6000 goes ahead.
    VC_ASSERT_MAIN_THREAD();
    // Guessing at the console gets one try a second.
    if (TickCount() < FRetryAt)
        return;
    if (UAC::Login(cbUser->currentText(), edPass->text())) {
        // Set before accept(), so that in lock mode a close event arriving while the dialog ends
        // is not ignored.
        FAllowClose = true;
        accept();
        return;
    }
    // The wait and the button's timer start before the message box, so time spent reading the
    // message counts towards the second.
    FRetryAt = TickCount() + RetryDelayMs;
    Button1->setEnabled(false);
    QTimer::singleShot(RetryDelayMs, this, [this] { Button1->setEnabled(true); });
    MyMessageBox(QStringLiteral("Password is incorrect."), QStringLiteral("UAC"), MB_OK | MB_ICONERROR);
    edPass->clear();
    edPass->setFocus();
}

void TUACLogin::closeEvent(QCloseEvent *AEvent)
{
    // QDialog::closeEvent itself calls reject(), so both overrides must give the same answer; that
    // is why they share MayClose.
    if (MayClose())
        QDialog::closeEvent(AEvent);
    else
        AEvent->ignore();
}

void TUACLogin::reject()
{
    // Escape and the close button end only a dialog that may be left without a login.
    if (MayClose())
        QDialog::reject();
}

bool TUACLogin::MayClose() const
{
    // The program's own end (a signal, the session's log-out) closes every window: the
    // lock must not hold the player up.
    return FAllowClose || ProgramClosing();
}

void ShowLoginDialog(bool AAllowClose)
{
    VC_ASSERT_MAIN_THREAD();
    TUACLogin f(nullptr, AAllowClose);
    GDialog = &f;
    f.exec();
    GDialog = nullptr;
}

TUACLogin *LoginDialog() { return GDialog.data(); }
