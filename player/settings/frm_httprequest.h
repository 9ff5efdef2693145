#pragma once
// One notification request of HTTPReq: a URL called, or an e-mail address written to, on
// the chosen events. OK refuses an empty target; a new request (Idx -1) is appended then.
#include "controls/formbase.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TPlayerIni;

class TFrmHttpRequest : public TFormEx
{
    Q_OBJECT
public:
    explicit TFrmHttpRequest(TPlayerIni *APlayer, QWidget *AParent = nullptr);

    // The edited request's index in HTTPReq, -1 for a new one; set before showing.
    int Idx = -1;

    QLineEdit *edName, *edURL;
    QComboBox *cbMethod;
    QCheckBox *chPlayback, *chServer, *chSilence, *chErrors, *chEmailTitle;
    QPushButton *btWizard, *btHelp, *btOK, *btCancel;

    void btOKClick();
    void btWizardClick();
    // Switches the title check box by the kind of target.
    void edURLChange();

    // A target is an e-mail address when it holds an "@" and no ":".
    static bool IsEmailTarget(const QString &AText);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TPlayerIni *FPlayer;
    bool FShown = false;
};
