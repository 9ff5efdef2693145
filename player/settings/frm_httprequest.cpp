/*
 * Edits one entry of the player's list of HTTP or e-mail notifications, chosen by Idx. The first
 * show loads the entry, edURLChange adapts the options to the kind of target, and btOKClick writes
 * the fields back, adding an entry when Idx names none. The wizard fills in the controls alone, so
 * its result also waits for OK.
 */
#include "player/settings/frm_httprequest.h"

#include "player/settings/frm_httpwizard.h"
#include "player/settings/settings_dialog.h"

#include "core/datafolder.h"
#include "core/playerini.h"
#include "core/settingscollections.h"
#include "core/sysutils.h"
#include "core/uihelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

// Decides by two characters: a colon makes the text a URL even if it contains "@", so a target
// with a scheme in front is not taken for mail.
bool TFrmHttpRequest::IsEmailTarget(const QString &AText)
{
    return !AText.contains(u':') && AText.contains(u'@');
}

TFrmHttpRequest::TFrmHttpRequest(TPlayerIni *APlayer, QWidget *AParent) : TFormEx(AParent), FPlayer(APlayer)
{
    setObjectName(QStringLiteral("FrmHttpRequest"));
    setWindowTitle(QStringLiteral("HTTP GET Request"));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    root->addLayout(form);
    edName = vc::SettingsRow(form, "edName", QStringLiteral("Name"), new QLineEdit(this));
    edURL = vc::SettingsRow(form, "edURL", QStringLiteral("URL/e-mail"), new QLineEdit(this));
    cbMethod = vc::SettingsRow(form, "cbMethod", QStringLiteral("Method"), new QComboBox(this));
    cbMethod->addItems({QStringLiteral("GET"), QStringLiteral("POST")});
    auto check = [this, form](const char *AName, const QString &ACaption) {
        auto *c = new QCheckBox(ACaption, this);
        c->setObjectName(QLatin1String(AName));
        form->addRow(c);
        return c;
    };
    chPlayback = check("chPlayback", QStringLiteral("Playing track title"));
    // Serves as a notice: it is disabled, and its state is not stored. edURLChange shows it for a
    // mail target.
    chEmailTitle = check("chEmailTitle", QStringLiteral("Playing track title (not sent by e-mail)"));
    chEmailTitle->setEnabled(false);
    chEmailTitle->hide();
    chServer = check("chServer", QStringLiteral("Server connect or disconnect"));
    chSilence = check("chSilence", QStringLiteral("Silence Detector"));
    chErrors = check("chErrors", QStringLiteral("Errors"));
    auto *row = new QHBoxLayout;
    btWizard = vc::NamedButton(this, "btWizard", QStringLiteral("Configuration Wizard"));
    btHelp = vc::NamedButton(this, "btHelp", QStringLiteral("?"));
    btHelp->setAccessibleName(QStringLiteral("Help"));
    row->addWidget(btWizard);
    row->addWidget(btHelp);
    row->addStretch(1);
    root->addLayout(row);
    connect(btWizard, &QPushButton::clicked, this, &TFrmHttpRequest::btWizardClick);
    connect(btHelp, &QPushButton::clicked, this,
            [] { ShowHelpFile(GetHelpFileName() + QStringLiteral("::/http_request.htm")); });
    connect(edURL, &QLineEdit::textChanged, this, &TFrmHttpRequest::edURLChange);
    const vc::TCloseButtons b = vc::AddCloseButtons(this, root, false);
    btOK = b.OK;
    btCancel = b.Cancel;
    connect(btOK, &QPushButton::clicked, this, &TFrmHttpRequest::btOKClick);
}

void TFrmHttpRequest::showEvent(QShowEvent *AEvent)
{
    TFormEx::showEvent(AEvent);
    // Loading here and not in the constructor lets Idx be set in between. A later show must not
    // overwrite what was typed.
    if (FShown)
        return;
    vc::PrepareSettingsFormOnce(this, QStringLiteral("Settings.Captions"), FShown, true);
    THTTPRequests *reqs = FPlayer->HTTPReq;
    // An index outside the list means a new request, which starts with playback notification
    // checked.
    if (Idx < 0 || Idx >= reqs->Count()) {
        Idx = -1;
        chPlayback->setChecked(true);
    } else {
        const THTTPRequest *r = reqs->Items(Idx);
        edName->setText(r->Name);
        edURL->setText(r->URL);
        // The match is exact; a stored method other than "POST" shows as GET and is stored so on
        // OK.
        cbMethod->setCurrentIndex(r->RequestType == QLatin1String("POST") ? 1 : 0);
        chPlayback->setChecked(r->NotifyPlayback);
        chServer->setChecked(r->NotifyServer);
        chSilence->setChecked(r->NotifySilence);
        chErrors->setChecked(r->NotifyErrors);
    }
    // setText reports a change only if the text differs, so an empty target would otherwise leave
    // the options unadjusted.
    edURLChange();
}

void TFrmHttpRequest::edURLChange()
{
    const bool mail = IsEmailTarget(edURL->text());
    // Disabling keeps the check mark, and OK stores it as it stands.
    chPlayback->setEnabled(!mail);
    chEmailTitle->setVisible(mail);
}

void TFrmHttpRequest::btOKClick()
{
    // Trimming is for this test alone; the target is stored as typed.
    if (edURL->text().trimmed().isEmpty()) {
        MyMessageBox(QStringLiteral("URL or email is not specified!"), QStringLiteral("Error"), MB_OK | MB_ICONWARNING);
        return;
    }
    THTTPRequests *reqs = FPlayer->HTTPReq;
    // The entry is added this late so that cancelling leaves no empty request in the list. Idx
    // then points to the new last item, and both cases share the assignments below.
    if (Idx < 0 || Idx >= reqs->Count()) {
        reqs->Add();
        Idx = reqs->Count() - 1;
    }
    THTTPRequest *r = reqs->Items(Idx);
    r->Name = edName->text();
    r->URL = edURL->text();
    r->RequestType = cbMethod->currentIndex() == 1 ? QStringLiteral("POST") : QStringLiteral("GET");
    r->NotifyPlayback = chPlayback->isChecked();
    r->NotifyServer = chServer->isChecked();
    r->NotifySilence = chSilence->isChecked();
    r->NotifyErrors = chErrors->isChecked();
    accept();
}

void TFrmHttpRequest::btWizardClick()
{
    QString url;
    // A cancelled wizard leaves the fields as they were.
    if (!RunRequestWizard(url, *FPlayer, this))
        return;
    // Also runs edURLChange if the text differs. The remaining lines set up a GET request for
    // playback alone, and the name is kept.
    edURL->setText(url);
    cbMethod->setCurrentIndex(0);
    chPlayback->setChecked(true);
    chServer->setChecked(false);
    chSilence->setChecked(false);
    chErrors->setChecked(false);
}
