/*
 * Asks the global settings accessors anew on each call; Player and System need theirs to be
 * non-null.
 */
#include "player/playout/vc_programsettings.h"

#include "core/settingsstartup.h"

namespace vc {

TProfileStd *TModuleSettings::LoadedProfile() const { return ::Profile(); }
TPlayerIni &TModuleSettings::Player() const { return *::PlayerIni(); }
TSystemIni &TModuleSettings::System() const { return *::SystemIni(); }

} // namespace vc
