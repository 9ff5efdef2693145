#pragma once
// The advertisement profile: its block times, advertisements with their block slots,
// export options and window state (TSpotwrightIni), the folders and files profiles live
// in, the legacy per-advertisement files and the grid presets. One object is current at
// a time; everything of the program reads it.
#include "core/settingscollections.h"
#include "core/settingsstore.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TMarkItem : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(int Hour MEMBER Hour)
    Q_PROPERTY(int Minute MEMBER Minute)
    Q_PROPERTY(int Day MEMBER Day)
public:
    explicit TMarkItem(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}
    int Hour = -1;
    int Minute = -1;
    int Day = -1; // 1 Sunday .. 7 Saturday
    void AssignTo(TCollectionItem *ADest) const override;
};

class TMarks : public TCollectionOf<TMarkItem>
{
    Q_OBJECT
public:
    using TCollectionOf<TMarkItem>::TCollectionOf;
    TMarkItem *Add(int AHour, int AMinute, int ADay);
    using TCollectionOf<TMarkItem>::Add;
    int GetMarkIdx(int H, int M, int D) const;
    bool HasMark(int H, int M, int D) const { return GetMarkIdx(H, M, D) != -1; }
    // Drops the marks whose hour or minute is not a block time of the current settings.
    void CleanMarks();
};

// One advertisement.
class TAdTrackPar : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("type:BgColor", "TColor")
    Q_PROPERTY(TMarks *Marks READ GetMarks CONSTANT)
    Q_PROPERTY(int Priority MEMBER Priority)
    Q_PROPERTY(bool PriorityUpdated MEMBER PriorityUpdated)
    Q_PROPERTY(bool Active MEMBER Active)
    Q_PROPERTY(bool IsStart MEMBER IsStart)
    Q_PROPERTY(qint64 Start MEMBER Start)
    Q_PROPERTY(int StartH MEMBER StartH)
    Q_PROPERTY(bool IsEnd MEMBER IsEnd)
    Q_PROPERTY(qint64 End2 MEMBER End2)
    Q_PROPERTY(int EndH MEMBER EndH)
    Q_PROPERTY(QString AType MEMBER AType)
    Q_PROPERTY(QString Comment MEMBER Comment)
    Q_PROPERTY(QString DisplayGroup MEMBER DisplayGroup)
    Q_PROPERTY(QString DisplayName MEMBER DisplayName)
    Q_PROPERTY(QStringList AltTracks MEMBER AltTracks)
    Q_PROPERTY(TColor BgColor MEMBER BgColor)

public:
    explicit TAdTrackPar(const QString &AFN = QString(), QObject *AParent = nullptr);
    TMarks *GetMarks() const { return FMarks; }

    TMarks *FMarks;
    int Priority = 49; // 0..98, smaller first
    bool PriorityUpdated = false;
    bool Active = true;
    bool IsStart = false;
    qint64 Start = 0; // whole days since 1899-12-30
    int StartH = 0;
    bool IsEnd = false;
    qint64 End2 = 0;
    int EndH = 23;
    QString AType;
    QString Comment;
    QString DisplayGroup;
    QString DisplayName;
    QStringList AltTracks;
    TColor BgColor = clWindow;

    // Not stored.
    QString FN;   // the file Read and Save use
    QString AdFN; // legacy: the advertisement's audio file
    QStringList FAdsList; // the files still to play in this rotation
    int FOrder = 0;
    int FItemIndex = -1;

    int GetMarkIdx(int H, int M, int D) const { return FMarks->GetMarkIdx(H, M, D); }
    bool HasMark(int H, int M, int D) const { return FMarks->HasMark(H, M, D); }
    void Read();
    void Save();
    // Copies every stored property, FN and AdFN; not the run-time fields.
    void Assign(const TAdTrackPar &ASource);
    // p becomes p * 10 + 9 within 0..98 unless the priority is in the new range already.
    void MigratePriority();
};

