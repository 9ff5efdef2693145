#pragma once
// The program's profile and player settings, or objects with the defaults while there are
// none (playout without a window has no profile).
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"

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

} // namespace vc
