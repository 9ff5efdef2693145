#pragma once
// The playlist generator's rule model: a preset (TGenSettings) with its playlist
// structure, categories and rules, the generator's program settings (TComGenSettings)
// and the preset files. The player reads these files and deletes presets; the generator
// edits and writes them. Every class keeps its keys as Q_PROPERTYs in file order.
#include "core/settingscollections.h"
#include "core/settingsstore.h"

#include <QString>
#include <QStringList>

// ---- the playlist structure and sub-category lists ---------------------------------------

class TIntListItem : public TCollectionItem
{
    Q_OBJECT
    Q_CLASSINFO("default:Weight", "0")
    Q_CLASSINFO("default:Cnt", "0")
    Q_PROPERTY(QString CatID MEMBER CatID)
    Q_PROPERTY(int Weight MEMBER Weight)
    Q_PROPERTY(int Cnt MEMBER Cnt)
public:
    explicit TIntListItem(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}
    QString CatID;  // a category's CategoryID
    int Weight = 0; // relative weight of a sub-category
    int Cnt = 0;    // the generator's running counter; not copied
    void AssignTo(TCollectionItem *ADest) const override;
};

class TIntList : public TCollectionOf<TIntListItem>
{
    Q_OBJECT
public:
    using TCollectionOf<TIntListItem>::TCollectionOf;
};

// ---- priority rules ------------------------------------------------------------------------

class TPriorityRule : public TCollectionItem
{
    Q_OBJECT
public:
    enum class TPriorityRuleKind { rkConditional, rkTags };
    Q_ENUM(TPriorityRuleKind)
    enum class TPriorityRuleCond { prPlaycount, prLastplayed, prYear, prGenre, prDateAdded, prLanguage };
    Q_ENUM(TPriorityRuleCond)
    enum class TPriorityRuleCmp { rcLess, rcGreater, rcEquals };
    Q_ENUM(TPriorityRuleCmp)
    enum class TPriorityRuleAction { rcDec, rcInc };
    Q_ENUM(TPriorityRuleAction)

private:
    Q_PROPERTY(TPriorityRuleKind Kind MEMBER Kind)
    Q_PROPERTY(TPriorityRuleCond Cond MEMBER Cond)
    Q_PROPERTY(TPriorityRuleCmp CondLE MEMBER CondLE)
    Q_PROPERTY(QString CondVal MEMBER CondVal)
    Q_PROPERTY(TPriorityRuleAction Actn MEMBER Actn)
    Q_PROPERTY(int ActnVal MEMBER ActnVal)
    Q_PROPERTY(bool HasTagsEnabled MEMBER HasTagsEnabled)
    Q_PROPERTY(QString HasTagsString MEMBER HasTagsString)
    Q_PROPERTY(bool DontHaveTagsEnabled MEMBER DontHaveTagsEnabled)
    Q_PROPERTY(QString DontHaveTagsString MEMBER DontHaveTagsString)

public:
    explicit TPriorityRule(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}
    TPriorityRuleKind Kind = TPriorityRuleKind::rkConditional;
    TPriorityRuleCond Cond = TPriorityRuleCond::prPlaycount;
    TPriorityRuleCmp CondLE = TPriorityRuleCmp::rcLess;
    QString CondVal;
    TPriorityRuleAction Actn = TPriorityRuleAction::rcDec;
    int ActnVal = 0;
    bool HasTagsEnabled = false;
    QString HasTagsString; // tags separated by tab characters
    bool DontHaveTagsEnabled = false;
    QString DontHaveTagsString;
    void AssignTo(TCollectionItem *ADest) const override;
};
using TPriorityRuleKind = TPriorityRule::TPriorityRuleKind;
using TPriorityRuleCond = TPriorityRule::TPriorityRuleCond;
using TPriorityRuleCmp = TPriorityRule::TPriorityRuleCmp;
using TPriorityRuleAction = TPriorityRule::TPriorityRuleAction;

class TPriorityRules : public TCollectionOf<TPriorityRule>
{
    Q_OBJECT
public:
    using TCollectionOf<TPriorityRule>::TCollectionOf;
};

// ---- separation rules ----------------------------------------------------------------------

class TSeparationRule : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(int Period MEMBER Period)
    Q_PROPERTY(int Field MEMBER Field)
    Q_PROPERTY(QString TagsString MEMBER TagsString)
