/*
 * Walks the user through two steps to a finished request address. The first page picks a service;
 * Next then opens that service's page and turns into Finish, and the second press hands the typed
 * values to one of the static builders, keeps the result in Res and accepts the dialog.
 * RunRequestWizard shows the dialog modally and copies Res to its caller when it was accepted. The
 * builders read no widget and no member, so they can be called without a dialog.
 */
#include "player/settings/frm_httpwizard.h"

#include "player/settings/settings_dialog.h"

#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Letters, digits and "-._~" pass unchanged and the rest becomes the percent form of its UTF-8
// bytes. "a&b" becomes "a%26b" and so stays one parameter value.
QString Enc(const QString &AValue) { return QString::fromLatin1(QUrl::toPercentEncoding(AValue)); }
} // namespace

// Encodes the stretches between macro matches and copies each match raw: "A & %artist" gives
// "A%20%26%20" followed by "%artist". A "%" without a letter or underscore behind it is plain
// text, so "50% off" becomes "50%25%20off". The pattern checks no list of known names; whatever
// looks like a macro is kept.
QString TRequestWizardFrm::EncodeKeepingMacros(const QString &ATemplate)
{
    static const QRegularExpression macro(QStringLiteral("%[A-Za-z_]+"));
    QString out;
    qsizetype at = 0;
    for (auto it = macro.globalMatch(ATemplate); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += Enc(ATemplate.mid(at, m.capturedStart() - at)) + m.captured();
        at = m.capturedEnd();
    }
    // The tail behind the last macro. Without a macro, at is still 0 and this encodes the entire
    // template.
    return out + Enc(ATemplate.mid(at));
}

QString TRequestWizardFrm::TuneInURL(const QString &AHost, const QString &APartnerId, const QString &APartnerKey,
                                     const QString &AStationId)
{
    // The three values go in through a single arg() call, which fills its markers in one pass.
    // With chained calls, the "%2" in an encoded slash ("%2F") could be taken for the second
    // marker. The host is trimmed but not encoded.
    return QStringLiteral("https://") + AHost.trimmed()
        + QStringLiteral("/Playing.ashx?partnerId=%1&partnerKey=%2&id=%3").arg(Enc(APartnerId), Enc(APartnerKey), Enc(AStationId))
        + QStringLiteral("&artist=%artist&title=%title");
}

QString TRequestWizardFrm::StatusRelayRequest(const QString &ARelay, const QString &AApiKey, const QString &AApiSecret,
                                              const QString &AToken, const QString &ATokenSecret, const QString &AText)
{
    // The relay address must come without a query of its own, since the "?" is added here. The
    // status text is joined on after arg() has run, so neither its encoded characters nor its
    // macros are searched for markers.
    return ARelay.trimmed()
        + QStringLiteral("?apikey=%1&apisecret=%2&token=%3&tokensecret=%4")
              .arg(Enc(AApiKey), Enc(AApiSecret), Enc(AToken), Enc(ATokenSecret))
        + QStringLiteral("&status=") + EncodeKeepingMacros(AText);
}

