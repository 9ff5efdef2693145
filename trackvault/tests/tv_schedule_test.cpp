// The scheduled library update: the dialog's command and record as a stand-in player
// endpoint receives them, checked against a record Python's struct builds from the layout,
// the refusals, the player's answers and the command read back by the player's parser.
#include "controls/tagslist.h"
#include "core/baseini.h"
#include "core/sysutils.h"
#include "playback/commands.h"
#include "testsupport/testutil.h"
#include "trackvault/frm_library.h"
#include "trackvault/frm_scheduleupdate.h"
#include "trackvault/tests/tv_testutil.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

using namespace vc::tv;

struct Box
{
    QString Text, Caption;
    int Flags;
};

// The record as the layout gives it, packed by Python: days, pad, double, 4098 bytes of
// UTF-16LE zero-filled, six unused bytes.
QByteArray PythonRecord(const QString &ADays, double ATime, const QString &ACommand)
{
    // "<" switches off native alignment, so the pad byte is spelled out and the size is fixed: 7 +
    // 1 + 8 + 4098 + 6 = 4120 bytes. The time travels as text with 17 significant digits, enough
    // for a double to come back bit for bit. The record is printed as hex because its zero bytes
    // would not pass through text output cleanly.
    QByteArray out;
    const int rc = vctest::runProgram(
        tvtest::Python(),
        {QStringLiteral("-c"),
         QStringLiteral("import struct,sys\n"
                        "c=sys.argv[3].encode('utf-16-le')\n"
                        "assert len(c)<=4098\n"
                        "r=struct.pack('<7sxd4098s6x',sys.argv[1].encode('ascii'),float(sys.argv[2]),c)\n"
                        "sys.stdout.write(r.hex())\n"),
         ADays, QString::number(ATime, 'g', 17), ACommand},
        &out);
    // A failed script gives an empty array, which the caller's check for 4120 bytes reports before
    // the records are compared.
    return rc == 0 ? QByteArray::fromHex(out) : QByteArray();
}

class ScheduleUpdate : public ::testing::Test
{
protected:
    // Runs before the first fixture object is built, so the call comes ahead of the Ini member's
    // construction.
    static void SetUpTestSuite() { tvtest::EnsurePrivateSettings(); }
    void SetUp() override
    {
        // Message boxes are recorded and answered with IDOK at once, so none waits for a user. The
        // lambda holds this fixture's address, which is why TearDown has to put the old presenter
        // back before the object goes.
        OldPresenter = vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int F) {
            Boxes.push_back({T, C, F});
            return IDOK;
        });
        Before = PlayerWindow();
        Player = AllocateHWnd(
            [this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                // Other messages get 0 and leave no trace, so the size of Got counts copy-data
                // messages alone.
                if (m != WM_COPYDATA)
                    return 0;
                const auto *cd = reinterpret_cast<const COPYDATASTRUCT *>(l);
                // The sender lends the payload only while the message is being handled, so the
                // bytes are copied. The length comes from cbData because the record is full of
                // zero bytes and cannot be measured as a string.
                Got.push_back({cd->dwData, w, QByteArray(static_cast<const char *>(cd->lpData), int(cd->cbData))});
                // Read when the message arrives, so a test can change the reply after SetUp has
                // run.
                return Answer;
            },
            QStringLiteral("TForm1"));
        ASSERT_NE(Player, 0u);
        SetPlayerWindow(Player);
    }
    void TearDown() override
    {
        // The earlier window is registered again before the handle is freed, so the player window
        // never refers to a destroyed one.
        SetPlayerWindow(Before);
        DeallocateHWnd(Player);
        vc::SetMessageBoxPresenter(OldPresenter);
        // One test changes the default locale; resetting it here also covers an ASSERT that leaves
        // that test early.
        QLocale::setDefault(QLocale::c());
    }
    std::unique_ptr<TScheduleUpdateFrm> Dialog(bool AMondayFirst = false)
    {
        // 4242 is a marker, not a real window: the record test expects it back as the wParam of
        // the message.
        auto f = std::make_unique<TScheduleUpdateFrm>(&Ini, HWND(4242));
        f->MondayFirst = AMondayFirst;
        f->FN = QStringLiteral("Rock");
        f->show();
        // A clean start whatever base.ini held.
        for (QCheckBox *c : f->findChildren<QCheckBox *>())
            c->setChecked(false);
        return f;
    }

    struct Sent
    {
        uint64_t Kind;
        WPARAM From;
        QByteArray Bytes;
    };
    TBaseIni Ini;
    HWND Player = 0, Before = 0;
    // The player's reply: 1 stands for an event added, 0 for a refusal.
    LRESULT Answer = 1;
    std::vector<Sent> Got;
    std::vector<Box> Boxes;
    vc::TMessageBoxPresenter OldPresenter;
};

