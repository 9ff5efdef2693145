#pragma once
// The report window's tests: the settings module of this process on a data folder of its
// own, and the station's custom-field names.
#include "core/datafolder.h"
#include "core/settingsstartup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lvuitest {

inline void EnsureSettings()
{
    if (PlayerIni())
        return;
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    vc::StartSettingsModule(home.filePath(QStringLiteral("prog/Logvista")), {});
}

inline void WriteCustomFields(const QByteArray &ANames)
{
    QDir().mkpath(QFileInfo(GetCustomFieldsFileName()).absolutePath());
    QFile f(GetCustomFieldsFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ANames);
}

} // namespace lvuitest
