/*
 * Gives the program one message box that any thread may call, plus power off, trash, folder trees,
 * special folders, version text and a memory copy of a device. A box call ends up on the main
 * thread in Present, which either asks the installed presenter or, during a stop or an unattended
 * start, logs the text and picks an answer itself. The hooks are shared globals behind one mutex
 * and run only after it is released. Early log lines wait in a queue until SetBoxLogWriter
 * supplies a writer. Folder copies go through a temporary file and a rename.
 */
#include "core/sysutils.h"
#include "core/unattended.h"

#include "core/log.h"
#include "core/suthreadutils.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// Guards the function hooks and the pending lines below. It is not recursive, so a hook is copied
// out under the lock and called after it; a hook that itself opened a box or set another hook
// would otherwise deadlock.
QMutex gPresenterLock;
vc::TMessageBoxPresenter gPresenter;

int DefaultButton(int Flags)
{
    // The low four bits hold the button set; icon, default-button and help bits lie above them.
    // MB_YESNO | MB_ICONQUESTION | MB_HELP is 0x4024, and masked it is 4, so the answer is IDYES.
    switch (Flags & 0xF) {
    case MB_OKCANCEL: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

// The answer of a box during a start no one watches: the one that changes nothing, so the
// start goes on with what was loaded (a question is not answered yes for the operator).
int UnchangingButton(int Flags)
{
    // Sets with a Cancel button cancel, yes/no answers No, and abort/retry/ignore, which has no
    // Cancel, goes on with Ignore. The rest can only be acknowledged with OK.
    switch (Flags & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDIGNORE;
    default: return IDOK;
    }
}

// These flags are atomics outside the mutex, since any thread may read them and the stop signal
// must be noted without taking a lock.
std::atomic<bool> gUnattended{false};
std::atomic<bool> gStopping{false};
std::atomic<bool> gStopSignal{false};
vc::TBoxLogWriter gBoxLog;
// Caption and text of boxes logged before a writer was set, in the order they came.
QList<QPair<QString, QString>> gPendingBoxLines;
vc::TMessageBoxPresenter gNotice;
std::function<void()> gBoxCloser;

// Testing for a writer and queueing happen under the same lock as the swap in SetBoxLogWriter, so
// a line is either queued before the swap or sees the new writer, and cannot fall between the two.
void LogBox(const QString &Text, const QString &Caption)
{
    vc::TBoxLogWriter w;
    {
        QMutexLocker lock(&gPresenterLock);
        w = gBoxLog;
        if (!w)
            gPendingBoxLines.append({Text, Caption});
    }
    if (w)
        w(Text, Caption);
}

// Decides what a box does at the moment it is due, so a box queued by a worker follows the stop
// state of when it runs, not of when it was asked. A yes/no question gives IDYES during a stop,
// IDNO in an unattended start, and otherwise what the presenter returns.
int Present(const QString &Text, const QString &Caption, int Flags)
{
    vc::TMessageBoxPresenter p, notice;
    {
        QMutexLocker lock(&gPresenterLock);
        p = gPresenter;
        notice = gNotice;
    }
    // Read once, because a stop signal may arrive in between and the later tests must agree with
    // each other.
    const bool stopping = vc::IsStopping();
    if (stopping || gUnattended) {
        vc::LogMessage(Text, Caption);
        if (stopping)
            return DefaultButton(Flags); // a stop goes on as the box's default would
        // The notice only informs: its return value is ignored and the answer comes from
        // UnchangingButton.
        if (notice)
            notice(Text, Caption, Flags);
        return UnchangingButton(Flags);
    }
    return p ? p(Text, Caption, Flags) : vc::LogMessageBox(Text, Caption, Flags);
}

} // namespace

// The result -1 matches no ID constant and means "not answered", so a caller that may run on a
// worker must handle it as well as the buttons.
int MyMessageBox(const QString &Text, const QString &Caption, int Flags)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Before the application object exists, or after it is gone, there is no main thread to queue
    // to, so the text goes straight to standard error.
    if (!app) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(Caption), qPrintable(Text));
        return -1;
    }
    // Only the main thread gets a real answer. For others the lambda holds its own copies of the
    // strings, as the caller's may be gone when it runs, and the answer of that later box is
    // dropped.
    if (QThread::currentThread() == app->thread())
        return Present(Text, Caption, Flags);
    // A worker cannot wait for the operator: the box shows later on the main thread.
    QMetaObject::invokeMethod(app, [Text, Caption, Flags] { Present(Text, Caption, Flags); },
                              Qt::QueuedConnection);
    return -1;
}

