#pragma once
// Every outgoing HTTP or HTTPS request of the suite goes through a client made by
// CreateHTTPClient, so that all of them share the same TLS rules, time-outs, redirect
// handling and user agent:
//  - the server's certificate and host name are checked against the system's CA store
//    (or the CA file the caller names), TLS 1.2 or newer only;
//  - redirects are followed only to http and https addresses;
//  - the user name and password go only to the scheme, host and port of the address
//    asked for, never to a host a redirect leads to.
//  - every body is bounded: a download stops with EHTTPError once it passes the client's
//    MaxBodySize, counted as it arrives and again after gzip or deflate is undone.
// Failures raise EHTTPError (connection, time-out, TLS, refused redirect, a body too
// large) or its EHTTPProtocolError (an HTTP error status); callers catch and log them.
#include "core/exception.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QIODevice;

namespace vc {

// The most a download of each kind may bring, after decompression.
constexpr qint64 HTTPBodyCap = qint64(16) << 20;         // any answer kept in memory
constexpr qint64 HTTPFeedBodyCap = qint64(20) << 20;     // a podcast feed
constexpr qint64 HTTPArtworkBodyCap = qint64(16) << 20;  // a picture
constexpr qint64 HTTPPlaylistBodyCap = qint64(4) << 20;  // a remote playlist
constexpr qint64 HTTPUpdateTextBodyCap = qint64(1) << 20; // the update check's text

} // namespace vc

class EHTTPError : public Exception
{
public:
    using Exception::Exception;
};

// The server answered with a status of 400 or more (or a 3xx that was not followed).
class EHTTPProtocolError : public EHTTPError
{
public:
    EHTTPProtocolError(int ACode, const QString &AMessage, const QByteArray &ABody)
        : EHTTPError(AMessage), FCode(ACode), FBody(ABody)
    {
    }
    int ErrorCode() const { return FCode; }
    const QByteArray &ErrorBody() const { return FBody; }

private:
    int FCode;
    QByteArray FBody;
};

class THTTPClient
{
public:
    static const QString DefaultUserAgent;

    THTTPClient();
    ~THTTPClient();
    THTTPClient(const THTTPClient &) = delete;
    THTTPClient &operator=(const THTTPClient &) = delete;

    // Milliseconds; 0 waits without limit. The read time-out counts from the last byte
    // that moved either way.
    int ConnectTimeout = 25000;
    int ReadTimeout = 25000;
    QString UserAgent = DefaultUserAgent;
    bool HandleRedirects = true;
    int RedirectMaximum = 15;
    // Basic or digest authentication when the server asks for it; not used when both
    // are empty.
    QString Username;
    QString Password;
    // A PEM file of the certificates to trust instead of the system's store (a station's
    // own authority); empty: the system's store.
    QString CAFile;
    // The most a body may hold (see vc::HTTP...BodyCap); a larger one raises EHTTPError.
    qint64 MaxBodySize = vc::HTTPBodyCap;
    // Extra request headers ("Name", "Value").
    QList<QPair<QByteArray, QByteArray>> RequestHeaders;
    // Asked while the transfer runs (from the transfer's thread); true ends it at once with
    // EHTTPError "Transfer aborted.".
    std::function<bool()> AbortRequested;

    // GET: the body; EHTTPError on any failure.
    QByteArray Get(const QString &AURL);
    // GET into a device (downloads); nothing is kept in memory.
    void Get(const QString &AURL, QIODevice *AResponse);
    // POST of ABody with its content type.
    QByteArray Post(const QString &AURL, const QByteArray &ABody, const QByteArray &AContentType);

    // Of the last request: the final status code, the address the redirects led to, the
    // response's content type and its body decoded from the response's character set.
    int ResponseCode() const { return FResponseCode; }
    const QString &EffectiveURL() const { return FEffectiveURL; }
    const QByteArray &ContentType() const { return FContentType; }
    static QString DecodeBody(const QByteArray &ABody, const QByteArray &AContentType);

private:
    void Perform(const QByteArray &AMethod, const QString &AURL, const QByteArray *ABody,
                 const QByteArray &AContentType, QIODevice *ASink, QByteArray *ABuffer);

    int FResponseCode = 0;
    QString FEffectiveURL;
    QByteArray FContentType;
};

// A client with the shared settings (time-outs 25000 ms, redirects followed, the user
// agent). The caller owns it and frees it with FreeHTTPClient.
THTTPClient *CreateHTTPClient();
// Frees the client and clears the pointer.
void FreeHTTPClient(THTTPClient *&AClient);

// One GET with time-outs of 15000 ms: the body as text, decoded from the response's
// character set. The user name and password are set only when either is not empty.
QString HTTPGet(const QString &AURL, const QString &AUser, const QString &APassword);

namespace vc {

// True when a redirect may lead to this address (http or https only).
bool IsAllowedRedirectTarget(const QString &AURL);
// True when both addresses have the same scheme, host and port (default ports filled
// in): only then may credentials of the first go to the second.
bool IsSameOrigin(const QString &AURL1, const QString &AURL2);

} // namespace vc
