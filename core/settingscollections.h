/*
 * Describes settings as collections of typed items whose values are published as Qt properties, so
 * code can use the fields directly or reach them by name through the meta-object. Each item type
 * is paired with a small concrete collection class, and tabs nest a second collection, their
 * columns. Class-info entries carry extra facts about a property as text: its type, its default,
 * or that it is a secret. They name the property after a colon and so must follow any renaming.
 * AssignTo copies from this object to the destination, and often only part of the fields. The
 * automatic-level record stands apart: it is a plain struct with its own byte format.
 */
#pragma once
// The structured lists the settings objects hold: file-type rules, HTTP notifications,
// remote-control users, tabs with their column layouts, integer and string lists, and
// the automatic-level record.
#include "core/settingsstore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// ---- file types ---------------------------------------------------------------------------

// A file type: a rule that changes how items of that type are played and shown.
class TPlFileType : public TCollectionItem
{
    Q_OBJECT
    Q_CLASSINFO("type:Color", "TColor")
    Q_CLASSINFO("type:BackColor", "TColor")
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Id MEMBER Id)
    Q_PROPERTY(TColor Color MEMBER Color)
    Q_PROPERTY(TColor BackColor MEMBER BackColor)
    Q_PROPERTY(int Amp MEMBER Amp)
    Q_PROPERTY(float Mix MEMBER Mix)
    Q_PROPERTY(float FadeOut MEMBER FadeOut)
    Q_PROPERTY(float FadeIn MEMBER FadeIn)
    Q_PROPERTY(bool IsMix MEMBER IsMix)
    Q_PROPERTY(bool IsFadeOut MEMBER IsFadeOut)
    Q_PROPERTY(bool IsFadeIn MEMBER IsFadeIn)
    Q_PROPERTY(bool DoNotSendTitle MEMBER DoNotSendTitle)
    Q_PROPERTY(bool IncludeInReport MEMBER IncludeInReport)
    Q_PROPERTY(bool MixPointDetect MEMBER MixPointDetect)
    Q_PROPERTY(double MixPointThreshold MEMBER MixPointThreshold)
    Q_PROPERTY(bool StartFadeoutOnMix MEMBER StartFadeoutOnMix)
    Q_PROPERTY(bool DoNotMix MEMBER DoNotMix)
    Q_PROPERTY(float OverrideMix MEMBER OverrideMix)
    Q_PROPERTY(bool CustomTitleFormat MEMBER CustomTitleFormat)
    Q_PROPERTY(QString CustomTitleFormatStr MEMBER CustomTitleFormatStr)
    Q_PROPERTY(bool VoiceTrack MEMBER VoiceTrack)
    Q_PROPERTY(bool MusicTrack MEMBER MusicTrack)
    Q_PROPERTY(bool UseBed MEMBER UseBed)
    Q_PROPERTY(QString BedFilename MEMBER BedFilename)
    Q_PROPERTY(int BedLevel MEMBER BedLevel)
    Q_PROPERTY(bool SkipAfterScheduled MEMBER SkipAfterScheduled)
    Q_PROPERTY(bool SkipAfterFileTypes MEMBER SkipAfterFileTypes)
    Q_PROPERTY(QStringList SkipFTList MEMBER SkipFTList)
    Q_PROPERTY(bool SkipBeforeFileTypes MEMBER SkipBeforeFileTypes)
    Q_PROPERTY(QStringList SkipBeforeFTList MEMBER SkipBeforeFTList)
    Q_PROPERTY(bool DoNotUpdatePlaycount MEMBER DoNotUpdatePlaycount)
    Q_PROPERTY(int IdentSearch MEMBER IdentSearch)
    Q_PROPERTY(QString FileTypeFolders MEMBER FileTypeFolders)
    Q_PROPERTY(bool NoDSP MEMBER NoDSP)
    Q_PROPERTY(bool SetArtwork MEMBER SetArtwork)
    Q_PROPERTY(QString SetArtworkFN MEMBER SetArtworkFN)