class TAdTrack : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(TAdTrackPar *Value READ GetValue CONSTANT)
public:
    explicit TAdTrack(TCollection *ACollection = nullptr);
    TAdTrackPar *GetValue() const { return FValue; }
    void SetValue(const TAdTrackPar &AValue) { FValue->Assign(AValue); }
    void AssignTo(TCollectionItem *ADest) const override;

private:
    TAdTrackPar *FValue;
};

class TAdTracks : public TCollectionOf<TAdTrack>
{
    Q_OBJECT
public:
    using TCollectionOf<TAdTrack>::TCollectionOf;
    // The position of the item that holds that very object; -1 when none does.
    int IndexOf(const TAdTrackPar *AValue) const;
    // A new advertisement as the program makes one: its priority counts as upgraded.
    TAdTrackPar *AddNew();
};

class TSpotwrightIni : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("type:ColorFontChecked", "TColor")
    Q_CLASSINFO("type:ColorFontUnchecked", "TColor")
    Q_CLASSINFO("type:ColorChecked", "TColor")
    Q_CLASSINFO("type:ColorUnchecked", "TColor")
    Q_CLASSINFO("secret:RemotePassword", "")
    // block layout and playlist files
    Q_PROPERTY(QString SHours MEMBER SHours)
    Q_PROPERTY(QString SMinutes MEMBER SMinutes)
    Q_PROPERTY(int Second MEMBER Second)
    Q_PROPERTY(TAdTracks *AdTracks READ GetAdTracks CONSTANT)
    Q_PROPERTY(QStringList Ads MEMBER Ads)
    Q_PROPERTY(int Version MEMBER Version)
    Q_PROPERTY(QString WorkFolder MEMBER WorkFolder)
    Q_PROPERTY(QString FileNameTemplate MEMBER FileNameTemplate)
    Q_PROPERTY(int PlaylistFormat MEMBER PlaylistFormat)
    Q_PROPERTY(bool GenerateEmpty MEMBER GenerateEmpty)
    Q_PROPERTY(bool EmptyIntro MEMBER EmptyIntro)
    Q_PROPERTY(bool EmptyOutro MEMBER EmptyOutro)
    Q_PROPERTY(bool EmptySweeper MEMBER EmptySweeper)
    Q_PROPERTY(QString BlockIntro MEMBER BlockIntro)
    Q_PROPERTY(QString BlockOutro MEMBER BlockOutro)
    Q_PROPERTY(bool BlockIntroProcessTL MEMBER BlockIntroProcessTL)
    Q_PROPERTY(bool BlockOutroProcessTL MEMBER BlockOutroProcessTL)
    Q_PROPERTY(bool PackIntoContainer MEMBER PackIntoContainer)
    Q_PROPERTY(QString ContainerName MEMBER ContainerName)
    Q_PROPERTY(bool ResolveTypeConflicts MEMBER ResolveTypeConflicts)
    Q_PROPERTY(int ResolveTypeConflictAlgo MEMBER ResolveTypeConflictAlgo)
    // sweepers and separators
    Q_PROPERTY(bool UseSweepers MEMBER UseSweepers)
    Q_PROPERTY(QString SweeperFolder MEMBER SweeperFolder)
    Q_PROPERTY(int DesiredBlockLength MEMBER DesiredBlockLength)
    Q_PROPERTY(int SweeperSelection MEMBER SweeperSelection)
    Q_PROPERTY(int SweeperMargin MEMBER SweeperMargin)
    Q_PROPERTY(int MaxSweepers MEMBER MaxSweepers)
    Q_PROPERTY(bool SweeperUseGapKiller MEMBER SweeperUseGapKiller)
    Q_PROPERTY(bool UseSeparators MEMBER UseSeparators)
    Q_PROPERTY(QString SeparatorsFolder MEMBER SeparatorsFolder)
    Q_PROPERTY(int SeparatorProbability MEMBER SeparatorProbability)
    // event options
    Q_PROPERTY(bool EvImmediately MEMBER EvImmediately)
    Q_PROPERTY(bool EvQueue MEMBER EvQueue)
    Q_PROPERTY(bool EvDelPrev MEMBER EvDelPrev)
    Q_PROPERTY(bool EvClearMainPlaylist MEMBER EvClearMainPlaylist)
    Q_PROPERTY(bool EvAddToPlaylistEnd MEMBER EvAddToPlaylistEnd)
    Q_PROPERTY(bool EvShuffle MEMBER EvShuffle)
    Q_PROPERTY(bool EvDoNotDel MEMBER EvDoNotDel)
    Q_PROPERTY(bool EvOverlay MEMBER EvOverlay)
    Q_PROPERTY(bool EvOverrideRelay MEMBER EvOverrideRelay)
    Q_PROPERTY(bool EvPause MEMBER EvPause)
    Q_PROPERTY(bool EvIsDTMF MEMBER EvIsDTMF)
    Q_PROPERTY(bool EvIsExitDTMF MEMBER EvIsExitDTMF)
    Q_PROPERTY(bool EvDTMFOnly MEMBER EvDTMFOnly)
    Q_PROPERTY(bool EvDoNotRunIfStopped MEMBER EvDoNotRunIfStopped)
    Q_PROPERTY(bool EvMaxTimeWaitOn MEMBER EvMaxTimeWaitOn)
    Q_PROPERTY(bool EvUseFillers MEMBER EvUseFillers)
    Q_PROPERTY(bool EvFillerAllowMax MEMBER EvFillerAllowMax)
    Q_PROPERTY(bool EvStartEarlier MEMBER EvStartEarlier)
    Q_PROPERTY(bool EvFillersRecurse MEMBER EvFillersRecurse)
    Q_PROPERTY(int EvMusicLev MEMBER EvMusicLev)
    Q_PROPERTY(int EvMaxTimeWaitSec MEMBER EvMaxTimeWaitSec)
    Q_PROPERTY(int EvMaxTimeWaitAction MEMBER EvMaxTimeWaitAction)
    Q_PROPERTY(int EvFillerMaxAmount MEMBER EvFillerMaxAmount)
    Q_PROPERTY(int EvFontColor MEMBER EvFontColor)
    Q_PROPERTY(int EvBackColor MEMBER EvBackColor)
    Q_PROPERTY(QString EvDTMFString MEMBER EvDTMFString)
    Q_PROPERTY(QString EvDTMFExitString MEMBER EvDTMFExitString)
    Q_PROPERTY(QString EvGroup MEMBER EvGroup)
    Q_PROPERTY(QString EvFillersSource MEMBER EvFillersSource)
    // export options
    Q_PROPERTY(bool ExportEvents MEMBER ExportEvents)
    Q_PROPERTY(bool CreateUpdateEvent MEMBER CreateUpdateEvent)
    Q_PROPERTY(int UpdateEventPeriod MEMBER UpdateEventPeriod)
    Q_PROPERTY(QString UpdateEventGroup MEMBER UpdateEventGroup)
    Q_PROPERTY(bool Remote MEMBER Remote)
    Q_PROPERTY(QString RemoteAddress MEMBER RemoteAddress)
    Q_PROPERTY(int RemotePort MEMBER RemotePort)
    Q_PROPERTY(QString RemotePassword MEMBER RemotePassword)
    Q_PROPERTY(bool RemoteExportAudio MEMBER RemoteExportAudio)
    // window, list and grid state
    Q_PROPERTY(int State MEMBER State)
    Q_PROPERTY(int X MEMBER X)
    Q_PROPERTY(int Y MEMBER Y)
    Q_PROPERTY(int W MEMBER W)
    Q_PROPERTY(int H MEMBER H)
    Q_PROPERTY(QString Style MEMBER Style)
    Q_PROPERTY(int SortColumn MEMBER SortColumn)
    Q_PROPERTY(int SortDirection MEMBER SortDirection)
    Q_PROPERTY(QStringList MinimizedGroups READ GetMinimizedGroups WRITE SetMinimizedGroups)
    Q_PROPERTY(TMyColumns *ListCols READ GetListCols CONSTANT)
    Q_PROPERTY(TColor ColorFontChecked MEMBER ColorFontChecked)
    Q_PROPERTY(TColor ColorFontUnchecked MEMBER ColorFontUnchecked)
    Q_PROPERTY(TColor ColorChecked MEMBER ColorChecked)
    Q_PROPERTY(TColor ColorUnchecked MEMBER ColorUnchecked)
    Q_PROPERTY(QStringList CustomColors MEMBER CustomColors)
    Q_PROPERTY(bool ShowAdCountInCells MEMBER ShowAdCountInCells)
    Q_PROPERTY(bool ExtendedPriorityRange MEMBER ExtendedPriorityRange)
    Q_PROPERTY(int WarnBlockSec MEMBER WarnBlockSec)
    Q_PROPERTY(int WarnAdsCnt MEMBER WarnAdsCnt)
    Q_PROPERTY(int PrelistenVol MEMBER PrelistenVol)
    Q_PROPERTY(QString AdsDir MEMBER AdsDir)
    Q_PROPERTY(QString InstanceName MEMBER InstanceName)
    Q_PROPERTY(QString ProfileReportName MEMBER ProfileReportName)
    Q_PROPERTY(bool FirstRun MEMBER FirstRun)

