/*
 * Holds the process-wide folders, names, clock offset and run statistics, and derives the
 * program's file paths from them. SetupDataFolder settles the program and data folders first; the
 * path functions then build on them at each call, so a path fetched earlier does not follow a
 * later set-up. The values sit in one State behind one mutex, while the run start is a separate
 * atomic. Run statistics and the last profile's name go through a small INI class with a backup
 * copy beside each save. IsFileAccessAllowed decides which paths a remote client may use, from the
 * same data folder and a list the program supplies.
 */
#include "core/datafolder.h"

#include "core/boundedread.h"
#include "core/secrets.h"
#include "core/settingsstore.h"
#include "core/sysutils.h"
#include "core/utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QVariant>

#include <atomic>

namespace {

// ---- process-wide state ------------------------------------------------------------------

struct State
{
    // Both folders are stored with a trailing slash, because file names are appended to them
    // directly. Empty means not set up yet.
    QString ProgramFolder;
    QString DataFolder;
    QString UID;
    QString InitError;
    QString ProfileFile;
    // Running time of the earlier sessions; GetTotalRunningTimeMS adds the current one.
    qint64 StoredRunningTimeMS = 0;
    int TotalLaunches = 0;
    double ClockOffset = 0; // days
    // Not owned. It is read by property name, so this code needs no knowledge of the settings
    // class.
    QObject *PlayerSettings = nullptr;
    std::function<QString()> LangDir;
    std::function<QStringList()> AccessFolders;
    QString LangFileName = QStringLiteral("lang.ini");
};

// Guards State. The mutex is not recursive: a function that takes it must not be called while it
// is held, which is why many functions here copy a value in a short block and go on outside it.
QMutex gLock;
State &S()
{
    // Made on first use, so it is ready even when another static object's constructor asks for a
    // path.
    static State s;
    return s;
}

qint64 TickMS()
{
    return GetTickCountMS();
}

// Starts at program load, so the uptime has a meaning even before MarkRunStart sets it anew.
std::atomic<qint64> gRunStart{TickMS()};

QString WithSlash(const QString &P)
{
    return P.endsWith(QLatin1Char('/')) ? P : P + QLatin1Char('/');
}

QString ExeFolder()
{
    // The application's folder is known only once an application object exists; before that the
    // current folder stands in.
    if (QCoreApplication::instance())
        return WithSlash(QCoreApplication::applicationDirPath());
    return WithSlash(QDir::currentPath());
}

QString Program()
{
    // ExeFolder may run under the lock because it does not touch State.
    QMutexLocker l(&gLock);
    return S().ProgramFolder.isEmpty() ? ExeFolder() : S().ProgramFolder;
}

QString Data()
{
    {
        // The block ends before Program() is called, since that takes the same lock again.
        QMutexLocker l(&gLock);
        if (!S().DataFolder.isEmpty())
            return S().DataFolder;
    }
    return Program(); // not set up: the program folder, as with an empty UID
}

QString PlayerKey(const char *AKey)
{
    QObject *p;
    {
        // The lock covers fetching the pointer, not reading the property, so a getter may itself
        // call functions of this file. The object must stay alive during the read. Without an
        // object or with an unknown property the answer is an empty string.
        QMutexLocker l(&gLock);
        p = S().PlayerSettings;
    }
    return p ? p->property(AKey).toString() : QString();
}

QString TempFolder()
{
    // The folder is created on each request, so a caller can write there even after it was deleted
    // during the run.
    const QString t = Data() + QStringLiteral("Temp/");
    QDir().mkpath(t);
    return t;
}

// ---- INI files (run state, last profile, uid.ini) ----------------------------------------

// A small INI file: sections and keys found without regard to case, order kept,
// written whole and at once.
class IniFile
{
public:
    // Raises EStreamError when the file exists but cannot be read.
    void Load(const QString &APath)
    {
        // Cleared before reading, so a file that is not found gives an empty set and no exception.
        // A first run depends on that.
        FSections.clear();
        QByteArray data;
        QString error;
        switch (vc::ReadRegularFile(APath, vc::MaxIniFileBytes, data, &error)) {
        case vc::TFileReadResult::frOk: break;
        case vc::TFileReadResult::frNotFound: return;
        default: throw EFOpenError(error);
        }
        // A byte order mark left in place would stand before the first "[" and hide that section's
        // heading.
        if (data.startsWith("\xEF\xBB\xBF"))
            data.remove(0, 3);
        const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
        Section *cur = nullptr;
        for (QString line : lines) {
            // Trimming also removes the carriage return that Save writes before each line feed.
            line = line.trimmed();
            // Blank lines and comments are not stored, so loading and saving a file drops them.
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
                continue;
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                // The pointer leads into FSections, which a new section may move in memory. It
                // stays valid because it is replaced in the same step that can add one. A heading
                // that occurs twice continues the first section.
                cur = &SectionFor(line.mid(1, line.size() - 2).trimmed());
                continue;
            }
            const int eq = int(line.indexOf(QLatin1Char('=')));
            // A line before the first heading, without "=" or with nothing before it, is skipped.
            if (!cur || eq <= 0)
                continue;
            // The first "=" divides: "Name = a=b" gives the key "Name" and the value " a=b". The
            // space after the sign stays part of the value.
            cur->Keys.append({line.left(eq).trimmed(), line.mid(eq + 1)});
        }
    }
    void Save(const QString &APath) const
    {
        QByteArray out;
        for (const Section &s : FSections) {
            out += '[' + s.Name.toUtf8() + "]\r\n";
            for (const auto &kv : s.Keys)
                out += kv.first.toUtf8() + '=' + kv.second.toUtf8() + "\r\n";
            out += "\r\n";
        }
        // The folder may not exist yet when the first file is saved.
        QDir().mkpath(QFileInfo(APath).absolutePath());
        vc::WriteFileAtomically(APath, out);
    }
    QString ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const
    {
        // The default is for a missing key; a key with an empty value answers the empty text. Of
        // repeated keys the first counts.
        for (const Section &s : FSections)
            if (s.Name.compare(ASection, Qt::CaseInsensitive) == 0)
                for (const auto &kv : s.Keys)
                    if (kv.first.compare(AKey, Qt::CaseInsensitive) == 0)
                        return kv.second;
        return ADefault;
    }
    qint64 ReadInteger(const QString &ASection, const QString &AKey, qint64 ADefault) const
    {
        // An empty value or one that is not a whole number counts as missing: "12 " gives 12,
        // "12x" the default.
        bool ok = false;
        const qint64 v = ReadString(ASection, AKey, QString()).trimmed().toLongLong(&ok);
        return ok ? v : ADefault;
    }
    void WriteString(const QString &ASection, const QString &AKey, const QString &AValue)
    {
        // A new section is added when needed. An existing key keeps its place and spelling, and of
        // repeated keys the first is changed, the one ReadString finds.
        Section &s = SectionFor(ASection);
        for (auto &kv : s.Keys)
            if (kv.first.compare(AKey, Qt::CaseInsensitive) == 0) {
                kv.second = AValue;
                return;
            }
        s.Keys.append({AKey, AValue});
    }

private:
    struct Section
    {
        QString Name;
        QList<QPair<QString, QString>> Keys;
    };
    QList<Section> FSections;

