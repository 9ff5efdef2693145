// Starting programs from the command lines the suite builds: always split into program
// and arguments and started without a shell, so no text inside a line can run anything.
#include "core/utils.h"
#include "platform/winapi/oserror.h"
#include "platform/winapi/shell.h"

#include <QFileInfo>

#include <ctime>
#include <system_error>
#include <thread>

namespace vc {

QString StartProcessArgs(const QString &AProgram, const QStringList &AArgs, ProcessHandle *AProcess)
{
    const int err = StartProcessArgv(AProgram, AArgs, AProcess);
    return err == 0 ? QString() : SysErrorMessage(err);
}

QString CompanionStartFailure(const QString &AProgram, const QString &AOtherwise)
{
    const QFileInfo fi(AProgram);
    if (fi.exists())
        return AOtherwise;
    return QStringLiteral("%1 is not installed: %2 was not found.").arg(fi.fileName(), fi.absoluteFilePath());
}

} // namespace vc

QString StartProcess(const QString &ACmdLine, vc::ProcessHandle *AProcess)
{
    if (AProcess)
        AProcess->Close();
    const QString line = ACmdLine.trimmed();
    if (line.isEmpty())
        return {};
    QStringList args = vc::SplitCommandLine(line);
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    return vc::StartProcessArgs(program, args, AProcess);
}

void StartProgramThrd(const QString &ACmdLine)
{
    try {
        std::thread([line = ACmdLine] { StartProcess(line); }).detach();
    } catch (const std::system_error &) {
        StartProcess(ACmdLine);
    }
}

bool ShellExecuteElevated(QWidget *AOwner, const QString &AFile, const QString &AParams,
                          vc::ProcessHandle *AProcess)
{
    Q_UNUSED(AOwner);
    if (AProcess)
        AProcess->Close();
    if (AFile.trimmed().isEmpty())
        return false;
    const QFileInfo info(AFile);
    // A folder or a document is opened as the shell would, with its default application.
    if (info.isDir() || (info.exists() && !info.isExecutable()))
        return vc::OpenWithDefaultApplication(AFile);
    return vc::StartProcessArgv(AFile, vc::SplitCommandLine(AParams), AProcess) == 0;
}

void ShowFileInExplorer(QWidget *AOwner, const QString &AFileName)
{
    Q_UNUSED(AOwner);
    if (!AFileName.isEmpty())
        vc::ShowItemInFileManager(AFileName);
}

int64_t GetTickCountMS()
{
    // Boot time keeps counting through suspend, as the system's uptime does.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
