/*
 * Declares three kinds of collection item and a typed collection for each. Their stored keys are
 * the Q_PROPERTY entries: TCartItem sends most of its writes through virtual setters, so a write
 * by property name also reaches an override, while panels and rules bind their fields directly.
 * Panels hold a nested collection of buttons, which makes the cart data a tree of set, panel and
 * button.
 */
#pragma once
// Profile data of the cart walls (sets of panels of jingle buttons, one set per work zone)
// and of the automatic intro rules (when to lay a jingle over the start or end of a track).
// The cart machine and the intro logic use these objects; here are their stored keys,
// defaults and copying.
#include "core/settingsstore.h"

#include <QStringList>

// One cart button. The setters and the colour getter are virtual: the cart machine's
// button overrides them to update the button on screen; the base only stores the value.
class TCartItem : public TCollectionItem
{
    Q_OBJECT
    Q_CLASSINFO("type:Color", "TColor")
    Q_CLASSINFO("type:FontColor", "TColor")
    Q_CLASSINFO("default:Color", "clMoneyGreen")
    Q_CLASSINFO("default:FontColor", "clBlack")
    Q_CLASSINFO("default:Len", "0")
    Q_CLASSINFO("default:Loop", "False")
    Q_CLASSINFO("default:Volume", "100")
    Q_PROPERTY(TColor Color READ GetColor WRITE SetColor)
    Q_PROPERTY(TColor FontColor READ GetFontColor WRITE SetFontColor)
    Q_PROPERTY(QString FN READ GetFN WRITE SetFN)
    Q_PROPERTY(QString Title READ GetTitle WRITE SetTitle)
    Q_PROPERTY(int Len READ GetLen WRITE SetLen)
    Q_PROPERTY(bool Loop READ GetLoop WRITE SetLoop)
    Q_PROPERTY(int Volume READ GetVolume WRITE SetVolume)
    Q_PROPERTY(bool OverridePlaylistVol MEMBER OverridePlaylistVol)
    Q_PROPERTY(int PlaylistVol MEMBER PlaylistVol)

public:
    explicit TCartItem(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}

    // The base setters store the value as given, with no range check and no test for a change. An
    // override must still call the base version or write the field itself, because the getters
    // other than GetColor are not virtual and read the fields.
    virtual void SetFN(const QString &AValue) { FFN = AValue; }
    virtual void SetTitle(const QString &AValue) { FTitle = AValue; }
    virtual void SetLen(int AValue) { FLen = AValue; }
    virtual void SetColor(TColor AValue) { FColor = AValue; }
    // The one virtual getter: both a read of the Color property and AssignTo go through it, so an
    // override decides what is stored and copied.
    virtual TColor GetColor() const { return FColor; }
    virtual void SetVolume(int AValue) { FVolume = AValue; }
    virtual void SetFontColor(TColor AValue) { FFontColor = AValue; }
    virtual void SetLoop(bool AValue) { FLoop = AValue; }

    QString GetFN() const { return FFN; }
    QString GetTitle() const { return FTitle; }
    int GetLen() const { return FLen; }
    int GetVolume() const { return FVolume; }
    TColor GetFontColor() const { return FFontColor; }
    bool GetLoop() const { return FLoop; }

    // These two are plain fields, so a change to them calls no setter and a derived button is not
    // told. AssignTo copies PlaylistVol even when the switch is off.
    bool OverridePlaylistVol = false;
    int PlaylistVol = 100;

    // Copies through the destination's setters; a destination that is not a cart item
    // raises "Cannot assign a TCartItem to a X".
    void AssignTo(TCollectionItem *ADest) const override;

protected:
    // The starting values of the colours, length, loop and volume repeat the "default:" entries
    // above (clMoneyGreen, clBlack, 0, False, 100). Change both places together.
    TColor FColor = clMoneyGreen;
    TColor FFontColor = clBlack;
    QString FFN;
    QString FTitle;
    int FLen = 0;
    bool FLoop = false;
    int FVolume = 100;
};

// Adds no behaviour; it gives the collection a class name and meta-object of its own, which the
// CartItems property uses as its type.
class TCartItemsColl : public TCollectionOf<TCartItem>
{
    Q_OBJECT
public:
    using TCollectionOf<TCartItem>::TCollectionOf;
};

