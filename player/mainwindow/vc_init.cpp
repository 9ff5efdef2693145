#include "player/mainwindow/vc_init.h"

#include "core/datafolder.h"
#include "core/log.h"
#include "core/settingsstartup.h"
#include "core/sounddevices.h"
#include "core/startuplog.h"
#include "core/systemini.h"
#include "core/sysutils.h"
#include "data/tags_init.h"
#include "platform/audiolib/audiolib.h"
#include "platform/winapi/ipc_window.h"
#include "player/playout/vc_fatalrestart.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// ---- start-up log ------------------------------------------------------------------------

std::unique_ptr<TLog> GStartupLog;
QElapsedTimer GStartupClock;
bool GStartupLogClosed = false;

void StartupLogLine(const QString &AText)
{
    if (GStartupLogClosed)
        return;
    try {
        if (!GStartupLog) {
            GStartupLog = std::make_unique<TLog>(UsrDir() + QStringLiteral("startup.log"), 2,
                                                 QStringConverter::Utf8);
            GStartupClock.start();
        }
        GStartupLog->Log(QString::asprintf("[%5.2f] ", double(GStartupClock.elapsed()) / 1000.0) + AText,
                         false);
    } catch (...) {
        // a start-up log that cannot be written never stops the start-up
    }
}

// ---- instance lock -----------------------------------------------------------------------

int GLockFd = -1;

[[maybe_unused]] QString LocalStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// ---- crash layer ---------------------------------------------------------------------------

// Everything the signal handler needs is made before a signal can come: it may not allocate.
char GReportPrefix[4096];
char GStyleLine[512];
std::atomic<bool> GInCrash{false};

void WriteAll(int AFd, const char *AText, size_t ALen)
{
    while (ALen > 0) {
        const ssize_t n = ::write(AFd, AText, ALen);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        AText += n;
        ALen -= size_t(n);
    }
}

void WriteText(int AFd, const char *AText)
{
    WriteAll(AFd, AText, std::strlen(AText));
}

const char *SignalName(int ASignal)
{
    switch (ASignal) {
    case SIGSEGV: return "SIGSEGV (segmentation fault)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGABRT: return "SIGABRT (abort)";
    default: return "fatal signal";
    }
}

void FatalSignalHandler(int ASignal)
{
    if (GInCrash.exchange(true))
        _exit(128 + ASignal); // a second fault while reporting: end at once
    vc::OnFatalSignal(ASignal);

    const time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
    char path[4200];
    snprintf(path, sizeof path, "%s%s.txt", GReportPrefix, stamp);
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char line[256];
    char when[64];
    strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &t);
    for (int out : {fd, int(STDERR_FILENO)}) {
        if (out < 0)
            continue;
        snprintf(line, sizeof line, "date/time          : %s\n", when);
        WriteText(out, line);
        snprintf(line, sizeof line, "exception          : %s\n", SignalName(ASignal));
        WriteText(out, line);
        WriteText(out, GStyleLine);
        WriteText(out, "\ncall stack:\n");
        void *frames[64];
        const int n = backtrace(frames, 64);
        backtrace_symbols_fd(frames, n, out);
    }
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
    _exit(128 + ASignal);
}

void CopyToBuffer(char *ABuffer, size_t ASize, const QString &AText)
{
    const QByteArray b = AText.toUtf8();
    const size_t n = std::min(ASize - 1, size_t(b.size()));
    std::memcpy(ABuffer, b.constData(), n);
    ABuffer[n] = 0;
}

} // namespace

void InstallStartupLog()
{
    SetStartupLogWriter(StartupLogLine);
}

void CloseStartupLog()
{
    GStartupLogClosed = true;
    GStartupLog.reset(); // its writer finishes the queued lines
    SetStartupLogWriter({});
}

bool CheckSingleInstance()
{
    // A lock the kernel holds for us: it ends with the process however the process ends,
    // so a killed player's file never blocks, and nobody can delete it away from a live one.
    if (GLockFd >= 0)
        return false;
    const QByteArray path = QFile::encodeName(UsrDir() + QStringLiteral("~tmp"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        MyMessageBox(QStringLiteral("Unable to create the temp file."), QStringLiteral("Vellacast"),
                     MB_OK | MB_ICONERROR);
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            AllowMessageBetweenPrograms(WM_APP + 0x6D);
            const HWND w = vc::FindRunningPlayerWindow(QCoreApplication::applicationFilePath());
            if (w != 0 && PostMessage(w, WM_APP + 0x6D, 0, 0))
                return true;
            if (!QFile::exists(GetRestartFlagFileName()))
                MyMessageBox(QStringLiteral("Unable to activate the previous instance. If the problem continues, "
                                            "please reboot your PC."),
                             QStringLiteral("Vellacast"), MB_OK | MB_ICONWARNING);
            return true;
        }
        MyMessageBox(QStringLiteral("Unable to create the temp file."), QStringLiteral("Vellacast"),
                     MB_OK | MB_ICONERROR);
    } else {
        GLockFd = fd;
    }
    QFile::remove(GetRestartFlagFileName());
    return false;
}

