/*
 * Turns the start arguments into a headless export of every profile, and finds out whether another
 * instance already holds the lock. HandleCommandLine parses the arguments, makes one profile after
 * another current, swaps its settings in and calls ExportProfiles, which takes the local or the
 * remote path. The export calls get flags but no profile name, so the current profile and settings
 * have to be in place first. The lock's descriptor stays in gLockFd from a successful
 * CheckPreviousInstance until ReleaseInstanceLock.
 */
#include "spotwright/sw_program.h"

#include "core/datafolder.h"
#include "core/sysutils.h"
#include "platform/winapi/ipc_window.h"
#include "spotwright/sw_export.h"
#include "spotwright/sw_remote.h"
#include "spotwright/sw_settings.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vc::sw {

namespace {
int gLockFd = -1;

// Resolves the kernel's link to the program file of a process; the result is empty once the
// process is gone.
QString ExecutableOf(qint64 APid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(APid)).canonicalFilePath();
}
} // namespace

TCommandLine ParseCommandLine(const QStringList &AArguments)
{
    TCommandLine c;
    // value() gives an empty string for a missing argument, so a short list needs no check.
    const QString a1 = AArguments.value(0), a2 = AArguments.value(1), a3 = AArguments.value(2);
    if (a1.startsWith(QStringLiteral("-player="))) {
        bool ok = false;
        // The prefix has 8 characters: "-player=123" gives 123, while "-player=12x" fails as a
        // whole and gives 0.
        const uint64_t v = a1.mid(8).toULongLong(&ok, 10);
        c.Player = ok ? v : 0;
    }
    c.Hidden = a2.compare(QStringLiteral("-hidden"), Qt::CaseInsensitive) == 0;
    c.Skip = a3.compare(QStringLiteral("-skipevents"), Qt::CaseInsensitive) == 0;
    c.Remote = a3 == QStringLiteral("-remote");
    return c;
}

bool ExportProfiles(const TCommandLine &ACmd, bool AClear)
{
    if (!ACmd.Remote) {
        if (RunAdsExport(false, false, false) < 0)
            return false;
        // The export itself has already run here; only the hand-over to the player is left out.
        if (ACmd.Skip)
            return true;
        QString err;
        if (!SendEventsToPlayer(GetEventsFileName(), AClear, &err)) {
            ReportError(err);
            return false;
        }
        return true;
    }
    if (RunAdsExport(false, true, true) < 0)
        return false;
    QString err;
    if (!RunRemoteExport(err, AClear)) {
        ReportError(QStringLiteral("Remote export error: ") + err);
        return false;
    }
    return true;
}

bool HandleCommandLine(const QStringList &AArguments, int &AExitCode)
{
    const TCommandLine cmd = ParseCommandLine(AArguments);
    SetPlayerWindow(cmd.Player);
    if (!cmd.Hidden)
        return false;
    SetHeadless(true);
    bool ok = true;
    // A profile that cannot be read is skipped: exporting its defaults would empty its
    // blocks in the player.
    const auto run = [&](const QString &AName, bool AClear) {
        // Has to come before the read, because GetCurrentSettingsFileName builds the path from the
        // current profile.
        SetCurrentProfile(AName);
        auto s = std::make_unique<TSpotwrightIni>();
        const bool read = s->Read(GetCurrentSettingsFileName());
        if (!AName.isEmpty())
            s->CreateUpdateEvent = false;
        ReplaceSettings(std::move(s));
        if (!read) {
            ReportError(QStringLiteral("Unable to read the profile %1; it was not exported").arg(GetCurrentSettingsFileName()));
            ok = false;
            return;
        }
        // ExportProfiles stands left of && so that it still runs after an earlier profile has
        // failed.
        ok = ExportProfiles(cmd, AClear) && ok;
    };
    // Only this first run asks for clearing; the named profiles that follow add to it.
    run(QString(), true);
    for (const QString &name : GetProfileList())
        run(name, false);
    SetCurrentProfile(QString());
    AExitCode = ok ? 0 : 1;
    return true;
}

QString LanguageFileName() { return GetLangFileName(QStringLiteral("lang_ads.ini")); }

QString InstanceLockFileName() { return SettingsFolder() + QStringLiteral("~tmp_ad"); }

bool CheckPreviousInstance()
{
    const QByteArray path = InstanceLockFileName().toLocal8Bit();
    // O_CLOEXEC keeps the descriptor out of started programs, which would otherwise hold the lock
    // after this one ended.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Saved at once, since building the message may change errno.
        const int err = errno;
        MyMessageBox(QStringLiteral("Unable to create the temp file. (%1: %2)").arg(InstanceLockFileName(), QString::fromLocal8Bit(std::strerror(err))),
                     QStringLiteral("Spotwright"), MB_ICONERROR);
        return false;
    }
    // The kernel lets go of the lock of an instance that died, so a stale file is taken over.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The descriptor stays open on purpose: closing it would give up the lock.
        gLockFd = fd;
        return false;
    }
    ::close(fd);
    AllowMessageBetweenPrograms(kActivateMessage);
    const QString self = ExecutableOf(::getpid());
    for (HWND w : EnumWindows()) {
        if (GetClassName(w) != QStringLiteral("TAdsMainFrm"))
            continue;
        if (ExecutableOf(GetWindowProcessId(w)).compare(self, Qt::CaseInsensitive) != 0)
            continue;
        PostMessage(w, kActivateMessage, 0, 0);
        return true;
    }
    MyMessageBox(QStringLiteral("Unable to activate the previous instance. If the problem continues, please reboot your PC."),
                 QStringLiteral("Spotwright"), MB_ICONERROR);
    return true;
}

void ReleaseInstanceLock()
{
    // Makes a call without a lock, or a second call, do nothing.
    if (gLockFd >= 0) {
        ::flock(gLockFd, LOCK_UN);
        ::close(gLockFd);
        gLockFd = -1;
    }
}

} // namespace vc::sw
