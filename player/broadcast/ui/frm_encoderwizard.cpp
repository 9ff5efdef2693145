/*
 * Walks the user through the choice of a server type and its details, then writes the result into
 * the text fields of the stream editor at Ref_E. FormShow takes the editor's current server text
 * apart to preset the pages, Button2Click and Button1Click move between pages, and Finish puts the
 * new server and password texts back. The text formats built in Button2Click and parsed in
 * FormShow are two halves of one convention, so a change to one needs the other. The cloud page
 * instead starts a TCloudThread, which reports to CloudLookupDone in the main thread;
 * CloudInProgress keeps the form open until then.
 */
#include "player/broadcast/ui/frm_encoderwizard.h"

#include "controls/suurllabel.h"
#include "core/broadcastsettings.h"
#include "core/httpclient.h"
#include "core/interfacestrings.h"
#include "core/mainthread.h"
#include "core/sysutils.h"
#include "core/utils.h"
#include "player/broadcast/vc_publish.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <memory>

// The kind chosen on the first page: 1 SHOUTcast v1, 2 SHOUTcast v2, 3 Icecast or cloud, 4 Windows
// Media, 5 built-in server. Button2Click sets it before it shows pgServer, because that page
// serves kinds 1 to 3 and reads the value to pick its checks and text format. Being a global, it
// is shared by all wizard forms.
int WizardServerKind = 0;

namespace {

// The values are the indexes of the pages in PageControl1, so they must keep the order in which
// the constructor adds the pages.
enum TPage { pgType, pgServer, pgBuiltIn, pgWMAMethod, pgWMAPush, pgWMAPull, pgCloud };

// Also used for listener counts. The range has to be set before the value: a new QSpinBox goes up
// to 99, so 8000 would be cut to 99 if it came first.
QSpinBox *PortBox(QWidget *AParent, const char *AName, int AMin, int AMax, int AValue)
{
    auto *s = vc::Named(new QSpinBox(AParent), AName);
    s->setRange(AMin, AMax);
    s->setValue(AValue);
    return s;
}

// Commas and blanks separate entries; double quotation marks group.
QStringList SplitDelimited(const QString &S)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    // Records that a quotation mark was seen, so that a quoted empty text still counts as an
    // entry, while the gap between a comma and a following blank does not. For example, s1, "b c"
    // gives the two entries s1 and b c.
    bool any = false;
    for (const QChar c : S) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == QLatin1Char(',') || c.isSpace())) {
            if (any || !cur.isEmpty())
                out << cur;
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    // The last entry has no separator after it and is added here; a quotation mark left open
    // simply runs to the end of the text.
    if (any || !cur.isEmpty())
        out << cur;
    return out;
}

// Host, port and tail of a server text: "host:port/tail" or "host:port,tail".
void SplitServer(const QString &S, QString &AHost, QString &APort, QString &ATail)
{
    // The first slash or comma ends the host and port part. "host:8000/live" gives host, 8000 and
    // live; "host:8000,1" gives host, 8000 and 1. The separator itself is dropped, so a caller
    // that needs the slash must put it back.
    static const QRegularExpression sep(QStringLiteral("[/,]"));
    const qsizetype tailAt = S.indexOf(sep);
    const QString head = tailAt < 0 ? S : S.left(tailAt);
    ATail = tailAt < 0 ? QString() : S.mid(tailAt + 1);
    const qsizetype colon = head.indexOf(QLatin1Char(':'));
    AHost = colon < 0 ? head : head.left(colon);
    APort = colon < 0 ? QString() : head.mid(colon + 1);
}

// Text that is no number, or a number outside 1 to 65535, gives ADefault: "0", "65536" and "" all
// do.
int PortOr(const QString &S, int ADefault)
{
    bool ok = false;
    const int v = S.trimmed().toInt(&ok);
    return ok && v > 0 && v <= 65535 ? v : ADefault;
}

} // namespace

namespace vc {

// Accepts one label of 1 to 63 characters: a first letter or digit, then optionally up to 61
// letters, digits or hyphens and a closing letter or digit. A dot, slash, colon or @ fails, so a
// list entry with one of these cannot move the request in TCloudThread::Execute to another domain.
bool IsValidDNSLabel(const QString &S)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    return re.match(S).hasMatch();
}

} // namespace vc

// --- TCloudThread -----------------------------------------------------------------------------

