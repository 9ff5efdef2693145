#pragma once
// The tests run outside the program folder: they load the web engine module where the build
// made it (VC_WEBENGINE_MODULE), set once before any test runs.
#include "player/panels/vc_webengineloader.h"

namespace paneltest {

inline const bool GWebEngineModuleSet = (vc::SetWebEngineModulePath(QStringLiteral(VC_WEBENGINE_MODULE)), true);

} // namespace paneltest