public:
    explicit TSeparationRule(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}
    int Period = 0; // minutes
    int Field = 0;  // 0 genre, 1 year, 2 language, 3 gender, 4 tags
    QString TagsString;
    // Copies the tags too: a copy without them would separate on nothing.
    void AssignTo(TCollectionItem *ADest) const override;
};

class TSeparationRules : public TCollectionOf<TSeparationRule>
{
    Q_OBJECT
public:
    using TCollectionOf<TSeparationRule>::TCollectionOf;
};

// ---- tag rules -----------------------------------------------------------------------------

class TTagRule : public TCollectionItem
{
    Q_OBJECT
public:
    enum class TTagRuleKind { tkInclude, tkExclude };
    Q_ENUM(TTagRuleKind)

private:
    Q_PROPERTY(TTagRuleKind Kind MEMBER Kind)
    Q_PROPERTY(QStringList Tags MEMBER Tags)

public:
    explicit TTagRule(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}
    TTagRuleKind Kind = TTagRuleKind::tkInclude;
    QStringList Tags;
    QStringList TagsArray; // lower-case Tags for matching; not stored
    void InitTagsArray();
    void AssignTo(TCollectionItem *ADest) const override;
};
using TTagRuleKind = TTagRule::TTagRuleKind;

class TTagRules : public TCollectionOf<TTagRule>
{
    Q_OBJECT
public:
    using TCollectionOf<TTagRule>::TCollectionOf;
};

// ---- constraint rules ----------------------------------------------------------------------

class TConstraintRuleSet : public QObject
{
    Q_OBJECT
public:
    enum class TConstraintRuleType { crTag, crComment, crLanguage, crGenre, crBPM, crYear };
    Q_ENUM(TConstraintRuleType)
    enum class TConstraintRuleCmp { ccEquals, ccLessThan, ccMoreThan, ccStartsWith, ccEndsWith, ccContains };
    Q_ENUM(TConstraintRuleCmp)

private:
    Q_PROPERTY(TConstraintRuleType Field MEMBER Field)
    Q_PROPERTY(TConstraintRuleCmp Cmp MEMBER Cmp)
    Q_PROPERTY(QString Value READ GetValue WRITE SetValue)
    Q_PROPERTY(QString Tags READ GetTags WRITE SetTags)

public:
    explicit TConstraintRuleSet(QObject *AParent = nullptr) : QObject(AParent) {}
    TConstraintRuleType Field = TConstraintRuleType::crTag;
    TConstraintRuleCmp Cmp = TConstraintRuleCmp::ccEquals;
    QString GetValue() const { return FValue; }
    QString GetTags() const { return FTags; }
    // The writers keep the lower-case copies in step.
    void SetValue(const QString &AValue);
    void SetTags(const QString &AValue);
    QString ValueLC; // not stored
    QString TagsLC;  // not stored
    void Assign(const TConstraintRuleSet &Source);

private:
    QString FValue;
    QString FTags;
};
using TConstraintRuleType = TConstraintRuleSet::TConstraintRuleType;
using TConstraintRuleCmp = TConstraintRuleSet::TConstraintRuleCmp;

class TConstraintRule : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(TConstraintRuleSet *Prv READ GetPrv CONSTANT)
    Q_PROPERTY(TConstraintRuleSet *Cur READ GetCur CONSTANT)
public:
    explicit TConstraintRule(TCollection *ACollection = nullptr);
    TConstraintRuleSet *Prv; // owned
    TConstraintRuleSet *Cur; // owned
    TConstraintRuleSet *GetPrv() const { return Prv; }
    TConstraintRuleSet *GetCur() const { return Cur; }
    void AssignTo(TCollectionItem *ADest) const override;
};

class TConstraintRules : public TCollectionOf<TConstraintRule>
{
    Q_OBJECT
public:
    using TCollectionOf<TConstraintRule>::TCollectionOf;
};

// ---- categories ----------------------------------------------------------------------------

