// Secrets at rest: AES-256-GCM under the installation's key file.
#include "core/secrets.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Each test gets a fresh folder and a key path inside it. The subfolder "sub" is not created here,
// so the first ProtectSecret has to make both the folder and the key. TearDown clears the
// process-wide path before the folder is deleted.
class Secrets : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    QString Key;
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Key = Dir.filePath(QStringLiteral("sub/secret.key"));
        vc::SetSecretKeyFile(Key);
    }
    void TearDown() override { vc::SetSecretKeyFile(QString()); }
};

TEST_F(Secrets, RoundTripWithAKeyOnlyItsOwnerCanRead)
{
    // Accented letters, a quote and a tab check that the text survives as Unicode and that no
    // character needs special care from the caller.
    const QString plain = QString::fromUtf8("pässwörd with ' and \t");
    const QString stored = vc::ProtectSecret(plain);
    EXPECT_TRUE(vc::IsProtectedSecret(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("pässw")));
    EXPECT_EQ(vc::UnprotectSecret(stored), plain);

    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(Key).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // AES-256 takes a 256-bit key, and the file holds just those 32 bytes with no header.
    EXPECT_EQ(st.st_size, 32);

    // A fresh nonce every time: the same secret never looks the same twice.
    EXPECT_NE(vc::ProtectSecret(plain), stored);
    // An empty secret stays empty instead of becoming a protected text, so an unset password still
    // looks unset in the settings.
    EXPECT_EQ(vc::ProtectSecret(QString()), QString());
}

TEST_F(Secrets, ClearValuesPassThrough)
{
    // Text without the marker is returned as it is, so settings that hold a clear password still
    // load.
    EXPECT_FALSE(vc::IsProtectedSecret(QStringLiteral("old clear password")));
    EXPECT_EQ(vc::UnprotectSecret(QStringLiteral("old clear password")), QStringLiteral("old clear password"));
}

TEST_F(Secrets, TheKeyIsKeptAndReusedAndTightened)
{
    const QString stored = vc::ProtectSecret(QStringLiteral("a"));
    const QByteArray key = vctest::readFile(Key);
    ::chmod(QFile::encodeName(Key).constData(), 0644);
    vc::SetSecretKeyFile(Key); // forget the cached key: read it from the file again
    EXPECT_EQ(vc::UnprotectSecret(stored), QStringLiteral("a"));
    vc::ProtectSecret(QStringLiteral("b"));
    // Restoring the file mode must not produce a new key, or everything protected before would
    // become unreadable.
    EXPECT_EQ(vctest::readFile(Key), key);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(Key).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Secrets, WrongKeyDamagedTextOrMissingKeyFail)
{
    const QString stored = vc::ProtectSecret(QStringLiteral("secret"));

    QString tampered = stored;
    const int mid = int(tampered.size()) - 5;
    // Picks a letter that differs from the present one, so the text is changed in every run. GCM
    // authenticates the data and refuses it instead of returning garbage.
    tampered[mid] = tampered[mid] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_THROW(vc::UnprotectSecret(tampered), vc::ESecretError);
    // Both texts carry the marker, so they must fail and not pass through like clear values.
    EXPECT_THROW(vc::UnprotectSecret(QStringLiteral("{vcsec1}@@@")), vc::ESecretError);
    EXPECT_THROW(vc::UnprotectSecret(QStringLiteral("{vcsec1}QUJD")), vc::ESecretError);

    vc::SetSecretKeyFile(Dir.filePath(QStringLiteral("other.key")));
    // This check has to come before the next ProtectSecret, which creates a key at the new path.
    // Reading never creates one.
    EXPECT_THROW(vc::UnprotectSecret(stored), vc::ESecretError); // no key: not made up either
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("other.key"))));
    vc::ProtectSecret(QStringLiteral("x"));
    EXPECT_THROW(vc::UnprotectSecret(stored), vc::ESecretError); // another key

    ASSERT_TRUE(vctest::writeFile(Dir.filePath(QStringLiteral("short.key")), "too short"));
    vc::SetSecretKeyFile(Dir.filePath(QStringLiteral("short.key")));
    EXPECT_THROW(vc::ProtectSecret(QStringLiteral("x")), vc::ESecretError); // never overwritten
    EXPECT_EQ(vctest::readFile(Dir.filePath(QStringLiteral("short.key"))), QByteArray("too short"));
}

TEST(SecretsCompare, EqualOnlyWhenEqual)
{
    EXPECT_TRUE(vc::SecretsEqual(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_TRUE(vc::SecretsEqual(QString(), QString()));
    EXPECT_FALSE(vc::SecretsEqual(QStringLiteral("abc"), QStringLiteral("abd")));
    // A common beginning is not enough: the lengths must match as well, and case counts.
    EXPECT_FALSE(vc::SecretsEqual(QStringLiteral("abc"), QStringLiteral("abcd")));
    EXPECT_FALSE(vc::SecretsEqual(QStringLiteral("abc"), QStringLiteral("ABC")));
    EXPECT_FALSE(vc::SecretsEqual(QString(), QStringLiteral("a")));
}

} // namespace