public:
    // A new type has no name, no identifier and no colours; the initializers below supply the
    // rest, and none of the rules is switched on.
    explicit TPlFileType(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}

    QString Name;
    QString Id;
    TColor Color = clNone;
    TColor BackColor = clNone;
    int Amp = 0; // dB
    // Mix, FadeOut and FadeIn each have a flag of their own below (IsMix, IsFadeOut, IsFadeIn), so
    // a 0 with the flag set and a 0 with the flag clear remain different states. Copy or change a
    // value together with its flag.
    float Mix = 0;
    float FadeOut = 0;
    float FadeIn = 0;
    bool IsMix = false;
    bool IsFadeOut = false;
    bool IsFadeIn = false;
    bool DoNotSendTitle = false;
    // The only switch here that starts as true, so a new type stays in the report until it is
    // turned off.
    bool IncludeInReport = true;
    bool MixPointDetect = false;
    // Derived as 10^(-14/20) = 10^-0.7, about 0.1995. It is kept as a double, while the mix and
    // fade values are floats.
    double MixPointThreshold = 0.19952623149688797; // -14 dB as a linear amplitude
    bool StartFadeoutOnMix = false;
    bool DoNotMix = false;
    float OverrideMix = 0;
    bool CustomTitleFormat = false;
    QString CustomTitleFormatStr;
    bool VoiceTrack = false;
    bool MusicTrack = false;
    bool UseBed = false;
    QString BedFilename;
    int BedLevel = 0;
    bool SkipAfterScheduled = false;
    bool SkipAfterFileTypes = false;
    // Applies with SkipAfterFileTypes and is copied along with it by AssignTo; the skip-before
    // pair below is not.
    QStringList SkipFTList;       // names compared without regard to case
    bool SkipBeforeFileTypes = false;
    QStringList SkipBeforeFTList; // names compared without regard to case
    bool DoNotUpdatePlaycount = false;
    int IdentSearch = 0; // 0 artist, title and track-type tag; 1 the track-type tag only
    QString FileTypeFolders;
    bool NoDSP = false;
    bool SetArtwork = false;
    QString SetArtworkFN;
    // Not stored.
    bool ICMix = false;
    // ICMix and ICFadeOut have no Q_PROPERTY, which keeps them out of whatever walks the
    // properties. AssignTo does not carry them over either, so a copy keeps the values it had.
    bool ICFadeOut = false;

    // Copies the playing rules; the destination keeps its name, identifier, colours,
    // mix-point threshold, skip-before rules, play-count, DSP and artwork settings.
    void AssignTo(TCollectionItem *ADest) const override;
};

// The concrete class is needed because moc does not support Q_OBJECT in class templates; the other
// collections in these settings follow the same pattern. The using line takes over the template's
// constructors.
class TFileTypesArray : public TCollectionOf<TPlFileType>
{
    Q_OBJECT
public:
    using TCollectionOf<TPlFileType>::TCollectionOf;
};

// ---- HTTP notifications -----------------------------------------------------------------------

class THTTPRequest : public TCollectionItem
{
    Q_OBJECT
    Q_CLASSINFO("default:Enabled", "True")
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(bool Enabled MEMBER Enabled)
    Q_PROPERTY(QString URL MEMBER URL)
    Q_PROPERTY(QString RequestType MEMBER RequestType)
    Q_PROPERTY(bool NotifyPlayback MEMBER NotifyPlayback)
    Q_PROPERTY(bool NotifyServer MEMBER NotifyServer)
    Q_PROPERTY(bool NotifySilence MEMBER NotifySilence)
    Q_PROPERTY(bool NotifyErrors MEMBER NotifyErrors)

public:
    // A new request is enabled and reacts to playback only, but its URL is empty and must be
    // filled in before it can reach anything.
    explicit THTTPRequest(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}

    QString Name;
    // Repeated as "True" in the class info above; change both together.
    bool Enabled = true;
    // As it can hold either kind of address, check which one it is before treating it as a web
    // address.
    QString URL; // web address or e-mail address
    QString RequestType = QStringLiteral("GET");
    bool NotifyPlayback = true;
    bool NotifyServer = false;
    bool NotifySilence = false;
    bool NotifyErrors = false;
};

class THTTPRequests : public TCollectionOf<THTTPRequest>
{
    Q_OBJECT
public:
    using TCollectionOf<THTTPRequest>::TCollectionOf;
};

// ---- remote-control users ---------------------------------------------------------------------

