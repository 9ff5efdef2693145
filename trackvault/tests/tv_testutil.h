#pragma once
// The settings module of this test process on a data folder of its own, so that copies of
// the tests running at once never share base.ini or the denied-programs file.
#include "core/settingsstartup.h"
#include "player/playout/tests/playout_testutil.h"

#include <QTemporaryDir>

namespace tvtest {

inline void EnsurePrivateSettings()
{
    if (PlayerIni())
        return;
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    playouttest::EnsureSettingsModule();
}

} // namespace tvtest
