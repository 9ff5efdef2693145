// The library window's track commands over the real track database: exports read back by
// Python, the print page through Python's HTML parser, sending to a stand-in player
// endpoint, file moves, the trash, database backups, tags, and the settings windows.
#include "trackvault/tests/tv_window_fixture.h"
#include "core/tracklisthandover.h"

#include "controls/frm_toplayer.h"
#include "core/settingsstore.h"
#include "trackvault/frm_tvsettings.h"
#include "trackvault/tv_export.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <csignal>
#include <sys/resource.h>

namespace {

using dbtest::Backend;
using namespace vc::tv;

class TrackCommands : public tvtest::LibraryWindow
{
protected:
    // The rows read back by Python's csv module.
    QList<QStringList> PythonCsv(const QString &AFile)
    {
        // The utf-8-sig codec drops the byte order mark, which would otherwise stick to the first
        // header name, and newline='' hands line breaks to the csv module untouched. JSON then
        // carries the cells back, with their tabs and control characters intact.
        QByteArray out;
        EXPECT_EQ(vctest::runProgram("python3", {"-c",
                                                 "import csv,json,sys\n"
                                                 "with open(sys.argv[1],encoding='utf-8-sig',newline='') as f:\n"
                                                 "  print(json.dumps(list(csv.reader(f))))",
                                                 AFile},
                                     &out),
                  0);
        QList<QStringList> rows;
        for (const QJsonValue &r : QJsonDocument::fromJson(out).array()) {
            QStringList row;
            for (const QJsonValue &v : r.toArray())
                row << v.toString();
            rows << row;
        }
        return rows;
    }
    void Select(const QList<int> &ARows)
    {
        // SelectRow is called once per row, so the old selection has to go first or rows of an
        // earlier step would stay in the command's reach.
        Form->List()->selectionModel()->clearSelection();
        for (const int r : ARows)
            Form->SelectRow(r);
    }
    int Row(const QString &AFileName) const
    {
        // Compares the name without its folder, so a row is still found after its file has moved.
        // The first match wins, and -1 means no row has that name.
        for (int i = 0; i < Form->Model()->Count(); ++i)
            if (QFileInfo(Form->Model()->Node(i).FN).fileName() == AFileName)
                return i;
        return -1;
    }
    // A file-size limit for this process while F runs (root writes anywhere, so the limit
    // is what makes a write fail).
    template <typename F> void UnderFileSizeLimit(rlim_t ABytes, F AWork)
    {
        struct rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Going over the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write call returns an error instead, which is what the code under
        // test has to handle.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards without special rights.
        struct rlimit small = old;
        small.rlim_cur = ABytes;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit holds for the whole process, so the work should be no more than the one write
        // that is to fail. An ASSERT inside the lambda returns from the lambda alone, and the two
        // restoring lines still run.
        AWork();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldSignal);
    }
    TPlaylistEntry Tags(const QString &AArtist, const QString &ATitle)
    {
        TPlaylistEntry t;
        t.Reset();
        t.Artist = AArtist;
        t.Title = ATitle;
        return t;
    }
};

const QByteArray Bom("\xEF\xBB\xBF");

