/*
 * Picks one file from a folder for the getfile command and later deletes or moves the files it
 * handed out. A command first clears entries already played, then splits its words, scans the
 * folder and chooses a candidate; in delete or move mode the chosen name joins the pending list.
 * Marking an entry as played only sets a flag, and the file itself is touched at the next cleanup.
 * Each change of the list is written to the state file at once, unless there is no state file or
 * loading it failed.
 */
#include "player/scheduler/vc_getfile.h"

#include "core/datafolder.h"
#include "core/sysutils.h"
#include "playback/m3u.h"
#include "player/playout/playerservices.h"
#include "player/playout/vc_settingsdefaults.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vc {

// The quotes themselves are dropped, so getfile "/a b" /first gives three words, the second being
// /a b. A quote left open runs to the end of the text.
QStringList SplitGetfileWords(const QString &ACmd)
{
    QStringList r;
    QString w;
    bool quoted = false;
    for (const QChar c : ACmd) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u' ' && !quoted) {
            r << w;
            w.clear();
        } else {
            w += c;
        }
    }
    // The last word has no space after it to close it, so it is added here; an empty command
    // therefore gives one empty word, not an empty list.
    r << w;
    return r;
}

namespace {

// Number runs compare by value; the text between them through the collator. Qt's own
// numeric mode needs ICU, which not every Qt build has.
int NaturalCompare(const QString &A, const QString &B)
{
    static const QCollator c = [] {
        QCollator k;
        k.setCaseSensitivity(Qt::CaseInsensitive);
        return k;
    }();
    qsizetype i = 0, j = 0;
    while (i < A.size() && j < B.size()) {
        const bool da = A[i].isDigit(), db = B[j].isDigit();
        // Both sides stand at a number. For a2 and a10 the text runs are equal, then 2 is shorter
        // than 10 and sorts first.
        if (da && db) {
            qsizetype ei = i, ej = j;
            while (ei < A.size() && A[ei].isDigit())
                ++ei;
            while (ej < B.size() && B[ej].isDigit())
                ++ej;
            QStringView na = QStringView(A).mid(i, ei - i), nb = QStringView(B).mid(j, ej - j);
            // Leading zeros do not count, but one digit is kept so that 000 still compares as 0.
            // It follows that a01 and a1 are equal here.
            while (na.size() > 1 && na[0] == u'0')
                na = na.mid(1);
            while (nb.size() > 1 && nb[0] == u'0')
                nb = nb.mid(1);
            // Without leading zeros the longer run is the larger number. Nothing is converted to
            // an integer, so a run of any length cannot overflow.
            if (na.size() != nb.size())
                return na.size() < nb.size() ? -1 : 1;
            if (const int r = na.compare(nb); r != 0)
                return r < 0 ? -1 : 1;
            i = ei;
            j = ej;
        } else {
            // When only one side stands at a digit, its text run is empty and is compared as such.
            // The other run has at least one character, so an index advances on each pass even if
            // the collator finds them equal.
            qsizetype ei = i, ej = j;
            while (ei < A.size() && !A[ei].isDigit())
                ++ei;
            while (ej < B.size() && !B[ej].isDigit())
                ++ej;
            if (const int r = c.compare(QStringView(A).mid(i, ei - i), QStringView(B).mid(j, ej - j)); r != 0)
                return r < 0 ? -1 : 1;
            i = ei;
            j = ej;
        }
    }
    // One name is used up and all before it was equal, so the shorter one sorts first.
    if (i < A.size() || j < B.size())
        return i < A.size() ? 1 : -1;
    return 0;
}

} // namespace

int CompareGetfileItems(const TGetfileFLItem &A, const TGetfileFLItem &B)
{
    const int r = NaturalCompare(A.FN, B.FN);
    // Names that differ only in case still get one fixed order.
    return r != 0 ? r : QString::compare(A.FN, B.FN);
}

QDateTime GetfileCreationTime(const QString &AFileName)
{
    const QFileInfo fi(AFileName);
    const QDateTime b = fi.birthTime(); // statx where the kernel and file system keep it
    return (b.isValid() ? b : fi.lastModified()).toLocalTime();
}