TEST_F(ScheduleUpdate, RecordAndCommandAsThePlayerReadsThem)
{
    struct Case
    {
        const char *Name;
        // Applied to a dialog whose check boxes Dialog() has just cleared, so a row lists only
        // what it switches on.
        std::function<void(TScheduleUpdateFrm &)> Set;
        QString Folders;
        QString Command;
        QStringList Sources;
        vc::TMakeLibraryParams Params;
    };
    // What the parser should return for the rows with an option block in <...>. The rows without
    // one compare with a default-constructed object, so Valid is set only here.
    vc::TMakeLibraryParams rock;
    rock.Valid = rock.Normalize = rock.NormalizeSkip = rock.Bpm = true;
    rock.NormalizeTarget = -14;
    vc::TMakeLibraryParams mixStart;
    mixStart.Valid = mixStart.MixStart = mixStart.MixStartSkip = true;
    mixStart.MixStartThreshold = -4;
    vc::TMakeLibraryParams tags;
    tags.Valid = true;
    // Tags are separated by tabs in the dialog and in the parsed parameters but by semicolons in
    // the command: "Fresh\tHot" is sent as Fresh;Hot and has to come back with its tab.
    tags.AddTagsOnlyNew = QStringLiteral("Fresh\tHot");
    // The folder texts also fix how lines are read: a final newline adds no folder, blanks around
    // "/m" are dropped, and an empty line in the middle is kept as "", so "/m\n\n/n" gives three
    // sources.
    const Case cases[] = {
        {"normalize with skip and BPM",
         [](TScheduleUpdateFrm &f) {
             f.chNormalize->setChecked(true);
             f.uTarget->setValue(-14);
             f.chNSkip->setChecked(true);
             f.chBPM->setChecked(true);
         },
         "/music/rock\n/music/more rock\n", R"(makelibrary <normalize:-14.0;skip|bpm> "Rock"|"/music/rock"|"/music/more rock")",
         {"/music/rock", "/music/more rock"}, rock},
        {"mix start alone",
         [](TScheduleUpdateFrm &f) {
             f.chMixStart->setChecked(true);
             f.uMixStartThreshold->setValue(-4);
             f.chSkipMixStart->setChecked(true);
         },
         "/m", R"(makelibrary <mixstart:-4.0;skip> "Rock"|"/m")", {"/m"}, mixStart},
        {"no option", [](TScheduleUpdateFrm &) {}, "  /m  ", R"(makelibrary "Rock"|"/m")", {"/m"}, {}},
        {"a blank folder line", [](TScheduleUpdateFrm &) {}, "/m\n\n/n", R"(makelibrary "Rock"|"/m"|""|"/n")",
         {"/m", "", "/n"}, {}},
        {"tags for new tracks only",
         [](TScheduleUpdateFrm &f) {
             f.chAddTags->setChecked(true);
             f.chAddTagsOnlyNew->setChecked(true);
             f.TagsList1->SetTagsString("Fresh\tHot");
         },
         "/m", R"(makelibrary <tags_new:Fresh;Hot> "Rock"|"/m")", {"/m"}, tags},
    };
    struct Env
    {
        const char *Name;
        QLocale Locale;
        bool MondayFirst;
    };
    // German writes a decimal comma, yet both runs expect the same command, such as
    // normalize:-14.0. A number formatted with the default locale would fail the second run.
    const Env envs[] = {{"C locale, Sunday first", QLocale::c(), false},
                        {"German locale, Monday first", QLocale(QLocale::German, QLocale::Germany), true}};
    for (const Env &env : envs)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(env.Name) + ": " + c.Name);
            // Set before the dialog is built, since the caption of its Sunday box is compared with
            // this locale's day name below.
            QLocale::setDefault(env.Locale);
            auto f = Dialog(env.MondayFirst);
            c.Set(*f);
            f->Memo1->setPlainText(c.Folders);
            // Sunday, Tuesday and Saturday: byte 0 is Sunday's box wherever it stands.
            for (int d : {0, 2, 6})
                f->cb[size_t(d)]->setChecked(true);
            f->DateTimePicker1->setTime(QTime(3, 30));
            Got.clear();
            Boxes.clear();
            f->Button2Click();
            EXPECT_EQ(f->Cmd, c.Command);
            ASSERT_EQ(Got.size(), 1u);
            EXPECT_EQ(Got[0].Kind, 0x80D0u);
            EXPECT_EQ(Got[0].From, WPARAM(4242));
            // Boxes 0, 2 and 6 give "1010001". The time is a fraction of a day, so 03:30 is 3.5 /
            // 24. The day string is the same for both week layouts.
            const QByteArray want = PythonRecord("1010001", 3.5 / 24, c.Command);
            ASSERT_EQ(want.size(), 4120);
            EXPECT_EQ(Got[0].Bytes, want);
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].Text, "Automatic library update successfully scheduled. Event added to Vellacast "
                                     "scheduler under \"LibraryUpdate-Rock\" name.");
            EXPECT_EQ(Boxes[0].Caption, "Success");

            QString name;
            QStringList sources;
            vc::TMakeLibraryParams params;
            // "makelibrary" and the space after it take 12 characters, so the parser gets the
            // arguments without the command word.
            vc::ParseMakeLibraryCommand(f->Cmd.mid(12), name, sources, params);
            EXPECT_EQ(name, "Rock");
            EXPECT_EQ(sources, c.Sources);
            EXPECT_EQ(params, c.Params);

            const QList<QCheckBox *> shown = f->DayBoxesOnScreen();
            ASSERT_EQ(shown.size(), 7);
            // The number in an object name is the weekday with Sunday as 0. With Monday first,
            // cb_0 moves to the end of the row on screen while its place in the record stays the
            // same.
            EXPECT_EQ(shown.first()->objectName(), env.MondayFirst ? "cb_1" : "cb_0");
            EXPECT_EQ(shown.last()->objectName(), env.MondayFirst ? "cb_0" : "cb_6");
            // Qt counts days from Monday as 1 to Sunday as 7, hence day 7 for box 0.
            EXPECT_EQ(f->cb[0]->text(), env.Locale.dayName(7, QLocale::ShortFormat));
        }
}