TEST_P(TrackCommands, ExportsAsFilesTheirReadersRead)
{
    const int32_t lib = NewLib("Rock");
    Open(lib);
    // The two exports are called with the same arguments apart from the file name, so its
    // extension picks the format; the capitals in ".CSV" show that case does not matter.
    const QString m3u = Media.filePath("out.m3u8"), csv = Media.filePath("out.CSV");
    QString err;
    // An empty library: the first line alone, no line break.
    ASSERT_TRUE(SaveAsPlaylist(Form->Model(), {}, lib, m3u, false, err));
    EXPECT_EQ(vctest::readFile(m3u), Bom + "#EXTM3U");
    ASSERT_TRUE(SaveAsPlaylist(Form->Model(), {}, lib, csv, false, err));
    EXPECT_EQ(vctest::readFile(csv), Bom + CsvRecord(CsvHeaderNames()).toUtf8());
    EXPECT_EQ(PythonCsv(csv), QList<QStringList>({CsvHeaderNames()}));

    // Values that need quoting, and a real file whose bitrate and track number come from
    // the file itself.
    const struct
    {
        QString Artist, Title, Album, Comment, Genre;
    } values[] = {
        {"Doe, John", "Say \"hi\"", "Two words", "tab\there", "Électro"},
        {"Bare", "", "", "bell\x01", "Поп"},
    };
    int n = 0;
    for (const auto &v : values) {
        TPlaylistEntry t = Tags(v.Artist, v.Title);
        t.Album = v.Album;
        t.Comment = v.Comment;
        t.Genre = v.Genre;
        // In milliseconds, and one short of a minute: 59999 / 1000 gives 59 whole seconds, so the
        // export must say 00:59 and not round up to 01:00.
        t.Duration = 59999;
        Add(lib, QStringLiteral("/m/%1 x.mp3").arg(++n), t);
    }
    const QString mp3 = Media.filePath("real.mp3");
    ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=2", "-b:a", "128k",
                                            "-metadata", "artist=Real", "-metadata", "title=Song", "-metadata",
                                            "track=7", "-metadata", "composer=Bach", mp3}),
              0);
    ASSERT_TRUE(Form->AddTrack(mp3, -1));
    // The rows were added behind the open window's back, so the model has to read the library
    // again before it can export them.
    Form->ReloadLibrary();
    ASSERT_TRUE(SaveAsPlaylist(Form->Model(), {}, lib, csv, false, err)) << err.toStdString();
    const QByteArray bytes = vctest::readFile(csv);
    EXPECT_TRUE(bytes.startsWith(Bom));
    EXPECT_FALSE(bytes.endsWith("\n"));
    // One header and three tracks make four records. Line breaks stand between records and not
    // after the last, hence three of them.
    EXPECT_EQ(bytes.count("\r\n"), 3);
    const QList<QStringList> rows = PythonCsv(csv);
    ASSERT_EQ(rows.size(), 4);
    // Rows are looked up by the file name in column 6, so these checks do not depend on the order
    // in which the library lists its tracks.
    QHash<QString, QStringList> byFile;
    for (const QStringList &r : rows.mid(1)) {
        ASSERT_EQ(r.size(), 22);
        byFile.insert(r[6], r);
    }
    for (int i = 0; i < 2; ++i) {
        const QStringList r = byFile.value(QStringLiteral("/m/%1 x.mp3").arg(i + 1));
        ASSERT_EQ(r.size(), 22) << i;
        EXPECT_EQ(r.mid(0, 6), QStringList({values[i].Artist, values[i].Title, values[i].Album, "", values[i].Comment,
                                            values[i].Genre}));
        EXPECT_EQ(r[7], "00:59");
    }
    const QStringList real = byFile.value(mp3);
    ASSERT_EQ(real.size(), 22);
    EXPECT_EQ(real[0], "Real");
    // The encoder was asked for 128k, but the value read from so short a file is an estimate, so
    // anything from 112 to 144 passes.
    EXPECT_NEAR(real[8].toInt(), 128, 16); // bitrate, as the tag library estimates it
    EXPECT_EQ(real[19], "Bach"); // composer
    EXPECT_EQ(real[21], "7");    // track number
    // The raw form: quoted only where needed, an empty value bare.
    EXPECT_TRUE(bytes.contains("\"Doe, John\",\"Say \"\"hi\"\"\",\"Two words\",,\"tab\there\",Électro,"));

    // Selected rows: the rows' files in list order; a name with a line break is left out.
    Add(lib, "/m/two\nlines.mp3", Tags("A", "B"));
    Form->ReloadLibrary();
    ASSERT_EQ(Form->Model()->Count(), 4);
    QStringList leftOut;
    ASSERT_TRUE(SaveAsPlaylist(Form->Model(), {0, 1, 2, 3}, lib, m3u, true, err, &leftOut));
    // The expected text is built from the model's own order, so the test holds whichever way the
    // rows are sorted. The name with a line break has to be skipped, since it would read as two
    // playlist entries.
    QStringList want{"#EXTM3U"};
    for (int i = 0; i < 4; ++i)
        if (!Form->Model()->Node(i).FN.contains(u'\n'))
            want << Form->Model()->Node(i).FN;
    EXPECT_EQ(vctest::readFile(m3u), Bom + want.join("\r\n").toUtf8());
    EXPECT_EQ(leftOut, QStringList({"/m/two\nlines.mp3"}));

    // A write that fails leaves the old export whole and says why.
    const QByteArray old = vctest::readFile(csv);
    // Each record has 22 columns and so at least 21 commas; the header and four tracks need more
    // than 64 bytes whatever their values, and the write is sure to hit the limit.
    UnderFileSizeLimit(rlim_t(64), [&] {
        EXPECT_FALSE(SaveAsPlaylist(Form->Model(), {}, lib, csv, false, err));
    });
    EXPECT_TRUE(err.endsWith("[EFCreateError]")) << err.toStdString();
    EXPECT_EQ(vctest::readFile(csv), old);
}

