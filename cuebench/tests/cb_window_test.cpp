// The editor's window offscreen on a private data folder and an SQLite track database:
// loads and saves of real files (tags read back with mutagen, the additional information
// with the sqlite3 program), the starter exchange against a window this test makes, and
// the real program with the player's arguments.
#include "cb_testutil.h"
#include "controls/audiopaint.h"
#include "controls/suaccessible.h"
#include "core/datafolder.h"
#include "core/formatting.h"
#include "core/libraryutils.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/settingsstore.h"
#include "core/systemini.h"
#include "cuebench/ttmain.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "testsupport/testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <deque>

namespace {

using namespace vc::cuebench;

QString Python()
{
    // Prefers the system interpreter and otherwise leaves the choice to the search path.
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// A tag as mutagen reads it ("easy" keys: title, artist, organization ...).
// A tag as mutagen reads it: ID3 through its easy keys, Vorbis comments by their own names.
QString MutagenTag(const QString &AFile, const QString &AKey)
{
    // The script prints the first value of the tag, or nothing when the tag is missing, so an
    // absent tag and an empty one look alike here. It writes UTF-8 bytes straight to the output
    // buffer, which keeps umlauts intact whatever the locale is.
    QByteArray out;
    const int rc = vctest::runProgram(
        Python(),
        {"-c", "import sys,mutagen\nf=mutagen.File(sys.argv[1],easy=sys.argv[1].endswith('.mp3'))\n"
               "v=(f.tags or {}).get(sys.argv[2])\n"
               "sys.stdout.buffer.write((v[0] if v else '').encode('utf-8'))",
         AFile, AKey},
        &out);
    EXPECT_EQ(rc, 0) << "mutagen on " << AFile.toStdString();
    return QString::fromUtf8(out);
}

using cbtest::EditorWindow;
using cbtest::SqliteValue;

// Each case edits one window, saves, and then looks at the file and the database from outside. A
// rating change alone must leave the audio file identical byte for byte, while a tag change must
// rewrite it and keep the artist that was not touched.
TEST_F(EditorWindow, SavesWriteWhatChangedAndNothingElse)
{
    struct Case
    {
        const char *name;
        std::function<void(TForm2 &)> edit;
        bool tags;   // tags are expected in the file
        int rating;  // the stored rating
    };
    const std::vector<Case> cases = {
        {"tags.mp3", [](TForm2 &f) { f.edTitle->setText("New Title Ü"); }, true, 0},
        {"params.mp3", [](TForm2 &f) { f.cbRating->setCurrentIndex(7); }, false, 7},
        {"both.flac", [](TForm2 &f) { f.edPublisher->setText("Label"); f.cbRating->setCurrentIndex(3); }, true, 3},
    };
    for (const Case &c : cases) {
        const QString file = Audio(QString::fromLatin1(c.name));
        const QByteArray before = vctest::readFile(file);
        auto f = Open(file);
        // A window that has just loaded must count as unchanged; otherwise a save could write
        // things the user never edited.
        EXPECT_FALSE(f->TagsModified() || f->ParamsModified()) << c.name;
        EXPECT_EQ(f->edTitle->text(), "Old Title");
        c.edit(*f);
        EXPECT_EQ(f->TagsModified(), c.tags) << c.name;
        EXPECT_TRUE(f->ParamsModified() || c.tags) << c.name;
        Boxes.clear();
        ASSERT_TRUE(f->Save()) << c.name << (Boxes.empty() ? "" : Boxes[0].Text.toStdString());
        // The text after the check is evaluated when the check fails, so Boxes[0] is not reached
        // while Boxes is empty.
        EXPECT_TRUE(Boxes.empty()) << Boxes[0].Text.toStdString();
        if (c.tags) {
            EXPECT_NE(vctest::readFile(file), before) << c.name;
        } else {
            EXPECT_EQ(vctest::readFile(file), before) << "tags written for a parameter change: " << c.name;
        }
        EXPECT_EQ(MutagenTag(file, "artist"), "Old Artist") << c.name;
        // The index of the rating box is the stored number. For tags.mp3 the expected 0 also
        // matches a track without a row, because an empty answer converts to 0.
        EXPECT_EQ(SqliteValue(DB, QStringLiteral("select rating from tracks2 where fn='%1'").arg(file)).toInt(), c.rating)
            << c.name;
        EXPECT_EQ(ExitCode(), 1);
    }
    EXPECT_EQ(MutagenTag(Dir.filePath("tags.mp3"), "title"), QStringLiteral("New Title Ü"));
    // FLAC tags are looked up by their Vorbis comment names, and the publisher edit is stored
    // there as label.
    EXPECT_EQ(MutagenTag(Dir.filePath("both.flac"), "label"), "Label");
}

// Covers two ways in which edits must be dropped as a whole: a file that has vanished before the
// save, and Cancel. In both a title and a rating are changed, so a save that wrote just one half
// would show up in the file or in the database.
TEST_F(EditorWindow, NothingIsWrittenWithoutARecordOrOnCancel)
{
    const QString file = Audio("gone.mp3");
    auto f = Open(file);
    f->edTitle->setText("Changed");
    f->cbRating->setCurrentIndex(9);
    const QString stored = Rating(file);
    // Renaming the file makes loading its tag fail at the start of Save. The rating could still be
    // stored at that point, so the database is compared as well.
    ASSERT_TRUE(QFile::rename(file, file + ".away"));
    EXPECT_FALSE(f->Save());
    ASSERT_FALSE(Boxes.empty());
    EXPECT_EQ(Boxes.back().Text, "Tag can not be loaded before saving");
    // Save must not create a new file under the old name.
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Rating(file), stored);
    EXPECT_TRUE(f->isVisible()) << "the window stays open";
    f->close();

    const QString other = Audio("cancel.mp3");
    const QByteArray otherBytes = vctest::readFile(other);
    auto g = Open(other);
    // Taken after the load and before the edits, so the comparison below sees what Cancel did and
    // not what opening the track stored.
    const QString otherStored = Rating(other);
    g->edTitle->setText("Never");
    g->cbRating->setCurrentIndex(5);
    g->btnCancel->click();
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(vctest::readFile(other), otherBytes);
    EXPECT_EQ(Rating(other), otherStored);
}

TEST_F(EditorWindow, DeletingTheAdditionalInformationAsksFirst)
{
    const QString file = Audio("delete.mp3");
    {
        // The first window lives in its own block and is destroyed before the file is opened
        // again.
        auto f = Open(file);
        f->cbRating->setCurrentIndex(6);
        ASSERT_TRUE(f->Save());
    }
    ASSERT_EQ(Rating(file), "6");
    auto f = Open(file);
    EXPECT_EQ(f->cbRating->currentIndex(), 6);
    Boxes.clear();
    f->cbDeleteInfo->click(); // the presenter answers Yes
    // Exactly one question is expected; the list was cleared just before the click, so boxes from
    // loading or saving do not count.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Are you sure?");
    EXPECT_EQ(Boxes[0].Caption, "Delete");
    ASSERT_TRUE(f->cbDeleteInfo->isChecked());
    f->edTitle->setText("Not written");
    ASSERT_TRUE(f->Save());
    // Deleting keeps the row and marks it with valid = 0, so the query still finds one.
    EXPECT_EQ(SqliteValue(DB, QStringLiteral("select valid from tracks2 where fn='%1'").arg(file)), "0");
    EXPECT_EQ(MutagenTag(file, "title"), "Old Title"); // deleting writes no tags
    f->close();
    auto again = Open(file);
    EXPECT_EQ(again->cbRating->currentIndex(), 0); // the stored rating is gone
}

TEST_F(EditorWindow, ExtendedFieldsAreEditableOnlyForTheirExtensions)
{
    struct Case { const char *name; bool editable; };
    // The extension is compared without regard to case: b.MP3 must behave as an mp3. The encoder
    // for the Ogg file is named outright, so the content does not depend on ffmpeg's default for
    // that container.
    for (const Case &c : {Case{"a.wav", false}, Case{"b.MP3", true}, Case{"c.ogg", true}}) {
        const QString file = Audio(QString::fromLatin1(c.name), QString::fromLatin1(c.name).endsWith("ogg")
                                                                   ? QStringList{"-c:a", "libvorbis"}
                                                                   : QStringList{});
        auto f = Open(file);
        for (QLineEdit *e : {f->edPublisher, f->edAlbumArtist, f->edComposer, f->edCopyright})
            EXPECT_EQ(e->isReadOnly(), !c.editable) << c.name << " " << e->objectName().toStdString();
        EXPECT_FALSE(f->edTitle->isReadOnly());
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Vellacast Cuebench - [%1]").arg(QString::fromLatin1(c.name)));
        // Title and class are also checked through the window handle, since other programs see
        // them that way; the program test at the end finds the editor by this class name.
        EXPECT_EQ(GetWindowText(f->Handle()), f->windowTitle());
        EXPECT_EQ(GetClassName(f->Handle()), "TForm2");
    }
}

TEST_F(EditorWindow, GenreAndLanguageJoinTheirListsOnce)
{
    const QString genres = GetGenreListFileName();
    // Starts without a list, whatever an earlier test in this process left behind.
    QFile::remove(genres);
    auto f = Open(Audio("genre.mp3"));
    f->cbGenre->setEditText(QStringLiteral("Jazz Ü"));
    ASSERT_TRUE(f->Save());
    f->cbGenre->setEditText(QStringLiteral("jazz ü")); // already there, in another case
    // The title change gives the second save a tag to write, so the genre goes through the list
    // code again.
    f->edTitle->setText("x");
    ASSERT_TRUE(f->Save());
    QByteArray out;
    ASSERT_EQ(vctest::runProgram(Python(), {"-c", "import sys\nsys.stdout.buffer.write(open(sys.argv[1],'rb').read()"
                                                  ".decode('utf-16').encode('utf-8'))", genres}, &out), 0);
    // One line remains, in the spelling that came first. The file is UTF-16 with a carriage return
    // and line feed after the entry; Python turns it into UTF-8 and leaves the line end as it is.
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("Jazz Ü\r\n"));

