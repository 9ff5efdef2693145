#pragma once
// CUE sheets read back by cueprint (cuetools).
#include "testsupport/testutil.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace reportstest {

// One line per track in cueprint's AFormat ("%n" is its own count, not the sheet's
// number). cueprint takes no byte-order mark, so it reads a copy without one.
inline QStringList CuePrint(const QString &ACue, const QString &AFormat)
{
    QByteArray b = vctest::readFile(ACue);
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    const QString copy = ACue + QStringLiteral(".plain");
    EXPECT_TRUE(vctest::writeFile(copy, b));
    QByteArray out;
    EXPECT_EQ(vctest::runProgram(QStringLiteral("cueprint"), {"-i", "cue", "-d", "", "-t", AFormat, copy}, &out), 0);
    return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace reportstest