TEST(TrackvaultExport, DurationTexts)
{
    // Seconds are cut, not rounded, and hours appear from 3600000 ms on without a leading zero.
    // 36061000 ms is 10 hours (36000000) plus 61 seconds, so 10:01:01. Zero and negative lengths
    // give dashes instead of a time.
    const std::pair<int64_t, QString> cases[] = {
        {59999, "00:59"}, {3600000, "1:00:00"}, {0, "––:––"}, {-1, "––:––"}, {61000, "01:01"}, {36061000, "10:01:01"}};
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(ExportDurationText(ms), text) << ms;
}

TEST_P(TrackCommands, PrintPageOfTheFilteredRows)
{
    const int32_t lib = NewLib("Rock");
    QList<int64_t> ids;
    // Each name tries one thing: markup that must come out as text, a row the filter drops, a bare
    // ampersand, and a value that looks like a template placeholder and must not be filled in a
    // second time.
    const QString artists[] = {"<script>alert(1)</script>", "Skipped", "Tom & Jerry", "%index"};
    int n = 0;
    for (const QString &a : artists)
        ids << Add(lib, QStringLiteral("/m/%1.mp3").arg(++n), Tags(a, "T"));
    Open(lib);
    const QString templ = LibraryPrintTemplateFileName();
    QFile::remove(templ);
    QFile::remove(LibraryPrintFileName());
    // No template: the message, no page.
    EXPECT_FALSE(MakeLibraryPrintFile(lib, nullptr));
    EXPECT_EQ(BoxTexts(), QStringList({"Template file not found!"}));
    EXPECT_FALSE(QFileInfo::exists(LibraryPrintFileName()));

    ASSERT_TRUE(QDir().mkpath(QFileInfo(templ).absolutePath()));
    ASSERT_TRUE(vctest::writeFile(templ, "<html><body><table>\n<!--LIBRARYLISTITEMSTART-->\n"
                                         "<tr><td>%index</td><td>%artist</td></tr>\n"
                                         "<!--LIBRARYLISTITEMEND-->\n</table></body></html>\n"));
    // Leaves out ids[1], the track by "Skipped". The filter goes by track id, not by row number.
    const QList<int64_t> kept{ids[0], ids[2], ids[3]};
    ASSERT_TRUE(MakeLibraryPrintFile(lib, &kept));
    const QByteArray page = vctest::readFile(LibraryPrintFileName());
    EXPECT_TRUE(page.startsWith(Bom));
    QByteArray out;
    // The parser turns character references back into characters, so cells compare equal to the
    // original names only if the page escaped them properly. It also notes each start tag, which
    // shows whether the artist's "<script>" became a real element.
    ASSERT_EQ(vctest::runProgram("python3", {"-c",
                                             "import sys,json\n"
                                             "from html.parser import HTMLParser\n"
                                             "class P(HTMLParser):\n"
                                             "  def __init__(s):\n"
                                             "    super().__init__(); s.rows=[]; s.cell=None; s.tags=[]\n"
                                             "  def handle_starttag(s,t,a):\n"
                                             "    s.tags.append(t)\n"
                                             "    if t=='tr': s.rows.append([])\n"
                                             "    if t=='td': s.cell=''\n"
                                             "  def handle_endtag(s,t):\n"
                                             "    if t=='td': s.rows[-1].append(s.cell); s.cell=None\n"
                                             "  def handle_data(s,d):\n"
                                             "    if s.cell is not None: s.cell+=d\n"
                                             "p=P(); p.feed(open(sys.argv[1],encoding='utf-8-sig').read())\n"
                                             "print(json.dumps({'rows':p.rows,'script':'script' in p.tags}))",
                                             LibraryPrintFileName()},
                                 &out),
              0);
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    EXPECT_FALSE(o["script"].toBool());
    QList<QStringList> rows;
    for (const QJsonValue &r : o["rows"].toArray())
        rows << QStringList{r.toArray()[0].toString(), r.toArray()[1].toString()};
    // %index counts printed rows: "Tom & Jerry" is the third track of the library but the second
    // on the page, because the filter dropped the one before it.
    EXPECT_EQ(rows, QList<QStringList>({{"1", "<script>alert(1)</script>"}, {"2", "Tom & Jerry"}, {"3", "%index"}}));

    // A template without the end marker is named in the message.
    ASSERT_TRUE(vctest::writeFile(templ, "<html>\n<!--LIBRARYLISTITEMSTART-->\n<p>%artist</p>\n</html>\n"));
    Boxes.clear();
    EXPECT_FALSE(MakeLibraryPrintFile(lib, nullptr));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].Text.startsWith("Failed to create HTML file for playlist. Error: ")) << Boxes[0].Text.toStdString();
    EXPECT_TRUE(Boxes[0].Text.contains("<!--LIBRARYLISTITEMEND-->"));
    QFile::remove(templ);
}