    Section &SectionFor(const QString &AName)
    {
        // The reference holds only until the next section is added, because the list may then move
        // its entries.
        for (Section &s : FSections)
            if (s.Name.compare(AName, Qt::CaseInsensitive) == 0)
                return s;
        FSections.append({AName, {}});
        return FSections.last();
    }
};

// Copies a file over the destination whole and at once; failures are the caller's to
// ignore.
bool CopyOver(const QString &ASource, const QString &ADest)
{
    QFile in(ASource);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The source is read whole before the destination is touched, so a source that cannot be
    // opened leaves the old copy in place.
    const QByteArray data = in.readAll();
    try {
        vc::WriteFileAtomically(ADest, data);
        return true;
    } catch (const EStreamError &) {
        return false;
    }
}

void AddInitError(const QString &AText)
{
    // Takes the lock itself, so it must be called without it. Messages add up: "A" and then "B"
    // read "A; B".
    QMutexLocker l(&gLock);
    State &s = S();
    s.InitError = s.InitError.isEmpty() ? AText : s.InitError + QStringLiteral("; ") + AText;
}

} // namespace

// ---- process-wide values -------------------------------------------------------------------

QString AppDir() { return Program(); }
QString UsrDir() { return Data(); }
QString GetDataFolder() { return Data(); }

