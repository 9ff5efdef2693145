// The library settings file: defaults as written, the font that follows the screen
// resolution, files of other versions, and the load and save messages.
#include "core/baseini.h"
#include "core/datafolder.h"
#include "core/sysutils.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test a temporary program folder and a data folder below it, and collects message
// boxes in Told instead of showing them. The data folder, the presenter and the environment
// variable are shared by the whole process, so TearDown has to put them back.
class BaseIniFile : public ::testing::Test
{
protected:
    QTemporaryDir Tmp;
    QString P;
    QString D;
    QByteArray OldXdg;
    QStringList Told;
    vc::TMessageBoxPresenter OldPresenter;
    // Read through the function from Screen() whenever an object asks, so a test sets it before it
    // constructs the TBaseIni.
    int DPI = 96; // the screen the objects see

    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        P = Tmp.filePath(QStringLiteral("prog")) + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(P));
        // Has to exist before SetupDataFolder runs: without a UID the program folder itself
        // becomes the data folder.
        ASSERT_TRUE(vctest::writeFile(P + QStringLiteral("uid.ini"), "[Settings]\r\nUID=5\r\n"));
        OldXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(Tmp.filePath(QStringLiteral("xdg"))));
        vc::SetupDataFolder(P, {});
        D = UsrDir();
        // Stops the test if the data folder lies outside the temporary one, where saving would
        // touch the user's own settings.
        ASSERT_TRUE(D.startsWith(Tmp.path()));
        OldPresenter = vc::SetMessageBoxPresenter([this](const QString &t, const QString &c, int f) {
            // An entry reads "caption|flags|text". The text goes in last, because a "%1" inside it
            // would otherwise be filled by the next arg().
            Told << QStringLiteral("%1|%2|%3").arg(c).arg(f).arg(t);
            return IDOK;
        });
    }
    void TearDown() override
    {
        vc::SetMessageBoxPresenter(OldPresenter);
        qputenv("XDG_DATA_HOME", OldXdg);
        // With uid.ini gone, the second setup falls back to the program folder, so the per-user
        // folder of this test is no longer the current one.
        QFile::remove(P + QStringLiteral("uid.ini"));
        vc::SetupDataFolder(P, {});
    }
    std::function<int()> Screen()
    {
        // Captures the fixture, not the number: a later change of DPI is seen by objects that
        // already hold the function.
        return [this] { return DPI; };
    }
    QString File() const { return D + QStringLiteral("base.ini"); }
    QByteArray Text() const { return vctest::readFile(File()); }
    void Write(const QByteArray &ABody)
    {
        // Adds the object header and the closing line, so the body holds just the indented
        // properties, each ended by CR LF.
        ASSERT_TRUE(vctest::writeFile(File(), "object TBaseIni\r\n" + ABody + "end\r\n"));
    }
};

TEST_F(BaseIniFile, MissingFileLeavesDefaultsSilently)
{
    TBaseIni b(nullptr, Screen());
    b.Read();
    EXPECT_TRUE(Told.isEmpty());
    EXPECT_EQ(b.ListViewFont->Name, QStringLiteral("Segoe UI"));
    // At 96 dots per inch this is a 9 point font: 9 * 96 / 72 = 12, negative as in Windows font
    // heights.
    EXPECT_EQ(b.ListViewFont->Height, -12);
    EXPECT_EQ(b.ListColor, clWindow);
    EXPECT_EQ(b.LastBaseId, -1);
    EXPECT_EQ(b.LastVolume, 100);
    EXPECT_DOUBLE_EQ(b.AUTime, 0.125);
    EXPECT_DOUBLE_EQ(b.TargetLufs, -9.0);
    EXPECT_EQ(b.BatchProcessChecked, QStringLiteral("11101"));
    EXPECT_EQ(b.SavedDPI, 96);
}

TEST_F(BaseIniFile, FreshFileAsWritten)
{
    TBaseIni b(nullptr, Screen());
    ASSERT_TRUE(b.Save());
    EXPECT_TRUE(Told.isEmpty());
    const QByteArray t = Text();
    // Even the first save leaves a backup, with the same bytes as the file itself.
    EXPECT_EQ(vctest::readFile(File() + QStringLiteral(".bak")), t);
    EXPECT_TRUE(t.startsWith("object TBaseIni\r\n"
                             "  ListViewFont.Charset = DEFAULT_CHARSET\r\n"
                             "  ListViewFont.Color = clWindowText\r\n"
                             "  ListViewFont.Height = -12\r\n"
                             "  ListViewFont.Name = 'Segoe UI'\r\n"
                             "  ListViewFont.Style = []\r\n"
                             "  ListColor = clWindow\r\n"
                             "  ListColumns = <>\r\n"
                             "  ItemSpacing = 0\r\n"
                             "  SPPos = 1\r\n"))
        << t.constData();
    // Strings that span several lines also fix the order of those keys. Floating point values are
    // written with 18 decimals.
    for (const char *line : {"  SavedDPI = 96\r\n  OverwriteCopy = False\r\n  LastVolume = 100\r\n  LastBaseId = -1\r\n",
                             "  AUTime = 0.125000000000000000\r\n", "  MixThreshold = -14.000000000000000000\r\n",
                             "  BatchProcessChecked = '11101'\r\n  BatchProcessSelectedOnly = False\r\nend\r\n"})
        EXPECT_TRUE(t.contains(line)) << line;
    // Empty texts and lists are left out. The line break before "Style" ties the search to a
    // top-level key, so "ListViewFont.Style" does not match.
    for (const char *absent : {"\n  Style =", "LastDir", "AUFolders", "AUDays", "AUTags", "LastRptTestFolder"})
        EXPECT_FALSE(t.contains(absent)) << absent;
}

