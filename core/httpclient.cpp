/*
 * Performs HTTP requests with libcurl, one blocking transfer at a time, and reports failures as
 * exceptions. The public request methods all end in Perform, which sends one request per hop, lets
 * curl call back for headers, body and progress, and then follows the redirect itself, throws or
 * returns. A callback can stop a transfer only through its return value, so it also leaves a flag
 * in the TTransfer of that hop, from which Perform picks the message. Status, address and content
 * type stay in the client until the next request, so DecodeBody must be given the content type of
 * the same request as its body.
 */
#include "core/httpclient.h"

#include "core/formatting.h"
#include "core/urlsafety.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QUrl>
#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <mutex>

const QString THTTPClient::DefaultUserAgent =
    QStringLiteral("Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; Trident/5.0)");

namespace {

constexpr qsizetype MaxErrorBody = 64 * 1024; // what is kept of a refused answer's body

// curl_global_init has to run before other curl calls and must not race with itself. With
// call_once, clients constructed at the same moment on several threads wait until the one
// initialisation is finished.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The -1 for other schemes equals what QUrl::port() reports when no port is given, so it adds no
// port of its own.
int DefaultPort(const QString &AScheme)
{
    return AScheme == QLatin1String("https") ? 443 : AScheme == QLatin1String("http") ? 80 : -1;
}

// The address as it may appear in a message: without user name and password.
QString DisplayURL(const QUrl &AURL)
{
    return StripUrlCredentials(AURL.toString());
}

// State of a single hop. It lives on Perform's stack and curl holds its address during the
// transfer, so it must outlast curl_easy_perform. Handle, Sink and Buffer are borrowed, and the
// public methods set either Sink or Buffer, not both.
struct TTransfer
{
    CURL *Handle = nullptr;
    QIODevice *Sink = nullptr;
    QByteArray *Buffer = nullptr;
    QByteArray ErrorBody;
    QByteArray StatusLine;
    QByteArray Location;
    bool WriteFailed = false;
    // the body's bound, as it arrives and after decompression
    qint64 Cap = 0;
    // Counts bytes after decompression, as WriteCallback gets them; ProgressCallback holds the
    // bytes on the wire against the same Cap.
    qint64 Received = 0;
    bool TooLarge = false;
    // read time-out
    int ReadTimeoutMS = 0;
    bool ReadTimedOut = false;
    const std::function<bool()> *Abort = nullptr;
    bool Aborted = false;
    // No real total is -1, so the first check after connecting always sets LastMove. Starting at 0
    // would compare the time against an unset LastMove as long as no byte had moved.
    curl_off_t LastTotal = -1;
    std::chrono::steady_clock::time_point LastMove;

