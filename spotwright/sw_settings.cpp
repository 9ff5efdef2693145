/*
 * Keeps the current profile's settings, with their tracks, marks and hour and minute selections,
 * and works out the files they live in. One SwState behind a mutex holds the settings folder, the
 * profile name and the current TSpotwrightIni. The folder has to be set before a settings object
 * is built, because the constructor derives WorkFolder from it; the profile name then selects the
 * file to read, and ReplaceSettings installs the result. The mutex guards the pointer, not the
 * object behind it, so a pointer from Settings() must not be used after a replacement has freed
 * the object. Priorities in the old scale are converted after reading.
 */
#include "spotwright/sw_settings.h"

#include "core/datafolder.h"
#include "core/exception.h"
#include "core/settingsfailures.h"
#include "core/sysutils.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <algorithm>
#include <atomic>
#include <cxxabi.h>
#include <typeinfo>

namespace {

// Initializing these constants is what makes the registration run at program start.
const bool kFreshIni = vc::RegisterFreshSettings(&TSpotwrightIni::staticMetaObject, [] { return new TSpotwrightIni; });
const bool kFreshAd = vc::RegisterFreshSettings(&TAdTrackPar::staticMetaObject, [] { return new TAdTrackPar; });

// Lock guards the three members below it. QMutex is not recursive, so no function that takes it
// may be called while it is held.
struct SwState
{
    QMutex Lock;
    QString SettingsFolder;
    QString CurrentProfile;
    std::unique_ptr<TSpotwrightIni> Current;
};

// Built at the first call, so it is ready even for code that runs during static initialization.
SwState &S()
{
    static SwState s;
    return s;
}

// typeid on the reference gives the thrown type, not the base: "St13runtime_error" is shown as
// "std::runtime_error". The demangled name comes from malloc, hence std::free once it has been
// copied; when demangling fails the raw name is used and free gets a null pointer.
QString ClassNameOf(const std::exception &E)
{
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : typeid(E).name());
    std::free(name);
    return result;
}

// A text of the wrong length is not padded but replaced: ten characters where 24 are expected
// become 24 zeros, and the selection is lost.
void FixLength(QString &AText, int ALength)
{
    if (AText.size() != ALength)
        AText = QString(ALength, QLatin1Char('0'));
}

} // namespace

// ---- marks -----------------------------------------------------------------------------

void TMarkItem::AssignTo(TCollectionItem *ADest) const
{
    // The cast gives null for another item type, which is then left to the base class.
    if (auto *d = qobject_cast<TMarkItem *>(ADest)) {
        d->Hour = Hour;
        d->Minute = Minute;
        d->Day = Day;
        return;
    }
    TCollectionItem::AssignTo(ADest);
}

TMarkItem *TMarks::Add(int AHour, int AMinute, int ADay)
{
    TMarkItem *m = Add();
    m->Hour = AHour;
    m->Minute = AMinute;
    m->Day = ADay;
    return m;
}

int TMarks::GetMarkIdx(int H, int M, int D) const
{
    for (int i = 0; i < Count(); ++i) {
        const TMarkItem *m = GetItem(i);
        if (m->Day == D && m->Hour == H && m->Minute == M)
            return i;
    }
    return -1;
}

void TMarks::CleanMarks()
{
    TSpotwrightIni *s = vc::sw::Settings();
    // Runs backwards because Delete shifts the later items down; a forward loop would step over
    // the one after each deletion. A mark at 9:30 goes as soon as either hour 9 or minute 30 is
    // switched off in the current settings.
    for (int i = Count() - 1; i >= 0; --i) {
        const TMarkItem *m = GetItem(i);
        if (!s->GetHours(m->Hour) || !s->GetMinutes(m->Minute))
            Delete(i);
    }
}

// ---- advertisements ----------------------------------------------------------------------

TAdTrackPar::TAdTrackPar(const QString &AFN, QObject *AParent) : QObject(AParent), FMarks(new TMarks(this)), FN(AFN) {}

void TAdTrackPar::Read()
{
    // Without a file the defaults stay in place.
    if (FN.isEmpty() || !QFileInfo::exists(FN))
        return;
    try {
        ReadComponentTextFile(this, FN);
    } catch (const Exception &) {
        // a damaged parameter file leaves what was read so far
    }
}

void TAdTrackPar::Save()
{
    try {
        // The folder may not exist yet at the first save. A failure reaches the user as a message
        // and is not returned to the caller.
        QDir().mkpath(QFileInfo(FN).absolutePath());
        WriteComponentTextFile(this, FN);
    } catch (const Exception &e) {
        MyMessageBox(QStringLiteral("Unable to save track parameters for %1 (%2: %3)")
                         .arg(AdFN, ClassNameOf(e), e.Message()),
                     QStringLiteral("Error"), MB_ICONERROR);
    }
}

