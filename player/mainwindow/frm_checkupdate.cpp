/*
 * Asks the configured update service for the latest version and shows the outcome in a dialog or
 * as a menu notice. A worker thread posts the request, stores the answer in GResult on the main
 * thread and then queues a callback there, which reads GResult. The dialog and TUpdateChecker
 * differ in the callback they pass and in whether errors raise a box. Failed requests end as a
 * version text that does not parse, so the callbacks need no separate error state.
 */
#include "player/mainwindow/frm_checkupdate.h"

#include "controls/accessibility.h"
#include "core/datafolder.h"
#include "core/httpclient.h"
#include "core/interfacestrings.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "core/threadassert.h"
#include "core/translations.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace {

vc::TUpdateCheckResult GResult; // main thread
// Set by a caller and read by worker threads, so GCAFileLock guards it.
QString GCAFile;
QMutex GCAFileLock;
TCheckUpdateFrm *GDialog = nullptr;

constexpr int FirstCheckMs = 4000;
// 12 hours: 12 x 3600 x 1000 ms.
constexpr int CheckEveryMs = 43200000;

QString InstalledVersion()
{
    return GetExeVersion(QCoreApplication::applicationFilePath());
}

// The member pointer picks which address setting to open; a blank one, or no settings object, does
// nothing.
void OpenSetting(QString TPlayerIni::*AField)
{
    TPlayerIni *pl = PlayerIni();
    const QString url = pl ? (pl->*AField).trimmed() : QString();
    if (!url.isEmpty())
        QDesktopServices::openUrl(QUrl(url));
}

} // namespace

namespace vc {

TUpdateCheckResult GetLastUpdateCheckResult()
{
    return GResult;
}

bool ParseVersion(const QString &AText, std::array<quint64, 4> &AParts)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,9})\\.(\\d{1,9})\\.(\\d{1,9})\\.(\\d{1,9})$"));
    const auto m = re.match(AText.trimmed());
    if (!m.hasMatch())
        return false;
    for (int i = 0; i < 4; ++i)
        AParts[size_t(i)] = m.captured(i + 1).toULongLong();
    return true;
}

bool IsNewerVersion(const QString &ALatest, const QString &AInstalled)
{
    std::array<quint64, 4> latest{}, installed{};
    if (!ParseVersion(ALatest, latest) || !ParseVersion(AInstalled, installed))
        return false;
    return latest > installed;
}

// The first line is the version and the second the date, but at least three lines are required. A
// short error text or an empty answer therefore becomes "n/a", which ParseVersion refuses.
void ParseUpdateAnswer(const QString &AText, QString &AVersion, QString &ADate)
{
    QStringList lines = AText.split(QLatin1Char('\n'));
    // Carriage returns go first, so that a last line holding nothing else counts as empty below.
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a final line break ends the last line
    if (lines.size() < 3) {
        AVersion = QStringLiteral("n/a");
        ADate.clear();
        return;
    }
    AVersion = lines[0];
    ADate = lines[1];
}

// Builds a multipart body with two text fields. The caller must name the same boundary in the
// content type, without the leading dashes added here; the two trailing dashes mark the end.
QByteArray UpdateCheckBody(const QString &ASoftware, const QString &AVersion, const QByteArray &ABoundary)
{
    QByteArray b;
    auto field = [&](const char *AName, const QString &AValue) {
        b += "--" + ABoundary + "\r\nContent-Disposition: form-data; name=\"" + AName + "\"\r\n"
             "Content-Type: text/plain; charset=utf-8\r\n\r\n" + AValue.toUtf8() + "\r\n";
    };
    field("p", ASoftware);
    field("v", AVersion);
    b += "--" + ABoundary + "--\r\n";
    return b;
}

void SetUpdateCheckCAFile(const QString &APath)
{
    QMutexLocker l(&GCAFileLock);
    GCAFile = APath;
}

} // namespace vc

TCheckLatestThrd::TCheckLatestThrd(const QString &ASoftware, bool ASilent, std::function<void()> ATerminateCallback)
    : TSuThread(true), FSoftware(ASoftware), FSilent(ASilent), FTerminateCallback(std::move(ATerminateCallback))
{
    // Recorded at construction, so the installed version can be read from GResult before any
    // answer has come.
    GResult.InstalledVer = InstalledVersion();
    SetFreeOnTerminate(true);
}