TCloudThread::TCloudThread(const QString &AUsername, const QString &APassword, const QString &AWebHost,
                           const QString &AServerDomain, TEncoderWizardFrm *AWizard)
    : TSuThread(true), FUsername(AUsername), FPassword(APassword), FWebHost(AWebHost.trimmed()),
      FServerDomain(AServerDomain.trimmed()), FWizard(AWizard)
{
    // The thread object frees itself when it ends, so whoever starts it must not use the pointer
    // after a successful Start.
    SetFreeOnTerminate(true);
}

// Fetches a list of server names from the web host, then asks them one after another for the
// account until one answers with XML. It runs outside the main thread and therefore touches no
// widget; everything it finds goes into FErr and Res and is handed over at the end.
void TCloudThread::Execute()
{
    auto get = [](const QString &AURL) {
        // Each request has a client of its own, released even when Get throws. The timeouts keep a
        // host that does not respond from holding up the whole lookup.
        std::unique_ptr<THTTPClient> c(CreateHTTPClient());
        c->ConnectTimeout = 15000;
        c->ReadTimeout = 15000;
        c->CAFile = vc::PublishCAFile();
        const QByteArray body = c->Get(AURL);
        return THTTPClient::DecodeBody(body, c->ContentType());
    };
    QString list;
    try {
        list = get(QStringLiteral("https://%1/cloudsrv").arg(FWebHost));
    } catch (const std::exception &) {
        // A set FErr skips the loop over the servers, so CloudLookupDone then gets this text and
        // an empty result list.
        FErr = QStringLiteral("Failed to obtain server address.");
    }
    if (FErr.isEmpty()) {
        // Encoding keeps characters such as & and = in a name or password from splitting the
        // query. Both values go into one arg call on purpose: a name "a/b" becomes "a%2Fb", and a
        // second, chained arg call would take its %2 for a place marker.
        const QString query = QStringLiteral("/encoderwizard?user=%1&pass=%2")
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(FUsername)),
                                       QString::fromLatin1(QUrl::toPercentEncoding(FPassword)));
        for (const QString &entry : SplitDelimited(list)) {
            // Checked between servers, so a request already under way is finished or times out
            // first.
            if (Terminated())
                break;
            // Only a host name inside the service's domain gets the account.
            if (!vc::IsValidDNSLabel(entry))
                continue;
            try {
                // Again one arg call for all three parts, because the query may hold percent codes
                // that look like place markers.
                const QString answer = get(QStringLiteral("https://%1.%2%3").arg(entry, FServerDomain, query)).trimmed();
                if (answer == QLatin1String("FAIL"))
                    continue;
                if (answer.startsWith(QLatin1String("<?xml"))) {
                    Res << answer;
                    break;
                }
            } catch (const std::exception &) {
                // A server that cannot be asked does not end the search, as a later one may know
                // the account. The marker lets CloudLookupDone tell a failed request from an
                // unknown account.
                Res << QStringLiteral("ERR");
            }
        }
    }
    // Local copies are captured instead of the thread object, which may already be freed when the
    // queued function runs. The form may be gone by then too, hence the QPointer that is tested in
    // the main thread.
    const QString err = FErr;
    const QStringList res = Res;
    QPointer<TEncoderWizardFrm> wizard = FWizard;
    QueueInMainThread([wizard, err, res] {
        if (wizard)
            wizard->CloudLookupDone(err, res);
    });
}

// --- TEncoderWizardFrm ------------------------------------------------------------------------

