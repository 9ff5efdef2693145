// The main window's rules that need no running player: close decisions, command-named
// profiles, the start-up delay, companion records and the crash report's head.
#include "core/datafolder.h"
#include "core/sysutils.h"
#include "player/mainwindow/plmain.h"
#include "player/mainwindow/vc_init.h"
#include "player/playout/tests/playout_testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

namespace {

struct TCloseCase
{
    const char *Name;
    bool HasProfile;
    // In the rows with Reason 0, 0 minimises the window, while 1 goes on to the question or,
    // without one, closes.
    int CloseBtn;
    // As the row names use it: 0 is the window's own close, 1 a request by the program, 2 the
    // menu's exit.
    int Reason;
    bool AskOnExit;
    int Answer; // what the box answers; 0: no box may be shown
    vc::TCloseAction Expected;
};

class CloseDecision : public ::testing::TestWithParam<TCloseCase>
{
};

TEST_P(CloseDecision, FollowsCloseButtonReasonAndQuestion)
{
    const TCloseCase &c = GetParam();
    int boxes = 0;
    QString text, caption;
    // The presenter is replaced for the whole process, so the old one is kept. The lambda only
    // records what it was shown and answers at once; no real box blocks the run.
    vc::TMessageBoxPresenter old = vc::SetMessageBoxPresenter([&](const QString &T, const QString &C, int) {
        ++boxes;
        text = T;
        caption = C;
        return c.Answer;
    });
    EXPECT_EQ(vc::DecideClose(c.HasProfile, c.CloseBtn, c.Reason, c.AskOnExit), c.Expected);
    // Must happen before the test returns: the lambda holds references to boxes, text and caption,
    // which die with this function.
    vc::SetMessageBoxPresenter(old);
    // IDYES and IDNO are not zero, so a row with an answer demands exactly one box, and a row with
    // 0 fails if a box appears.
    EXPECT_EQ(boxes, c.Answer ? 1 : 0);
    if (boxes) {
        EXPECT_EQ(text, QStringLiteral("Are you sure?"));
        EXPECT_EQ(caption, QStringLiteral("Close Vellacast"));
    }
}

using A = vc::TCloseAction;
// The last argument names each test after its row. GoogleTest wants such names unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, CloseDecision,
    ::testing::Values(TCloseCase{"no_profile_closes_at_once", false, 0, 0, true, 0, A::Close},
                      TCloseCase{"close_button_minimises", true, 0, 0, true, 0, A::Minimise},
                      TCloseCase{"menu_exit_asks_yes", true, 0, 2, true, IDYES, A::Close},
                      TCloseCase{"menu_exit_asks_no", true, 0, 2, true, IDNO, A::Refuse},
                      TCloseCase{"program_request_never_asks", true, 0, 1, true, 0, A::Close},
                      TCloseCase{"own_close_asks_yes", true, 1, 0, true, IDYES, A::Close},
                      TCloseCase{"own_close_asks_no", true, 1, 0, true, IDNO, A::Refuse},
                      TCloseCase{"own_close_without_question", true, 1, 0, false, 0, A::Close},
                      TCloseCase{"menu_exit_without_question", true, 1, 2, false, 0, A::Close}),
    [](const ::testing::TestParamInfo<TCloseCase> &I) { return std::string(I.param.Name); });

class DataFolderRules : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
};

TEST_F(DataFolderRules, ProfileNamesOfCommands)
{
    // Joined without a separator, so UsrDir() has to end with a slash.
    const QString prf = UsrDir() + QStringLiteral("Profile/");
    struct
    {
        const char *Name;
        // False: a bare name, looked up in the Profile folder. True: a full path.
        bool IsPath;
        QString Expected;
    } cases[] = {
        {"Evening", false, prf + "Evening.prf"},
        {"Evening.prf", false, prf + "Evening.prf"},
        {"Evening.PRF", false, prf + "Evening.PRF"},
        {"../Evening", false, {}},
        {"sub/Evening", false, {}},
        {"..", false, {}},
        {"", false, {}},
        {"/etc/Evening.prf", true, {}},
    };
    // An empty Expected stands for a refusal. "Evening.PRF" shows that the ending is recognised in
    // capitals and neither doubled nor rewritten.
    for (const auto &c : cases)
        EXPECT_EQ(vc::ResolveProfileCommandPath(QString::fromUtf8(c.Name), c.IsPath), c.Expected) << c.Name;
    // A path inside the data folder may be named.
    const QString inside = UsrDir() + QStringLiteral("Profile/Night.prf");
    EXPECT_EQ(vc::ResolveProfileCommandPath(inside, true), inside);
}