    // a list that cannot be read is left as it is
    QFile::remove(genres);
    // A directory in the place of the list makes reading it fail. AddToListFile must then return
    // false, show a message and leave the directory alone.
    ASSERT_TRUE(QDir().mkpath(genres));
    Boxes.clear();
    QString error;
    EXPECT_FALSE(AddToListFile(genres, QStringLiteral("Blues"), &error));
    ASSERT_FALSE(Boxes.empty());
    EXPECT_TRUE(Boxes.back().Text.startsWith("Unable to add to list: "));
    EXPECT_TRUE(QFileInfo(genres).isDir());
    // The path is freed again for later tests in this process.
    QDir(genres).removeRecursively();
}

TEST(CuebenchCommandLine, OptionsAndHandles)
{
    struct Case { QStringList args; QString profile; HWND wnd; bool centre; };
    const QString longProfile = QString(600, u'p');
    // The sign of the handle carries a choice: 4711 names the starter and asks for centring, -1234
    // names window 1234 without it. Text that is no number gives handle 0. A profile path of 600
    // characters is cut to 500.
    const std::vector<Case> cases = {
        {{"/m/a.mp3"}, {}, 0, false},
        {{"/m/a.mp3", "--profile=/p/x.prf", "--handle=4711"}, "/p/x.prf", 4711, true},
        {{"/m/a.mp3", "--handle=-1234"}, {}, 1234, false},
        {{"/m/a.mp3", "--handle=abc"}, {}, 0, false},
        {{"/m/a.mp3", "--profile=" + longProfile}, QString(500, u'p'), 0, false},
    };
    for (const Case &c : cases) {
        const TCommandLine l = ParseCommandLine(c.args);
        EXPECT_EQ(l.FileName, "/m/a.mp3");
        EXPECT_EQ(l.ProfileFile, c.profile);
        EXPECT_EQ(l.Wnd, c.wnd) << c.args.join(' ').toStdString();
        EXPECT_EQ(l.Centre, c.centre);
    }
}

