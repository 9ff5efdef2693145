/*
 * Loads and saves an object's settings through an intermediate tree, as text or binary, and
 * supplies the collection and font types such settings use. Saving turns the object into a tree,
 * then into bytes, and swaps these in with a rename, so a failed write leaves the old file in
 * place. Loading goes the other way and falls back to the ".bak" copy when the main file cannot be
 * used. The two share a list of kept files stored on the object itself: a load that could not
 * bring the file back into order adds its path, and SaveSettingsFile refuses to overwrite it.
 */
#include "core/settingsstore.h"
#include "core/settingsstore_tree.h"

#include "core/secrets.h"
#include "core/sysutils.h"
#include "core/threadassert.h"

#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ======================================================================================
// Files
// ======================================================================================

namespace {

using namespace vc::store;

QString SysError(int e)
{
    return QString::fromLocal8Bit(std::strerror(e));
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile f(path);
    // Cleared first, so that a failure that sets no errno is told with Qt's own text and not with
    // a leftover system error.
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        const int e = errno;
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(QFileInfo(path).absoluteFilePath(), e ? SysError(e) : f.errorString()));
    }
    // Checked before reading, so an oversized file is never pulled into memory.
    if (f.size() > kMaxFileSize)
        throw EReadError(QStringLiteral("The file \"%1\" is too large").arg(path));
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EReadError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()));
    return data;
}

// Writes the whole content to a new file beside the target, flushes it to disk and
// renames it over the target. Every write is checked in full: a short write (disk full,
// a size limit) fails the save instead of leaving a short file. 0 or an errno value.
int WriteAtomically(const QString &path, const QByteArray &data)
{
    QString target = path;
    const QFileInfo fi(path);
    if (fi.isSymLink() && !fi.symLinkTarget().isEmpty())
        target = fi.symLinkTarget(); // keep the link, replace what it points to
    const QByteArray tgt = QFile::encodeName(target);
    struct stat st;
    const bool had = ::stat(tgt.constData(), &st) == 0;
    if (had && S_ISDIR(st.st_mode))
        return EISDIR;
    // The new file lies in the target's own folder because a rename is atomic only within one file
    // system. The process id and the dash in the name are what RemoveStaleSaveFiles parses later.
    const QByteArray tmp = tgt + ".vc" + QByteArray::number(::getpid()) + '-' +
                           QByteArray::number(QRandomGenerator::global()->generate(), 36);
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, had ? (st.st_mode & 07777) : 0666);
    if (fd < 0)
        return errno;
    int err = 0;
    // The mode given to open() is cut by the umask, so the old file's permissions are set again in
    // full. A file that did not exist keeps 0666 less the umask.
    if (had)
        ::fchmod(fd, st.st_mode & 07777);
    const char *p = data.constData();
    qsizetype left = data.size();
    // write() may take less than it was given: of 10000 bytes it may accept 4096, and the next
    // round offers the remaining 5904 from the advanced pointer. An interrupted call is retried,
    // and a result of 0 becomes EIO so the loop cannot spin forever.
    while (left > 0 && !err) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno != EINTR)
                err = errno;
        } else if (n == 0) {
            err = EIO;
        } else {
            p += n;
            left -= n;
        }
    }
    // The data must be on disk before the rename; otherwise a power loss could leave the final
    // name pointing at content that was never written.
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err && ::rename(tmp.constData(), tgt.constData()) != 0)
        err = errno;
    // On this path the rename did not happen, so the target is unchanged and only the new file has
    // to go.
    if (err) {
        ::unlink(tmp.constData());
        return err;
    }
    // The rename itself reaches the disk with the folder.
    const int dfd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The results are ignored here: the target is already replaced, so a folder that cannot be
    // flushed does not turn the save into a failure.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

void WriteFileAtOnce(const QString &path, const QByteArray &data)
{
    const int e = WriteAtomically(path, data);
    if (e)
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(QFileInfo(path).absoluteFilePath(), SysError(e)));
}

// Copies a file whole and at once; false with the error code and text on failure.
bool CopyFileAtOnce(const QString &from, const QString &to, int *code, QString *text)
{
    QFile in(from);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly)) {
        *code = errno ? errno : EIO;
        *text = errno ? SysError(errno) : in.errorString();
        return false;
    }
    const QByteArray data = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        *code = EIO;
        *text = in.errorString();
        return false;
    }
    // The source was read to its end before this point, so a read error never touches the
    // destination.
    const int e = WriteAtomically(to, data);
    if (e) {
        *code = e;
        *text = SysError(e);
        return false;
    }
    return true;
}

