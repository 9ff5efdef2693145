/*
 * Turns a "download" command into a checked request, fetches it on its own thread over HTTP(S) or
 * FTP and replaces the target file only once all data are on disk. The request is tested on the
 * main thread first, so a refusal can answer the command, and a second time on the worker. From
 * there the job registry owns the job: the worker leaves its result in the object, and the main
 * thread joins it and then writes the log line. The stop flag, the size cap and the target device
 * are passed down to both transfer functions.
 */
#include "player/reports/vc_download.h"

#include "audio/netstream_parse.h"
#include "core/datafolder.h"
#include "core/exception.h"
#include "core/httpclient.h"
#include "core/mainthread.h"
#include "platform/winapi/thread.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_execcmd.h"
#include "player/reports/vc_jobregistry.h"
#include "player/scheduler/vc_schedulelist.h"

#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <mutex>
#include <thread>

namespace vc {

namespace {

TDownloadOptions GOptions;
std::mutex GOptionsLock;

// Returns a copy made under the lock, so a running download works with one consistent set even if
// the options are changed meanwhile.
TDownloadOptions Options()
{
    std::lock_guard l(GOptionsLock);
    return GOptions;
}

// Stands in for the target when no file is named: keeps nothing, counts the bytes.
class TNullStream final : public QIODevice
{
public:
    TNullStream() { open(QIODevice::WriteOnly); }
    qint64 Written() const { return FWritten; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 ALen) override
    {
        // Reports the full length as written; anything less would look like a failed write and end
        // the transfer.
        FWritten += ALen;
        return ALen;
    }

private:
    qint64 FWritten = 0;
};

// Passes writes on to a file and remembers whether every byte arrived.
class TCheckedWrites final : public QIODevice
{
public:
    explicit TCheckedWrites(QFile &AFile) : FFile(AFile) { open(QIODevice::WriteOnly); }
    bool Failed() const { return FFailed; }
    qint64 Written() const { return FWritten; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *AData, qint64 ALen) override
    {
        qint64 done = 0;
        // A write may take fewer bytes than offered, so the rest is offered again until the block
        // is through or a write makes no progress.
        while (done < ALen) {
            const qint64 n = FFile.write(AData + done, ALen - done);
            if (n <= 0) {
                // The flag is never cleared: Execute looks at it after the transfer and refuses to
                // replace the target once one write has failed.
                FFailed = true;
                return -1;
            }
            done += n;
        }
        FWritten += done;
        return done;
    }

private:
    QFile &FFile;
    bool FFailed = false;
    qint64 FWritten = 0;
};

bool HasScheme(const QString &AUrl, const char *AScheme)
{
    return AUrl.startsWith(QLatin1String(AScheme) + QStringLiteral("://"), Qt::CaseInsensitive);
}

void HTTPDownload(const QString &AUrl, QIODevice &ATarget, const TDownloadOptions &AOpt,
                  const std::atomic<bool> &AStop)
{
    std::unique_ptr<THTTPClient> c(CreateHTTPClient());
    c->MaxBodySize = AOpt.SizeCap;
    c->CAFile = AOpt.CAFile;
    // The lambda keeps a reference to the flag, which is a member of the job and so outlives this
    // call.
    c->AbortRequested = [&AStop] { return AStop.load(); };
    c->Get(AUrl, &ATarget);
}

// What FtpWrite needs to know about the transfer; passed through libcurl as an untyped pointer, so
// it must live until curl_easy_perform returns.
struct TFtpSink
{
    QIODevice *Target;
    int64_t Cap;
    int64_t Got = 0;
    bool OverCap = false;
    const std::atomic<bool> *Stop;
};

// libcurl's write callback. Returning anything but the size of the block makes libcurl end the
// transfer with an error, which is how the cap, a stop request and a failed write all break it
// off.
size_t FtpWrite(char *AData, size_t ASize, size_t ACount, void *AUser)
{
    auto *s = static_cast<TFtpSink *>(AUser);
    const size_t n = ASize * ACount;
    // Counted before writing, so the block that crosses the cap never reaches the target. With a
    // cap of 100 and 90 bytes received, a block of 20 gives 110: OverCap is set and the target
    // keeps its 90 bytes.
    s->Got += int64_t(n);
    if (s->Got > s->Cap) {
        s->OverCap = true;
        return 0;
    }
    if (s->Stop->load())
        return 0;
    return s->Target->write(AData, qint64(n)) == qint64(n) ? n : 0;
}

void FTPDownload(QString AUrl, QIODevice &ATarget, const TDownloadOptions &AOpt, const std::atomic<bool> &AStop)
{
    // Blanks are encoded again by toEncoded below.
    AUrl.replace(QStringLiteral("%20"), QStringLiteral(" "));
    const QUrl u(AUrl);
    if (!u.isValid() || u.host().isEmpty())
        throw Exception(QStringLiteral("invalid address"));
    // An address without a port gives 21, and so does an explicit port 0.
    const int port = u.port(21) > 0 ? u.port(21) : 21;
    const QString user = u.userName().isEmpty() ? QStringLiteral("anonymous") : u.userName();
    const QString pass = u.password();
    // The address is rebuilt from host, port and path alone; user name and password go to libcurl
    // through their own options and are not part of the URL.
    QUrl plain;
    plain.setScheme(QStringLiteral("ftp"));
    plain.setHost(u.host());
    plain.setPort(port);
    plain.setPath(u.path());
    const QByteArray urlBytes = plain.toEncoded();
    const QByteArray userBytes = user.toUtf8(), passBytes = pass.toUtf8();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> h(curl_easy_init(), curl_easy_cleanup);
    if (!h)
        throw Exception(QStringLiteral("the FTP client cannot start"));
    CURL *c = h.get();
    char errbuf[CURL_ERROR_SIZE] = {};
    TFtpSink sink{&ATarget, AOpt.SizeCap, 0, false, &AStop};
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl from using signals for its timeouts, which would not be usable with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_USERNAME, userBytes.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, passBytes.constData());
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L); // binary
    // TLS when the server offers it, its certificate checked.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    // libcurl copies string options, so the temporary byte array may vanish after the call. The
    // write data and the error buffer are not copied and have to stay alive.
    if (!AOpt.CAFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, AOpt.CAFile.toLocal8Bit().constData());
    // Passive mode only with a password; anonymous transfers are active.
    if (pass.isEmpty())
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    // Works only when the size is known before the transfer; otherwise the count in FtpWrite
    // enforces the cap.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(AOpt.SizeCap));
    // A server that stops answering, or the program's end, ends the transfer.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 25000L);
    // Together with the next option: less than 1 byte per second over 60 seconds counts as a
    // stalled transfer and ends it.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    // Without this libcurl would not call the progress function, and a stop would be noticed only
    // when data arrive.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, +[](void *AUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        return static_cast<const std::atomic<bool> *>(AUser)->load() ? 1 : 0;
    });
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(&AStop));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &FtpWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    const CURLcode rc = curl_easy_perform(c);
    // Tested before the general result, because a block refused by FtpWrite would otherwise be
    // reported as a plain write error.
    if (sink.OverCap || rc == CURLE_FILESIZE_EXCEEDED)
        throw Exception(QStringLiteral("the download is larger than %1 bytes").arg(AOpt.SizeCap));
    // The error buffer may be empty even on failure; then the general text for the code is used.
    if (rc != CURLE_OK)
        throw Exception(QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc)));
}

