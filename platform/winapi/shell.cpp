#include "platform/winapi/shell.h"
#include "platform/winapi/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <thread>

namespace vc {

bool MoveToTrash(const QString &APath, QString *AError)
{
    const QFileInfo info(APath);
    if (APath.isEmpty() || (!info.exists() && !info.isSymLink())) {
        if (AError)
            *AError = QStringLiteral("File not found: \"%1\"").arg(APath);
        return false;
    }
    // The trash belongs in the user's data folder, which a fresh account may not have yet;
    // without it the file would go to a trash at the top of the disk instead.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!dataHome.isEmpty())
        QDir().mkpath(dataHome);
    // Qt falls back to this trash; when its folders cannot be made there, Qt 6.4 moves the
    // file into "files" under the working folder and reports success. Refuse instead.
    const QString trash = dataHome + QStringLiteral("/Trash");
    if (dataHome.isEmpty() || !QDir().mkpath(trash + QStringLiteral("/files")) ||
        !QDir().mkpath(trash + QStringLiteral("/info"))) {
        if (AError)
            *AError = QStringLiteral("Cannot move \"%1\" to the trash: the trash folder %2 cannot be made")
                          .arg(APath, trash);
        errno = ENOTDIR;
        return false;
    }
    QFile file(APath);
    if (file.moveToTrash()) {
        // Where it went must be a trash of the disk or of the user, never a relative place.
        if (QFileInfo(file.fileName()).isAbsolute())
            return true;
        const QString strayed = QFileInfo(file.fileName()).absoluteFilePath();
        QFile::rename(strayed, APath);
        if (AError)
            *AError = QStringLiteral("Cannot move \"%1\" to the trash").arg(APath);
        errno = EIO;
        return false;
    }
    if (AError)
        *AError = QStringLiteral("Cannot move \"%1\" to the trash: %2").arg(APath, file.errorString());
    return false;
}

bool OpenWithDefaultApplication(const QString &APathOrUrl)
{
    if (APathOrUrl.isEmpty())
        return false;
    ProcessOptions options;
    options.DiscardOutput = true;
    return StartProcessArgv(QStringLiteral("xdg-open"), {APathOrUrl}, nullptr, options) == 0;
}

void ShowItemInFileManager(const QString &APath)
{
    const QString absolute = QFileInfo(APath).absoluteFilePath();
    // dbus-send separates array items at commas, so a comma in the name is sent encoded.
    QString url = QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded);
    url.replace(QLatin1Char(','), QLatin1String("%2C"));
    const QString folder = QFileInfo(absolute).absolutePath();
    try {
        std::thread([url, folder] {
            ProcessOptions options;
            options.DiscardOutput = true;
            ProcessHandle h;
            const QStringList args = {
                QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.freedesktop.FileManager1"),
                QStringLiteral("--type=method_call"), QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                QStringLiteral("array:string:") + url, QStringLiteral("string:")};
            bool shown = false;
            if (StartProcessArgv(QStringLiteral("dbus-send"), args, &h, options) == 0) {
                if (h.Wait(5000) == ProcessHandle::WaitResult::Ended)
                    shown = h.ExitCode() == 0;
                else
                    h.Terminate();
            }
            if (!shown)
                OpenWithDefaultApplication(folder);
        }).detach();
    } catch (const std::system_error &) {
        OpenWithDefaultApplication(folder);
    }
}

} // namespace vc