using cbtest::TStarter;

TEST_F(EditorWindow, NextAndPrevAskTheStarterAndLoadItsAnswer)
{
    // Declared before the editor, so the starter's window still exists while the editor is
    // destroyed.
    TStarter s;
    const QString a = Audio("first.mp3"), b = Audio("second.mp3");
    auto f = Open(a, s.Wnd);
    EXPECT_FALSE(f->btnNext->isHidden());
    f->btnNext->click();
    TStarter::TMsg m{};
    ASSERT_TRUE(s.WaitNeighbour(m));
    // The wParam is the direction, 1 for next and -1 for previous; it is unsigned, so it is cast
    // before the comparison. The lParam is the editor's own handle, the window the answer goes to.
    EXPECT_EQ(qint64(m.W), 1);
    EXPECT_EQ(HWND(m.L), f->Handle());
    // The button stays disabled until an answer comes, which keeps a second click from sending
    // another request meanwhile.
    EXPECT_FALSE(f->btnNext->isEnabled());

    // A message handler is a plain function pointer, so the lambda can capture nothing and the
    // list has to be static. It is cleared because it would otherwise keep entries from an earlier
    // run in the same process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler old = qInstallMessageHandler([](QtMsgType AType, const QMessageLogContext &, const QString &AText) {
        if (AType == QtWarningMsg)
            warnings << AText;
    });
    // Both records are delivered, so SendFile returns true; the editor has to refuse them by kind
    // and by size. The two warnings and the unchanged file name show that it did.
    ASSERT_TRUE(TStarter::SendFile(f->Handle(), b, 2));       // another record number
    ASSERT_TRUE(TStarter::SendFile(f->Handle(), b, 1, 2049)); // a truncated one
    QCoreApplication::processEvents();
    // The handler is restored before the checks, so a failed one cannot leave it installed.
    qInstallMessageHandler(old);
    EXPECT_EQ(f->FileName(), a);
    EXPECT_TRUE(warnings.contains("Ignored a track record of kind 2 and 2050 bytes from the starter.")) << warnings.join('|').toStdString();
    EXPECT_TRUE(warnings.contains("Ignored a track record of kind 1 and 2049 bytes from the starter.")) << warnings.join('|').toStdString();
    ASSERT_TRUE(TStarter::SendFile(f->Handle(), b));
    // All three conditions are needed: the name can change before the new peaks have arrived and
    // before the buttons are released.
    ASSERT_TRUE(vctest::waitUntil([&] { return f->FileName() == b && f->Waveform->DataReady && f->btnNext->isEnabled(); },
                                  60000));
    EXPECT_EQ(f->windowTitle(), "Vellacast Cuebench - [second.mp3]");

    f->btnPrev->click();
    ASSERT_TRUE(s.WaitNeighbour(m));
    EXPECT_EQ(qint64(m.W), -1);
    EXPECT_FALSE(f->btnPrev->isEnabled());
    // The starter's answer when there is no neighbour; it carries no file and must release both
    // buttons.
    PostMessage(f->Handle(), vc::kTrackFileNone, 0, 0);
    ASSERT_TRUE(vctest::waitUntil([&] { return f->btnPrev->isEnabled() && f->btnNext->isEnabled(); }, 20000));

    // a starter that never answers gets the buttons back
    f->btnNext->click();
    ASSERT_TRUE(s.WaitNeighbour(m));
    EXPECT_FALSE(f->btnNext->isEnabled());
    // No answer is sent here, so the editor's own time limit has to end the wait, within the 30
    // seconds allowed.
    ASSERT_TRUE(vctest::waitUntil([&] { return f->btnNext->isEnabled(); }, 30000));

    // a change is saved before asking
    f->cbRating->setCurrentIndex(4);
    f->btnNext->click();
    ASSERT_TRUE(s.WaitNeighbour(m));
    // The rating must already be in the database when the request arrives, since the answer to it
    // will replace the track.
    EXPECT_EQ(SqliteValue(DB, QStringLiteral("select rating from tracks2 where fn='%1'").arg(b)).toInt(), 4);
}

TEST_F(EditorWindow, WithoutAStarterNextAndPrevAreHidden)
{
    auto f = Open(Audio("alone.mp3"));
    EXPECT_TRUE(f->btnNext->isHidden());
    EXPECT_TRUE(f->btnPrev->isHidden());
    // Without a handle on the command line there is nobody to ask, and the starter window reads as
    // 0.
    EXPECT_EQ(f->StarterWnd(), 0u);
}

// Loads a second track while a ten-minute file is still being read. The two differ clearly in
// level, so the maximum tells whose peaks are shown: the next test expects more than 0.3 for the
// same long tone, and this one less than 0.2 for the quiet file.
TEST_F(EditorWindow, ReloadWhileReadingKeepsOnlyTheNewWaveform)
{
    const QString longFile = Dir.filePath("long.flac");
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                 {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=600", "-af", "volume=4", "-ac", "2",
                                  longFile}),
              0);
    const QString quiet = Audio("quiet.mp3", {"-af", "volume=0.1"});
    TCommandLine c;
    c.FileName = longFile;
    // The window is built directly because Open would wait for the waveform, and the switch has to
    // happen during the read.
    TForm2 f(c);
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return f.WaveformReading(); }, 20000));
    // SetFileName comes first; LoadFile then loads whatever file is named.
    f.SetFileName(quiet);
    f.LoadFile();
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Waveform->DataReady; }, 60000));
    EXPECT_LT(f.Waveform->MaxFileData, 0.2f); // the quiet file's peaks, not the noise
    const int64_t len = f.Waveform->FileLen;
    // Gives a late message from the replaced read the chance to be delivered. Length and maximum
    // must both stay those of the quiet file.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(f.Waveform->FileLen, len);
    EXPECT_LT(f.Waveform->MaxFileData, 0.2f);
}