// Each program names itself for the desktop's window grouping; its boxes keep the suite's
// title unless a display name was set apart from that.
QString AppTitle()
{
    // The display name belongs to GUI applications, hence the cast. Qt returns the application
    // name when no display name was set, so equal names count as none.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QString display = QGuiApplication::applicationDisplayName();
        if (!display.isEmpty() && display != QCoreApplication::applicationName())
            return display;
    }
    return QStringLiteral("Vellacast");
}

void Tell(const vc::TSettingsMessageSink &sink, const QString &text, const QString &caption, int flags)
{
    if (sink)
        sink(text, caption, flags);
    else
        MyMessageBox(text, caption, flags);
}

// Name of the dynamic property that holds the absolute paths of the files a save must not
// overwrite. Being a list on the object, it lets one object be used with several files, each with
// its own state.
const char *kUnloadable = "_vc_unloadable_files";

QString AbsPath(const QString &p)
{
    return QFileInfo(p).absoluteFilePath();
}

// New files of saves that a crash cut short: "<file>.vc<pid>-<random>" of a process
// that no longer runs. They never replaced anything; they only take room.
void RemoveStaleSaveFiles(const QString &path)
{
    const QFileInfo fi(path);
    const QString prefix = fi.fileName() + QStringLiteral(".vc");
    const QStringList names = fi.dir().entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &n : names) {
        // For "player.ini.vc4711-k3x9" the rest is "4711-k3x9", the dash is at 4 and the process
        // id is 4711. Names that do not follow this pattern are left alone, as are this process's
        // own files, which may belong to a save still under way.
        const QString rest = n.mid(prefix.size());
        const int dash = int(rest.indexOf(QLatin1Char('-')));
        bool ok = false;
        const qint64 pid = rest.left(dash).toLongLong(&ok);
        if (!ok || dash <= 0 || pid <= 0 || pid == ::getpid())
            continue;
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
        // gone; EPERM, for instance, means it runs under another user, and its file stays.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(fi.dir().filePath(n));
    }
}

void MarkUnloadable(QObject *obj, const QString &path, bool on)
{
    // The path is taken out before it may be added again, so it is listed at most once. An empty
    // list is stored as an invalid QVariant, which removes the dynamic property altogether.
    QStringList l = obj->property(kUnloadable).toStringList();
    l.removeAll(AbsPath(path));
    if (on)
        l << AbsPath(path);
    obj->setProperty(kUnloadable, l.isEmpty() ? QVariant() : QVariant(l));
}

} // namespace

// ======================================================================================
// Public operations
// ======================================================================================