TEST_P(TrackCommands, SendToPlayerEndpoints)
{
    const int32_t lib = NewLib("Rock");
    for (const char *fn : {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"})
        Add(lib, QString::fromLatin1(fn), Tags("A", "T"));
    Open(lib);
    const HWND before = PlayerWindow();
    // The player window is state outside this test, so it is put back on every way out, including
    // an early return from an ASSERT.
    const auto restore = qScopeGuard([before] { SetPlayerWindow(before); });

    // Nothing selected: the message and no dialog.
    Form->List()->selectionModel()->clearSelection();
    Form->SendToPlayer();
    EXPECT_EQ(BoxTexts(), QStringList({"No items selected"}));
    EXPECT_EQ(Boxes[0].Flags, MB_OK | MB_ICONWARNING);
    Boxes.clear();

    struct Msg
    {
        UINT M;
        WPARAM W;
        LPARAM L;
        bool operator==(const Msg &O) const { return M == O.M && W == O.W && L == O.L; }
    };
    QList<Msg> got;
    // The window procedure captures this by reference, so assigning to it later changes how the
    // same player answers the ready question.
    LRESULT readyAnswer = 10000;
    const HWND player = AllocateHWnd([&](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        got << Msg{m, w, l};
        return m == vc::kTrackListReady ? readyAnswer : 1;
    }, "TForm1");
    ASSERT_NE(player, 0u);
    // Guards run in reverse order of their making, so this window is freed first and the earlier
    // player handle is restored after that.
    const auto freePlayer = qScopeGuard([player] { DeallocateHWnd(player); });
    // Has to be called before SendToPlayer, which blocks while its dialog is open. The zero timer
    // fires in the dialog's own event loop, where the dialog is the active modal widget. Both
    // arguments are copied because the timer runs after this call has returned.
    auto answerDialog = [](int APos, bool AOk) {
        QTimer::singleShot(0, [APos, AOk] {
            auto *f = qobject_cast<TToPlayerFrm *>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            f->SetInsPos(APos);
            if (AOk)
                f->btSend->click();
            else
                f->reject();
        });
    };

    Select({0, 2});
    SetPlayerWindow(player);
    answerDialog(2, true);
    Form->SendToPlayer();
    EXPECT_TRUE(Boxes.empty());
    // The question comes first and the insert follows only after a good answer. The last number of
    // the insert is the position chosen in the dialog, here 2.
    EXPECT_EQ(got, QList<Msg>({{vc::kTrackListReady, 0, 0}, {vc::kTrackListInsert, 1, 2}}));
    EXPECT_EQ(vctest::readFile(GetLibraryTempPlaylistFileName()),
              Bom + QStringList({"#EXTM3U", Form->Model()->Node(0).FN, Form->Model()->Node(2).FN}).join("\r\n").toUtf8());
    EXPECT_EQ(Form->BaseIni()->SPPos, 2);

    // A player that is not ready gets the question alone; Cancel sends nothing.
    got.clear();
    readyAnswer = 0;
    answerDialog(4, true);
    Form->SendToPlayer();
    EXPECT_EQ(got, QList<Msg>({{vc::kTrackListReady, 0, 0}}));
    // The position is stored on Send even though the player was not ready and got no insert; the
    // cancelled dialog below, set to 3, leaves the 4 alone.
    EXPECT_EQ(Form->BaseIni()->SPPos, 4);
    got.clear();
    answerDialog(3, false);
    Form->SendToPlayer();
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(Form->BaseIni()->SPPos, 4);

    // No player at all: the playlist is written, nothing is shown.
    SetPlayerWindow(0);
    answerDialog(1, true);
    Form->SendToPlayer();
    EXPECT_TRUE(Boxes.empty());
    // The player window still exists and would record a message, so an empty list shows that
    // nothing was sent to it once it was no longer the set player.
    EXPECT_TRUE(got.isEmpty());

    // The temporary playlist cannot be written: the message, nothing sent.
    SetPlayerWindow(player);
    readyAnswer = 10000;
    QFile::remove(GetLibraryTempPlaylistFileName());
    // A folder with something in it stands at the playlist's path. It cannot be opened as a file,
    // and a finished file cannot be renamed over it either, so saving fails even for root.
    ASSERT_TRUE(QDir().mkpath(GetLibraryTempPlaylistFileName() + "/x"));
    answerDialog(1, true);
    Form->SendToPlayer();
    // Removed before the checks, as an ASSERT that fails would otherwise leave the folder in the
    // way of later playlists.
    QDir(GetLibraryTempPlaylistFileName()).removeRecursively();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_TRUE(Boxes[0].Text.startsWith("Unable to save temp playlist: ")) << Boxes[0].Text.toStdString();
    EXPECT_EQ(Boxes[0].Caption, "Error");
    EXPECT_TRUE(got.isEmpty());
}

TEST_P(TrackCommands, MovesRenamesAndTheTrash)
{
    const int32_t lib = NewLib("Rock");
    QStringList files;
    for (const char *n : {"a.wav", "b.wav", "c.wav"})
        files << Wav(QString::fromLatin1(n), 0.2);
    int64_t ids[3];
    for (int i = 0; i < 3; ++i)
        ids[i] = Add(lib, files[i], Tags("A", "T"));
    Open(lib);
    const QString target = Media.filePath("target");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(vctest::writeFile(target + "/b.wav", "someone else's")); // never replaced
    // Asks for each row's record before the move, so that the checks of Entry->Filename below
    // cover rows that already held the old path.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Form->Model()->Entry(i), nullptr);
    Select({0, 1, 2});
    // Takes the place of the folder dialog: the choice goes back through ADir, and true means the
    // user accepted it.
    Form->ChooseFolder = [&](QString &ADir) {
        ADir = target;
        return true;
    };
    Form->MoveToFolder();
    EXPECT_EQ(BoxTexts(), QStringList({"Complete with errors. 1 files were not moved."}));
    EXPECT_EQ(vctest::readFile(target + "/b.wav"), "someone else's");
    EXPECT_TRUE(QFileInfo::exists(files[1]));
    for (const char *n : {"a.wav", "c.wav"}) {
        const QString now = target + "/" + QString::fromLatin1(n);
        EXPECT_TRUE(QFileInfo::exists(now));
        const int r = Row(QString::fromLatin1(n));
        ASSERT_GE(r, 0);
        EXPECT_EQ(Form->Model()->Node(r).FN, now);
        ASSERT_TRUE(Form->Model()->Node(r).Entry);
        EXPECT_EQ(Form->Model()->Node(r).Entry->Filename, now);
        EXPECT_NE(dmSQLite->GetTrackId(now, false), -1);
    }
    // The library is read from the database again, because a model showing the new paths would not
    // prove that they were stored. The list is sorted since its order is not the point here.
    QList<TLibraryTrack> inLib;
    ASSERT_TRUE(dmSQLite->LibrarySelect(lib, inLib));
    QStringList libFiles;
    for (const TLibraryTrack &t : inLib)
        libFiles << t.FN;
    libFiles.sort();
    EXPECT_EQ(libFiles, QStringList({files[1], target + "/a.wav", target + "/c.wav"}));

    // Rename: one row only; an existing name refuses.
    Boxes.clear();
    const int rb = Row("b.wav");
    Select({rb});
    Form->InputQuery = [&](const QString &C, const QString &, QString &V) {
        EXPECT_EQ(C, "Rename");
        // This name is already taken by the file that also stopped the move of b.wav, so the
        // rename has to be refused.
        V = target + "/b.wav";
        return true;
    };
    Form->RenameFile();
    EXPECT_EQ(BoxTexts(), QStringList({"Error: file can not be renamed."}));
    Boxes.clear();
    Form->InputQuery = [&](const QString &, const QString &, QString &V) {
        V = Media.filePath("renamed.wav");
        return true;
    };
    Form->RenameFile();
    EXPECT_TRUE(Boxes.empty());
    // The row number found before the rename is still used, so the row must keep its place in the
    // list while its file name changes.
    EXPECT_EQ(Form->Model()->Node(rb).FN, Media.filePath("renamed.wav"));
    EXPECT_TRUE(QFileInfo::exists(Media.filePath("renamed.wav")));

    // The trash refuses (its folder cannot be made): the track and its file stay, and the
    // user is told.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
    QDir(trash).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(trash).absolutePath()));
    // A plain file where the trash folder belongs makes creating folders under it fail, even for
    // root, whom missing permissions would not stop.
    ASSERT_TRUE(vctest::writeFile(trash, "not a folder")) << trash.toStdString();
    Boxes.clear();
    Answers.push_back(IDYES);
    Select({Row("renamed.wav")});
    Form->DeleteFromDisk();
    // Taken away before the checks, so that the second deletion below can make a proper trash
    // folder.
    QFile::remove(trash);
    // The first box is the question and the second the failure. A single box would mean that the
    // failed deletion went by unreported.
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Text, "Are you sure?");
    EXPECT_TRUE(Boxes[1].Text.contains(Media.filePath("renamed.wav"))) << Boxes[1].Text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Media.filePath("renamed.wav")));
    EXPECT_EQ(Form->Model()->Count(), 3);
    // With a trash: gone from disk and library.
    Boxes.clear();
    Answers.push_back(IDYES);
    Select({Row("renamed.wav")});
    Form->DeleteFromDisk();
    EXPECT_EQ(BoxTexts(), QStringList({"Are you sure?"}));
    EXPECT_FALSE(QFileInfo::exists(Media.filePath("renamed.wav")));
    EXPECT_EQ(Form->Model()->Count(), 2);
    EXPECT_EQ(Row("renamed.wav"), -1);
    (void)ids;
}

