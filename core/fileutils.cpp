// Files, folders and paths.
#include "core/utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Walks depth first. A subfolder's files are added at the place where its name sorts among its
// neighbours, so files and folders are mixed in one name order.
void CollectFiles(const QString &AFolder, bool ARecursive, const TFileFilter &AFilter,
                  QStringList &AOut)
{
    const QDir dir(AFolder);
    QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    // Sorted here by a plain case-sensitive comparison, so the order of the result does not depend
    // on the file system.
    std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return QString::compare(a.fileName(), b.fileName()) < 0;
    });
    for (const QFileInfo &e : entries) {
        if (e.isDir()) {
            // A linked folder could lead back up the tree: not entered.
            if (ARecursive && !e.isSymLink())
                CollectFiles(e.filePath(), true, AFilter, AOut);
        } else if (e.isFile()) {
            const QString path = e.filePath();
            if (!AFilter || AFilter(path))
                AOut << path;
        }
    }
}


} // namespace

// Resolves links in the longest part of the path that exists and appends the rest as text, so a
// file not yet created can be compared too. With /data/link leading to /srv/music and no folder
// "new" in it, /data/link/new/a.mp3 gives /srv/music/new/a.mp3.
QString CanonicalForCompare(const QString &APath)
{
    if (APath.isEmpty())
        return {};
    const QString absolute =
        QDir::isAbsolutePath(APath) ? APath : QDir::currentPath() + QLatin1Char('/') + APath;
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString base;
    qsizetype k = parts.size();
    for (; k >= 0; --k) {
        const QString prefix = QLatin1Char('/') + parts.mid(0, k).join(QLatin1Char('/'));
        const QFileInfo info(prefix);
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) {
            base = canonical;
            break;
        }
        // A link without a reachable target: where the path would end up is unknown, so there is
        // no answer, and IsPathInFolder then says false.
        if (info.isSymLink())
            return {};
    }
    if (base.isEmpty())
        return {};
    for (qsizetype i = k; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part == QLatin1String("."))
            continue;
        // Goes up one level from the resolved folder, and stays at the root once there.
        if (part == QLatin1String("..")) {
            const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
            base = slash <= 0 ? QStringLiteral("/") : base.left(slash);
            continue;
        }
        if (!base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        base += part;
    }
    return base;
}

int64_t GetFileSizeSafe(const QString &APath)
{
    if (APath.isEmpty() || QFileInfo(APath).isDir())
        return 0;
    // Opened rather than just looked up, so a file that cannot be read counts as 0 bytes.
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.size();
}

QStringList GetFolderFiles(const QString &AFolder, bool ARecursive, const TFileFilter &AFilter)
{
    QStringList out;
    if (AFolder.isEmpty() || !QFileInfo(AFolder).isDir())
        return out;
    CollectFiles(AFolder, ARecursive, AFilter, out);
    return out;
}

bool IsPathInFolder(const QString &APath, const QString &AFolder)
{
    const QString path = CanonicalForCompare(APath);
    const QString folder = CanonicalForCompare(AFolder);
    if (path.isEmpty() || folder.isEmpty())
        return false;
    if (folder == QLatin1String("/") || path == folder)
        return true;
    // The added slash keeps /data/music2 out of /data/music. The root is handled above because
    // "//" would match nothing.
    return path.startsWith(folder + QLatin1Char('/'));
}

QString CanonicalizePath(const QString &APath)
{
    if (APath.isEmpty())
        return APath;
    return QDir::cleanPath(APath);
}
