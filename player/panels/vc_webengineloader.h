#pragma once
// The web engine module, loaded the first time a page is shown. It is looked for by one
// exact path, "vellacast_webengine.so" beside the executable, never through a search path.
// Main thread.
#include "player/panels/web/vc_webengine.h"

#include <QString>

namespace vc {

// The engine; null when the module cannot be loaded, with the reason in AError.
web::IWebEngine *WebEngine(QString *AError = nullptr);
// The module's path.
QString WebEngineModulePath();
// Another path, for the next load (tests, which run outside the program's folder). An
// engine loaded before stays mapped for the views it made.
void SetWebEngineModulePath(const QString &APath);

// How to get the engine, for the text a window shows in place of its page.
QString WebEngineInstallHint();

} // namespace vc
