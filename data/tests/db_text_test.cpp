// The text rules of the track database that need no database: LIKE escaping, lengths
// typed by the user, the accent-insensitive "like", the NOCASEACC order, and the log.
#include "data/db_log.h"
#include "data/db_sqlite.h"
#include "data/db_text.h"

#include "testsupport/testutil.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The expected values are lower case but keep their accents ("ÉLÉPHANT" becomes "éléphant"), so
// the escaping also folds case and leaves accents to the comparison.
TEST(DbText, EscapeLikeValue)
{
    // Order matters for a value such as "|%_": the bar is doubled to "||" before "%" and "_" get
    // theirs, giving "|||%|_". With the bar last, the newly added bars would be doubled as well.
    const std::pair<QString, QString> cases[] = {
        {"AC|DC", "ac||dc"},     // the escape character itself first
        {"100%", "100|%"},       {"a_b", "a|_b"},
        {"|%_", "|||%|_"},       {"Кино", "кино"},
        {"ÉLÉPHANT", "éléphant"}, {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(vc::EscapeLikeValue(in), out) << in.toStdString();
}

TEST(DbText, ParseSeconds)
{
    // "3:25" is 3 * 60 + 25 = 205, and text without a colon is plain seconds. A part that is no
    // number counts as 0 and the other part still counts, so "2:x" gives 120. Blanks around either
    // part are ignored.
    const std::pair<const char *, int> cases[] = {{"3:25", 205}, {"205", 205}, {"0:10", 10}, {"x:10", 10},
                                                  {"2:x", 120},  {"", 0},      {"abc", 0},   {" 4 : 05 ", 245}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(vc::ParseSeconds(QString::fromUtf8(in)), out) << in;
}

TEST(DbText, TemporaryTableNames)
{
    for (const char *ok : {"delete_temp_ids", "cleanup_table", "temp_ABCDEFGHIJKLMNOPQRST", "temp_search_2"})
        EXPECT_TRUE(vc::IsValidTempTableName(QString::fromUtf8(ok))) << ok;
    // A table name cannot be bound as a query value and has to stand in the statement text, so
    // blanks, semicolons and letters outside ASCII are refused. So are the bare prefix, a prefix
    // in capitals and the name of a permanent table.
    for (const char *bad : {"", "temp_", "tracks2", "temp_a b", "temp_x;DROP", "temp_é", "library_1", "TEMP_X"})
        EXPECT_FALSE(vc::IsValidTempTableName(QString::fromUtf8(bad))) << bad;
}

TEST(DbText, AccentInsensitiveLike)
{
    struct Case
    {
        const char *Pattern, *Value;
        bool Match;
    };
    // The tab case finds one whole entry in a tab-separated list: with a tab on both sides, "Rock"
    // does not match inside "Hard Rock".
    const Case cases[] = {
        {"%cafe%", "Le Café Noir", true},   // contains, ignoring the accent and case
        {"%CAFÉ%", "cafe", true},
        {"cafe%", "Café Noir", true},       // starts with
        {"cafe%", "Le Café", false},
        {"%noir", "Café Noir", true},       // ends with
        {"%noir", "Noir Café", false},
        {"café", "CAFE", true},             // whole text
        {"café", "cafes", false},
        {"%a_b%", "axb", false},            // "_" is no wildcard here
        {"%a_b%", "A_B", true},
        {"%\tRock\t%", "\tLatin\trock\t", true},
        {"%ёлка%", "ЕЛКА", true},
        {"%", "anything", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vc::AccentInsensitiveLike(QString::fromUtf8(c.Pattern), QString::fromUtf8(c.Value)), c.Match)
            << c.Pattern << " / " << c.Value;
}

TEST(DbText, NoCaseAccOrder)
{
    struct Case
    {
        const char *A, *B;
        // Only the sign of the comparison is fixed here; its size may be anything.
        int Sign;
    };
    // "Élan" sorts before "Elbe" because the first two letters count as equal and "a" comes before
    // "b". A text that is the beginning of another sorts first.
    const Case cases[] = {
        {"Track 2", "track 10", -1}, // numbers by value
        {"Track 10", "Track 9", 1},
        {"Track 007", "Track 7", 0},
        {"Élan", "elan", 0},         // neither case nor accents count
        {"Élan", "Elbe", -1},
        {"Zebra", "apple", 1},
        {"abc", "abcd", -1},
        {"Ёж", "Еж", 0},
    };
    for (const Case &c : cases) {
        const int r = vc::CompareNoCaseAcc(QString::fromUtf8(c.A), QString::fromUtf8(c.B));
        // Reduces the result to -1, 0 or 1: for r = -8 this is 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A << " / " << c.B;
        // Swapping the arguments must turn the sign round, since a sort or an index built on an
        // order without this property gives unpredictable results.
        const int back = vc::CompareNoCaseAcc(QString::fromUtf8(c.B), QString::fromUtf8(c.A));
        EXPECT_EQ((back > 0) - (back < 0), -c.Sign) << c.B << " / " << c.A;
    }
}

TEST(DbLog, ReportsGoToTheDatabaseLog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Declared outside the block because the file is read only after the log object has been
    // destroyed.
    QString written;
    {
        TDatabaseLog log(dir.path());
        EXPECT_EQ(log.FileName(), dir.filePath(QStringLiteral("Log/database.log")));
        const TErrorNotificationEvent sink = log.Sink();
        sink(nullptr, QStringLiteral("Connected [cid=1]"), TErrorNotificationEventType::ntInfo);
        sink(nullptr, QStringLiteral("SQL: SELECT 1; boom (1/Exec/X)"), TErrorNotificationEventType::ntError);
        EXPECT_EQ(log.LastError(), QStringLiteral("SQL: SELECT 1; boom (1/Exec/X)"));
    } // the log writes everything queued before it closes
    written = QString::fromUtf8(vctest::readFile(dir.filePath(QStringLiteral("Log/database.log"))));
    // The "] " checks that the text directly follows a bracketed prefix without fixing what the
    // prefix says, and "\r\n" fixes the line ending.
    EXPECT_TRUE(written.contains(QStringLiteral("] Connected [cid=1]\r\n"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("] SQL: SELECT 1; boom (1/Exec/X)\r\n"))) << written.toStdString();
}

} // namespace

namespace {

TEST(DbText, OnlyLocalServersGoWithoutTLS)
{
    struct Case
    {
        const char *Host;
        bool Local;
    };
    // "127.example.org" shows that a leading "127." is not enough: it is a host name that can
    // resolve to another machine. An address in a private network counts as remote too, while an
    // empty host counts as local.
    const Case cases[] = {{"/run/mysqld/mysqld.sock", true}, {"localhost", true}, {"LOCALHOST", true},
                          {"127.0.0.1", true},  {"::1", true},  {"", true},
                          {"127.example.org", false}, {"db.example.org", false}, {"192.168.1.20", false}};
    for (const Case &c : cases) {
        const QString host = QString::fromUtf8(c.Host);
        EXPECT_EQ(vc::IsLocalDatabaseHost(host), c.Local) << c.Host;
        const QString options = vc::MySQLConnectOptions(host, QString());
        // Both directions are checked at once: the certificate folder must be there for a remote
        // host and must be absent for a local one.
        EXPECT_EQ(options.contains(QStringLiteral("SSL_CAPATH=/etc/ssl/certs")), !c.Local) << c.Host;
        EXPECT_TRUE(options.contains(QStringLiteral("MYSQL_OPT_READ_TIMEOUT=5"))) << c.Host;
    }
    EXPECT_TRUE(vc::MySQLConnectOptions(QStringLiteral("db.example.org"), QStringLiteral("/etc/station-ca.pem"))
                    .contains(QStringLiteral("SSL_CA=/etc/station-ca.pem")));
    // A host that is a path is passed on as the socket to connect through.
    EXPECT_TRUE(vc::MySQLConnectOptions(QStringLiteral("/tmp/sock"), QString()).contains(QStringLiteral("UNIX_SOCKET=/tmp/sock")));
}

} // namespace

namespace {

TEST(DbLibraryFile, LastModifiedComesFromTheLibraryTempFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TdmSQLite m;
    m.SetUserDir(dir.path());
    EXPECT_EQ(m.LibraryGetLastModified(), 0); // no file yet
    // The test never creates this folder itself; it must exist once the calls above have run.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("Temp"))).isDir());
    // The same key stands in another section first, so the section has to be respected: a reader
    // looking only for "Value" would answer 5.
    ASSERT_TRUE(vctest::writeFile(dir.filePath(QStringLiteral("Temp/library.tmp")),
                                  "[Other]\r\nValue=5\r\n[Modified]\r\nValue=1234567890123\r\n"));
    // The number is far above the 32-bit limit of 2147483647, so it must be read as a 64-bit
    // value.
    EXPECT_EQ(m.LibraryGetLastModified(), 1234567890123);
    ASSERT_TRUE(vctest::writeFile(dir.filePath(QStringLiteral("Temp/library.tmp")), "[Modified]\r\n"));
    // A section without the key answers 0, just like a missing file. It also shows that the file
    // is read again and the earlier value is not kept.
    EXPECT_EQ(m.LibraryGetLastModified(), 0);
}

} // namespace