// Ties the check to a dialog. Call it before Start, because Execute reads these fields without a
// lock. The flag is shared between the thread and the destroyed handler, so it outlives whichever
// goes first. A null form counts as already gone.
void TCheckLatestThrd::SetForm(QObject *AForm)
{
    VC_ASSERT_MAIN_THREAD();
    CheckFormExists = true;
    FForm = AForm;
    std::shared_ptr<std::atomic<bool>> gone = FFormGone;
    if (AForm)
        QObject::connect(AForm, &QObject::destroyed, [gone] { *gone = true; });
    else
        *gone = true;
}

void TCheckLatestThrd::Execute()
{
    pthread_setname_np(pthread_self(), "CheckLatest");
    QString answer;
    try {
        TPlayerIni *pl = PlayerIni();
        const QString url = pl ? pl->UpdateURL.trimmed() : QString();
        // Not set up: no request and no error box; the dialog says so.
        if (!url.isEmpty()) {
            // Refused before a client is created; the outer handler treats it like a failed
            // transfer.
            if (!url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
                throw EHTTPError(QStringLiteral("The update service is reached over HTTPS only: %1").arg(url));
            THTTPClient *c = CreateHTTPClient();
            try {
                c->MaxBodySize = vc::HTTPUpdateTextBodyCap;
                {
                    // The lock covers just the copy. Held through the transfer, it would make
                    // SetUpdateCheckCAFile wait for the network.
                    QMutexLocker l(&GCAFileLock);
                    c->CAFile = GCAFile;
                }
                // A closed dialog ends its transfer at once.
                std::shared_ptr<std::atomic<bool>> gone = FFormGone;
                // A check without a dialog has no form to lose, so the flag counts only when
                // SetForm was called.
                const bool checkForm = CheckFormExists;
                c->AbortRequested = [this, gone, checkForm] { return Terminated() || (checkForm && gone->load()); };
                // A random 64-bit number makes it very unlikely that the boundary occurs inside a
                // field value.
                const QByteArray boundary = "----vc" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
                const QByteArray body = vc::UpdateCheckBody(FSoftware, InstalledVersion(), boundary);
                const QByteArray got = c->Post(url, body, "multipart/form-data; boundary=" + boundary);
                // Needs the client's content type, so it comes before the client is freed.
                answer = THTTPClient::DecodeBody(got, c->ContentType());
            } catch (...) {
                // Frees the client on the failing path, then lets the outer handler deal with the
                // error.
                FreeHTTPClient(c);
                throw;
            }
            FreeHTTPClient(c);
        }
    } catch (const Exception &e) {
        // A single line, so ParseUpdateAnswer turns it into "n/a" and the callback sees a failed
        // check.
        answer = QStringLiteral("HTTP error. Try again later.");
        // No box for a silent check, nor for a dialog that was closed in the meantime.
        if (!FSilent && !(CheckFormExists && FFormGone->load()))
            MyMessageBox(QStringLiteral("An error occurred: %1").arg(e.Message()), QStringLiteral("Error"),
                         MB_ICONERROR);
    }
    QString ver, date;
    vc::ParseUpdateAnswer(answer, ver, date);
    try {
        // GResult is written where it is read, on the main thread, and before the callback is
        // queued, so the callback finds this check's answer.
        if (!Terminated())
            RunInMainThreadUnless([&] {
                GResult.LatestVer = ver;
                GResult.LatestDate = date;
            }, [this] { return Terminated(); });
    } catch (const Exception &) {
        return; // the application has gone
    }
    if (Terminated() || !FTerminateCallback)
        return;
    // The end handler: on the main thread, never into a dialog that has gone.
    const bool checkForm = CheckFormExists;
    // The queued call may run after this thread object is gone, so it gets copies and does not
    // capture this.
    QPointer<QObject> form = FForm;
    std::function<void()> cb = FTerminateCallback;
    try {
        QueueInMainThread([cb, checkForm, form] {
            // Tested on the main thread, where the dialog is also destroyed, so it cannot vanish
            // between the test and the call.
            if (QCoreApplication::closingDown() || (checkForm && form.isNull()))
                return;
            cb();
        });
    } catch (const Exception &) {
        // no application: nothing to call back into
    }
}

// A silent check with no form attached: ACallback must itself guard whatever objects it touches.
void StartUpdateCheck(std::function<void()> ACallback, const QString &ASoftware)
{
    auto *t = new TCheckLatestThrd(ASoftware, true, std::move(ACallback));
    t->Start();
}

TCheckUpdateFrm::TCheckUpdateFrm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("CheckUpdateFrm"));
    setWindowTitle(QStringLiteral("Check for Updates"));
    auto label = [this](const char *AName, const QString &AText) {
        auto *l = new QLabel(AText, this);
        l->setObjectName(QLatin1String(AName));
        return l;
    };
    Label1 = label("Label1", QStringLiteral("Installed version:"));
    Label2 = label("Label2", QStringLiteral("..."));
    Label3 = label("Label3", QStringLiteral("Current version:"));
    Label4 = label("Label4", QStringLiteral("please wait..."));
    sLatest = label("sLatest", QStringLiteral("You're using the latest version."));
    Label5 = label("Label5", QStringLiteral("A new version of Vellacast is available!"));
    SuURLLabel1 = label("SuURLLabel1", QStringLiteral("Install the latest version"));
    // Hidden holders of texts: FormShow has them translated with the dialog, and ShowResult copies
    // them into visible controls.
    for (QLabel *l : {sLatest, Label5, SuURLLabel1})
        l->hide();
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    lbRes = new QLabel(QStringLiteral("lbRes"), Panel1);
    lbRes->setObjectName(QStringLiteral("lbRes"));
    lbRes->setWordWrap(true); // the error texts are wider than the fixed dialog
    btInstall = new QPushButton(QStringLiteral("Install the latest version"), Panel1);
    btInstall->setObjectName(QStringLiteral("btInstall"));
    SuUrlLabel2 = new QPushButton(QStringLiteral("What's new"), Panel1);
    SuUrlLabel2->setObjectName(QStringLiteral("SuUrlLabel2"));
    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto *pl = new QVBoxLayout(Panel1);
    pl->addWidget(lbRes);
    auto *pb = new QHBoxLayout;
    pb->addWidget(btInstall);
    pb->addWidget(SuUrlLabel2);
    pl->addLayout(pb);
    auto *lay = new QVBoxLayout(this);
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label2), static_cast<QWidget *>(Label3),
                       static_cast<QWidget *>(Label4), Panel1, static_cast<QWidget *>(Button1)})
        lay->addWidget(w);
    Panel1->hide();
    setFixedSize(349, 241);
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    connect(SuUrlLabel2, &QPushButton::clicked, this, [] { OpenSetting(&TPlayerIni::NewsURL); });
    connect(btInstall, &QPushButton::clicked, this, [] { OpenSetting(&TPlayerIni::WebSiteURL); });
}

