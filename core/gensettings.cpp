/*
 * Holds the generator's settings: rule items, categories, presets and the three objects shared by
 * the whole program. InitGenSettings creates those three and loads two of them from their files,
 * and DoneGenSettings frees them; outside that span the accessors return null. Copying follows one
 * pattern: CopySimpleProperties takes the plain values, and owned collections are then copied by
 * content or, when a preset is loaded, handed over whole. Preset names are checked before they
 * become part of a file path.
 */
#include "core/gensettings.h"

#include "core/datafolder.h"
#include "core/playedtracks.h"
#include "core/utils.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QUuid>
#include <memory>

namespace {

// These own the shared objects; pointers from the accessors are borrowed and end with
// DoneGenSettings.
std::unique_ptr<TGenSettings> GCurrent;
std::unique_ptr<TComGenSettings> GComSettings;
std::unique_ptr<TGenSettings> GGlobalCats;

// The item of ADest's class, or the base's "Cannot assign" error.
template <class T>
T *DestOf(const TCollectionItem *ASource, TCollectionItem *ADest)
{
    T *d = qobject_cast<T *>(ADest);
    // The call names the base class, since a virtual call would come straight back to the override
    // that is running. Callers must handle the null that is then returned.
    if (!d)
        ASource->TCollectionItem::AssignTo(ADest);
    return d;
}

// Every stored key of a simple type (not a sub-object or collection).
void CopySimpleProperties(const QObject *ASource, QObject *ADest)
{
    const QMetaObject *mo = ASource->metaObject();
    // Starts behind QObject's own properties, so the object name is not copied. Source and
    // destination must be of one class, because the properties are looked up in the source's
    // class.
    for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        // A copied pointer would leave two objects holding the same child. Classes with
        // collections copy those themselves, so a new collection must be added there by hand.
        if (p.metaType().flags() & QMetaType::PointerToQObject)
            continue;
        p.write(ADest, p.read(ASource));
    }
}

QString DataPath(const QString &ARelative)
{
    return GetDataFolder() + ARelative;
}


} // namespace

// ---- items ---------------------------------------------------------------------------------

void TIntListItem::AssignTo(TCollectionItem *ADest) const
{
    if (auto *d = DestOf<TIntListItem>(this, ADest)) {
        d->CatID = CatID;
        d->Weight = Weight;
    }
}

void TPriorityRule::AssignTo(TCollectionItem *ADest) const
{
    if (auto *d = DestOf<TPriorityRule>(this, ADest))
        CopySimpleProperties(this, d);
}

void TSeparationRule::AssignTo(TCollectionItem *ADest) const
{
    if (auto *d = DestOf<TSeparationRule>(this, ADest)) {
        d->Period = Period;
        d->Field = Field;
        d->TagsString = TagsString;
    }
}

// Rebuilds the lower-case list from Tags. AssignTo copies Tags but not this list, so call it again
// after either has changed.
void TTagRule::InitTagsArray()
{
    TagsArray.clear();
    for (const QString &t : Tags)
        TagsArray.append(t.toLower());
}

void TTagRule::AssignTo(TCollectionItem *ADest) const
{
    if (auto *d = DestOf<TTagRule>(this, ADest)) {
        d->Kind = Kind;
        d->Tags = Tags;
    }
}

// Keeps the lower-case copy in step with the value. Writing FValue directly would leave ValueLC
// stale, which is why Assign goes through the setters.
void TConstraintRuleSet::SetValue(const QString &AValue)
{
    FValue = AValue;
    ValueLC = AValue.toLower();
}

void TConstraintRuleSet::SetTags(const QString &AValue)
{
    FTags = AValue;
    TagsLC = AValue.toLower();
}

void TConstraintRuleSet::Assign(const TConstraintRuleSet &Source)
{
    Field = Source.Field;
    Cmp = Source.Cmp;
    SetValue(Source.FValue);
    SetTags(Source.FTags);
}

TConstraintRule::TConstraintRule(TCollection *ACollection)
    : TCollectionItem(ACollection), Prv(new TConstraintRuleSet(this)), Cur(new TConstraintRuleSet(this))
{
}

void TConstraintRule::AssignTo(TCollectionItem *ADest) const
{
    if (auto *d = DestOf<TConstraintRule>(this, ADest)) {
        // Copies into the two rule sets the destination already owns; its pointers stay the same.
        d->Prv->Assign(*Prv);
        d->Cur->Assign(*Cur);
    }
}

void TRelatedArtistItem::AssignTo(TCollectionItem *ADest) const
{
    if (auto *d = DestOf<TRelatedArtistItem>(this, ADest)) {
        d->Artist = Artist;
        d->Related = Related;
    }
}

// ---- categories ----------------------------------------------------------------------------