TEST_P(TrackCommands, CopiesRemovalAndTheDatabaseCheck)
{
    const int32_t lib = NewLib("Rock");
    const QString a = Wav("a.wav", 0.2), b = Wav("b.wav", 0.3), c = Wav("c.wav", 0.2);
    for (const QString &f : {a, b, c})
        Add(lib, f, Tags("A", "T"));
    Open(lib);
    const QString target = Media.filePath("copies");
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(vctest::writeFile(target + "/a.wav", "kept"));
    QStringList started;
    Form->ChooseFolder = [&](QString &ADir) {
        // Notes the folder the window offers before replacing it with the choice. It is empty on
        // the first copy and the previous target on the second.
        started << ADir;
        ADir = target;
        return true;
    };
    Select({Row("a.wav"), Row("b.wav")});
    Form->BaseIni()->OverwriteCopy = false;
    Form->CopyToFolder();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Cannot copy file: " + a);
    EXPECT_EQ(Boxes[0].Caption, "Copy error");
    EXPECT_EQ(vctest::readFile(target + "/a.wav"), "kept");
    EXPECT_EQ(vctest::readFile(target + "/b.wav"), vctest::readFile(b)); // the run went on
    // Asked to overwrite: replaced by a whole copy; the folder of the last copy is offered.
    Boxes.clear();
    Form->BaseIni()->OverwriteCopy = true;
    Form->CopyToFolder();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(vctest::readFile(target + "/a.wav"), vctest::readFile(a));
    EXPECT_EQ(started, QStringList({QString(), target}));
    // Hidden files are listed too, so a temporary copy left beside the targets under a dot name
    // would make this fail.
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList({"a.wav", "b.wav"}));
    EXPECT_EQ(Form->Model()->Count(), 3); // the database is not changed

    // Removal from the library: one row, then several; the files stay.
    Select({Row("c.wav")});
    Form->RemoveFromLibrary();
    EXPECT_EQ(Form->Model()->Count(), 2);
    Select({0, 1});
    Form->RemoveFromLibrary();
    EXPECT_EQ(Form->Model()->Count(), 0);
    for (const QString &f : {a, b, c})
        EXPECT_TRUE(QFileInfo::exists(f));

    // The database tools are there for the SQLite file only.
    QMetaObject::invokeMethod(Form->findChild<QMenu *>("Tools1"), "aboutToShow");
    // The menu's aboutToShow signal was sent by hand just before, so what the window does on
    // opening the menu has run by the time the state is read.
    EXPECT_EQ(Form->findChild<QMenu *>("Databasetools1")->isEnabled(), !IsMySQL());
    if (!IsMySQL()) {
        Boxes.clear();
        Form->CheckDatabase();
        EXPECT_EQ(BoxTexts(), QStringList({"In order to validate database, please close Vellacast and all its modules "
                                           "(Cuebench, Listsmith etc), then press the \"OK\" button to continue.",
                                           "Validation completed. Please close and restart Trackvault."}));
    }
}

