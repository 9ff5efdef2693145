#include "helper/composition.h"

#include "core/settingsstartup.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"

namespace vc {

void ComposeHelperLayers()
{
    SetTagLibUseHelper(false);
    CreateTagLibLoader();
}

void ComposeEncoderLayers(const QString &AProgramPath)
{
    ComposeHelperLayers();
    TSettingsStartupHooks hooks;
    hooks.OpenTrackDatabase = [](const TTrackDatabaseParams &P) {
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
    };
    SetSettingsStartupHooks(hooks);
    StartSettingsModule(AProgramPath, {});
    InitTrackDatabase();
}

} // namespace vc