void TCheckUpdateFrm::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TCheckUpdateFrm::FormShow()
{
    VC_ASSERT_MAIN_THREAD();
    // Translation comes before Label2 gets its version, so it cannot overwrite that text.
    if (!LangFilePath.isEmpty())
        TranslateComponent(this, LangFilePath, QStringLiteral("Update.Captions"), QStringLiteral("Caption"), false);
    if (TSystemIni *sys = SystemIni(); sys && sys->ScreenReaderMode)
        TAcc::Enable(this);
    auto *t = new TCheckLatestThrd(Software, false, [this] { ShowResult(); });
    // The callback captures this dialog; attaching the form before Start keeps it from running
    // after the dialog is destroyed.
    t->SetForm(this);
    t->Start();
    // Must follow the thread's construction, which fills in the installed version.
    Label2->setText(vc::GetLastUpdateCheckResult().InstalledVer);
    QFont f(QStringLiteral("Segoe UI"), 10);
    // The search is recursive, so it also reaches the controls inside Panel1.
    for (QWidget *w : findChildren<QWidget *>())
        if (qobject_cast<QLabel *>(w) || qobject_cast<QPushButton *>(w))
            w->setFont(f);
}

void TCheckUpdateFrm::ShowResult()
{
    ++ResultsShown;
    const vc::TUpdateCheckResult r = vc::GetLastUpdateCheckResult();
    Panel1->show();
    Label4->setText(r.LatestVer);
    std::array<quint64, 4> parts{};
    // Tested on its own first: IsNewerVersion is also false for unreadable text, and a failed
    // check would then be reported as up to date.
    if (!vc::ParseVersion(r.LatestVer, parts)) {
        ErrorDisplay();
        return;
    }
    if (!vc::IsNewerVersion(r.LatestVer, r.InstalledVer)) {
        lbRes->setText(sLatest->text());
        btInstall->hide();
        SuUrlLabel2->hide();
        return;
    }
    lbRes->setText(Label5->text());
    // Updates come from the system's packages: nothing to install from here.
    btInstall->setText(SuURLLabel1->text());
    btInstall->hide();
    SuUrlLabel2->show();
}

