/*
 * Answers remote-control requests over HTTP, or HTTPS when a certificate is present. Start copies
 * the password and users, binds the port and lets a thread accept connections; a GET query then
 * goes through HandleQuery, which checks the login and rights, runs a text command or an action,
 * and fills an answer that Send turns into the response. Request threads read the copied logins
 * under a lock and hand work on the player to the main thread. Start and Stop belong to the main
 * thread, and Stop raises a flag first so that requests waiting for that thread give up.
 */
#include "player/remote/vc_remote.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "core/mainthread.h"
#include "core/playerini.h"
#include "core/secrets.h"
#include "core/settingsstartup.h"
#include "core/settingscollections.h"
#include "core/threadassert.h"
#include "playback/commands.h"
#include "player/playout/playerservices.h"
#include "player/playout/commandhost.h"
#include "player/playout/vc_execcmd.h"
#include "player/remote/vc_remoteserver.h"
#include "player/remote/vc_remoteupload.h"

#include <QFile>
#include <QMutexLocker>
#include <QThread>
#include <QUrl>
#include <httplib.h>
#include <openssl/ssl.h>

namespace vc {

IRemoteHost::~IRemoteHost() = default;

// Without a command host or a broadcaster the call does nothing and reports nothing; StopOutput
// behaves the same way.
void IRemoteHost::RestartOutput(int AIndex)
{
    ICommandHost *host = CommandHost();
    if (host && host->Broadcast())
        host->Broadcast()->StartBroadcastOutput(AIndex);
}

void IRemoteHost::StopOutput(int AIndex)
{
    ICommandHost *host = CommandHost();
    if (host && host->Broadcast())
        host->Broadcast()->StopBroadcastOutput(AIndex);
}

TPlayback *IRemoteHost::MainPlayback()
{
    ICommandHost *host = CommandHost();
    return host ? host->MainPlayback() : nullptr;
}

// ---- rights -------------------------------------------------------------------------------

bool HasRemoteRight(uint8_t ARight, uint8_t ARights)
{
    // ARight is a bit number and ARights the mask. Bit 0 grants every right: mask 4 passes for
    // right 2 alone, mask 1 passes for any. The range check keeps the shift within the eight bits
    // of the mask.
    return (ARight < 8 && (ARights & (1u << ARight)) != 0) || (ARights & 1u) != 0;
}

bool GetActionRight(const QString &AAction, uint8_t ARights)
{
    // Whatever is not listed below needs the administrator right, so a new action stays closed to
    // limited users until it is added here. The empty action falls under this too, so a limited
    // user who sends none gets E008 and not E003.
    uint8_t right = urAdmin;
    if (AAction == QLatin1String("getplaylist2") || AAction == QLatin1String("move") ||
        AAction == QLatin1String("delete"))
        right = urPlaylist;
    else if (AAction == QLatin1String("playbackinfo"))
        right = urPlaybackInfo;
    return HasRemoteRight(right, ARights);
}

void MapReservedAction(QString &AAction)
{
    static const char *const reserved[] = {"getlog",    "getsettings",      "setsettings",      "setfiletypes",
                                           "deletefiletype", "gethttp",     "sethttp",          "getcustomencoder",
                                           "setcustomencoder", "synctime",  "getstats",         "createreport",
                                           "getequalizer", "setequalizer",  "renametrack"};
    for (const char *name : reserved)
        if (AAction.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            // The replacement name is not listed in GetActionRight, so it needs the administrator
            // right. The comparison ignores case: "GetLog" is replaced as well.
            AAction = QStringLiteral("reserved:nop");
            return;
        }
}

// ---- query, answers ------------------------------------------------------------------------

TRemoteQuery::TRemoteQuery(const QByteArray &ARawQuery)
{
    // Splitting an empty array gives one empty piece, which would be stored as a line without a
    // name.
    if (ARawQuery.isEmpty())
        return;
    // Split before decoding, so an encoded ampersand (%26) stays inside its value.
    for (const QByteArray &piece : ARawQuery.split('&')) {
        QByteArray raw = piece;
        // Plus signs become spaces before the percent codes are decoded. The other way round an
        // encoded plus would be lost: "a+b%2Bc" has to give "a b+c".
        raw.replace('+', ' ');
        const QString line = QString::fromUtf8(QByteArray::fromPercentEncoding(raw));
        // The first equals sign divides name and value, so "a=b=c" is the name "a" with the value
        // "b=c". A piece without one is kept as a name with an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            FLines.append({line, QString()});
        else
            FLines.append({line.left(eq), line.mid(eq + 1)});
    }
}

QString TRemoteQuery::Value(const QString &AName) const
{
    // The first of several lines with the same name counts. A missing name and an empty value look
    // alike to the caller.
    for (const auto &line : FLines)
        if (line.first.compare(AName, Qt::CaseInsensitive) == 0)
            return line.second;
    return QString();
}

int32_t TRemoteQuery::Int(const QString &AName, int32_t ADefault) const
{
    return StrToIntDefault(Value(AName), ADefault);
}

void TRemoteAnswer::Text(const QString &AText, int AStatus)
{
    Status = AStatus;
    Body = AText.toUtf8();
    ContentType.clear();
    // Marks even an empty text as an answer; without it Send would put the default status page in
    // its place.
    HasContent = true;
}

void TRemoteAnswer::EmptyXml()
{
    Status = 200;
    Body.clear();
    ContentType = "text/xml; charset=UTF-8";
    HasContent = true;
}

TRemoteXml::TRemoteXml()
{
    // The UTF-8 byte-order mark has to be the first bytes of the document, ahead of the XML
    // declaration.
    FData.append("\xEF\xBB\xBF");
    Line(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
}

void TRemoteXml::Line(const QString &ALine)
{
    FData.append(ALine.toUtf8());
    FData.append("\r\n");
}

void TRemoteXml::Into(TRemoteAnswer &AAnswer) const
{
    AAnswer.Status = 200;
    AAnswer.Body = FData;
    AAnswer.ContentType = "text/xml; charset=UTF-8";
    AAnswer.HasContent = true;
}

// ---- the server ----------------------------------------------------------------------------

namespace {

// Remote clients open one connection a request; more than this many whole requests wait
// for a thread (a request still arriving holds none).
constexpr int cMaxConnections = 25;
// The pause before the answer to a wrong password, and to an address that made too many.
constexpr int cWrongPasswordPauseMs = 200;
constexpr int cGuessBoundPauseMs = 1000;

// Loads cert.pem, cert.key and, if it exists, root.pem from AFolder, which must end with a
// separator because the names are simply appended. False on any failure leads Start to refuse the
// server instead of falling back to plain HTTP.
bool SetupTls(SSL_CTX &ACtx, const QString &AFolder)
{
    const QByteArray cert = QFile::encodeName(AFolder + QStringLiteral("cert.pem"));
    const QByteArray key = QFile::encodeName(AFolder + QStringLiteral("cert.key"));
    const QString root = AFolder + QStringLiteral("root.pem");
    SSL_CTX_set_min_proto_version(&ACtx, TLS1_2_VERSION);
    SSL_CTX_set_options(&ACtx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    // Clients are not asked for a certificate of their own.
    SSL_CTX_set_verify(&ACtx, SSL_VERIFY_NONE, nullptr);
    // The certificate goes in before the key, and the last check makes sure the two belong
    // together.
    if (SSL_CTX_use_certificate_chain_file(&ACtx, cert.constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(&ACtx, key.constData(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(&ACtx) != 1)
        return false;
    // A missing root.pem is fine, but one that exists and cannot be read or parsed fails the whole
    // setup.
    if (QFile::exists(root)) {
        FILE *f = fopen(QFile::encodeName(root).constData(), "r");
        if (!f)
            return false;
        X509 *x = PEM_read_X509(f, nullptr, nullptr, nullptr);
        fclose(f);
        // On success the context owns the certificate, so it is freed here on failure only.
        // X509_free accepts null, which lets a failed parse take the same path.
        if (!x || SSL_CTX_add_extra_chain_cert(&ACtx, x) != 1) {
            X509_free(x);
            return false;
        }
    }
    return true;
}

const char *DefaultReason(int AStatus)
{
    switch (AStatus) {
    case 200: return "200 OK";
    case 400: return "400 Bad Request";
    case 401: return "401 Unauthorized";
    case 403: return "403 Forbidden";
    case 404: return "404 Not Found";
    case 409: return "409 Conflict";
    case 414: return "414 URI Too Long";
    case 429: return "429 Too Many Requests";
    case 500: return "500 Internal Server Error";
    case 503: return "503 Service Unavailable";
    default: return "";
    }
}

void Send(const TRemoteAnswer &AAnswer, httplib::Response &ARes)
{
    ARes.status = AAnswer.Status;
    // The pause comes before any content is set, so the whole answer is held back.
    if (AAnswer.PauseMs > 0)
        PauseRemoteAnswer(AAnswer.PauseMs);
    if (AAnswer.File) {
        // The library calls the provider after Send has returned, so the lambda keeps its own copy
        // of the file handle.
        auto file = AAnswer.File;
        ARes.set_content_provider(size_t(file->size()),
                                  AAnswer.ContentType.isEmpty() ? "text/html; charset=UTF-8" : AAnswer.ContentType.toStdString(),
                                  [file](size_t AOffset, size_t ALength, httplib::DataSink &sink) {
                                      // Each call sends at most 64 KB and the library asks again
                                      // from the new offset: 150000 bytes go out as 65536, 65536
                                      // and 18928. A failed seek, an empty read or a failed write
                                      // returns false and ends the transfer.
                                      constexpr size_t cPiece = 65536;
                                      if (!file->seek(qint64(AOffset)))
                                          return false;
                                      const QByteArray piece = file->read(qint64(std::min(ALength, cPiece)));
                                      return !piece.isEmpty() && sink.write(piece.constData(), size_t(piece.size()));
                                  });
    } else if (!AAnswer.HasContent) {
        // The default page names the status.
        const std::string reason = AAnswer.Reason.isEmpty() ? std::string(DefaultReason(AAnswer.Status))
                                                            : std::to_string(AAnswer.Status) + ' ' + AAnswer.Reason.toStdString();
        // An answer with its own reason shows it after the number, such as "503 Busy"; otherwise
        // the fixed text for the status is used, which is empty for a status not in the table.
        const std::string page = "<html><body>" + reason + "</body></html>";
        ARes.set_content(page, "text/html; charset=UTF-8");
    } else {
        ARes.set_content(AAnswer.Body.constData(), size_t(AAnswer.Body.size()),
                         AAnswer.ContentType.isEmpty() ? "text/html; charset=UTF-8" : AAnswer.ContentType.constData());
    }
}

} // namespace

// The thread runs the accept loop of Http, so it must be joined before this is destroyed. Stop
// does both in that order.
struct TRemoteControl::TServer
{
    std::unique_ptr<httplib::Server> Http;
    std::thread Thread;
};

TRemoteControl::TRemoteControl() : FCertFolder(UsrDir()) {}

TRemoteControl::~TRemoteControl()
{
    Stop();
}

bool TRemoteControl::IsRunning() const
{
    // The port is bound before Start returns and clients queue on it; the library marks
    // itself running only once its thread has reached the accept loop, a moment later.
    return FServer && FServer->Http && FServer->Http->is_valid();
}

// Throws when the password is empty, the certificate cannot be loaded or the port cannot be bound.
// Calling it while the server runs is allowed: it refreshes the copied logins and restarts the
// server only if the port, binding or password changed.
void TRemoteControl::Start(const TPlayerIni &AIni)
{
    VC_ASSERT_MAIN_THREAD();
    bool passwordChanged;
    {
        // Request threads read these copies in CheckRemoteUser, so they are replaced under the
        // lock and the settings object itself is not touched from those threads.
        QMutexLocker lock(&FLock);
        passwordChanged = FPasswordCopy != AIni.RemotePassword;
        FPasswordCopy = AIni.RemotePassword;
        FUsersCopy.clear();
        const TRemoteUsers *users = AIni.GetRemoteUsers();
        for (int i = 0; users && i < users->Count(); ++i) {
            const TRemoteUser *u = users->Items(i);
            // The low eight bits of the permissions are kept, one bit for each right.
            FUsersCopy.append({u->Username, u->Password, uint8_t(int(u->Permissions) & 0xFF)});
        }
    }
    // A changed port, password or binding takes a new server; users count from the next
    // request either way.
    if (FServer && FPort == (AIni.RemotePort & 0xFFFF) && FLocalhostOnly == AIni.RemoteLocalhostOnly && !passwordChanged)
        return;
    // The old server goes first because a new password may need the same port again. A failure
    // after this point leaves no server running.
    Stop();
    QString password;
    {
        QMutexLocker lock(&FLock);
        password = FPasswordCopy;
    }
    if (password.isEmpty())
        throw Exception(QStringLiteral("password is empty."));

    // Stays local until the port is bound and the thread started, so an exception on the way
    // leaves FServer empty and IsRunning false.
    auto server = std::make_unique<TServer>();
    const QString folder = FCertFolder;
    // The presence of cert.pem alone decides between HTTPS and plain HTTP.
    if (QFile::exists(folder + QStringLiteral("cert.pem"))) {
        server->Http = MakeRemoteHttpServer([folder](SSL_CTX &ctx) { return SetupTls(ctx, folder); }, cMaxConnections);
        if (!server->Http->is_valid())
            throw Exception(QStringLiteral("cannot load the certificate or its key."));
    } else {
        server->Http = MakeRemoteHttpServer({}, cMaxConnections);
    }
    httplib::Server &http = *server->Http;
    // Bodies are bounded before a byte is read: the largest upload, and no body at all for
    // a method nothing here answers.
    http.set_payload_max_length(size_t(cMaxUploadBody));
    // Runs before a route is chosen. HEAD is let through because the library serves it with the
    // GET handler.
    http.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
        if (req.method != "GET" && req.method != "HEAD" && req.method != "POST") {
            res.status = 404;
            return httplib::Server::HandlerResponse::Handled;
        }
        // A length that is not a number gets 400, one outside the allowed range 413. A body sent
        // without this header is still held to the payload limit set above.
        if (req.has_header("Content-Length")) {
            bool ok = false;
            const qint64 length = QByteArray::fromStdString(req.get_header_value("Content-Length")).trimmed().toLongLong(&ok);
            if (!ok || length < 0 || length > cMaxUploadBody) {
                res.status = ok ? 413 : 400;
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Such a client waits for permission before it sends its body. POST is told to go on, and
    // other methods are turned away before the body is sent.
    http.set_expect_100_continue_handler([](const httplib::Request &req, httplib::Response &) {
        return req.method == "POST" ? 100 : 404;
    });
    http.Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
        // The raw target is used because TRemoteQuery does its own decoding. The path does not
        // matter: "/x?a=1" and "/?a=1" both give "a=1", and a target without a question mark gives
        // an empty query.
        const std::string &target = req.target;
        const size_t q = target.find('?');
        const QByteArray raw = q == std::string::npos ? QByteArray() : QByteArray::fromStdString(target.substr(q + 1));
        TRemoteAnswer answer;
        HandleQuery(raw, answer, req.remote_addr);
        Send(answer, res);
        res.set_header("Access-Control-Allow-Origin", "*");
    });
    // Uploads go through a content reader so the library never buffers or parses the body.
    http.Post(".*", [this](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
        TRemoteAnswer answer;
        // The reader is passed on by reference and belongs to this request, so the body has to be
        // read before ProcessPostRequest returns.
        ProcessPostRequest(*this, QByteArray::fromStdString(req.get_header_value("Content-Type")),
                           [&reader](const TBodyReceiver &AReceive) { return reader(AReceive); }, answer);
        Send(answer, res);
        res.set_header("Access-Control-Allow-Origin", "*");
    });
    // Keeps the low 16 bits, so 73616 becomes 8080. The comparison at the top of Start uses the
    // same mask, or such a value would restart the server on every call.
    const int port = AIni.RemotePort & 0xFFFF;
    const char *host = AIni.RemoteLocalhostOnly ? "127.0.0.1" : "0.0.0.0";
    // Binding happens here and not on the new thread, so a port already in use reaches the caller
    // as an exception.
    if (!BindRemoteHttpServer(http, host, port))
        throw Exception(QStringLiteral("cannot listen on port %1.").arg(port));
    // Stop leaves the flag set. It has to be cleared before the thread starts, or the first
    // requests would be answered as if the server were stopping.
    FStopping = false;
    // The reference stays valid after the move below, since the HTTP server lives on the heap and
    // just its owner changes.
    server->Thread = std::thread([&http] { http.listen_after_bind(); });
    FServer = std::move(server);
    FPort = port;
    FLocalhostOnly = AIni.RemoteLocalhostOnly;
}

void TRemoteControl::Stop()
{
    VC_ASSERT_MAIN_THREAD();
    if (!FServer)
        return;
    // Waiting requests give up their turn on the main thread (503) instead of deadlocking
    // with this thread, which waits for them.
    FStopping = true;
    FServer->Http->stop();
    // The thread must have ended before the server object it works on is destroyed.
    if (FServer->Thread.joinable())
        FServer->Thread.join();
    FServer.reset();
    FPort = 0;
}

// Failures of Start do not reach the caller: they end with no server and an error in the main log.
// Whoever needs the outcome asks IsRunning afterwards.
void TRemoteControl::SetEnabled(const TPlayerIni &AIni, bool AEnable)
{
    if (!AEnable) {
        Stop();
        return;
    }
    try {
        Start(AIni);
    } catch (const std::exception &e) {
        Stop();
        WriteMainLog(QStringLiteral("Remote Control error: ") + QString::fromUtf8(e.what()), rtError);
    }
}

bool TRemoteControl::CheckRemoteUser(const QString &AUser, const QString &APass, uint8_t &ARights) const
{
    QMutexLocker lock(&FLock);
    ARights = 0;
    if (AUser.isEmpty()) {
        if (FPasswordCopy.isEmpty() || !SecretsEqual(APass, FPasswordCopy))
            return false;
        // The main password without a user name sets bit 0, which HasRemoteRight takes as every
        // right.
        ARights = 1;
        return true;
    }
    // A user without a password never logs in.
    if (APass.isEmpty())
        return false;
    // The search goes on past an entry whose name fits but whose password does not, so two entries
    // with the same name can each log in with their own password. Names ignore case.
    for (const TUser &u : FUsersCopy)
        if (u.Name.compare(AUser, Qt::CaseInsensitive) == 0 && !u.Password.isEmpty() &&
            SecretsEqual(APass, u.Password)) {
            ARights = u.Rights;
            return true;
        }
    return false;
}

// Runs AProc on the main thread for a request thread. When the server stops before its turn, it
// throws ERemoteStopping, which HandleQuery turns into a 503 answer.
void TRemoteControl::RunMain(const std::function<void()> &AProc) const
{
    if (!RunInMainThreadUnless(AProc, [this] { return FStopping.load(); }))
        throw ERemoteStopping();
}

TScheduleCmdRes TRemoteControl::ExecRemoteCmd(const QString &ACmd)
{
    // Commands that produce a track have no one to hand it to here.
    const int kind = int(GetCommandKind(ACmd));
    if (kind == 13 || kind == 29 || kind == 30)
        return {};
    TScheduleCmdRes result;
    // The lambda writes to the local result by reference, which relies on RunMain returning after
    // the command has run. Without a host the result stays as it was created.
    RunMain([&] {
        ICommandHost *host = FHost ? FHost->CommandHost() : nullptr;
        if (host)
            result = ExecCmd(*host, ACmd, -1);
    });
    return result;
}

// Counts the failures of the last minute for one address. With failures at 0 and 30 seconds, a
// call at 70 seconds drops the first and counts one.
bool TRemoteControl::TGuessBound::Bounded(const std::string &AFrom)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(FLock);
    const auto it = FFails.find(AFrom);
    if (it == FFails.end())
        return false;
    // Failures are appended in time order, so the oldest stand at the front and the loop can stop
    // at the first recent one.
    while (!it->second.empty() && now - it->second.front() >= std::chrono::minutes(1))
        it->second.pop_front();
    if (it->second.empty()) {
        FFails.erase(it);
        return false;
    }
    return int(it->second.size()) >= RemoteGuessBound;
}

void TRemoteControl::TGuessBound::Failed(const std::string &AFrom)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(FLock);
    // Many addresses each with old failures: the table never grows without end.
    if (FFails.size() > 4096)
        std::erase_if(FFails, [&](const auto &AEntry) {
            return AEntry.second.empty() || now - AEntry.second.back() >= std::chrono::minutes(1);
        });
    // When the sweep finds too few old entries, one address is dropped to make room for the new
    // one, so the table holds at most 16385.
    if (FFails.size() > 16384)
        FFails.erase(FFails.begin());
    auto &fails = FFails[AFrom];
    fails.push_back(now);
    // Keeping the newest RemoteGuessBound failures is enough, since Bounded asks just whether that
    // number is reached.
    while (int(fails.size()) > RemoteGuessBound)
        fails.pop_front();
}

void TRemoteControl::HandleQuery(const QByteArray &ARawQuery, TRemoteAnswer &AAnswer, const std::string &AFrom)
{
    const TRemoteQuery query(ARawQuery);
    uint8_t rights = 0;
    // Guesses are bounded per address, however many connections they come on.
    if (FGuesses.Bounded(AFrom)) {
        // This comes before the login, so even the right password is refused while the bound
        // holds. Refused requests are not recorded as failures, so the address is free again once
        // its old ones have aged.
        AAnswer.Text(QStringLiteral("E001: Too many wrong passwords from this address; try again in a minute"), 429);
        AAnswer.PauseMs = cGuessBoundPauseMs;
        return;
    }
    if (!CheckRemoteUser(query.Value(QStringLiteral("user")), query.Value(QStringLiteral("pass")), rights)) {
        FGuesses.Failed(AFrom);
        AAnswer.Text(QStringLiteral("E001: Wrong password"), 401);
        AAnswer.PauseMs = cWrongPasswordPauseMs;
        return;
    }
    try {
        const QString cmd = query.Value(QStringLiteral("cmd"));
        // A command takes precedence over an action. For a user without the administrator right
        // the cmd value is ignored and the action is looked at instead.
        if (HasRemoteRight(urAdmin, rights) && !cmd.isEmpty()) {
            const TScheduleCmdRes res = ExecRemoteCmd(cmd);
            // A nonzero code means the command was recognised, and the error text then separates
            // failure (500) from success (OK). Code 0 is answered as an invalid command.
            if (res.Code != 0 && !res.ErrMsg.isEmpty()) {
                // A command that failed says so; the client never takes it for done.
                WriteMainLog(QStringLiteral("Command (API): ") + cmd + QStringLiteral(" failed: ") + res.ErrMsg, rtError);
                AAnswer.Text(QStringLiteral("E011: ") + res.ErrMsg, 500);
            } else if (res.Code != 0) {
                WriteMainLog(QStringLiteral("Command (API): ") + cmd, rtSystem);
                AAnswer.Text(QStringLiteral("OK"));
            } else {
                AAnswer.Text(QStringLiteral("E002: Invalid command"), 400);
            }
            return;
        }
        QString action = query.Value(QStringLiteral("action"));
        // Replaced before the rights are checked, so the check and Dispatch both see the new name.
        MapReservedAction(action);
        if (!GetActionRight(action, rights))
            AAnswer.Text(QStringLiteral("E008: No permission"), 401);
        else if (action.isEmpty())
            AAnswer.Text(QStringLiteral("E003: Nothing to do"), 400);
        else
            Dispatch(action, query, AAnswer);
    } catch (const ERemoteStopping &) {
        // Starts from a fresh answer, because Dispatch may have filled in part of it, such as a
        // file or a content type, before the exception.
        AAnswer = TRemoteAnswer();
        AAnswer.Text(QStringLiteral("E010: Server stopping"), 503);
    } catch (...) {
        // The client gets a plain failure; the cause goes to the log only.
        WriteMainLog(QStringLiteral("Remote Control error: ") + DescribeException(std::current_exception()), rtError);
        AAnswer = TRemoteAnswer();
        AAnswer.Text(QStringLiteral("E006: Internal error"), 500);
    }
}

TRemoteControl &RemoteControl()
{
    // Created at the first call, which is also when the certificate folder is taken from UsrDir().
    static TRemoteControl GRemoteControl;
    return GRemoteControl;
}

void SetRemoteControlEnabled(bool AEnable)
{
    if (!AEnable) {
        RemoteControl().Stop();
        return;
    }
    // Without loaded settings there is nothing to start from and the call does nothing; switching
    // off works without them.
    if (const TPlayerIni *ini = PlayerIni())
        RemoteControl().SetEnabled(*ini, true);
}

} // namespace vc