TEST_F(ScheduleUpdate, RefusesWhatWouldChangeOrCutTheCommand)
{
    struct Case
    {
        const char *Name;
        QString Library, Folders, Tag;
        QString Message;
    };
    // The refused characters are the command's own delimiters: quotes and bars around names and
    // folders, semicolons and angle brackets around tags. Inside a value they would be read as the
    // end of it or the start of another.
    const Case cases[] = {
        {"quote in the name", "Ro\"ck", "/m", {}, "The library name \"Ro\"ck\" contains the character \""},
        {"bar in the name", "Rock|/etc", "/m", {}, "The library name \"Rock|/etc\" contains the character |"},
        {"quote in a folder", "Rock", "/m\n/a\"b", {}, "The folder \"/a\"b\" contains the character \""},
        {"bar in a folder", "Rock", "/a|b", {}, "The folder \"/a|b\" contains the character |"},
        {"semicolon in a tag", "Rock", "/m", "a;b", "The tag \"a;b\" contains the character ;"},
        {"bracket in a tag", "Rock", "/m", "a>b", "The tag \"a>b\" contains the character >"},
        {"opening bracket in a tag", "Rock", "/m", "<a", "The tag \"<a\" contains the character <"},
        {"no folder", "Rock", "", {}, "No source folders are specified."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        auto f = Dialog();
        f->FN = c.Library;
        f->Memo1->setPlainText(c.Folders);
        if (!c.Tag.isEmpty()) {
            f->chAddTags->setChecked(true);
            f->TagsList1->SetTagsString(c.Tag);
        }
        Got.clear();
        Boxes.clear();
        f->Button2Click();
        // A refusal has to come before anything reaches the player, so one error box and no
        // message are expected.
        EXPECT_TRUE(Got.empty());
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_TRUE(Boxes[0].Text.startsWith(c.Message)) << Boxes[0].Text.toStdString();
        EXPECT_EQ(Boxes[0].Caption, "Error");
    }

    // 2049 characters still go whole; one more is refused, never cut.
    const QString prefix = QStringLiteral("makelibrary \"Rock\"|\"");
    auto f = Dialog();
    // The prefix is 20 characters and the closing quote one, so 2028 letters make exactly 2049. At
    // two bytes each that is 4098, the whole text field, with no room for a terminating zero.
    f->Memo1->setPlainText(QString(2049 - prefix.size() - 1, u'x'));
    Got.clear();
    f->Button2Click();
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(f->Cmd.size(), 2049);
    // Decoding the bytes that were received shows that a text filling the field is read to its
    // last character, though no zero follows it.
    EXPECT_EQ(vc::DecodeLibraryUpdateEvent(Got[0].Bytes.constData(), Got[0].Bytes.size())->Command, f->Cmd);
    // One letter more makes 2050 characters or 4100 bytes, two more than the field holds.
    f->Memo1->setPlainText(QString(2050 - prefix.size() - 1, u'x'));
    Got.clear();
    Boxes.clear();
    f->Button2Click();
    EXPECT_TRUE(Got.empty());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].Text.startsWith("The update command would be 2050 characters long; the player takes at most 2049."))
        << Boxes[0].Text.toStdString();
}

