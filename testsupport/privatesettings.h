#pragma once
// The settings module of a test process on a data folder of its own (XDG_DATA_HOME in a
// temporary folder), started once as the program AProgram would start it.
#include "core/settingsstartup.h"

#include <QFile>
#include <QTemporaryDir>

namespace vctest {

inline void ensurePrivateSettings(const QString &AProgram)
{
    if (PlayerIni())
        return;
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    static QTemporaryDir prog;
    vc::StartSettingsModule(prog.filePath(AProgram), {});
}

} // namespace vctest