// One cart panel.
class TCartPanelSetItem : public TCollectionItem
{
    Q_OBJECT
    Q_CLASSINFO("default:Cols", "0")
    Q_CLASSINFO("default:Rows", "0")
    Q_CLASSINFO("default:HotKeyBase", "0")
    Q_CLASSINFO("default:OneAtATime", "False")
    Q_PROPERTY(TCartItemsColl *CartItems READ GetCartItems CONSTANT)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(int Cols MEMBER Cols)
    Q_PROPERTY(int Rows MEMBER Rows)
    Q_PROPERTY(int HotKeyBase MEMBER HotKeyBase)
    Q_PROPERTY(bool OneAtATime MEMBER OneAtATime)

public:
    explicit TCartPanelSetItem(TCollection *ACollection = nullptr);

    // Set once in the constructor. The property has no WRITE, so code working by property name
    // must fill this collection and cannot replace it.
    TCartItemsColl *CartItems; // owned
    QString Caption;
    // The zeros here and below repeat the "default:" entries above. Nothing in this class limits
    // the numbers, so code that lays out a grid from Cols and Rows must cope with 0.
    int Cols = 0;
    int Rows = 0;
    int HotKeyBase = 0;
    bool OneAtATime = false;

    // const covers only the pointer: the buttons can be changed through it even on a const panel.
    TCartItemsColl *GetCartItems() const { return CartItems; }
    void AssignTo(TCollectionItem *ADest) const override;
};

class TCartPanelSet : public TCollectionOf<TCartPanelSetItem>
{
    Q_OBJECT
public:
    using TCollectionOf<TCartPanelSetItem>::TCollectionOf;
};

// One automatic intro rule.
class TAutoJingle : public TCollectionItem
{
    Q_OBJECT
public:
    // Values count up from cfArtist = 0 to cfFullPath = 10. Inserting an entry in the middle
    // shifts the numbers after it, and renaming one changes its text name in the meta-object.
    enum class TAJConditionField {
        cfArtist,
        cfGenre,
        cfComment,
        cfPath,
        cfYear,
        cfBpm,
        cfRating,
        cfDuration,
        cfDateAdded,
        cfIntro,
        cfFullPath
    };
    // Registers the names with the meta-object, so the property system can convert the values to
    // and from text.
    Q_ENUM(TAJConditionField)
    enum class TAJConditionRule {
        // A rule is kept apart from the field it is applied to, so the types allow any pairing,
        // such as crRange with cfArtist. Code that evaluates a condition must handle them all.
        crStarts,
        crEnds,
        crContains,
        crNotContains,
        crEquals,
        crNotEquals,
        crRange,
        crLessThan,
        crMoreThan
    };
    Q_ENUM(TAJConditionRule)
    enum class TAJPosType { ptStartAt, ptEndAt };
    Q_ENUM(TAJPosType)
    enum class TAJPosSpecial { psNone, psIntro, psFadeIn };
    Q_ENUM(TAJPosSpecial)

private:
    // The private section does not hide these properties, since the meta-object reaches them all
    // the same. A new stored key needs an entry here, a field below and a line in AssignTo;
    // without the last, copies silently lose it.
    Q_PROPERTY(bool Enabled MEMBER Enabled)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(QString Path MEMBER Path)
    Q_PROPERTY(int Probability MEMBER Probability)
    Q_PROPERTY(int Cooldown MEMBER Cooldown)
    Q_PROPERTY(bool Condition MEMBER Condition)
    Q_PROPERTY(TAJConditionField CondField MEMBER CondField)
    Q_PROPERTY(TAJConditionRule CondRule MEMBER CondRule)
    Q_PROPERTY(QString CondText MEMBER CondText)
    Q_PROPERTY(bool Condition2 MEMBER Condition2)
    Q_PROPERTY(TAJConditionField CondField2 MEMBER CondField2)
    Q_PROPERTY(TAJConditionRule CondRule2 MEMBER CondRule2)
    Q_PROPERTY(QString CondText2 MEMBER CondText2)
    Q_PROPERTY(bool IntroFilterMinDuration MEMBER IntroFilterMinDuration)
    Q_PROPERTY(int IntroFilterMinDurationValue MEMBER IntroFilterMinDurationValue)
    Q_PROPERTY(bool IntroFilterMaxDuration MEMBER IntroFilterMaxDuration)
    Q_PROPERTY(int IntroFilterMaxDurationValue MEMBER IntroFilterMaxDurationValue)
    Q_PROPERTY(bool IntroFilterFitMusic MEMBER IntroFilterFitMusic)
    Q_PROPERTY(bool TagsFilter MEMBER TagsFilter)
    Q_PROPERTY(QString TagsList MEMBER TagsList)
    Q_PROPERTY(int TagsType MEMBER TagsType)
    Q_PROPERTY(bool NotTagsFilter MEMBER NotTagsFilter)
    Q_PROPERTY(QString NotTagsList MEMBER NotTagsList)
    Q_PROPERTY(int NotTagsType MEMBER NotTagsType)
    Q_PROPERTY(bool SkipFileTypes MEMBER SkipFileTypes)
    Q_PROPERTY(TAJPosType PosType MEMBER PosType)
    Q_PROPERTY(int PosValue MEMBER PosValue)
    Q_PROPERTY(TAJPosSpecial PosSpecial MEMBER PosSpecial)
    Q_PROPERTY(bool SkipAfterFileTypes MEMBER SkipAfterFileTypes)
    Q_PROPERTY(QStringList SkipFTList MEMBER SkipFTList)

public:
    explicit TAutoJingle(TCollection *ACollection = nullptr) : TCollectionItem(ACollection) {}