public:
    explicit TSpotwrightIni(QObject *AParent = nullptr);
    TAdTracks *GetAdTracks() const { return FAdTracks; }
    TMyColumns *GetListCols() const { return FListCols; }
    QStringList GetMinimizedGroups() const { return MinimizedGroups; }
    // Kept sorted without regard to case, duplicates dropped.
    void SetMinimizedGroups(const QStringList &AValue);

    QString SHours, SMinutes;
    int Second = 0;
    TAdTracks *FAdTracks;
    QStringList Ads;
    int Version = 0;
    QString WorkFolder;
    QString FileNameTemplate = QStringLiteral("%n %d_%h-%m");
    int PlaylistFormat = 1; // 0 m3u (ANSI), 1 m3u8 (UTF-8)
    bool GenerateEmpty = false, EmptyIntro = false, EmptyOutro = false, EmptySweeper = false;
    QString BlockIntro, BlockOutro;
    bool BlockIntroProcessTL = false, BlockOutroProcessTL = false;
    bool PackIntoContainer = false;
    QString ContainerName;
    bool ResolveTypeConflicts = true;
    int ResolveTypeConflictAlgo = 0;

    bool UseSweepers = false;
    QString SweeperFolder;
    int DesiredBlockLength = 0;
    int SweeperSelection = 0;
    int SweeperMargin = 2000;
    int MaxSweepers = 2;
    bool SweeperUseGapKiller = false;
    bool UseSeparators = false;
    QString SeparatorsFolder;
    int SeparatorProbability = 100;

    bool EvImmediately = false, EvQueue = false, EvDelPrev = false, EvClearMainPlaylist = false,
         EvAddToPlaylistEnd = false, EvShuffle = false, EvDoNotDel = false, EvOverlay = false,
         EvOverrideRelay = false, EvPause = false, EvIsDTMF = false, EvIsExitDTMF = false,
         EvDTMFOnly = false, EvDoNotRunIfStopped = false, EvMaxTimeWaitOn = false, EvUseFillers = false,
         EvFillerAllowMax = false, EvStartEarlier = false;
    bool EvFillersRecurse = true;
    int EvMusicLev = 0, EvMaxTimeWaitSec = 0, EvMaxTimeWaitAction = 0;
    int EvFillerMaxAmount = 120;
    int EvFontColor = int(clWindowText);
    int EvBackColor = int(clWindow);
    QString EvDTMFString, EvDTMFExitString, EvGroup, EvFillersSource;

    bool ExportEvents = false;
    bool CreateUpdateEvent = false;
    int UpdateEventPeriod = 0;
    QString UpdateEventGroup;
    bool Remote = false;
    QString RemoteAddress;
    int RemotePort = 9000;
    QString RemotePassword;
    bool RemoteExportAudio = true;

    int State = -1, X = 0, Y = 0, W = 0, H = 0;
    QString Style = QStringLiteral("Windows");
    int SortColumn = -1, SortDirection = 0;
    QStringList MinimizedGroups;
    TMyColumns *FListCols;
    TColor ColorFontChecked = clWindowText;
    TColor ColorFontUnchecked = 0x808080;
    TColor ColorChecked = clWindow;
    TColor ColorUnchecked = clWindow;
    QStringList CustomColors;
    bool ShowAdCountInCells = true;
    bool ExtendedPriorityRange = false;
    int WarnBlockSec = 0, WarnAdsCnt = 0;
    int PrelistenVol = 100;
    QString AdsDir, InstanceName, ProfileReportName;
    bool FirstRun = true;

    // The profile file: its backup restores a missing, empty or unparsable file (the user
    // is told, and the damaged file is never saved over); then old priorities upgrade.
    // False when neither could be read (the defaults stay).
    bool Read(const QString &AFileName);
    // Writes the file whole and at once, then its ".bak"; "Error saving: " on failure.
    bool Save(const QString &AFileName);

    bool GetHours(int I);
    void SetHours(int I, bool AValue);
    bool GetMinutes(int I);
    void SetMinutes(int I, bool AValue);
    // The checked hours and minutes as decimal texts, ascending.
    void GetHoursAndMinutesList(QStringList &AHours, QStringList &AMinutes);
    void MigratePriority();
};