bool MoveFileIntoFolder(const QString &AFileName, const QString &AFolder)
{
    const QString folder = AFolder.endsWith(u'/') ? AFolder : AFolder + u'/';
    const QString target = folder + QFileInfo(AFileName).fileName();
    // A file already in the target folder counts as moved; this keeps the copy and remove steps
    // from ever working on one and the same path.
    if (QFileInfo(AFileName).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        return true;
    const QByteArray src = QFile::encodeName(AFileName);
    const QByteArray dst = QFile::encodeName(target);
    // rename replaces the target in one step on the same file system.
    if (std::rename(src.constData(), dst.constData()) == 0)
        return true;
    // Only a move between file systems is worth a copy; other errors end here. errno must be read
    // before another call can change it.
    if (errno != EXDEV)
        return false;
    // Another file system: a full copy beside the target first, then one rename over it,
    // so a failed copy never leaves half a file under the target's name.
    QTemporaryFile tmp(folder + QStringLiteral(".getfile-XXXXXX"));
    if (!tmp.open())
        return false;
    QFile in(AFileName);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    char buf[65536];
    for (;;) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (tmp.write(buf, n) != n)
            return false;
    }
    // The rename below works on the path while the file is still open, so buffered data has to be
    // written out first.
    if (!tmp.flush())
        return false;
    tmp.setPermissions(in.permissions());
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), dst.constData()) != 0)
        return false;
    // The temporary name is gone after the rename, so there is nothing left to clean up. On the
    // earlier returns the automatic removal deletes the partial copy.
    tmp.setAutoRemove(false);
    in.close();
    return QFile::remove(AFileName);
}

TGetfileList::TGetfileList(QString AStateFile) : FStateFile(std::move(AStateFile)) { Load(); }

int TGetfileList::FindGetfileItem(const QString &AFN) const
{
    // Exact names: two files may differ only in case here.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].FN == AFN)
            return int(i);
    return -1;
}

void TGetfileList::MarkGetfileItemPlayed(const QString &AFN)
{
    const int i = FindGetfileItem(AFN);
    // Unknown files and repeated marks change nothing, which also avoids a needless write of the
    // state file.
    if (i < 0 || FItems[size_t(i)].Played)
        return;
    FItems[size_t(i)].Played = true;
    Save();
}

void TGetfileList::ProcessPlayedGetfileItems()
{
    bool changed = false;
    // Runs from the end, so erasing an entry does not shift those still to be visited.
    for (size_t k = FItems.size(); k-- > 0;) {
        const TGetFileItem &it = FItems[k];
        if (!it.Played)
            continue;
        QFile f(it.FN);
        if (f.exists())
            f.setPermissions(f.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
        if (!it.Move.isEmpty())
            MoveFileIntoFolder(it.FN, it.Move);
        else if (!DeleteToTrash || DeleteToTrash())
            DeleteFileToRecycleBin(it.FN);
        else
            QFile::remove(it.FN);
        // The entry goes by what is on disk, not by the result of the calls above. A file still
        // there stays listed and is tried again next time. The link test is needed because
        // exists() follows links and reports a dangling one as missing.
        if (!QFileInfo::exists(it.FN) && !QFileInfo(it.FN).isSymLink()) {
            FItems.erase(FItems.begin() + std::ptrdiff_t(k));
            changed = true;
        }
    }
    if (changed)
        Save();
}

void TGetfileList::ScanGetfileFolder(const QString &AFolder, std::vector<TGetfileFLItem> &AList, bool ASkipPlayed) const
{
    const QDir d(AFolder);
    const QFileInfoList l =
        d.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &fi : l) {
        const QString ext = fi.suffix().toLower();
        if (ext.isEmpty())
            continue;
        if (!IsSupportedExtension(u'.' + ext) && ext != QLatin1String("m3u") && ext != QLatin1String("m3u8"))
            continue;
        // Names are joined without a separator, so AFolder must already end with a slash.
        const QString fn = AFolder + fi.fileName();
        // A played file that could not be deleted is still in the folder; skipping it keeps it
        // from being handed out again.
        if (ASkipPlayed) {
            const int i = FindGetfileItem(fn);
            if (i >= 0 && FItems[size_t(i)].Played)
                continue;
        }
        AList.push_back({fn, GetfileCreationTime(fn)});
    }
}

