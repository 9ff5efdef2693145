// Logvista's windows as a user meets them at their default sizes on a 1920x1080 screen: the
// report window fresh and with a few fields chosen, the Filters dialog over the station's
// file types and the Options dialog; each checked as drawn and saved as a picture.
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "logvista/ui/frm_report.h"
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
    if (PlayerIni())
        return;
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    vc::StartSettingsModule(home.filePath(QStringLiteral("prog/Logvista")), {});
    QDir().mkpath(QFileInfo(GetCustomFieldsFileName()).absolutePath());
    QFile f(GetCustomFieldsFileName());
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write("Mood\nTempo\n");
}

class LogvistaWindows : public ::testing::Test
{
protected:
    void SetUp() override { EnsureSettings(); }
    void Expect(QWidget *AWindow, const QString &AName)
    {
        AWindow->show();
        QApplication::processEvents();
        const QStringList faults = vctest::checkWindow(AWindow, AName);
        EXPECT_FALSE(vctest::saveWindowShot(AWindow, AName).isEmpty());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    }
    TReportsIni Ini;
    vc::lv::TReportProfile Profile;
};

TEST_F(LogvistaWindows, TheReportWindowFreshAndWithFields)
{
    {
        TForm7 f(&Ini, &Profile);
        f.LoadSettings();
        Expect(&f, QStringLiteral("Logvista"));
    }
    TForm7 f(&Ini, &Profile);
    f.LoadSettings();
    for (int row : {0, 1, 5, 7, 20})
        f.AddField(row);
    Expect(&f, QStringLiteral("Logvista with fields"));
}

TEST_F(LogvistaWindows, TheFiltersAndOptionsDialogs)
{
    TForm7 f(&Ini, &Profile);
    f.LoadSettings();
    f.show();
    f.OpenFilters();
    ASSERT_TRUE(f.FiltersDialog());
    Expect(f.FiltersDialog(), QStringLiteral("Logvista Filters"));
    f.FiltersDialog()->reject();
    TOptionsFrm options(&f);
    Expect(&options, QStringLiteral("Logvista Options"));
}

} // namespace