TEST_P(TrackCommands, TagsAddedOnceAndRemovedWhateverTheirCase)
{
    const int32_t lib = NewLib("Rock");
    TPlaylistEntry t = Tags("A", "T");
    t.TagsList = "rock\tPop";
    const int64_t one = Add(lib, Wav("1.wav", 0.2), t);
    t.TagsList = QString();
    const int64_t two = Add(lib, Wav("2.wav", 0.2), t);
    Open(lib);
    Select({0, 1});
    QString answer;
    QStringList captions;
    Form->ChooseTags = [&](const QString &C, QString &ATags) {
        captions << C;
        ATags = answer;
        return true;
    };
    // Reads the stored record and not the list's row, so it shows what was written to the
    // database.
    auto tagsOf = [](int64_t AId) {
        TPlaylistEntry e;
        bool valid = false;
        EXPECT_TRUE(dmSQLite->GetTrackParams(AId, e, valid));
        return e.TagsList;
    };
    answer = "pop\tJazz";
    Form->AddRemoveTags(false);
    // "pop" matches the "Pop" already there and is not added again, while "Jazz" is new. The
    // result is sorted without regard to case, as "rock" in small letters comes after "Pop".
    EXPECT_EQ(tagsOf(one), "Jazz\tPop\trock");
    EXPECT_EQ(tagsOf(two), "Jazz\tpop");
    answer = "ROCK\tjazz";
    Form->AddRemoveTags(true);
    // "ROCK" removes "rock" and "jazz" removes "Jazz", which leaves the track's own "Pop".
    EXPECT_EQ(tagsOf(one), "Pop");
    EXPECT_EQ(tagsOf(two), "pop");
    EXPECT_EQ(captions, QStringList({"Add tags", "Remove tags"}));
    // The rows read their records again.
    ASSERT_NE(Form->Model()->Entry(0), nullptr);
    EXPECT_EQ(Form->Model()->Entry(0)->TagsList, "Pop");
}

