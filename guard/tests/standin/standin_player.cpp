// A stand-in for the player in the guard's tests. It owns a "TForm1" window and answers
// the guard's ping with the number in the file named by VC_STANDIN_ANSWER (1 when the file
// is missing). It appends "start <pid> <args...>" at start and "ping <pid> <answer>" per
// ping to the file named by VC_STANDIN_LOG. With VC_STANDIN_DONE=1 it finishes its start as
// the player does: "All done" in the start-up log of VELLACAST_DATA_FOLDER.
#include "platform/winapi/ipc_window.h"

#include <QCoreApplication>
#include <QFile>

#include <unistd.h>

namespace {

void Log(const QString &ALine)
{
    QFile f(qEnvironmentVariable("VC_STANDIN_LOG"));
    if (f.fileName().isEmpty() || !f.open(QIODevice::Append | QIODevice::Text))
        return;
    f.write((ALine + '\n').toUtf8());
}

LRESULT Answer()
{
    QFile f(qEnvironmentVariable("VC_STANDIN_ANSWER"));
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
        return 1;
    bool ok = false;
    const LRESULT r = QString::fromUtf8(f.readAll()).trimmed().toLongLong(&ok);
    return ok ? r : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    Log(QStringLiteral("start %1 %2").arg(getpid()).arg(args.join(' ')).trimmed());
    constexpr UINT ping = WM_APP + 0x259;
    AllowMessageBetweenPrograms(ping);
    const HWND w = AllocateHWnd(
        [](HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) -> LRESULT {
            if (AMsg != ping)
                return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
            const LRESULT r = Answer();
            Log(QStringLiteral("ping %1 %2").arg(getpid()).arg(r));
            return r;
        },
        QStringLiteral("TForm1"), QStringLiteral("Vellacast"));
    if (!w)
        return 3;
    if (qEnvironmentVariable("VC_STANDIN_DONE") == QLatin1String("1")) {
        QFile f(qEnvironmentVariable("VELLACAST_DATA_FOLDER") + QStringLiteral("/startup.log"));
        if (f.open(QIODevice::Append | QIODevice::Text))
            f.write("[ 0.05] Init P audio\n[ 0.07] All done\n");
    }
    return QCoreApplication::exec();
}