// The command's parts: "download [podcast|podcast_today] <address> [file]".
struct TDownloadRequest
{
    bool Podcast = false, Today = false;
    QString Url, File;
};

TDownloadRequest ParseDownload(const QString &ACmd)
{
    TDownloadRequest r;
    QString rest = ACmd.mid(9);
    if (rest.startsWith(QLatin1String("podcast_today "))) {
        rest.remove(0, 14);
        r.Podcast = r.Today = true;
    } else if (rest.startsWith(QLatin1String("podcast "))) {
        rest.remove(0, 8);
        r.Podcast = true;
    }
    const qsizetype blank = rest.indexOf(u' ');
    r.Url = blank < 0 ? rest : rest.left(blank);
    r.File = blank < 0 ? QString() : rest.mid(blank + 1);
    return r;
}

// What refuses a request before anything is fetched; empty when it may go.
QString RequestRefusal(const TDownloadRequest &AReq)
{
    if (!AReq.File.isEmpty() && !IsFileAccessAllowed(AReq.File, false))
        return QStringLiteral("access denied: ") + AReq.File;
    if (AReq.Podcast)
        return HasScheme(AReq.Url, "http") || HasScheme(AReq.Url, "https")
                   ? QString()
                   : QStringLiteral("unsupported feed address: ") + DisplayAddress(AReq.Url);
    if (!HasScheme(AReq.Url, "http") && !HasScheme(AReq.Url, "https") && !HasScheme(AReq.Url, "ftp"))
        return QStringLiteral("unsupported address: ") + DisplayAddress(AReq.Url);
    return {};
}