class TRemoteUser : public TCollectionItem
{
    Q_OBJECT
public:
    // Each right is one bit, so rights combine by OR: upAdmin with upPlaybackInfo is 1 + 8 = 9. A
    // new right needs the next free bit, 16. upAdmin does not contain the others: testing
    // upPlaylist on a user who has only upAdmin gives false, so code that lets administrators do
    // everything must test upAdmin as well.
    enum TRemoteUserPermission { upAdmin = 1, upPlaylist = 2, upRemoteAds = 4, upPlaybackInfo = 8 };
    Q_DECLARE_FLAGS(TRemoteUserPermissions, TRemoteUserPermission)
    Q_FLAG(TRemoteUserPermissions)

private:
    // Marks the property by its name. If Password were renamed without changing this text, the
    // mark would no longer point at the value it is meant for.
    Q_CLASSINFO("secret:Password", "")
    Q_PROPERTY(QString Username MEMBER Username)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(TRemoteUserPermissions Permissions READ GetPermissions WRITE SetPermissions)

public:
    // Starts with empty name and password and with no rights at all, as an empty flag set is 0;
    // rights must be granted explicitly.
    explicit TRemoteUser(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}

    QString Username;
    QString Password; // a secret: stored protected, compared with SecretsEqual, never shown
    TRemoteUserPermissions Permissions;

    TRemoteUserPermissions GetPermissions() const { return Permissions; }
    void SetPermissions(TRemoteUserPermissions AValue) { Permissions = AValue; }
    // Copies name, password and rights, so the destination then holds the password as well and
    // needs the same care as the source.
    void AssignTo(TCollectionItem *ADest) const override;
};
// Has to stand outside the class, after the flags type is complete. Without it, joining two rights
// with | would give a plain int, which does not convert to TRemoteUserPermissions.
Q_DECLARE_OPERATORS_FOR_FLAGS(TRemoteUser::TRemoteUserPermissions)
using TRemoteUserPermission = TRemoteUser::TRemoteUserPermission;
using TRemoteUserPermissions = TRemoteUser::TRemoteUserPermissions;

class TRemoteUsers : public TCollectionOf<TRemoteUser>
{
    Q_OBJECT
public:
    using TCollectionOf<TRemoteUser>::TCollectionOf;
};

// ---- column layouts and tabs ---------------------------------------------------------------

class TMyColumn : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(int Width MEMBER Width)
    Q_PROPERTY(int Pos MEMBER Pos)
    Q_PROPERTY(bool Visible MEMBER Visible)

public:
    // A new column is hidden, has no width and has no position, so a layout must fill in all three
    // before the column can show.
    explicit TMyColumn(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}

    int Width = 0;
    // Starts at -1, which no position counted from 0 can equal; GetOrderArray hands it on
    // unchanged, so its callers must expect it.
    int Pos = -1; // display position
    bool Visible = false;
};

// The arrays are fresh copies: changing one does not move or resize a column. Both follow the
// collection order, so entry i of each describes the same column.
class TMyColumns : public TCollectionOf<TMyColumn>
{
    Q_OBJECT
public:
    using TCollectionOf<TMyColumn>::TCollectionOf;
    // The columns' Pos and Width values, in collection order.
    QList<int> GetOrderArray() const;
    QList<int> GetWidthArray() const;
};

