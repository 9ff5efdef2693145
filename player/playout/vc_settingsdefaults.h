#pragma once
// Small helpers of the playout control's units: the program's settings with their
// defaults while there are none (playout without a window has no profile), and a handler
// guard for event handlers.
#include "core/exception.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "playback/reporting.h"

#include <exception>
#include <memory>

namespace vc {

template <class T> const T &SettingsOrDefaults(const T *ACurrent)
{
    if (ACurrent)
        return *ACurrent;
    static const std::unique_ptr<T> GDefaults = std::make_unique<T>();
    return *GDefaults;
}

inline const TProfileStd &ProfileOrDefaults() { return SettingsOrDefaults<TProfileStd>(Profile()); }
inline const TPlayerIni &PlayerIniOrDefaults() { return SettingsOrDefaults<TPlayerIni>(PlayerIni()); }

// Handlers run from the window's and the playback's events: an exception there would end
// in the event loop, so it is reported instead.
template <class F> void GuardedHandler(const char *AWhere, F &&AFn)
{
    try {
        AFn();
    } catch (const Exception &e) {
        ReportPlaybackError(QStringLiteral("%1: %2").arg(QLatin1String(AWhere), e.Message()));
    } catch (const std::exception &e) {
        ReportPlaybackError(QStringLiteral("%1: %2").arg(QLatin1String(AWhere), QString::fromUtf8(e.what())));
    }
}

} // namespace vc