    bool Enabled = true;
    QString Name;
    QString Path; // the jingle file or folder
    // Stored as given, with no limit applied here.
    int Probability = 100;
    int Cooldown = 0;
    // The switch is separate from its field, rule and text, so turning a condition off does not
    // lose them, and AssignTo copies them either way.
    bool Condition = false;
    TAJConditionField CondField = TAJConditionField::cfArtist;
    TAJConditionRule CondRule = TAJConditionRule::crStarts;
    QString CondText;
    // Has its own switch and values, so it can be on while the first condition is off.
    bool Condition2 = false;
    TAJConditionField CondField2 = TAJConditionField::cfArtist;
    TAJConditionRule CondRule2 = TAJConditionRule::crStarts;
    QString CondText2;
    // AssignTo leaves the five IntroFilter fields to CopyFilterValues; a new one belongs there.
    bool IntroFilterMinDuration = false;
    int IntroFilterMinDurationValue = 0;
    bool IntroFilterMaxDuration = false;
    int IntroFilterMaxDurationValue = 0;
    bool IntroFilterFitMusic = false;
    // This filter and NotTagsFilter have separate switches and lists, so both can be on at once.
    bool TagsFilter = false;
    QString TagsList;
    int TagsType = 0;
    bool NotTagsFilter = false;
    QString NotTagsList;
    int NotTagsType = 0;
    bool SkipFileTypes = false;
    // The default is the second enumerator, value 1, so resetting a rule by zeroing it would give
    // ptStartAt instead.
    TAJPosType PosType = TAJPosType::ptEndAt;
    int PosValue = 0;
    // Here too the default is not zero: psFadeIn is 2, while 0 is psNone.
    TAJPosSpecial PosSpecial = TAJPosSpecial::psFadeIn;
    bool SkipAfterFileTypes = false;
    QStringList SkipFTList; // file-type names, compared without regard to case

    // Run-time state of the intro logic; never stored, never copied.
    int RunPosition = 0;
    // AssignTo into a rule already in use leaves the three Run fields as they were; only a newly
    // made rule starts from 0.
    int RunMusicCueIn = 0;
    qint64 RunLastStarted = 0;

    // Copies every key; the copy's name gets " (copy)" appended.
    void AssignTo(TCollectionItem *ADest) const override;
    // Public, so the duration and fit settings can be taken over without the rest of the rule,
    // leaving its name and conditions alone.
    void CopyFilterValues(const TAutoJingle *ASource);
};
using TAJConditionField = TAutoJingle::TAJConditionField;
using TAJConditionRule = TAutoJingle::TAJConditionRule;
using TAJPosType = TAutoJingle::TAJPosType;
using TAJPosSpecial = TAutoJingle::TAJPosSpecial;

class TAutoJingles : public TCollectionOf<TAutoJingle>
{
    Q_OBJECT
public:
    using TCollectionOf<TAutoJingle>::TCollectionOf;
};