namespace vc {

void WriteFileAtomically(const QString &AFileName, const QByteArray &AData)
{
    WriteFileAtOnce(AFileName, AData);
}

QByteArray ComponentToText(QObject *AObject) { return TreeToText(ObjectToTree(AObject)); }
QByteArray ComponentToBinary(QObject *AObject) { return TreeToBinary(ObjectToTree(AObject)); }

void TextToComponent(QObject *AObject, const QByteArray &AText, QStringList *AErrors)
{
    // The whole text is parsed before anything is applied, so a parse error leaves the object
    // untouched.
    const Object tree = TextToTree(AText);
    ApplyTree(AObject, tree, AErrors);
}

void BinaryToComponent(QObject *AObject, const QByteArray &AData, QStringList *AErrors)
{
    const Object tree = BinaryToTree(AData);
    ApplyTree(AObject, tree, AErrors);
}

QByteArray ObjectTextToBinary(const QByteArray &AText) { return TreeToBinary(TextToTree(AText)); }

QByteArray ObjectBinaryToText(const QByteArray &AData)
{
    return TreeToText(BinaryToTree(AData));
}

// Tries the main file, then the backup, and tells the user of the outcome through the sink in
// AOptions. Failures to parse or apply do not leave as exceptions: they end up in Status and
// ErrorText. AOptions.Raise concerns only the first step, where a missing or empty file is
// restored from its backup.
TSettingsLoadResult LoadSettingsFile(QObject *AObject, const QString &AFileName, const TSettingsLoadOptions &AOptions)
{
    TSettingsLoadResult res;
    const QString bak = AFileName + QStringLiteral(".bak");
    // Two calls are needed: the prefix "x.ini.vc" does not match leftovers of the backup, which
    // start with "x.ini.bak.vc".
    RemoveStaleSaveFiles(AFileName);
    RemoveStaleSaveFiles(bak);
    try {
        RestoreFromBackup(AFileName, AOptions.Raise);
    } catch (const EStreamError &) {
        if (AOptions.Raise)
            throw;
    }
    // A missing file, or an empty one with no backup to restore it from, holds nothing
    // to lose: the object keeps its defaults.
    if (!QFileInfo::exists(AFileName) || QFileInfo(AFileName).size() == 0) {
        res.Status = TSettingsLoadStatus::Missing;
        // A file that is gone or empty needs no protection, so a mark from an earlier load is
        // lifted and the next save can create it.
        MarkUnloadable(AObject, AFileName, false);
        return res;
    }

    Object tree;
    bool damaged = false; // read but not parsed, as opposed to not readable at all
    try {
        const QByteArray data = ReadWholeFile(AFileName);
        // Set between reading and parsing: an exception from ReadWholeFile leaves it false, one
        // from TextToTree or ApplyTree finds it true. Only in the second case may the file be
        // replaced further down, since an unreadable one may still be intact.
        damaged = true;
        tree = TextToTree(data);
        res.ClearSecrets = ApplyTree(AObject, tree, &res.Skipped, &res.Refused);
        res.Status = TSettingsLoadStatus::Loaded;
        MarkUnloadable(AObject, AFileName, false);
    } catch (const Exception &e) {
        res.ErrorText = e.Message();
    }

    if (res.Status != TSettingsLoadStatus::Loaded) {
        // The file is damaged or unreadable: the last good copy is the backup.
        QString bakError;
        bool bakOk = false;
        if (QFileInfo::exists(bak)) {
            try {
                const Object bakTree = TextToTree(ReadWholeFile(bak));
                // The failed attempt may have got as far as applying values, so its refusals are
                // dropped; the warning below then names those of the backup alone.
                res.Refused.clear();
                res.ClearSecrets = ApplyTree(AObject, bakTree, &res.Skipped, &res.Refused);
                bakOk = true;
            } catch (const Exception &e) {
                bakError = e.Message();
            }
        } else {
            bakError = QStringLiteral("there is no backup copy");
        }
        if (bakOk) {
            res.Status = TSettingsLoadStatus::RestoredFromBackup;
            QString keptAs;
            bool replaced = false;
            if (damaged) {
                // Keep the damaged file for whoever wants to look at it, then put the
                // good copy back in its place.
                int code;
                QString text;
                const QString damagedCopy = AFileName + QStringLiteral(".damaged");
                // The order matters: the good copy goes over the file only once the damaged
                // content is stored under its new name. If that first copy fails, nothing is
                // replaced and the file stays marked.
                if (CopyFileAtOnce(AFileName, damagedCopy, &code, &text)) {
                    keptAs = damagedCopy;
                    replaced = CopyFileAtOnce(bak, AFileName, &code, &text);
                }
            }
            // With the good copy back in place, saving may go on as usual. Otherwise the object
            // holds the backup's values while the file on disk is still the bad one, so saves to
            // it are refused.
            MarkUnloadable(AObject, AFileName, !replaced);
            QString msg = QStringLiteral("The settings file %1 could not be read (%2). The last good settings were "
                                         "loaded from its backup copy %3.")
                              .arg(AFileName, res.ErrorText, bak);
            if (replaced)
                msg += QStringLiteral(" The damaged file was kept as %1.").arg(keptAs);
            else
                msg += QStringLiteral(" The file is left as it is and will not be overwritten.");
            Tell(AOptions.Sink, msg, QStringLiteral("Error"), MB_ICONERROR);
        } else {
            res.Status = TSettingsLoadStatus::Failed;
            MarkUnloadable(AObject, AFileName, true);
            Tell(AOptions.Sink,
                 QStringLiteral("Unable to load file %1 (%2). Its backup copy could not be loaded either (%3). "
                                "Default settings are in use; the file is left as it is and will not be overwritten.")
                     .arg(AFileName, res.ErrorText, bakError),
                 QStringLiteral("Error"), MB_ICONERROR);
            // Returns before the steps below, so a failed load neither lists refused values nor
            // saves the object.
            return res;
        }
    }

    // One message for all of them; the file is not rewritten for it (a newer version may
    // have written what this one cannot use).
    if (!res.Refused.isEmpty())
        Tell(AOptions.Sink,
             QStringLiteral("Some values in the settings file %1 cannot be used; these settings keep their "
                            "defaults: %2.")
                 .arg(AFileName, res.Refused.join(QStringLiteral(", "))),
             AppTitle(), MB_ICONWARNING);

    // Saves at once when ApplyTree reported secrets in clear, and renews the backup too, so that
    // the old values do not live on there. A marked file is skipped because SaveSettingsFile would
    // refuse it anyway.
    if (res.ClearSecrets && AOptions.ResaveClearSecrets &&
        !AObject->property(kUnloadable).toStringList().contains(AbsPath(AFileName))) {
        try {
            SaveSettingsFile(AObject, AFileName, true, AOptions.Sink);
        } catch (const Exception &) {
            // The secrets stay in clear until the next save succeeds.
        }
    }
    return res;
}

void SaveSettingsFile(QObject *AObject, const QString &AFileName, bool AMakeBackup, const TSettingsMessageSink &ASink)
{
    VC_ASSERT_MAIN_THREAD();
    // The refusal lasts as long as the file exists. Once the user has removed it there is nothing
    // left to protect, so the mark is lifted and this save writes a new file.
    if (AObject->property(kUnloadable).toStringList().contains(AbsPath(AFileName))) {
        if (QFileInfo::exists(AFileName))
            throw EStreamError(QStringLiteral("%1 was not saved: the file could not be loaded and is kept as it is. "
                                              "Repair or remove it to save these settings again.")
                                   .arg(AFileName));
        MarkUnloadable(AObject, AFileName, false);
    }
    // The backup is made after the write, so it is a copy of the settings just saved and not of
    // the previous ones. If the write throws, the old backup is left as it was.
    WriteComponentTextFile(AObject, AFileName);
    if (!AMakeBackup)
        return;
    // The settings themselves are already saved at this point, so a failed backup is told to the
    // user but not thrown to the caller.
    try {
        MakeBackupCopy(AFileName);
    } catch (const EStreamError &e) {
        Tell(ASink, QStringLiteral("Copy failed: %1 (%2)").arg(AFileName + QStringLiteral(".bak"), e.Message()),
             AppTitle(), MB_ICONERROR);
    }
}

} // namespace vc