// One class serves every kind of tab: the search, auxiliary player, schedule, statistics and log
// fields are present in all of them, whatever TabType says. The "default:" entries repeat the
// initializers of the fields below, for example AuxVolume with 1000 in both places. Change such a
// pair together, or a new tab and the declared default would disagree.
class TPlaylistTab : public TCollectionItem
{
    Q_OBJECT
    Q_CLASSINFO("type:Color", "TColor")
    Q_CLASSINFO("type:FontColor", "TColor")
    Q_CLASSINFO("default:SearchIdx", "0")
    Q_CLASSINFO("default:SearchSortDir", "1")
    Q_CLASSINFO("default:NonPlayable", "False")
    Q_CLASSINFO("default:AuxOutput", "1")
    Q_CLASSINFO("default:AuxRepeat", "False")
    Q_CLASSINFO("default:AuxBreak", "True")
    Q_CLASSINFO("default:AuxVolume", "1000")
    Q_CLASSINFO("default:AuxAttMainPlaylist", "False")
    Q_CLASSINFO("default:AuxAttMainPlaylistLevel", "0")
    Q_CLASSINFO("default:QueueMode", "False")
    Q_CLASSINFO("default:HourMarkers", "False")
    Q_CLASSINFO("default:StatPeriodIndex", "0")
    Q_CLASSINFO("default:ScheduleSortColumn", "-1")
    Q_CLASSINFO("default:ScheduleSortDirection", "0")
    Q_CLASSINFO("default:ScheduleShowGroups", "True")
    Q_CLASSINFO("default:ScheduleShowFilters", "False")
    Q_CLASSINFO("default:ScheduleFilterEnabledEvents", "False")
    Q_CLASSINFO("default:Color", "clNone")
    Q_CLASSINFO("default:FontColor", "clNone")
    Q_CLASSINFO("default:LogFilter", "0")
    Q_CLASSINFO("default:LogFileType", "-1")
    Q_CLASSINFO("default:NoUAC", "False")
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(int TabType MEMBER TabType)
    Q_PROPERTY(QString FileName MEMBER FileName)
    Q_PROPERTY(bool ShowQuickAccessFolders MEMBER ShowQuickAccessFolders)
    Q_PROPERTY(QStringList QuickAccessFolders MEMBER QuickAccessFolders)
    Q_PROPERTY(int SearchIdx MEMBER SearchIdx)
    Q_PROPERTY(int SearchSortDir MEMBER SearchSortDir)
    Q_PROPERTY(int LibraryId MEMBER LibraryId)
    Q_PROPERTY(TMyColumns *Cols READ GetCols CONSTANT)
    Q_PROPERTY(bool NonPlayable MEMBER NonPlayable)
    Q_PROPERTY(QString PlaylistContents MEMBER PlaylistContents)
    Q_PROPERTY(QString NotepadContents MEMBER NotepadContents)
    Q_PROPERTY(int AuxOutput MEMBER AuxOutput)
    Q_PROPERTY(bool AuxRepeat MEMBER AuxRepeat)
    Q_PROPERTY(bool AuxBreak MEMBER AuxBreak)
    Q_PROPERTY(int AuxVolume MEMBER AuxVolume)
    Q_PROPERTY(bool AuxAttMainPlaylist MEMBER AuxAttMainPlaylist)
    Q_PROPERTY(int AuxAttMainPlaylistLevel MEMBER AuxAttMainPlaylistLevel)
    Q_PROPERTY(QString Folder MEMBER Folder)
    Q_PROPERTY(bool QueueMode MEMBER QueueMode)
    Q_PROPERTY(bool HourMarkers MEMBER HourMarkers)
    Q_PROPERTY(int StatPeriodIndex MEMBER StatPeriodIndex)
    Q_PROPERTY(int ScheduleSortColumn MEMBER ScheduleSortColumn)
    Q_PROPERTY(int ScheduleSortDirection MEMBER ScheduleSortDirection)
    Q_PROPERTY(bool ScheduleShowGroups MEMBER ScheduleShowGroups)
    Q_PROPERTY(bool ScheduleShowFilters MEMBER ScheduleShowFilters)
    Q_PROPERTY(bool ScheduleFilterEnabledEvents MEMBER ScheduleFilterEnabledEvents)
    Q_PROPERTY(QString ScheduleFilterDays MEMBER ScheduleFilterDays)
    Q_PROPERTY(QStringList ScheduleMinGroups READ GetScheduleMinGroups WRITE SetScheduleMinGroups)
    Q_PROPERTY(TColor Color MEMBER Color)
    Q_PROPERTY(TColor FontColor MEMBER FontColor)
    Q_PROPERTY(int LogFilter MEMBER LogFilter)
    Q_PROPERTY(int LogFileType MEMBER LogFileType)
    Q_PROPERTY(bool NoUAC MEMBER NoUAC)

public:
    // Also creates the empty column collection, so Cols can be used as soon as the tab exists.
    explicit TPlaylistTab(TCollection *ACollection = nullptr);

    QString Caption;
    int TabType = 0; // kind of tab: the codes of the window zones
    QString FileName;
    bool ShowQuickAccessFolders = false;
    QStringList QuickAccessFolders;
    int SearchIdx = 0;
    int SearchSortDir = 1;
    int LibraryId = 0;
    // Without an initializer here; the constructor sets it. The property is read-only and
    // CONSTANT, so a layout is changed through the columns in the collection and not by putting
    // another collection in its place.
    TMyColumns *Cols; // owned
    bool NonPlayable = false;
    QString PlaylistContents;
    QString NotepadContents;
    int AuxOutput = 1;
    bool AuxRepeat = false;
    bool AuxBreak = true;
    // A whole number with 1000 as its default, so do not take it for a percentage or a factor of
    // 1.0.
    int AuxVolume = 1000;
    bool AuxAttMainPlaylist = false;
    int AuxAttMainPlaylistLevel = 0;
    QString Folder;
    bool QueueMode = false;
    bool HourMarkers = false;
    int StatPeriodIndex = 0;
    // -1 matches no column index counted from 0, so check for it before using the value as an
    // index.
    int ScheduleSortColumn = -1;
    int ScheduleSortDirection = 0;
    bool ScheduleShowGroups = true;
    bool ScheduleShowFilters = false;
    bool ScheduleFilterEnabledEvents = false;
    // Empty until set, so check the length before reading a day's character. "0000011" selects the
    // last two of seven days.
    QString ScheduleFilterDays; // one character per weekday, "1" = selected
    TColor Color = clNone;
    TColor FontColor = clNone;
    int LogFilter = 0;
    int LogFileType = -1;
    bool NoUAC = false;

