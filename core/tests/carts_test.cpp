// Cart buttons, panels and automatic intro rules: what is written, copying, typed access.
#include "core/carts.h"
#include "core/settingsstore.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

// A button of the cart machine: the virtual setters are seen.
class TScreenButton : public TCartItem
{
public:
    using TCartItem::TCartItem;
    // Counts calls that arrive through the virtual setters.
    int Updates = 0;
    void SetTitle(const QString &AValue) override
    {
        TCartItem::SetTitle(AValue);
        ++Updates;
    }
    void SetColor(TColor AValue) override
    {
        TCartItem::SetColor(AValue);
        ++Updates;
    }
};

} // namespace

TEST(Carts, DefaultButtonWritesOnlyFileTitleAndPlaylistVolume)
{
    TCartPanelSet panels;
    TCartPanelSetItem *panel = panels.Add();
    TCartItem *b = panel->CartItems->Add();
    b->SetFN(QStringLiteral("/j/a.wav"));
    b->SetTitle(QStringLiteral("A"));
    // The text covers the panel and its button together, so the key names below are looked for in
    // both.
    const QString text = QString::fromUtf8(vc::ComponentToText(panel));
    // Matched as plain substrings. Values still at their defaults are not written, with the two
    // playlist volume keys as the exception.
    for (const char *absent : {"Color", "FontColor", "Len", "Loop", "Volume =", "Cols", "Rows", "HotKeyBase", "OneAtATime"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(absent))) << absent << "\n" << text.toStdString();
    for (const char *present : {"FN = '/j/a.wav'", "Title = 'A'", "OverridePlaylistVol = False", "PlaylistVol = 100"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(present))) << present << "\n" << text.toStdString();

    // Zero columns and rows stay zero through a load.
    TCartPanelSetItem back;
    // Set to something other than the defaults, so a load that reset missing keys would show.
    back.Cols = 4;
    back.Rows = 3;
    vc::TextToComponent(&back, text.toUtf8());
    EXPECT_EQ(back.Cols, 4); // absent keys leave the values alone ...
    TCartPanelSetItem fresh;
    vc::TextToComponent(&fresh, text.toUtf8());
    EXPECT_EQ(fresh.Cols, 0); // ... and a new panel's are 0
    EXPECT_EQ(fresh.Rows, 0);
    ASSERT_EQ(fresh.CartItems->Count(), 1);
    // The colour was not in the text, so this is the default the loaded button was created with.
    EXPECT_EQ(fresh.CartItems->GetItem(0)->GetColor(), clMoneyGreen);
}

TEST(Carts, ButtonCopyGoesThroughTheSetters)
{
    TCartItemsColl coll;
    TCartItem *src = coll.Add();
    src->SetColor(clRed);
    src->SetTitle(QStringLiteral("News"));
    src->SetVolume(80);
    src->OverridePlaylistVol = true;
    src->PlaylistVol = 30;
    TScreenButton dst;
    dst.Assign(src);
    // One call for the title and one for the colour. If Assign wrote the fields directly, this
    // would stay 0 and a derived button would not learn of the change.
    EXPECT_EQ(dst.Updates, 2);
    EXPECT_EQ(dst.GetColor(), clRed);
    EXPECT_EQ(dst.GetTitle(), QStringLiteral("News"));
    EXPECT_EQ(dst.GetVolume(), 80);
    EXPECT_TRUE(dst.OverridePlaylistVol);
    EXPECT_EQ(dst.PlaylistVol, 30);
    TAutoJingle notACart;
    try {
        notACart.Assign(src);
        // Reached only if Assign accepts the foreign type.
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a TCartItem to a TAutoJingle"));
    }
}

TEST(Carts, DuplicatedRule)
{
    TAutoJingles rules;
    TAutoJingle *r = rules.Add();
    r->Name = QStringLiteral("Morning");
    r->Cooldown = 600;
    r->Condition = true;
    r->CondField = TAJConditionField::cfGenre;
    r->CondRule2 = TAJConditionRule::crRange;
    r->TagsList = QStringLiteral("up;fast");
    r->PosType = TAJPosType::ptStartAt;
    r->PosValue = 1500;
    r->IntroFilterMaxDuration = true;
    r->IntroFilterMaxDurationValue = 9000;
    r->SkipFTList = QStringList({"Commercial", "News"});
    // The running position is no part of the rule: the copy starts at 0.
    r->RunPosition = 77;
    TAutoJingle *copy = rules.Add();
    copy->Assign(r);
    EXPECT_EQ(copy->Name, QStringLiteral("Morning (copy)"));
    // Assign added " (copy)" to the name. It is made equal again so that the comparison of the
    // texts covers the remaining settings.
    copy->Name = r->Name;
    // The texts match although the positions are 77 and 0, so RunPosition is not written either.
    EXPECT_EQ(vc::ComponentToText(copy), vc::ComponentToText(r));
    EXPECT_EQ(copy->RunPosition, 0);
    // SetItem copies into the existing entry by way of Assign: the name was "Morning" again and
    // gets its " (copy)" anew. Storing the pointer instead would leave "Morning".
    rules.SetItem(0, copy);
    EXPECT_EQ(rules.GetItem(0)->Name, QStringLiteral("Morning (copy)"));
}

