/*
 * Moves and copies files without replacing an existing target, and removes side files whose track
 * is gone, along with small helpers for mix points, tags and menu items. A move first tries a hard
 * link and falls back to the same exclusive copy that a plain copy uses, dropping the source only
 * once the copy has succeeded. File operations return 0 or an errno value. The cleanup walks a
 * folder tree recursively and asks its callback before each entry whether to stop.
 */
#include "trackvault/tv_utils.h"

#include "core/sysutils.h"
#include "data/tags_ape.h"
#include "data/tags_manager.h"
#include "platform/winapi/shell.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::tv {

namespace {

// Copies into a new file (never over one), flushed to disk; the partial file goes on failure.
int CopyNew(const QString &ASource, const QString &ATarget)
{
    const int in = ::open(QFile::encodeName(ASource).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st{};
    if (::fstat(in, &st) != 0) {
        // Saved first, since close may overwrite errno.
        const int e = errno;
        ::close(in);
        return e;
    }
    const QByteArray target = QFile::encodeName(ATarget);
    // O_EXCL makes an existing target fail with EEXIST, so the unlink at the end can only hit a
    // file created here. The source's permission bits are passed on, less the umask.
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    int err = 0;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        if (n == 0)
            break;
        // A write may take only part of the buffer: of 65536 bytes read, if 40000 go out, the next
        // pass writes 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                err = errno;
                break;
            }
            done += w;
        }
        if (err)
            break;
    }
    if (!err && ::fsync(out) != 0)
        err = errno;
    // Closing can still report a failed write, but an earlier error is kept as the cause.
    if (::close(out) != 0 && !err)
        err = errno;
    ::close(in);
    if (err)
        ::unlink(target.constData());
    return err;
}

// Side files name their track in lower case; the track keeps the case it has on disk.
bool TrackExists(const QString &AFolder, const QString &AName)
{
    if (QFileInfo::exists(AFolder + AName))
        return true;
    // The folder is listed only when the exact name is not found.
    const QStringList names = QDir(AFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &n : names)
        if (n.compare(AName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

int ShellFileOperation(const QString &ASource, const QString &ATarget, uint64_t, int AOperation)
{
    if (AOperation != foMove && AOperation != foCopy)
        return EINVAL;
    const QByteArray src = QFile::encodeName(ASource), dst = QFile::encodeName(ATarget);
    struct stat st{};
    if (::lstat(src.constData(), &st) != 0)
        return errno;
    if (AOperation == foCopy)
        return CopyNew(ASource, ATarget);
    // A hard link then an unlink renames without ever replacing what is at the target.
    if (::link(src.constData(), dst.constData()) == 0) {
        ::unlink(src.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // These errors mean a link can't be made here, for example across file systems, while a copy
    // still may work. Other errors end the move.
    if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP)
        return errno;
    if (const int e = CopyNew(ASource, ATarget))
        return e;
    if (::unlink(src.constData()) != 0) {
        const int e = errno;
        ::unlink(dst.constData()); // the source stays: one copy, not two
        return e;
    }
    return 0;
}

bool OpenFolderAndSelectFile(const QString &APath)
{
    if (!QFileInfo::exists(APath))
        return false;
    vc::ShowItemInFileManager(APath);
    return true;
}

// The minimum grows by what lies after the cue-out. With minimum 5000, length 200000 and cue-out
// 190000 the floor is 15000: a detected 12000 becomes 15000, and 18000 stays.
int32_t ClampMixPoint(int32_t AMinimum, int32_t ADetected, int32_t ALength, int32_t ACueOut)
{
    int32_t m = AMinimum;
    if (ACueOut > 0 && ALength > 0 && ACueOut < ALength)
        m += ALength - ACueOut;
    return ADetected >= m ? ADetected : m;
}

int SaveTrackInfoById(int64_t ATrackId, const TPlaylistEntry &AEntry, uint8_t AFlags)
{
    return TagManager().SaveTrackInfo(AEntry.Filename, ATrackId, AEntry, AFlags);
}

void CleanupMetadataFiles(const QString &AFolder, const TCleanupMetadataCallback &ACallback)
{
    bool stop = false;
    ACallback(AFolder, stop);
    if (stop)
        return;
    QString folder = AFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : entries) {
        ACallback(folder, stop);
        if (stop)
            return;
        // Links are not followed, so a link back to a parent folder can't make the recursion
        // endless.
        if (fi.isSymLink())
            continue;
        if (fi.isDir()) {
            CleanupMetadataFiles(fi.filePath(), ACallback);
            continue;
        }
        if (!fi.fileName().endsWith(QLatin1String(".vcdata"), Qt::CaseSensitive))
            continue;
        TApeTag tag;
        // A side file with an unreadable tag or no BASEFN is kept, as its track can't be
        // determined.
        if (!ReadApeTag(fi.filePath(), tag))
            continue;
        const QString base = tag.Text("BASEFN").trimmed();
        if (base.isEmpty())
            continue;
        // The track may lie beside the side file or one folder up: for /m/sub/ both /m/sub/ and
        // /m/ are searched.
        if (!TrackExists(folder, base) && !TrackExists(folder + QStringLiteral("../"), base))
            DeleteFileToRecycleBin(fi.filePath());
    }
}

void CopyMenuItem(QAction *ATarget, QAction *ASource)
{
    // Text, enabled state and data are copied once, so later changes to the source don't show;
    // triggering the target triggers the source.
    ATarget->setText(ASource->text());
    ATarget->setEnabled(ASource->isEnabled());
    ATarget->setData(ASource->data());
    QObject::connect(ATarget, &QAction::triggered, ASource, &QAction::trigger);
}

} // namespace vc::tv
