#pragma once
// The settings module of this test process on a data folder of its own.
#include "core/datafolder.h"
#include "core/settingsstartup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace cbtest {

inline void EnsurePrivateSettings()
{
    if (PlayerIni())
        return;
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    static QTemporaryDir prog;
    vc::StartSettingsModule(prog.filePath(QStringLiteral("Cuebench")), {});
    QDir().mkpath(UsrDir() + QStringLiteral("Temp"));
}

} // namespace cbtest
