// The search panel over the real track database, on an SQLite file and on the test MariaDB:
// each field, literal wildcards, lengths in m:ss, tag filters, the row limit's "+" mark,
// the field's sort column, a folder source read by its worker (searched mid-read and
// after, refilled after a reconnect, read again after a change), and the track editor's
// next/previous request answered through the frame's message endpoint.
#include "player/panels/fr_search.h"

#include "controls/tagslist.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingsstartup.h"
#include "core/trackfilehandover.h"
#include "core/systemini.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "data/tests/db_testsupport.h"
#include "player/panels/panel_workers.h"
#include "player/playout/tests/playout_testutil.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QHelpEvent>
#include <QPushButton>
#include <QToolTip>

#include <map>
#include <set>

namespace {

using namespace vc;
using dbtest::Backend;

struct TrackDef
{
    const char *Key;
    const char *Path;
    const char *Artist;
    const char *Title;
    const char *Album;
    const char *Year;
    const char *Genre;
    const char *Comment;
    int Length;
    const char *Tags;
    int Intro;
    const char *BPM;
    const char *Language;
};

const TrackDef Tracks[] = {
    {"a", "/m/Alpha.mp3", "Zed", "Alpha", "Red", "1999", "Rock", "100% live", 185500, "Rock\tLive", 12000, "120", "en"},
    {"b", "/m/Beta.mp3", "Yan", "Beta", "Blue", "2001", "Jazz", "100 percent", 186200, "Jazz", 5000, "90", "de"},
    {"c", "/m/Gamma.mp3", "Xu", "Gamma", "Red Sky", "1999", "Pop", "a_b", 184900, "Rock", -1, "120", "en"},
    {"d", "/m/Unknown - Delta.mp3", "", "", "", "", "", "", 60000, "", -1, "", ""},
};

class SearchFrame : public ::testing::TestWithParam<Backend>
{
protected:
    static void SetUpTestSuite() { playouttest::EnsureSettingsModule(); }
    void SetUp() override
    {
        if (IsMySQL() && !Env.Available())
            GTEST_SKIP() << "VC_TEST_MYSQL_SOCKET is not set (scripts/test starts the server)";
        static int serial = 0;
        DBName = QStringLiteral("%1_search_%2_%3").arg(Env.DB).arg(QCoreApplication::applicationPid()).arg(++serial);
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        dbtest::OpenTrackStorage(GetParam(), Dir.path() + QLatin1Char('/'), DBName);
        ASSERT_TRUE(dmSQLite && dmSQLite->PingResult());
        ASSERT_TRUE(dmSQLite->LibraryCreate(QStringLiteral("Main"), Lib));
        Fr = std::make_unique<TSearchFr>(Settings);
        Fr->resize(900, 500);
        Fr->Init(true);
    }
    void TearDown() override
    {
        Fr.reset();
        EXPECT_TRUE(WaitForPanelWorkers(20000));
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
        if (IsMySQL() && Env.Available()) {
            dbtest::RawDb raw(Backend::MySQL, {});
            raw.Exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(DBName));
        }
    }
    bool IsMySQL() const { return GetParam() == Backend::MySQL; }

    void AddTracks()
    {
        for (const TrackDef &t : Tracks) {
            TPlaylistEntry e;
            e.Filename = QString::fromUtf8(t.Path);
            e.Artist = QString::fromUtf8(t.Artist);
            e.Title = QString::fromUtf8(t.Title);
            e.Album = QString::fromUtf8(t.Album);
            e.Year = QString::fromUtf8(t.Year);
            e.Genre = QString::fromUtf8(t.Genre);
            e.Comment = QString::fromUtf8(t.Comment);
            e.Duration = t.Length;
            e.TagsList = QString::fromUtf8(t.Tags);
            e.Intro = t.Intro;
            e.BPM = QString::fromUtf8(t.BPM);
            e.Language = QString::fromUtf8(t.Language);
            Keys[e.Filename] = QString::fromLatin1(t.Key);
            dbtest::AddLibraryTrack(*dmSQLite, Lib, e.Filename, &e, &e);
        }
    }
    // The keys of the rows shown, in list order.
    QStringList Shown() const
    {
        QStringList keys;
        for (int i = 0; i < Fr->Model()->Count(); ++i) {
            const QString fn = Fr->Model()->Row(i).FN;
            keys << (Keys.count(fn) ? Keys.at(fn) : fn);
        }
        return keys;
    }
    void Search(int AField, const QString &AText)
    {
        Fr->ChooseField(AField);
        Fr->SearchBox()->setText(AText);
        Fr->RunSearch();
    }