TEncoderWizardFrm::TEncoderWizardFrm(QWidget *AParent) : TFormEx(AParent)
{
    setObjectName(QStringLiteral("EncoderWizard"));
    setWindowTitle(QStringLiteral("Connection"));
    PageControl1 = vc::Named(new QStackedWidget(this), "PageControl1");

    auto *p0 = vc::Named(new QWidget, "TabSheet1");
    RadioButton1 = vc::Named(new QRadioButton(QStringLiteral("SHOUTcast v1"), p0), "RadioButton1");
    RadioButton2 = vc::Named(new QRadioButton(QStringLiteral("SHOUTcast v2"), p0), "RadioButton2");
    RadioButton3 = vc::Named(new QRadioButton(QStringLiteral("Icecast"), p0), "RadioButton3");
    RadioButton4 = vc::Named(new QRadioButton(QStringLiteral("Windows Media Server"), p0), "RadioButton4");
    RadioButton5 = vc::Named(new QRadioButton(QStringLiteral("Start built-in server "), p0), "RadioButton5");
    rbServerCloud = vc::Named(new QRadioButton(QStringLiteral("Vellacast Cloud"), p0), "rbServerCloud");
    auto *l0 = new QVBoxLayout(p0);
    l0->addWidget(vc::Named(new QLabel(QStringLiteral("Choose server type:"), p0), "Label1"));
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5, rbServerCloud}) {
        l0->addWidget(r);
        // Button2 starts disabled and is enabled once a type is picked, by the user or by
        // FormShow. Switching from one type to another needs no disabling, since one of the
        // buttons stays checked.
        connect(r, &QRadioButton::toggled, this, [this](bool AOn) {
            if (AOn)
                Button2->setEnabled(true);
        });
    }
    l0->addStretch();

    auto *p1 = vc::Named(new QWidget, "TabSheet2");
    Edit1 = vc::Named(new QLineEdit(p1), "Edit1");
    Edit2 = PortBox(p1, "Edit2", 1, 65535, 8000);
    Edit3 = vc::Named(new QLineEdit(p1), "Edit3");
    Edit4 = vc::Named(new QLineEdit(p1), "Edit4");
    Edit4->setEchoMode(QLineEdit::Password);
    Edit5 = vc::Named(new QLineEdit(p1), "Edit5");
    Label6 = vc::Named(new QLabel(QStringLiteral("Mount point"), p1), "Label6");
    auto *f1 = new QFormLayout(p1);
    f1->addRow(QStringLiteral("Server address"), Edit1);
    f1->addRow(QStringLiteral("Port"), Edit2);
    f1->addRow(QStringLiteral("Username (optional)"), Edit3);
    f1->addRow(QStringLiteral("Password"), Edit4);
    f1->addRow(Label6, Edit5);
    f1->addRow(vc::Named(new QLabel(QStringLiteral("Shoutcast = address:port\nShoutcast2 = address:port,sid\n"
                                               "Icecast = address:port/mount"),
                                p1),
                     "Label7"));

    auto *p2 = vc::Named(new QWidget, "TabSheet3");
    Edit6 = PortBox(p2, "Edit6", 1, 65535, 8000);
    // 0 is allowed here and means that no listener limit is written into the server text.
    Edit14 = PortBox(p2, "Edit14", 0, 100000, 50);
    RadioButton6 = vc::Named(new QRadioButton(QStringLiteral("Any client"), p2), "RadioButton6");
    RadioButton7 = vc::Named(new QRadioButton(QStringLiteral("Local only"), p2), "RadioButton7");
    // One of the two is preset because Button2Click tests just RadioButton7. The pair has its own
    // parent page, so it does not uncheck the server type buttons.
    RadioButton6->setChecked(true);
    auto *f2 = new QFormLayout(p2);
    f2->addRow(QStringLiteral("Port:"), Edit6);
    f2->addRow(QStringLiteral("Max listeners"), Edit14);
    f2->addRow(vc::Named(new QLabel(QStringLiteral("Accept connections from"), p2), "Label9"));
    f2->addRow(RadioButton6);
    f2->addRow(RadioButton7);

    auto *p3 = vc::Named(new QWidget, "TabSheet4");
    RadioButton8 = vc::Named(new QRadioButton(QStringLiteral("PUSH"), p3), "RadioButton8");
    RadioButton9 = vc::Named(new QRadioButton(QStringLiteral("PULL"), p3), "RadioButton9");
    RadioButton8->setChecked(true);
    auto *l3 = new QVBoxLayout(p3);
    l3->addWidget(vc::Named(new QLabel(QStringLiteral("Select distribution method:"), p3), "Label10"));
    l3->addWidget(RadioButton8);
    l3->addWidget(RadioButton9);
    l3->addStretch();

    auto *p4 = vc::Named(new QWidget, "TabSheet5");
    Edit9 = vc::Named(new QLineEdit(p4), "Edit9");
    Edit10 = vc::Named(new QLineEdit(p4), "Edit10");
    Edit11 = vc::Named(new QLineEdit(p4), "Edit11");
    Edit11->setEchoMode(QLineEdit::Password);
    Edit12 = vc::Named(new QLineEdit(p4), "Edit12");
    auto *f4 = new QFormLayout(p4);
    f4->addRow(QStringLiteral("Media server address and, optionally, port"), Edit9);
    f4->addRow(QStringLiteral("Username (optional)"), Edit10);
    f4->addRow(QStringLiteral("Password"), Edit11);
    f4->addRow(QStringLiteral("Publishing point"), Edit12);
    auto *pushNote = vc::Named(new QLabel(QStringLiteral("Publishing to a Windows Media server's publishing point needs "
                                                         "Windows Media Services, which this system cannot feed: an "
                                                         "output set up here does not start."),
                                          p4),
                               "lbWMAPushNote");
    pushNote->setWordWrap(true);
    f4->addRow(pushNote);

    auto *p5 = vc::Named(new QWidget, "TabSheet6");
    Edit7 = PortBox(p5, "Edit7", 1, 65535, 80);
    Edit8 = PortBox(p5, "Edit8", 1, 50, 1);
    auto *f5 = new QFormLayout(p5);
    f5->addRow(QStringLiteral("Select port:"), Edit7);
    f5->addRow(QStringLiteral("Maximum listeners (1-50):"), Edit8);
    auto *pullNote = vc::Named(new QLabel(QStringLiteral("This computer serves the stream in WMA on the port: listeners "
                                                         "open http://<this computer's address>:<port>/, or mmsh:// in "
                                                         "players that use MMS over HTTP."),
                                          p5),
                               "lbWMAPullNote");
    pullNote->setWordWrap(true);
    f5->addRow(pullNote);

    auto *p6 = vc::Named(new QWidget, "TabSheet7");
    edCUsername = vc::Named(new QLineEdit(p6), "edCUsername");
    edCPassword = vc::Named(new QLineEdit(p6), "edCPassword");
    edCPassword->setEchoMode(QLineEdit::Password);
    lbCloudLink = vc::Named(new TSuURLLabel(p6), "lbCloudLink");
    lbCloudLink->SetCaption(QStringLiteral("www.vellacast.net"));
    lbCloudLink->SetURL(QStringLiteral("https://www.vellacast.net/"));
    lbActivity = vc::Named(new QLabel(QStringLiteral("..."), p6), "lbActivity");
    lbActivity->hide();
    auto *f6 = new QFormLayout(p6);
    f6->addRow(vc::Named(new QLabel(QStringLiteral("Please enter your Vellacast Cloud login details"), p6), "Label20"));
    f6->addRow(QStringLiteral("Username"), edCUsername);
    f6->addRow(QStringLiteral("Password"), edCPassword);
    f6->addRow(lbCloudLink);
    f6->addRow(lbActivity);

    // The order must match TPage, whose values are used as page indexes.
    for (QWidget *p : {p0, p1, p2, p3, p4, p5, p6})
        PageControl1->addWidget(p);

    // Hidden labels that hold the two captions of Button2. ShowPage copies their text, so a
    // translated label reaches the button.
    sNext = vc::Named(new QLabel(QStringLiteral("Next >"), this), "sNext");
    sFinish = vc::Named(new QLabel(QStringLiteral("Finish"), this), "sFinish");
    sNext->hide();
    sFinish->hide();
    Button1 = vc::Named(new QPushButton(QStringLiteral("< Prev"), this), "Button1");
    Button2 = vc::Named(new QPushButton(QStringLiteral("Next >"), this), "Button2");
    Button3 = vc::Named(new QPushButton(QStringLiteral("Cancel"), this), "Button3");
    Button2->setDefault(true);
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TEncoderWizardFrm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TEncoderWizardFrm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TEncoderWizardFrm::reject);
}

