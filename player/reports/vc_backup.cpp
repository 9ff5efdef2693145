#include "player/reports/vc_backup.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "core/mainthread.h"
#include "core/utils.h"
#include "core/watchdogping.h"
#include "core/writingfiles.h"
#include "player/playout/dm_player.h"
#include "player/playout/playerservices.h"
#include "player/reports/vc_jobregistry.h"
#include "player/reports/vc_mainlog.h"
#include "platform/winapi/thread.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace vc {

namespace {

const QString KeyFileName = QStringLiteral("secret.key");

std::vector<std::pair<int, std::function<void()>>> GClosingHooks;
int GLastClosingHook = 0;

QString ZipError(zip_t *AZip) { return QString::fromUtf8(zip_strerror(AZip)); }

QString ZipErrorCode(int ACode)
{
    zip_error_t e;
    zip_error_init_with_code(&e, ACode);
    const QString s = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return s;
}

QString Errno() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A name that stays inside the folder it is extracted into.
bool SafeEntryName(const QString &AName)
{
    if (AName.isEmpty() || AName.startsWith(u'/') || AName.startsWith(u'\\') || AName.contains(QChar(0)))
        return false;
    if (AName.size() >= 2 && AName[1] == u':')
        return false; // a drive letter
    for (const QString &part : AName.split(QRegularExpression(QStringLiteral("[/\\\\]"))))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

struct TStagedFile
{
    QString Name;   // relative to the data folder, "/" separated
    QString Staged; // where it waits
};

// Why a day's report or a recording in the data folder stays as it is: the archive's copy
// is older or shorter (the station's record only grows). Empty: it may be replaced.
QString KeepCurrentRecord(const TStagedFile &AFile, const QString &ATarget)
{
    if (!IsStationRecord(AFile.Name))
        return {};
    struct stat cur{}, old{};
    if (::stat(QFile::encodeName(ATarget).constData(), &cur) != 0 || ::stat(QFile::encodeName(AFile.Staged).constData(), &old) != 0)
        return {};
    if (old.st_size < cur.st_size)
        return QStringLiteral("shorter");
    // ZIP keeps times to two seconds.
    if (old.st_mtime + 2 < cur.st_mtime)
        return QStringLiteral("older");
    return {};
}

// Moves the staged files into the data folder, each whole. The key last, and only when
// everything else was restored.
void MoveIntoPlace(const QString &ADataFolder, const std::vector<TStagedFile> &AFiles, TBackupResult &AResult)
{
    const TStagedFile *key = nullptr;
    for (const TStagedFile &f : AFiles) {
        if (f.Name == KeyFileName) {
            key = &f;
            continue;
        }
        const QString target = ADataFolder + f.Name;
        const QString why = KeepCurrentRecord(f, target);
        if (!why.isEmpty()) {
            AResult.Kept << QStringLiteral("%1 (kept the current file: the archive's copy is %2)").arg(f.Name, why);
            continue;
        }
        if (!QDir().mkpath(QFileInfo(target).path()) ||
            ::rename(QFile::encodeName(f.Staged).constData(), QFile::encodeName(target).constData()) != 0) {
            AResult.Errors << QStringLiteral("%1 (%2)").arg(f.Name, Errno());
            continue;
        }
        AResult.Restored = true;
    }
    if (key) {
        if (!AResult.Errors.isEmpty())
            AResult.Errors << QStringLiteral("%1 (kept: not every setting it protects was restored)").arg(KeyFileName);
        else if (::rename(QFile::encodeName(key->Staged).constData(), QFile::encodeName(ADataFolder + KeyFileName).constData()) != 0)
            AResult.Errors << QStringLiteral("%1 (%2)").arg(KeyFileName, Errno());
        else {
            ::chmod(QFile::encodeName(ADataFolder + KeyFileName).constData(), 0600);
            AResult.Restored = true;
        }
    }
}

// The staging folder of a restore, beside the data folder's own files (one file system),
// once the archive's declared size is within the cap; null with AResult.Fatal set.
std::unique_ptr<QTemporaryDir> MakeStaging(const QString &ADataFolder, int64_t ADeclared, const TRestoreOptions &AOpt,
                                           TBackupResult &AResult)
{
    if (ADeclared > AOpt.TotalCap) {
        AResult.Fatal = QStringLiteral("the archive holds more than %1 bytes; %2").arg(AOpt.TotalCap).arg(BackupSizeRule(AOpt.EntryCap, AOpt.TotalCap));
        return nullptr;
    }
    QDir().mkpath(ADataFolder + QStringLiteral("Temp"));
    auto d = std::make_unique<QTemporaryDir>(ADataFolder + QStringLiteral("Temp/restore-XXXXXX"));
    if (!d->isValid()) {
        AResult.Fatal = QStringLiteral("unable to create a staging folder: ") + d->errorString();
        return nullptr;
    }
    return d;
}

TBackupResult RestoreFromZip(const QString &ADataFolder, const QString &AFileName, const TRestoreOptions &AOpt,
                             const TBackupProgress &AProgress)
{
    TBackupResult r;
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(AFileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        r.Fatal = QStringLiteral("unable to open %1: %2").arg(AFileName, ZipErrorCode(err));
        return r;
    }
    std::unique_ptr<zip_t, decltype(&zip_discard)> guard(za, zip_discard);
    const zip_int64_t n = zip_get_num_entries(za, 0);
    struct TEntry
    {
        zip_uint64_t Index;
        QString Name;
        time_t MTime;
    };
    std::vector<TEntry> accepted;
    int64_t declared = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            r.Fatal = QStringLiteral("unable to read entry %1: %2").arg(i).arg(ZipError(za));
            return r;
        }
        const QString name = QString::fromUtf8(st.name);
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        zip_file_get_external_attributes(za, zip_uint64_t(i), 0, &opsys, &attr);
        const mode_t mode = mode_t(attr >> 16);
        if (!SafeEntryName(name)) {
            r.Errors << QStringLiteral("%1 (refused: a name outside the data folder)").arg(name);
            continue;
        }
        if (opsys == ZIP_OPSYS_UNIX && (S_ISLNK(mode) || (mode != 0 && !S_ISREG(mode) && !S_ISDIR(mode)))) {
            r.Errors << QStringLiteral("%1 (refused: not a plain file)").arg(name);
            continue;
        }
        if (name.endsWith(u'/') || name == QLatin1String("~tmp"))
            continue; // folders are made as files need them; the lock file stays
        if (IsSuiteTemporaryName(name.section(u'/', -1))) {
            r.Kept << QStringLiteral("%1 (left out: a file that was being written)").arg(name);
            continue;
        }
        const int64_t size = (st.valid & ZIP_STAT_SIZE) ? int64_t(st.size) : 0;
        if (size > AOpt.EntryCap) {
            r.Errors << QStringLiteral("%1 (refused: larger than %2 bytes; %3)")
                            .arg(name)
                            .arg(AOpt.EntryCap)
                            .arg(BackupSizeRule(AOpt.EntryCap, AOpt.TotalCap));
            continue;
        }
        declared += size;
        accepted.push_back({zip_uint64_t(i), name, (st.valid & ZIP_STAT_MTIME) ? st.mtime : time_t(0)});
    }
    auto staging = MakeStaging(ADataFolder, declared, AOpt, r);
    if (!staging)
        return r;
    std::vector<TStagedFile> staged;
    std::vector<char> buf(1 << 16);
    int64_t total = 0;
    for (size_t k = 0; k < accepted.size(); ++k) {
        const TEntry &e = accepted[k];
        zip_file_t *zf = zip_fopen_index(za, e.Index, 0);
        if (!zf) {
            r.Fatal = QStringLiteral("%1 cannot be read: %2").arg(e.Name, ZipError(za));
            return r;
        }
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> fguard(zf, zip_fclose);
        const QString path = staging->path() + QStringLiteral("/%1").arg(k);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) {
            r.Fatal = QStringLiteral("unable to stage %1: %2").arg(e.Name, out.errorString());
            return r;
        }
        int64_t got = 0;
        for (;;) {
            const zip_int64_t m = zip_fread(zf, buf.data(), buf.size());
            if (m < 0) {
                r.Fatal = QStringLiteral("%1 cannot be read: %2").arg(e.Name, QString::fromUtf8(zip_file_strerror(zf)));
                return r;
            }
            if (m == 0)
                break;
            got += m;
            total += m;
            // Declared sizes may lie: what inflates counts.
            if (got > AOpt.EntryCap || total > AOpt.TotalCap) {
                r.Fatal = QStringLiteral("%1 inflates beyond the size limit").arg(e.Name);
                return r;
            }
            if (out.write(buf.data(), m) != m) {
                r.Fatal = QStringLiteral("unable to stage %1: %2").arg(e.Name, out.errorString());
                return r;
            }
        }
        if (!out.flush() || ::fsync(out.handle()) != 0) {
            r.Fatal = QStringLiteral("unable to stage %1: %2").arg(e.Name, out.errorString());
            return r;
        }
        out.close();
        if (e.MTime > 0) {
            // The copy's own time, for the comparison with the station's records.
            const struct timespec times[2] = {{e.MTime, 0}, {e.MTime, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
        }
        QString rel = e.Name;
        rel.replace(u'\\', u'/');
        staged.push_back({rel, path});
        if (AProgress)
            AProgress(int((k + 1) * 90 / accepted.size()));
    }
    MoveIntoPlace(ADataFolder, staged, r);
    if (AProgress)
        AProgress(100);
    return r;
}

// The blocks of "7za l -slt" after the archive's own block.
struct T7zEntry
{
    QString Path;
    int64_t Size = 0;
    QString Attributes;
    bool Folder = false;
};

bool List7z(const QString &AArchiver, const QString &AFileName, std::vector<T7zEntry> &AEntries, QString &AError)
{
    QProcess p;
    p.start(AArchiver, {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("--"), AFileName});
    if (!p.waitForStarted(30000)) {
        AError = QStringLiteral("%1 cannot be started: %2").arg(AArchiver, p.errorString());
        return false;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        AError = QStringLiteral("the archive cannot be listed (%1 exit code %2)").arg(AArchiver).arg(p.exitCode());
        return false;
    }
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    bool body = false;
    T7zEntry cur;
    bool have = false;
    for (QString l : lines) {
        l = l.trimmed();
        if (l.startsWith(QLatin1String("----------"))) {
            body = true;
            continue;
        }
        if (!body)
            continue;
        if (l.isEmpty()) {
            if (have)
                AEntries.push_back(cur);
            cur = {};
            have = false;
            continue;
        }
        const qsizetype eq = l.indexOf(QLatin1String(" = "));
        const QString key = eq < 0 ? l : l.left(eq);
        const QString val = eq < 0 ? QString() : l.mid(eq + 3);
        if (key == QLatin1String("Path")) {
            cur.Path = val;
            have = true;
        } else if (key == QLatin1String("Size")) {
            cur.Size = val.toLongLong();
        } else if (key == QLatin1String("Attributes")) {
            cur.Attributes = val;
        } else if (key == QLatin1String("Folder")) {
            cur.Folder = val == QLatin1String("+");
        }
    }
    if (have)
        AEntries.push_back(cur);
    return true;
}

TBackupResult RestoreFrom7z(const QString &ADataFolder, const QString &AFileName, const TRestoreOptions &AOpt,
                            const TBackupProgress &AProgress)
{
    TBackupResult r;
    std::vector<T7zEntry> entries;
    if (!List7z(AOpt.Archiver, AFileName, entries, r.Fatal))
        return r;
    // Every entry is checked before anything is extracted: one bad entry refuses the archive,
    // as the archiver extracts the whole tree at once.
    static const QRegularExpression link(QStringLiteral("(^|\\s|-)l[r-][w-][xsS-]"));
    int64_t total = 0;
    for (const T7zEntry &e : entries) {
        if (!SafeEntryName(e.Path))
            r.Errors << QStringLiteral("%1 (refused: a name outside the data folder)").arg(e.Path);
        else if (link.match(e.Attributes).hasMatch())
            r.Errors << QStringLiteral("%1 (refused: not a plain file)").arg(e.Path);
        else if (e.Size > AOpt.EntryCap)
            r.Errors << QStringLiteral("%1 (refused: larger than %2 bytes; %3)")
                            .arg(e.Path)
                            .arg(AOpt.EntryCap)
                            .arg(BackupSizeRule(AOpt.EntryCap, AOpt.TotalCap));
        total += e.Size;
    }
    if (!r.Errors.isEmpty()) {
        r.Fatal = QStringLiteral("the archive holds entries that cannot be restored");
        return r;
    }
    auto staging = MakeStaging(ADataFolder, total, AOpt, r);
    if (!staging)
        return r;
    QProcess p;
    p.start(AOpt.Archiver, {QStringLiteral("x"), QStringLiteral("-o") + staging->path(), QStringLiteral("-y"),
                            QStringLiteral("-r"), QStringLiteral("-aoa"), QStringLiteral("-x!~tmp"), QStringLiteral("--"),
                            AFileName});
    if (!p.waitForStarted(30000)) {
        r.Fatal = QStringLiteral("%1 cannot be started: %2").arg(AOpt.Archiver, p.errorString());
        return r;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        r.Fatal = QStringLiteral("the archive cannot be extracted (%1 exit code %2)").arg(AOpt.Archiver).arg(p.exitCode());
        return r;
    }
    if (AProgress)
        AProgress(90);
    // What the archiver made is checked again before anything moves.
    std::vector<TStagedFile> staged;
    const QString root = staging->path() + u'/';
    QDirIterator it(staging->path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    total = 0;
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = fi.filePath().mid(root.size());
        if (fi.isSymLink() || (!fi.isFile() && !fi.isDir())) {
            r.Fatal = QStringLiteral("%1 is not a plain file").arg(rel);
            return r;
        }
        if (fi.isDir())
            continue;
        if (IsSuiteTemporaryName(fi.fileName())) {
            r.Kept << QStringLiteral("%1 (left out: a file that was being written)").arg(rel);
            continue;
        }
        total += fi.size();
        if (fi.size() > AOpt.EntryCap || total > AOpt.TotalCap) {
            r.Fatal = QStringLiteral("%1 inflates beyond the size limit").arg(rel);
            return r;
        }
        staged.push_back({rel, fi.filePath()});
    }
    MoveIntoPlace(ADataFolder, staged, r);
    if (AProgress)
        AProgress(100);
    return r;
}

} // namespace