TEST_P(TrackCommands, BackupReplacesOnlyByAWholeCopy)
{
    if (IsMySQL())
        GTEST_SKIP() << "backups are of the SQLite file";
    const int32_t lib = NewLib("Rock");
    Add(lib, "/m/1.mp3", Tags("A", "T"));
    Open(lib);
    const QString backup = Media.filePath("backup.db");
    ASSERT_TRUE(vctest::writeFile(backup, "the old backup"));
    Form->ChooseSaveFile = [&](const QString &AExt, const QString &) {
        EXPECT_EQ(AExt, "db");
        return backup;
    };
    // A limit of 4096 bytes cuts the copy short. The old file must survive, so it may not be
    // overwritten in place or removed before the new copy is complete.
    UnderFileSizeLimit(rlim_t(4096), [&] { Form->BackupDatabase(); });
    EXPECT_EQ(BoxTexts(), QStringList({"Unable to create backup."}));
    EXPECT_EQ(vctest::readFile(backup), "the old backup");
    Boxes.clear();
    Form->BackupDatabase();
    EXPECT_EQ(BoxTexts(), QStringList({"Backup created successfully."}));
    QByteArray out;
    // The sqlite3 program opens the backup on its own, which a torn copy would hardly survive, and
    // finds the one library made above.
    ASSERT_EQ(vctest::runProgram("sqlite3", {backup, "select count(*) from libraries"}, &out), 0);
    EXPECT_EQ(out.trimmed(), "1");
}

