// The editor's settings file and its two small dialogs: the 0 target that must survive a
// save, the voice-insert text form in a locale with a decimal comma, the dates dialog's
// month and day lists, and the recorder exchange of the voice-insert dialog.
#include "cb_testutil.h"
#include "controls/suaccessible.h"
#include "cuebench/frm_dates.h"
#include "cuebench/frm_voiceinsert.h"
#include "core/tracklisthandover.h"
#include "cuebench/tt_settings.h"
#include "core/datafolder.h"
#include "core/settingsstore.h"
#include "playback/filetypes.h"
#include "testsupport/accessibilitycheck.h"
#include "testsupport/testutil.h"

#include <QAccessible>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QCheckBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the settings file and the two dialogs under a German default locale, where a decimal comma
// or a translated month name would show up. The three aliases below are this one fixture, so they
// differ just in the suite name they give a test. Settings are checked by a round trip through a
// temporary file, the voice insert through its text form and through window messages, and the
// dates through their combo boxes.
class GermanLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cbtest::EnsurePrivateSettings();
        // QLocale() copies the current default, so it must be read before setDefault replaces it.
        // TearDown puts it back, or later tests in the same process would inherit German.
        FOld = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override { QLocale::setDefault(FOld); }
    QLocale FOld;
};

using CuebenchSettings = GermanLocale;
using VoiceInsert = GermanLocale;
using DatesDialog = GermanLocale;

// "Key = value" lines of the component text form, read without the store.
QMap<QString, QString> ReadKeys(const QString &AFile)
{
    QMap<QString, QString> keys;
    const QStringList lines = QString::fromUtf8(vctest::readFile(AFile)).split(u'\n');
    for (const QString &l : lines) {
        // Only the first equals sign splits a line, so a value may hold further ones. Lines
        // without one give -1 and are skipped, as is the "object" header. "  TTVolume = 55"
        // becomes the key "TTVolume" with the value "55".
        const int eq = l.indexOf(u'=');
        if (eq > 0)
            keys.insert(l.left(eq).trimmed(), l.mid(eq + 1).trimmed());
    }
    return keys;
}

TEST_F(CuebenchSettings, ZeroTargetSurvivesASaveAndDefaultsStayOut)
{
    QTemporaryDir dir;
    const QString fn = dir.filePath(QStringLiteral("cuebench.ini"));
    {
        TCuebenchIni ini(fn);
        ini.Read(true); // no file: defaults
        EXPECT_EQ(ini.TTVolume, 100);
        EXPECT_EQ(ini.LeftSize, 219);
        EXPECT_DOUBLE_EQ(ini.NormalizeTarget, -9.0);
        ini.NormalizeTarget = 0;
        ini.Style = QStringLiteral("Carbon");
        ini.TTVolume = 55;
        ASSERT_TRUE(ini.Save());
    }
    // There was no file before this first save, so the backup comes from the save itself. The
    // damaged-file step at the end depends on it.
    ASSERT_TRUE(QFile::exists(fn + ".bak"));
    const QMap<QString, QString> keys = ReadKeys(fn);
    EXPECT_TRUE(vctest::readFile(fn).startsWith("object TCuebenchIni"));
    // The target set to 0 is stored as 5e-10. That keeps the key in the file and still prints as
    // 0.0 with one decimal, whereas a reader without the key would show the default of -9.
    EXPECT_DOUBLE_EQ(keys.value("NormalizeTarget").toDouble(), 5e-10);
    EXPECT_EQ(keys.value("TTVolume"), "55");
    // The single quotes belong to the stored text, since ReadKeys does not strip them; the reader
    // below gives Carbon without them.
    EXPECT_EQ(keys.value("Style"), "'Carbon'");
    EXPECT_FALSE(keys.contains("LeftSize"));      // at its default
    EXPECT_FALSE(keys.contains("NormalizeNoAsk"));
    TCuebenchIni back(fn);
    back.Read(true);
    EXPECT_DOUBLE_EQ(back.NormalizeTarget, 5e-10);
    EXPECT_EQ(QString::number(back.NormalizeTarget, 'f', 1), "0.0");
    EXPECT_EQ(back.Style, "Carbon");
    EXPECT_EQ(back.TTVolume, 55);

    // a damaged file: the backup's values come back
    ASSERT_TRUE(vctest::writeFile(fn, QByteArray("object TCuebenchIni\n  TTVolume = \n")));
    // The damaged file keeps its header but has a key without a value. The expected 55 differs
    // from the default of 100, so it proves that the backup was read and not that the defaults
    // were applied.
    TCuebenchIni restored(fn);
    restored.Read(true);
    EXPECT_EQ(restored.TTVolume, 55);
}

