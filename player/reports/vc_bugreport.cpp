/*
 * Gathers the crash reports of the data folder, packs them into one ZIP archive and posts it to an
 * https address as a multipart form. The free functions each do one of these steps and raise
 * Exception on failure; the sender's Execute runs them in order on its worker thread and passes
 * each status line to the main thread. A stop request travels two ways: the steps poll it through
 * a callback, and ReportStatus turns it into EBugreportStopped, which unwinds Execute. The reports
 * are deleted last, so a failure or stop before that leaves them on disk.
 */
#include "player/reports/vc_bugreport.h"

#include "core/exception.h"
#include "core/httpclient.h"
#include "core/mainthread.h"
#include "core/sysutils.h"
#include "platform/winapi/thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <memory>
#include <thread>

#include <zip.h>

namespace {

// Ends a run that was asked to stop.
class EBugreportStopped : public Exception
{
public:
    // Execute catches this type ahead of its catch-all, so a stop is not shown as an error.
    EBugreportStopped() : Exception(QStringLiteral("terminated")) {}
};

// Copies the text, which belongs to the archive handle, so it must be called before the handle is
// closed or discarded.
QString ZipText(zip_t *AZip) { return QString::fromUtf8(zip_strerror(AZip)); }

} // namespace

QString GetBugReportArchiveFileName(const QString &ADataFolder)
{
    return QDir(ADataFolder).filePath(QStringLiteral("Temp/bugreports.zip"));
}