class TCategory : public TCollectionItem
{
    Q_OBJECT
    Q_CLASSINFO("type:ColorBack", "TColor")
    Q_CLASSINFO("type:ColorFont", "TColor")
    Q_PROPERTY(QString CategoryID MEMBER CategoryID)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(int LengthType MEMBER LengthType)
    Q_PROPERTY(int Length0 MEMBER Length0)
    Q_PROPERTY(int Length1 MEMBER Length1)
    Q_PROPERTY(bool IgnoreDoNotRepeat MEMBER IgnoreDoNotRepeat)
    Q_PROPERTY(bool DoNotLoop MEMBER DoNotLoop)
    Q_PROPERTY(bool Outro MEMBER Outro)
    Q_PROPERTY(int SrcType MEMBER SrcType)
    Q_PROPERTY(QString SrcBase MEMBER SrcBase)
    Q_PROPERTY(QString SrcPlaylists MEMBER SrcPlaylists)
    Q_PROPERTY(QString SrcFolder MEMBER SrcFolder)
    Q_PROPERTY(QString SrcTrack MEMBER SrcTrack)
    Q_PROPERTY(bool SrcIncludeSubfolders MEMBER SrcIncludeSubfolders)
    Q_PROPERTY(int SrcInsertType MEMBER SrcInsertType)
    Q_PROPERTY(int SrcPos MEMBER SrcPos)
    Q_PROPERTY(bool SrcPosAutoAdvance MEMBER SrcPosAutoAdvance)
    Q_PROPERTY(TIntList *SrcCategories READ GetSrcCategories CONSTANT)
    Q_PROPERTY(QString FYearFrom MEMBER FYearFrom)
    Q_PROPERTY(QString FYearTo MEMBER FYearTo)
    Q_PROPERTY(bool FYearExclude MEMBER FYearExclude)
    Q_PROPERTY(QString FComment MEMBER FComment)
    Q_PROPERTY(bool FLengthEnabled MEMBER FLengthEnabled)
    Q_PROPERTY(double FLengthTo MEMBER FLengthTo)
    Q_PROPERTY(double FLengthFrom MEMBER FLengthFrom)
    Q_PROPERTY(QString FBPMFrom MEMBER FBPMFrom)
    Q_PROPERTY(QString FBPMTo MEMBER FBPMTo)
    Q_PROPERTY(bool FBPMExclude MEMBER FBPMExclude)
    Q_PROPERTY(int FRatingFrom MEMBER FRatingFrom)
    Q_PROPERTY(int FRatingTo MEMBER FRatingTo)
    Q_PROPERTY(bool FRatingExclude MEMBER FRatingExclude)
    Q_PROPERTY(bool FGenreFilter MEMBER FGenreFilter)
    Q_PROPERTY(QString FGenreFilterString MEMBER FGenreFilterString)
    Q_PROPERTY(bool FGenderFilter MEMBER FGenderFilter)
    Q_PROPERTY(QString FGenderFilterString MEMBER FGenderFilterString)
    Q_PROPERTY(bool FLanguageFilter MEMBER FLanguageFilter)
    Q_PROPERTY(QString FLanguageFilterString MEMBER FLanguageFilterString)
    Q_PROPERTY(TTagRules *TagRules READ GetTagRules CONSTANT)
    Q_PROPERTY(TPriorityRules *PriorityRules READ GetPriorityRules CONSTANT)
    Q_PROPERTY(TIntegerArr *PriorityRating READ GetPriorityRating CONSTANT)
    Q_PROPERTY(bool UsePriorityRating MEMBER UsePriorityRating)
    Q_PROPERTY(TConstraintRules *ConstraintRules READ GetConstraintRules CONSTANT)
    Q_PROPERTY(bool CheckConstraints MEMBER CheckConstraints)
    Q_PROPERTY(bool OverrideArtistRpt MEMBER OverrideArtistRpt)
    Q_PROPERTY(int DontRepeatArtistMin MEMBER DontRepeatArtistMin)
    Q_PROPERTY(bool OverrideTrackRpt MEMBER OverrideTrackRpt)
    Q_PROPERTY(int DontRepeatTrackMin MEMBER DontRepeatTrackMin)
    Q_PROPERTY(bool OverrideAlbumRpt MEMBER OverrideAlbumRpt)
    Q_PROPERTY(int DontRepeatAlbumMin MEMBER DontRepeatAlbumMin)
    Q_PROPERTY(bool OverrideTitleRpt MEMBER OverrideTitleRpt)
    Q_PROPERTY(int DontRepeatTitleMin MEMBER DontRepeatTitleMin)
    Q_PROPERTY(TSeparationRules *SeparationRules READ GetSeparationRules CONSTANT)
    Q_PROPERTY(TColor ColorBack MEMBER ColorBack)
    Q_PROPERTY(TColor ColorFont MEMBER ColorFont)

public:
    explicit TCategory(TCollection *ACollection = nullptr);