// Must be called before the cloud page is finished, since Button2Click passes both values to the
// thread it starts.
void TEncoderWizardFrm::SetServiceHosts(const TBroadcastSettings &ASettings)
{
    CloudWebHost = ASettings.CloudWebHost;
    CloudServerDomain = ASettings.CloudServerDomain;
}

void TEncoderWizardFrm::showEvent(QShowEvent *AEvent)
{
    // A form can be shown more than once. Running FormShow again would go back to the first page
    // and overwrite what was typed with the editor's values.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
    TFormEx::showEvent(AEvent);
}

void TEncoderWizardFrm::FormShow()
{
    // Translation comes before ShowPage, because ShowPage copies the caption from the label sNext.
    TranslateForm(this, QStringLiteral("EncoderWizard"), false);
    if (InitFunction)
        InitFunction(this);
    ShowPage(pgType, false);
    if (!Ref_E)
        return;

    const QString server = Ref_E->ed_server->text();
    const QString pass = Ref_E->ed_Password->text();
    const QString user = GetCredentialUser(pass);
    const QString password = GetCredentialPassword(pass);
    QString host, port, tail;
    SplitServer(server, host, port, tail);

    // Built-in server, written as "[IA]:port:limit" or "[IL]:port:limit". "[IL]:8000:50" splits at
    // the colons into [IL], 8000 and 50, giving port 8000, 50 listeners and local clients only. A
    // missing or unreadable limit is shown as 0.
    if (server.startsWith(QLatin1String("[I"))) {
        const QStringList parts = server.split(QLatin1Char(':'));
        Edit6->setValue(parts.size() > 1 ? PortOr(parts[1], 8000) : 8000);
        bool ok = false;
        const int limit = parts.size() > 2 ? parts[2].trimmed().toInt(&ok) : 0;
        Edit14->setValue(ok ? limit : 0);
        (server.startsWith(QLatin1String("[IL]")) ? RadioButton7 : RadioButton6)->setChecked(true);
        RadioButton5->setChecked(true);
        return;
    }
    const int type = GetServerType(server);
    if (type == 5) {
        RadioButton4->setChecked(true);
        // A slash marks the push form. "WMA=host:8080/live" loses its first four characters and is
        // split at the last slash into host:8080 and live, so slashes inside the address stay with
        // the address. Without a slash the text is the pull form, port and client count.
        if (server.contains(QLatin1Char('/'))) {
            const QString target = server.mid(4);
            const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
            Edit9->setText(target.left(slash));
            Edit12->setText(target.mid(slash + 1));
            Edit10->setText(user);
            Edit11->setText(password);
            RadioButton8->setChecked(true);
        } else {
            RadioButton9->setChecked(true);
            Edit7->setValue(GetWMAPort(server));
            Edit8->setValue(GetWMAMaxClients(server));
        }
        return;
    }
    // For other types no button gets checked, so the first page opens with Button2 still disabled
    // and the user has to choose.
    if (type != 0 && type != 1 && type != 2)
        return;
    Edit1->setText(host);
    Edit2->setValue(PortOr(port, 8000));
    Edit3->setText(user);
    Edit4->setText(password);
    if (type == 0) {
        RadioButton1->setChecked(true);
    } else if (type == 1) {
        RadioButton3->setChecked(true);
        // SplitServer dropped the slash, and a mount point is shown with it; the stream ID below
        // is shown without a separator.
        Edit5->setText(QLatin1Char('/') + tail);
    } else {
        RadioButton2->setChecked(true);
        Edit5->setText(tail);
    }
}

