/*
 * Runs each test against a temporary directory: SetUp points the data folder, key file and
 * settings there before the test body starts. It also replaces the message box presenter, so
 * messages collect in Boxes for the test to check. Small helpers run Python scripts for tests that
 * need an outside process.
 */
#pragma once
// A private settings and data folder for each test, and the current settings fresh.
#include "core/datafolder.h"
#include "core/secrets.h"
#include "core/sysutils.h"
#include "spotwright/sw_settings.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace swtest {

inline QString Py()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// Runs a Python script with arguments; its standard output, trimmed.
inline QString RunPython(const QString &AScript, const QStringList &AArgs = {}, int *AExit = nullptr)
{
    QByteArray out;
    const int rc = vctest::runProgram(Py(), QStringList{QStringLiteral("-c"), AScript} + AArgs, &out);
    if (AExit)
        *AExit = rc;
    return QString::fromUtf8(out).trimmed();
}

class SpotwrightTest : public ::testing::Test
{
protected:
    QTemporaryDir Tmp;
    QStringList Boxes;
    vc::TMessageBoxPresenter Previous;

    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        vc::SetupDataFolder(Tmp.path(), {});
        vc::SetSecretKeyFile(Tmp.filePath(QStringLiteral("secret.key")));
        vc::sw::SetSettingsFolder(Tmp.path());
        vc::sw::SetCurrentProfile(QString());
        // Comes after the folder calls, so the new settings object is created with the temporary
        // folder already in place.
        vc::sw::ReplaceSettings(std::make_unique<TSpotwrightIni>());
        // A box with text "x" and caption "Error" is recorded as "Error: x" and answered with 1.
        Previous = vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int) {
            Boxes << C + QStringLiteral(": ") + T;
            return 1;
        });
    }
    // The presenter captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { vc::SetMessageBoxPresenter(Previous); }

    QString Path(const QString &AName) const { return Tmp.filePath(AName); }
    TSpotwrightIni *S() const { return vc::sw::Settings(); }
};

} // namespace swtest