QString TGetfileList::ProcessGetfileCommand(const QString &ACmd)
{
    // Done before the scan, so files deleted or moved now are no longer candidates. It runs even
    // if the command is then refused.
    ProcessPlayedGetfileItems();
    const QStringList w = SplitGetfileWords(ACmd);
    if (w.size() < 3 || w[1].isEmpty())
        return {}; // no folder named: nothing outside a named folder is picked
    QString folder = w[1];
    if (!folder.endsWith(u'/'))
        folder += u'/';
    bool del = false, move = false, newest = false, oldest = false, first = false;
    QString moveTo;
    for (int i = 2; i < w.size(); ++i) {
        const QString l = w[i].toLower();
        if (l == QLatin1String("/delete"))
            del = true;
        else if (l == QLatin1String("/newest"))
            newest = true;
        else if (l == QLatin1String("/oldest"))
            oldest = true;
        else if (l == QLatin1String("/first"))
            first = true;
        else if (l.startsWith(QLatin1String("/move="))) {
            // Taken from the original word, not the lower-case copy, because folder names are
            // case-sensitive. A /move= with nothing after it does not turn move mode on.
            moveTo = w[i].mid(6);
            move = !moveTo.isEmpty();
        }
    }
    // Move wins when both options are given.
    if (move)
        del = false;
    std::vector<TGetfileFLItem> list;
    ScanGetfileFolder(folder, list, del);
    if (list.empty())
        return {};
    size_t pick = 0;
    if (!newest && !oldest && !first) {
        pick = size_t(QRandomGenerator::global()->bounded(qint64(list.size())));
    } else if (newest || oldest) {
        for (size_t i = 0; i < list.size(); ++i) {
            // Strict comparison: of files with equal times, the one listed first is kept.
            if (newest && list[i].TS > list[pick].TS)
                pick = i;
            if (oldest && list[pick].TS > list[i].TS)
                pick = i;
        }
    } else {
        // pick stays 0, which is the first name once the list is sorted.
        std::sort(list.begin(), list.end(),
                  [](const TGetfileFLItem &A, const TGetfileFLItem &B) { return CompareGetfileItems(A, B) < 0; });
    }
    const QString fn = list[pick].FN;
    // A file already pending is returned again but not added twice, and its entry keeps the action
    // it was first given.
    if ((del || move) && FindGetfileItem(fn) < 0) {
        FItems.push_back({fn, false, move ? moveTo : QString()});
        Save();
    }
    return fn;
}

void TGetfileList::Load()
{
    if (FStateFile.isEmpty() || !QFileInfo::exists(FStateFile))
        return;
    QFile f(FStateFile);
    QJsonParseError e{};
    const QJsonDocument d =
        f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll(), &e) : QJsonDocument();
    if (!d.isArray()) {
        // Any text stored here also stops Save() for the life of this object.
        FLoadError = f.error() != QFileDevice::NoError ? f.errorString() : e.errorString();
        return;
    }
    for (const QJsonValue &v : d.array()) {
        const QJsonObject o = v.toObject();
        const QString fn = o.value(QLatin1String("file")).toString();
        // Elements that are not objects have no name and are skipped; of duplicates the first one
        // counts.
        if (!fn.isEmpty() && FindGetfileItem(fn) < 0)
            FItems.push_back({fn, o.value(QLatin1String("played")).toBool(), o.value(QLatin1String("move")).toString()});
    }
}

void TGetfileList::Save()
{
    // A list that could not be read is left for the user to look at, never overwritten.
    if (FStateFile.isEmpty() || !FLoadError.isEmpty())
        return;
    QJsonArray a;
    for (const TGetFileItem &it : FItems) {
        QJsonObject o;
        o.insert(QLatin1String("file"), it.FN);
        o.insert(QLatin1String("played"), it.Played);
        if (!it.Move.isEmpty())
            o.insert(QLatin1String("move"), it.Move);
        a.append(o);
    }
    // QSaveFile replaces the old file only on commit, so a failed write leaves the previous list
    // intact.
    QSaveFile f(FStateFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(a).toJson()) < 0 || !f.commit())
        WriteMainLog(QStringLiteral("Unable to save the getfile list: ") + f.errorString(), rtError);
}

TGetfileList &GetfileList()
{
    // Built at the first call and never destroyed, so the reference stays valid until the program
    // ends.
    static TGetfileList *l = [] {
        auto *r = new TGetfileList(GetDataFolder().isEmpty() ? QString()
                                                             : GetDataFolder() + QStringLiteral("getfile-pending.json"));
        r->DeleteToTrash = [] { return PlayerIniOrDefaults().GetFileDeleteToRecycleBin; };
        if (!r->LoadError().isEmpty())
            WriteMainLog(QStringLiteral("Unable to load the getfile list: ") + r->LoadError(), rtError);
        return r;
    }();
    return *l;
}

} // namespace vc
