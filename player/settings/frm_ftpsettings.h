#pragma once
// The FTP account of the now-playing export. A port that is not a number from 1 to 65535
// is stored as 21.
#include "controls/formbase.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TPlayerIni;
class TSecretEdit;

class TFTPSettingsFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TFTPSettingsFrm(TPlayerIni *APlayer, QWidget *AParent = nullptr);

    QLineEdit *edServer, *edUser, *edPort, *edDir;
    TSecretEdit *edPassword;
    QCheckBox *chPassive;
    QComboBox *cbTLS; // 0 no TLS, 1 explicit TLS
    QPushButton *btOK, *btCancel;

    void btOKClick();

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TPlayerIni *FPlayer;
    bool FShown = false;
};

void ShowFTPSettings(QWidget *AOwner, TPlayerIni &APlayer);