int MyMessageBoxWithHelp(const QString &Text, const QString &Caption, int Flags, const std::function<void()> &AHelp,
                         const std::function<bool()> &AGiveUp)
{
    int answer = IDHELP;
    // AGiveUp is asked only after Help was pressed, and before AHelp, so no help opens for a
    // window that is going. A worker's -1 and the automatic answers are not IDHELP, so they end
    // the loop at once.
    while ((answer = MyMessageBox(Text, Caption, Flags | MB_HELP)) == IDHELP && !(AGiveUp && AGiveUp()))
        if (AHelp)
            AHelp();
    return answer;
}

void ShowErrorMessage(const QString &Text)
{
    MyMessageBox(Text, QStringLiteral("Error"), MB_ICONERROR);
}

namespace vc {

int LogMessageBox(const QString &Text, const QString &Caption, int Flags)
{
    // No windows here: the text still reaches the operator through the program's log.
    const QString line = FormatLogLine(Caption + QStringLiteral(": ") + Text, QDateTime::currentDateTime());
    std::fprintf(stderr, "%s\n", qPrintable(line));
    return DefaultButton(Flags);
}

// An empty hook and one holding a plain pointer to LogMessageBox both count as no presenter. A
// lambda that merely calls LogMessageBox counts as one, since target() finds only the stored
// pointer type.
bool HasMessageBoxPresenter()
{
    QMutexLocker lock(&gPresenterLock);
    using TFn = int (*)(const QString &, const QString &, int);
    const TFn *fn = gPresenter.target<TFn>();
    return gPresenter && !(fn && *fn == &LogMessageBox);
}

// Writes the text twice, to the box log (or its queue) and to standard error, and never waits for
// anyone.
void LogMessage(const QString &AText, const QString &ACaption)
{
    LogBox(AText, ACaption);
    LogMessageBox(AText, ACaption, MB_OK);
}

void SetUnattendedStart(bool AOn) { gUnattended = AOn; }
bool IsUnattendedStart() { return gUnattended; }

// The flag is raised before the closer runs, so a box that comes up while the open ones are
// closing is answered by Present and not shown.
void BeginStopping()
{
    gStopping = true;
    std::function<void()> closer;
    {
        QMutexLocker lock(&gPresenterLock);
        closer = gBoxCloser;
    }
    if (closer)
        closer();
}

// Either source counts: an orderly BeginStopping or a signal that has only been noted.
bool IsStopping() { return gStopping || gStopSignal; }

// Does nothing but one atomic store, without lock or allocation, so that a signal handler can call
// it. It does not close open boxes; that is left to BeginStopping. Relaxed order is enough because
// no other data is published with the flag.
void NoteStopSignal() noexcept { gStopSignal.store(true, std::memory_order_relaxed); }

void SetBoxLogWriter(TBoxLogWriter AWriter)
{
    QList<QPair<QString, QString>> pending;
    {
        QMutexLocker lock(&gPresenterLock);
        gBoxLog = AWriter;
        // The queue is handed over only to a real writer. Setting an empty one leaves the lines in
        // place, and later ones queue up again.
        if (AWriter)
            pending.swap(gPendingBoxLines);
    }
    // Runs outside the lock, so the writer may itself use the functions here. With an empty writer
    // the list is empty too and nothing is called.
    for (const auto &l : pending)
        AWriter(l.first, l.second);
}

bool HasBoxLogWriter()
{
    QMutexLocker lock(&gPresenterLock);
    return bool(gBoxLog);
}

bool HasNoticePresenter()
{
    QMutexLocker lock(&gPresenterLock);
    return bool(gNotice);
}

bool HasOpenBoxCloser()
{
    QMutexLocker lock(&gPresenterLock);
    return bool(gBoxCloser);
}

void SetNoticePresenter(TMessageBoxPresenter APresenter)
{
    QMutexLocker lock(&gPresenterLock);
    gNotice = std::move(APresenter);
}

void SetOpenBoxCloser(std::function<void()> ACloser)
{
    QMutexLocker lock(&gPresenterLock);
    gBoxCloser = std::move(ACloser);
}

TMessageBoxPresenter SetMessageBoxPresenter(TMessageBoxPresenter APresenter)
{
    QMutexLocker lock(&gPresenterLock);
    TMessageBoxPresenter old = std::move(gPresenter);
    gPresenter = std::move(APresenter);
    return old;
}

bool RequestLogindPowerAction(const QDBusConnection &ABus, bool AReboot, QString *AError)
{
    if (!ABus.isConnected()) {
        if (AError)
            *AError = QStringLiteral("The system message bus is not available");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"),
        AReboot ? QStringLiteral("Reboot") : QStringLiteral("PowerOff"));
    call << false; // not interactive: no password prompt
    QDBusConnection bus(ABus);
    // Blocks the calling thread until logind answers, for at most 25000 ms; a timeout also comes
    // back as an error message.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 25000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (AError)
            *AError = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return false;
    }
    return true;
}

} // namespace vc

// ---- power ---------------------------------------------------------------------------

