/*
 * Keeps the process-wide settings state in one file-local module object and builds it in a fixed
 * sequence of named steps. StartSettingsModule works out the program folder, sets up the data
 * folder, reads the player and system settings, then derives the values that depend on them and
 * passes some on through optional hooks. The accessors read the same state, so the settings
 * objects are null until that has run. FinishSettingsModule withdraws the references given to
 * other code before it frees the settings.
 */
#include "core/settingsstartup.h"

#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/interfacestrings.h"
#include "core/playerini.h"
#include "core/systemini.h"
#include "core/translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <memory>

namespace {

struct TModule
{
    bool Started = false;
    std::unique_ptr<TPlayerIni> Player;
    std::unique_ptr<TSystemIni> System;
    TProfileStd *Profile = nullptr;
    bool WeekStartsMonday = false;
    QString WindowPosFile;
    QByteArray UserAgent; // kept alive for the audio library
    vc::TSettingsStartupHooks Hooks;
};

// Built on the first call, so hooks can be set before the start-up whatever the order of static
// initialisation.
TModule &M()
{
    static TModule m;
    return m;
}

void Step(const char *AName)
{
    if (M().Hooks.OnStep)
        M().Hooks.OnStep(QString::fromLatin1(AName));
}

} // namespace

TPlayerIni *PlayerIni() { return M().Player.get(); }
TSystemIni *SystemIni() { return M().System.get(); }
TProfileStd *Profile() { return M().Profile; }
void SetProfile(TProfileStd *AProfile) { M().Profile = AProfile; }
bool WeekStartsMonday() { return M().WeekStartsMonday; }
QString WindowPosFileName() { return M().WindowPosFile; }
QByteArray StreamUserAgentAnsi() { return M().UserAgent; }

void InitTrackDatabase()
{
    // Also quiet before the start and after the end, when there are no system settings to take the
    // parameters from.
    if (!M().System || !M().Hooks.OpenTrackDatabase)
        return;
    M().Hooks.OpenTrackDatabase(vc::TrackDatabaseParams(*M().System));
}

namespace vc {

void SetSettingsStartupHooks(const TSettingsStartupHooks &AHooks)
{
    // Replaces the whole set. Hooks set after the start miss its steps, but OpenTrackDatabase is
    // looked up later, when InitTrackDatabase runs.
    M().Hooks = AHooks;
}

bool HasSettingsStartupHooks() { return bool(M().Hooks.OpenTrackDatabase); }

bool SettingsModuleStarted() { return M().Started; }

bool LocaleWeekStartsMonday(const QLocale &ALocale)
{
    return ALocale.firstDayOfWeek() == Qt::Monday;
}

bool IsFirstRun()
{
    return M().System && M().System->FirstRun;
}

TTrackDatabaseParams TrackDatabaseParams(const TSystemIni &ASystemIni)
{
    TTrackDatabaseParams p;
    p.DBFileName = GetTracksDBFileName(!ASystemIni.SQLitePathDedicated);
    p.IgnoreAccents = ASystemIni.SQLiteIgnoreAccents;
    p.MySqlHost = ASystemIni.MySqlHost;
    p.MySqlUser = ASystemIni.MySqlUser;
    p.MySqlPass = ASystemIni.MySqlPass;
    p.MySqlDatabase = ASystemIni.MySqlDatabase;
    p.SkipCacheValidation = ASystemIni.SkipCacheValidation;
    p.DataFolder = UsrDir();
    p.Storage = ASystemIni.AdditionalInfoStorage;
    return p;
}

void StartSettingsModule(const QString &AProgramPath, const QStringList &AArguments)
{
    TModule &m = M();
    if (m.Started)
        return;
    // Set before the work, so a hook that calls back in here returns at once. FinishSettingsModule
    // does not reset it, so the module cannot be started again in the same process.
    m.Started = true;

    Step("ProgramFolder");
    // "/opt/app/player" gives "/opt/app", which needs the slash; "/player" gives "/", which
    // already has it.
    QString folder = QFileInfo(AProgramPath).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The settings classes need no registration with the store: their meta-objects are
    // found through the objects themselves.
    Step("RegisterClasses");
    Step("DataFolder");
    SetupDataFolder(folder, AArguments);
    // The run-state, last-profile and resume names follow the data folder (RunIniFile...).
    Step("FileNames");

    Step("PlayerSettings");
    m.Player = std::make_unique<TPlayerIni>();
    m.Player->Read();
    SetPlayerSettingsObject(m.Player.get());
    Step("SystemSettings");
    m.System = std::make_unique<TSystemIni>();
    m.System->Read();
    TSystemIni *sys = m.System.get();
    // The function holds a plain pointer to the settings, so it has to be withdrawn before they
    // are freed.
    SetLangDirFunction([sys] { return sys->GetLangDir(); });

    Step("RunStart");
    MarkRunStart();
    Step("InterfaceStrings");
    LoadLanguageStrings();
    Step("WeekStart");
    m.WeekStartsMonday = LocaleWeekStartsMonday(QLocale::system());
    Step("WindowPosFile");
    m.WindowPosFile = UsrDir() + QStringLiteral("windowpos.ini");
    if (m.Hooks.SetWindowPosFile)
        m.Hooks.SetWindowPosFile(m.WindowPosFile);
    Step("TagsListTranslation");
    if (m.Hooks.RegisterTagsListTranslation)
        m.Hooks.RegisterTagsListTranslation(
            [](QObject *AComponent, const QString &ASection, bool AIncludeFrames, const QString &APropName) {
                TranslateComponent(AComponent, GetLangFileName(), ASection, APropName, AIncludeFrames);
            });
    Step("NetworkUserAgent");
    m.UserAgent = StringToAnsi(m.System->StreamUserAgent);
    if (m.Hooks.SetNetworkUserAgent)
        m.Hooks.SetNetworkUserAgent(m.UserAgent);

    // Qt runs this when the application object is destroyed. An earlier explicit call does no
    // harm: the second one finds the pointers already null.
    qAddPostRoutine(FinishSettingsModule);
}

void FinishSettingsModule()
{
    TModule &m = M();
    SetPlayerSettingsObject(nullptr);
    SetLangDirFunction({});
    m.Player.reset();
    m.System.reset();
}

} // namespace vc