QString InstallationUID()
{
    QMutexLocker l(&gLock);
    return S().UID;
}

QString GetSettingsInitError()
{
    QMutexLocker l(&gLock);
    return S().InitError;
}

QString RunIniFile() { return Data() + QStringLiteral("Profile/run.ini"); }
QString LastProfileIniFile() { return Data() + QStringLiteral("Profile/lastprofile.ini"); }
QString ResumeIniFile() { return Data() + QStringLiteral("Profile/resumeplayback.ini"); }

QString ProfileFileName()
{
    {
        // Until a profile is set the answer is Default.prf. SetupDataFolder clears the name, so
        // LoadLastProfileName belongs after it.
        QMutexLocker l(&gLock);
        if (!S().ProfileFile.isEmpty())
            return S().ProfileFile;
    }
    return Data() + QStringLiteral("Profile/Default.prf");
}

void SetProfileFileName(const QString &AFileName)
{
    QMutexLocker l(&gLock);
    S().ProfileFile = AFileName;
}

// ---- shared file names ------------------------------------------------------------------------

QString GetRestartFlagFileName() { return Data() + QStringLiteral("_tmp_restart"); }
QString GetCustomFieldsFileName() { return Data() + QStringLiteral("customfields.lst"); }
QString GetTagsListFileName() { return Data() + QStringLiteral("tagslist.lst"); }

QStringList LoadCustomFieldNames()
{
    QStringList names;
    QByteArray data;
    // A missing or unreadable file simply means no custom fields.
    if (!vc::ReadRegularFileOk(GetCustomFieldsFileName(), vc::MaxTextSideFileBytes, data))
        return names;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Only the line end is removed; spaces around a name belong to it.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        names << line;
        // At most five names are taken; blank lines were skipped above and do not use up a place.
        if (names.size() == 5)
            break;
    }
    return names;
}

QString GetTracksDBFileName(bool AShared)
{
    const QString d = Data();
    if (!AShared)
        return d + QStringLiteral("tracks.db");
    // The shared database lies one level up: for "/x/vellacast/Vellacast_7/" it is
    // "/x/vellacast/tracks.db". With the slash left on, QFileInfo::path would answer the folder
    // itself and not its parent.
    QString noSlash = d;
    while (noSlash.size() > 1 && noSlash.endsWith(QLatin1Char('/')))
        noSlash.chop(1);
    return WithSlash(QFileInfo(noSlash).path()) + QStringLiteral("tracks.db");
}

QString GetPermissionsFileName() { return TempFolder() + QStringLiteral("ptemp.dat"); }
QString GetLibraryTempPlaylistFileName() { return TempFolder() + QStringLiteral("TVTemp.m3u8"); }

QString GetGeneratorTempFileName(quint16 ANumber)
{
    // Number 42 gives "LSTemp_000042.m3u8". A quint16 has at most five digits, so the number fills
    // exactly six places, and IsGeneratorTempFile counts on that width.
    return TempFolder() + QStringLiteral("LSTemp_%1.m3u8").arg(ANumber, 6, 10, QLatin1Char('0'));
}

bool IsGeneratorTempFile(const QString &APath)
{
    // The number and ".m3u8" (the last 11 characters) do not count. File names compare
    // with case here.
    const QString prefix = Data() + QStringLiteral("Temp/LSTemp_");
    return APath.size() >= 11 && APath.left(APath.size() - 11) == prefix;
}

QString GetPlaylistWindowTempFileName(int AN)
{
    return TempFolder() + QStringLiteral("PlaylistWindow_%1.m3u8").arg(AN);
}

namespace {
QString LangDir()
{
    // The function is copied under the lock and called outside it, so it may use this file's
    // functions without locking twice. Without a function, or with an empty answer, the folder is
    // "En".
    std::function<QString()> f;
    {
        QMutexLocker l(&gLock);
        f = S().LangDir;
    }
    const QString d = f ? f() : QString();
    return d.isEmpty() ? QStringLiteral("En") : d;
}
} // namespace

QString GetHelpFileName() { return Program() + QStringLiteral("Lang/") + LangDir() + QStringLiteral("/help.chm"); }

QString GetLangFileName(const QString &AName)
{
    // An empty name stands for the program's own language file; another name is used as given.
    return Program() + QStringLiteral("Lang/") + LangDir() + QLatin1Char('/') +
           (AName.isEmpty() ? ProgramLangFileName() : AName);
}