TEST_F(BaseIniFile, FontFollowsTheScreenResolution)
{
    struct Case
    {
        int FileDPI; // 0: key absent
        int FileHeight;
        int ScreenDPI;
        int ExpectHeight;
    };
    // The height is scaled by screen over file resolution: -18 * 96 / 144 = -12, and back -12 *
    // 144 / 96 = -18.
    const Case cases[] = {
        {144, -18, 96, -12}, // written on a 144-dot screen, read on a 96-dot one
        {96, -12, 144, -18},
        {96, -12, 96, -12},
        {120, -15, 120, -15},
        {0, -12, 144, -12}, // no SavedDPI in the file: the height is taken as of this screen
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.FileDPI << " -> " << c.ScreenDPI);
        QByteArray body = "  ListViewFont.Height = " + QByteArray::number(c.FileHeight) + "\r\n";
        if (c.FileDPI)
            body += "  SavedDPI = " + QByteArray::number(c.FileDPI) + "\r\n";
        Write(body);
        // In the row without SavedDPI the constructor first scales the default font to -18 for 144
        // dots; the -12 from the file then replaces it unscaled.
        DPI = c.ScreenDPI;
        TBaseIni b(nullptr, Screen());
        b.Read();
        EXPECT_EQ(b.ListViewFont->Height, c.ExpectHeight);
        EXPECT_EQ(b.SavedDPI, c.ScreenDPI);
        // The file records the resolution its height belongs to.
        ASSERT_TRUE(b.Save());
        // Height and resolution must be saved as a pair. If -12 were stored with the old 144, the
        // next load on a 96-dot screen would shrink it again, to -8.
        EXPECT_TRUE(Text().contains("  ListViewFont.Height = " + QByteArray::number(c.ExpectHeight) + "\r\n"));
        EXPECT_TRUE(Text().contains("  SavedDPI = " + QByteArray::number(c.ScreenDPI) + "\r\n"));
    }
    // A zero resolution in a file cannot divide anything: taken as the current one.
    Write("  ListViewFont.Height = -14\r\n  SavedDPI = 0\r\n");
    // The last table row left this at 144.
    DPI = 96;
    TBaseIni z(nullptr, Screen());
    z.Read();
    EXPECT_EQ(z.ListViewFont->Height, -14);
    EXPECT_EQ(z.SavedDPI, 96);
}

TEST_F(BaseIniFile, ConstructorScalesToTheScreen)
{
    DPI = 144;
    TBaseIni b(nullptr, Screen());
    // The default height of -12 becomes -12 * 144 / 96 = -18 before any file is read.
    EXPECT_EQ(b.ListViewFont->Height, -18);
    EXPECT_EQ(b.SavedDPI, 144);
}

TEST_F(BaseIniFile, OlderFileWithUnknownKeys)
{
    // An unknown value, an unknown string list and an unknown property inside a column are skipped
    // without a message. The keys behind them must still arrive, which LastDir at the very end
    // shows. The number "0.5d" is read as 0.5.
    Write("  ListViewFont.Name = 'DejaVu Sans'\r\n  OldFeature = True\r\n  OldList.Strings = (\r\n    'x')\r\n"
          "  ListColumns = <\r\n    item\r\n      Width = 120\r\n      Pos = 2\r\n      Visible = True\r\n"
          "      Tooltip = 'gone'\r\n    end>\r\n  ListColor = clCream\r\n  AUTime = 0.5d\r\n  LastDir = '/music'\r\n");
    TBaseIni b(nullptr, Screen());
    b.Read();
    EXPECT_TRUE(Told.isEmpty());
    EXPECT_EQ(b.ListViewFont->Name, QStringLiteral("DejaVu Sans"));
    ASSERT_EQ(b.ListColumns->Count(), 1);
    EXPECT_EQ(b.ListColumns->Items(0)->Width, 120);
    EXPECT_EQ(b.ListColumns->Items(0)->Pos, 2);
    EXPECT_EQ(b.ListColor, clCream);
    EXPECT_DOUBLE_EQ(b.AUTime, 0.5);
    EXPECT_EQ(b.LastDir, QStringLiteral("/music"));
}

TEST_F(BaseIniFile, SaveErrorIsShown)
{
    // A folder under the file's own name makes the save fail.
    ASSERT_TRUE(QDir().mkpath(File()));
    TBaseIni b(nullptr, Screen());
    EXPECT_FALSE(b.Save());
    ASSERT_EQ(Told.size(), 1);
    // Caption, flags and text as joined by the presenter in SetUp; what follows the prefix is not
    // compared.
    EXPECT_TRUE(Told[0].startsWith(QStringLiteral("Error|16|Error saving file (base.ini): Cannot create file")))
        << Told[0].toStdString();
}

} // namespace
