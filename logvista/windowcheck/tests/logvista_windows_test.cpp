// Logvista's windows as a user meets them at their default sizes on a 1920x1080 screen: the
// report window fresh and with a few fields chosen, the Filters dialog over the station's
// file types and the Options dialog; each checked as drawn and saved as a picture.
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "logvista/ui/frm_report.h"
#include "logvista/ui/tests/lv_ui_testutil.h"
#include "testsupport/windowcheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void EnsureSettings()
{
    lvuitest::EnsureSettings();
    lvuitest::WriteCustomFields("Mood\nTempo\n");
}

class LogvistaWindows : public ::testing::Test
{
protected:
    void SetUp() override { EnsureSettings(); }
    TReportsIni Ini;
    vc::lv::TReportProfile Profile;
};

TEST_F(LogvistaWindows, TheReportWindowFreshAndWithFields)
{
    {
        TForm7 f(&Ini, &Profile);
        f.LoadSettings();
        EXPECT_TRUE(vctest::windowInOrder(&f, QStringLiteral("Logvista")));
    }
    TForm7 f(&Ini, &Profile);
    f.LoadSettings();
    for (int row : {0, 1, 5, 7, 20})
        f.AddField(row);
    EXPECT_TRUE(vctest::windowInOrder(&f, QStringLiteral("Logvista with fields")));
}

TEST_F(LogvistaWindows, TheFiltersAndOptionsDialogs)
{
    TForm7 f(&Ini, &Profile);
    f.LoadSettings();
    f.show();
    f.OpenFilters();
    ASSERT_TRUE(f.FiltersDialog());
    EXPECT_TRUE(vctest::windowInOrder(f.FiltersDialog(), QStringLiteral("Logvista Filters")));
    f.FiltersDialog()->reject();
    TOptionsFrm options(&f);
    EXPECT_TRUE(vctest::windowInOrder(&options, QStringLiteral("Logvista Options")));
}

} // namespace
