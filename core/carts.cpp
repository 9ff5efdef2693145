/*
 * Copies cart buttons, cart panels and intro rules into other items of the same kind. Each
 * AssignTo casts the destination first and leaves any other kind, or null, to the base class, so
 * no field is written before the type is known.
 */
#include "core/carts.h"

void TCartItem::AssignTo(TCollectionItem *ADest) const
{
    auto *d = qobject_cast<TCartItem *>(ADest);
    if (!d) {
        TCollectionItem::AssignTo(ADest);
        return;
    }
    // Read through the virtual getter, so the copy gets the colour the source reports, which an
    // override may make differ from FColor.
    d->SetColor(GetColor());
    d->SetFontColor(FFontColor);
    d->SetFN(FFN);
    d->SetTitle(FTitle);
    d->SetLen(FLen);
    d->SetLoop(FLoop);
    d->SetVolume(FVolume);
    d->OverridePlaylistVol = OverridePlaylistVol;
    d->PlaylistVol = PlaylistVol;
}

TCartPanelSetItem::TCartPanelSetItem(TCollection *ACollection)
    : TCollectionItem(ACollection), CartItems(new TCartItemsColl(this))
{
}

void TCartPanelSetItem::AssignTo(TCollectionItem *ADest) const
{
    auto *d = qobject_cast<TCartPanelSetItem *>(ADest);
    if (!d) {
        TCollectionItem::AssignTo(ADest);
        return;
    }
    // Copies into the destination's own collection. Copying the pointer would leave two panels
    // sharing one set of buttons.
    d->CartItems->Assign(CartItems);
    d->Caption = Caption;
    d->Cols = Cols;
    d->Rows = Rows;
    d->HotKeyBase = HotKeyBase;
    d->OneAtATime = OneAtATime;
}

void TAutoJingle::AssignTo(TCollectionItem *ADest) const
{
    auto *d = qobject_cast<TAutoJingle *>(ADest);
    if (!d) {
        TCollectionItem::AssignTo(ADest);
        return;
    }
    d->Enabled = Enabled;
    // The suffix is added on every assignment: a copy of "News (copy)" becomes "News (copy)
    // (copy)".
    d->Name = Name + QStringLiteral(" (copy)");
    d->Path = Path;
    d->Probability = Probability;
    d->Cooldown = Cooldown;
    d->Condition = Condition;
    d->CondField = CondField;
    d->CondRule = CondRule;
    d->CondText = CondText;
    d->Condition2 = Condition2;
    d->CondField2 = CondField2;
    d->CondRule2 = CondRule2;
    d->CondText2 = CondText2;
    d->CopyFilterValues(this);
    d->TagsFilter = TagsFilter;
    d->TagsList = TagsList;
    d->TagsType = TagsType;
    d->NotTagsFilter = NotTagsFilter;
    d->NotTagsList = NotTagsList;
    d->NotTagsType = NotTagsType;
    d->SkipFileTypes = SkipFileTypes;
    d->PosType = PosType;
    d->PosValue = PosValue;
    d->PosSpecial = PosSpecial;
    d->SkipAfterFileTypes = SkipAfterFileTypes;
    d->SkipFTList = SkipFTList;
}

// Pulls the values from ASource into this object, the reverse direction of AssignTo. ASource must
// not be null.
void TAutoJingle::CopyFilterValues(const TAutoJingle *ASource)
{
    IntroFilterMinDuration = ASource->IntroFilterMinDuration;
    IntroFilterMinDurationValue = ASource->IntroFilterMinDurationValue;
    IntroFilterMaxDuration = ASource->IntroFilterMaxDuration;
    IntroFilterMaxDurationValue = ASource->IntroFilterMaxDurationValue;
    IntroFilterFitMusic = ASource->IntroFilterFitMusic;
}