bool IncludeInBackup(const QString &ARelative)
{
    const QString name = QFileInfo(ARelative).fileName();
    const bool inRoot = !ARelative.contains(u'/');
    if (inRoot && (name == QLatin1String("~tmp") || name == QLatin1String("~tmp_ad") || name.endsWith(QLatin1String(".bak"))))
        return false;
    if (name.startsWith(QLatin1String("bugreport_")))
        return false;
    if (!inRoot) {
        // Folders of passing data ("Temp", "Log", "Logos" and the like); the templates, a
        // part of the settings, stay.
        const QString top = ARelative.section(u'/', 0, 0);
        for (const char *p : {"temp", "log", "edgedata"})
            if (ARelative.startsWith(QLatin1String(p), Qt::CaseInsensitive) &&
                top.compare(QLatin1String("templates"), Qt::CaseInsensitive) != 0)
                return false;
    }
    return name != QLatin1String("tracks.db") && name != QLatin1String("tracks.db-shm") &&
           name != QLatin1String("tracks.db-wal");
}

namespace {

// One file of the archive, read from the disk only while zip_close writes it: never more
// than a buffer of it in memory. The size is the one listed; a file that grows meanwhile
// (a day's report) gives the part it had, one that is replaced or shrinks fails and is
// listed again.
struct TFileSource
{
    QString Path;
    QString Name;
    int64_t Size = 0;
    time_t MTime = 0;
    dev_t Dev = 0;
    ino_t Ino = 0;
    int Fd = -1;
    int64_t Done = 0;
    QString Failure; // set when the source failed during zip_close
    bool Changed = false; // the failure was a file that changed: listed again
    zip_error_t Error;
};

bool StatFile(TFileSource &AFile)
{
    struct stat st{};
    if (::stat(QFile::encodeName(AFile.Path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    AFile.Size = int64_t(st.st_size);
    AFile.MTime = st.st_mtime;
    AFile.Dev = st.st_dev;
    AFile.Ino = st.st_ino;
    return true;
}

zip_int64_t FileSourceCallback(void *AUser, void *AData, zip_uint64_t ALen, zip_source_cmd_t ACmd)
{
    auto *f = static_cast<TFileSource *>(AUser);
    const auto fail = [f](const QString &AWhy, bool AChanged, int AZipError) -> zip_int64_t {
        f->Failure = AWhy;
        f->Changed = AChanged;
        zip_error_set(&f->Error, AZipError, AChanged ? 0 : errno);
        return -1;
    };
    switch (ACmd) {
    case ZIP_SOURCE_OPEN: {
        f->Done = 0;
        f->Fd = ::open(QFile::encodeName(f->Path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (f->Fd < 0)
            return fail(Errno(), false, ZIP_ER_OPEN);
        struct stat st{};
        if (::fstat(f->Fd, &st) != 0)
            return fail(Errno(), false, ZIP_ER_READ);
        if (st.st_dev != f->Dev || st.st_ino != f->Ino || int64_t(st.st_size) < f->Size)
            return fail(QStringLiteral("the file changed during the backup"), true, ZIP_ER_CHANGED);
        return 0;
    }
    case ZIP_SOURCE_READ: {
        const int64_t left = f->Size - f->Done;
        if (left <= 0)
            return 0;
        const ssize_t n = ::read(f->Fd, AData, size_t(std::min<int64_t>(left, int64_t(ALen))));
        if (n < 0)
            return fail(Errno(), false, ZIP_ER_READ);
        if (n == 0)
            return fail(QStringLiteral("the file changed during the backup"), true, ZIP_ER_CHANGED);
        f->Done += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        if (f->Fd >= 0)
            ::close(f->Fd);
        f->Fd = -1;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(AData);
        zip_stat_init(st);
        st->size = zip_uint64_t(f->Size);
        st->mtime = f->MTime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&f->Error, AData, ALen);
    case ZIP_SOURCE_FREE:
        if (f->Fd >= 0)
            ::close(f->Fd);
        f->Fd = -1;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
        zip_error_set(&f->Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Adds (or puts back) one file's entry; false with the error listed.
bool AddFileEntry(zip_t *AZip, TFileSource &AFile, zip_int64_t &AIndex)
{
    zip_error_init(&AFile.Error);
    AFile.Failure.clear();
    AFile.Changed = false;
    zip_source_t *src = zip_source_function(AZip, FileSourceCallback, &AFile);
    if (!src)
        return false;
    if (AIndex < 0) {
        AIndex = zip_file_add(AZip, AFile.Name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    } else if (zip_file_replace(AZip, zip_uint64_t(AIndex), src, 0) != 0) {
        AIndex = -1;
    }
    if (AIndex < 0) {
        zip_source_free(src);
        return false;
    }
    zip_set_file_compression(AZip, zip_uint64_t(AIndex), ZIP_CM_DEFLATE, 0);
    return true;
}

QString SizeText(int64_t ABytes)
{
    if (ABytes % (int64_t(1) << 30) == 0)
        return QStringLiteral("%1 GiB").arg(ABytes >> 30);
    if (ABytes % (int64_t(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(ABytes >> 20);
    return QStringLiteral("%1 bytes").arg(ABytes);
}

} // namespace

QString BackupSizeRule(int64_t AEntryCap, int64_t ATotalCap)
{
    return QStringLiteral("a backup holds files of up to %1 each and %2 in all").arg(SizeText(AEntryCap), SizeText(ATotalCap));
}

bool IsLeftOutAsBeingWritten(const QString &AAbsolutePath)
{
    return IsSuiteTemporaryName(QFileInfo(AAbsolutePath).fileName()) || IsFileBeingWritten(AAbsolutePath);
}

TBackupResult SettingsBackupWrite(const QString &ADataFolder, const QString &AFileName, const TBackupProgress &AProgress,
                                  const TBackupLimits &ALimits)
{
    TBackupResult r;
    if (ADataFolder.isEmpty() || !QFileInfo(ADataFolder).isDir()) {
        r.Fatal = QStringLiteral("Unable to save backup. Error: no data folder (%1)").arg(ADataFolder);
        return r;
    }
    const QFileInfo target(AFileName);
    if (target.exists() && (!target.isFile() || !target.isWritable())) {
        r.Fatal = QStringLiteral("unable to delete file");
        return r;
    }
    // The files first, sorted, so the archive lists them in a stable order. What the suite
    // is still writing (a recording, a database copy, a tag write's copy) stays out: its
    // copy would be cut, and a restore would bring the cut copy back.
    const QString targetPath = target.absoluteFilePath();
    std::vector<std::unique_ptr<TFileSource>> files;
    QDirIterator it(ADataFolder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = path.mid(ADataFolder.size());
        if (!IncludeInBackup(rel) || IsLeftOutAsBeingWritten(path) || QFileInfo(path).absoluteFilePath() == targetPath)
            continue;
        auto f = std::make_unique<TFileSource>();
        f->Path = path;
        f->Name = rel;
        if (!StatFile(*f))
            continue; // gone since it was listed
        files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(), [](const auto &A, const auto &B) { return A->Name < B->Name; });
    // The restore's limits hold for the backup too: an archive is only written when it can
    // be restored whole. A file over the limit is left out and listed; a folder over it in
    // all is refused before anything is written.
    const QString rule = BackupSizeRule(ALimits.EntryCap, ALimits.TotalCap);
    int64_t total = 0;
    std::erase_if(files, [&](const auto &F) {
        if (F->Size <= ALimits.EntryCap)
            return false;
        r.Errors << QStringLiteral("%1 (larger than %2: %3)").arg(F->Path, SizeText(ALimits.EntryCap), rule);
        return true;
    });
    for (const auto &f : files)
        total += f->Size;
    if (total > ALimits.TotalCap) {
        r.Fatal = QStringLiteral("Unable to save backup. Error: the data folder holds %1 bytes to save; %2. Nothing was written.")
                      .arg(total)
                      .arg(rule);
        return r;
    }
    // A name of its own beside the target, so two backups to one file never share it.
    QString tmp;
    {
        QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
        if (!reserve.open()) {
            r.Fatal = QStringLiteral("Unable to save backup. Error: %1 (%2)").arg(reserve.errorString(), QStringLiteral("EFCreateError"));
            return r;
        }
        reserve.setAutoRemove(false);
        tmp = reserve.fileName();
    }
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(tmp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        r.Fatal = QStringLiteral("Unable to save backup. Error: %1 (%2)").arg(ZipErrorCode(err), QStringLiteral("EZipError"));
        QFile::remove(tmp);
        return r;
    }
    std::vector<zip_int64_t> index(files.size(), -1);
    for (size_t i = 0; i < files.size(); ++i) {
        if (!AddFileEntry(za, *files[i], index[i]))
            r.Errors << QStringLiteral("%1 (%2)").arg(files[i]->Path, ZipError(za));
        if (AProgress)
            AProgress(int(i * 5 / std::max<size_t>(1, files.size())));
    }
    struct TProgressState
    {
        const TBackupProgress *P;
    } ps{&AProgress};
    zip_register_progress_callback_with_state(
        za, 0.01,
        [](zip_t *, double AFraction, void *AUser) {
            auto *s = static_cast<TProgressState *>(AUser);
            if (*s->P)
                (*s->P)(5 + int(AFraction * 95));
        },
        nullptr, &ps);
    // A file that fails while the archive is written is taken out (or, when it only
    // changed, read again) and the archive written anew: one file never costs the rest.
    std::vector<int> tries(files.size(), 0);
    for (int round = 0;; ++round) {
        if (zip_close(za) == 0)
            break;
        bool retry = false;
        for (size_t i = 0; i < files.size(); ++i) {
            TFileSource &f = *files[i];
            if (f.Failure.isEmpty() || index[i] < 0)
                continue;
            retry = true;
            if (f.Changed && ++tries[i] < 3 && StatFile(f) && f.Size <= ALimits.EntryCap && AddFileEntry(za, f, index[i]))
                continue;
            r.Errors << QStringLiteral("%1 (%2)").arg(f.Path, f.Failure);
            zip_delete(za, zip_uint64_t(index[i]));
            index[i] = -1;
        }
        if (!retry || round > int(files.size()) + 3) {
            r.Fatal = QStringLiteral("Unable to save backup. Error: %1 (%2)").arg(ZipError(za), QStringLiteral("EZipError"));
            zip_discard(za);
            QFile::remove(tmp);
            return r;
        }
    }
    // The archive holds the key of the stored secrets: only its owner may read it.
    const QByteArray tmpName = QFile::encodeName(tmp);
    if (::chmod(tmpName.constData(), 0600) != 0 ||
        ::rename(tmpName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        r.Fatal = QStringLiteral("Unable to save backup. Error: %1 (%2)").arg(Errno(), QStringLiteral("EOSError"));
        QFile::remove(tmp);
        return r;
    }
    if (AProgress)
        AProgress(100);
    return r;
}

bool IsStationRecord(const QString &ARelative)
{
    static const QRegularExpression report(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}\\.csv$"));
    static const QStringList recordings{"mp3", "ogg", "oga", "opus", "flac", "wav", "aac", "m4a", "mp2", "wma", "cue"};
    const QString name = ARelative.section(u'/', -1);
    return report.match(name).hasMatch() || recordings.contains(QFileInfo(name).suffix().toLower());
}

TBackupResult SettingsRestore(const QString &ADataFolder, const QString &AFileName, const TRestoreOptions &AOptions,
                              const TBackupProgress &AProgress)
{
    if (ADataFolder.isEmpty() || !QFileInfo(ADataFolder).isDir()) {
        TBackupResult r;
        r.Fatal = QStringLiteral("no data folder (%1)").arg(ADataFolder);
        return r;
    }
    if (QFileInfo(AFileName).suffix().compare(QLatin1String("7z"), Qt::CaseInsensitive) == 0)
        return RestoreFrom7z(ADataFolder, AFileName, AOptions, AProgress);
    return RestoreFromZip(ADataFolder, AFileName, AOptions, AProgress);
}

QString BackupErrorText(const QString &AText, bool ASilent)
{
    QString s = QStringLiteral("Backup error: ") + AText;
    if (ASilent) {
        s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        s.replace(u'\n', u' ');
        s.replace(u'\r', u' ');
    }
    return s;
}

namespace {

// One "createbackup" command's archive, written on a worker; the statistics database is
// closed from the start to the end on the main thread.
class TBackupJob
{
public:
    explicit TBackupJob(const QString &AFileName) : FFileName(AFileName) {}
    void Start(int AId)
    {
        FStats = StatsService();
        if (FStats)
            FStats->Stop();
        FThrd = std::thread([this, AId] {
            SetThreadName(QStringLiteral("SettingsBackup"));
            FResult = SettingsBackupWrite(FDataFolder, FFileName);
            GBackups.Finished(AId);
        });
    }
    void Stop() {} // a backup under way ends by itself
    void Join()
    {
        if (FThrd.joinable())
            FThrd.join();
    }
    void ThreadDone()
    {
        if (FStats)
            FStats->Start();
        if (!FResult.Fatal.isEmpty())
            WriteMainLog(BackupErrorText(FResult.Fatal, true), rtError);
        else if (!FResult.Errors.isEmpty())
            WriteMainLog(BackupErrorText(QStringLiteral("Some files can not be included in a backup. ") +
                                             FResult.Errors.join(QStringLiteral("; ")),
                                         true),
                         rtError);
    }

    static TJobRegistry<TBackupJob> GBackups;

private:
    QString FFileName;
    QString FDataFolder = UsrDir();
    IStatsService *FStats = nullptr;
    TBackupResult FResult;
    std::thread FThrd;
};

TJobRegistry<TBackupJob> TBackupJob::GBackups;

} // namespace

void StartSettingsBackup(const QString &AFileName)
{
    if (!ProgramClosing())
        TBackupJob::GBackups.Add(std::make_unique<TBackupJob>(AFileName));
}

int RunningSettingsBackups() { return TBackupJob::GBackups.Count(); }

void WaitForSettingsBackups() { TBackupJob::GBackups.StopAll(); }

int AddRestartClosingHook(std::function<void()> AHook)
{
    GClosingHooks.emplace_back(++GLastClosingHook, std::move(AHook));
    return GLastClosingHook;
}

void RemoveRestartClosingHook(int AId)
{
    std::erase_if(GClosingHooks, [AId](const auto &AHook) { return AHook.first == AId; });
}

QString StartRestartGuard(const QString &AProgramFolder, const QString &AExecutable)
{
    return StartProcessArgs(AProgramFolder + QStringLiteral("vellacast_guard"),
                            GuardRestartArguments(QCoreApplication::applicationPid(), AExecutable));
}

void RestartThroughWatchdog(const QString &AProgramFolder, const QString &AExecutable, const std::function<void(int)> &AExit)
{
    // The new guard first: when it cannot start, the player and its guard go on as they were.
    const QString err = StartRestartGuard(AProgramFolder, AExecutable);
    if (!err.isEmpty())
        throw Exception(QStringLiteral("Unable to restart: ") + err);
    TdmPlayer::KillWatchdogProcess();
    for (const auto &[id, h] : GClosingHooks)
        if (h)
            h();
    RemoveMainLog();
    if (AExit)
        AExit(0);
    else
        ::_exit(0); // no settings saved: the restored files stay as restored
}

} // namespace vc