void TCheckUpdateFrm::ErrorDisplay()
{
    TPlayerIni *pl = PlayerIni();
    // A blank address means that no request was made, so it gets its own text; without a settings
    // object the general error is shown.
    lbRes->setText(pl && pl->UpdateURL.trimmed().isEmpty()
                       ? QStringLiteral("Updates are not checked: no update service address is set.")
                       : QStringLiteral("An error occurred while checking for updates."));
    const QString site = pl ? pl->WebSiteURL.trimmed() : QString();
    btInstall->setText(QStringLiteral("Please visit %1").arg(site));
    // The button opens the web site setting, so it is hidden when that is blank.
    btInstall->setVisible(!site.isEmpty());
    SuUrlLabel2->hide();
}

void ShowCheckUpdateDialog(const QString &ASoftware, const QString &AUsrDir, const QString &ALangFile)
{
    VC_ASSERT_MAIN_THREAD();
    TCheckUpdateFrm f(QApplication::activeWindow());
    // The fields must be set before exec, whose first show runs FormShow.
    f.Software = ASoftware;
    f.UsrDir = AUsrDir;
    f.LangFilePath = ALangFile;
    GDialog = &f;
    f.exec();
    // The dialog lives on the stack, so the pointer is cleared before it is destroyed. Its
    // destruction on return also aborts a transfer still running.
    GDialog = nullptr;
}

TCheckUpdateFrm *CheckUpdateDialog()
{
    return GDialog;
}

namespace vc {

TUpdateChecker::TUpdateChecker(QMenuBar *AMenuBar, std::function<bool()> AMayClose, QObject *AParent)
    : QObject(AParent), FMayClose(std::move(AMayClose))
{
    QMenu *help = AMenuBar->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mHelp"));
    CheckNow = help->addAction(QStringLiteral("Check for Updates"));
    CheckNow->setObjectName(QStringLiteral("CheckforUpdates1"));
    AutoCheck = help->addAction(QStringLiteral("Automatically check for updates"));
    AutoCheck->setObjectName(QStringLiteral("Automaticallycheckforupdates1"));
    AutoCheck->setCheckable(true);
    NewVersion = AMenuBar->addAction(QStringLiteral("• A new version is available! •"));
    NewVersion->setObjectName(QStringLiteral("NewVersionAvailable1"));
    NewVersion->setVisible(false);
    auto show = [this] {
        // The dialog opens unless FMayClose says no; an empty function counts as permission.
        if (!FMayClose || FMayClose())
            ShowCheckUpdateDialog(QStringLiteral("vc"), UsrDir(), GetLangFileName());
    };
    connect(CheckNow, &QAction::triggered, this, show);
    connect(NewVersion, &QAction::triggered, this, show);
    connect(AutoCheck, &QAction::toggled, this, [this](bool AOn) {
        // Switched off, the notice goes with it.
        if (!AOn)
            NewVersion->setVisible(false);
        SetEnabled(AOn);
    });
    tmrUpdateChecker.setSingleShot(false);
    connect(&tmrUpdateChecker, &QTimer::timeout, this, [this] { Tick(); });
}

// Keeps the menu's check mark and the timer in step. When the mark differs it is changed first,
// and the toggled handler calls back with matching values to do the timer's part once. Switching
// on while the timer runs does not restart it; switching off and on again brings back the short
// first wait.
void TUpdateChecker::SetEnabled(bool AOn)
{
    if (AutoCheck->isChecked() != AOn) {
        AutoCheck->setChecked(AOn); // comes back here through toggled
        return;
    }
    if (!AOn) {
        tmrUpdateChecker.stop();
        return;
    }
    if (!tmrUpdateChecker.isActive()) {
        tmrUpdateChecker.setInterval(FirstCheckMs);
        tmrUpdateChecker.start();
    }
}

void TUpdateChecker::Tick()
{
    // The first tick comes after 4 seconds; from here on the repeating timer uses the long
    // interval.
    tmrUpdateChecker.setInterval(CheckEveryMs);
    // The answer can arrive after the menu is gone, and the weak pointer then reads null. A failed
    // check leaves the notice as it is.
    QPointer<QAction> item = NewVersion;
    StartUpdateCheck([item] {
        const TUpdateCheckResult r = GetLastUpdateCheckResult();
        if (item && IsNewerVersion(r.LatestVer, r.InstalledVer))
            item->setVisible(true);
    }, QStringLiteral("vc"));
}

} // namespace vc