void ReleaseInstanceLock()
{
    if (GLockFd >= 0) {
        ::close(GLockFd);
        GLockFd = -1;
    }
}

void ApplyStartupDelay()
{
    const int n = vc::StartupDelaySeconds(QCoreApplication::arguments().mid(1));
    if (n == 0)
        return;
    WriteStartupLog(QString::asprintf("Startup Delay %d sec", n));
    QThread::sleep(static_cast<unsigned long>(n));
}

bool RunStartupChecks()
{
    QFile::remove(UsrDir() + QStringLiteral("vellacast_guard_c")); // stale copy left by an update
    if (CheckSingleInstance())
        return false;
    InitTagLibrary(1, true);
    ApplyStartupDelay();
    return true;
}

void CheckSoundCard()
{
    TSystemIni *sys = SystemIni();
    if (!sys)
        return;
    sys->PadDevices();
    TOutputDevice *d = sys->OutputDevice->Items(0);
    const bool noSound = d->Method == vc::DeviceMethodDirectSound && d->DeviceID == TSoundDevice::DecodeDeviceID;
    if (!noSound) {
        BASS_DEVICEINFO info{};
        if (!BASS_GetDeviceInfo(2, &info) || !(info.flags & BASS_DEVICE_ENABLED)) {
            const int answer = MyMessageBox(
                QStringLiteral("There is no sound card detected. Would you like to use the \"No sound\" device?"),
                QStringLiteral("No sound card"), MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
            if (answer == IDYES) {
                d->Method = vc::DeviceMethodDirectSound;
                d->DeviceID = TSoundDevice::DecodeDeviceID;
            }
        }
    }
    InitDefaultInputDevice();
}

void InitDefaultInputDevice()
{
    TSystemIni *sys = SystemIni();
    if (!sys)
        return;
    sys->PadDevices();
    TInputDevice *in = sys->Inputs->Items(0);
    if (in->Method != -2)
        return;
    in->Method = vc::DeviceMethodWasapi;
    BASS_WASAPI_DEVICEINFO info{};
    for (DWORD i = 0; BASS_WASAPI_GetDeviceInfo(i, &info); ++i) {
        const DWORD want = BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT;
        if ((info.flags & want) == want && !(info.flags & BASS_DEVICE_LOOPBACK)) {
            in->DeviceID = QString::fromUtf8(info.id);
            in->DeviceName2 = QString::fromUtf8(info.name);
            break;
        }
    }
}

namespace vc {

int StartupDelaySeconds(const QStringList &AArguments)
{
    for (const QString &a : AArguments) {
        if (!a.startsWith(QLatin1String("--delay=")))
            continue;
        bool ok = false;
        const int n = a.mid(8).toInt(&ok);
        // A negative wait would be a near-endless sleep: read as none.
        return ok && n > 0 ? n : 0;
    }
    return 0;
}

uint64_t FindRunningPlayerWindow(const QString &AExecutable)
{
    const QString own = QFileInfo(AExecutable).canonicalFilePath();
    for (const HWND w : EnumWindows()) {
        if (GetClassName(w) != QLatin1String("TForm1"))
            continue;
        const qint64 pid = GetWindowProcessId(w);
        if (pid <= 0)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (!exe.isEmpty() && exe == own)
            return w;
    }
    return 0;
}

QString CrashReportStyleLine(const QString &AStyleName)
{
    return QString::asprintf("%-19s", "style name ") + QStringLiteral(": ") + AStyleName;
}

QStringList CrashReportHead(int ASignal, const QString &AStyleName)
{
    return {QStringLiteral("date/time          : ") +
                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            QStringLiteral("exception          : ") + QString::fromLatin1(SignalName(ASignal)),
            CrashReportStyleLine(AStyleName)};
}

void SetCrashReportStyleName(const QString &AName)
{
    CopyToBuffer(GStyleLine, sizeof GStyleLine, CrashReportStyleLine(AName) + u'\n');
}

void InstallCrashLayer()
{
    CopyToBuffer(GReportPrefix, sizeof GReportPrefix, UsrDir() + QStringLiteral("bugreport_"));
    SetCrashReportStyleName(QString());
    // The unwinder is loaded now: loading it inside the handler could allocate.
    void *frames[2];
    backtrace(frames, 2);
    vc::InstallFatalRestart();

    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr); // a stack overflow still gets its report
    struct sigaction sa{};
    sa.sa_handler = FatalSignalHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaction(sig, &sa, nullptr);

#if defined(__SANITIZE_ADDRESS__)
    if (QFile::exists(UsrDir() + QStringLiteral("checkleaks"))) {
        static QByteArray leakPath;
        leakPath = QFile::encodeName(UsrDir() + QStringLiteral("leakreport_") + LocalStamp() + QStringLiteral(".txt"));
        __sanitizer_set_report_path(leakPath.constData());
    }
#endif
}

} // namespace vc