const int TCategory::DefaultPriorityRating[10] = {-40, -30, -20, -10, 0, 10, 15, 20, 30, 40};

TCategory::TCategory(TCollection *ACollection)
    : TCollectionItem(ACollection),
      SrcCategories(new TIntList(this)),
      TagRules(new TTagRules(this)),
      PriorityRules(new TPriorityRules(this)),
      PriorityRating(new TIntegerArr(this)),
      ConstraintRules(new TConstraintRules(this)),
      SeparationRules(new TSeparationRules(this))
{
    // A new category starts with the ten default ratings and an ID of its own.
    for (int v : DefaultPriorityRating)
        PriorityRating->Add()->Value = v;
    SetCategoryID();
}

// Priority counts for insert types 0 and 2 alone, and there it needs the rating switch or at least
// one rule. Type 1 with rules still gives false.
bool TCategory::UsePriority() const
{
    return (SrcInsertType == 0 || SrcInsertType == 2) && (UsePriorityRating || PriorityRules->Count() > 0);
}

void TCategory::SetCategoryID()
{
    const QUuid id = QUuid::createUuid();
    // The usual ID is an upper-case UUID in braces; 32 random letters stand in if none could be
    // made.
    CategoryID = id.isNull() ? RandomLetters(32) : id.toString(QUuid::WithBraces).toUpper();
}

void TCategory::AssignTo(TCollectionItem *ADest) const
{
    auto *d = DestOf<TCategory>(this, ADest);
    if (!d)
        return;
    CopySimpleProperties(this, d);
    // The plain values are already copied; each collection now copies its content into the one d
    // owns.
    d->SrcCategories->Assign(SrcCategories);
    d->TagRules->Assign(TagRules);
    d->PriorityRules->Assign(PriorityRules);
    d->PriorityRating->Assign(PriorityRating);
    d->ConstraintRules->Assign(ConstraintRules);
    d->SeparationRules->Assign(SeparationRules);
}

// ---- presets -------------------------------------------------------------------------------

TGenSettings::TGenSettings(QObject *AParent)
    : QObject(AParent), FParts(new TIntList(this)), FCategories(new TCategories(this))
{
}

// Takes ownership of AValue and deletes the list held before, so pointers to the old list become
// invalid.
void TGenSettings::SetParts(TIntList *AValue)
{
    // Without this check, setting the same list again would delete it and then keep the dead
    // pointer.
    if (AValue == FParts)
        return;
    delete FParts;
    FParts = AValue;
    // The new parent also takes the list away from its former one, which would otherwise delete
    // it. LoadGenPreset relies on this.
    if (FParts)
        FParts->setParent(this);
}

void TGenSettings::SetCategories(TCategories *AValue)
{
    if (AValue == FCategories)
        return;
    delete FCategories;
    FCategories = AValue;
    if (FCategories)
        FCategories->setParent(this);
}

// Copies by content, so Source keeps its collections; LoadGenPreset moves them instead.
void TGenSettings::Assign(const TGenSettings &Source)
{
    if (&Source == this)
        return;
    CopySimpleProperties(&Source, this);
    FParts->Assign(Source.FParts);
    FCategories->Assign(Source.FCategories);
}

TComGenSettings::TComGenSettings(QObject *AParent) : QObject(AParent), RelatedArtists(new TRelatedArtistsCol(this))
{
    AddDefaultArtistSeparator(ArtistSeparator);
}

// An emptied separator list or file pattern is written as empty: left out, it would read
// back as the default.
[[maybe_unused]] const bool kComGenFreshSettings =
    vc::RegisterFreshSettings(&TComGenSettings::staticMetaObject, [] { return new TComGenSettings; });

void TComGenSettings::PrepareRelatedArtists()
{
    TComGenSettings *own = ComGenSettings();
    if (!own)
        return;
    // Trims in place the names in the shared settings object; a second call changes nothing.
    for (int i = 0; i < own->RelatedArtists->Count(); ++i) {
        TRelatedArtistItem *item = own->RelatedArtists->GetItem(i);
        item->Artist = item->Artist.trimmed();
        for (QString &r : item->Related)
            r = r.trimmed();
    }
}

// ---- files ---------------------------------------------------------------------------------

namespace vc {

// Two dots are refused anywhere, so "Rock..Pop" is not valid either, while "Rock.Pop" is.
bool IsValidPresetName(const QString &AName)
{
    return !AName.isEmpty() && !AName.contains(QLatin1Char('/')) && !AName.contains(QLatin1Char('\\')) &&
           !AName.contains(QLatin1String(".."));
}

void CheckPresetName(const QString &AName)
{
    if (!IsValidPresetName(AName))
        throw EInvalidPresetName(QStringLiteral("Invalid preset name: %1").arg(AName));
}

void InitGenSettings()
{
    GCurrent = std::make_unique<TGenSettings>();
    GComSettings = std::make_unique<TComGenSettings>();
    GGlobalCats = std::make_unique<TGenSettings>();
    // Comes last because loading skips objects that do not exist yet. The current settings are not
    // loaded here and start with their defaults.
    LoadComGenSettings();
}

void DoneGenSettings()
{
    GCurrent.reset();
    GComSettings.reset();
    GGlobalCats.reset();
}

} // namespace vc