TEST_F(ScheduleUpdate, ThePlayersAnswer)
{
    const QString failure = QStringLiteral("An error occurred while scheduling automatic library update. Please start "
                                           "Trackvault from within Vellacast.");
    struct Case
    {
        const char *Name;
        LRESULT Answer;
        bool HasPlayer;
        QString Text, Caption;
    };
    const Case cases[] = {
        {"added", 1, true, "Automatic library update successfully scheduled. Event added to Vellacast scheduler under "
                           "\"LibraryUpdate-Rock\" name.",
         "Success"},
        {"refused", 0, true, failure, "Error"},
        {"no player", 1, false, failure, "Error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Answer = c.Answer;
        // The row without a player keeps the answer 1, so its failure can only come from the
        // missing window and not from a refusal.
        SetPlayerWindow(c.HasPlayer ? Player : 0);
        auto f = Dialog();
        f->Memo1->setPlainText("/m");
        Boxes.clear();
        f->Button2Click();
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, c.Text);
        EXPECT_EQ(Boxes[0].Caption, c.Caption);
        EXPECT_TRUE(f->isVisible()); // the dialog stays open either way
    }
}

TEST_F(ScheduleUpdate, ChoicesKeptInBaseIni)
{
    Ini.AUDays = QStringLiteral("010"); // short: the missing days show as checked
    Ini.AUFolders = QStringLiteral("/a\n/b");
    Ini.AUTime = 0.75;
    Ini.AUMix = true;
    Ini.MixThreshold = -20.5;
    Ini.AUTags = QStringLiteral("Hot\tNew");
    {
        // No player window is needed, as this test closes the dialog without scheduling anything.
        TScheduleUpdateFrm f(&Ini, 0);
        f.show();
        // The three stored days "010" are kept and the four missing ones are filled with 1, giving
        // "0101111".
        EXPECT_EQ(f.DaysText(), "0101111");
        EXPECT_EQ(f.Memo1->toPlainText(), "/a\n/b");
        // 0.75 of a day is 18:00; in the same way 06:00 is expected back as 0.25 below.
        EXPECT_EQ(f.DateTimePicker1->time(), QTime(18, 0));
        EXPECT_TRUE(f.chMix->isChecked());
        EXPECT_TRUE(f.uMixThreshold->isEnabled());
        EXPECT_FALSE(f.uTarget->isEnabled()); // normalize is off
        EXPECT_DOUBLE_EQ(f.uMixThreshold->value(), -20.5);
        f.cb[0]->setChecked(true);
        f.chMix->setChecked(false);
        // The threshold field follows its check box at once, not only when the dialog is loaded.
        EXPECT_FALSE(f.uMixThreshold->isEnabled());
        f.chBPMSkip->setChecked(true);
        f.DateTimePicker1->setTime(QTime(6, 0));
        // The choices are written back even when the dialog is dismissed, so the checks on Ini
        // come after this call.
        f.reject();
    }
    EXPECT_EQ(Ini.AUDays, "1101111");
    EXPECT_FALSE(Ini.AUMix);
    EXPECT_TRUE(Ini.BpmSkip);
    EXPECT_DOUBLE_EQ(Ini.AUTime, 0.25);
    // Tags and folders were not touched, so they must survive loading and saving with their tab
    // and newline separators.
    EXPECT_EQ(Ini.AUTags, "Hot\tNew");
    EXPECT_EQ(Ini.AUFolders, "/a\n/b");
}

} // namespace
