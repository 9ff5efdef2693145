/*
 * Sends staff notifications in the background, as e-mails or as HTTP requests. SendNotification
 * runs on the main thread, copies the requests and mail settings it needs and hands them to a
 * counted worker thread, which goes through the requests and picks mail or HTTP by the shape of
 * the URL. Mail first passes a burst limit whose state is shared by the workers under one lock.
 * Errors are caught for each request and logged, so one bad request does not stop the ones after
 * it.
 */
#include "player/broadcast/vc_notify.h"

#include "core/datafolder.h"
#include "core/httpclient.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/threadassert.h"
#include "core/utils.h"
#include "player/broadcast/vc_publish.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QUrl>
#include <memory>

namespace vc {

namespace {

constexpr int MaxNotifyThreads = 20;
TThreadCounter GNotifyThreads{0};

// Several notification threads can send mail at once, so the burst state below is changed under
// this lock.
QMutex GEmailLock;
int GEmailBurst = 0;       // e-mails in the current burst
int64_t GLastEmailTick = 0;
bool GHaveLastEmail = false;
int64_t GPauseUntil = 0;   // 0: no pause
std::function<int64_t()> GEmailClock;

const QString LimitNotice =
    QStringLiteral("\r*** Too many email notifications; no notifications will be sent for the next 2 hours!");

// A copy of the request fields a worker needs, so the thread does not touch the settings list. A
// default-made one subscribes to nothing.
struct TReq
{
    bool NotifyErrors = false;
    bool NotifyServer = false;
    bool NotifySilence = false;
    QString URL;
    QString Method;
    QString Name;
};

bool Wants(const TReq &R, TVcNotifyType K)
{
    switch (K) {
    case TVcNotifyType::ntServer:
        return R.NotifyServer;
    case TVcNotifyType::ntSilence:
        return R.NotifySilence;
    case TVcNotifyType::ntError:
        return R.NotifyErrors;
    }
    return false;
}

TReq CopyReq(const THTTPRequest *R)
{
    return TReq{R->NotifyErrors, R->NotifyServer, R->NotifySilence, R->URL, R->RequestType, R->Name};
}

bool IsMailRequest(const QString &AURL)
{
    return !AURL.contains(QLatin1Char(':')) && AURL.contains(QLatin1Char('@'));
}

int64_t EmailNow()
{
    return GEmailClock ? GEmailClock() : GetTickCountMS();
}

// The collected errors of the addresses (empty when all went out or the mail was dropped).
QString SendEmails(const QString &ADest, const QString &AText, const TEmailParams &AParams)
{
    // Counts once per request and not per address, so three recipients in one request use up one
    // step of the burst.
    const TEmailLimit limit = CountEmailNotification(EmailNow());
    if (limit == TEmailLimit::elDrop) {
        ReportErrorNoNotify(QStringLiteral("E-mail notification not sent (too many e-mail notifications): ") + AText);
        return {};
    }
    QString body = NowInTimeZone().toString(QStringLiteral("[%1 %2] ")
                                                .arg(QLocale().dateFormat(QLocale::ShortFormat),
                                                     QLocale().timeFormat(QLocale::LongFormat)))
                   + AText;
    if (limit == TEmailLimit::elSendWithNotice)
        body += LimitNotice;
    QString errors;
    static const QRegularExpression sep(QStringLiteral("[;,]"));
    // The try block sits inside the loop, so a failing address does not keep the others from
    // getting their mail.
    for (const QString &to : ADest.split(sep)) {
        try {
            SendEmailNotification(to, body, AParams);
        } catch (const Exception &e) {
            errors += QStringLiteral("Error sending to %1 (%2) ").arg(to, e.Message());
        }
    }
    return errors.trimmed();
}

void SendHTTP(const TReq &R, TVcNotifyType AKind, const QString &AText, const QString &AUserAgent)
{
    QString url = R.URL;
    url.replace(QStringLiteral("%msgtype"), NotifyTypeName(AKind));
    // Percent-encoding leaves plain ASCII, so Latin-1 loses nothing, and characters such as "&" in
    // the message cannot break up the URL.
    url.replace(QStringLiteral("%msgtext"), QString::fromLatin1(QUrl::toPercentEncoding(AText)));
    SendUserHTTPRequest(R.Method, url, AUserAgent);
}

void RunNotification(const QList<TReq> &AReqs, TVcNotifyType AKind, const QString &AText, const QString &AUserAgent,
                     const TEmailParams &AParams)
{
    for (int i = 0; i < AReqs.size(); ++i) {
        const TReq &r = AReqs[i];
        if (!Wants(r, AKind))
            continue;
        try {
            if (IsMailRequest(r.URL)) {
                const QString err = SendEmails(r.URL, AText, AParams);
                // Turns the collected address errors into one exception, so mail and HTTP failures
                // share the report below.
                if (!err.isEmpty())
                    throw Exception(err);
            } else {
                SendHTTP(r, AKind, AText, AUserAgent);
            }
        } catch (const Exception &e) {
            ReportErrorNoNotify(RequestErrorText(QStringLiteral("Notification"), i + 1, r.Name, e.Message()));
        }
    }
}

} // namespace

QString NotifyTypeName(TVcNotifyType AKind)
{
    switch (AKind) {
    case TVcNotifyType::ntServer:
        return QStringLiteral("server");
    case TVcNotifyType::ntSilence:
        return QStringLiteral("silence");
    case TVcNotifyType::ntError:
        return QStringLiteral("error");
    }
    return {};
}

TEmailParams LoadEmailParams()
{
    const TPlayerIni &P = *PlayerIni();
    TEmailParams e;
    e.EmailService = P.EmailService;
    e.EmailSubject = P.EmailSubject;
    e.EmailFrom = P.EmailFrom;
    e.EmailHost = P.EmailHost;
    e.EmailPort = P.EmailPort;
    e.EmailUser = P.EmailUser;
    e.EmailPassword = P.EmailPassword;
    e.EmailUseTLS = P.EmailUseTLS;
    e.EmailServiceKey = P.EmailServiceKey;
    e.EmailServiceHost = P.EmailServiceHost;
    return e;
}

TEmailLimit CountEmailNotification(int64_t ATick)
{
    QMutexLocker l(&GEmailLock);
    // While paused, a mail is dropped before the last tick is updated, so dropped mails do not
    // prolong the pause. Once the pause is over, the count starts afresh.
    if (GPauseUntil != 0) {
        if (ATick < GPauseUntil)
            return TEmailLimit::elDrop;
        GPauseUntil = 0;
        GHaveLastEmail = false;
    }
    // The gap is measured from the previous mail, not from the start of the burst; exactly 60000
    // ms already begins a new one. Ticks 1000, 31000 and 61000 give counts 1, 2 and 3, so the
    // third carries the notice and the pause lasts until 7261000.
    if (GHaveLastEmail && ATick - GLastEmailTick < EmailBurstGapMS)
        ++GEmailBurst;
    else
        GEmailBurst = 1;
    GHaveLastEmail = true;
    GLastEmailTick = ATick;
    if (GEmailBurst < 3)
        return TEmailLimit::elSend;
    GPauseUntil = ATick + EmailPauseMS;
    // 0 stands for "no pause", so an end that happens to fall on 0 is moved by one.
    if (GPauseUntil == 0)
        GPauseUntil = 1;
    return TEmailLimit::elSendWithNotice;
}

void SetEmailLimitClock(std::function<int64_t()> AClock)
{
    QMutexLocker l(&GEmailLock);
    GEmailClock = std::move(AClock);
    // The last tick can keep its old value, because it is not read while GHaveLastEmail is false.
    GEmailBurst = 0;
    GHaveLastEmail = false;
    GPauseUntil = 0;
}

void SendNotification(const QString &AText, TVcNotifyType AKind, int ATestIndex)
{
    VC_ASSERT_MAIN_THREAD();
    // With too many notifications still running, a new one is dropped, not queued; this applies to
    // tests as well.
    if (GNotifyThreads.load() > MaxNotifyThreads)
        return;
    const TPlayerIni &P = *PlayerIni();
    const bool test = ATestIndex >= 0;
    // A test works even while notifications are switched off, and below it does not look at the
    // request's Enabled flag. It must still subscribe to the kind.
    if (!P.bHTTPOn && !test)
        return;
    QList<TReq> reqs;
    if (test) {
        if (ATestIndex >= P.HTTPReq->Count())
            return;
        reqs << CopyReq(P.HTTPReq->Items(ATestIndex));
    } else {
        // A disabled request is replaced by a blank one instead of being left out, so the position
        // in the list, and with it the number in an error report, matches the settings.
        for (int i = 0; i < P.HTTPReq->Count(); ++i)
            reqs << (P.HTTPReq->Items(i)->Enabled ? CopyReq(P.HTTPReq->Items(i)) : TReq());
    }
    // Avoids starting a thread that would have nothing to send.
    if (std::none_of(reqs.begin(), reqs.end(), [&](const TReq &R) { return Wants(R, AKind); }))
        return;
    // The three values go in with a single arg() call, so a "%2" inside the message is not taken
    // for a placeholder.
    const QString text = QStringLiteral("%1 (Profile: %2, instance: %3)")
                             .arg(AText, QFileInfo(ProfileFileName()).completeBaseName(),
                                  QCoreApplication::applicationFilePath());
    const QString ua = P.HTTPRequestUserAgent;
    const TEmailParams params = LoadEmailParams();
    // The lambda captures by value, because the thread outlives this call and the settings may
    // change meanwhile.
    StartCountedThread(GNotifyThreads, [reqs, AKind, text, ua, params] { RunNotification(reqs, AKind, text, ua, params); });
}

void SendEmailNotification(const QString &ATo, const QString &AText, const TEmailParams &AParams)
{
    switch (AParams.EmailService) {
    case TEmailServiceType::esHosted: {
        const auto enc = [](const QString &S) { return QString::fromLatin1(QUrl::toPercentEncoding(S)); };
        // Here too a single arg() call matters: encoded values contain sequences like "%20", which
        // chained calls would treat as placeholders.
        const QString url = QStringLiteral("https://%1/emailservice?key=%2&to=%3&subject=%4&body=%5&fromname=%6")
                                .arg(AParams.EmailServiceHost.trimmed(), enc(AParams.EmailServiceKey), enc(ATo.trimmed()),
                                     enc(AParams.EmailSubject), enc(AText), enc(AParams.EmailFrom));
        std::unique_ptr<THTTPClient> c(CreateHTTPClient());
        c->CAFile = PublishCAFile();
        // The key must not travel on to another host.
        c->HandleRedirects = false;
        c->Get(url);
        break;
    }
    case TEmailServiceType::esSMTP: {
        TSMTPTarget t;
        t.Host = AParams.EmailHost;
        t.Port = AParams.EmailPort;
        t.User = AParams.EmailUser;
        t.Password = AParams.EmailPassword;
        t.UseTLS = AParams.EmailUseTLS;
        QStringList to;
        for (const QString &a : ATo.split(QLatin1Char(',')))
            if (!a.trimmed().isEmpty())
                to << a.trimmed();
        SMTPSend(t, AParams.EmailFrom, AParams.EmailFrom, to, AParams.EmailSubject, AText);
        break;
    }
    }
}

} // namespace vc
