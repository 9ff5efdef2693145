/*
 * Takes the player from process start to the point where windows can be created. The one-instance
 * check locks a file in the data folder and keeps its descriptor open; a process that finds the
 * lock taken posts a message to the running player's window and reports that it must end. After
 * the lock come the tag library and the optional delay, and the sound device checks then work on
 * the shared system settings. Start-up log lines arrive through a writer function that is
 * installed and removed here.
 */
#include "player/mainwindow/vc_init.h"

#include "core/crashreport.h"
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
// Started once the log exists, so the stamps count from the first line and not from process start.
QElapsedTimer GStartupClock;
// Stays true once set: without it a late line would find GStartupLog empty and open the log a
// second time.
bool GStartupLogClosed = false;

void StartupLogLine(const QString &AText)
{
    if (GStartupLogClosed)
        return;
    try {
        if (!GStartupLog) {
            // Opened by the first line. If the constructor throws, the pointer stays empty and the
            // next line tries again.
            GStartupLog = std::make_unique<TLog>(UsrDir() + QStringLiteral("startup.log"), 2,
                                                 QStringConverter::Utf8);
            GStartupClock.start();
        }
        // Only the time goes through the format; AText is appended afterwards, so a percent sign
        // in it is harmless. 1234 ms gives "[ 1.23] ".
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

} // namespace

void InstallStartupLog()
{
    SetStartupLogWriter(StartupLogLine);
}

void CloseStartupLog()
{
    // Set before the log is destroyed, so a line that still reaches the writer is dropped instead
    // of reopening the log.
    GStartupLogClosed = true;
    GStartupLog.reset(); // its writer finishes the queued lines
    SetStartupLogWriter({});
}

// Returns true only when the lock is held elsewhere. If the file cannot be opened, or locking
// fails for another reason, the user gets a message and the start goes on without a lock.
bool CheckSingleInstance()
{
    // A lock the kernel holds for us: it ends with the process however the process ends,
    // so a killed player's file never blocks, and nobody can delete it away from a live one.
    if (GLockFd >= 0)
        return false;
    // A second call must return before this point: flock belongs to the open file, so opening
    // "~tmp" again would collide with this process's own lock and look like another player.
    const QByteArray path = QFile::encodeName(UsrDir() + QStringLiteral("~tmp"));
    // O_CLOEXEC keeps the descriptor out of programs the player starts; an inherited copy would
    // hold the lock after the player has ended.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        MyMessageBox(QStringLiteral("Unable to create the temp file."), QStringLiteral("Vellacast"),
                     MB_OK | MB_ICONERROR);
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may change errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            AllowMessageBetweenPrograms(WM_APP + 0x6D);
            const HWND w = vc::FindRunningPlayerWindow(QCoreApplication::applicationFilePath());
            if (w != 0 && PostMessage(w, WM_APP + 0x6D, 0, 0))
                return true;
            // While the restart flag file exists, failing to reach the other window is not
            // reported; this process just ends.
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
    // Reached only by a process that goes on starting, so the flag lasts through any attempts that
    // ended above.
    QFile::remove(GetRestartFlagFileName());
    return false;
}

void ReleaseInstanceLock()
{
    // Closing the descriptor ends the lock. The reset to -1 makes a second call do nothing and
    // lets CheckSingleInstance lock again.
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
    // The lock is taken before the delay, so a second start during the wait already finds the
    // folder in use.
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
        // A missing device and a disabled one are treated alike. Answering No leaves the settings
        // as they are.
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
    // Any other Method is an existing choice and is kept. Since the next line replaces -2, a
    // repeated call changes nothing.
    if (in->Method != -2)
        return;
    in->Method = vc::DeviceMethodWasapi;
    BASS_WASAPI_DEVICEINFO info{};
    // The loop ends at the first index the library does not know. Without a match the method stays
    // WASAPI and the device fields keep their values.
    for (DWORD i = 0; BASS_WASAPI_GetDeviceInfo(i, &info); ++i) {
        const DWORD want = BASS_DEVICE_INPUT | BASS_DEVICE_ENABLED | BASS_DEVICE_DEFAULT;
        // All three wanted flags must be set together. Loopback devices also count as inputs but
        // record what an output plays, so they are passed over.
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
        // Skips the eight characters of "--delay=". The first such argument decides: "--delay=x
        // --delay=5" gives 0, as does a number too large for int.
        const int n = a.mid(8).toInt(&ok);
        // A negative wait would be a near-endless sleep: read as none.
        return ok && n > 0 ? n : 0;
    }
    return 0;
}

uint64_t FindRunningPlayerWindow(const QString &AExecutable)
{
    // Links are resolved because the /proc entry below names the real file.
    const QString own = QFileInfo(AExecutable).canonicalFilePath();
    for (const HWND w : EnumWindows()) {
        if (GetClassName(w) != QLatin1String("TForm1"))
            continue;
        const qint64 pid = GetWindowProcessId(w);
        if (pid <= 0)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        // The link of a process that cannot be read comes back empty; the test keeps it from
        // matching an empty own path.
        if (!exe.isEmpty() && exe == own)
            return w;
    }
    return 0;
}

void InstallCrashLayer()
{
    vc::InstallFatalRestart();
    InstallCrashReport(UsrDir() + QStringLiteral("bugreport_"), vc::OnFatalSignal);
    // The start loads before any event loop runs: the main window's creation resumes the check.
    PauseFreezeCheck();

#if defined(__SANITIZE_ADDRESS__)
    if (QFile::exists(UsrDir() + QStringLiteral("checkleaks"))) {
        static QByteArray leakPath;
        // The stamp is the time of this call, not the time the leaks are reported.
        leakPath = QFile::encodeName(UsrDir() + QStringLiteral("leakreport_") + LocalStamp() + QStringLiteral(".txt"));
        __sanitizer_set_report_path(leakPath.constData());
    }
#endif
}

} // namespace vc
