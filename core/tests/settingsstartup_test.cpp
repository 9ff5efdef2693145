// The settings module's start-up: the fixed order of its steps, what it hands to the
// layers above, and the track database parameters.
#include "core/datafolder.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Checks how the settings module comes up: a locale decides the first day of the week, the system
// settings are turned into track database parameters, and a full start runs a fixed list of steps.
// In the start-up test, hooks store what the module hands out in local variables, which are then
// compared with the settings and folders. The hooks are set first, then StartSettingsModule
// creates the settings; InitTrackDatabase has an effect after that, and FinishSettingsModule takes
// the settings down again.
TEST(SettingsStartup, LocaleWeekStart)
{
    EXPECT_TRUE(vc::LocaleWeekStartsMonday(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_FALSE(vc::LocaleWeekStartsMonday(QLocale(QLocale::English, QLocale::UnitedStates)));
}

TEST(SettingsStartup, TrackDatabaseParams)
{
    TSystemIni sys;
    sys.SQLiteIgnoreAccents = true;
    sys.MySqlHost = QStringLiteral("db");
    sys.MySqlPass = QStringLiteral("pw");
    sys.SkipCacheValidation = true;
    sys.AdditionalInfoStorage = TAddInfoStorageType::aiMySQL;
    TTrackDatabaseParams p = vc::TrackDatabaseParams(sys);
    EXPECT_EQ(p.DBFileName, GetTracksDBFileName(true)); // shared by default
    EXPECT_TRUE(p.IgnoreAccents);
    EXPECT_EQ(p.MySqlHost, QStringLiteral("db"));
    EXPECT_EQ(p.MySqlPass, QStringLiteral("pw"));
    EXPECT_TRUE(p.SkipCacheValidation);
    EXPECT_EQ(p.Storage, TAddInfoStorageType::aiMySQL);
    sys.SQLitePathDedicated = true;
    // The file name is worked out anew on each call: the dedicated path turns the expected
    // argument from true to false.
    EXPECT_EQ(vc::TrackDatabaseParams(sys).DBFileName, GetTracksDBFileName(false));
}

// The start-up runs once per process, so one test walks it whole.
TEST(SettingsStartup, RunsItsStepsInOrderOnce)
{
    QTemporaryDir prog;

    QStringList steps;
    QString posFile;
    QByteArray agent;
    TTranslateFormCallback tagsTranslation;
    TTrackDatabaseParams opened;
    vc::TSettingsStartupHooks hooks;
    // The lambdas refer to this test's local variables, so the hooks must be replaced before the
    // test returns.
    hooks.OnStep = [&](const QString &s) { steps << s; };
    hooks.SetWindowPosFile = [&](const QString &f) { posFile = f; };
    hooks.SetNetworkUserAgent = [&](const QByteArray &a) { agent = a; };
    hooks.RegisterTagsListTranslation = [&](const TTranslateFormCallback &t) { tagsTranslation = t; };
    hooks.OpenTrackDatabase = [&](const TTrackDatabaseParams &p) { opened = p; };
    vc::SetSettingsStartupHooks(hooks);

    EXPECT_EQ(PlayerIni(), nullptr);
    InitTrackDatabase(); // before the settings exist: nothing
    EXPECT_TRUE(opened.DataFolder.isEmpty());

    vc::StartSettingsModule(prog.filePath(QStringLiteral("vellacast")), {});
    // An exact comparison, so a missing, added or moved step fails. Opening the track database is
    // no step of the start; it waits for its own call below.
    EXPECT_EQ(steps, QStringList({"ProgramFolder", "RegisterClasses", "DataFolder", "FileNames", "PlayerSettings",
                                  "SystemSettings", "RunStart", "InterfaceStrings", "WeekStart", "WindowPosFile",
                                  "TagsListTranslation", "NetworkUserAgent"}));
    // ASSERT, since the checks below dereference SystemIni().
    ASSERT_NE(PlayerIni(), nullptr);
    ASSERT_NE(SystemIni(), nullptr);
    EXPECT_FALSE(UsrDir().isEmpty()); // the data folder the test run set up
    EXPECT_EQ(posFile, UsrDir() + QStringLiteral("windowpos.ini"));
    EXPECT_EQ(WindowPosFileName(), posFile);
    EXPECT_EQ(agent, SystemIni()->StreamUserAgent.toLatin1());
    EXPECT_EQ(StreamUserAgentAnsi(), agent);
    EXPECT_TRUE(bool(tagsTranslation));
    // Compared with the function's result for the system locale, so the test does not depend on
    // where it runs.
    EXPECT_EQ(WeekStartsMonday(), vc::LocaleWeekStartsMonday(QLocale::system()));
    // No language file: the built-in strings stay.
    EXPECT_EQ(InterfaceString(31), QStringLiteral("Are you sure?"));

    InitTrackDatabase();
    EXPECT_EQ(opened.DataFolder, UsrDir());

    // With the list emptied, a single entry would show that the second start repeated a step.
    steps.clear();
    vc::StartSettingsModule(prog.filePath(QStringLiteral("vellacast")), {});
    EXPECT_TRUE(steps.isEmpty());

    vc::FinishSettingsModule();
    EXPECT_EQ(PlayerIni(), nullptr);
    vc::SetSettingsStartupHooks({});
}
