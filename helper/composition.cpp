#include "helper/composition.h"

#include "core/settingsstartup.h"
#include "data/tags_init.h"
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
    hooks.OpenTrackDatabase = OpenTrackDatabaseFromSettings;
    SetSettingsStartupHooks(hooks);
    StartSettingsModule(AProgramPath, {});
    InitTrackDatabase();
}

} // namespace vc