void TAdTrackPar::Assign(const TAdTrackPar &ASource)
{
    if (&ASource == this)
        return;
    // The marks are copied into this object's own collection, while FN is taken over as it is, so
    // a later Save of the copy writes to the source's file. A new field needs its own line here,
    // or copies will lack it.
    FMarks->Assign(ASource.FMarks);
    Priority = ASource.Priority;
    PriorityUpdated = ASource.PriorityUpdated;
    Active = ASource.Active;
    IsStart = ASource.IsStart;
    Start = ASource.Start;
    StartH = ASource.StartH;
    IsEnd = ASource.IsEnd;
    End2 = ASource.End2;
    EndH = ASource.EndH;
    AType = ASource.AType;
    Comment = ASource.Comment;
    DisplayGroup = ASource.DisplayGroup;
    DisplayName = ASource.DisplayName;
    AltTracks = ASource.AltTracks;
    BgColor = ASource.BgColor;
    FN = ASource.FN;
    AdFN = ASource.AdFN;
}

void TAdTrackPar::MigratePriority()
{
    // Converting twice would ruin the value: 5 becomes 59, and a second pass would make that 599,
    // cut to 98.
    if (PriorityUpdated)
        return;
    // 0 becomes 9 and 8 becomes 89; 9 would become 99 and is held at 98.
    Priority = std::clamp(Priority * 10 + 9, 0, 98);
    PriorityUpdated = true;
}

// The parameters are a child of the item and are destroyed with it.
TAdTrack::TAdTrack(TCollection *ACollection) : TCollectionItem(ACollection), FValue(new TAdTrackPar(QString(), this)) {}

void TAdTrack::AssignTo(TCollectionItem *ADest) const
{
    if (auto *d = qobject_cast<TAdTrack *>(ADest)) {
        d->SetValue(*FValue);
        return;
    }
    TCollectionItem::AssignTo(ADest);
}

// Compares addresses, so an equal copy of a track is not found.
int TAdTracks::IndexOf(const TAdTrackPar *AValue) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->GetValue() == AValue)
            return i;
    return -1;
}

TAdTrackPar *TAdTracks::AddNew()
{
    TAdTrackPar *ad = Add()->GetValue();
    // A new track is already in the new scale; without the flag the next migration would multiply
    // its priority.
    ad->PriorityUpdated = true;
    return ad;
}

// ---- the profile ---------------------------------------------------------------------------

TSpotwrightIni::TSpotwrightIni(QObject *AParent)
    : QObject(AParent), FAdTracks(new TAdTracks(this)),
      WorkFolder(vc::sw::SettingsFolder() + QStringLiteral("AdPlaylists/")), FListCols(new TMyColumns(this))
{
}

