/*
 * Connects the cart panel to the zones and the quick-jingle list to the main window. The
 * registered factory builds one frame per cart wall tab; that frame passes the zone's calls on to
 * its panel CP and carries grid, options and carts to and from a saved entry. ComposeCartWall adds
 * the menu item for the jingle list and the hook that refreshes the form's jingle buttons.
 */
#include "player/mainwindow/vc_cartwall.h"

#include "controls/supagecontrol.h"
#include "core/carts.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_zones.h"
#include "player/panels/fr_cartmachine.h"
#include "player/panels/frm_jinlist.h"
#include "player/station/vc_station.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace vc {

namespace {

// A cart tab's frame as the zones see it.
class TCartWallTabFr : public TCartMachineFr, public ICartWallFrame
{
public:
    using TCartMachineFr::TCartMachineFr;

    bool LoadCartWall(const QString &AFileName) override
    {
        QString err;
        // The vc:: prefix is needed, since this method's own name hides the free function. A
        // failed load shows its error and does not mark the profile as changed.
        if (!vc::LoadCartWall(AFileName, *CP, &err)) {
            ShowErrorMessage(err);
            return false;
        }
        MarkProfileChanged();
        return true;
    }
    // Shows no message on failure; the caller has to act on the result.
    bool SaveCartWall(const QString &AFileName) override { return vc::SaveCartWall(AFileName, *CP); }
    void ResizeGrid() override
    {
        ResizeCartPanel(*CP);
        MarkProfileChanged();
    }
    int HotKeyBase() const override { return CP->HotKeyBase(); }
    void SetHotKeyBase(int ABase) override { CP->SetHotKeyBase(ABase); }
    bool OneAtATime() const override { return CP->OneAtATime(); }
    void SetOneAtATime(bool AValue) override { CP->SetOneAtATime(AValue); }
    void SaveToEntry(TCartPanelSetItem &AEntry) const override
    {
        AEntry.Cols = CP->ColCount();
        AEntry.Rows = CP->RowCount();
        AEntry.HotKeyBase = CP->HotKeyBase();
        AEntry.OneAtATime = CP->OneAtATime();
        // Emptied first, so saving twice into one entry does not double its carts.
        AEntry.CartItems->Clear();
        for (int i = 0; i < CP->Items()->Count(); ++i)
            AEntry.CartItems->Add()->Assign(CP->Items()->GetItem(i));
    }
    void RestoreFromEntry(const TCartPanelSetItem &AEntry) override
    {
        // Each side is capped at 20, so 25 by 4 becomes 20 by 4; a zero or negative side keeps the
        // present grid. Sizing comes before the carts, because the count below is taken from the
        // resized panel, and carts beyond it are left out.
        if (AEntry.Cols > 0 && AEntry.Rows > 0)
            CP->SetSize(std::min(AEntry.Cols, 20), std::min(AEntry.Rows, 20));
        const int n = std::min(AEntry.CartItems->Count(), CP->Items()->Count());
        for (int i = 0; i < n; ++i)
            CP->Items()->GetItem(i)->Assign(AEntry.CartItems->GetItem(i));
        CP->SetHotKeyBase(AEntry.HotKeyBase);
        CP->SetOneAtATime(AEntry.OneAtATime);
        // The font belongs to the profile, not to the entry.
        if (const TProfileStd *p = Profile())
            SetCartFont(*p->CartWallFont);
    }
    void SetCartFont(const TFont &AFont) override
    {
        SetFont(AFont.ToQFont());
        UpdateLayout();
    }
};

} // namespace

void RegisterCartWallTabFrames(IProgramSettings &ASettings)
{
    RegisterZoneFrame(ttCartWall, [settings = &ASettings](TMyTabSheet2 *APage, TPlaylistTab &ATab, bool) -> QWidget * {
        auto *fr = new TCartWallTabFr(*settings, APage);
        // FT keeps the tab's address, so the tab must not move or go away while the frame uses it.
        fr->FT = &ATab;
        fr->Init();
        // Hooked up after Init, so layout work done there does not mark the profile as changed.
        fr->OnLayoutChanged = [] { MarkProfileChanged(); };
        if (const TProfileStd *p = settings->LoadedProfile())
            fr->SetCartFont(*p->CartWallFont);
        return fr;
    });
}

void LeaveCartWallTabFrames() { RegisterZoneFrame(ttCartWall, {}); }

void ComposeCartWall(TForm1 &AForm)
{
    // The quick-jingle list: "Assign..." under the Jingles menu; OK refreshes the buttons.
    QPointer<TForm1> form(&AForm);
    TfrmJinList::CheckJingles = [form] {
        if (form)
            form->CheckJingles();
    };
    // CheckJingles is static and would outlast the form, so it is cleared with it; the guarded
    // pointer covers calls made in between.
    QObject::connect(&AForm, &QObject::destroyed, [] { TfrmJinList::CheckJingles = nullptr; });
    if (QMenu *m = AForm.findChild<QMenu *>(QStringLiteral("N4"))) {
        m->addSeparator();
        QAction *a = m->addAction(QStringLiteral("Assign..."));
        a->setObjectName(QStringLiteral("Assign1"));
        QObject::connect(a, &QAction::triggered, &AForm, [form] {
            // The profile is looked up at each click, so the dialog gets the one loaded at that
            // time.
            if (form)
                ShowJingleListDialog(form, form->Station().Settings().LoadedProfile());
        });
    }
}

} // namespace vc