TEST_F(EditorWindow, ASaveDuringTheReadBringsTheWaveformBack)
{
    const QString longFile = Dir.filePath("long.flac");
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                 {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=600", "-af", "volume=4", "-ac", "2",
                                  longFile}),
              0);
    TCommandLine c;
    c.FileName = longFile;
    TForm2 f(c);
    f.show();
    ASSERT_TRUE(vctest::waitUntil([&] { return f.WaveformReading(); }, 20000));
    f.cbRating->setCurrentIndex(2);
    // The save falls in the middle of the read. Whatever it does to the reading, the rating must
    // be stored and the full waveform must still arrive without another load.
    ASSERT_TRUE(f.Save());
    EXPECT_EQ(SqliteValue(DB, QStringLiteral("select rating from tracks2 where fn='%1'").arg(longFile)).toInt(), 2);
    ASSERT_TRUE(vctest::waitUntil([&] { return f.Waveform->DataReady; }, 60000));
    EXPECT_GT(f.Waveform->MaxFileData, 0.3f);
}

// Starts the real executable in a data folder of its own, with this process playing the starter.
// It follows one session: open a file with a non-ASCII name, take a second one by message, and end
// on a signal with the settings written.
TEST(CuebenchProgram, RunsWithThePlayersArgumentsAndEndsOnSigterm)
{
    cbtest::EnsurePrivateSettings();
    QTemporaryDir home;
    const QString file = home.filePath("Song Ä.mp3"), next = home.filePath("next.mp3");
    for (const QString &f : {file, next})
        ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                     {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=300:d=2", "-ac", "2", f}),
                  0);
    // A machine without a sound card: the pre-listen output on the no-sound device, so the
    // start brings no warning about it.
    {
        // The settings have to be in place before the program starts. The folder lies under the
        // XDG_DATA_HOME passed to it below, and cuebench.ini is expected in the same place at the
        // end.
        const QString usr = home.filePath("data/vellacast/Vellacast_build/");
        ASSERT_TRUE(QDir().mkpath(usr));
        TSystemIni sys;
        sys.PadDevices();
        sys.OutputDevice->Items(2)->DeviceID = TSoundDevice::DecodeDeviceID;
        vc::SaveSettingsFile(&sys, usr + "system.ini");
    }
    TStarter s;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    // The program's output goes straight to the output of the test run, so a failed start can be
    // read there.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(VC_CUEBENCH_PATH),
            {file, "--profile=" + home.filePath("none.prf"), "--handle=" + QString::number(s.Wnd)});
    ASSERT_TRUE(p.waitForStarted(30000));
    HWND editor = 0;
    ASSERT_TRUE(vctest::waitUntil([&] {
        // The class name alone could match an editor window of another process, so the process id
        // is compared too.
        for (HWND w : EnumWindows())
            if (GetClassName(w) == "TForm2" && GetWindowProcessId(w) == p.processId())
                editor = w;
        return editor != 0 && GetWindowText(editor).contains("Song Ä.mp3");
    }, 60000));
    EXPECT_EQ(GetWindowText(editor), "Vellacast Cuebench - [Song Ä.mp3]");
    ASSERT_TRUE(TStarter::SendFile(editor, next));
    ASSERT_TRUE(vctest::waitUntil([&] { return GetWindowText(editor) == "Vellacast Cuebench - [next.mp3]"; }, 60000));
    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    // A process that SIGTERM kills outright is reported as a crash. NormalExit with code 0
    // therefore shows that the signal was caught and led to an orderly end.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(home.filePath("data/vellacast/Vellacast_build/cuebench.ini")));
}

// A ten-second tone, long enough for eleven distinct points.
QString TenSeconds(const QString &AFile)
{
    EXPECT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                             "sine=f=330:d=10", "-ac", "2", AFile}),
              0);
    return AFile;
}

// What the window must show, store and react to for one point. Index is the same in cbPoint,
// sePoint and the waveform's Labels. With FromEnd set, the edit and the database count back from
// the end of the file, while the label's position counts from its start. YPos is the height before
// DPI scaling, and Key with Mods is the key that sets the point at the cursor.
struct TPointRow
{
    int Index;
    const char *Column;  // in tracks2
    const char *Box, *Label;
    bool FromEnd;
    TColor Color;
    int YPos;
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
};

// The order follows Index, and the number of rows is compared with the number of labels. F8
// appears twice: plain for Fade Out, with Alt for Mix Start.
const std::vector<TPointRow> &PointRows()
{
    static const std::vector<TPointRow> rows = {
        {0, "cuein", "Start", "START", false, 0x0000FF, 7, Qt::Key_F2, Qt::NoModifier},
        {1, "intro", "Intro", "INTRO", false, 0x62C400, 49, Qt::Key_F3, Qt::AltModifier},
        {2, "outro", "Outro", "OUTRO", true, 0x62C400, 49, Qt::Key_F4, Qt::NoModifier},
        {3, "cueout", "End", "END", false, 0x0000FF, 112, Qt::Key_F5, Qt::NoModifier},
        {4, "fadein", "Fade In", "FADEIN", false, 0x0078F0, 71, Qt::Key_F6, Qt::NoModifier},
        {5, "mixpoint", "Mix", "MIX", true, 0x3D3DE8, 30, Qt::Key_F7, Qt::AltModifier},
        {6, "fadeout", "Fade Out", "FADEOUT", true, 0x0078F0, 7, Qt::Key_F8, Qt::NoModifier},
        {7, "hookin", "Hook In", "H-IN", false, 0xFF1C68, 25, Qt::Key_F9, Qt::NoModifier},
        {8, "hookout", "Hook Out", "H-OUT", false, 0xFF1C68, 37, Qt::Key_F10, Qt::NoModifier},
        {9, "voiceins", "Voice Ins", "VI", false, 0xC600C6, 60, Qt::Key_F11, Qt::NoModifier},
        {10, "mixstart", "Mix Start", "MIXST", false, 0xD1A024, 85, Qt::Key_F8, Qt::AltModifier},
    };
    return rows;
}