    TMyColumns *GetCols() const { return Cols; }
    // Sorted without regard to case, duplicates (in any case) dropped.
    QStringList GetScheduleMinGroups() const { return FScheduleMinGroups; }
    // Replaces the whole list, and an empty AValue clears it. Reading the list back may give
    // another order and fewer names than were passed in.
    void SetScheduleMinGroups(const QStringList &AValue);
    // Adding a name already present in any case changes nothing; the spelling stored first stays.
    void AddScheduleMinGroup(const QString &AGroup);
    // Copies only Caption, FileName and TabType.
    void AssignTo(TCollectionItem *ADest) const override;

private:
    // Must stay sorted without regard to case, because AddScheduleMinGroup finds its place by
    // binary search. It is private and changed only by the two methods above; appending to it
    // directly would break the search.
    QStringList FScheduleMinGroups;
};

class TPlaylistTabs : public TCollectionOf<TPlaylistTab>
{
    Q_OBJECT
public:
    using TCollectionOf<TPlaylistTab>::TCollectionOf;
};

// ---- plain lists ----------------------------------------------------------------------------

class TIntegerItem : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(int Value MEMBER Value)
public:
    explicit TIntegerItem(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}
    // The property is what makes the number visible to the meta-object; a bare int could not be an
    // item of a collection.
    int Value = 0;
    void AssignTo(TCollectionItem *ADest) const override;
};

// Gives a list of integers the same form as the other collections, so it can be handled by the
// same code.
class TIntegerArr : public TCollectionOf<TIntegerItem>
{
    Q_OBJECT
public:
    using TCollectionOf<TIntegerItem>::TCollectionOf;
};

// The text counterpart of TIntegerItem. Its AssignTo accepts only another TStringItem or a class
// derived from it; an integer item raises an exception and no conversion is tried.
class TStringItem : public TCollectionItem
{
    Q_OBJECT
    Q_PROPERTY(QString Value MEMBER Value)
public:
    explicit TStringItem(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}
    QString Value;
    void AssignTo(TCollectionItem *ADest) const override;
};

class TStringArr : public TCollectionOf<TStringItem>
{
    Q_OBJECT
public:
    using TCollectionOf<TStringItem>::TCollectionOf;
};

// ---- automatic level ------------------------------------------------------------------------

// The parameters of the automatic level control.
struct TAutoAmpPreset
{
    // The zeros here are not a usable preset: the working defaults come from TFXParams::Reset(),
    // which no constructor calls. Reset or load a new record before using its levels.
    float target_lev = 0;
    float quiet_lev = 0;
    float rate = 0;
    float delay = 0;
};

// The automatic-level record, 68 bytes when packed: the switch byte, the four singles
// (little-endian) and the preset name as a length byte and 50 single-byte characters.
struct TFXParams
{
    // 1 switch byte + 4 * 4 bytes of singles + 1 length byte + 50 name bytes = 68. The singles
    // start at offset 1, the length is at 17 and the name at 18. A new field would change the
    // size, and FromBytes would then refuse records packed before.
    static constexpr int PackedSize = 68;
    // Counts bytes after conversion to the ANSI code page and has to fit the length byte, so it
    // could never exceed 255.
    static constexpr int MaxNameLength = 50;

    bool AutoAmpOn = false;
    TAutoAmpPreset AutoAmpPreset;
    // The limit is applied only on packing: a longer name stays whole in memory and comes back
    // shortened after ToBytes and FromBytes. Characters that the code page lacks do not survive
    // the trip either.
    QString AutoAmpPrs; // at most 50 characters of the ANSI code page

    // The default preset: target 1.0, quiet 10^-1.45, rate 0.1, delay 1.0; the switch and
    // the name stay.
    void Reset();
    // The result has the full 68 bytes whatever the length of the name, as FromBytes requires.
    QByteArray ToBytes() const;
    // False (and nothing changed) unless ABytes holds exactly 68 bytes.
    bool FromBytes(const QByteArray &ABytes);
};
