#pragma once
// The SMTP transport of e-mail notifications, with a test message. "Use TLS" means TLS from
// the start on port 465 and STARTTLS on any other port. The test sends with the values in
// the boxes on a thread of its own (its own copy of them), so the dialog stays usable and
// may be closed meanwhile; the answer comes through MyMessageBox.
#include "controls/formbase.h"

#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TPlayerIni;
class TSecretEdit;

namespace vc {
struct TEmailParams;
}

class TEmailSettingsFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TEmailSettingsFrm(TPlayerIni *APlayer, QWidget *AParent = nullptr);

    QLineEdit *edHost, *edUser, *edSubject, *edFrom;
    TSecretEdit *edPassword;
    QCheckBox *chUseTLS;
    QSpinBox *sePort;
    QPushButton *btTest, *btOK, *btCancel;

    // The address of the last test message while the dialog is open.
    QString TestMail;

    void chUseTLSClick();
    void btTestClick();
    void btOKClick();
    // The transport as the boxes say, with the test's subject.
    vc::TEmailParams TestParams() const;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TPlayerIni *FPlayer;
    bool FShown = false;
};

void ShowEmailSettings(QWidget *AOwner, TPlayerIni &APlayer);
