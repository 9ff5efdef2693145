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

// The system's Python, which has mutagen (a python3 found first on PATH may not).
inline QString Python()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

} // namespace tvtest