TRequestWizardFrm::TRequestWizardFrm(TPlayerIni *APlayer, QWidget *AParent) : TFormEx(AParent), FPlayer(APlayer)
{
    setObjectName(QStringLiteral("NotificationWizard"));
    setWindowTitle(QStringLiteral("Wizard"));
    auto *root = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    root->addWidget(Pages);

    auto *p1 = new QWidget(Pages);
    auto *l1 = new QVBoxLayout(p1);
    l1->addWidget(vc::NamedLabel(p1, "lbSendTitle", QStringLiteral("Send current song title")));
    rbTuneIn = new QRadioButton(QStringLiteral("Tune In"), p1);
    rbTuneIn->setObjectName(QStringLiteral("rbTuneIn"));
    rbTwitter = new QRadioButton(QStringLiteral("Twitter"), p1);
    rbTwitter->setObjectName(QStringLiteral("rbTwitter"));
    l1->addWidget(rbTuneIn);
    l1->addWidget(rbTwitter);
    l1->addStretch(1);
    Pages->addWidget(p1);

    // Appends a form page to Pages, so the order of the calls fixes the indexes btNextClick uses:
    // 0 is the choice, f2 becomes 1 (TuneIn) and f3 becomes 2 (the relay).
    auto page = [this](QFormLayout *&AForm) {
        auto *w = new QWidget(Pages);
        AForm = new QFormLayout(w);
        Pages->addWidget(w);
        return w;
    };
    QFormLayout *f2 = nullptr, *f3 = nullptr;
    QWidget *p2 = page(f2);
    edPartnerId = vc::SettingsRow(f2, "edPartnerId", QStringLiteral("Partner ID"), new QLineEdit(p2));
    edPartnerKey = vc::SettingsRow(f2, "edPartnerKey", QStringLiteral("Partner Key"), new QLineEdit(p2));
    edStationId = vc::SettingsRow(f2, "edStationId", QStringLiteral("Station ID"), new QLineEdit(p2));
    QWidget *p3 = page(f3);
    edApiKey = vc::SettingsRow(f3, "edApiKey", QStringLiteral("API Key"), new QLineEdit(p3));
    edApiSecret = vc::SettingsRow(f3, "edApiSecret", QStringLiteral("API Secret"), new QLineEdit(p3));
    edToken = vc::SettingsRow(f3, "edToken", QStringLiteral("Token"), new QLineEdit(p3));
    edTokenSecret = vc::SettingsRow(f3, "edTokenSecret", QStringLiteral("Token Secret"), new QLineEdit(p3));
    edTweet = vc::SettingsRow(f3, "edTweet", QStringLiteral("Tweet text"), new QLineEdit(QStringLiteral("%casttitle"), p3));
    // The keys are secrets the user types here; they are not shown while typed.
    for (QLineEdit *e : {edPartnerKey, edApiSecret, edTokenSecret})
        e->setEchoMode(QLineEdit::Password);

    // Stays hidden and holds the second caption of the Next button; btNextClick copies it over
    // when a service page opens.
    lbFinish = vc::NamedLabel(this, "lbFinish", QStringLiteral("Finish"));
    lbFinish->hide();
    lbNext = vc::NamedLabel(this, "lbNext", QString());
    lbNext->hide();
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    btPrev = vc::NamedButton(this, "btPrev", QStringLiteral("< Prev"));
    btPrev->hide();
    btPrev->setEnabled(false);
    btNext = vc::NamedButton(this, "btNext", QStringLiteral("Next >"));
    btNext->setDefault(true);
    btNext->setEnabled(false);
    btCancel = vc::NamedButton(this, "btCancel", QStringLiteral("Cancel"));
    row->addWidget(btPrev);
    row->addWidget(btNext);
    row->addWidget(btCancel);
    root->addLayout(row);
    // Neither service is preselected, so Next stays disabled until the first choice.
    for (QRadioButton *r : {rbTuneIn, rbTwitter})
        connect(r, &QRadioButton::toggled, this, [this] { btNext->setEnabled(true); });
    connect(btNext, &QPushButton::clicked, this, &TRequestWizardFrm::btNextClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TRequestWizardFrm::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    // Show events can come again, for example when a minimised window is restored. Without this
    // guard the user would be sent back to page 0 while the button still reads Finish.
    if (FShown)
        return;
    FShown = true;
    TranslateForm(this, QStringLiteral("NotificationWizard.Captions"), false);
    // Read after the translation, so that the label holds the translated caption.
    lbNext->setText(btNext->text());
    Pages->setCurrentIndex(0);
}

void TRequestWizardFrm::btNextClick()
{
    switch (Pages->currentIndex()) {
    case 0:
        if (!rbTuneIn->isChecked() && !rbTwitter->isChecked())
            return;
        Pages->setCurrentIndex(rbTuneIn->isChecked() ? 1 : 2);
        btNext->setText(lbFinish->text());
        if (QWidget *first = Pages->currentWidget()->findChild<QLineEdit *>())
            first->setFocus();
        return;
    case 1:
        Res = TuneInURL(FPlayer->TuneInAirHost, edPartnerId->text(), edPartnerKey->text(), edStationId->text());
        accept();
        return;
    default:
        // The wizard stays open after the message, so the typed values are not lost.
        if (FPlayer->StatusRelayURL.trimmed().isEmpty()) {
            MyMessageBox(QStringLiteral("No status relay address is set (StatusRelayURL of the player settings)."),
                         QStringLiteral("Error"), MB_OK | MB_ICONERROR);
            return;
        }
        Res = StatusRelayRequest(FPlayer->StatusRelayURL, edApiKey->text(), edApiSecret->text(), edToken->text(),
                                 edTokenSecret->text(), edTweet->text());
        accept();
        return;
    }
}

// AURL is written on acceptance alone; a cancelled wizard leaves the caller's text as it was.
bool RunRequestWizard(QString &AURL, TPlayerIni &APlayer, QWidget *AOwner)
{
    TRequestWizardFrm f(&APlayer, AOwner);
    if (f.exec() != QDialog::Accepted)
        return false;
    AURL = f.Res;
    return true;
}