void WriteComponentTextFile(QObject *AObject, const QString &AFileName)
{
    WriteFileAtOnce(AFileName, vc::ComponentToText(AObject));
}

void ReadComponentTextFile(QObject *AObject, const QString &AFileName, QStringList *AErrors)
{
    vc::TextToComponent(AObject, ReadWholeFile(AFileName), AErrors);
}

void WriteComponentFile(QObject *AObject, const QString &AFileName)
{
    WriteFileAtOnce(AFileName, vc::ComponentToBinary(AObject));
}

void ReadComponentFile(QObject *AObject, const QString &AFileName, QStringList *AErrors)
{
    vc::BinaryToComponent(AObject, ReadWholeFile(AFileName), AErrors);
}

void MakeBackupCopy(const QString &AFileName)
{
    int code = 0;
    QString text;
    if (!CopyFileAtOnce(AFileName, AFileName + QStringLiteral(".bak"), &code, &text))
        throw EStreamError(text);
}

// Gives only a name and creates nothing. Two calls within the same second would share a stem, so
// while the name is taken it tries "-2", then "-3" and so on before ".bak".
QString DatedBackupName(const QString &AFileName)
{
    const QString stem =
        AFileName + QLatin1Char('.') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString name = stem + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("-%1.bak").arg(n);
    return name;
}

void RestoreFromBackup(const QString &AFileName, bool ARaise)
{
    const QFileInfo fi(AFileName);
    // A file that is there but cannot be opened is not replaced: it may be intact.
    if (fi.exists() && fi.size() > 0)
        return;
    const QString bak = AFileName + QStringLiteral(".bak");
    if (!QFileInfo::exists(bak))
        return;
    int code = 0;
    QString text;
    if (CopyFileAtOnce(bak, AFileName, &code, &text))
        return;
    // For these codes the function returns quietly even with ARaise set, and the caller goes on
    // with the file missing or empty. Other codes, such as EACCES or ENOSPC, are thrown or shown
    // in a box.
    if (code == EIO || code == ENOENT || code == ENOTDIR || code == ENAMETOOLONG || code == EINVAL)
        return;
    if (ARaise)
        throw EFCreateError(text);
    MyMessageBox(QStringLiteral("Unable to load file %1 (%2). Failed to restore file from backup. Loading default "
                                "settings.")
                     .arg(AFileName, text),
                 QStringLiteral("Error"), MB_ICONERROR);
}

// ======================================================================================
// Collections and fonts
// ======================================================================================

TCollectionItem::TCollectionItem(TCollection *ACollection)
{
    // The item enters itself at the end of the list; its destructor takes it out again. Deleting
    // an item directly therefore keeps the collection correct.
    if (ACollection) {
        FCollection = ACollection;
        ACollection->FItems.append(this);
    }
}

TCollectionItem::~TCollectionItem()
{
    if (FCollection)
        FCollection->FItems.removeOne(this);
}

int TCollectionItem::Index() const
{
    // An item without a collection has index -1.
    return FCollection ? int(FCollection->FItems.indexOf(const_cast<TCollectionItem *>(this))) : -1;
}