    int Code() const
    {
        // curl writes a long through this pointer; an int would be too small where long has 64
        // bits.
        long code = 0;
        curl_easy_getinfo(Handle, CURLINFO_RESPONSE_CODE, &code);
        return int(code);
    }
    // Bodies of redirects and errors are not the caller's data.
    bool FinalBody() const
    {
        const int c = Code();
        // 200 gives true, 302 with a Location false, 304 without one true, 404 false.
        return c < 300 || (c < 400 && Location.isEmpty());
    }
};

// curl takes a return value other than the chunk's size as a failure and ends the transfer.
// Refused bodies are therefore still reported as taken in full, even when nothing more of them is
// kept, so that the transfer ends normally and Perform gets to see the status.
size_t WriteCallback(char *AData, size_t ASize, size_t ACount, void *AUser)
{
    auto *t = static_cast<TTransfer *>(AUser);
    const size_t n = ASize * ACount;
    if (!t->FinalBody()) {
        // With 61440 bytes kept and 16384 arriving, only 65536 - 61440 = 4096 are appended.
        if (t->ErrorBody.size() < MaxErrorBody)
            t->ErrorBody.append(AData, qsizetype(std::min<size_t>(n, size_t(MaxErrorBody - t->ErrorBody.size()))));
        return n;
    }
    // Tested before writing, so the destination never gets more than Cap bytes. With Cap 100 and
    // 90 received, a chunk of 20 is refused whole; a chunk of 10 still fits.
    if (t->Received + qint64(n) > t->Cap) {
        t->TooLarge = true;
        return 0;
    }
    t->Received += qint64(n);
    if (t->Sink) {
        if (t->Sink->write(AData, qint64(n)) != qint64(n)) {
            t->WriteFailed = true;
            return 0;
        }
    } else if (t->Buffer) {
        t->Buffer->append(AData, qsizetype(n));
    }
    return n;
}

// curl calls this once for each header line, with no terminating zero, hence the explicit length.
// The trimming also removes the line end.
size_t HeaderCallback(char *AData, size_t ASize, size_t ACount, void *AUser)
{
    auto *t = static_cast<TTransfer *>(AUser);
    const size_t n = ASize * ACount;
    const QByteArray line = QByteArray(AData, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // a new response (after a 100 Continue or an authentication round)
        t->StatusLine = line;
        // Without this, a Location from an earlier response of the same transfer would make
        // FinalBody and the redirect handling misjudge the last one.
        t->Location.clear();
    } else if (line.size() > 9 && line.left(9).toLower() == "location:") {
        t->Location = line.mid(9).trimmed();
    }
    return n;
}

// curl calls this often while data moves and about once a second when nothing does, which is what
// lets a stalled transfer be noticed. Any result but 0 makes curl_easy_perform fail, and the flag
// set beforehand tells Perform why.
int ProgressCallback(void *AUser, curl_off_t, curl_off_t ADlNow, curl_off_t, curl_off_t AUlNow)
{
    auto *t = static_cast<TTransfer *>(AUser);
    // The middle test is needed because calling an empty std::function throws, and an exception
    // must not pass through curl's C code.
    if (t->Abort && *t->Abort && (*t->Abort)()) {
        t->Aborted = true;
        return 1;
    }
    // What came over the wire, before any decompression.
    if (ADlNow > t->Cap) {
        t->TooLarge = true;
        return 1;
    }
    if (t->ReadTimeoutMS <= 0)
        return 0;
    // The read time-out starts once the connection (and TLS) is up: before that the
    // connect time-out rules.
    curl_off_t pre = 0;
    curl_easy_getinfo(t->Handle, CURLINFO_PRETRANSFER_TIME_T, &pre);
    const auto now = std::chrono::steady_clock::now();
    if (pre <= 0)
        return 0;
    // Both directions count, so a long upload is not timed out while it is still sending.
    const curl_off_t total = ADlNow + AUlNow;
    if (total != t->LastTotal) {
        t->LastTotal = total;
        t->LastMove = now;
        return 0;
    }
    // With 25000 ms and the last byte at second 10, the first call at second 35 or later ends the
    // transfer.
    if (std::chrono::duration_cast<std::chrono::milliseconds>(now - t->LastMove).count() >= t->ReadTimeoutMS) {
        t->ReadTimedOut = true;
        return 1;
    }
    return 0;
}

struct TCurlFree
{
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct TSlistFree
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

} // namespace

namespace vc {

// Perform applies this to the first address too, not just to redirects. An address without a
// scheme, such as "example/page", or without a host is refused.
bool IsAllowedRedirectTarget(const QString &AURL)
{
    const QUrl u(AURL);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool IsSameOrigin(const QString &AURL1, const QString &AURL2)
{
    const QUrl a(AURL1), b(AURL2);
    const QString sa = a.scheme().toLower(), sb = b.scheme().toLower();
    return sa == sb && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(DefaultPort(sa)) == b.port(DefaultPort(sb));
}

} // namespace vc

THTTPClient::THTTPClient()
{
    GlobalInit();
}

THTTPClient::~THTTPClient() = default;

QByteArray THTTPClient::Get(const QString &AURL)
{
    QByteArray r;
    Perform("GET", AURL, nullptr, {}, nullptr, &r);
    return r;
}

// The device must be open for writing. What was written before a failure stays in it, so after an
// exception the caller has to deal with a partial download.
void THTTPClient::Get(const QString &AURL, QIODevice *AResponse)
{
    Perform("GET", AURL, nullptr, {}, AResponse, nullptr);
}

// An empty ABody is still sent as a POST, because Perform looks at the pointer and not at the
// size.
QByteArray THTTPClient::Post(const QString &AURL, const QByteArray &ABody, const QByteArray &AContentType)
{
    QByteArray r;
    Perform("POST", AURL, &ABody, AContentType, nullptr, &r);
    return r;
}

void THTTPClient::Perform(const QByteArray &AMethod, const QString &AURL, const QByteArray *ABody,
                          const QByteArray &AContentType, QIODevice *ASink, QByteArray *ABuffer)
{
    // Cleared first, so that after an exception the results of the previous request are not taken
    // for those of this one.
    FResponseCode = 0;
    FEffectiveURL.clear();
    FContentType.clear();
    QUrl url(AURL.trimmed());
    if (!vc::IsAllowedRedirectTarget(url.toString()))
        throw EHTTPError(QStringLiteral("Unsupported address: %1").arg(DisplayURL(url)));
    // Stays at the address asked for while url moves on with each redirect; the credentials check
    // below compares the two.
    const QString origin = url.toString();
    QByteArray method = AMethod;
    const QByteArray *body = ABody;
    std::unique_ptr<CURL, TCurlFree> h(curl_easy_init());
    if (!h)
        throw EHTTPError(QStringLiteral("The HTTP client could not be created."));

    for (int hop = 0;; ++hop) {
        // Drops the options of the previous hop, credentials and body included, but keeps open
        // connections for reuse. Every option must therefore be set again in each round.
        curl_easy_reset(h.get());
        TTransfer t;
        t.Handle = h.get();
        t.Sink = ASink;
        t.Buffer = ABuffer;
        t.ReadTimeoutMS = ReadTimeout;
        t.Abort = &AbortRequested;
        // A negative bound counts as 0, which lets only an empty body through.
        t.Cap = std::max<qint64>(0, MaxBodySize);
        char errbuf[CURL_ERROR_SIZE] = {};
        const QByteArray urlBytes = url.toEncoded();
        const QByteArray agent = UserAgent.toUtf8();
        const QByteArray caFile = CAFile.toLocal8Bit();
        const QByteArray user = Username.toUtf8(), pass = Password.toUtf8();
        CURL *c = h.get();
        curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L); // followed below, by our rules
        // Keeps curl from using signals for its time-outs, which would disturb a program with
        // several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
        // curl_easy_setopt is variadic and reads a long here, so the casts and L suffixes on
        // number options are required.
        curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!CAFile.isEmpty())
            curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(0, ConnectTimeout)));
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
        // A declared length beyond the bound is refused before anything is read.
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.Cap));
        // Credentials only for the address asked for, never for where a redirect leads.
        if ((!Username.isEmpty() || !Password.isEmpty()) && vc::IsSameOrigin(origin, url.toString())) {
            curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, pass.constData());
            // With two methods allowed, curl waits for the server's challenge and prefers digest
            // to basic.
            curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        }
        curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
        // curl does not copy the list, so it has to live until the transfer is over.
        std::unique_ptr<curl_slist, TSlistFree> headers;
        auto addHeader = [&headers](const QByteArray &AHeader) {
            // release() comes first because the append returns the head of the same list; reset()
            // would otherwise free the nodes it has just been given.
            headers.reset(curl_slist_append(headers.release(), AHeader.constData()));
        };
        for (const auto &hv : RequestHeaders)
            addHeader(hv.first + ": " + hv.second);
        if (body) {
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
            // curl keeps only this pointer; the caller's array outlives the call. The size set
            // above lets the body contain zero bytes.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->constData());
            if (!AContentType.isEmpty())
                addHeader("Content-Type: " + AContentType);
        } else {
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        }
        if (headers)
            curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteCallback);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, HeaderCallback);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, ProgressCallback);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        // Progress calls are off by default. Without this line the abort request, the bound on
        // wire bytes and the read time-out would have no effect.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

        const CURLcode res = curl_easy_perform(c);
        FEffectiveURL = DisplayURL(url);
        if (res != CURLE_OK) {
            // The flags are looked at before curl's own text, which would only say that a callback
            // stopped the transfer or that writing failed.
            if (t.Aborted)
                throw EHTTPError(QStringLiteral("Transfer aborted."));
            if (t.ReadTimedOut)
                throw EHTTPError(QStringLiteral("Read timed out."));
            // The result code covers a declared length that is too large, where curl stops without
            // any callback having set the flag.
            if (t.TooLarge || res == CURLE_FILESIZE_EXCEEDED)
                throw EHTTPError(QStringLiteral("The answer from %1 is larger than the %2 bytes allowed for it; the "
                                                "download was stopped.")
                                     .arg(DisplayURL(url))
                                     .arg(t.Cap));
            if (t.WriteFailed)
                throw EHTTPError(QStringLiteral("Error writing the response: %1")
                                     .arg(ASink ? ASink->errorString() : QString()));
            // The buffer holds the more detailed text but may be empty, depending on the error.
            const QString text = errbuf[0] ? QString::fromUtf8(errbuf) : QString::fromUtf8(curl_easy_strerror(res));
            throw EHTTPError(text);
        }
        FResponseCode = t.Code();
        char *ct = nullptr;
        curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &ct);
        // The string belongs to the curl handle and is null when the server sent no content type,
        // hence the copy and the test.
        FContentType = ct ? QByteArray(ct) : QByteArray();

        const bool redirect = FResponseCode == 301 || FResponseCode == 302 || FResponseCode == 303 ||
                              FResponseCode == 307 || FResponseCode == 308;
        if (redirect && HandleRedirects && !t.Location.isEmpty()) {
            // hop starts at 0, so with a maximum of 15 fifteen redirects are followed and the
            // sixteenth throws.
            if (hop >= RedirectMaximum)
                throw EHTTPError(QStringLiteral("Maximum redirects (%1) exceeded.").arg(RedirectMaximum));
            const QUrl next = url.resolved(QUrl::fromEncoded(t.Location));
            if (!vc::IsAllowedRedirectTarget(next.toString()))
                throw EHTTPError(QStringLiteral("Redirect to %1 refused: only http and https addresses are followed.")
                                     .arg(DisplayURL(next)));
            // After 303, and after 301/302 of a POST, the next request is a GET (as browsers do).
            if (FResponseCode == 303 || (method == "POST" && FResponseCode <= 302)) {
                method = "GET";
                body = nullptr;
            }
            url = next;
            continue;
        }
        if (FResponseCode >= 400) {
            QString status = QString::fromLatin1(t.StatusLine);
            if (status.isEmpty())
                status = QStringLiteral("HTTP error %1").arg(FResponseCode);
            throw EHTTPProtocolError(FResponseCode, status, t.ErrorBody);
        }
        return;
    }
}