// AFinish changes the caption of Button2 and nothing else. What a click does depends on the
// current page in Button2Click, so the two must agree.
void TEncoderWizardFrm::ShowPage(int APage, bool AFinish)
{
    PageControl1->setCurrentIndex(APage);
    Button2->setText(AFinish ? sFinish->text() : sNext->text());
    Button1->setEnabled(APage != pgType);
}

// Fills the editor's fields and closes the form as accepted. Without an editor the result is
// dropped, but the form still closes.
void TEncoderWizardFrm::Finish(const QString &AServer, const QString &APassword)
{
    if (Ref_E) {
        Ref_E->ed_server->setText(AServer);
        Ref_E->ed_Password->setText(APassword);
    }
    accept();
}

// Serves as both Next and Finish: the first page and pgWMAMethod lead to another page, and the
// others build the server text or start the cloud lookup. A failed check returns with the page
// left as it is.
void TEncoderWizardFrm::Button2Click()
{
    switch (PageControl1->currentIndex()) {
    case pgType:
        if (RadioButton1->isChecked()) {
            WizardServerKind = 1;
            Label6->hide();
            Edit5->hide();
            ShowPage(pgServer, true);
        } else if (RadioButton2->isChecked() || RadioButton3->isChecked()) {
            const bool v2 = RadioButton2->isChecked();
            WizardServerKind = v2 ? 2 : 3;
            Label6->setText(v2 ? QStringLiteral("Stream ID (SID)") : QStringLiteral("Mount point"));
            Label6->show();
            Edit5->show();
            // Filled in just when empty, so that a value from FormShow or typed earlier survives
            // going back to the first page.
            if (Edit5->text().isEmpty())
                Edit5->setText(v2 ? QStringLiteral("1") : QStringLiteral("/live"));
            ShowPage(pgServer, true);
        } else if (RadioButton4->isChecked()) {
            WizardServerKind = 4;
            ShowPage(pgWMAMethod, false);
        } else if (RadioButton5->isChecked()) {
            WizardServerKind = 5;
            ShowPage(pgBuiltIn, true);
        } else if (rbServerCloud->isChecked()) {
            // Kind 3 as for Icecast, because ApplyCloudServer builds the same host:port/mount
            // text.
            WizardServerKind = 3;
            ShowPage(pgCloud, true);
        }
        break;
    case pgServer: {
        const QString address = Edit1->text().trimmed();
        const QString sid = Edit5->text().trimmed();
        if (address.isEmpty()) {
            MyMessageBox(QStringLiteral("Please enter server address."), QStringLiteral("Error"), MB_OK | MB_ICONERROR);
            return;
        }
        // SHOUTcast v1 has neither a stream ID nor a mount point and its field is hidden, so it is
        // not checked.
        if (WizardServerKind != 1 && sid.isEmpty()) {
            MyMessageBox(WizardServerKind == 2 ? QStringLiteral("Please enter Stream ID (SID).")
                                               : QStringLiteral("Please enter mount point."),
                         QStringLiteral("Error"), MB_OK | MB_ICONERROR);
            return;
        }
        // With port 8000 this gives "host:8000" for kind 1, "host:8000,1" for kind 2 with stream
        // ID 1, and "host:8000/live" for kind 3, whether the mount point was typed as live or
        // /live.
        QString server = address + QLatin1Char(':') + QString::number(Edit2->value());
        if (WizardServerKind == 2)
            server += QLatin1Char(',') + sid;
        else if (WizardServerKind == 3)
            server += sid.startsWith(QLatin1Char('/')) ? sid : QLatin1Char('/') + sid;
        const QString user = Edit3->text().trimmed();
        const QString password = Edit4->text().trimmed();
        // User and password share the editor's one password field, joined by a colon; without a
        // user the password stands alone. FormShow takes them apart again.
        Finish(server, user.isEmpty() ? password : user + QLatin1Char(':') + password);
        break;
    }
    case pgBuiltIn: {
        QString server = QStringLiteral("%1:%2").arg(RadioButton7->isChecked() ? QStringLiteral("[IL]")
                                                                                : QStringLiteral("[IA]"))
                             .arg(Edit6->value());
        // A limit of 0 is left out: port 8000 gives "[IA]:8000", which FormShow reads back as 0.
        if (Edit14->value() > 0)
            server += QLatin1Char(':') + QString::number(Edit14->value());
        Finish(server, QString());
        break;
    }
    case pgWMAMethod:
        ShowPage(RadioButton8->isChecked() ? pgWMAPush : pgWMAPull, true);
        break;
    case pgWMAPush:
        Finish(QStringLiteral("WMA=%1/%2").arg(Edit9->text(), Edit12->text()),
               QStringLiteral("%1:%2").arg(Edit10->text(), Edit11->text()));
        break;
    case pgWMAPull:
        // The semicolon form, for example "WMA=80;10" for port 80 and 10 listeners. It must not
        // contain a slash, as that is how FormShow recognises the push form.
        Finish(QStringLiteral("WMA=%1;%2").arg(Edit7->value()).arg(Edit8->value()), QString());
        break;
    case pgCloud: {
        auto *t = new TCloudThread(edCUsername->text(), edCPassword->text(), CloudWebHost, CloudServerDomain, this);
        // The form stays disabled until CloudLookupDone runs, which undoes these three steps. Any
        // way out of the lookup has to pass through it, or the form could be neither used nor
        // closed.
        CloudInProgress = true;
        lbActivity->show();
        setEnabled(false);
        try {
            t->Start();
        } catch (const std::exception &E) {
            // A thread that did not start cannot free itself, so it is deleted here. The failure
            // is then reported through the same function as a finished lookup.
            delete t;
            CloudLookupDone(QString::fromUtf8(E.what()), {});
        }
        break;
    }
    }
}