void EnablePrivilege(const QString &AName)
{
    Q_UNUSED(AName);
}

bool PowerOffComputer()
{
    EnablePrivilege(QStringLiteral("SeShutdownPrivilege"));
    QString err;
    const bool ok = vc::RequestLogindPowerAction(QDBusConnection::systemBus(), false, &err);
    if (!ok)
        std::fprintf(stderr, "Power off refused: %s\n", qPrintable(err));
    return ok;
}

bool RebootComputer()
{
    EnablePrivilege(QStringLiteral("SeShutdownPrivilege"));
    QString err;
    const bool ok = vc::RequestLogindPowerAction(QDBusConnection::systemBus(), true, &err);
    if (!ok)
        std::fprintf(stderr, "Reboot refused: %s\n", qPrintable(err));
    return ok;
}

// ---- files and folders -----------------------------------------------------------------

int DeleteFileToRecycleBin(const QString &FileName)
{
    // The work runs on a thread object, but the call waits for it before reading Result, so to the
    // caller this is a plain blocking call.
    std::unique_ptr<TDeleteFileToRecycleBinThrd> t(new TDeleteFileToRecycleBinThrd(FileName));
    t->Start();
    t->WaitFor();
    return t->Result();
}

QDateTime GetFileModifiedTime(const QString &FileName)
{
    if (FileName.isEmpty())
        return {};
    const QFileInfo fi(FileName);
    if (!fi.exists())
        return {};
    return fi.lastModified();
}

namespace {

QString WithSlash(const QString &P)
{
    return P.endsWith(QLatin1Char('/')) ? P : P + QLatin1Char('/');
}

QFileInfoList SortedEntries(const QString &Dir)
{
    // Hidden and System are needed for a complete listing: without System, Qt leaves out dangling
    // links, pipes and sockets, and a folder holding one could not be emptied.
    return QDir(Dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

bool DeleteTree(const QString &Dir)
{
    bool ok = true;
    for (const QFileInfo &fi : SortedEntries(Dir)) {
        // A link to a folder also reports isDir, so it must take the other branch, where only the
        // link is removed and the folder behind it stays.
        if (fi.isDir() && !fi.isSymLink()) {
            // A sub-folder that could not be emptied is not passed to rmdir. The failure is
            // remembered and the loop goes on with the remaining entries.
            if (!DeleteTree(fi.filePath()) || !QDir().rmdir(fi.filePath()))
                ok = false;
        } else if (!QFile::remove(fi.filePath())) {
            ok = false;
        }
    }
    return ok;
}

// Copies one file over Dest through a temporary file beside it, so a failed copy never
// leaves a half-written destination. Returns 0 or an error code.
int CopyOneFile(const QString &Source, const QString &Dest)
{
    const QFileInfo src(Source);
    const QString tmp = Dest + QStringLiteral(".vc-copy-") + QString::number(::getpid());
    // QFile::copy refuses an existing destination, so a leftover of the same name has to go first.
    QFile::remove(tmp);
    errno = 0;
    if (!QFile::copy(Source, tmp)) {
        // Saved before the clean-up, which may change errno. EIO stands in when the copy failed
        // without setting it, because 0 would read as success.
        const int e = errno != 0 ? errno : EIO;
        QFile::remove(tmp);
        return e;
    }
    {
        QFile t(tmp);
        if (t.open(QIODevice::ReadWrite))
            t.setFileTime(src.lastModified(), QFileDevice::FileModificationTime);
    }
    // The copy takes over the source's permissions; owner write is added so that a copy of a
    // read-only file can be changed.
    QFile::setPermissions(tmp, QFile::permissions(tmp) | QFileDevice::WriteOwner);
    // The temporary file lies in the same folder as Dest, so the rename replaces an existing file
    // in one step.
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(Dest).constData()) != 0) {
        const int e = errno;
        QFile::remove(tmp);
        return e;
    }
    return 0;
}

bool CopyTree(const QString &ASource, const QString &ADest, bool AOverwrite, bool ARaiseOnError,
              QSet<QString> &Visited)
{
    const QString source = WithSlash(ASource);
    const QString dest = WithSlash(ADest);
    if (!QFileInfo(source).isDir())
        return true; // nothing to copy
    const QString canon = QFileInfo(source).canonicalFilePath();
    if (Visited.contains(canon))
        return true; // a link back into a folder being copied
    Visited.insert(canon);

    // With ARaiseOnError this never returns, and the exception leaves every level of the
    // recursion. Otherwise it gives false and the callers carry on with the other entries.
    auto fail = [&](int Code, const QString &From, const QString &To) {
        if (ARaiseOnError)
            throw EDirCopyException(QStringLiteral("Code %1. Cannot copy \"%2\" to \"%3\"")
                                        .arg(Code)
                                        .arg(From, To));
        return false;
    };

    if (!QFileInfo(dest).isDir()) {
        errno = 0;
        if (!QDir().mkpath(dest))
            return fail(errno != 0 ? errno : EIO, source, dest);
    }
    bool result = true;
    for (const QFileInfo &fi : SortedEntries(source)) {
        const QString target = dest + fi.fileName();
        if (fi.isDir()) {
            if (!CopyTree(fi.filePath(), target, AOverwrite, ARaiseOnError, Visited))
                result = false;
            continue;
        }
        // Links are followed: a link to a file arrives as a copy of its content, while a dangling
        // link is neither folder nor file and is skipped without counting as a failure.
        if (!fi.isFile())
            continue; // pipes, sockets and devices are not copied (a pipe would block)
        if (!AOverwrite && QFileInfo(target).exists())
            continue; // kept as it is
        const int code = CopyOneFile(fi.filePath(), target);
        if (code != 0) {
            result = false;
            fail(code, fi.filePath(), target);
        }
    }
    return result;
}

} // namespace

