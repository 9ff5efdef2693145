// The "User" menu: lock, switch user, manage users. Members of TForm1; main thread only.
#include "core/threadassert.h"
#include "player/mainwindow/plmain.h"
#include "player/onair/frm_uacchangeuser.h"
#include "player/onair/frm_uacmanage.h"
#include "player/onair/vc_formcommands.h"
#include "player/playout/vc_uac.h"

#include <QMenu>

void TForm1::CreateUserCommands()
{
    if (!User2 || mUser)
        return;
    mUser = new QMenu(this);
    mUser->setObjectName(QStringLiteral("mUser"));
    User2->setMenu(mUser);
    Lock1 = vc::AddFormMenuItem(*this, mUser, "Lock1", QStringLiteral("Lock"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
                                &TForm1::Lock1Click);
    // The key works while the menu is closed too.
    addAction(Lock1);
    Changeuser1 = vc::AddFormMenuItem(*this, mUser, "Changeuser1", QStringLiteral("Switch user..."), QKeySequence(),
                                      &TForm1::Changeuser1Click);
    Manageusers1 = vc::AddFormMenuItem(*this, mUser, "Manageusers1", QStringLiteral("Manage users..."), QKeySequence(),
                                       &TForm1::Manageusers1Click);
}

void TForm1::Lock1Click()
{
    VC_ASSERT_MAIN_THREAD();
    // Locked from here on, whoever was logged in: the dialog only protects the window's
    // input, the lock every command that asks for a right.
    UAC::Lock();
    if (!LoginDialog())
        ShowLoginDialog(false);
}

void TForm1::Changeuser1Click()
{
    if (!LoginDialog())
        ShowLoginDialog(true);
}

void TForm1::Manageusers1Click()
{
    if (UAC::HasPerm(ucAdmin, true) && !UserManagerDialog())
        ShowUserManagerDialog();
}