TEST_F(VoiceInsert, TextFormKeepsItsPointAndItsFields)
{
    TVIParams p;
    // The bar separates the fields of the text form, so the path gets an underscore in its place.
    // The percent sign stays, to show that formatting passes it through unchanged.
    p.Path = QStringLiteral("/voice/50%|x.mp3").replace(u'|', u'_');
    p.Position = 1;
    p.Probability = 75;
    p.Level = -2.25;
    p.Expiration = true;
    p.Expires = QDateTime(QDate(2027, 3, 1), QTime(12, 0));
    const QString text = FormatVIParams(p);
    // The level is written with one decimal, so -2.25 becomes -2.3 and is not compared after
    // parsing. The expiry is a day count from 30 December 1899 with the time as a fraction: 1
    // March 2027 is day 46447, and noon adds 0.5.
    EXPECT_EQ(text, "/voice/50%_x.mp3|1|75|-2.3|1|46447.50000000") << text.toStdString();
    TVIParams back;
    ASSERT_TRUE(ParseVIParams(text, back));
    EXPECT_EQ(back.Path, p.Path);
    EXPECT_TRUE(back.Expiration);
    EXPECT_EQ(back.Expires, p.Expires);

    struct Case { const char *text; int position, probability; double level; bool expiration; };
    const Case cases[] = {
        {"/v.mp3|1|40|-3.5", 1, 40, -3.5, false},        // four fields: level, no expiry
        {"/v.mp3|x|y", 0, 100, 0.0, false},              // not numbers
        {"/v.mp3|0|100|1.5|1|46447.5", 0, 100, 1.5, true},
    };
    for (const Case &c : cases) {
        TVoiceInsertFrm f;
        f.SetParams(QString::fromLatin1(c.text));
        EXPECT_EQ(f.rbEnd->isChecked(), c.position == 1) << c.text;
        EXPECT_EQ(f.seProbability->value(), c.probability) << c.text;
        // The slider counts tenths of a decibel, so -3.5 stands at -35.
        EXPECT_EQ(f.tbLevel->value(), int(c.level * 10)) << c.text;
        EXPECT_EQ(f.cbExpires->isChecked(), c.expiration) << c.text;
        EXPECT_EQ(f.dtExpires->isEnabled(), c.expiration) << c.text;
        TVIParams out;
        ASSERT_TRUE(ParseVIParams(f.Params(), out)) << f.Params().toStdString();
        EXPECT_EQ(out.Path, "/v.mp3");
        EXPECT_EQ(out.Position, c.position);
        EXPECT_DOUBLE_EQ(out.Level, c.level);
        EXPECT_EQ(out.Expiration, c.expiration);
        // Five bars mean six fields: the dialog writes the full form even when it was filled from
        // three or four.
        EXPECT_EQ(f.Params().count(u'|'), 5);
        EXPECT_FALSE(f.Params().contains(u',')) << "decimal comma in " << f.Params().toStdString();
    }
}

// A screen reader meets every focusable control of the dialog named after the caption beside
// it: the path, the probability, the level and the date.
TEST_F(VoiceInsert, EveryFocusableControlIsNamedForAReader)
{
    vc::InstallAccessibleControls(); // as the program does before its first window
    TVoiceInsertFrm f;
    // An empty list of findings does not prove that the names are the right ones, so the loop
    // below compares each with its caption.
    const std::vector<vctest::TAccFinding> found = vctest::AccessibilityFindings(&f);
    EXPECT_TRUE(found.empty()) << vctest::FindingLines(found).join(u'\n').toStdString();
    const std::pair<QWidget *, const char *> names[] = {
        {f.edPath, "Voice insert"}, {f.seProbability, "Probability"}, {f.tbLevel, "Playback level"}, {f.dtExpires, "Do not play after"}};
    for (const auto &[w, name] : names)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), QString::fromUtf8(name)) << name;
}