    dbtest::MySQLEnv Env;
    QTemporaryDir Dir;
    QString DBName;
    int32_t Lib = -1;
    // The frame's own settings, so no case leaves a changed value to the next.
    TPlayerIni Player;
    TSystemIni System;
    vc::TSettingsRefs Settings{nullptr, Player, System};
    std::map<QString, QString> Keys;
    std::unique_ptr<TSearchFr> Fr;
};

struct FieldCase
{
    const char *Name;
    int Field;
    const char *Text;
    std::set<QString> Expected;
    const char *IncludeTags = "";
    const char *ExcludeTags = "";
};

const FieldCase FieldCases[] = {
    {"title", sfTitle, "alp", {"a"}},
    {"artist", sfArtist, "YAN", {"b"}},
    {"artist falls back to the file name", sfArtist, "delta", {"d"}},
    {"title falls back to the file name", sfTitle, "unknown", {"d"}},
    {"artist or title", sfArtistTitle, "gam", {"c"}},
    {"one letter of a title, or of the file name without tags", sfTitle, "T", {"b", "d"}},
    {"two letters of an artist", sfArtist, "zE", {"a"}},
    {"one letter of artist or title", sfArtistTitle, "x", {"c"}},
    {"an accented letter no track has, nor its letter", sfTitle, "ż", {}},
    {"artist, title or file name", sfArtistTitleFilename, "beta.mp3", {"b"}},
    {"album", sfAlbum, "red", {"a", "c"}},
    {"year", sfYear, "1999", {"a", "c"}},
    {"genre", sfGenre, "jazz", {"b"}},
    {"a literal percent", sfComment, "%", {"a"}},
    {"a literal underscore", sfComment, "_", {"c"}},
    {"length in m:ss from that second up to one more", sfDuration, "3:05", {"a"}},
    {"length in seconds", sfDuration, "186", {"b"}},
    {"file name", sfFilename, "gamma", {"c"}},
    {"intro", sfIntro, "0:12", {"a"}},
    {"BPM exactly", sfBPM, "120", {"a", "c"}},
    {"BPM is no substring", sfBPM, "12", {}},
    {"language", sfLanguage, "de", {"b"}},
    {"an empty box searches everything", sfTitle, "", {"a", "b", "c", "d"}},
    {"a tag in", sfTitle, "", {"a", "c"}, "Rock"},
    {"two tags in", sfTitle, "", {"a"}, "Rock\tLive"},
    {"a tag out", sfTitle, "", {"b", "d"}, "", "Rock"},
    {"a tag out and a text", sfAlbum, "blue", {"b"}, "", "Rock"},
};