QString ProgramLangFileName()
{
    QMutexLocker l(&gLock);
    return S().LangFileName;
}

void SetProgramLangFileName(const QString &AName)
{
    QMutexLocker l(&gLock);
    S().LangFileName = AName.isEmpty() ? QStringLiteral("lang.ini") : AName;
}

// These settings may hold paths relative to the data folder. An empty setting, or none because no
// settings object is set, stays empty, so callers have to expect an empty path.
QString GetVoiceTracksFolder() { return ResolveDataPath(PlayerKey("VoiceTracksFolder")); }
QString GetReportFolder() { return ResolveDataPath(PlayerKey("sReportFolder")); }
QString GetXMLExportFileName() { return ResolveDataPath(PlayerKey("XMLExportFileName")); }
QString GetArtworkExportFileName() { return ResolveDataPath(PlayerKey("ArtworkExportFileName")); }
QString GetNextArtworkExportFileName() { return ResolveDataPath(PlayerKey("ArtworkExportFileNameNext")); }

QString GetRecentArtworkExportFileName(int AN)
{
    // The first "%N" takes the number; "%%" stands for "%".
    const QString pattern = PlayerKey("ArtworkExportFileNameRecent");
    // With number 3, "art%N.jpg" becomes "art3.jpg" and "%N-%N" becomes "3-%N"; "%d" works like
    // "%N".
    QString out;
    bool used = false;
    for (int i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar n = pattern[i + 1];
            // Pairs are read from the left, so "%%N" gives the text "%N" and no number.
            if (n == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            if (!used && (n == QLatin1Char('N') || n == QLatin1Char('d'))) {
                out += QString::number(AN);
                used = true;
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return ResolveDataPath(out);
}

QString ResolveDataPath(const QString &APath)
{
    QString r = APath;
    // One leading backslash means the data folder; two begin a network path, which is left alone.
    // With the data folder "/d/", "\Reports\Day" becomes "/d/Reports/Day".
    if (APath.size() >= 2 && APath[0] == QLatin1Char('\\') && APath[1] != QLatin1Char('\\')) {
        QString d = Data();
        // The data folder ends with a slash and the rest begins with one, so one of them has to
        // go.
        d.chop(1);
        QString rest = APath;
        rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
        r = d + rest;
    }
    // One trailing separator is dropped, but "/" alone stays because it is the root. A lone
    // backslash names no folder and becomes empty.
    if (r.size() > 1 && (r.endsWith(QLatin1Char('\\')) || r.endsWith(QLatin1Char('/'))))
        r.chop(1);
    else if (r == QLatin1String("\\"))
        r.clear();
    return r;
}

// ---- station clock -------------------------------------------------------------------------

namespace vc {

double TimeZoneOffsetDays(const QString &ATimeZoneS)
{
    const QString t = ATimeZoneS;
    auto num = [](const QString &s) {
        bool ok = false;
        const int v = s.trimmed().toInt(&ok);
        return ok ? v : 0; // digits that do not parse count as 0
    };
    double offset = 0;
    // "+5:30" and "+05:30" both come here: the hours are what lies between the sign and the last
    // three characters, giving 5 / 24 + 30 / 1440 = 0.2292 days.
    if (t.size() == 5 || t.size() == 6) {
        const int hours = num(t.mid(1, t.size() - 4));
        const int minutes = num(t.right(2));
        offset = hours / 24.0 + minutes / 1440.0;
    } else if (t.size() == 9) {
        // "-03:30:15" gives 12600 + 15 = 12615 seconds, as a part of a day.
        const int hours = num(t.mid(1, 2));
        const int minutes = num(t.mid(4, 2));
        const int seconds = num(t.mid(7, 2));
        offset = (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
    } else {
        return 0;
    }
    // The sign is applied at the end to the whole sum, so "-0:30" counts back although its hours
    // are 0.
    return t.startsWith(QLatin1Char('-')) ? -offset : offset;
}

} // namespace vc

QDateTime NowInTimeZone()
{
    double off;
    {
        QMutexLocker l(&gLock);
        off = S().ClockOffset;
    }
    // The offset shifts the computer's local time, not UTC. Rounding to whole milliseconds removes
    // the small error of keeping it as a fraction of a day.
    return QDateTime::currentDateTime().addMSecs(qRound64(off * 86400000.0));
}

void UpdateTimeZoneOffset(const QString &ATimeZoneS)
{
    // Worked out before the lock is taken; an empty or unknown form sets the offset to 0.
    const double off = vc::TimeZoneOffsetDays(ATimeZoneS);
    QMutexLocker l(&gLock);
    S().ClockOffset = off;
}

void UpdateTimeZoneOffset()
{
    // Needs the settings object to be set first, otherwise the offset becomes 0.
    UpdateTimeZoneOffset(PlayerKey("TimeZoneS"));
}

double GetTimeZoneOffset()
{
    QMutexLocker l(&gLock);
    return S().ClockOffset;
}

// ---- run statistics and last profile -------------------------------------------------------------

qint64 GetSessionUptimeMS() { return TickMS() - gRunStart.load(); }

qint64 StoredRunningTimeMS()
{
    QMutexLocker l(&gLock);
    return S().StoredRunningTimeMS;
}

void SetStoredRunningTimeMS(qint64 AValue)
{
    QMutexLocker l(&gLock);
    S().StoredRunningTimeMS = AValue;
}

// Computed anew from the two parts at each call, so saving the total repeatedly does not count a
// session twice.
qint64 GetTotalRunningTimeMS() { return GetSessionUptimeMS() + StoredRunningTimeMS(); }

int GetTotalLaunches()
{
    QMutexLocker l(&gLock);
    return S().TotalLaunches;
}

void SetTotalLaunches(int AValue)
{
    QMutexLocker l(&gLock);
    S().TotalLaunches = AValue;
}

void LoadRunStatistics()
{
    const QString file = RunIniFile();
    try {
        // The backup has its turn before Load, which reads the file as it then stands.
        RestoreFromBackup(file, true);
        IniFile ini;
        ini.Load(file);
        // Each call counts as a launch, so it belongs once into the program's start. A missing
        // file gives 0 + 1 = 1.
        const int launches = int(ini.ReadInteger(QStringLiteral("Stats"), QStringLiteral("TotalLaunches"), 0)) + 1;
        SetTotalLaunches(launches);
        ini.WriteString(QStringLiteral("Stats"), QStringLiteral("TotalLaunches"), QString::number(launches));
        // The file holds seconds: 120 becomes (120 + 1) * 1000 = 121000 ms. This must have run
        // before SaveRunningTime, which would otherwise write the current session alone over the
        // earlier total.
        SetStoredRunningTimeMS((ini.ReadInteger(QStringLiteral("Stats"), QStringLiteral("RunningTime"), 0) + 1) * 1000);
        ini.Save(file);
        // Copied only after a save that did not throw, so a failed save leaves the earlier backup
        // as it was.
        MakeBackupCopy(file);
    } catch (const EStreamError &) {
        // The statistics are not worth stopping a start for.
    }
}

void SaveRunningTime()
{
    const QString file = RunIniFile();
    try {
        IniFile ini;
        // Loaded again first so that the launch count and other keys survive the save.
        ini.Load(file);
        ini.WriteString(QStringLiteral("Stats"), QStringLiteral("RunningTime"),
                        QString::number(GetTotalRunningTimeMS() / 1000));
        ini.Save(file);
        MakeBackupCopy(file);
    } catch (const EStreamError &) {
    }
}

void SaveLastProfileName()
{
    const QString file = LastProfileIniFile();
    try {
        IniFile ini;
        ini.Load(file);
        // The file name alone is stored; LoadLastProfileName puts the current data folder's
        // Profile folder before it.
        ini.WriteString(QStringLiteral("LastProfile"), QStringLiteral("LastProfileName"),
                        QFileInfo(ProfileFileName()).fileName());
        ini.Save(file);
        MakeBackupCopy(file);
    } catch (const EStreamError &) {
    }
}

void LoadLastProfileName()
{
    const QString file = LastProfileIniFile();
    try {
        RestoreFromBackup(file, true);
        IniFile ini;
        ini.Load(file);
        QString name = ini.ReadString(QStringLiteral("LastProfile"), QStringLiteral("LastProfileName"),
                                      QStringLiteral("Default.prf"));
        // Only the file-name part: the value may come from a Windows installation.
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // "C:\Data\Profile\Morning.prf" comes down to "Morning.prf". The backslashes had to be
        // turned first, because QFileInfo does not split at them on Linux. A value ending in a
        // separator leaves no name, and the profile stays as it is.
        name = QFileInfo(name).fileName();
        if (name.isEmpty())
            return;
        SetProfileFileName(Data() + QStringLiteral("Profile/") + name);
    } catch (const EStreamError &) {
    }
}

// ---- remote file access ---------------------------------------------------------------------------

namespace {

// The data folder's settings, keys and logs: never handed out, though the folder's playlists,
// media and profiles (the "profile" command loads them) are.
bool IsDataFolderPrivate(const QString &APath)
{
    // Both sides are brought into the same comparable form before the text comparison. The added
    // slash keeps a neighbour such as "Vellacast_71" from passing as inside "Vellacast_7".
    const QString path = CanonicalForCompare(APath);
    const QString data = CanonicalForCompare(Data());
    if (path.isEmpty() || data.isEmpty() || !path.startsWith(data + QLatin1Char('/')))
        return false;
    // The path relative to the data folder: "Log/today.txt" is private by its first part,
    // "Profile/run.ini" by its ending, while "Profile/Default.prf" is neither. Case does not
    // matter in these tests.
    const QString inside = path.mid(data.size() + 1);
    return inside.section(QLatin1Char('/'), 0, 0).compare(QLatin1String("Log"), Qt::CaseInsensitive) == 0 ||
           inside.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive) ||
           inside.endsWith(QLatin1String(".key"), Qt::CaseInsensitive);
}

} // namespace

bool IsFileAccessAllowed(const QString &APath, bool AForReading)
{
    Q_UNUSED(AForReading);
    if (APath.trimmed().isEmpty())
        return false;
    // A NUL would cut the name the check sees short of the one the action uses; no file a
    // client names has any other control character either.
    for (const QChar c : APath)
        if (c.category() == QChar::Other_Control)
            return false;
    // The key that protects the stored passwords is never handed out, wherever it lies.
    const QString key = vc::SecretKeyFile();
    // The refusals come before the list of allowed folders, so that a folder on the list cannot
    // open the key file or the private files again.
    if (IsPathInFolder(APath, key) || IsDataFolderPrivate(APath))
        return false;
    // The data folder is on the list without being configured; the program's function can only add
    // to it.
    QStringList folders{Data()};
    std::function<QStringList()> more;
    {
        QMutexLocker l(&gLock);
        more = S().AccessFolders;
    }
    // Called without the lock, because the function may ask this file for folders or settings.
    if (more)
        folders += more();
    for (const QString &f : folders) {
        if (f.trimmed().isEmpty())
            continue;
        // An entry may be relative to the data folder, such as "\Music", and is resolved as the
        // other path settings are.
        if (IsPathInFolder(APath, ResolveDataPath(f)))
            return true;
    }
    // A path that no folder covers is refused.
    return false;
}

// ---- set-up ---------------------------------------------------------------------------------

namespace vc {

void MarkRunStart()
{
    gRunStart.store(TickMS());
}

void SetPlayerSettingsObject(QObject *APlayerSettings)
{
    // The caller keeps ownership. Passing null makes the settings read as empty, so it should be
    // done before the object is destroyed.
    QMutexLocker l(&gLock);
    S().PlayerSettings = APlayerSettings;
}

void SetLangDirFunction(std::function<QString()> AFunction)
{
    QMutexLocker l(&gLock);
    S().LangDir = std::move(AFunction);
}

void SetFileAccessFoldersFunction(std::function<QStringList()> AFunction)
{
    QMutexLocker l(&gLock);
    S().AccessFolders = std::move(AFunction);
}

bool HasFileAccessFoldersFunction()
{
    QMutexLocker l(&gLock);
    return bool(S().AccessFolders);
}

void SetupDataFolder(const QString &AProgramFolder, const QStringList &AArguments)
{
    // cleanPath removes a trailing slash, so it is put back afterwards.
    const QString P = WithSlash(QDir::cleanPath(AProgramFolder.isEmpty() ? ExeFolder() : AProgramFolder));
    {
        QMutexLocker l(&gLock);
        State &s = S();
        s.ProgramFolder = P;
        // Starting from empty values lets the set-up run again without leftovers. The functions,
        // the settings object, the clock offset and the statistics are kept. Until the data folder
        // is stored below, Data() answers the program folder.
        s.DataFolder.clear();
        s.UID.clear();
        s.InitError.clear();
        s.ProfileFile.clear();
    }

    // 1. uid.ini in the program folder; unreadable means no UID.
    QString uid, allUsers;
    // A missing uid.ini raises nothing and leaves the UID empty, which leads to step 3 just as an
    // unreadable one does.
    try {
        IniFile ini;
        ini.Load(P + QStringLiteral("uid.ini"));
        uid = ini.ReadString(QStringLiteral("Settings"), QStringLiteral("UID"), QString());
        allUsers = ini.ReadString(QStringLiteral("Settings"), QStringLiteral("Allusers"), QString());
    } catch (const EStreamError &) {
        uid.clear();
    }
    // 2. A separate data folder for remote voice tracking.
    const bool remoteVT = !AArguments.isEmpty() && AArguments.first() == QLatin1String("-remotevoicetrack");
    // The product name is part of the folder's name, so remote voice tracking does not share the
    // player's files.
    const QString product = remoteVT ? QStringLiteral("RemoteVoiceTrack") : QStringLiteral("Vellacast");

    // 3. No UID: the program folder is the data folder.
    if (uid.isEmpty()) {
        // Nothing is copied in this case: source and destination would be the same folder.
        QMutexLocker l(&gLock);
        S().DataFolder = P;
        return;
    }
    {
        QMutexLocker l(&gLock);
        S().UID = uid;
    }
    // 4. The per-user (or all-users) folder.
    const QString base = GetSpecialFolder(allUsers == QLatin1String("A") ? CSIDL_COMMON_APPDATA : CSIDL_APPDATA);
    // UID 7 gives "vellacast/Vellacast_7/" under the base folder, so installations with different
    // UIDs keep separate data. The closing slash is required by the code that appends names.
    const QString D = base + QStringLiteral("vellacast/") + product + QLatin1Char('_') + uid + QLatin1Char('/');
    {
        QMutexLocker l(&gLock);
        S().DataFolder = D;
    }
    // 5. Remote voice tracking only needs the folder.
    if (remoteVT) {
        QDir().mkpath(D);
        return;
    }
    // 6. First run.
    if (!QFileInfo(D + QStringLiteral("Profile")).isDir()) {
        // The empty name creates the data folder itself. Profile marks the first run as done, so
        // the presets are copied on this start alone, even if that copy fails.
        for (const char *sub : {"", "Profile", "Log", "VoiceTracks"})
            QDir().mkpath(D + QLatin1String(sub));
        try {
            CopyFolderTree(P + QStringLiteral("Presets"), D + QStringLiteral("Presets"), false, true);
        } catch (const EDirCopyException &e) {
            AddInitError(QStringLiteral("Profile init error: ") + e.Message());
        }
    }
    // 7. Every start.
    for (const char *name : {"line.in", "line2.in"}) {
        const QString src = P + QLatin1String(name);
        const QString dst = D + QLatin1String(name);
        // Copied only while missing, so a file changed in the data folder is not overwritten.
        if (QFileInfo::exists(src) && !QFileInfo::exists(dst))
            CopyOver(src, dst);
    }
    for (const char *sub : {"Style", "Templates"}) {
        // The try stands inside the loop so that a failure with Style does not keep Templates from
        // being copied. The message is kept for GetSettingsInitError and the start goes on.
        try {
            CopyFolderTree(P + QLatin1String(sub), D + QLatin1String(sub), false, true);
        } catch (const EDirCopyException &e) {
            AddInitError(QStringLiteral("Init error: ") + e.Message());
        }
    }
    for (const char *style : {"Light", "Dark", "Flat", "Black"}) {
        const QString rel = QStringLiteral("Style/") + QLatin1String(style) + QStringLiteral(".vcstyle");
        if (QFileInfo::exists(P + rel)) {
            // These four styles are replaced at every start, so changes to them in the data folder
            // do not last. The folder is made here too, as the tree copy above may have failed.
            QDir().mkpath(D + QStringLiteral("Style"));
            CopyOver(P + rel, D + rel);
        }
    }
    const QString example = QStringLiteral("textconversion-example.txt");
    // The example is refreshed at every start as well; a failed copy is ignored.
    if (QFileInfo::exists(P + example))
        CopyOver(P + example, D + example);
}

} // namespace vc
