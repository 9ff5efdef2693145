// Where the endpoints live when there is no runtime folder: a private folder of ours in
// the temp folder that is there, never "/".
#include "platform/winapi/ipc_common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class IpcFallbackFolder : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    QByteArray oldRuntime, oldTmp;
    bool hadRuntime = false, hadTmp = false;

    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        oldTmp = qgetenv("TMPDIR");
    }
    void TearDown() override
    {
        Restore("XDG_RUNTIME_DIR", hadRuntime, oldRuntime);
        Restore("TMPDIR", hadTmp, oldTmp);
        vc::ipc::ResetEndpointFolder();
    }
    static void Restore(const char *AName, bool AHad, const QByteArray &AValue)
    {
        if (AHad)
            qputenv(AName, AValue);
        else
            qunsetenv(AName);
    }
};

TEST_F(IpcFallbackFolder, APrivateFolderOfOursInATempFolderThatIsThere)
{
    const QString suffix = QStringLiteral("/vellacast-%1").arg(geteuid());
    const struct
    {
        const char *Name;
        const char *Runtime; // nullptr: unset
        QString Tmp;         // empty: unset
        QString Expected;
    } cases[] = {
        {"temp folder that is there", nullptr, tmp.path(), tmp.path() + suffix},
        {"missing temp folder", nullptr, tmp.path() + QStringLiteral("/missing"), QStringLiteral("/tmp") + suffix},
        {"relative temp folder", nullptr, QStringLiteral("relative"), QStringLiteral("/tmp") + suffix},
        {"temp folder is the root", nullptr, QStringLiteral("/"), QStringLiteral("/tmp") + suffix},
        {"no temp folder named", nullptr, QString(), QStringLiteral("/tmp") + suffix},
        {"missing runtime folder", "/nonexistent-runtime", tmp.path(), tmp.path() + suffix},
        {"empty runtime folder", "", tmp.path() + QStringLiteral("/missing"), QStringLiteral("/tmp") + suffix},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Runtime)
            qputenv("XDG_RUNTIME_DIR", c.Runtime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        if (c.Tmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", QFile::encodeName(c.Tmp));
        vc::ipc::ResetEndpointFolder();
        QString error;
        const QString folder = vc::ipc::EndpointFolder(&error);
        EXPECT_EQ(folder, c.Expected) << error.toStdString();
        EXPECT_NE(QFileInfo(folder).absolutePath(), QStringLiteral("/"));
        struct stat st;
        ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
    }
}

} // namespace
