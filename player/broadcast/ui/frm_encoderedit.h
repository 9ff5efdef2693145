#pragma once
// The stream output editor ("Encoder"): edits one output of the broadcast settings, or
// makes a new one, and offers to restart a running output whose encoder settings changed.
#include "controls/formbase.h"

#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TBroadcastOutput;
class TBroadcastSettings;
class TSuURLLabel;

namespace vc {
// The control with its object name (the name translations and tests find it by).
template <class T> T *Named(T *AWidget, const char *AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}
} // namespace vc

// The caller's initialiser of a form (fonts, scale); run when the form is shown.
using TEncoderFrmInit = std::function<void(QWidget *AForm)>;

class TEncoderEditFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TEncoderEditFrm(QWidget *AParent = nullptr);

    // Set by the caller before showing.
    int Idx = -1; // the output's index; -1 makes a new one on OK
    TBroadcastSettings *BroadcastSettings = nullptr;
    QString LangFilePath;
    QString LangFileSect = QStringLiteral("Settings.Captions");
    TEncoderFrmInit InitFunction;
    QString HelpFilePath;
    // Restarts the output of an index; by default the process's stream outputs do.
    std::function<void(int AIndex)> RestartOutput;
    // A field that matters for a running encoder was changed.
    bool EncoderChanged = false;

    // The built-in formats' list positions are their numbers; custom encoder n (from 0) is
    // at 6 + n and stored as format 7 + n (6 is "none"). -1: no list position.
    int FormatToPosition(int AFormat) const;
    // The format of a list position; AKeep for no selection, the "WMA" entry or a position
    // the list does not have.
    int PositionToFormat(int APosition, int AKeep) const;
    bool HasWMAItem() const;

    void FormShow();
    void UpdateWMAFormatItem();
    // OK: writes the fields, then asks whether to restart a running output.
    void Button1Click();
    void OpenWizard();
    void UpdateRelayControls();

    // "Connection"
    QLineEdit *ed_server, *ed_Password, *edDisplayName;
    QCheckBox *chk_public, *chUseTLS;
    QComboBox *cb_Bitrate, *cbFormat, *cbSampleFreq, *cbChans;
    QSpinBox *nbAutoReconnect;
    QLabel *lbBitrate, *Label58;
    QLabel *lbAacPlusNote; // why AAC+ cannot start where the encoder lacks HE-AAC
    TSuURLLabel *lbShowPass, *lbEncoderWizard;
    // "Station Info"
    QLineEdit *ed_title, *ed_url, *ed_desc, *ed_genre, *ed_ICQ, *ed_AIM, *ed_IRC;
    QCheckBox *chOverrideInfo;
    // "Metadata"
    QComboBox *cbMetaEnc;
    QCheckBox *chDoNotSendMetadata, *chCustomTitleFormat;
    QLineEdit *edCustomTitleFormat;
    QPushButton *btFormatHelp;
    // "Statistics"
    QRadioButton *rbUseServer, *rbUseRelay;
    QLineEdit *edRelayServerAddress, *edRelayPort, *edRelayMount, *ed_adminpass;
    QComboBox *cbRelayServerType;
    QCheckBox *chStatsSSL;
    QLabel *lbRelayAddress, *lbRelayPort, *lbRelayType, *lbRelayMount, *lbRelayPass;
    TSuURLLabel *lbShowAdminPass;

    QTabWidget *PageControl1;
    QLabel *sConfirm;
    QPushButton *Button1, *Button3;

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TBroadcastOutput *Output() const;
    int CustomEncoderCount() const;
    void UpdateMountLabel();
    void FormatChanged();

    bool FShown = false;
    int FSavedFormat = 0; // the output's stored format (kept when the list shows none)
};