void TCollectionItem::SetIndex(int AValue)
{
    // An index outside the list makes Move throw, and the order stays as it was.
    if (FCollection && AValue != Index())
        FCollection->Move(Index(), AValue);
}

void TCollectionItem::Assign(const TCollectionItem *Source)
{
    if (!Source)
        throw Exception(QStringLiteral("Cannot assign a nil to a %1").arg(QLatin1String(metaObject()->className())));
    // The source decides how it is copied: a derived class overrides AssignTo for the targets it
    // knows, or Assign for the sources it knows. If neither does, the base AssignTo throws and
    // names both classes.
    Source->AssignTo(this);
}

void TCollectionItem::AssignTo(TCollectionItem *Dest) const
{
    throw Exception(QStringLiteral("Cannot assign a %1 to a %2")
                        .arg(QLatin1String(metaObject()->className()),
                             QLatin1String(Dest ? Dest->metaObject()->className() : "nil")));
}

TCollection::TCollection(QObject *AParent) : QObject(AParent) {}

TCollection::~TCollection()
{
    Clear();
}

TCollectionItem *TCollection::Add()
{
    return CreateItem();
}

TCollectionItem *TCollection::Insert(int Index)
{
    TCollectionItem *it = CreateItem();
    // The new item is taken to be the last one and is moved from there. With three items before,
    // Insert(1) moves index 3 to 1, while Insert(99) is cut to 3 and leaves it at the end.
    Move(Count() - 1, qBound(0, Index, Count() - 1));
    return it;
}

TCollectionItem *TCollection::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[Index];
}

void TCollection::Delete(int Index)
{
    delete GetItem(Index); // the item takes itself out
}

void TCollection::Clear()
{
    // The list is copied and emptied first, and each item loses its link before it is deleted.
    // Otherwise the item's destructor would go back to the collection to remove itself while the
    // items are being walked.
    const QList<TCollectionItem *> items = FItems;
    FItems.clear();
    for (TCollectionItem *it : items) {
        it->FCollection = nullptr;
        delete it;
    }
}

void TCollection::Move(int CurIndex, int NewIndex)
{
    // Called for their range check alone: either index outside the list throws before anything
    // moves.
    GetItem(CurIndex);
    GetItem(NewIndex);
    FItems.move(CurIndex, NewIndex);
}

void TCollection::Assign(const TCollection *Source)
{
    // Assigning a collection to itself must stop here, because Clear would delete the very items
    // to be copied. A null source leaves the items as they are.
    if (!Source || Source == this)
        return;
    Clear();
    for (int i = 0; i < Source->Count(); ++i)
        Add()->Assign(Source->GetItem(i));
}

void TFont::Assign(const TFont &Source)
{
    Charset = Source.Charset;
    Color = Source.Color;
    Height = Source.Height;
    Name = Source.Name;
    Orientation = Source.Orientation;
    Pitch = Source.Pitch;
    Style = Source.Style;
    Quality = Source.Quality;
}

QFont TFont::ToQFont() const
{
    QFont f(Name);
    // The sign of Height is dropped, so -13 and 13 both give 13 pixels. Qt needs a size above
    // zero, so a Height of 0 becomes 1.
    f.setPixelSize(qMax(1, qAbs(Height)));
    f.setBold(Style.testFlag(fsBold));
    f.setItalic(Style.testFlag(fsItalic));
    f.setUnderline(Style.testFlag(fsUnderline));
    f.setStrikeOut(Style.testFlag(fsStrikeOut));
    if (Pitch == TFontPitch::fpFixed)
        f.setFixedPitch(true);
    return f;
}

void TFont::FromQFont(const QFont &AFont)
{
    Name = AFont.family();
    // Qt reports a pixel size of -1 for a font set in points; such a size is converted at 96 dots
    // per inch, so 10 points give 13.33 and a Height of -13. Both branches store a negative value,
    // and if neither size is known Height keeps its old one.
    if (AFont.pixelSize() > 0)
        Height = -AFont.pixelSize();
    else if (AFont.pointSizeF() > 0)
        Height = -qRound(AFont.pointSizeF() * 96.0 / 72.0);
    TFontStyles s;
    if (AFont.bold())
        s |= fsBold;
    if (AFont.italic())
        s |= fsItalic;
    if (AFont.underline())
        s |= fsUnderline;
    if (AFont.strikeOut())
        s |= fsStrikeOut;
    // The style is replaced as a whole, so flags set before do not survive. Charset, Color,
    // Orientation, Pitch and Quality are not touched by this conversion.
    Style = s;
}