TEST_P(SearchFrame, EachFieldMatchesItsTracks)
{
    AddTracks();
    Fr->SetLibraryId(Lib);
    for (const FieldCase &c : FieldCases) {
        SCOPED_TRACE(c.Name);
        Fr->TagFilter()->SetTagsString({});
        if (*c.IncludeTags)
            Fr->TagFilter()->SetTagsString(QString::fromUtf8(c.IncludeTags));
        // The chips' exclude mode is the tag dialog's; the query carries what it holds.
        Search(c.Field, QString::fromUtf8(c.Text));
        if (*c.ExcludeTags) {
            TLibraryBuildQueryParams p = Fr->QueryParams();
            p.ExcludeTagsString = QString::fromUtf8(c.ExcludeTags);
            QList<TLibraryTrack> rows;
            int64_t total = 0;
            ASSERT_TRUE(dmSQLite->LibrarySelect(dmSQLite->LibraryBuildQuery(p), rows, p, total));
            std::set<QString> got;
            for (const TLibraryTrack &t : rows)
                got.insert(Keys[t.FN]);
            EXPECT_EQ(got, c.Expected);
            continue;
        }
        const QStringList shown = Shown();
        EXPECT_EQ(std::set<QString>(shown.begin(), shown.end()), c.Expected) << shown.join(u',').toStdString();
        // Only the chosen field carries the text.
        TLibraryBuildQueryParams p = Fr->QueryParams();
        int carried = 0;
        for (int f = 0; f < SearchFieldCount; ++f)
            if (!SearchFieldParam(p, f)->isEmpty())
                ++carried;
        EXPECT_EQ(carried, *c.Text ? 1 : 0);
        EXPECT_EQ(Fr->Status()->text(), QStringLiteral("%1 tracks").arg(c.Expected.size()));
    }
}

TEST_P(SearchFrame, ArtistSortsByTitleAndAHeaderClickTurnsTheOrder)
{
    AddTracks();
    Fr->SetLibraryId(Lib);
    Search(sfArtist, QString());
    EXPECT_EQ(Fr->SortColumn(), 1);
    EXPECT_EQ(Shown(), QStringList({"d", "a", "b", "c"}));
    Fr->SortByColumn(1);
    EXPECT_EQ(Fr->SearchSortDir(), -1);
    EXPECT_EQ(Shown(), QStringList({"c", "b", "a", "d"}));
    Fr->SortByColumn(0);
    EXPECT_EQ(Fr->SearchSortDir(), 1);
    EXPECT_EQ(Shown(), QStringList({"d", "c", "b", "a"}));
    // The prelisten column sorts nothing.
    Fr->SortByColumn(SearchPrelistenColumn);
    EXPECT_FALSE(Fr->SearchQuery().contains(QStringLiteral("ORDER BY")));
}

TEST_P(SearchFrame, TheLimitMarksAFullResultWithAPlus)
{
    ASSERT_TRUE(dmSQLite->Exec(
        [this] {
            for (int i = 0; i < 1000; ++i) {
                const QString fn = QStringLiteral("/bulk/t%1.mp3").arg(i, 4, 10, QLatin1Char('0'));
                const int64_t id = dmSQLite->GetTrackId(fn, true);
                dmSQLite->LibraryAddTrack(Lib, id, fn);
            }
        },
        QStringLiteral("fill")));
    Fr->SetLibraryId(Lib);
    struct
    {
        int Max;
        int Rows;
        const char *Status;
        bool Limit;
    } cases[] = {{1000, 1000, "1000+ tracks", true}, {1001, 1000, "1000 tracks", true}, {999, 999, "999+ tracks", true},
                 {0, 1000, "1000 tracks", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Max);
        Player.SearchMaxResults = c.Max;
        Search(sfFilename, QStringLiteral("bulk"));
        EXPECT_EQ(Fr->TotalTracks(), c.Rows);
        EXPECT_EQ(Fr->Status()->text(), QLatin1String(c.Status));
        EXPECT_EQ(Fr->SearchQuery().contains(QStringLiteral(" LIMIT ")), c.Limit);
    }
}

