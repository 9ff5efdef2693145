#pragma once
// What the now-playing export, the weather update and the notifications share: short-lived
// worker threads counted per kind, error lines for the main log that start no notification,
// and the FTP and SMTP transfers over libcurl.
//
//   vc::StartCountedThread(GFTPThreads, [=] { ... });   // never blocks the caller
//   vc::ReportErrorNoNotify("FTP error: ...");           // from any thread
#include "core/exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace vc {

// Live worker threads of one kind. The count rises before the thread starts and drops
// when it ends, so a caller that checks it against a limit never overshoots.
using TThreadCounter = std::atomic<int>;
// Starts AWork on a thread of its own that ends by itself. False (and nothing runs) when
// no thread could be started.
bool StartCountedThread(TThreadCounter &ACounter, std::function<void()> AWork);
// Waits until every publishing thread has ended (the main thread keeps serving hand-overs
// meanwhile); false after AMS milliseconds.
bool WaitForPublishThreads(int AMS);

// Writes the text to the main log as an error on the main thread (the caller waits) and
// marks it so that the main log starts no notification for it. The same text again within
// a minute is left out, so a dead server that fails every export cannot flood the log.
void ReportErrorNoNotify(const QString &AText);
// The main log's side: true once for a line written right after PushDoNotNotify (main
// thread only).
void PushDoNotNotify();
bool TakeDoNotNotify();
// The rate-limit window of ReportErrorNoNotify (tests shorten it); 60000 by default.
void SetReportRepeatWindowMS(int AMS);

// A user's request: AMethod "GET" gets the address; "POST" posts the address's query as
// form fields (as they stand) to the address without it; any other method sends nothing.
// The answer is dropped; EHTTPError (or EHTTPProtocolError) on failure.
void SendUserHTTPRequest(const QString &AMethod, const QString &AURL, const QString &AUserAgent);
// "(#N: name) error: text" as request errors are logged; ": name" only when it has one.
QString RequestErrorText(const QString &APrefix, int ANumber, const QString &AName, const QString &AError);

// A station's own certificate authority (PEM) for its FTP, mail and weather servers;
// empty: the system's store.
void SetPublishCAFile(const QString &APath);
QString PublishCAFile();

class ETransferError : public Exception
{
public:
    explicit ETransferError(const QString &AMessage, int ACode = 0) : Exception(AMessage), FCode(ACode) {}
    // The transfer library's code; 0 for errors found before any transfer.
    int Code() const { return FCode; }

private:
    int FCode;
};

// An FTP server as the export reaches it.
struct TFTPTarget
{
    QString Host;
    int Port = 21;
    QString User;
    QString Password;
    QString Dir; // empty: the login folder
    bool Passive = true;
    bool ExplicitTLS = false;
    int TimeoutMS = 20000;
};

// Each raises ETransferError with a message that never carries the password.
void FTPUpload(const TFTPTarget &ATarget, const QString &ARemoteName, const QByteArray &AData);
QStringList FTPListNames(const TFTPTarget &ATarget);
void FTPDelete(const TFTPTarget &ATarget, const QString &ARemoteName);

// An SMTP server; with UseTLS the connection is upgraded by STARTTLS before the login, and
// refused when the server cannot.
// With UseTLS, this port speaks TLS from the start (implicit TLS); others use STARTTLS.
constexpr int SMTPImplicitTLSPort = 465;
struct TSMTPTarget
{
    QString Host;
    int Port = 25;
    QString User;
    QString Password;
    bool UseTLS = false;
    int TimeoutMS = 30000;
};

// Sends one message to each address (one message per recipient). Raises ETransferError
// "E-mail authentication error." when the server refuses the login, else with the
// transport's message; addresses after a failed one are not tried.
void SMTPSend(const TSMTPTarget &ATarget, const QString &AFromName, const QString &AFromAddress,
              const QStringList &ATo, const QString &ASubject, const QString &ABody);
// The message as it goes out (tests read it back with an independent parser).
QByteArray BuildMailMessage(const QString &AFromName, const QString &AFromAddress, const QString &ATo,
                            const QString &ASubject, const QString &ABody);

} // namespace vc