    QString CategoryID;
    QString Name;
    int LengthType = 0; // 0 Length0 tracks, 1 Length1 minutes, 2 the whole source
    int Length0 = 0;
    int Length1 = 0;
    bool IgnoreDoNotRepeat = false;
    bool DoNotLoop = false;
    bool Outro = false;
    int SrcType = 0; // 0 own sources, 1 other categories
    QString SrcBase;
    QString SrcPlaylists; // one source per line
    QString SrcFolder;
    QString SrcTrack;
    bool SrcIncludeSubfolders = true;
    int SrcInsertType = 0; // 0 random, 1 in order, 2 random (fast)
    int SrcPos = 0;
    bool SrcPosAutoAdvance = false;
    QString FYearFrom, FYearTo;
    bool FYearExclude = false;
    QString FComment;
    bool FLengthEnabled = false;
    double FLengthTo = 9999.0;
    double FLengthFrom = 0;
    QString FBPMFrom, FBPMTo;
    bool FBPMExclude = false;
    int FRatingFrom = 0, FRatingTo = 0;
    bool FRatingExclude = false;
    bool FGenreFilter = false;
    QString FGenreFilterString;
    bool FGenderFilter = false;
    QString FGenderFilterString;
    bool FLanguageFilter = false;
    QString FLanguageFilterString;
    bool UsePriorityRating = false;
    bool CheckConstraints = true;
    bool OverrideArtistRpt = false;
    int DontRepeatArtistMin = 0;
    bool OverrideTrackRpt = false;
    int DontRepeatTrackMin = 0;
    bool OverrideAlbumRpt = false;
    int DontRepeatAlbumMin = 0;
    bool OverrideTitleRpt = false;
    int DontRepeatTitleMin = 0;
    TColor ColorBack = clWindow;
    TColor ColorFont = clWindowText;

    // Owned collections.
    TIntList *SrcCategories;
    TTagRules *TagRules;
    TPriorityRules *PriorityRules;
    TIntegerArr *PriorityRating; // priority change for the ratings 1 to 10
    TConstraintRules *ConstraintRules;
    TSeparationRules *SeparationRules;

    TIntList *GetSrcCategories() const { return SrcCategories; }
    TTagRules *GetTagRules() const { return TagRules; }
    TPriorityRules *GetPriorityRules() const { return PriorityRules; }
    TIntegerArr *GetPriorityRating() const { return PriorityRating; }
    TConstraintRules *GetConstraintRules() const { return ConstraintRules; }
    TSeparationRules *GetSeparationRules() const { return SeparationRules; }

    // A random selection that has a rating or rule to weigh by.
    bool UsePriority() const;
    // A new id: a braced GUID.
    void SetCategoryID();
    // Copies every key and every collection, the id included.
    void AssignTo(TCollectionItem *ADest) const override;

    static const int DefaultPriorityRating[10];
};

class TCategories : public TCollectionOf<TCategory>
{
    Q_OBJECT
public:
    using TCollectionOf<TCategory>::TCollectionOf;
};

// ---- a preset ------------------------------------------------------------------------------

class TGenSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TIntList *Parts READ GetParts CONSTANT)
    Q_PROPERTY(bool UseLen MEMBER UseLen)
    Q_PROPERTY(int Len MEMBER Len)
    Q_PROPERTY(bool DontRepeatArtist MEMBER DontRepeatArtist)
    Q_PROPERTY(int DontRepeatArtistMin MEMBER DontRepeatArtistMin)
    Q_PROPERTY(int DontRepeatArtistComparePercent MEMBER DontRepeatArtistComparePercent)
    Q_PROPERTY(bool DontRepeatArtistUseMultiple MEMBER DontRepeatArtistUseMultiple)
    Q_PROPERTY(bool DontRepeatTrack MEMBER DontRepeatTrack)
    Q_PROPERTY(int DontRepeatTrackMin MEMBER DontRepeatTrackMin)
    Q_PROPERTY(bool DontRepeatAlbum MEMBER DontRepeatAlbum)
    Q_PROPERTY(int DontRepeatAlbumMin MEMBER DontRepeatAlbumMin)
    Q_PROPERTY(bool DontRepeatAlbumSameArtist MEMBER DontRepeatAlbumSameArtist)
    Q_PROPERTY(bool DontRepeatTitle MEMBER DontRepeatTitle)
    Q_PROPERTY(int DontRepeatTitleMin MEMBER DontRepeatTitleMin)
    Q_PROPERTY(bool UsePlaylistWindowTracks MEMBER UsePlaylistWindowTracks)
    Q_PROPERTY(int PlaylistWindowTracksMaxTracks MEMBER PlaylistWindowTracksMaxTracks)
    Q_PROPERTY(int PlaylistWindowTracksMaxMinutes MEMBER PlaylistWindowTracksMaxMinutes)
    Q_PROPERTY(bool PlaylistWindowTracksConsiderStartTime MEMBER PlaylistWindowTracksConsiderStartTime)
    Q_PROPERTY(bool UseLastPlayed MEMBER UseLastPlayed)
    Q_PROPERTY(bool DetectRemixes MEMBER DetectRemixes)
    Q_PROPERTY(int OverlapAmount MEMBER OverlapAmount)
    Q_PROPERTY(bool EmptyOnError MEMBER EmptyOnError)
    Q_PROPERTY(bool FilterNonPlayable MEMBER FilterNonPlayable)
    Q_PROPERTY(QString Group MEMBER Group)
    Q_PROPERTY(QString Priority MEMBER Priority)
    Q_PROPERTY(TCategories *Categories READ GetCategories CONSTANT)

public:
    explicit TGenSettings(QObject *AParent = nullptr);

    bool UseLen = false;
    int Len = 0; // minutes
    bool DontRepeatArtist = false;
    int DontRepeatArtistMin = 60;
    int DontRepeatArtistComparePercent = 100;
    bool DontRepeatArtistUseMultiple = false;
    bool DontRepeatTrack = false;
    int DontRepeatTrackMin = 120;
    bool DontRepeatAlbum = false;
    int DontRepeatAlbumMin = 60;
    bool DontRepeatAlbumSameArtist = true;
    bool DontRepeatTitle = false;
    int DontRepeatTitleMin = 60;
    bool UsePlaylistWindowTracks = false;
    int PlaylistWindowTracksMaxTracks = 30;
    int PlaylistWindowTracksMaxMinutes = 60;
    bool PlaylistWindowTracksConsiderStartTime = true;
    bool UseLastPlayed = true;
    bool DetectRemixes = false;
    int OverlapAmount = 2500; // ms
    bool EmptyOnError = false;
    bool FilterNonPlayable = false;
    QString Group;
    QString Priority = QStringLiteral("012");

    TIntList *GetParts() const { return FParts; }
    TCategories *GetCategories() const { return FCategories; }
    // Take ownership of the given object (it leaves its former owner); the one held
    // before is freed.
    void SetParts(TIntList *AValue);
    void SetCategories(TCategories *AValue);

    // Every key and collection of Source.
    void Assign(const TGenSettings &Source);

private:
    TIntList *FParts;
    TCategories *FCategories;
};

// ---- the generator's program settings ------------------------------------------------------

class TRelatedArtistItem : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(QString Artist MEMBER Artist)
    Q_PROPERTY(QStringList Related MEMBER Related)
public:
    explicit TRelatedArtistItem(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}
    QString Artist;
    QStringList Related;
    void AssignTo(TCollectionItem *ADest) const override;
};

class TRelatedArtistsCol : public TCollectionOf<TRelatedArtistItem>
{
    Q_OBJECT
public:
    using TCollectionOf<TRelatedArtistItem>::TCollectionOf;
};