// ---- folders, profiles and the current settings ------------------------------------------

namespace vc::sw {

// The path with one trailing "/".
QString WithSlash(const QString &APath);

// The settings folder: the per-user folder of this installation's UID, or the program
// folder without one (with a trailing "/"). InitUserDir works it out once at start.
void InitUserDir();
QString SettingsFolder();
// For tests: another settings folder.
void SetSettingsFolder(const QString &AFolder);

QString ProfileExt(); // "adsprofile"
QString GetProfileFolder();
QString GetProfileFileName(const QString &AName);
QString GetDefaultSettingsFileName();
void SetCurrentProfile(const QString &AName);
QString CurrentProfile();
bool IsDefaultProfile();
QString GetCurrentSettingsFileName();
// The named profiles, each a file with the profile extension in the profiles folder.
QStringList GetProfileList();

// The current settings (never null).
TSpotwrightIni *Settings();
// Makes a new object current; the previous one is freed.
void ReplaceSettings(std::unique_ptr<TSpotwrightIni> ASettings);
// Makes a new object current and hands the previous one back (null when none was made).
std::unique_ptr<TSpotwrightIni> ExchangeSettings(std::unique_ptr<TSpotwrightIni> ASettings);
// Counts the replacements: what was taken from an earlier object is no longer there.
uint64_t SettingsGeneration();

// The legacy parameter file of an advertisement's audio file.
QString GetLegacyAdFileName(const QString &AAudioFile);
// A legacy advertisement as the conversion takes it: its file's values, the priority
// upgraded; a missing file gives the defaults. Flagged as upgraded either way.
std::unique_ptr<TAdTrackPar> LoadLegacyAdFile(const QString &AAudioFile);

// Grid presets: "<name>.grid" in the data folder's "Presets/Spotwright/".
QString GetGridPresetFolder();
QString GetGridPresetFileName(const QString &AName);
// The marks of a grid preset into AAd (the rest of the file is not used); false when the
// preset cannot be read (AAd's marks stay).
bool LoadGridPreset(const QString &AName, TAdTrackPar &AAd);
// Writes the advertisement's marks as the preset, whole and at once; false and why.
bool SaveGridPreset(const QString &AName, const TAdTrackPar &AAd, QString *AError = nullptr);
// The preset names, each a ".grid" file in the folder.
QStringList GetGridPresetList();

// Day number (days since 1899-12-30) and back.
qint64 DayNumber(const QDate &ADate);
double DateTimeValue(const QDateTime &ADateTime);

} // namespace vc::sw