TEST_F(VoiceInsert, TheDialogPlaysThePlayersPartForTheRecorder)
{
    TVoiceInsertFrm f;
    f.SetParams(QStringLiteral("/old.mp3|0|100"));
    ASSERT_NE(f.Handle(), 0u);
    EXPECT_EQ(GetClassName(f.Handle()), "TVoiceInsertFrm");
    LRESULT r = 0;
    // The return value only tells that the window answered within five seconds; the answer itself
    // arrives in r.
    ASSERT_NE(SendMessageTimeout(f.Handle(), vc::kTrackListReady, 0, 0, SMTO_ABORTIFHUNG, 5000, &r), 0);
    EXPECT_EQ(r, 10000);

    const QString list = UsrDir() + QStringLiteral("Temp/TVTemp.m3u8");
    // A list left by an earlier run would be taken as a recording, so it goes before the case
    // without a playlist.
    QFile::remove(list);
    // The call returns after the dialog has handled the message, so the path can be read at once
    // without waiting.
    SendMessageTimeout(f.Handle(), vc::kTrackListInsert, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
    EXPECT_EQ(f.edPath->text(), "/old.mp3"); // no playlist: nothing changes

    ASSERT_TRUE(vctest::writeFile(list, QByteArray()));
    SendMessageTimeout(f.Handle(), vc::kTrackListInsert, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
    EXPECT_EQ(f.edPath->text(), "/old.mp3"); // an empty one neither

    // UTF-16 with its byte-order mark, as the recorder writes it
    const QString text = QStringLiteral("#EXTM3U\r\n#EXTINF:12,Stimme Ü\r\n/voice/Ansage Ü.wav\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    // size() counts UTF-16 units, so the byte length is twice that. utf16() uses the byte order of
    // the machine, which matches the FF FE mark on a little-endian one.
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    ASSERT_TRUE(vctest::writeFile(list, bytes));
    SendMessageTimeout(f.Handle(), vc::kTrackListInsert, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
    // The two lines that start with # are passed over, and the first path is taken with its umlaut
    // intact.
    EXPECT_EQ(f.edPath->text(), QStringLiteral("/voice/Ansage Ü.wav"));
}

TEST_F(VoiceInsert, RecordStartsTheRecorderWithTheDialogsWindow)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("Voxtaker"));
    const QString seen = dir.filePath(QStringLiteral("args.txt"));
    // A shell script plays the recorder and writes the arguments it was given to a file the test
    // can read.
    ASSERT_TRUE(vctest::writeFile(script, QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(seen).toUtf8()));
    // Without the execute permission the script could not be started as a program.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    vc::cuebench::SetRecorderProgram(script);
    TVoiceInsertFrm f;
    EXPECT_TRUE(f.Record());
    // The script runs as a separate process, and the shell creates the file before echo fills it.
    // Waiting for content rather than for the file avoids reading it empty.
    ASSERT_TRUE(vctest::waitUntil([&] { return vctest::readFile(seen).trimmed().size() > 0; }, 30000));
    // The window handle is passed as a plain decimal number and is the sole argument.
    EXPECT_EQ(vctest::readFile(seen).trimmed(), QByteArray::number(quint64(f.Handle())));
    // An empty name brings back the default recorder for the tests that follow.
    vc::cuebench::SetRecorderProgram({});
}

TEST_F(DatesDialog, MonthsAndDaysFollowTheTextAndTheCalendarOf2000)
{
    TDatesFrm f;
    f.SetDates(QStringLiteral("2000-02-29"), QStringLiteral("2000-03-31"));
    // The empty item and twelve months, so an item's index equals its month number and 0 means no
    // month.
    ASSERT_EQ(f.cbStartMonth->count(), 13);
    EXPECT_EQ(f.cbStartMonth->itemText(2), QStringLiteral("Februar"));
    EXPECT_EQ(f.cbStartMonth->itemText(3), QStringLiteral("März"));
    EXPECT_EQ(f.cbStartMonth->currentIndex(), 2);
    EXPECT_EQ(f.cbStartDay->count(), 30); // the empty item and 29 days
    EXPECT_EQ(f.cbStartDay->currentText(), "29");
    EXPECT_EQ(f.cbEndMonth->currentIndex(), 3);
    EXPECT_EQ(f.cbEndDay->currentText(), "31");

    f.cbStartMonth->setCurrentIndex(4); // April keeps the 29th
    // April has 30 days, and the empty item makes 31. Refilling the list must keep the chosen day
    // when the new month has it.
    EXPECT_EQ(f.cbStartDay->count(), 31);
    EXPECT_EQ(f.cbStartDay->currentText(), "29");
    f.cbEndMonth->setCurrentIndex(2); // March 31 to February: no day
    // February 2000 ends on the 29th, so the 31st has no item to select. The index becomes -1,
    // which EndDate writes as day 00.
    EXPECT_EQ(f.cbEndDay->currentIndex(), -1);
    EXPECT_EQ(f.StartDate(), "2000-04-29");
    EXPECT_EQ(f.EndDate(), "2000-02-00");
    f.cbEndMonth->setCurrentIndex(0); // the empty month has January's days
    EXPECT_EQ(f.cbEndDay->count(), 32);

    f.Reset();
    EXPECT_EQ(f.StartDate(), "2000-00-00");
    EXPECT_EQ(f.EndDate(), "2000-00-00");

    TDatesFrm g;
    // Neither an empty text nor one without numbers selects anything. The year is written as 2000
    // whatever the input said.
    g.SetDates(QStringLiteral(""), QStringLiteral("20xx-ab-cd"));
    EXPECT_EQ(g.cbStartMonth->currentIndex(), 0);
    EXPECT_EQ(g.cbEndDay->currentIndex(), 0);
    EXPECT_EQ(g.EndDate(), "2000-00-00");
}

} // namespace
