// The notes window on real files in a data folder of its own: note names, loading and
// saving as the track changes, the auto-save pace on a test clock, the UTF-16 file read back
// by Python, and the detached mode.
#include "core/datafolder.h"
#include "core/profile.h"
#include "core/sysutils.h"
#include "controls/formbase.h"
#include "player/mainwindow/frm_notes.h"
#include "player/mainwindow/tests/mainwindow_testutil.h"
#include "testsupport/testutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(NoteKey, NamesAreUniqueAndFitTheLimit)
{
    struct
    {
        const char *Path;
        const char *Key;
    } cases[] = {
        {"/music/Song One.mp3", "_music_Song One.mp3.txt"},
        {"/музыка/Ärger – Über.flac", "_музыка_Ärger – Über.flac.txt"},
        {"/a_b/c.mp3", "_a%5Fb_c.mp3.txt"},
        {"/a/b_c.mp3", "_a_b%5Fc.mp3.txt"},
        {"/a/b/c.mp3", "_a_b_c.mp3.txt"},
        {"/x/100%.mp3", "_x_100%25.mp3.txt"},
        {"/m/song.mp3", "_m_song.mp3.txt"},
        {"/m/song.flac", "_m_song.flac.txt"},
        {"relative/song.mp3", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::NoteKey(QString::fromUtf8(c.Path)), QString::fromUtf8(c.Key)) << c.Path;

    // Long paths: within 255 bytes, and two that differ only at their end stay apart.
    const QString dir = QStringLiteral("/") + QString(40, QChar(0x00E9)) + QStringLiteral("/") + QString(200, QLatin1Char('x'));
    const QString a = vc::NoteKey(dir + QStringLiteral("/a.mp3"));
    const QString b = vc::NoteKey(dir + QStringLiteral("/b.mp3"));
    EXPECT_LE(a.toUtf8().size(), 255);
    EXPECT_LE(b.toUtf8().size(), 255);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.endsWith(QStringLiteral(".txt")));
    EXPECT_TRUE(a.startsWith(QStringLiteral("_") + QString(40, QChar(0x00E9)) + QStringLiteral("_xxx")));
}

class Notes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Tmp.isValid());
        // The process's data folder (with its key file and users) comes back after the test.
        playouttest::EnsureSettingsModule();
        PrevProgramFolder = AppDir();
        PrevProfile = ProfileFileName();
        vc::SetupDataFolder(Tmp.path() + QLatin1Char('/'), {});
        QDir().mkpath(Tmp.filePath(QStringLiteral("music")));
        TrackA = Track(QStringLiteral("a song.mp3"));
        TrackB = Track(QStringLiteral("b.mp3"));
        Previous = vc::SetMessageBoxPresenter([this](const QString &AText, const QString &, int) {
            Boxes << AText;
            return IDOK;
        });
        W = std::make_unique<TNotesFrm>();
        W->Clock = [this] { return Now; };
    }
    void TearDown() override
    {
        W.reset();
        vc::SetMessageBoxPresenter(Previous);
        vc::SetupDataFolder(PrevProgramFolder, {});
        SetProfileFileName(PrevProfile);
    }
    QString Track(const QString &AName)
    {
        const QString f = Tmp.filePath(QStringLiteral("music/") + AName);
        EXPECT_TRUE(vctest::writeFile(f, "not really audio"));
        return f;
    }
    // A track starts: its note is asked for and loaded from the event loop.
    void StartTrack(const QString &ATrack)
    {
        W->SetTxFile(TNotesFrm::GetCommentFileName(ATrack));
        QApplication::processEvents();
    }
    QByteArray NoteBytes(const QString &ATrack) const
    {
        QFile f(TNotesFrm::GetCommentFileName(ATrack));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A note written as another program would: UTF-8 without a byte-order mark.
    void WriteNote(const QString &ATrack, const QByteArray &AText)
    {
        QDir().mkpath(UsrDir() + QStringLiteral("Txt"));
        ASSERT_TRUE(vctest::writeFile(TNotesFrm::GetCommentFileName(ATrack), AText));
    }

    QTemporaryDir Tmp;
    QString PrevProgramFolder, PrevProfile;
    QString TrackA, TrackB;
    int64_t Now = 1000000;
    QStringList Boxes;
    vc::TMessageBoxPresenter Previous;
    std::unique_ptr<TNotesFrm> W;
};