TEST_P(SearchFrame, SourcesAndTheirCaptions)
{
    AddTracks();
    int32_t other = -1;
    ASSERT_TRUE(dmSQLite->LibraryCreate(QStringLiteral("Other"), other));
    const int64_t id = dmSQLite->GetTrackId(QStringLiteral("/o/Only.mp3"), true);
    ASSERT_TRUE(dmSQLite->LibraryAddTrack(other, id, QStringLiteral("/o/Only.mp3")));
    // No source: nothing is searched.
    Search(sfTitle, QString());
    EXPECT_EQ(Fr->TotalTracks(), 0);
    EXPECT_EQ(Fr->SourceButton()->text(), QStringLiteral(" Select..."));
    // ... and the panel says why, rather than "0 tracks" as if the library were empty.
    EXPECT_EQ(Fr->Status()->text(), QStringLiteral("No library chosen: choose a search source"));
    Fr->SetLibraryId(-2);
    Search(sfTitle, QString());
    EXPECT_EQ(Fr->TotalTracks(), 5);
    EXPECT_EQ(Fr->SourceButton()->text(), QStringLiteral(" (All)"));
    Fr->SetLibraryId(other);
    Search(sfTitle, QString());
    EXPECT_EQ(Shown(), QStringList({"/o/Only.mp3"}));
    EXPECT_EQ(Fr->SourceButton()->text(), QStringLiteral(" Other"));
    // A library that is gone leaves the source unchosen.
    Fr->SetLibraryId(other + 100);
    EXPECT_EQ(Fr->LibraryId(), -1);
    // The source menu lists the libraries by name between "(All)" and "Folder...".
    Fr->BuildSourceMenu();
    QStringList items;
    for (QAction *a : Fr->SourceMenu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(items, QStringList({"(All)", "-", "Main", "Other", "-", "Folder..."}));
    // A screen reader hears what the buttons are for.
    System.ScreenReaderMode = true;
    Fr->SetLibraryId(Lib);
    Fr->ChooseField(sfAlbum);
    System.ScreenReaderMode = false;
    EXPECT_EQ(Fr->SourceButton()->text(), QStringLiteral("Search source Main"));
    EXPECT_EQ(Fr->FieldButton()->text(), QStringLiteral("Search in Album"));
}

// Two tagged files and a file of another kind, made with ffmpeg.
QStringList MakeFolder(const QString &ADir, const QStringList &ATitles)
{
    QStringList made;
    for (const QString &t : ATitles) {
        const QString f = ADir + QLatin1Char('/') + t + QStringLiteral(".mp3");
        EXPECT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                     {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                                      "-metadata", "title=" + t, "-metadata", "artist=Folder Band", f}),
                  0);
        made << f;
    }
    vctest::writeFile(ADir + QStringLiteral("/notes.txt"), "not audio");
    return made;
}

TEST_P(SearchFrame, AFolderIsSearchedAfterItsReadAndAgainAfterAReconnectOrAChange)
{
    QTemporaryDir music;
    ASSERT_TRUE(QDir().mkpath(music.filePath(QStringLiteral("sub"))));
    QStringList files = MakeFolder(music.path(), {QStringLiteral("Folder One")});
    files += MakeFolder(music.filePath(QStringLiteral("sub")), {QStringLiteral("Folder Two")});
    Fr->SetFolder(music.path());
    int searches = 0;
    Fr->OnSearched.connect([&searches] { ++searches; });
    Fr->ChooseField(sfTitle);
    Fr->SearchBox()->setText(QStringLiteral("folder"));
    // Searched while the walk runs: no rows yet, the progress in the status line.
    Fr->RunSearch();
    EXPECT_EQ(Fr->TotalTracks(), 0);
    EXPECT_TRUE(Fr->FolderReading());
    EXPECT_TRUE(Fr->Status()->text().startsWith(QStringLiteral("Reading folder... "))) << Fr->Status()->text().toStdString();
    EXPECT_TRUE(Fr->Status()->text().endsWith(QStringLiteral(" tracks")));
    // The hand-over fills the temporary table and searches again.
    ASSERT_TRUE(vctest::waitUntil([&] { return Fr->FolderRead() && searches >= 2; }, 30000));
    EXPECT_FALSE(Fr->FolderReading());
    QStringList shown = Shown();
    shown.sort();
    EXPECT_EQ(shown, files);
    EXPECT_EQ(Fr->Status()->text(), QStringLiteral("2 tracks"));
    EXPECT_EQ(Fr->TempConnectId(), dmSQLite->ConnectId());
    // Every file read has its track row.
    for (const QString &f : files)
        EXPECT_GT(dmSQLite->GetTrackId(f, false), 0);

    // A reconnect drops the temporary table; the next search fills it again.
    const int32_t before = dmSQLite->ConnectId();
    dmSQLite->ConnectDatabase();
    ASSERT_NE(dmSQLite->ConnectId(), before);
    Fr->RunSearch();
    shown = Shown();
    shown.sort();
    EXPECT_EQ(shown, files);
    EXPECT_EQ(Fr->TempConnectId(), dmSQLite->ConnectId());

    // A new file in the folder makes the read stale: the next search reads it again.
    files += MakeFolder(music.path(), {QStringLiteral("Folder Three")});
    ASSERT_TRUE(vctest::waitUntil([&] { return !Fr->FolderRead(); }, 10000));
    // The watcher may report the new file more than once, the last time after the new read
    // began: a user searching again then gets the read that follows.
    ASSERT_TRUE(vctest::waitUntil([&] {
        if (!Fr->FolderRead() && !Fr->FolderReading())
            Fr->RunSearch();
        return Fr->FolderRead() && Fr->TotalTracks() == 3;
    }, 30000));
    shown = Shown();
    shown.sort();
    files.sort();
    EXPECT_EQ(shown, files);
}