// Drops duplicates without regard to case, keeping the first spelling, and sorts the rest: "News",
// "ads", "NEWS" becomes "ads", "News".
void TSpotwrightIni::SetMinimizedGroups(const QStringList &AValue)
{
    QStringList sorted;
    for (const QString &g : AValue) {
        const bool dup = std::any_of(sorted.cbegin(), sorted.cend(),
                                     [&](const QString &x) { return x.compare(g, Qt::CaseInsensitive) == 0; });
        if (!dup)
            sorted.append(g);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    MinimizedGroups = sorted;
}

bool TSpotwrightIni::Read(const QString &AFileName)
{
    vc::TSettingsLoadOptions opts;
    const vc::TSettingsLoadResult r = vc::LoadSettingsFile(this, AFileName, opts);
    // A file restored from its backup may hold old priorities just as the main file may, so both
    // are migrated.
    if (r.Status == vc::TSettingsLoadStatus::Loaded || r.Status == vc::TSettingsLoadStatus::RestoredFromBackup) {
        MigratePriority();
        return true;
    }
    // A missing file counts as success: a new profile starts with its defaults. Every other status
    // is a failure.
    return r.Status == vc::TSettingsLoadStatus::Missing;
}

bool TSpotwrightIni::Save(const QString &AFileName)
{
    try {
        QDir().mkpath(QFileInfo(AFileName).absolutePath());
        vc::SaveSettingsFile(this, AFileName, true);
        return true;
    } catch (const Exception &e) {
        vc::ReportSettingsSaveError(QStringLiteral("Error saving: ") + e.Message(), e);
        return false;
    }
}

namespace {

// One "0"/"1" character of a selection text; a text of the wrong length starts over.
bool GetFlag(QString &AText, int ALength, int I)
{
    // Even a query may rewrite the text, which is why the getters take it by non-const reference.
    // An index outside the range reads as false.
    FixLength(AText, ALength);
    return I >= 0 && I < ALength && AText.at(I) == QLatin1Char('1');
}

void SetFlag(QString &AText, int ALength, int I, bool AValue)
{
    // The length is put right even when the index is out of range and nothing is set.
    FixLength(AText, ALength);
    if (I >= 0 && I < ALength)
        AText[I] = AValue ? QLatin1Char('1') : QLatin1Char('0');
}

} // namespace

// The character's position is the hour or minute itself: position 0 of the 24 stands for hour 0.
bool TSpotwrightIni::GetHours(int I) { return GetFlag(SHours, 24, I); }
void TSpotwrightIni::SetHours(int I, bool AValue) { SetFlag(SHours, 24, I, AValue); }
bool TSpotwrightIni::GetMinutes(int I) { return GetFlag(SMinutes, 60, I); }
void TSpotwrightIni::SetMinutes(int I, bool AValue) { SetFlag(SMinutes, 60, I, AValue); }

void TSpotwrightIni::GetHoursAndMinutesList(QStringList &AHours, QStringList &AMinutes)
{
    AHours.clear();
    AMinutes.clear();
    // The numbers have no leading zero, so hour 7 is listed as "7", and both lists come out in
    // ascending order.
    for (int h = 0; h < 24; ++h)
        if (GetHours(h))
            AHours.append(QString::number(h));
    for (int m = 0; m < 60; ++m)
        if (GetMinutes(m))
            AMinutes.append(QString::number(m));
}

// May be called again at any time, because each track's own flag stops a second conversion.
void TSpotwrightIni::MigratePriority()
{
    for (int i = 0; i < FAdTracks->Count(); ++i)
        FAdTracks->GetItem(i)->GetValue()->MigratePriority();
}

// ---- folders and profiles -----------------------------------------------------------------

namespace vc::sw {

// An empty path becomes "/".
QString WithSlash(const QString &APath) { return APath.endsWith(QLatin1Char('/')) ? APath : APath + QLatin1Char('/'); }

void InitUserDir()
{
    const QString uid = InstallationUID();
    QString folder = AppDir();
    // With an installation id the settings get a folder of their own under the user's application
    // data; without one they stay in the program's folder.
    if (!uid.isEmpty()) {
        folder = WithSlash(GetSpecialFolder(CSIDL_APPDATA)) + QStringLiteral("vellacast/Vellacast_") + uid + QLatin1Char('/');
        QDir().mkpath(folder);
    }
    SetSettingsFolder(folder);
}

QString SettingsFolder()
{
    QMutexLocker l(&S().Lock);
    // Until a folder has been set, the program's folder serves instead.
    return S().SettingsFolder.isEmpty() ? AppDir() : S().SettingsFolder;
}

void SetSettingsFolder(const QString &AFolder)
{
    QMutexLocker l(&S().Lock);
    S().SettingsFolder = WithSlash(AFolder);
}

QString ProfileExt() { return QStringLiteral("adsprofile"); }
QString GetProfileFolder() { return SettingsFolder() + QStringLiteral("Profile/Spotwright/"); }
QString GetProfileFileName(const QString &AName) { return GetProfileFolder() + AName + QLatin1Char('.') + ProfileExt(); }
QString GetDefaultSettingsFileName() { return SettingsFolder() + QStringLiteral("spotwright.ini"); }

void SetCurrentProfile(const QString &AName)
{
    QMutexLocker l(&S().Lock);
    S().CurrentProfile = AName;
}

QString CurrentProfile()
{
    QMutexLocker l(&S().Lock);
    return S().CurrentProfile;
}

// The full path of the default settings file counts as the default profile too, not just the empty
// name. The calls here take the lock themselves, so it must not be held by the caller.
bool IsDefaultProfile()
{
    const QString name = CurrentProfile();
    return name.isEmpty() || name.compare(GetDefaultSettingsFileName(), Qt::CaseInsensitive) == 0;
}

QString GetCurrentSettingsFileName()
{
    return IsDefaultProfile() ? GetDefaultSettingsFileName() : GetProfileFileName(CurrentProfile());
}

QStringList GetProfileList()
{
    QStringList names;
    const QFileInfoList files = QDir(GetProfileFolder()).entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    // Splits at the last dot, the reverse of GetProfileFileName: "a.b.adsprofile" gives "a.b". The
    // extension has to match in case, and the names come in no particular order.
    for (const QFileInfo &fi : files)
        if (fi.suffix() == ProfileExt())
            names.append(fi.completeBaseName());
    return names;
}

TSpotwrightIni *Settings()
{
    QMutexLocker l(&S().Lock);
    if (!S().Current) {
        // Building under the lock would deadlock, since SettingsFolder takes the same mutex.
        l.unlock(); // the constructor asks for the settings folder
        auto fresh = std::make_unique<TSpotwrightIni>();
        l.relock();
        // Another thread may have installed an object while the lock was open; that one is kept
        // and the fresh one dropped.
        if (!S().Current)
            S().Current = std::move(fresh);
    }
    return S().Current.get();
}

namespace {
// Goes up with each replacement, so code that keeps values from the settings can tell that they
// are out of date. The first object built by Settings() does not count. Being atomic, it can be
// read without the lock.
std::atomic<uint64_t> gSettingsGeneration{0};
} // namespace

uint64_t SettingsGeneration() { return gSettingsGeneration.load(); }

// The old object goes once the lock is let go.
void ReplaceSettings(std::unique_ptr<TSpotwrightIni> ASettings) { ExchangeSettings(std::move(ASettings)); }

// The caller owns the returned object, which is null if none was installed. Passing null makes the
// next Settings() call build a fresh object with defaults.
std::unique_ptr<TSpotwrightIni> ExchangeSettings(std::unique_ptr<TSpotwrightIni> ASettings)
{
    QMutexLocker l(&S().Lock);
    std::unique_ptr<TSpotwrightIni> old = std::move(S().Current);
    S().Current = std::move(ASettings);
    ++gSettingsGeneration;
    return old;
}

QString GetLegacyAdFileName(const QString &AAudioFile)
{
    // The files were named in lower case on a file system that ignores case; the exact
    // name is looked for first where case matters.
    const QString exact = AAudioFile + QStringLiteral(".spotwright");
    if (QFileInfo::exists(exact))
        return exact;
    // Lowers the whole path, folders included, and is returned without a check that the file
    // exists.
    return exact.toLower();
}

std::unique_ptr<TAdTrackPar> LoadLegacyAdFile(const QString &AAudioFile)
{
    auto ad = std::make_unique<TAdTrackPar>(GetLegacyAdFileName(AAudioFile));
    ad->AdFN = AAudioFile;
    // Both the audio file and its parameter file must exist; otherwise the result holds defaults
    // apart from its two file names.
    if (QFileInfo::exists(AAudioFile) && QFileInfo::exists(ad->FN)) {
        ad->Read();
        ad->MigratePriority();
    }
    // Set only after the migration, which would do nothing if the flag were already there. It also
    // covers the case where nothing was read, as the defaults need no conversion.
    ad->PriorityUpdated = true;
    return ad;
}

QString GetGridPresetFolder() { return UsrDir() + QStringLiteral("Presets/Spotwright/"); }
QString GetGridPresetFileName(const QString &AName) { return GetGridPresetFolder() + AName + QStringLiteral(".grid"); }

bool LoadGridPreset(const QString &AName, TAdTrackPar &AAd)
{
    // Read into a scratch object, so a damaged preset leaves AAd untouched and a good one changes
    // only its marks.
    TAdTrackPar preset;
    try {
        ReadComponentTextFile(&preset, GetGridPresetFileName(AName));
    } catch (const Exception &) {
        return false;
    }
    AAd.GetMarks()->Assign(preset.GetMarks());
    return true;
}

bool SaveGridPreset(const QString &AName, const TAdTrackPar &AAd, QString *AError)
{
    TAdTrackPar preset;
    preset.GetMarks()->Assign(AAd.GetMarks());
    // Only the marks come from AAd; the flag keeps the preset's default priority from being
    // converted later.
    preset.PriorityUpdated = true;
    try {
        QDir().mkpath(GetGridPresetFolder());
        WriteComponentTextFile(&preset, GetGridPresetFileName(AName));
        return true;
    } catch (const Exception &e) {
        // AError is optional and is written only on failure.
        if (AError)
            *AError = e.Message();
        return false;
    }
}

QStringList GetGridPresetList()
{
    QStringList names;
    for (const QFileInfo &fi : QDir(GetGridPresetFolder()).entryInfoList({QStringLiteral("*.grid")}, QDir::Files, QDir::Name))
        names.append(fi.completeBaseName());
    return names;
}

// Counts from 30 December 1899 as day 0, so 1 January 1900 is 2; earlier dates are negative.
qint64 DayNumber(const QDate &ADate) { return QDate(1899, 12, 30).daysTo(ADate); }

double DateTimeValue(const QDateTime &ADateTime)
{
    const QTime t = ADateTime.time();
    // The time is added as a fraction of the 86400000 milliseconds in a day: 1 January 1900 at
    // 18:00 gives 2.75.
    return double(DayNumber(ADateTime.date())) + t.msecsSinceStartOfDay() / 86400000.0;
}

} // namespace vc::sw