// Returns full paths in name order, ignoring case. Subfolders are not searched, and a missing
// folder gives an empty list.
QStringList FindBugReports(const QString &ADataFolder)
{
    QStringList r;
    const QDir dir(ADataFolder);
    for (const QString &name :
         dir.entryList({QStringLiteral("bugreport*.txt")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase))
        r << dir.filePath(name);
    return r;
}

// A stop ends the loop but still closes the archive with what was added: a stop seen before the
// third of five files leaves two entries. The caller must therefore check for the stop itself;
// Execute does so through its next ReportStatus.
void CreateBugReportArchive(const QStringList &AFiles, const QString &AArchive, const std::function<bool()> &AStop)
{
    if (!QDir().mkpath(QFileInfo(AArchive).absolutePath()))
        throw Exception(QStringLiteral("Unable to create the folder of %1").arg(AArchive));
    int err = 0;
    // Truncating drops the entries of an archive left by an earlier run.
    zip_t *za = zip_open(QFile::encodeName(AArchive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        // There is no handle to ask for the error text here, so it is built from the bare code.
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const QString text = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw Exception(QStringLiteral("Unable to create %1: %2").arg(AArchive, text));
    }
    // Each throw below discards the pending changes and frees the handle.
    std::unique_ptr<zip_t, decltype(&zip_discard)> guard(za, zip_discard);
    for (const QString &f : AFiles) {
        // A short pause before each file keeps a large batch from hogging the disk.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (AStop && AStop())
            break;
        // The file is read when the archive is closed; one that cannot be read fails there.
        zip_source_t *src = zip_source_file(za, QFile::encodeName(f).constData(), 0, -1);
        if (!src)
            throw Exception(QStringLiteral("Unable to read %1: %2").arg(f, ZipText(za)));
        const zip_int64_t idx =
            zip_file_add(za, QFileInfo(f).fileName().toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (idx < 0) {
            // The archive takes over the source only when the add succeeds; after a failure it is
            // still ours to free.
            zip_source_free(src);
            throw Exception(QStringLiteral("Unable to add %1: %2").arg(f, ZipText(za)));
        }
        zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 0);
    }
    // A failed close leaves the handle open, so its error text can still be read and the guard
    // still has to discard it.
    if (zip_close(za) != 0)
        throw Exception(QStringLiteral("Unable to write %1: %2").arg(AArchive, ZipText(za)));
    // The successful close has already freed the handle; discarding it again would be a double
    // free.
    guard.release();
}

void UploadBugReportArchive(const QString &AURL, const QString &AArchive, const QString &ACAFile,
                            const std::function<bool()> &AAbort)
{
    // Crash reports hold what the program was doing: they go only over a checked TLS link.
    const QUrl url(AURL.trimmed());
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
        throw Exception(QStringLiteral("The bug-report service must be an https:// address: %1").arg(AURL));
    QFile f(AArchive);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Unable to read %1: %2").arg(AArchive, f.errorString()));
    const QByteArray data = f.readAll();
    // A fresh random id keeps the boundary from turning up inside the archive's bytes. In the body
    // each delimiter line puts two more dashes before it; the header at the end names it without
    // them.
    const QByteArray boundary = "----vellacast" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray body;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"bugreport_zip\"; filename=\"" +
            QFileInfo(AArchive).fileName().toUtf8() + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += data;
    body += "\r\n--" + boundary + "--\r\n";
    THTTPClient *client = CreateHTTPClient();
    std::unique_ptr<THTTPClient, void (*)(THTTPClient *)> guard(client, [](THTTPClient *c) { FreeHTTPClient(c); });
    client->CAFile = ACAFile;
    client->AbortRequested = AAbort;
    client->Post(url.toString(), body, "multipart/form-data; boundary=" + boundary);
}

// ---- the sender ------------------------------------------------------------------------------

TBugreportSender::TBugreportSender(TBRSCallback ACallback) : TSuThread(true), FCallback(std::move(ACallback)) {}

// The thread uses this object's fields and callbacks, so it must have ended before they are
// destroyed.
TBugreportSender::~TBugreportSender() { TerminateAndWait(); }

// Throws EBugreportStopped once a stop is requested, before or after the line is shown, which
// makes each call in Execute a stopping point as well.
void TBugreportSender::ReportStatus(const QString &S)
{
    if (Terminated())
        throw EBugreportStopped();
    FS = S;
    // The window may close while the line waits: then it is never called.
    const bool ran = RunInMainThreadUnless(
        [this, S] {
            // Tested again on the main thread, because the stop may come after the line was
            // queued.
            if (!Terminated() && FCallback)
                FCallback(S);
        },
        [this] { return Terminated(); });
    if (!ran || Terminated())
        throw EBugreportStopped();
}

void TBugreportSender::Execute()
{
    SetThreadName(QStringLiteral("BugreportSender"));
    const auto stop = [this] { return Terminated(); };
    try {
        const QStringList files = FindBugReports(DataFolder);
        ReportStatus(QStringLiteral("%1 bugreports found").arg(files.size()));
        if (files.isEmpty()) {
            ReportStatus(QStringLiteral("No bugreports found."));
            return;
        }
        for (const QString &f : files)
            ReportStatus(QFileInfo(f).fileName());
        if (URL.trimmed().isEmpty()) {
            ReportStatus(QStringLiteral("No bug-report service is set."));
            return;
        }
        ReportStatus(QStringLiteral("Creating archive..."));
        const QString archive = GetBugReportArchiveFileName(DataFolder);
        CreateBugReportArchive(files, archive, stop);
        ReportStatus(QStringLiteral("Archive created"));
        ReportStatus(QStringLiteral("Sending..."));
        // Catches a stop that came just after the last status line, before any connection is made.
        if (!Terminated())
            UploadBugReportArchive(URL, archive, CAFile, stop);
        ReportStatus(QStringLiteral("Complete. Click OK to close the window."));
        ReportStatus(QStringLiteral("Thank you!"));
        // Reached only when the upload returned without an exception and both lines above were
        // delivered.
        for (const QString &f : files)
            QFile::remove(f); // one that cannot go stays for the next run
    } catch (const EBugreportStopped &) {
        // asked to stop: nothing more is sent, deleted or shown
    } catch (...) {
        const QString msg = DescribeException(std::current_exception());
        // An upload broken off by a stop can land here as an ordinary exception; ReportStatus then
        // throws and the error stays unshown. The inner try is needed because the handlers above
        // do not cover a throw from within this one.
        try {
            ReportStatus(QStringLiteral("Error: %1").arg(msg));
        } catch (const EBugreportStopped &) {
            return;
        }
        FError = QStringLiteral("Unable to send bug reports: ") + msg;
        const QString text = FError;
        RunInMainThreadUnless(
            [this, text] {
                if (Terminated())
                    return;
                // A set OnError replaces the message box; either runs on the main thread.
                if (OnError)
                    OnError(text);
                else
                    MyMessageBox(text, QStringLiteral("Error"), MB_ICONERROR);
            },
            stop);
    }
}