TEST_P(SearchFrame, RowsReadTheirInformationWhenShown)
{
    QTemporaryDir music;
    const QString tagged = music.filePath(QStringLiteral("a.mp3"));
    ASSERT_EQ(vctest::runProgram(QStringLiteral("ffmpeg"),
                                 {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
                                  "-metadata", "title=Song", "-metadata", "artist=Zed", tagged}),
              0);
    const QString untagged = music.filePath(QStringLiteral("Unknown - Delta.wav"));
    ASSERT_EQ(vctest::runProgram(QStringLiteral("sox"), {"-n", "-r", "44100", "-c", "1", untagged, "synth", "1", "sine", "440"}), 0);
    for (const QString &f : {tagged, untagged}) {
        const int64_t id = dmSQLite->GetTrackId(f, true);
        ASSERT_TRUE(dmSQLite->LibraryAddTrack(Lib, id, f));
    }
    TPlaylistEntry params;
    GetTrackInfo(tagged, params, rfAddInfo, nullptr);
    params.Intro = 12000;
    SaveTrackInfo(tagged, params, sfInfoOnly); // answers only whether tags were written
    Fr->SetLibraryId(Lib);
    Search(sfFilename, music.path());
    const QStringList shown = Shown();
    ASSERT_EQ(shown.size(), 2);
    const int t = shown.indexOf(tagged), u = shown.indexOf(untagged);
    ASSERT_TRUE(t >= 0 && u >= 0);
    // Not read until asked for; then read on the worker.
    EXPECT_TRUE(Fr->Model()->CellText(t, 0).isEmpty());
    EXPECT_EQ(Fr->Model()->CellText(u, 3), untagged);
    ASSERT_TRUE(vctest::waitUntil([&] { return Fr->Model()->AllRequestedRead(); }, 20000));
    EXPECT_EQ(Fr->Model()->CellText(t, 0), QStringLiteral("Zed"));
    EXPECT_EQ(Fr->Model()->CellText(t, 1), QStringLiteral("Song"));
    EXPECT_EQ(Fr->Model()->CellText(t, 10), QStringLiteral("00:12"));
    EXPECT_EQ(Fr->Model()->CellText(u, 10), QString());
    // Without artist and title both come from the file name.
    EXPECT_EQ(Fr->Model()->CellText(u, 0), QStringLiteral("Unknown"));
    EXPECT_EQ(Fr->Model()->CellText(u, 1), QStringLiteral("Delta"));
    // A new search drops what the old rows were still to read.
    Search(sfFilename, QStringLiteral("nothing here"));
    EXPECT_EQ(Fr->TotalTracks(), 0);
}