// One download with its thread. FMessage and FKind are written by the worker and read by
// ThreadDone, which the registry calls only after Join, so they need no lock; FStop is the one
// member both threads use at the same time and is atomic.
class TDownloadThrd
{
public:
    explicit TDownloadThrd(const QString &ACmd) : InCmd(ACmd) {}
    void Start(int AId) { FThrd = std::thread([this, AId] { Run(AId); }); }
    void Stop() { FStop = true; }
    void Join()
    {
        if (FThrd.joinable())
            FThrd.join();
    }
    // Main thread, once the work ended.
    void ThreadDone()
    {
        RemoveRunningEvent(FRunningEventId);
        WriteMainLog(FMessage, FKind);
    }
    // Set by StartDownload before the job enters the registry, because ThreadDone needs it to
    // clear the running list.
    int FRunningEventId = -1;

private:
    void Run(int AId);
    void Execute();

    QString InCmd;
    std::atomic<bool> FStop{false};
    QString FMessage;
    int FKind = rtNone;
    std::thread FThrd;
};

TJobRegistry<TDownloadThrd> GRunning;

// Converts a failure into the job's message, since an exception leaving a thread function would
// end the program. Finished comes last, when the message is complete: it queues the main thread's
// Finish, which joins this thread before the object is destroyed.
void TDownloadThrd::Run(int AId)
{
    SetThreadName(QStringLiteral("TDownloadThrd"));
    try {
        Execute();
    } catch (const Exception &e) {
        FMessage = QStringLiteral("Download file error: ") + e.Message();
        FKind = rtError;
    } catch (const std::exception &e) {
        FMessage = QStringLiteral("Download file error: ") + QString::fromUtf8(e.what());
        FKind = rtError;
    }
    GRunning.Finished(AId);
}

