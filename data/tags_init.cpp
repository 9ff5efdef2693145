/*
 * Turns the system settings into the calls that set up tag reading, the track database and the tag
 * editor. The settings module gets a hook from here, so opening its track database ends in the tag
 * manager's storage set-up.
 */
#include "data/tags_init.h"

#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/systemini.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"

#include <QCoreApplication>

void InitTagLibrary(uint8_t APhase, bool AReadHelperSetting)
{
    TSystemIni *sys = SystemIni();
    if (!sys || APhase > 2)
        return;
    if (APhase == 0 || APhase == 1) {
        // The helper switch is set before the loader is created.
        if (AReadHelperSetting)
            SetTagLibUseHelper(sys->TagReadHelper);
        CreateTagLibLoader();
        // The loader may be absent or lack this entry point, and a failure inside it must not stop
        // the program's start; the rest of the phase goes on.
        try {
            if (TTagLibLoaderBase *l = GetTagLibLoader(); l && l->SetCodePage)
                l->SetCodePage(sys->AnsiCodePage);
        } catch (...) {
        }
        if (sys->DisableTags)
            UseFileNameTagReader();
        SetMultipleArtistSeparator(sys->MultipleArtistSeparator);
    }
    if (APhase == 0 || APhase == 2) {
        InitTrackDatabase();
        TTagEditorParams p;
        p.NoCoverFN = UsrDir() + QStringLiteral("nocover.png");
        p.ApeForFlac = sys->UseAPEv2TagForFlac;
        p.ReadCoverFromFolder = sys->ReadCoverArtFromFolder;
        p.KeepModifiedTime = sys->TagEditKeepModifiedTime;
        SetTagEditorParams(p);
    }
}

void OpenTrackDatabaseFromSettings(const TTrackDatabaseParams &P)
{
    TDatabaseParams d;
    d.Host = P.MySqlHost;
    d.User = P.MySqlUser;
    d.Pass = P.MySqlPass;
    d.Database = P.MySqlDatabase;
    d.DBPath = P.DBFileName;
    d.UsrDir = P.DataFolder;
    d.SkipCacheValidation = P.SkipCacheValidation;
    d.SQLiteIgnoreAccents = P.IgnoreAccents;
    InitAdditionalInfoStorage(P.Storage, d);
}

void StartSettingsWithTrackDatabase(const QStringList &AArguments)
{
    vc::TSettingsStartupHooks hooks;
    // Registered before the settings module starts, so the hook is in place when the module opens
    // the database.
    hooks.OpenTrackDatabase = OpenTrackDatabaseFromSettings;
    vc::SetSettingsStartupHooks(hooks);
    vc::StartSettingsModule(QCoreApplication::applicationFilePath(), AArguments);
}