TEST_P(SearchFrame, TypingSearchesOnceAfterThePauseAndEscapeClears)
{
    AddTracks();
    Fr->SetLibraryId(Lib);
    Fr->ChooseField(sfTitle);
    Fr->FlushSearchTimer();
    Player.SearchDelay = 50;
    int searches = 0;
    Fr->OnSearched.connect([&searches] { ++searches; });
    Fr->show();
    QTest::keyClicks(Fr->SearchBox(), QStringLiteral("alp"));
    // Nothing is searched while the keys come.
    EXPECT_EQ(searches, 0);
    ASSERT_TRUE(vctest::waitUntil([&] { return searches >= 1; }));
    QApplication::processEvents();
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(Shown(), QStringList({"a"}));
    // Escape empties the box and searches everything again.
    QTest::keyClick(Fr->SearchBox(), Qt::Key_Escape);
    EXPECT_TRUE(Fr->SearchBox()->text().isEmpty());
    ASSERT_TRUE(vctest::waitUntil([&] { return searches >= 2; }));
    EXPECT_EQ(Fr->TotalTracks(), 4);
}

// The leftmost column holding a pixel clearly darker than the widget's own background.
int FirstInkColumn(QWidget *AWidget)
{
    const QImage img = AWidget->grab().toImage();
    const int bg = qGray(img.pixel(img.width() / 2, 1));
    for (int x = 2; x < img.width() - 2; ++x)
        for (int y = 2; y < img.height() - 2; ++y)
            if (qGray(img.pixel(x, y)) < bg - 80)
                return x;
    return -1;
}

