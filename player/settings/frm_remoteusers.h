#pragma once
// One user of the remote-control interface: name, password and the rights offered here.
// A blank name or password is refused. Rights this dialog does not offer are kept as
// they were.
#include "controls/formbase.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class TRemoteUser;
class TSecretEdit;

class TRemoteUserFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TRemoteUserFrm(TRemoteUser *AUser, QWidget *AParent = nullptr);

    QLineEdit *edUsername;
    TSecretEdit *edPassword;
    QCheckBox *chAdmin, *chPlaylist, *chPlaybackInfo;
    QPushButton *btOK, *btCancel;

    // OK: refuses blank values; otherwise stores into the user and closes.
    void btOKClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TRemoteUser *FUser;
    bool FShown = false;
};

// Shows the dialog on AUser; true (the values stored) on OK, false with the user unchanged.
bool EditRemoteUser(QWidget *AOwner, TRemoteUser *AUser);