TEST(StartupDelay, FirstDelayArgumentCounts)
{
    struct
    {
        QStringList Args;
        int Expected;
    } cases[] = {
        {{}, 0},
        {{"--delay=5"}, 5},
        {{"file", "a.mp3", "--delay=5"}, 5},
        {{"--delay=abc"}, 0},
        {{"--delay=0"}, 0},
        {{"--delay=-3"}, 0},
        {{"--DELAY=5"}, 0},
        {{"--delay=2", "--delay=9"}, 2},
        {{"--delay=x", "--delay=9"}, 0},
    };
    // The first argument that begins with --delay= decides, even when its value is useless:
    // "--delay=x" before "--delay=9" gives 0, not 9. Zero, negative and non-numeric values all
    // mean no delay, and the spelling is case-sensitive.
    for (const auto &c : cases)
        EXPECT_EQ(vc::StartupDelaySeconds(c.Args), c.Expected) << c.Args.join(u' ').toStdString();
}

// Builds a record of ASize bytes: seven day characters at 0, a double at 8, the command as UTF-16
// from 16. The zero fill ends the command. ASize must be at least 16, as the first two copies
// don't check it.
QByteArray LibraryRecord(const QString &ACommand, int ASize)
{
    QByteArray b(ASize, '\0');
    std::memcpy(b.data(), "0101010", 7);
    const double t = 0.5;
    std::memcpy(b.data() + 8, &t, sizeof t);
    // The cap keeps the copy inside the buffer: 4120 bytes leave (4120 - 16) / 2 = 2052
    // characters, and "makelibrary /music" needs 18.
    std::memcpy(b.data() + 16, ACommand.utf16(), size_t(std::min<qsizetype>(ACommand.size(), (ASize - 16) / 2)) * 2);
    return b;
}

TEST(CompanionRecords, LibraryUpdateOnlyWholeAndOnlyMakeLibrary)
{
    struct
    {
        QString Command;
        int Size;
        bool Expected;
    } cases[] = {
        {"makelibrary /music", 4120, true},
        {"MakeLibrary /music", 4120, true},
        {"makelibrary /music", 4119, false},
        {"makelibrary /music", 4121, false},
        {"run rm -rf /", 4120, false},
        {"", 4120, false},
    };
    for (const auto &c : cases) {
        const QByteArray b = LibraryRecord(c.Command, c.Size);
        // The record only points at the bytes, so b has to outlive the call.
        COPYDATASTRUCT r{0x80D0, DWORD(b.size()), b.constData()};
        vc::TLibraryUpdateEvent e;
        EXPECT_EQ(vc::ReadLibraryUpdateEvent(r, e), c.Expected) << c.Command.toStdString() << " " << c.Size;
        if (c.Expected) {
            EXPECT_EQ(e.Days, QStringLiteral("0101010"));
            EXPECT_DOUBLE_EQ(e.Time, 0.5);
            // The command comes back as sent: "MakeLibrary" is accepted and keeps its capitals.
            EXPECT_EQ(e.Command, c.Command);
        }
    }
}

TEST(CompanionRecords, TextsStayInsideTheRecord)
{
    // 1025 characters and no zero: the text ends with the field, never beyond the record.
    const QString path(1025, u'x');
    QByteArray b(2052, '\0');
    std::memcpy(b.data(), path.utf16(), 2050);
    // The text fills bytes 0 to 2049. This byte makes the next character non-zero, so reading one
    // too many would lengthen the result and fail the comparison.
    b[2050] = 1;
    COPYDATASTRUCT r{0x8089, 2052, b.constData()};
    EXPECT_EQ(vc::RecordText(r, 0, 1025), path);
    // A record cut short gives what it holds.
    COPYDATASTRUCT cut{0x8089, 7, b.constData()};
    // Seven bytes hold three whole two-byte characters; the odd last byte is dropped.
    EXPECT_EQ(vc::RecordText(cut, 0, 1025), QString(3, u'x'));
    COPYDATASTRUCT empty{0x8089, 0, nullptr};
    EXPECT_TRUE(vc::RecordText(empty, 0, 1025).isEmpty());
}

TEST(CrashReport, StyleNameIsTheThirdLine)
{
    const QStringList head = vc::CrashReportHead(SIGSEGV, QStringLiteral("Carbon"));
    // Fatal on purpose, since the lines below index into the list.
    ASSERT_EQ(head.size(), 3);
    EXPECT_EQ(head[2], QStringLiteral("style name         : Carbon"));
    EXPECT_TRUE(head[1].contains(QStringLiteral("SIGSEGV")));
}

} // namespace
