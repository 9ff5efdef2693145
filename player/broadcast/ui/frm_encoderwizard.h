#pragma once
// The connection wizard ("Connection"): asks for the kind of server and the few values it
// needs and writes the stream output editor's server and password texts; for the hosted
// streaming service it looks the user's server up (on a worker thread) and fills in the
// connection, metadata encoding, TLS and statistics settings.
#include "controls/formbase.h"
#include "core/suthread.h"
#include "player/broadcast/ui/frm_encoderedit.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TEncoderWizardFrm;

// The kind chosen on the first page: 1 SHOUTcast v1, 2 SHOUTcast v2, 3 Icecast (also the
// hosted service), 4 Windows Media server, 5 built-in server.
extern int WizardServerKind;

namespace vc {
// A server-list entry is used only when it is one DNS label (letters, digits, inner
// hyphens, at most 63 characters), so the list cannot point the account elsewhere.
bool IsValidDNSLabel(const QString &S);
} // namespace vc

// The hosted-service lookup. Frees itself; its answer goes to the wizard's
// CloudLookupDone on the main thread (dropped when the wizard is gone).
class TCloudThread : public TSuThread
{
public:
    TCloudThread(const QString &AUsername, const QString &APassword, const QString &AWebHost,
                 const QString &AServerDomain, TEncoderWizardFrm *AWizard);

    QString FUsername, FPassword;
    QString FErr;
    QStringList Res;

protected:
    void Execute() override;

private:
    QString FWebHost, FServerDomain;
    QPointer<TEncoderWizardFrm> FWizard;
};

class TEncoderWizardFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TEncoderWizardFrm(QWidget *AParent = nullptr);

    TEncoderEditFrm *Ref_E = nullptr; // the editor to fill; not owned
    QString LangFilePath;
    TEncoderFrmInit InitFunction;
    bool CloudInProgress = false;
    // The hosted service's web host and server domain.
    QString CloudWebHost = QStringLiteral("www.vellacast.net");
    QString CloudServerDomain = QStringLiteral("vellacast.net");
    void SetServiceHosts(const class TBroadcastSettings &ASettings);

    void FormShow();
    void Button1Click(); // "< Prev"
    void Button2Click(); // "Next >" / "Finish"
    void CloudLookupDone(const QString &AErr, const QStringList &ARes);
    void ApplyCloudServer(const QString &AXML);
    // Cancel and Escape; refused while the lookup runs.
    void reject() override;

    QStackedWidget *PageControl1;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4, *RadioButton5, *rbServerCloud;
    QLineEdit *Edit1, *Edit3, *Edit4, *Edit5, *Edit9, *Edit10, *Edit11, *Edit12, *edCUsername, *edCPassword;
    QSpinBox *Edit2, *Edit6, *Edit14, *Edit7, *Edit8;
    QLabel *Label6, *sNext, *sFinish, *lbActivity;
    QRadioButton *RadioButton6, *RadioButton7, *RadioButton8, *RadioButton9;
    class TSuURLLabel *lbCloudLink;
    QPushButton *Button1, *Button2, *Button3;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;

private:
    void ShowPage(int APage, bool AFinish);
    void Finish(const QString &AServer, const QString &APassword);
    bool RefuseWhileBusy();

    bool FShown = false;
};