class TComGenSettings : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("default:State", "-1")
    Q_CLASSINFO("default:X", "0")
    Q_CLASSINFO("default:Y", "0")
    Q_CLASSINFO("default:W", "0")
    Q_CLASSINFO("default:H", "0")
    Q_CLASSINFO("default:ExportType", "0")
    Q_CLASSINFO("default:PrsW", "0")
    Q_CLASSINFO("default:PrsH", "0")
    Q_CLASSINFO("default:MultiGenNum", "1")
    Q_CLASSINFO("default:MultiGenStart", "1")
    Q_CLASSINFO("default:ImportSplitter", "150")
    Q_PROPERTY(QString LastPreset MEMBER LastPreset)
    Q_PROPERTY(bool ShowNumberInRotation MEMBER ShowNumberInRotation)
    Q_PROPERTY(int State MEMBER State)
    Q_PROPERTY(int X MEMBER X)
    Q_PROPERTY(int Y MEMBER Y)
    Q_PROPERTY(int W MEMBER W)
    Q_PROPERTY(int H MEMBER H)
    Q_PROPERTY(int ExportType MEMBER ExportType)
    Q_PROPERTY(QString UrlHistory MEMBER UrlHistory)
    Q_PROPERTY(TRelatedArtistsCol *RelatedArtists READ GetRelatedArtists CONSTANT)
    Q_PROPERTY(int PrsW MEMBER PrsW)
    Q_PROPERTY(int PrsH MEMBER PrsH)
    Q_PROPERTY(QString MultiGenPath MEMBER MultiGenPath)
    Q_PROPERTY(QString MultiGenFile MEMBER MultiGenFile)
    Q_PROPERTY(int MultiGenNum MEMBER MultiGenNum)
    Q_PROPERTY(int MultiGenStart MEMBER MultiGenStart)
    Q_PROPERTY(QString MultiGenPresets MEMBER MultiGenPresets)
    Q_PROPERTY(int ImportSplitter MEMBER ImportSplitter)
    Q_PROPERTY(QStringList ArtistSeparator MEMBER ArtistSeparator)
    Q_PROPERTY(QString StyleName MEMBER StyleName)
    Q_PROPERTY(QString CustomColors MEMBER CustomColors)

public:
    explicit TComGenSettings(QObject *AParent = nullptr);

    QString LastPreset;
    bool ShowNumberInRotation = false;
    int State = -1; // 1 maximized, 0 normal, -1 nothing stored yet
    int X = 0, Y = 0, W = 0, H = 0;
    int ExportType = 0;
    QString UrlHistory;
    int PrsW = 0, PrsH = 0;
    QString MultiGenPath;
    QString MultiGenFile = QStringLiteral("playlist_%nn");
    int MultiGenNum = 1;
    int MultiGenStart = 1;
    QString MultiGenPresets;
    int ImportSplitter = 150;
    QStringList ArtistSeparator;
    QString StyleName;
    QString CustomColors;

    TRelatedArtistsCol *RelatedArtists; // owned
    TRelatedArtistsCol *GetRelatedArtists() const { return RelatedArtists; }

    // Trims the artists and their related lines of the program's own instance.
    void PrepareRelatedArtists();
};

// ---- files and the program's instances ----------------------------------------------------

// "Presets/ListsmithPro/" in the data folder (not created).
QString GetGenPresetFolder();
// GetGenPresetFolder() + AName + ".genprs"; creates the folder.
// A name that could leave the folder ("/", "\" or "..") raises EInvalidPresetName.
QString GetGenPresetFileName(const QString &AName);
// Reads a preset (a name, or a full path starting with "/") into ASettings (null: the
// program's current preset). The file is read into a fresh object first, so keys the file
// lacks take their defaults and a file that fails leaves ASettings as it was. False for a
// missing, unreadable or unparsable file or a refused name; AError then says why, empty for
// a missing file.
bool LoadGenPreset(const QString &ANameOrPath, TGenSettings *ASettings = nullptr, QString *AError = nullptr);
// Deletes the preset's file; false when it was not deleted or the name was refused.
bool DeleteGenPreset(const QString &AName);

QString GetComGenSettingsFileName();   // "ListsmithPro.ini" in the data folder
QString GetGlobalCategoriesFileName(); // "ListsmithGlobalCats.ini" in the data folder
// Reads both settings files (each from its ".bak" copy when missing or empty) into the
// program's instances; a file that cannot be read leaves what they held.
void LoadComGenSettings();

// The program's instances; made by vc::InitGenSettings.
TGenSettings *GenSettings();
TComGenSettings *ComGenSettings();
TGenSettings *GlobalCategories();

// A stream error, so that whoever reports a preset that cannot be read reports this too.
class EInvalidPresetName : public EStreamError
{
public:
    using EStreamError::EStreamError;
};

namespace vc {

// Makes the three instances and loads the settings files; a second call reloads them.
void InitGenSettings();
void DoneGenSettings();
// Raises EInvalidPresetName "Invalid preset name: %s" for an empty name or one holding
// "/", "\" or ".." (it could name a file outside its folder).
void CheckPresetName(const QString &AName);
bool IsValidPresetName(const QString &AName);

} // namespace vc
