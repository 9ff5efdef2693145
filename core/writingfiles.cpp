#include "core/writingfiles.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>

namespace vc {

namespace {

std::mutex GLock;
QStringList GFiles; // absolute paths; one entry per mark

QString Key(const QString &APath) { return QFileInfo(APath).absoluteFilePath(); }

} // namespace

void MarkFileWriting(const QString &APath)
{
    if (APath.isEmpty())
        return;
    std::lock_guard lock(GLock);
    GFiles << Key(APath);
}

void UnmarkFileWriting(const QString &APath)
{
    if (APath.isEmpty())
        return;
    std::lock_guard lock(GLock);
    GFiles.removeOne(Key(APath));
}

bool IsFileBeingWritten(const QString &APath)
{
    std::lock_guard lock(GLock);
    return GFiles.contains(Key(APath));
}

QStringList FilesBeingWritten()
{
    std::lock_guard lock(GLock);
    return GFiles;
}

bool IsSuiteTemporaryName(const QString &AName)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\.vctag-[A-Za-z0-9]{6}\\."                 // a tag write's copy
        "|\\.tmp-[0-9a-f]{8}(-journal|-wal|-shm)?$"   // a database copy and its journals
        "|\\.vc[0-9]+-[^/]*$"                          // an atomic save
        "|^\\.[^/]+\\.[^./]+\\.[A-Za-z0-9]{6}$"        // a download or an archive in the making
        "|^\\.(~sw|getfile)-[A-Za-z0-9]{6}$"
        "|\\.part$"));
    return re.match(AName).hasMatch();
}

void TWritingFileMark::Set(const QString &APath)
{
    if (!FPath.isEmpty())
        UnmarkFileWriting(FPath);
    FPath = APath;
    if (!FPath.isEmpty())
        MarkFileWriting(FPath);
}

} // namespace vc
