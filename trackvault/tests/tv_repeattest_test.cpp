// The repeat-protection test over folders of silent FLAC files made by ffmpeg (tiny however
// long they play), with their tags read as the program reads them: the rules, the report,
// the error limit, the warning of one selection only, and the window.
#include "trackvault/tests/tv_window_fixture.h"

#include "playback/trackselector.h"
#include "trackvault/frm_repeatprotection.h"
#include "trackvault/vc_trackselectortest.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

namespace {

using dbtest::Backend;
using namespace vc::tv;

class RepeatTest : public tvtest::LibraryWindow
{
protected:
    // A silent track of ASeconds; an empty artist leaves the file untagged.
    void Make(const QString &AName, int ASeconds, const QString &AArtist = {})
    {
        const QString fn = Media.filePath(AName);
        QDir().mkpath(QFileInfo(fn).path());
        QStringList args{"-v", "error", "-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", QString::number(ASeconds)};
        if (!AArtist.isEmpty())
            args << "-metadata" << ("artist=" + AArtist) << "-metadata" << ("title=" + QFileInfo(AName).baseName());
        args << "-c:a" << "flac" << fn;
        ASSERT_EQ(vctest::runProgram("ffmpeg", args), 0) << AName.toStdString();
    }
    QString Folder() const { return Media.path(); }
    static int Count(const QStringList &ALines, const QString &AStart)
    {
        return int(std::count_if(ALines.begin(), ALines.end(), [&](const QString &L) { return L.startsWith(AStart); }));
    }
    static QString Line(const QStringList &ALines, const QString &AStart)
    {
        for (const QString &l : ALines)
            if (l.startsWith(AStart))
                return l.mid(AStart.size());
        return QStringLiteral("(none)");
    }
};

TEST_P(RepeatTest, FolderListedSortedByName)
{
    Make("b.flac", 1, "B");
    Make("A.flac", 1, "A");
    Make("sub/c.flac", 2);
    ASSERT_TRUE(vctest::writeFile(Media.filePath("notes.txt"), "x"));
    QStringList files;
    CollectMediaFiles(Folder(), true, files);
    EXPECT_EQ(files, QStringList({Media.filePath("A.flac"), Media.filePath("b.flac"), Media.filePath("sub/c.flac")}));
    files.clear();
    CollectMediaFiles(Folder(), false, files);
    EXPECT_EQ(files.size(), 2);
}

TEST_P(RepeatTest, ThreeArtistsNeverWithinTheHour)
{
    // 25 minutes each; the artist's name differs in case and accents between its tracks, and
    // one artist comes from the file name alone.
    Make("x1.flac", 1500, QString::fromUtf8("Björk"));
    Make("x2.flac", 1500, "BJORK");
    Make("y1.flac", 1500, "Yello");
    Make("y2.flac", 1500, "yello ");
    Make("Zeta Sound - One.flac", 1500);
    Make("Zeta Sound - Two.flac", 1500);
    TRepeatTest t;
    t.ArtistSeparation = 60;
    t.Run(Folder(), 300);
    const QStringList &r = t.Results();
    EXPECT_EQ(Count(r, "WARNING!"), 0) << r.join('\n').toStdString();
    EXPECT_EQ(Line(r, "Tracks total: "), "6");
    EXPECT_EQ(Line(r, "Tracks selected: "), "300");
    EXPECT_EQ(Line(r, "Average playcount: "), "50");
    ASSERT_EQ(t.Played().size(), 300u);
    // Walked oldest to newest: every play of an artist starts more than an hour after its
    // last one.
    QHash<QString, double> last;
    auto key = [](const TPlaylistEntry &T) {
        QString a = T.Artist.trimmed().toLower();
        return a == QString::fromUtf8("björk") ? QStringLiteral("bjork") : a;
    };
    for (auto it = t.Played().rbegin(); it != t.Played().rend(); ++it) {
        const QString a = key((*it)->T);
        ASSERT_FALSE(a.isEmpty()) << (*it)->T.Filename.toStdString() << " " << (*it)->T.Title.toStdString();
        if (last.contains(a)) {
            EXPECT_GT(((*it)->TS - last[a]) * 1440.0, 60.0) << a.toStdString();
        }
        last[a] = (*it)->TS;
    }
    EXPECT_EQ(last.size(), 3);
    EXPECT_TRUE(last.contains("zeta sound"));
}

TEST_P(RepeatTest, EdgeCasesOfTheReport)
{
    Make("full/a.flac", 10, "One");
    Make("full/b.flac", 10, "One");
    Make("full/c.flac", 10, "Two");
    Make("full/d.flac", 10, "Three");
    Make("same/x.flac", 600, "X");
    Make("same/X.flac", 600, "Y");
    ASSERT_TRUE(QDir().mkpath(Media.filePath("empty")));
    const QString warning = QStringLiteral("WARNING! Unable to find suitable track; selecting a random track");

    struct Case
    {
        const char *Name;
        QString Folder;
        int Artist, Track, Count;
        QStringList Want; // the lines after "Processing...", playcount values left out
        int Warnings;
    };
    const Case cases[] = {
        {"no rules: the weighting alone", "full", 0, 0, 400,
         {"Tracks total: 4", "Tracks selected: 400", "Average playcount: 100", "Min playcount: ", "Max playcount: ", "Done."},
         0},
        // Three artists: the fourth and fifth selections find every one inside the ten hours.
        {"an artist separation the folder cannot fill", "full", 600, 0, 5,
         {warning, warning, "Tracks total: 4", "Tracks selected: 5", "Average playcount: 1", "Min playcount: ",
          "Max playcount: ", "Done."},
         2},
        // Two files whose names differ in case only are two tracks: neither refuses the other.
        {"names compared exactly", "same", 0, 15, 50,
         {"Tracks total: 2", "Tracks selected: 50", "Average playcount: 25", "Min playcount: 25", "Max playcount: 25",
          "Done."},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TRepeatTest t;
        t.ArtistSeparation = c.Artist;
        t.TrackSeparation = c.Track;
        t.Run(Media.filePath(c.Folder), c.Count);
        QStringList r = t.Results();
        ASSERT_GE(r.size(), 2);
        EXPECT_EQ(r.mid(0, 2), QStringList({"Reading folder. Please wait...", "Processing..."}));
        r = r.mid(2);
        ASSERT_EQ(r.size(), c.Want.size()) << r.join('\n').toStdString();
        for (int i = 0; i < r.size(); ++i)
            EXPECT_TRUE(r[i].startsWith(c.Want[i])) << r[i].toStdString();
        EXPECT_EQ(Count(r, "WARNING!"), c.Warnings);
        int sum = 0;
        for (const TPlaylistEntry &e : t.Tracks())
            sum += e.PlayCount;
        EXPECT_EQ(sum, c.Count);
    }

    // An empty folder: eleven errors, then the run gives up; no playcount lines.
    TRepeatTest t;
    t.Run(Media.filePath("empty"), 1000);
    QStringList want{"Reading folder. Please wait...", "Processing..."};
    for (int i = 0; i < 11; ++i)
        want << "ERROR! No track selected!";
    want << " > Too many errors; aborting." << "Tracks total: 0" << "Tracks selected: 0";
    EXPECT_EQ(t.Results(), want);
}

TEST_P(RepeatTest, AWarningCountsForItsOwnSelectionOnly)
{
    // One artist: after the short track everything is refused (a warning); after the long one
    // the half-hour has passed and nothing is.
    Make("long.flac", 3600, "Solo");
    Make("short.flac", 60, "Solo");
    bool sawRecovery = false;
    for (uint32_t seed = 1; seed <= 20 && !sawRecovery; ++seed) {
        vc::RandomSeed(seed);
        TRepeatTest t;
        t.ArtistSeparation = 30;
        t.Run(Folder(), 30);
        // Oldest first: selection j warns exactly when play j-1 was the short track.
        std::vector<const TPlayedTrack *> plays;
        for (auto it = t.Played().rbegin(); it != t.Played().rend(); ++it)
            plays.push_back(it->get());
        int expected = 0;
        for (size_t j = 1; j < plays.size(); ++j) {
            const bool warned = plays[j - 1]->T.Filename.endsWith("short.flac");
            expected += warned ? 1 : 0;
            if (j + 1 < plays.size() && warned && !plays[j]->T.Filename.endsWith("short.flac"))
                sawRecovery = true; // a warned selection followed by one that may not warn
        }
        const int warnings = Count(t.Results(), "WARNING!");
        EXPECT_EQ(warnings, expected) << "seed " << seed;
        if (warnings <= 10) {
            EXPECT_EQ(Line(t.Results(), "Tracks selected: "), "30") << "seed " << seed;
        }
    }
    EXPECT_TRUE(sawRecovery);
}

TEST_P(RepeatTest, TheWindow)
{
    Make("a.flac", 10, "One");
    Make("b.flac", 10, "Two");
    TBaseIni ini;
    ini.LastRptTestFolder = QStringLiteral("/nowhere");
    TRepeatTest test;
    TRepeatTestFrm f(&ini, test);
    f.show();
    EXPECT_EQ(f.edFolder->text(), "/nowhere");

    // The interval menu sets the counter beside the button pressed.
    QTimer::singleShot(0, [&f] {
        for (QAction *a : f.pmInterval->actions())
            if (a->text() == "36 hours")
                a->trigger();
        f.pmInterval->close();
    });
    f.Edit4->click();
    EXPECT_EQ(f.uNoRptTrack->value(), 2160);
    EXPECT_EQ(f.uNoRptArt->value(), 0);
    EXPECT_TRUE(f.Label7->isVisibleTo(&f));

    f.edFolder->clear();
    f.btTestClick();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Folder is empty");

    // During a run the window refuses to close; Stop ends it after the current selection.
    f.edFolder->setText(Folder());
    f.nbTrackCnt->setValue(100000);
    bool refused = false;
    QTimer::singleShot(0, [&] {
        f.close();
        refused = f.isVisible() && !f.btClose->isEnabled();
        f.btStop->click();
    });
    f.btTestClick();
    EXPECT_TRUE(refused);
    const QStringList lines = f.mResults->toPlainText().split('\n');
    const QString selected = Line(lines, "Tracks selected: ");
    EXPECT_LT(selected.toInt(), 100000) << selected.toStdString();
    EXPECT_GT(selected.toInt(), 0);
    EXPECT_EQ(lines.last(), "Done.");
    EXPECT_TRUE(f.btClose->isEnabled());
    EXPECT_TRUE(f.lbProgress->text().isEmpty());
    f.reject();
    EXPECT_EQ(ini.LastRptTestFolder, Folder());
}

INSTANTIATE_TEST_SUITE_P(Db, RepeatTest, ::testing::Values(Backend::SQLite), dbtest::BackendName);

} // namespace
