/*
 * Edits one remote user in place. The constructor fills the controls from the TRemoteUser, and
 * btOKClick checks the input before it writes back, so a cancelled or refused dialog leaves the
 * user as it was. Each check box stands for one permission bit, named both in the constructor and
 * in btOKClick; a new box needs a line in each.
 */
#include "player/settings/frm_remoteusers.h"

#include "player/settings/secretedit.h"
#include "player/settings/settings_dialog.h"

#include "core/settingscollections.h"
#include "core/sysutils.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

TRemoteUserFrm::TRemoteUserFrm(TRemoteUser *AUser, QWidget *AParent) : TFormEx(AParent), FUser(AUser)
{
    setObjectName(QStringLiteral("APIUsers"));
    setWindowTitle(QStringLiteral("User"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    edUsername = vc::SettingsRow(form, "edUsername", QStringLiteral("Username"), new QLineEdit(FUser->Username, this));
    edPassword = vc::SettingsRow(form, "edPassword", QStringLiteral("Password"), new TSecretEdit(this));
    // The box is told whether a password exists, not what it is.
    edPassword->ShowStored(!FUser->Password.isEmpty());
    auto check = [this, form](const char *AName, const QString &ACaption, TRemoteUserPermission ABit) {
        auto *c = new QCheckBox(ACaption, this);
        c->setObjectName(QLatin1String(AName));
        c->setChecked(FUser->Permissions.testFlag(ABit));
        form->addRow(c);
        return c;
    };
    chAdmin = check("chAdmin", QStringLiteral("Full rights"), TRemoteUser::upAdmin);
    chPlaylist = check("chPlaylist", QStringLiteral("getplaylist2, move, delete"), TRemoteUser::upPlaylist);
    chPlaybackInfo = check("chPlaybackInfo", QStringLiteral("playbackinfo"), TRemoteUser::upPlaybackInfo);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, root, false);
    btOK = b.OK;
    btCancel = b.Cancel;
    // OK goes through btOKClick instead of straight to accept(), because the check may keep the
    // dialog open.
    connect(btOK, &QPushButton::clicked, this, &TRemoteUserFrm::btOKClick);
}

void TRemoteUserFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    vc::PrepareFormOnce(this, QStringLiteral("APIUsers.Captions"), FShown);
}

void TRemoteUserFrm::btOKClick()
{
    // An untouched password box passes when the user already has a password, since Secret() gets
    // the stored one; a new user has to type one. Trimming serves this test alone: a name typed as
    // " dj" is stored with its space.
    if (edUsername->text().trimmed().isEmpty() || edPassword->Secret(FUser->Password).trimmed().isEmpty()) {
        MyMessageBox(QStringLiteral("Username or password can not be empty."), QStringLiteral("Error"),
                     MB_OK | MB_ICONERROR);
        return;
    }
    FUser->Username = edUsername->text();
    edPassword->StoreInto(FUser->Password);
    // Only the rights shown here change; the others (remote advertisements) stay.
    TRemoteUserPermissions p = FUser->Permissions;
    // Each call sets or clears a single bit of the copy. A user holding the playlist right and one
    // not shown here, with chPlaylist unticked, keeps just the latter.
    p.setFlag(TRemoteUser::upAdmin, chAdmin->isChecked());
    p.setFlag(TRemoteUser::upPlaylist, chPlaylist->isChecked());
    p.setFlag(TRemoteUser::upPlaybackInfo, chPlaybackInfo->isChecked());
    FUser->Permissions = p;
    accept();
}

bool EditRemoteUser(QWidget *AOwner, TRemoteUser *AUser)
{
    TRemoteUserFrm f(AUser, AOwner);
    return f.exec() == QDialog::Accepted;
}