// Whole ms the box of row i is given in the table test; 2.01, 4.02, 8.03, 8.04 and 8.11 s
// are hundredths whose binary product with 1000 falls just short of the whole ms.
int TableMs(int AIndex)
{
    // All values are multiples of 10 because the edits hold hundredths of a second, and they stay
    // below the 9900 ms the file must exceed. The index has to be 0 to 10.
    static const int ms[] = {1050, 2010, 2150, 8030, 4020, 3800, 8040, 4900, 5450, 6000, 8110};
    return ms[AIndex];
}

// Takes the points through one long life: empty, typed, saved, read back, partly unticked, set to
// zero, set by key. The steps build on each other, so the windows f, g and h each rely on what the
// one before stored.
TEST_F(EditorWindow, TheElevenPointsKeepBoxEditLabelAndStoreInStep)
{
    const QString file = TenSeconds(Dir.filePath("points.flac"));
    auto f = Open(file);
    const int len = f->FileLenMs();
    ASSERT_GT(len, 9900);
    ASSERT_EQ(f->Waveform->Labels.size(), PointRows().size());
    for (const TPointRow &r : PointRows()) {
        const TAPLabel &l = *f->Waveform->Labels[size_t(r.Index)];
        EXPECT_EQ(f->cbPoint[r.Index]->text(), QString::fromLatin1(r.Box));
        EXPECT_EQ(l.Caption, QString::fromLatin1(r.Label));
        EXPECT_EQ(l.BackColor, r.Color) << r.Box;
        EXPECT_EQ(l.YPos, ScaleByDPI(r.YPos)) << r.Box;
        // A label position of -1 means that the point is not set and its label is not shown; 0 is
        // a valid place.
        EXPECT_EQ(l.Pos, -1) << "a new track has no " << r.Box;
        EXPECT_FALSE(f->cbPoint[r.Index]->isChecked()) << r.Box;
        EXPECT_DOUBLE_EQ(f->sePoint[r.Index]->maximum(), len / 1000.0) << r.Box;
    }
    EXPECT_FALSE(f->ParamsModified());

    // Typing a value sets the point: box ticked, label at its place from the start or the end.
    for (const TPointRow &r : PointRows()) {
        f->sePoint[r.Index]->setValue(TableMs(r.Index) / 1000.0);
        EXPECT_TRUE(f->cbPoint[r.Index]->isChecked()) << r.Box;
        // For Outro the edit holds 2150 ms before the end, so in a file of exactly 10000 ms its
        // label belongs at 7850. Start, at 1050, has its label at 1050.
        EXPECT_EQ(f->Waveform->Labels[size_t(r.Index)]->Pos, r.FromEnd ? len - TableMs(r.Index) : TableMs(r.Index))
            << r.Box;
    }
    EXPECT_TRUE(f->ParamsModified());
    ASSERT_TRUE(f->Save());
    for (const TPointRow &r : PointRows())
        EXPECT_EQ(SqliteValue(DB, QStringLiteral("select %1 from tracks2 where fn='%2'").arg(r.Column, file)).toInt(),
                  TableMs(r.Index))
            << r.Column;
    f->close();

    // Read back: every point set again; unticking stores -1 and hides the label.
    auto g = Open(file);
    for (const TPointRow &r : PointRows()) {
        EXPECT_TRUE(g->cbPoint[r.Index]->isChecked()) << r.Box;
        EXPECT_NEAR(g->sePoint[r.Index]->value(), TableMs(r.Index) / 1000.0, 1e-9) << r.Box;
        EXPECT_EQ(g->Waveform->Labels[size_t(r.Index)]->Pos, r.FromEnd ? len - TableMs(r.Index) : TableMs(r.Index))
            << r.Box;
        // Unticks 1, 3, 5, 7 and 9 and leaves the even ones, so the save below must write both
        // kinds side by side without mixing up columns.
        if (r.Index % 2) {
            g->cbPoint[r.Index]->setChecked(false);
            EXPECT_EQ(g->Waveform->Labels[size_t(r.Index)]->Pos, -1) << r.Box;
        }
    }
    EXPECT_TRUE(g->ParamsModified());
    ASSERT_TRUE(g->Save());
    for (const TPointRow &r : PointRows())
        EXPECT_EQ(SqliteValue(DB, QStringLiteral("select %1 from tracks2 where fn='%2'").arg(r.Column, file)).toInt(),
                  r.Index % 2 ? -1 : TableMs(r.Index))
            << r.Column;

    // A point at 0 is set, except End: an End at 0 is no End, and a ticked End at 0 stores -1.
    g->sePoint[0]->setValue(0);
    // End was unticked above. Going through 0.5 makes the step to 0 a real change, whatever value
    // the edit kept.
    g->sePoint[3]->setValue(0.5);
    g->sePoint[3]->setValue(0);
    // The box stays ticked on screen, although the save that follows stores End as unset.
    EXPECT_TRUE(g->cbPoint[3]->isChecked());
    ASSERT_TRUE(g->Save());
    EXPECT_EQ(SqliteValue(DB, QStringLiteral("select cuein from tracks2 where fn='%1'").arg(file)), "0");
    EXPECT_EQ(SqliteValue(DB, QStringLiteral("select cueout from tracks2 where fn='%1'").arg(file)), "-1");
    g->close();
    // The editor does not store 0 for End itself, so the row is changed from outside while no
    // window shows the track.
    ASSERT_EQ(vctest::runProgram(QStringLiteral("sqlite3"),
                                 {DB, QStringLiteral("update tracks2 set cueout=0 where fn='%1'").arg(file)}),
              0);
    auto h = Open(file);
    EXPECT_TRUE(h->cbPoint[0]->isChecked());
    EXPECT_EQ(h->Waveform->Labels[0]->Pos, 0);
    EXPECT_FALSE(h->cbPoint[3]->isChecked()) << "End 0 is unset";
    EXPECT_EQ(h->Waveform->Labels[3]->Pos, -1);
    // Reading the stored 0 as unset must not count as an edit, or the track would ask to be saved
    // right after loading.
    EXPECT_FALSE(h->ParamsModified());

    // Set keys put each point at the cursor, wherever the focus is.
    h->sePoint[1]->setFocus();
    for (const TPointRow &r : PointRows()) {
        // Gives 703, 1403 and so on up to 7703 ms. The odd 3 ms lie between hundredths, so a label
        // that took the rounded value of its edit would be noticed.
        const int64_t cursorMs = 700 * (r.Index + 1) + 3;
        h->Waveform->SetCursorPos(cursorMs * h->Waveform->BytesInSecond / 1000);
        // The expected time is read back from the cursor because bytes and milliseconds do not
        // convert evenly. At 352800 bytes per second 703 ms becomes byte 248018, which reads back
        // as 702.
        const int64_t ms = h->Waveform->CursorPos() * 1000 / h->Waveform->BytesInSecond;
        // All keys go to the Intro edit, so they have to work while a number field has the focus.
        QTest::keyClick(h->sePoint[1], r.Key, r.Mods);
        EXPECT_EQ(h->Waveform->Labels[size_t(r.Index)]->Pos, ms) << r.Box;
        EXPECT_TRUE(h->cbPoint[r.Index]->isChecked()) << r.Box;
        // The label keeps the millisecond, but the edit rounds to hundredths, hence the tolerance
        // of half a hundredth.
        EXPECT_NEAR(h->sePoint[r.Index]->value(), r.FromEnd ? (len - ms) / 1000.0 : ms / 1000.0, 0.005) << r.Box;
    }
    EXPECT_TRUE(h->ParamsModified());
    // Other modifiers are not Set keys.
    const int64_t before = h->Waveform->Labels[0]->Pos;
    // Start was set near 703 ms; with the cursor at 0, a key that wrongly set it would move the
    // label.
    h->Waveform->SetCursorPos(0);
    QTest::keyClick(h->Waveform, Qt::Key_F2, Qt::ShiftModifier);
    QTest::keyClick(h->Waveform, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(h->Waveform->Labels[0]->Pos, before);

    // Shift with a Set key focuses the point's edit (Hook Out has none); Home and End move
    // the waveform's cursor.
    const struct { Qt::Key Key; int Point; } focus[] = {
        {Qt::Key_F2, 0}, {Qt::Key_F3, 1}, {Qt::Key_F4, 2}, {Qt::Key_F5, 3}, {Qt::Key_F6, 4},
        {Qt::Key_F7, 5}, {Qt::Key_F8, 6}, {Qt::Key_F9, 7}, {Qt::Key_F11, 9}};
    for (const auto &c : focus) {
        // The focus returns to the waveform before each key, so a key without effect cannot pass
        // on the focus left by the one before.
        h->Waveform->setFocus();
        QTest::keyClick(h->Waveform, c.Key, Qt::ShiftModifier);
        EXPECT_EQ(h->focusWidget(), h->sePoint[c.Point]) << "Shift+F for point " << c.Point;
    }
    const int64_t hookOut = h->Waveform->Labels[8]->Pos;
    // Hook Out was set near 6303 ms, so a cursor at half a second would show up if the key moved
    // it.
    h->Waveform->SetCursorPos(h->Waveform->BytesInSecond / 2);
    QTest::keyClick(h->Waveform, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(h->Waveform->Labels[8]->Pos, hookOut) << "Shift+F10 sets nothing";
    // A place away from both ends, so that End and then Home each have to move the cursor.
    h->Waveform->SetCursorPos(12345);
    QTest::keyClick(h->Waveform, Qt::Key_End);
    EXPECT_EQ(h->Waveform->CursorPos(), h->Waveform->FileLen);
    QTest::keyClick(h->Waveform, Qt::Key_Home);
    EXPECT_EQ(h->Waveform->CursorPos(), 0);
}

TEST_F(EditorWindow, CaptionsHintsAndTimeFollowThePoints)
{
    const QString file = TenSeconds(Dir.filePath("captions.flac"));
    auto f = Open(file);
    const double len = f->FileLenMs() / 1000.0;
    // Computed from the stream's byte length in the same way as the cursor times, so the text does
    // not depend on ffmpeg giving exactly ten seconds.
    const QString lenText = FormatTimeTenths(f->Waveform->FileLen * 1000 / f->Waveform->BytesInSecond);
    EXPECT_EQ(f->lbTime->text(), lenText);
    for (QLabel *l : {f->lbFadeInLen, f->lbMixLen, f->lbFadeOutLen, f->lbHookLen})
        EXPECT_TRUE(l->isHidden()) << l->objectName().toStdString();

    f->sePoint[4]->setValue(4.0); // Fade In, no Start yet
    // While Start is not set, the fade is measured from 0. With Start at 1.5 the same Fade In at
    // 4.0 leaves 2.50, and a Fade In at 1.0 lies before Start and is held at 0.00.
    EXPECT_EQ(f->lbFadeInLen->text(), "(4.00s)");
    EXPECT_FALSE(f->lbFadeInLen->isHidden());
    f->sePoint[0]->setValue(1.5);
    EXPECT_EQ(f->lbFadeInLen->text(), "(2.50s)");
    f->sePoint[4]->setValue(1.0);
    EXPECT_EQ(f->lbFadeInLen->text(), "(0.00s)") << "never below 0";

    // Mix and Fade Out count to the end of the file, or to End once set.
    f->sePoint[5]->setValue(3.0);
    f->sePoint[6]->setValue(1.0);
    EXPECT_EQ(f->lbMixLen->text(), QString::asprintf("(%.2fs)", len - 3.0));
    EXPECT_EQ(f->lbFadeOutLen->text(), QString::asprintf("(%.2fs)", len - 1.0));
    f->sePoint[3]->setValue(8.0);
    // For a file of 10 s, Mix at 3.0 before the end lies at 7.0, which leaves 1.00 up to End at
    // 8.0. Fade Out at 1.0 before the end lies at 9.0, past End, and shows 0.00.
    EXPECT_EQ(f->lbMixLen->text(), QString::asprintf("(%.2fs)", 8.0 - (len - 3.0)));
    EXPECT_EQ(f->lbFadeOutLen->text(), QString::asprintf("(%.2fs)", std::max(0.0, 8.0 - (len - 1.0))));
    f->cbPoint[6]->setChecked(false);
    EXPECT_TRUE(f->lbFadeOutLen->isHidden());

    f->sePoint[7]->setValue(3.3);
    EXPECT_TRUE(f->lbHookLen->isHidden()) << "one hook alone";
    f->sePoint[8]->setValue(2.0);
    // Hook Out lies before Hook In here, and the caption still shows the distance without a sign:
    // 3.3 and 2.0 give 1.3, with one decimal where the other lengths have two.
    EXPECT_EQ(f->lbHookLen->text(), "(1.3s)");
    EXPECT_FALSE(f->lbHookLen->isHidden());

    // Start at 1.5 and End at 8.0 give a duration of 6.5, which appears in the hints of both and
    // behind the total time. The hint for Mix shows its own value and no duration.
    EXPECT_EQ(f->sePoint[0]->toolTip(), "00:01.5 (duration: 00:06.5)");
    EXPECT_EQ(f->sePoint[3]->toolTip(), "00:08.0 (duration: 00:06.5)");
    EXPECT_EQ(f->sePoint[5]->toolTip(), "00:03.0");
    EXPECT_EQ(f->lbTime->text(), lenText + " (00:06.5)");
    // Without End there is no duration, so it has to vanish from the time label and from Start's
    // hint at once, not just from the edit that was unticked.
    f->cbPoint[3]->setChecked(false);
    EXPECT_EQ(f->lbTime->text(), lenText);
    EXPECT_EQ(f->sePoint[0]->toolTip(), "00:01.5");
}

void SendMouse(QWidget *AWidget, QEvent::Type AType, double AX, Qt::MouseButton AButton, Qt::MouseButtons AButtons)
{
    // Half the height of the widget is used for every event. The event is delivered directly and
    // handled before sendEvent returns, so the local object lives long enough and no real pointer
    // is needed.
    const QPointF p(AX, AWidget->height() / 2.0);
    QMouseEvent e(AType, p, AWidget->mapToGlobal(p), AButton, AButtons, Qt::NoModifier);
    QApplication::sendEvent(AWidget, &e);
}

// Drags the label found at AFromMs to AToMs.
void DragLabel(TAudioPaint *AWave, int64_t AFromMs, int64_t AToMs)
{
    const double from = double(AWave->MsToPx(AFromMs)), to = double(AWave->MsToPx(AToMs));
    // The pointer first arrives without a button, as a real one would, and the drag passes through
    // a midpoint so that it consists of more than one move. Qt reports the buttons as they are
    // after an event: moves name no button but list the left one as held, and the release lists
    // none.
    SendMouse(AWave, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    SendMouse(AWave, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(AWave, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(AWave, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    SendMouse(AWave, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

TEST_F(EditorWindow, DraggingALabelChangesOnlyTheEditsOfCheckedPoints)
{
    const QString file = TenSeconds(Dir.filePath("drag.flac"));
    auto f = Open(file);
    const int len = f->FileLenMs();
    f->sePoint[0]->setValue(1.0);   // Start, from the start
    f->sePoint[5]->setValue(2.0);   // Mix, before the end
    ASSERT_TRUE(f->cbPoint[0]->isChecked() && f->cbPoint[5]->isChecked());
    // Intro shown but not ticked, as a proposed point is.
    f->Waveform->Labels[1]->Pos = 5000;
    const double introValue = f->sePoint[1]->value();

    DragLabel(f->Waveform, 1000, 3000);
    // The new position is read back, since whole pixels rarely land on exactly 3000 ms.
    const int64_t start = f->Waveform->Labels[0]->Pos;
    // Had the drag missed the label, the comparison below would hold with the old value 1.0 and
    // prove nothing.
    ASSERT_NE(start, 1000) << "the label did not move";
    EXPECT_NEAR(f->sePoint[0]->value(), start / 1000.0, 0.005);
    EXPECT_NEAR(f->sePoint[5]->value(), 2.0, 1e-9);

    // Mix counts from the end, so dragging it to the left makes the value in its edit grow, from
    // 2.0 to about 4.0.
    DragLabel(f->Waveform, len - 2000, len - 4000);
    const int64_t mix = f->Waveform->Labels[5]->Pos;
    ASSERT_NE(mix, len - 2000) << "the label did not move";
    EXPECT_NEAR(f->sePoint[5]->value(), (len - mix) / 1000.0, 0.005);
    EXPECT_NEAR(f->sePoint[0]->value(), start / 1000.0, 0.005);

    DragLabel(f->Waveform, 5000, 7000);
    ASSERT_NE(f->Waveform->Labels[1]->Pos, 5000) << "the label did not move";
    // The label moves, but its point is not ticked, so neither the edit nor the box may follow.
    EXPECT_DOUBLE_EQ(f->sePoint[1]->value(), introValue) << "an unticked point's edit follows no drag";
    EXPECT_FALSE(f->cbPoint[1]->isChecked());
    EXPECT_NEAR(f->sePoint[0]->value(), start / 1000.0, 0.005);
}

// 1.5 s of silence, 5 s of tone, 2 s of silence: the scan finds Start just before 1.5 s
// (its 25 ms back-off), End at 6.5 s and, at mix threshold 0, Mix 2 s before the end.
QString Silences(const QString &AFile)
{
    // adelay puts 1500 ms of silence before the five-second tone and apad adds 2 s after it, 8.5 s
    // in all. Mix is therefore 8.5 - 6.5 = 2.0 s before the end.
    EXPECT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                 {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=5", "-af",
                                  "adelay=1500:all=1,apad=pad_dur=2", "-ac", "2", AFile}),
              0);
    return AFile;
}

// The scanner's tolerance on a lossless file, plus the edits' hundredths.
constexpr double kScanTol = 0.015;

// Loads a track with none, one or all of Start, End and Mix stored. The scan must run if at least
// one of the three is missing, fill just the edits of the missing ones, and leave boxes, labels
// and the changed state alone.
TEST_F(EditorWindow, TheScanProposesOnlyPointsTheTrackLacks)
{
    struct TCase
    {
        const char *Name;
        std::vector<std::pair<int, double>> Set; // points given before the load
        bool Scans;
    };
    const std::vector<TCase> cases = {
        {"none set", {}, true},
        {"only End", {{cpEnd, 6.0}}, true},
        {"Start, End and Mix", {{cpStart, 1.0}, {cpEnd, 6.0}, {cpMix, 1.0}}, false},
    };
    // Indexed by point. The loop below reads the entries for Start, End and Mix; the zeros in
    // between merely fill places.
    const double proposed[cpCount] = {1.475, 0, 0, 6.5, 0, 2.0, 0, 0, 0, 0, 0};
    for (const TCase &c : cases) {
        const QString file = Silences(Dir.filePath(QStringLiteral("scan %1.flac").arg(c.Name)));
        if (!c.Set.empty()) {
            // This first window scans too and shows proposals, but typing ticks just the listed
            // points. The save leaves the others unset, so the second window finds them missing
            // again.
            auto g = Open(file);
            for (const auto &[point, value] : c.Set)
                g->sePoint[point]->setValue(value);
            ASSERT_TRUE(g->Save()) << c.Name;
            g->close();
        }
        auto f = Open(file);
        EXPECT_EQ(f->DetectionsStarted(), c.Scans ? 1 : 0) << c.Name;
        for (int p : {int(cpStart), int(cpEnd), int(cpMix)}) {
            // -1 stands for a point that was not given; the given values are all above 0.
            double given = -1;
            for (const auto &[point, value] : c.Set)
                if (point == p)
                    given = value;
            if (given >= 0) {
                EXPECT_TRUE(f->cbPoint[p]->isChecked()) << c.Name << " point " << p;
                EXPECT_NEAR(f->sePoint[p]->value(), given, 1e-9) << c.Name << " keeps point " << p;
            } else {
                EXPECT_NEAR(f->sePoint[p]->value(), proposed[p], kScanTol) << c.Name << " proposes point " << p;
                EXPECT_FALSE(f->cbPoint[p]->isChecked()) << c.Name << " point " << p;
                // A proposal lives in the edit alone. The label has to stay hidden until the user
                // ticks the box.
                EXPECT_EQ(f->Waveform->Labels[size_t(p)]->Pos, -1) << c.Name << " point " << p;
            }
        }
        EXPECT_FALSE(f->ParamsModified()) << c.Name << ": a proposal is no change";
        if (c.Set.empty()) {
            // Saved without ticking, the proposals stay unset.
            ASSERT_TRUE(f->Save());
            for (const char *col : {"cuein", "cueout", "mixpoint"})
                EXPECT_EQ(SqliteValue(DB, QStringLiteral("select %1 from tracks2 where fn='%2'").arg(col, file)), "-1")
                    << col;
            // Ticking takes the proposal for the label and marks the track changed.
            const double mix = f->sePoint[cpMix]->value();
            f->cbPoint[cpMix]->setChecked(true);
            // The edit counts from the end, so the label belongs at the length less the proposal:
            // with a proposal of 2.0 in 8500 ms, at 6500.
            EXPECT_EQ(f->Waveform->Labels[cpMix]->Pos, f->FileLenMs() - std::llround(mix * 1000));
            EXPECT_TRUE(f->ParamsModified());
        }
    }
}

// Switches tracks while the first one's scan may still be running or its result is waiting in the
// queue. That result must not reach the edits of the second track.
TEST_F(EditorWindow, AScanOfATrackNoLongerShownIsDropped)
{
    const QString first = Silences(Dir.filePath("first.flac"));
    const QString second = Silences(Dir.filePath("second.flac"));
    {
        // All three scanned points are stored beforehand, so loading this track starts no scan of
        // its own and a changed edit could come from the first scan alone.
        auto g = Open(second);
        g->sePoint[cpStart]->setValue(0.25);
        g->sePoint[cpEnd]->setValue(7.0);
        g->sePoint[cpMix]->setValue(0.5);
        ASSERT_TRUE(g->Save());
        g->close();
    }
    TCommandLine c;
    c.FileName = first;
    // Open would wait for the scan to finish, so the window is built and shown directly here.
    TForm2 f(c);
    f.show(); // loads the first track and starts its scan
    ASSERT_EQ(f.DetectionsStarted(), 1);
    f.SetFileName(second);
    f.LoadFile();
    EXPECT_EQ(f.DetectionsStarted(), 1) << "the second track has its points";
    // Unticked at once, Start would take a late proposal of the first track's scan.
    f.cbPoint[cpStart]->setChecked(false);
    SettleDetection(&f);
    // Unticking leaves the number in the edit, so 0.25 must still be there; a result from the
    // first track would have put about 1.475 in its place.
    EXPECT_NEAR(f.sePoint[cpStart]->value(), 0.25, 1e-9);
    EXPECT_TRUE(vctest::waitUntil([&] { return f.Waveform->DataReady; }, 60000));
    f.close();
}

} // namespace
