// Spotwright's windows as a user meets them at their default sizes on a 1920x1080 screen:
// the main window over a profile with a few advertisements in a group, and its dialogs;
// each checked as drawn and saved as a picture.
#include "spotwright/tests/sw_testutil.h"
#include "spotwright/ui/frm_adparams.h"
#include "spotwright/ui/frm_adsblockdialogs.h"
#include "spotwright/ui/frm_adsmain.h"
#include "spotwright/ui/frm_adssettings.h"
#include "testsupport/windowcheck.h"

#include <QApplication>
#include <functional>
#include <memory>

namespace {

using namespace vc::sw;

class SpotwrightWindows : public swtest::SpotwrightTest
{
protected:
};

TEST_F(SpotwrightWindows, TheMainWindowAndItsDialogs)
{
    for (const char *name : {"Bakery Miller", "Car dealer", "Garden centre"}) {
        TAdTrackPar *ad = S()->GetAdTracks()->AddNew();
        ad->DisplayName = QLatin1String(name);
        ad->DisplayGroup = QStringLiteral("Local");
    }
    TAdsMainFrm f;
    f.SelectAdByIndex(0);
    EXPECT_TRUE(vctest::windowInOrder(&f, QStringLiteral("Spotwright")));

    struct Case
    {
        const char *Name;
        std::function<QWidget *()> Make;
    };
    TAdTrackPar *ad = S()->GetAdTracks()->Items(0)->GetValue();
    const Case cases[] = {
        {"SettingsFrm", [&] { return new TSettingsFrm(&f); }},
        {"AdParamsFrm", [&] { return new TAdParamsFrm(ad, {QStringLiteral("Local")}, &f); }},
        {"BulkEditFrm", [&] { return new TBulkEditFrm(&f); }},
        {"SelectTrackFrm", [&] { return new TSelectTrackFrm(&f); }},
        {"SweepersFrm", [&] { return new TSweepersFrm(S(), &f); }},
        {"SeparatorsFrm", [&] { return new TSeparatorsFrm(S(), &f); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<QWidget> w(c.Make());
        w->setWindowFlag(Qt::Window);
        EXPECT_TRUE(vctest::windowInOrder(w.get(), QStringLiteral("Spotwright %1").arg(QLatin1String(c.Name))));
        w->close();
    }
}

} // namespace
