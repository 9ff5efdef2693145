#pragma once
// Builds a notification URL for two outside services: the now-playing interface of the
// TuneIn AIR host and a status relay (StatusRelayURL; none built in, so that choice cannot
// finish until it is set). Every value is percent-encoded (RFC 3986) so that "&", "#" or
// "%" in a key cannot change the request; the title macros in the status text stay.
#include "controls/formbase.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TPlayerIni;

class TRequestWizardFrm : public TFormEx
{
    Q_OBJECT
public:
    explicit TRequestWizardFrm(TPlayerIni *APlayer, QWidget *AParent = nullptr);

    QStackedWidget *Pages;
    QRadioButton *rbTuneIn, *rbTwitter;
    QLineEdit *edPartnerId, *edPartnerKey, *edStationId;
    QLineEdit *edApiKey, *edApiSecret, *edToken, *edTokenSecret, *edTweet;
    QPushButton *btPrev, *btNext, *btCancel;
    QLabel *lbFinish, *lbNext;

    // The built URL, set when the wizard closes with OK.
    QString Res;

    void btNextClick();

    // The URLs the wizard builds.
    static QString TuneInURL(const QString &AHost, const QString &APartnerId, const QString &APartnerKey,
                             const QString &AStationId);
    static QString StatusRelayRequest(const QString &ARelay, const QString &AApiKey, const QString &AApiSecret,
                                      const QString &AToken, const QString &ATokenSecret, const QString &AText);
    // ATemplate percent-encoded, its macros ("%casttitle"...) kept as they are.
    static QString EncodeKeepingMacros(const QString &ATemplate);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    TPlayerIni *FPlayer;
    bool FShown = false;
};

// Shows the wizard modally; true on OK with the built address in AURL.
bool RunRequestWizard(QString &AURL, TPlayerIni &APlayer, QWidget *AOwner = nullptr);
