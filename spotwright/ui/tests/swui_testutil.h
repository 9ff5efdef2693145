#pragma once
// Audio files made at test time for the window tests.
#include "testsupport/testutil.h"

#include <QDir>
#include <QString>
#include <gtest/gtest.h>

namespace swuitest {

// A sine tone of ASeconds made by sox in AFolder; its path.
inline QString Tone(const QString &AFolder, const QString &AName, double ASeconds)
{
    const QString path = QDir(AFolder).filePath(AName);
    const int rc = vctest::runProgram(QStringLiteral("sox"),
                                      {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                       QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
                                       QStringLiteral("16"), path, QStringLiteral("synth"),
                                       QString::number(ASeconds), QStringLiteral("sine"), QStringLiteral("440")});
    EXPECT_EQ(rc, 0) << "sox failed for " << path.toStdString();
    return path;
}

} // namespace swuitest
