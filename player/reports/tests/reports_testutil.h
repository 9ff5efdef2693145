#pragma once
// The settings module of a fresh installation, started once per test process for the
// reports' tests.
#include "core/settingsstartup.h"

#include <QTemporaryDir>

namespace reportstest {

inline TPlayerIni *EnsurePlayerSettings()
{
    if (!PlayerIni()) {
        static QTemporaryDir prog;
        vc::StartSettingsModule(prog.filePath(QStringLiteral("player")), {});
    }
    return PlayerIni();
}

} // namespace reportstest
