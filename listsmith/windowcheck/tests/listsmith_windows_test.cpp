// Listsmith's windows as a user meets them at their default sizes on a 1920x1080 screen: the
// main window over a preset with categories, the category import over two saved presets,
// the preset picker, and the small dialogs; each checked as drawn and saved as a picture.
#include "core/gensettings.h"
#include "core/settingsstore.h"
#include "listsmith/frm_importpreset.h"
#include "listsmith/frm_inscommand.h"
#include "listsmith/frm_multiple.h"
#include "listsmith/frm_progress.h"
#include "listsmith/frm_relatedartists.h"
#include "listsmith/frm_repeatdialogs.h"
#include "listsmith/frm_rules.h"
#include "listsmith/frm_saveprsquery.h"
#include "listsmith/listsmith_main.h"
#include "listsmith/tests/ls_testutil.h"
#include "player/playout/ui/frm_selectpreset.h"
#include "controls/sulistview.h"
#include "testsupport/windowcheck.h"

#include <QHeaderView>

#include <functional>

namespace {

class ListsmithWindowCheck : public ListsmithWindows
{
protected:
    void SetUp() override
    {
        ListsmithWindows::SetUp();
        vc::InitGenSettings();
        // Two presets of a group, each with two categories.
        for (const char *name : {"Morning drive", "Night mix"}) {
            TGenSettings s;
            s.Group = QStringLiteral("Weekdays");
            for (const char *cat : {"Current hits", "Gold"}) {
                TCategory *c = s.GetCategories()->Add();
                c->Name = QLatin1String(cat);
                c->CategoryID = QStringLiteral("{%1-%2}").arg(QLatin1String(name), QLatin1String(cat));
            }
            WriteComponentTextFile(&s, GetGenPresetFileName(QLatin1String(name)));
        }
    }
    void TearDown() override
    {
        vc::DoneGenSettings();
        ListsmithWindows::TearDown();
    }
};

TEST_F(ListsmithWindowCheck, TheMainWindowOverAPreset)
{
    ASSERT_TRUE(LoadGenPreset(QStringLiteral("Morning drive")));
    TListsmithFrm w({});
    EXPECT_TRUE(vctest::windowInOrder(&w, QStringLiteral("Listsmith")));
    w.SetModified(false);
}

// The import lists the presets with their categories, and the picker its presets: rows a
// user can read, not a column of no width.
TEST_F(ListsmithWindowCheck, TheImportAndThePresetPickerShowTheirRows)
{
    TGenSettings target;
    TImportFrm import(&target);
    import.show();
    QApplication::processEvents();
    ASSERT_GE(import.L->ItemCount(), 3);
    import.SelectPreset(1);
    EXPECT_TRUE(vctest::windowInOrder(&import, QStringLiteral("Listsmith Import presets")));
    EXPECT_GE(import.L->header()->sectionSize(0), import.L->viewport()->width() - 1);

    TPresetListFrm picker;
    UpdatePresetList(picker.L, false);
    ASSERT_EQ(picker.L->ItemCount(), 3); // the group's header and both presets
    EXPECT_TRUE(vctest::windowInOrder(&picker, QStringLiteral("Listsmith Open preset")));
    EXPECT_GE(picker.L->header()->sectionSize(0), picker.L->viewport()->width() - 1);
}

struct TDialogCase
{
    const char *Name;
    std::function<QWidget *()> Make;
};

TEST_F(ListsmithWindowCheck, TheSmallDialogs)
{
    const TDialogCase cases[] = {
        {"InsCommandFrm", [] { return new vc::ls::TInsCommandFrm; }},
        {"frmLog", [] { return new TfrmLog; }},
        {"MultiGenFrm", [] { return new TMultiGenFrm; }},
        {"ProgressFrm", [] { return new vc::ls::TProgressFrm; }},
        {"ArtistListFrm", [] { return new TArtistListFrm; }},
        {"frmCategories", [] { return new TfrmCategories; }},
        {"MatchingFrm", [] { return new TMatchingFrm(GenSettings()); }},
        {"PlaylistOptionsFrm", [] { return new TPlaylistOptionsFrm(GenSettings()); }},
        {"PriorityRuleFrm", [] { return new TPriorityRuleFrm; }},
        {"TagRuleFrm", [] { return new TTagRuleFrm; }},
        {"SeparationRuleFrm", [] { return new TSeparationRuleFrm; }},
        {"ConstraintRuleFrm", [] { return new TConstraintRuleFrm; }},
        {"PartCatSelectFrm", [] { return new TPartCatSelectFrm(GenSettings(), GlobalCategories()); }},
        {"GenreListFrm", [] { return new TGenreListFrm; }},
        {"SavePresetFrm", [] { return new TSavePresetFrm; }},
    };
    for (const TDialogCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<QWidget> w(c.Make());
        EXPECT_TRUE(vctest::windowInOrder(w.get(), QStringLiteral("Listsmith %1").arg(QLatin1String(c.Name))));
        w->close();
    }
}

} // namespace