TEST_F(Notes, FollowsTheTracksAndKeepsEachNote)
{
    EXPECT_EQ(TNotesFrm::GetCommentFileName(TrackA),
              UsrDir() + QStringLiteral("Txt/") + vc::NoteKey(QFileInfo(TrackA).absoluteFilePath()));
    EXPECT_TRUE(TNotesFrm::GetCommentFileName(Tmp.filePath(QStringLiteral("music/missing.mp3"))).isEmpty());
    WriteNote(TrackA, "Say hello\r\nto the artist");
    StartTrack(TrackA);
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(W->Memo1->toPlainText(), QStringLiteral("Say hello\nto the artist"));
    StartTrack(TrackB); // no note: hidden
    EXPECT_FALSE(W->isVisible());
    EXPECT_TRUE(W->Memo1->toPlainText().isEmpty());
    StartTrack(TrackA); // back again
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(W->Memo1->toPlainText(), QStringLiteral("Say hello\nto the artist"));
    W->Memo1->clear(); // an empty note has no file after the next save
    W->CloseNote();
    EXPECT_FALSE(QFile::exists(TNotesFrm::GetCommentFileName(TrackA)));
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(Notes, TypingSavesAtMostEveryTenSeconds)
{
    WriteNote(TrackA, "x");
    StartTrack(TrackA);
    QByteArray last = NoteBytes(TrackA);
    QList<int64_t> saves;
    for (int s = 1; s <= 35; ++s) { // a key every second
        Now += 1000;
        W->Memo1->moveCursor(QTextCursor::End);
        W->Memo1->insertPlainText(QStringLiteral("y"));
        const QByteArray now = NoteBytes(TrackA);
        if (now != last)
            saves << s;
        last = now;
    }
    EXPECT_EQ(saves, (QList<int64_t>{11, 22, 33}));
    StartTrack(TrackB); // the track change saves the rest
    EXPECT_EQ(NoteBytes(TrackA).size(), 2 + (1 + 35 + 2) * 2);
}

TEST_F(Notes, FileReadsBackAsUtf16WithBomInPython)
{
    if (!vctest::haveProgram(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 missing";
    WriteNote(TrackA, "old");
    StartTrack(TrackA);
    W->Memo1->setPlainText(QStringLiteral("Ärger – 日本\nline two"));
    W->CloseNote();
    QByteArray out;
    const QString script = QStringLiteral(
        "import sys\nb = open(sys.argv[1], 'rb').read()\nassert b[:2] == b'\\xff\\xfe', b[:2]\n"
        "sys.stdout.buffer.write(b.decode('utf-16').encode('utf-8'))\n");
    ASSERT_EQ(vctest::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, TNotesFrm::GetCommentFileName(TrackA)},
                                 &out),
              0);
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("Ärger – 日本\r\nline two\r\n"));
}

TEST_F(Notes, DetachedKeepsItsTextAcrossTrackStarts)
{
    WriteNote(TrackA, "keep me");
    StartTrack(TrackA);
    W->SetSimpleMode(true);
    EXPECT_TRUE(W->N3->isChecked());
    StartTrack(TrackB);
    StartTrack(Tmp.filePath(QStringLiteral("music/missing.mp3")));
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(W->Memo1->toPlainText(), QStringLiteral("keep me"));
    EXPECT_EQ(W->TxFile(), TNotesFrm::GetCommentFileName(TrackA));
}

// With no note file open the text box takes no typing (it could not be stored).
TEST_F(Notes, NoNoteFileNoTyping)
{
    EXPECT_TRUE(W->Memo1->isReadOnly());
    StartTrack(Tmp.filePath(QStringLiteral("music/missing.mp3")));
    EXPECT_TRUE(W->Memo1->isReadOnly());
    StartTrack(TrackB); // a track without a note yet: its note can be written
    EXPECT_FALSE(W->Memo1->isReadOnly());
    W->Memo1->setPlainText(QStringLiteral("new"));
    W->CloseNote();
    EXPECT_EQ(NoteBytes(TrackB), QByteArray("\xFF\xFEn\0e\0w\0\r\0\n\0", 12));
}

// A note that cannot be read is reported and never written over.
TEST_F(Notes, UnreadableNoteIsNeverOverwritten)
{
    WriteNote(TrackB, "b's note");
    StartTrack(TrackB);
    const QByteArray big(2 * 1024 * 1024, 'z');
    WriteNote(TrackA, big);
    StartTrack(TrackA);
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Error loading notes file: ")));
    EXPECT_TRUE(W->Memo1->isReadOnly());
    W->CloseNote();
    EXPECT_EQ(NoteBytes(TrackA), big);
    EXPECT_FALSE(NoteBytes(TrackB).isEmpty()); // the note before was kept
}

} // namespace


namespace {

class NotesInProfile : public mainwindowtest::WindowTest
{
};

// The profile keeps the detached mode, the font and the window's position file.
TEST_F(NotesInProfile, LoadAndSaveFollowTheProfile)
{
    const QString dir = LoadFreshProfile();
    Profile()->NotesReadTag = false;
    Profile()->NotesFont->Name = QStringLiteral("DejaVu Sans");
    Form->WndProc(WM_APP + 0xD1, 0, 0);
    TNotesFrm *w = NotesWindow();
    EXPECT_FALSE(w->SimpleMode);
    EXPECT_EQ(w->Memo1->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(w->SuPosSave->IniFileName(), dir + QStringLiteral("/Work.notespos"));
    w->SetSimpleMode(true);
    ASSERT_TRUE(Form->SaveProfile(dir + QStringLiteral("/Work.prf")));
    EXPECT_TRUE(Profile()->NotesReadTag);
    w->SetSimpleMode(false);
}

// Without a saved place the window first sits against the top right corner of the
// playlist tabs, not of the whole main window.
TEST_F(NotesInProfile, FirstPlacedAgainstThePlaylistTabs)
{
    LoadFreshProfile();
    Form->setGeometry(20, 20, 700, 500);
    Form->show();
    QWidget *tabs = Form->findChild<QWidget *>(QStringLiteral("pcPlaylist"));
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(tabs->isVisible());
    TNotesFrm *w = NotesWindow();
    ASSERT_FALSE(QFileInfo::exists(w->SuPosSave->IniFileName()));
    w->show();
    const QPoint corner = tabs->mapToGlobal(QPoint(tabs->width(), 0));
    EXPECT_EQ(w->pos(), QPoint(corner.x() - w->width(), corner.y()));
    w->hide();
    Form->hide();
}

} // namespace