TEST_P(TrackCommands, SettingsWindowStoresOnOk)
{
    Open();
    Form->BaseIni()->ItemSpacing = 3;
    Form->BaseIni()->FilenameColumn = 7; // more than there are entries: the last one
    Form->BaseIni()->OverwriteCopy = false;
    // Queued before SettingsClick, which does not return until the dialog closes; the timer then
    // fires inside the dialog's event loop and presses the button.
    QTimer::singleShot(0, [] {
        auto *f = qobject_cast<TSettingsFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->nbSpacing->value(), 3);
        EXPECT_EQ(f->chFNColumn->currentIndex(), 1);
        f->nbSpacing->setValue(12);
        f->cbOverwrite->setChecked(true);
        f->Button1->click();
    });
    Form->SettingsClick();
    EXPECT_EQ(Form->BaseIni()->ItemSpacing, 12);
    EXPECT_TRUE(Form->BaseIni()->OverwriteCopy);
    // A new object reads the stored settings, so the 12 has to come from storage and not from the
    // window's own copy.
    TBaseIni saved;
    saved.Read();
    EXPECT_EQ(saved.ItemSpacing, 12);
    QTimer::singleShot(0, [] {
        auto *f = qobject_cast<TSettingsFrm *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        f->nbSpacing->setValue(40);
        // Leaves by the other button after setting 40, and the window must still hold the 12
        // stored before.
        f->Button2->click();
    });
    Form->SettingsClick();
    EXPECT_EQ(Form->BaseIni()->ItemSpacing, 12);
}

// Runs each TEST_P of TrackCommands once per backend. The plain TESTs in this file use no fixture
// and run once.
INSTANTIATE_TEST_SUITE_P(Db, TrackCommands, ::testing::Values(Backend::SQLite, Backend::MySQL), dbtest::BackendName);

TEST(TrackvaultCustomFields, NamesRoundTripAsUtf8)
{
    // There is no fixture here to redirect the settings, so this must come before the next line,
    // which deletes the custom fields file.
    tvtest::EnsurePrivateSettings();
    QFile::remove(GetCustomFieldsFileName());
    QStringList boxes;
    // The presenter is shared by the whole program and this one refers to the local list of boxes,
    // so the old one has to be back before the test ends.
    const vc::TMessageBoxPresenter old = vc::SetMessageBoxPresenter([&](const QString &T, const QString &, int) {
        boxes << T;
        return IDYES;
    });
    TCustomFieldsFrm f;
    f.LoadFields();
    EXPECT_EQ(f.lFields->count(), 0);
    QStringList answers{"  Настроение", "   ", "Темп", "Ключ", "Sprache", "Fünf", "Sechs"};
    f.InputQuery = [&](const QString &C, const QString &P, QString &V) {
        EXPECT_EQ(C, "Enter name");
        EXPECT_EQ(P, " ");
        V = answers.takeFirst();
        return true;
    };
    for (int i = 0; i < 6; ++i)
        f.btAddClick(); // the blank one is ignored
    // Six clicks used up six answers and one of them was blank, which leaves five names. Five is
    // also the limit, so the next click brings the message.
    EXPECT_EQ(f.lFields->count(), 5);
    EXPECT_TRUE(boxes.isEmpty());
    f.btAddClick();
    EXPECT_EQ(boxes, QStringList({"Maximum number of custom fields exceeded."}));
    // Row 4 is the last of the five, "Fünf", so the four names before it must remain in their
    // order.
    f.lFields->setCurrentRow(4);
    f.btRemoveClick(); // "Are you sure?" answered Yes
    EXPECT_EQ(f.lFields->count(), 4);
    f.SaveFields();
    vc::SetMessageBoxPresenter(old);
    // The first name loses its leading blanks (the whole text is trimmed), UTF-8 on disk.
    EXPECT_EQ(vctest::readFile(GetCustomFieldsFileName()), QString("Настроение\r\nТемп\r\nКлюч\r\nSprache\r\n").toUtf8());
    EXPECT_EQ(LoadCustomFieldNames(), QStringList({"Настроение", "Темп", "Ключ", "Sprache"}));
    QByteArray py;
    ASSERT_EQ(vctest::runProgram("python3", {"-c", "import sys;print(open(sys.argv[1],encoding='utf-8').read().split()[0])",
                                             GetCustomFieldsFileName()},
                                 &py),
              0);
    EXPECT_EQ(QString::fromUtf8(py).trimmed(), "Настроение");
}

} // namespace