bool DeleteFolderTree(const QString &ADir, bool KeepFolder)
{
    const QFileInfo fi(ADir);
    // exists() looks through a link and is false for a dangling one, hence the second test. A
    // folder that is already missing counts as deleted.
    if (!fi.exists() && !fi.isSymLink())
        return true;
    // A plain file or a link to a folder is refused and left untouched.
    if (!fi.isDir() || fi.isSymLink())
        return false;
    const bool emptied = DeleteTree(ADir);
    if (KeepFolder)
        return emptied;
    // rmdir removes only an empty folder, so the answer is taken from whether the folder is still
    // there.
    QDir().rmdir(ADir);
    return !QFileInfo::exists(ADir);
}

bool CopyFolderTree(const QString &ASource, const QString &ADest, bool AOverwrite, bool ARaiseOnError)
{
    QSet<QString> visited;
    return CopyTree(ASource, ADest, AOverwrite, ARaiseOnError, visited);
}

QString GetSpecialFolder(int ACSIDL)
{
    QString p;
    switch (ACSIDL) {
    case CSIDL_DESKTOP: p = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); break;
    case CSIDL_PERSONAL: p = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); break;
    case CSIDL_MYMUSIC: p = QStandardPaths::writableLocation(QStandardPaths::MusicLocation); break;
    case CSIDL_MYVIDEO: p = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation); break;
    case CSIDL_MYPICTURES: p = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); break;
    case CSIDL_FONTS: p = QStandardPaths::writableLocation(QStandardPaths::FontsLocation); break;
    case CSIDL_PROFILE: p = QDir::homePath(); break;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: {
        // $XDG_DATA_HOME, read on every call so a test or a service unit can set it.
        const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
        // An unset, empty or relative value falls back to the folder under the home directory.
        p = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.local/share");
        break;
    }
    case CSIDL_COMMON_APPDATA: p = QStringLiteral("/var/lib"); break;
    default: break; // no such folder here (program files, system folders)
    }
    // Must come before the slash is added, or an unknown folder would turn into "/", the root.
    if (p.isEmpty())
        return {};
    // cleanPath drops trailing slashes and WithSlash puts one back: "/srv/data//" becomes
    // "/srv/data/".
    return WithSlash(QDir::cleanPath(p));
}

QString BuildVersion()
{
    return QStringLiteral(VC_VERSION);
}

QString GetExeVersion(const QString &FileName)
{
    Q_UNUSED(FileName);
    static QMutex lock;
    static QString cached;
    QMutexLocker locker(&lock);
    if (!cached.isEmpty())
        return cached;
    // ELF files carry no version resource: the program states its version at start-up.
    const QString v = QCoreApplication::applicationVersion();
    static const QRegularExpression re(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto m = re.match(v);
    // Nothing is cached here, so a call made before the application version is set does not spoil
    // later ones.
    if (!m.hasMatch())
        return {};
    QStringList parts;
    for (int i = 1; i <= 4; ++i)
        parts << QString::number(m.captured(i).isEmpty() ? 0 : m.captured(i).toUInt());
    cached = parts.join(QLatin1Char('.'));
    return cached;
}

std::unique_ptr<QBuffer> CopyToMemoryStream(QIODevice *Source)
{
    if (!Source)
        return nullptr;
    auto out = std::make_unique<QBuffer>();
    out->open(QIODevice::ReadWrite);
    // A seekable source is rewound and its position is not restored afterwards. A sequential one
    // cannot seek and is copied from where it stands.
    if (!Source->isSequential())
        Source->seek(0);
    // Reading in blocks of 1 MiB needs no size in advance, which a sequential device cannot give.
    constexpr qint64 Block = 1048576;
    QByteArray buf;
    for (;;) {
        buf = Source->read(Block);
        if (buf.isEmpty())
            break;
        out->write(buf);
    }
    return out;
}