TGenSettings *GenSettings()
{
    return GCurrent.get();
}

TComGenSettings *ComGenSettings()
{
    return GComSettings.get();
}

TGenSettings *GlobalCategories()
{
    return GGlobalCats.get();
}

QString GetGenPresetFolder()
{
    return DataPath(QStringLiteral("Presets/ListsmithPro/"));
}

// Throws EInvalidPresetName for a bad name, and creates the preset folder even when the caller
// only wants to read or delete.
QString GetGenPresetFileName(const QString &AName)
{
    vc::CheckPresetName(AName);
    const QString folder = GetGenPresetFolder();
    QDir().mkpath(folder);
    return folder + AName + QStringLiteral(".genprs");
}

// A null ASettings means the current settings. A missing file returns false with AError left
// empty, while a bad name or a failed read gives a text.
bool LoadGenPreset(const QString &ANameOrPath, TGenSettings *ASettings, QString *AError)
{
    if (AError)
        AError->clear();
    if (!ASettings)
        ASettings = GenSettings();
    if (!ASettings)
        return false;
    QString path = ANameOrPath;
    // Text that starts with a slash is used as a full path; anything else must be a plain preset
    // name.
    if (!path.startsWith(QLatin1Char('/'))) {
        // Checked here so that a bad name gives false and a message, not the exception
        // GetGenPresetFileName would throw.
        if (!vc::IsValidPresetName(path)) {
            if (AError)
                *AError = QStringLiteral("the name is not a valid preset name");
            return false;
        }
        path = GetGenPresetFileName(path);
    }
    if (!QFile::exists(path))
        return false;
    // Read into a temporary object first, so a file that fails halfway leaves ASettings as it was.
    TGenSettings fresh;
    try {
        ReadComponentTextFile(&fresh, path);
    } catch (const Exception &e) {
        if (AError)
            *AError = QStringLiteral("%1: %2").arg(path, e.Message());
        return false;
    }
    for (int i = 0; i < fresh.GetCategories()->Count(); ++i) {
        TCategory *c = fresh.GetCategories()->GetItem(i);
        // These three start empty after a load, whatever the file holds.
        c->SrcBase.clear();
        c->SrcFolder.clear();
        c->SrcTrack.clear();
        // Brings every line end to CR LF: "a", LF, "b", CR LF splits into "a", "b" with a CR, and
        // an empty part. The CR is removed, the parts are joined, and the trim drops the last line
        // end.
        c->SrcPlaylists = c->SrcPlaylists.split(QLatin1Char('\n'))
                              .replaceInStrings(QStringLiteral("\r"), QString())
                              .join(QStringLiteral("\r\n"))
                              .trimmed();
    }
    // The read collections move over whole, so what the file holds (counters included)
    // arrives as read.
    CopySimpleProperties(&fresh, ASettings);
    // The setters delete the old collections of ASettings and give the new ones a new parent, so
    // they outlive "fresh". Pointers taken earlier from GetParts or GetCategories must be fetched
    // again.
    ASettings->SetParts(fresh.GetParts());
    ASettings->SetCategories(fresh.GetCategories());
    return true;
}

bool DeleteGenPreset(const QString &AName)
{
    // Checked first so that a bad name returns false instead of throwing. False can also mean that
    // there was no such file or that it could not be removed.
    if (!vc::IsValidPresetName(AName))
        return false;
    return QFile::remove(GetGenPresetFileName(AName));
}

QString GetComGenSettingsFileName()
{
    return DataPath(QStringLiteral("ListsmithPro.ini"));
}

QString GetGlobalCategoriesFileName()
{
    return DataPath(QStringLiteral("ListsmithGlobalCats.ini"));
}

// Through the settings load protocol: a damaged file is told, its good ".bak" loaded and
// the damaged one kept; with neither readable the file is never saved over.
void LoadComGenSettings()
{
    // Each object is loaded only if it exists, so a call outside the span from InitGenSettings to
    // DoneGenSettings does nothing.
    if (GComSettings)
        vc::LoadSettingsFile(GComSettings.get(), GetComGenSettingsFileName());
    if (GGlobalCats)
        vc::LoadSettingsFile(GGlobalCats.get(), GetGlobalCategoriesFileName());
}