TEST_P(SearchFrame, HintsOnlyForCutTextsCaptionsFromTheLeftAndTheFrameColour)
{
    AddTracks();
    Fr->SetLibraryId(Lib);
    Search(sfTitle, "alp");
    ASSERT_EQ(Shown(), QStringList{"a"});
    Fr->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Fr.get()));
    QTreeView *lv = Fr->List();
    // Without tags the file name's words show in the first column.
    const QModelIndex title = Fr->Model()->index(0, 0);
    // The row's information is read when it is first shown.
    ASSERT_TRUE(vctest::waitUntil([&] {
        lv->viewport()->repaint();
        QApplication::processEvents();
        return title.data().toString() == QStringLiteral("Alpha");
    }, 20000));
    auto hintAt = [&](int AWidth) {
        lv->setColumnWidth(0, AWidth);
        QApplication::processEvents();
        const QRect r = lv->visualRect(title);
        QHelpEvent e(QEvent::ToolTip, r.center(), lv->viewport()->mapToGlobal(r.center()));
        QApplication::sendEvent(lv->viewport(), &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(hintAt(400), QString()) << "a title that fits has no hint";
    // On a slow run the hint may not be up at the first ask: ask until it shows.
    EXPECT_TRUE(vctest::waitUntil([&] { return hintAt(20) == QStringLiteral("Alpha"); }, 20000))
        << "a cut title has its whole text as its hint";

    // Short captions on wide buttons start at the left edge.
    Fr->FieldButton()->setFixedWidth(300);
    QApplication::processEvents();
    const int ink = FirstInkColumn(Fr->FieldButton());
    EXPECT_GE(ink, 0);
    EXPECT_LT(ink, 40);

    // The list's border takes the profile's frame colour.
    TProfileStd prof;
    prof.FrameColor = 0x0000FF; // red in TColor's BGR order
    Settings.SetProfile(&prof);
    Fr->UpdateColors();
    Settings.SetProfile(nullptr);
    const QImage list = lv->grab().toImage();
    EXPECT_EQ(QColor(list.pixel(0, list.height() / 2)), QColor(Qt::red));
}

TEST(SearchTexts, TimesAndRecord)
{
    EXPECT_EQ(SearchTimeText(0), QStringLiteral("\u2013\u2013:\u2013\u2013"));
    EXPECT_EQ(SearchTimeText(-5), QStringLiteral("\u2013\u2013:\u2013\u2013"));
    EXPECT_EQ(SearchTimeText(185999), QStringLiteral("03:05"));
    EXPECT_EQ(SearchTimeText(3600000 + 61000), QStringLiteral("1:01:01"));
    EXPECT_EQ(SearchOrderByClause(1, true, true), QStringLiteral("ORDER BY title  COLLATE NOCASEACC DESC"));
    EXPECT_EQ(SearchOrderByClause(3, false, false), QStringLiteral("ORDER BY `T`.`fn` ASC"));
    EXPECT_EQ(SearchOrderByClause(12, false, false), QString());
    EXPECT_EQ(SearchOrderByClause(-1, false, false), QString());
}

TEST_P(SearchFrame, TheTrackEditorStepsOverSpecialEntries)
{
    for (const char *fn : {"/m/Alpha.mp3", "/m/Beta.mp3", "http://stream.example/live", "pause #5"}) {
        const int64_t id = dmSQLite->GetTrackId(QString::fromLatin1(fn), true);
        ASSERT_TRUE(dmSQLite->LibraryAddTrack(Lib, id, QString::fromLatin1(fn)));
    }
    Fr->SetLibraryId(Lib);
    Search(sfFilename, QString());
    Fr->SortByColumn(3); // the file name, descending
    ASSERT_EQ(Shown(), QStringList({"pause #5", "http://stream.example/live", "/m/Beta.mp3", "/m/Alpha.mp3"}));

    struct TGot
    {
        QList<QByteArray> Records;
        QList<ULONG_PTR> Kinds;
        QList<HWND> Senders;
        int None = 0;
    } got;
    const HWND requester = AllocateHWnd([&got](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_COPYDATA) {
            const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(intptr_t(lp));
            got.Records << QByteArray(static_cast<const char *>(cds->lpData), int(cds->cbData));
            got.Kinds << cds->dwData;
            got.Senders << HWND(wp);
            return 1;
        }
        if (m == vc::kTrackFileNone) {
            ++got.None;
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    });
    ASSERT_NE(requester, 0u);
    auto ask = [&](int ADir) { SendMessage(Fr->Handle(), vc::kTrackFileRequest, WPARAM(int64_t(ADir)), LPARAM(requester)); };
    auto selected = [&] {
        const QModelIndexList rows = Fr->List()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    };

    // Nothing selected: "none".
    ask(1);
    ASSERT_TRUE(vctest::waitUntil([&] { return got.None == 1; }));
    EXPECT_TRUE(got.Records.isEmpty());
    // From the pause entry the next plain file is past the stream.
    int32_t first = 0;
    QString fn;
    ASSERT_TRUE(Fr->PrelistenGetNextTrack(first, false, fn));
    EXPECT_EQ(fn, QStringLiteral("pause #5"));
    ask(1);
    ASSERT_EQ(got.Records.size(), 1);
    EXPECT_EQ(got.Kinds.first(), 1u);
    EXPECT_EQ(got.Senders.first(), Fr->Handle());
    EXPECT_EQ(got.Records.first(), *vc::EncodeTrackFile(QStringLiteral("/m/Beta.mp3")));
    EXPECT_EQ(selected(), 2);
    ask(1);
    ASSERT_EQ(got.Records.size(), 2);
    EXPECT_EQ(got.Records.last(), *vc::EncodeTrackFile(QStringLiteral("/m/Alpha.mp3")));
    EXPECT_EQ(selected(), 3);
    // Past the last row, and back over the special entries to the first: "none".
    ask(1);
    ASSERT_TRUE(vctest::waitUntil([&] { return got.None == 2; }));
    int32_t beta = 2;
    Fr->PrelistenGetNextTrack(beta, false, fn);
    ask(-1);
    ASSERT_TRUE(vctest::waitUntil([&] { return got.None == 3; }));
    EXPECT_EQ(got.Records.size(), 2);
    EXPECT_EQ(selected(), 2);
    // Any other direction sends the selected row itself.
    ask(0);
    ASSERT_EQ(got.Records.size(), 3);
    EXPECT_EQ(got.Records.last(), *vc::EncodeTrackFile(QStringLiteral("/m/Beta.mp3")));
    DeallocateHWnd(requester);

    // The pre-listen window's steps past the end give nothing and keep the selection.
    int32_t past = 4;
    EXPECT_FALSE(Fr->PrelistenGetNextTrack(past, false, fn));
    EXPECT_TRUE(fn.isEmpty());
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(Fr->PrelistenGetInitialIndex(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, SearchFrame, ::testing::Values(Backend::SQLite, Backend::MySQL),
                         dbtest::BackendName);

} // namespace