void TDownloadThrd::Execute()
{
    const TDownloadRequest req = ParseDownload(InCmd);
    // Checked again here: the allowed folders may have changed since the command ran.
    if (const QString why = RequestRefusal(req); !why.isEmpty())
        throw Exception(why);
    const bool podcast = req.Podcast, today = req.Today;
    QString url = req.Url;
    const QString file = req.File;
    const TDownloadOptions opt = Options();

    if (podcast) {
        QString channel, item;
        url = GetPodcastEpisodeURL(url, channel, item, today);
        // No episode is a normal end when only today's was asked for, logged without error; for
        // the newest episode it is a failure.
        if (url.isEmpty()) {
            if (today) {
                FMessage = QStringLiteral("Download skipped: no podcast for today");
                return;
            }
            throw Exception(QStringLiteral("the feed has no episode"));
        }
        // The enclosure comes from outside: only a web address is followed.
        if (!HasScheme(url, "http") && !HasScheme(url, "https"))
            throw Exception(QStringLiteral("unsupported episode address: ") + DisplayAddress(url));
    }
    const bool http = HasScheme(url, "http") || HasScheme(url, "https");
    const bool ftp = HasScheme(url, "ftp");
    if (!http && !ftp)
        throw Exception(QStringLiteral("unsupported address: ") + DisplayAddress(url));

    int64_t size = 0;
    // Without a file name the data are still fetched in full, but only counted.
    if (file.isEmpty()) {
        TNullStream null;
        http ? HTTPDownload(url, null, opt, FStop) : FTPDownload(url, null, opt, FStop);
        size = null.Written();
    } else {
        // The old file stays until the new one is whole: a temporary file beside it, every
        // write checked, flushed to disk and renamed over it.
        const QFileInfo fi(file);
        // The temporary file lies in the target's own folder, because rename cannot cross file
        // systems. For "/music/a.mp3" the template is "/music/.a.mp3.XXXXXX", the X's being
        // replaced to make the name unique.
        QTemporaryFile target(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
        if (!target.open())
            throw Exception(QStringLiteral("unable to create %1: %2").arg(file, target.errorString()));
        TCheckedWrites checked(target);
        http ? HTTPDownload(url, checked, opt, FStop) : FTPDownload(url, checked, opt, FStop);
        // Also catches a stop that came too late to break the transfer; the old file then stays.
        if (FStop)
            throw Exception(QStringLiteral("stopped"));
        // The order matters: flush hands Qt's buffer to the system, and only then can fsync bring
        // everything to disk before the rename makes it visible.
        if (checked.Failed() || !target.flush() || ::fsync(target.handle()) != 0)
            throw Exception(QStringLiteral("unable to save %1: %2").arg(file, target.errorString()));
        size = checked.Written();
        // The file keeps the mode it had; a new one is readable by all, as downloads were.
        struct stat st{};
        // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640.
        // Setting the mode is needed because a temporary file is created for its owner alone.
        const mode_t mode = ::stat(QFile::encodeName(fi.absoluteFilePath()).constData(), &st) == 0 ? (st.st_mode & 07777) : 0644;
        ::fchmod(target.handle(), mode);
        if (::rename(QFile::encodeName(target.fileName()).constData(), QFile::encodeName(fi.absoluteFilePath()).constData()) != 0)
            throw Exception(QStringLiteral("unable to save %1: %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))));
        // Until this point an exception lets the destructor delete the partial file. After the
        // rename its old name no longer exists and there is nothing left to remove.
        target.setAutoRemove(false);
    }
    FMessage = QStringLiteral("Download complete [%1] (%2 Kbytes saved to %3)")
                   .arg(DisplayAddress(url), QLocale().toString(double(size) / 1024.0, 'f', 0),
                        file.isEmpty() ? QStringLiteral("NUL") : file);
}

} // namespace

void SetDownloadOptions(const TDownloadOptions &AOptions)
{
    std::lock_guard l(GOptionsLock);
    GOptions = AOptions;
}

QString DisplayAddress(const QString &AUrl)
{
    // Cut from the text itself, so the rest reads as it was written.
    const qsizetype start = AUrl.indexOf(QLatin1String("://"));
    if (start < 0)
        return AUrl;
    qsizetype end = AUrl.indexOf(u'/', start + 3);
    if (end < 0)
        end = AUrl.size();
    // Searching backwards from the end of the host part leaves an "@" in the path alone and cuts a
    // password that itself contains "@" completely.
    const qsizetype at = AUrl.lastIndexOf(u'@', end - 1);
    if (at < start + 3)
        return AUrl;
    return AUrl.left(start + 3) + AUrl.mid(at + 1);
}

void StartDownload(const QString &ACmd)
{
    if (ProgramClosing())
        return;
    // A request refused as it stands fails now, as the command's answer.
    if (const QString why = RequestRefusal(ParseDownload(ACmd)); !why.isEmpty()) {
        const QString text = QStringLiteral("Download file error: ") + why;
        if (!AnswerCommandError(text))
            WriteMainLog(text, rtError);
        return;
    }
    auto d = std::make_unique<TDownloadThrd>(ACmd);
    // The running list shows the command without a password.
    QString shown = ACmd;
    const QStringList words = ACmd.split(u' ');
    // Only words that look like an address with a user part are replaced; the rest of the command
    // is shown as typed.
    for (const QString &w : words)
        if (w.contains(u'@') && w.contains(QLatin1String("://")))
            shown.replace(w, DisplayAddress(w));
    // Has to precede Add, which starts the thread: the job may end soon afterwards and then needs
    // its event id.
    d->FRunningEventId = AddRunningEvent(shown);
    GRunning.Add(std::move(d));
}

int RunningDownloads() { return GRunning.Count(); }

void StopDownloads() { GRunning.StopAll(); }

} // namespace vc
