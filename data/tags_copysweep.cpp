#include "data/tags_copysweep.h"

#include "platform/taglib/tl_tags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The list held under an exclusive lock for the time of AWork (the folders in, the
// folders to keep out); false when it cannot be opened.
template <class F> bool WithList(F &&AWork)
{
    const QString file = TagCopyFolderList();
    QDir().mkpath(QFileInfo(file).absolutePath());
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        return false;
    }
    QFile f;
    QStringList folders;
    if (f.open(fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle))
        folders = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QStringList keep = folders;
    if (AWork(folders, keep) && keep != folders && f.isOpen()) {
        const QByteArray out = keep.isEmpty() ? QByteArray() : (keep.join(u'\n') + u'\n').toUtf8();
        if (f.seek(0) && f.write(out) == out.size())
            f.resize(out.size());
    }
    f.close();
    ::close(fd); // lets the lock go
    return true;
}

// The list stays short: a station writes tags in a few folders between starts.
constexpr int MaxFolders = 2000;

} // namespace

QString TagCopyFolderList()
{
    // The user's, not the data folder's: the helper runs without the settings that name it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/vellacast/tagcopy_folders.txt");
}

void NoteTagCopyFolder(const QString &AFileName)
{
    const QFileInfo fi(AFileName);
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (folder.isEmpty() || folder.contains(u'\n'))
        return;
    WithList([&](const QStringList &AIn, QStringList &AKeep) {
        if (AIn.contains(folder))
            return false;
        AKeep << folder;
        while (AKeep.size() > MaxFolders)
            AKeep.removeFirst();
        return true;
    });
}

int RemoveStaleTagCopiesAtStart()
{
    int removed = 0;
    WithList([&](const QStringList &AIn, QStringList &AKeep) {
        AKeep.clear();
        for (const QString &folder : AIn) {
            // A copy made in the last seconds may not be locked yet: it waits for the next sweep.
            removed += vc::taglib::RemoveStaleTagCopies(folder, 2);
            if (!QDir(folder).entryList({QStringLiteral(".vctag-*")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty())
                AKeep << folder;
        }
        return true;
    });
    return removed;
}
