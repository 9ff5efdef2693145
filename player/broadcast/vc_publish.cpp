/*
 * Runs publishing work on counted, detached threads and carries it out: HTTP requests, FTP
 * transfers and mail. Callers start work with StartCountedThread, which counts it both for its
 * kind and in a total that WaitForPublishThreads watches at shutdown. FTP and mail share one
 * wrapper around a libcurl handle, created for a single transfer and turning failures into
 * ETransferError. Errors that end up in ReportErrorNoNotify are thinned out over a time window and
 * written to the main log on the main thread. The certificate file is shared by all transfers and
 * should be set before the first of them starts.
 */
#include "player/broadcast/vc_publish.h"

#include "core/httpclient.h"
#include "core/mainthread.h"
#include "core/utils.h"
#include "player/playout/playerservices.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <curl/curl.h>
#include <mutex>
#include <thread>

namespace vc {

namespace {

// All running workers of every kind, beside the per-kind counters of the callers.
std::atomic<int> GLiveThreads{0};

// Covers the table and the window length, as errors come from several threads at once.
QMutex GReportLock;
QHash<QString, int64_t> GReportedAt; // text -> tick of its last line
int GReportWindowMS = 60000;
int GDoNotNotify = 0; // main thread only

// Workers read the path while the main program may set it, and a QString must not be read during
// an assignment.
QMutex GCALock;
QString GCAFile;

void CurlGlobalInit()
{
    // Global initialisation must happen once, before any handle exists; older libcurl versions do
    // not allow two threads to do it together.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// True when the text was reported within the window; otherwise records it.
bool RecentlyReported(const QString &AText)
{
    // A repeat does not renew the stored tick, so a lasting fault still shows up once per window.
    // With 60000 ms, an error logged at 0 s is dropped at 30 s and logged again at 60 s. Checking
    // and recording under one lock stops two threads from both logging the same text.
    QMutexLocker l(&GReportLock);
    const int64_t now = GetTickCountMS();
    // Old entries go, so the table stays as small as the set of recent distinct errors.
    for (auto it = GReportedAt.begin(); it != GReportedAt.end();)
        it = now - it.value() >= GReportWindowMS ? GReportedAt.erase(it) : std::next(it);
    if (GReportedAt.contains(AText))
        return true;
    GReportedAt.insert(AText, now);
    return false;
}

// Owns one handle with the lists that belong to it, and releases them on every way out, exceptions
// included. Copying is forbidden because libcurl holds the address of Error and both copies would
// free the same handle.
struct TCurl
{
    CURL *H;
    curl_slist *Quote = nullptr;
    curl_slist *Rcpt = nullptr;
    char Error[CURL_ERROR_SIZE] = {};
    TCurl()
    {
        CurlGlobalInit();
        H = curl_easy_init();
        // The destructor does not run after this throw, but nothing has been allocated yet that
        // would need it.
        if (!H)
            throw ETransferError(QStringLiteral("Cannot create a transfer"));
        curl_easy_setopt(H, CURLOPT_ERRORBUFFER, Error);
        // Keeps libcurl from using signals for timeouts, which do not work with several threads.
        curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L);
        // Sets the lowest TLS version accepted, not a fixed one.
        curl_easy_setopt(H, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        const QString ca = PublishCAFile();
        // libcurl copies string options, so the temporary may go right after the call. Without a
        // path its built-in certificate store applies.
        if (!ca.isEmpty())
            curl_easy_setopt(H, CURLOPT_CAINFO, ca.toLocal8Bit().constData());
    }
    ~TCurl()
    {
        // The lists must outlive the transfer, since libcurl keeps only a pointer to them. Freeing
        // a null list is allowed.
        curl_slist_free_all(Quote);
        curl_slist_free_all(Rcpt);
        curl_easy_cleanup(H);
    }
    TCurl(const TCurl &) = delete;
    TCurl &operator=(const TCurl &) = delete;

    void Perform()
    {
        const CURLcode rc = curl_easy_perform(H);
        if (rc == CURLE_OK)
            return;
        // Given a fixed text, with the code kept, so that SMTPSend can recognise a refused login
        // and word it for mail.
        if (rc == CURLE_LOGIN_DENIED)
            throw ETransferError(QStringLiteral("Login denied"), rc);
        // The buffer usually says more than the code, but libcurl may leave it empty; then the
        // general text for the code is used.
        const QString detail = QString::fromLocal8Bit(Error).trimmed();
        throw ETransferError(detail.isEmpty() ? QString::fromLatin1(curl_easy_strerror(rc)) : detail, rc);
    }
};

// Read position over bytes owned by the caller. The bytes and this object must both live until
// Perform returns.
struct TReadBuffer
{
    const QByteArray *Data;
    qsizetype Pos = 0;
};

// Gives libcurl the next piece, at most what it asks for. At the end of the data it returns 0,
// which tells libcurl the upload is complete.
size_t ReadFromBuffer(char *ADest, size_t ASize, size_t ACount, void *AUser)
{
    auto *b = static_cast<TReadBuffer *>(AUser);
    const qsizetype n = std::min<qsizetype>(qsizetype(ASize * ACount), b->Data->size() - b->Pos);
    memcpy(ADest, b->Data->constData() + b->Pos, size_t(n));
    b->Pos += n;
    return size_t(n);
}

constexpr qsizetype MaxListing = 4 << 20;

size_t AppendToBuffer(char *AData, size_t ASize, size_t ACount, void *AUser)
{
    auto *b = static_cast<QByteArray *>(AUser);
    const size_t n = ASize * ACount;
    // Taking fewer bytes than offered makes libcurl abort with a write error. RunFTPUpload treats
    // that like any failed listing and deletes without knowing.
    if (b->size() + qsizetype(n) > MaxListing)
        return 0; // a listing this large is not a folder we publish to
    b->append(AData, qsizetype(n));
    return n;
}

// "ftp://host:port/dir/" with each path part encoded; a leading "/" of the folder is
// kept as an absolute path.
QByteArray FTPFolderURL(const TFTPTarget &T)
{
    // Example: port 21 and folder "\www\now playing" give "/%2Fwww/now%20playing/" after the port.
    // Without the "%2F" the path would start from the login folder.
    QByteArray url = "ftp://" + QUrl::toAce(T.Host);
    if (url == "ftp://")
        url += QUrl::toPercentEncoding(T.Host); // an address literal
    url += ':' + QByteArray::number(T.Port) + '/';
    QString dir = T.Dir;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (dir.startsWith(QLatin1Char('/')))
        url += "%2F";
    for (const QString &part : dir.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        url += QUrl::toPercentEncoding(part) + '/';
    return url;
}

// Options common to upload, listing and delete; each of them adds its own URL and direction
// afterwards.
void SetupFTP(TCurl &C, const TFTPTarget &T)
{
    if (T.Host.trimmed().isEmpty())
        throw ETransferError(QStringLiteral("No FTP server set"));
    curl_easy_setopt(C.H, CURLOPT_USERNAME, T.User.toUtf8().constData());
    curl_easy_setopt(C.H, CURLOPT_PASSWORD, T.Password.toUtf8().constData());
    curl_easy_setopt(C.H, CURLOPT_CONNECTTIMEOUT_MS, long(T.TimeoutMS));
    // The same limit applies to the whole transfer as to the connection, so an upload that is
    // merely slow is cut off as well.
    curl_easy_setopt(C.H, CURLOPT_TIMEOUT_MS, long(T.TimeoutMS));
    // With CURLUSESSL_ALL the transfer fails if the server offers no TLS, instead of sending the
    // password in the clear.
    curl_easy_setopt(C.H, CURLOPT_USE_SSL, long(T.ExplicitTLS ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    if (T.ExplicitTLS)
        curl_easy_setopt(C.H, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    // Active mode: the server connects back, and "-" lets libcurl choose the local address.
    if (!T.Passive)
        curl_easy_setopt(C.H, CURLOPT_FTPPORT, "-");
    // Binary transfer, so line ends and picture bytes arrive unchanged.
    curl_easy_setopt(C.H, CURLOPT_TRANSFERTEXT, 0L);
}

// A remote name is one path part: no folder steps, no line breaks that would end the
// command early.
QString CheckedRemoteName(const QString &AName)
{
    // An empty name would turn an upload into an operation on the folder itself. The check matters
    // most for FTPDelete, which places the name in a raw command without encoding.
    if (AName.isEmpty() || AName.contains(QLatin1Char('/')) || AName.contains(QLatin1Char('\r'))
        || AName.contains(QLatin1Char('\n')) || AName == QLatin1String(".") || AName == QLatin1String(".."))
        throw ETransferError(QStringLiteral("Invalid remote file name \"%1\"").arg(AName));
    return AName;
}

// Returns the trimmed address or throws. Blanks, control characters, brackets and separators are
// refused because the address goes into header lines and into "<...>" for the server. Exactly one
// "@" is needed, with text on both sides.
QString MailAddressChecked(const QString &A)
{
    const QString s = A.trimmed();
    for (const QChar c : s)
        if (c.unicode() <= 32 || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char(',')
            || c == QLatin1Char(';') || c == QLatin1Char('"') || c.unicode() == 127)
            throw ETransferError(QStringLiteral("Invalid e-mail address \"%1\"").arg(s));
    if (s.count(QLatin1Char('@')) != 1 || s.startsWith(QLatin1Char('@')) || s.endsWith(QLatin1Char('@')))
        throw ETransferError(QStringLiteral("Invalid e-mail address \"%1\"").arg(s));
    return s;
}

QByteArray EncodedWord(const QString &S)
{
    bool plain = true;
    for (const QChar c : S)
        if (c.unicode() < 32 || c.unicode() > 126)
            plain = false;
    // A plain text that contains "=?" is encoded too, as a mail reader could take it for an
    // encoded word.
    if (plain && !S.contains(QLatin1String("=?")))
        return S.toLatin1();
    return "=?UTF-8?B?" + S.toUtf8().toBase64() + "?=";
}

} // namespace

bool StartCountedThread(TThreadCounter &ACounter, std::function<void()> AWork)
{
    // Counted before the thread exists, so a caller that checks its limit right after this call
    // already sees the new one.
    ++ACounter;
    ++GLiveThreads;
    try {
        // The thread holds the counter by reference and nobody joins it, so the counter must live
        // as long as the thread; counters at namespace scope do.
        std::thread([&ACounter, work = std::move(AWork)]() mutable {
            try {
                work();
            } catch (...) {
                // A worker's own errors are reported by the work itself; anything else must
                // not take the process down.
                const QString msg = DescribeException(std::current_exception());
                // An exception that leaves a thread ends the process, so even a failure while
                // reporting is swallowed.
                try {
                    ReportErrorNoNotify(msg);
                } catch (...) {
                }
            }
            // What the work holds goes before the count does: a waiter that sees no thread
            // left may free what it refers to.
            work = nullptr;
            --ACounter;
            --GLiveThreads;
        }).detach();
    } catch (const std::system_error &) {
        // The system could not start a thread: both counts are taken back, or waiters would wait
        // for work that never runs.
        --ACounter;
        --GLiveThreads;
        return false;
    }
    return true;
}

// Returns true once no worker is left, false when the time is up. With 0 it only tells whether any
// are still running.
bool WaitForPublishThreads(int AMS)
{
    const int64_t end = GetTickCountMS() + AMS;
    while (GLiveThreads.load() > 0) {
        if (GetTickCountMS() >= end)
            return false;
        // On the main thread events go on being handled, as a worker may need the main thread to
        // log an error and could otherwise never finish.
        if (IsMainThread() && QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

void PushDoNotNotify()
{
    ++GDoNotNotify;
}

bool TakeDoNotNotify()
{
    // Uses up one mark per call, so each mark silences a single log line.
    if (GDoNotNotify <= 0)
        return false;
    --GDoNotNotify;
    return true;
}

void SetReportRepeatWindowMS(int AMS)
{
    QMutexLocker l(&GReportLock);
    GReportWindowMS = AMS;
    // Starting afresh means texts logged under the old window length are not held back under the
    // new one.
    GReportedAt.clear();
}

void ReportErrorNoNotify(const QString &AText)
{
    if (RecentlyReported(AText))
        return;
    // AText is held by reference, so this relies on RunInMainThread returning only after the
    // function has run.
    RunInMainThread([&] {
        PushDoNotNotify();
        WriteMainLog(AText, rtError);
        // A main log that does not ask must not leave the mark for the next line.
        TakeDoNotNotify();
    });
}

void SendUserHTTPRequest(const QString &AMethod, const QString &AURL, const QString &AUserAgent)
{
    // A fresh client for each request, so no state is shared between threads. Method names must
    // match exactly; anything but "GET" or "POST" sends nothing.
    std::unique_ptr<THTTPClient> c(CreateHTTPClient());
    c->UserAgent = AUserAgent;
    c->CAFile = PublishCAFile();
    if (AMethod == QLatin1String("GET")) {
        c->Get(AURL);
    } else if (AMethod == QLatin1String("POST")) {
        // For POST, what follows the first "?" becomes the form body: "/np?title=a&id=1" is posted
        // to "/np" with "title=a&id=1". Without a "?" the body is empty.
        const qsizetype q = AURL.indexOf(QLatin1Char('?'));
        const QByteArray body = q < 0 ? QByteArray() : AURL.mid(q + 1).toUtf8();
        c->Post(q < 0 ? AURL : AURL.left(q), body, "application/x-www-form-urlencoded");
    }
}

QString RequestErrorText(const QString &APrefix, int ANumber, const QString &AName, const QString &AError)
{
    // Gives for example "HTTP Request (#2: Station) error: timeout", or "(#2)" without a name.
    // Name and error go in with one call, so a "%4" inside the name is not replaced by the error.
    return QStringLiteral("%1 (#%2%3) error: %4")
        .arg(APrefix)
        .arg(ANumber)
        .arg(AName.isEmpty() ? QString() : QStringLiteral(": ") + AName, AError);
}

void SetPublishCAFile(const QString &APath)
{
    QMutexLocker l(&GCALock);
    GCAFile = APath;
}

QString PublishCAFile()
{
    QMutexLocker l(&GCALock);
    return GCAFile;
}

void FTPUpload(const TFTPTarget &ATarget, const QString &ARemoteName, const QByteArray &AData)
{
    TCurl c;
    SetupFTP(c, ATarget);
    const QByteArray url = FTPFolderURL(ATarget) + QUrl::toPercentEncoding(CheckedRemoteName(ARemoteName));
    curl_easy_setopt(c.H, CURLOPT_URL, url.constData());
    // Declared after the handle but used only during Perform, which is the last step here.
    TReadBuffer buf{&AData};
    curl_easy_setopt(c.H, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c.H, CURLOPT_READFUNCTION, ReadFromBuffer);
    curl_easy_setopt(c.H, CURLOPT_READDATA, &buf);
    // Announces the exact size, so libcurl can notice an upload that ends short.
    curl_easy_setopt(c.H, CURLOPT_INFILESIZE_LARGE, curl_off_t(AData.size()));
    c.Perform();
}

QStringList FTPListNames(const TFTPTarget &ATarget)
{
    TCurl c;
    SetupFTP(c, ATarget);
    const QByteArray url = FTPFolderURL(ATarget);
    QByteArray listing;
    curl_easy_setopt(c.H, CURLOPT_URL, url.constData());
    // Asks for bare names instead of the server's own listing format, which differs from one
    // server to another.
    curl_easy_setopt(c.H, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(c.H, CURLOPT_WRITEFUNCTION, AppendToBuffer);
    curl_easy_setopt(c.H, CURLOPT_WRITEDATA, &listing);
    c.Perform();
    QStringList names;
    for (const QByteArray &line : listing.split('\n')) {
        const QString n = QString::fromUtf8(line).trimmed();
        // Some servers put the folder in front of each name; the part after the last "/" is what
        // callers compare with.
        if (!n.isEmpty())
            names << n.section(QLatin1Char('/'), -1);
    }
    return names;
}

void FTPDelete(const TFTPTarget &ATarget, const QString &ARemoteName)
{
    TCurl c;
    SetupFTP(c, ATarget);
    const QByteArray url = FTPFolderURL(ATarget);
    curl_easy_setopt(c.H, CURLOPT_URL, url.constData());
    // No file is transferred; the connection serves only to run the command below.
    curl_easy_setopt(c.H, CURLOPT_NOBODY, 1L);
    // After the change into the folder, so the name is relative to it.
    c.Quote = curl_slist_append(nullptr, ("DELE " + CheckedRemoteName(ARemoteName).toUtf8()).constData());
    curl_easy_setopt(c.H, CURLOPT_POSTQUOTE, c.Quote);
    c.Perform();
}

// Builds the whole message, headers and body, with CR LF line ends. Both addresses are checked
// before anything is put together.
QByteArray BuildMailMessage(const QString &AFromName, const QString &AFromAddress, const QString &ATo,
                            const QString &ASubject, const QString &ABody)
{
    const QString from = MailAddressChecked(AFromAddress);
    const QString to = MailAddressChecked(ATo);
    QByteArray m;
    // The C locale gives the English day and month names that mail requires, whatever the user's
    // language.
    m += "Date: " + QLocale::c().toString(QDateTime::currentDateTime(), "ddd, dd MMM yyyy hh:mm:ss ").toLatin1();
    const int off = QDateTime::currentDateTime().offsetFromUtc() / 60;
    // The sign is written apart from the digits, so the remainder cannot bring in a second one: an
    // offset of -210 minutes becomes "-0330".
    m += QString::asprintf("%c%02d%02d\r\n", off < 0 ? '-' : '+', std::abs(off) / 60, std::abs(off) % 60).toLatin1();
    m += "From: " + EncodedWord(AFromName) + " <" + from.toUtf8() + ">\r\n";
    m += "To: <" + to.toUtf8() + ">\r\n";
    m += "Subject: " + EncodedWord(ASubject) + "\r\n";
    m += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@'
         + from.section(QLatin1Char('@'), 1).toUtf8() + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    // Base64 keeps a lone CR or a line that starts with "." intact on the way.
    const QByteArray b = ABody.toUtf8().toBase64();
    // Mail limits the length of encoded lines to 76 characters. 100 characters give one line of 76
    // and one of 24.
    for (qsizetype i = 0; i < b.size(); i += 76)
        m += b.mid(i, 76) + "\r\n";
    return m;
}

void SMTPSend(const TSMTPTarget &ATarget, const QString &AFromName, const QString &AFromAddress,
              const QStringList &ATo, const QString &ASubject, const QString &ABody)
{
    if (ATarget.Host.trimmed().isEmpty())
        throw ETransferError(QStringLiteral("No mail server set"));
    // Every recipient gets a message and a connection of their own, so no one sees the other
    // addresses. An exception ends the loop: earlier recipients have been served, later ones are
    // not tried.
    for (const QString &to : ATo) {
        if (to.trimmed().isEmpty())
            continue;
        const QByteArray msg = BuildMailMessage(AFromName, AFromAddress, to, ASubject, ABody);
        TCurl c;
        // TLS on the submission port 465 starts with the connection; elsewhere by STARTTLS.
        const QByteArray scheme = ATarget.UseTLS && ATarget.Port == SMTPImplicitTLSPort ? "smtps://" : "smtp://";
        QByteArray url = scheme + QUrl::toAce(ATarget.Host.trimmed());
        if (url == scheme)
            url += ATarget.Host.trimmed().toUtf8();
        url += ':' + QByteArray::number(ATarget.Port);
        curl_easy_setopt(c.H, CURLOPT_URL, url.constData());
        // Without a user name no login is set up, for servers that take mail without one.
        if (!ATarget.User.isEmpty()) {
            curl_easy_setopt(c.H, CURLOPT_USERNAME, ATarget.User.toUtf8().constData());
            curl_easy_setopt(c.H, CURLOPT_PASSWORD, ATarget.Password.toUtf8().constData());
        }
        // Requires encryption when it is switched on: a server without STARTTLS makes the transfer
        // fail.
        curl_easy_setopt(c.H, CURLOPT_USE_SSL, long(ATarget.UseTLS ? CURLUSESSL_ALL : CURLUSESSL_NONE));
        curl_easy_setopt(c.H, CURLOPT_CONNECTTIMEOUT_MS, long(ATarget.TimeoutMS));
        curl_easy_setopt(c.H, CURLOPT_TIMEOUT_MS, long(ATarget.TimeoutMS));
        const QByteArray from = '<' + MailAddressChecked(AFromAddress).toUtf8() + '>';
        curl_easy_setopt(c.H, CURLOPT_MAIL_FROM, from.constData());
        c.Rcpt = curl_slist_append(nullptr, ('<' + MailAddressChecked(to).toUtf8() + '>').constData());
        curl_easy_setopt(c.H, CURLOPT_MAIL_RCPT, c.Rcpt);
        TReadBuffer buf{&msg};
        curl_easy_setopt(c.H, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c.H, CURLOPT_READFUNCTION, ReadFromBuffer);
        curl_easy_setopt(c.H, CURLOPT_READDATA, &buf);
        try {
            c.Perform();
        } catch (const ETransferError &e) {
            // Only a refused login gets its own wording; other errors pass through with their
            // original text and code.
            if (e.Code() == CURLE_LOGIN_DENIED)
                throw ETransferError(QStringLiteral("E-mail authentication error."), e.Code());
            throw;
        }
    }
}

} // namespace vc