// A byte order mark outranks the declared character set, and a missing or unknown one leads to
// trying UTF-8 first.
QString THTTPClient::DecodeBody(const QByteArray &ABody, const QByteArray &AContentType)
{
    QByteArray charset;
    for (const QByteArray &part : AContentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            // From `text/html; charset="UTF-8"` this takes `"utf-8"`, and the quotes come off
            // below.
            charset = p.mid(8).trimmed().toLower();
            if (charset.size() >= 2 && (charset.startsWith('"') || charset.startsWith('\'')))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (ABody.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(ABody.mid(3));
    if (charset == "utf-8" || charset == "utf8")
        return QString::fromUtf8(ABody);
    // Web pages that say Latin-1 or ASCII are Windows-1252 in practice.
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii" || charset == "windows-1252" ||
        charset == "cp1252")
        return vc::AnsiToString(ABody);
    if (!charset.isEmpty()) {
        QStringDecoder d(charset.constData());
        if (d.isValid())
            return d(ABody);
    }
    // Stateless: a sequence cut off at the end is an error, not something to wait for.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder converts only when its result is turned into a QString. The explicit type makes
    // that happen here; with auto, hasError would be asked before anything was decoded.
    const QString text = utf8(ABody);
    return utf8.hasError() ? vc::AnsiToString(ABody) : text;
}

THTTPClient *CreateHTTPClient()
{
    auto *c = new THTTPClient;
    c->ConnectTimeout = 25000;
    c->ReadTimeout = 25000;
    c->HandleRedirects = true;
    c->UserAgent = THTTPClient::DefaultUserAgent;
    return c;
}

void FreeHTTPClient(THTTPClient *&AClient)
{
    delete AClient;
    AClient = nullptr;
}

QString HTTPGet(const QString &AURL, const QString &AUser, const QString &APassword)
{
    // The unique_ptr frees the client when Get throws as well.
    std::unique_ptr<THTTPClient> c(CreateHTTPClient());
    c->ReadTimeout = 15000;
    c->ConnectTimeout = 15000;
    if (!AUser.isEmpty() || !APassword.isEmpty()) {
        c->Username = AUser;
        c->Password = APassword;
    }
    const QByteArray body = c->Get(AURL);
    return THTTPClient::DecodeBody(body, c->ContentType());
}
