// Starting programs from the command lines the suite builds: always split into program
// and arguments and started without a shell, so no text inside a line can run anything.
#include "core/utils.h"
#include "platform/winapi/oserror.h"
#include "platform/winapi/shell.h"

#include <QFileInfo>

#include <ctime>
#include <system_error>
#include <thread>

namespace {

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

} // namespace

namespace vc {

QStringList SplitCommandLine(const QString &ACmdLine)
{
    QStringList args;
    QString cur;
    bool inQuotes = false;
    bool haveArg = false;
    const qsizetype n = ACmdLine.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = ACmdLine.at(i);
        if (c == QLatin1Char('\\')) {
            qsizetype k = 0;
            while (i + k < n && ACmdLine.at(i + k) == QLatin1Char('\\'))
                ++k;
            haveArg = true;
            if (i + k < n && ACmdLine.at(i + k) == QLatin1Char('"')) {
                cur += QString(k / 2, QLatin1Char('\\'));
                if (k % 2 == 1) {
                    cur += QLatin1Char('"');
                    i += k + 1;
                } else {
                    i += k;   // the quote opens or closes a group
                }
            } else {
                cur += QString(k, QLatin1Char('\\'));
                i += k;
            }
        } else if (c == QLatin1Char('"')) {
            haveArg = true;
            if (inQuotes && i + 1 < n && ACmdLine.at(i + 1) == QLatin1Char('"')) {
                cur += QLatin1Char('"');
                i += 2;
            } else {
                inQuotes = !inQuotes;
                ++i;
            }
        } else if (!inQuotes && IsBlank(c)) {
            if (haveArg) {
                args << cur;
                cur.clear();
                haveArg = false;
            }
            ++i;
        } else {
            cur += c;
            haveArg = true;
            ++i;
        }
    }
    if (haveArg)
        args << cur;
    return args;
}

QString QuoteCommandLineArg(const QString &AArg)
{
    bool plain = !AArg.isEmpty();
    for (const QChar c : AArg)
        if (IsBlank(c) || c == QLatin1Char('"'))
            plain = false;
    if (plain)
        return AArg;
    QString out = QStringLiteral("\"");
    qsizetype slashes = 0;
    for (const QChar c : AArg) {
        if (c == QLatin1Char('\\')) {
            ++slashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            out += QString(slashes * 2 + 1, QLatin1Char('\\'));
            out += QLatin1Char('"');
        } else {
            out += QString(slashes, QLatin1Char('\\'));
            out += c;
        }
        slashes = 0;
    }
    out += QString(slashes * 2, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

QString StartProcessArgs(const QString &AProgram, const QStringList &AArgs, ProcessHandle *AProcess)
{
    const int err = StartProcessArgv(AProgram, AArgs, AProcess);
    return err == 0 ? QString() : SysErrorMessage(err);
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
