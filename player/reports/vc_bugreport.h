#pragma once
// Sending the crash reports: every "bugreport*.txt" of the data folder (not its
// sub-folders) goes into "Temp/bugreports.zip", which is posted as the multipart file
// field "bugreport_zip" to the bug-report service (an https address from the system
// settings, its certificate and host checked); the reports are deleted only after the
// service took them. The sender runs on its own thread and reports each step to the main
// thread; asked to stop, it ends at its next step without sending or deleting anything.
#include "core/suthread.h"

#include <QString>
#include <QStringList>
#include <functional>

// The archive of one run: the data folder + "Temp/bugreports.zip".
QString GetBugReportArchiveFileName(const QString &ADataFolder);
// The crash reports of the folder, sorted by name, with their paths.
QStringList FindBugReports(const QString &ADataFolder);
// Writes the files, each deflated under its own name, as a new archive. AStop is asked
// before each file; once it answers true no further file is added. Raises Exception.
void CreateBugReportArchive(const QStringList &AFiles, const QString &AArchive, const std::function<bool()> &AStop);
// Posts the archive to AURL. Raises EHTTPError (an HTTP error status included) and
// Exception for an address that is not https or an archive that cannot be read.
// ACAFile: certificates to trust instead of the system's (empty: the system's).
void UploadBugReportArchive(const QString &AURL, const QString &AArchive, const QString &ACAFile = QString(),
                            const std::function<bool()> &AAbort = {});

class TBugreportSender : public TSuThread
{
public:
    using TBRSCallback = std::function<void(const QString &S)>;

    // Made suspended; the callback gets each status line on the main thread.
    explicit TBugreportSender(TBRSCallback ACallback);
    ~TBugreportSender() override;

    // Set before the start.
    QString DataFolder;
    QString URL;
    QString CAFile;
    // Shows the error text on the main thread; unset: a message box "Error".
    std::function<void(const QString &AText)> OnError;

    QString FS;
    QString FError;

protected:
    void Execute() override;

private:
    // Raises the stop exception once the thread was asked to stop; otherwise hands S to
    // the callback on the main thread and waits for it.
    void ReportStatus(const QString &S);

    TBRSCallback FCallback;
};