// Both Windows Media pages go back to the choice of method, the others to the server type. Field
// contents are kept.
void TEncoderWizardFrm::Button1Click()
{
    switch (PageControl1->currentIndex()) {
    case pgServer:
    case pgBuiltIn:
    case pgWMAMethod:
    case pgCloud:
        ShowPage(pgType, false);
        break;
    case pgWMAPush:
    case pgWMAPull:
        ShowPage(pgWMAMethod, false);
        break;
    default:
        break;
    }
}

void TEncoderWizardFrm::CloudLookupDone(const QString &AErr, const QStringList &ARes)
{
    // Cleared before anything else, because reject and closeEvent refuse to close the form while
    // it is set.
    CloudInProgress = false;
    lbActivity->hide();
    setEnabled(true);
    if (!AErr.isEmpty()) {
        MyMessageBox(AErr, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    // The whole list is searched for XML, so a server that failed earlier does not hide an account
    // found on a later one.
    for (const QString &line : ARes) {
        if (line.trimmed().startsWith(QLatin1String("<?xml"))) {
            ApplyCloudServer(line.trimmed());
            return;
        }
    }
    // If at least one server could not be asked, the account may be on that one, so the user is
    // told to try again rather than that it does not exist.
    MyMessageBox(ARes.contains(QStringLiteral("ERR"))
                     ? QStringLiteral("Unable to process request at this moment, please try again.")
                     : QStringLiteral("Account not found."),
                 QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

void TEncoderWizardFrm::ApplyCloudServer(const QString &AXML)
{
    // The last element that names a host carries the server.
    QString host, port, password;
    QXmlStreamReader xml(AXML);
    while (!xml.atEnd()) {
        // Each element with a host attribute replaces all three values together, so port and
        // password come from the same element as the host.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.attributes().hasAttribute(QLatin1String("host"))) {
            const QXmlStreamAttributes a = xml.attributes();
            host = a.value(QLatin1String("host")).toString().trimmed();
            port = a.value(QLatin1String("port")).toString().trimmed();
            password = a.value(QLatin1String("password")).toString().trimmed();
        }
    }
    // The reader also reaches its end on malformed XML. Testing the error here rejects a damaged
    // answer even if a host was already read from it.
    if (host.isEmpty() || xml.hasError()) {
        MyMessageBox(QStringLiteral("Unable to process request at this moment, please try again."),
                     QStringLiteral("Error"), MB_OK | MB_ICONERROR);
        return;
    }
    if (Ref_E) {
        // Two different passwords are in play: the one from the answer is for sending the stream,
        // while the account's own login is entered below for the statistics. The name goes into
        // the relay mount field and the typed password into ed_adminpass. The list indexes depend
        // on the order of the editor's lists.
        Ref_E->ed_server->setText(host + QLatin1Char(':') + port + QStringLiteral("/live"));
        Ref_E->ed_Password->setText(password);
        Ref_E->cbMetaEnc->setCurrentIndex(2);
        Ref_E->chUseTLS->setChecked(true);
        Ref_E->rbUseRelay->setChecked(true);
        Ref_E->cbRelayServerType->setCurrentIndex(1);
        Ref_E->edRelayServerAddress->setText(host);
        Ref_E->edRelayPort->setText(QStringLiteral("80"));
        Ref_E->ed_adminpass->setText(edCPassword->text());
        Ref_E->edRelayMount->setText(edCUsername->text());
    }
    accept();
}

// Returns true, after telling the user, if the form has to stay open. Both ways of closing,
// closeEvent and reject, ask it first.
bool TEncoderWizardFrm::RefuseWhileBusy()
{
    if (!CloudInProgress)
        return false;
    MyMessageBox(QStringLiteral("Request in progress."), QStringLiteral("Please wait"), MB_OK | MB_ICONINFORMATION);
    return true;
}

void TEncoderWizardFrm::closeEvent(QCloseEvent *AEvent)
{
    if (RefuseWhileBusy()) {
        // Ignoring the event keeps the window open; a disabled form can still receive a close
        // request from the window system.
        AEvent->ignore();
        return;
    }
    TFormEx::closeEvent(AEvent);
}

// Cancel is connected here, so it follows the same rule as closing the window.
void TEncoderWizardFrm::reject()
{
    if (!RefuseWhileBusy())
        TFormEx::reject();
}
