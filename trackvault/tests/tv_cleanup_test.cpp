// The clean-up dialog over the real track database (SQLite file and the test MariaDB):
// missing files in two libraries, a folder on an unmounted path, the user's No, no
// database, and the tag job against the master tags list.
#include "trackvault/tests/tv_window_fixture.h"

#include "trackvault/frm_cleanup.h"

#include <QDeadlineTimer>
#include <QPushButton>
#include <QThread>

namespace {

using dbtest::Backend;
using namespace vc::tv;

class Cleanup : public tvtest::LibraryWindow
{
protected:
    // Opens a fresh connection on every call, by database name on MySQL and by file path on
    // SQLite. The checks therefore read the tables directly and not through the dialog or
    // dmSQLite.
    std::unique_ptr<dbtest::RawDb> Raw()
    {
        return std::make_unique<dbtest::RawDb>(GetParam(), IsMySQL() ? DBName : Dir.filePath("tracks.db"));
    }
    QString File(const QString &AName)
    {
        const QString fn = Media.filePath(AName);
        QDir().mkpath(QFileInfo(fn).path());
        EXPECT_TRUE(vctest::writeFile(fn, "x"));
        return fn;
    }
    // Runs the dialog's job to its result box (or the question, answered by Answers).
    void Run(TCleanupFrm &AForm)
    {
        AForm.show();
        // The count is taken before the click so that a box left from an earlier step cannot end
        // the wait. A box captioned "Cleanup" is the question, so the wait goes on to the box
        // after it. A failed ASSERT here returns from Run alone; the caller carries on.
        const size_t before = Boxes.size();
        AForm.btStartClick();
        ASSERT_TRUE(vctest::waitUntil(
            [&] { return !AForm.Running() && Boxes.size() > before && Boxes.back().Caption != "Cleanup"; }, 60000))
            << (Boxes.empty() ? std::string("no box") : Boxes.back().Text.toStdString());
    }
    static TPlaylistEntry Tags(const QString &AArtist, const QString &ATitle)
    {
        TPlaylistEntry t;
        t.Reset();
        t.Artist = AArtist;
        t.Title = ATitle;
        return t;
    }
    int Rows(const QString &ATable, int64_t AId)
    {
        // SQL cannot bind a table name as a value, so it is put into the text. That lets one
        // helper serve tracks2, taginfo and the tables named after a library's number.
        return Raw()->Scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE track_id = %2").arg(ATable).arg(AId)).toInt();
    }
};

TEST_P(Cleanup, MissingFilesGoFromEveryLibraryAfterTheQuestion)
{
    const int32_t a = NewLib("A"), b = NewLib("B");
    const QString kept = File("music/kept.mp3");
    const QString gone1 = File("music/gone1.mp3");
    const QString gone2 = File("other/gone2.mp3");
    File("other/cover.jpg"); // the folder stays reachable
    ASSERT_TRUE(QDir().mkpath(Media.filePath("mnt"))); // a mount point with nothing mounted
    // Never created, so it is as absent as the two removed files. What sets it apart is its
    // folder, which is empty, while other/ still holds cover.jpg.
    const QString unmounted = Media.filePath("mnt/far.mp3");
    const int64_t idKept = Add(a, kept, Tags("K", "Kept"));
    const int64_t id1 = Add(a, gone1, Tags("G", "One"));
    const int64_t id2 = Add(b, gone2, Tags("G", "Two"));
    ASSERT_TRUE(dmSQLite->LibraryAddTrack(b, id1, gone1)); // in both libraries
    const int64_t idFar = Add(b, unmounted, Tags("F", "Far"));
    ASSERT_TRUE(QFile::remove(gone1));
    ASSERT_TRUE(QFile::remove(gone2));

    // No: the count and the unreachable folder are shown, nothing is removed.
    {
        TCleanupFrm f(a, TCleanupType::ctNonExistent);
        Answers = {IDNO};
        Boxes.clear();
        f.show();
        f.btStartClick();
        ASSERT_TRUE(vctest::waitUntil([&] { return !Boxes.empty() && !f.Running(); }, 60000));
        ASSERT_EQ(Boxes.size(), 1u);
        // gone1 is in both libraries but counts once, gone2 counts although it is only in b and
        // the dialog was opened for a, and far.mp3 is left out: 1 + 1 = 2.
        EXPECT_TRUE(Boxes[0].Text.startsWith("2 entries for files that no longer exist were found.")) << Boxes[0].Text.toStdString();
        EXPECT_TRUE(Boxes[0].Text.contains(Media.filePath("mnt"))) << Boxes[0].Text.toStdString();
        EXPECT_EQ(Boxes[0].Flags, MB_YESNO | MB_ICONQUESTION);
        EXPECT_TRUE(f.btStart->isEnabled());
        for (int64_t id : {id1, id2})
            EXPECT_EQ(Rows("tracks2", id), 1);
    }

    // Yes: gone from the tracks, the tag cache and both libraries; the rest stays.
    TCleanupFrm f(a, TCleanupType::ctNonExistent);
    Answers = {IDYES};
    Boxes.clear();
    Run(f);
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[1].Text, "Complete. 2 records removed.");
    EXPECT_EQ(Boxes[1].Caption, "Done");
    // id2 was never added to a, so its check there holds from the start; its check against b is
    // the one that needs the removal.
    for (int64_t id : {id1, id2}) {
        EXPECT_EQ(Rows("tracks2", id), 0);
        EXPECT_EQ(Rows("taginfo", id), 0);
        EXPECT_EQ(Rows(QStringLiteral("library_%1").arg(a), id), 0);
        EXPECT_EQ(Rows(QStringLiteral("library_%1").arg(b), id), 0);
    }
    EXPECT_EQ(Rows("tracks2", idKept), 1);
    EXPECT_EQ(Rows(QStringLiteral("library_%1").arg(a), idKept), 1);
    EXPECT_EQ(Rows("tracks2", idFar), 1); // its folder could not be reached
    EXPECT_EQ(Rows(QStringLiteral("library_%1").arg(b), idFar), 1);
}

TEST_P(Cleanup, TagsNoLongerListedAreDropped)
{
    const int32_t lib = NewLib("Tags");
    auto tagged = [&](const QString &AName, const QString &ATags) {
        TPlaylistEntry p = Tags("A", AName);
        p.TagsList = ATags;
        return Add(lib, File(AName + ".mp3"), p);
    };
    const int64_t mixed = tagged("mixed", "rock\tGone\tPop\tALSO GONE");
    const int64_t listed = tagged("listed", "Pop\tRock");
    const int64_t none = tagged("none", "");
    const QString master = GetTagsListFileName();
    // The guard holds its own copy of the path and removes the list even when an ASSERT returns
    // early, so a later test does not find it.
    const auto removeMaster = qScopeGuard([master] { QFile::remove(master); });
    auto tagsOf = [&](int64_t AId) {
        return Raw()->Scalar(QStringLiteral("SELECT tagslist FROM tracks2 WHERE track_id = %1").arg(AId)).toString();
    };

    // No master list: refused before anything is read, every tag stays.
    QFile::remove(master);
    {
        TCleanupFrm f(lib, TCleanupType::ctTags);
        f.show();
        Boxes.clear();
        f.btStartClick();
        // No wait comes before this check, so the refusal has to happen within the click itself.
        EXPECT_FALSE(f.Running());
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_TRUE(Boxes[0].Text.startsWith("The tags list \"" + master + "\" cannot be read")) << Boxes[0].Text.toStdString();
        EXPECT_EQ(tagsOf(mixed), "rock\tGone\tPop\tALSO GONE");
    }

    // The section names are the tags. Against Rock and Pop, the four tags of "mixed" lose the
    // second and the fourth, and "rock" keeps the track's own spelling.
    ASSERT_TRUE(vctest::writeFile(master, "[Rock]\r\nColor=255\r\n[Pop]\r\nColor=65280\r\n"));
    TCleanupFrm f(lib, TCleanupType::ctTags);
    Boxes.clear();
    Run(f);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Complete.");
    // Kept whatever their case, in their order.
    EXPECT_EQ(tagsOf(mixed), "rock\tPop");
    EXPECT_EQ(tagsOf(listed), "Pop\tRock");
    EXPECT_EQ(tagsOf(none), "");
}

// A tag job that holds in its first track until it is told to stop.
class HeldTagsThread : public TCleanupTagsThread
{
public:
    using TCleanupTagsThread::TCleanupTagsThread;
    // The worker calls the override below and touches Calls, so it must end while this class is
    // still whole. In the base destructor Calls is already gone and virtual calls no longer reach
    // this class.
    ~HeldTagsThread() override { TerminateAndWait(); }
    std::atomic<int> Calls{0};

protected:
    void CleanupTrackTags(int64_t ATrackId, const QString &AFileName) override
    {
        ++Calls;
        TCleanupTagsThread::CleanupTrackTags(ATrackId, AFileName);
        // The limit keeps a stop that never arrives from hanging the run: after 60 seconds the
        // call returns and the job can move on.
        const QDeadlineTimer limit(60000);
        while (!Terminated() && !limit.hasExpired())
            QThread::msleep(2);
    }
};

TEST_P(Cleanup, TheTagJobStopsBetweenTracks)
{
    const int32_t lib = NewLib("Long");
    for (int i = 0; i < 3; ++i) {
        TPlaylistEntry p = Tags("A", QString::number(i));
        p.TagsList = QStringLiteral("Gone");
        Add(lib, File(QStringLiteral("t%1.mp3").arg(i)), p);
    }
    HeldTagsThread t({QStringLiteral("Rock")});
    // Set before Start, because the worker may need the library as soon as it runs.
    t.FLibraryId = lib;
    t.Start();
    ASSERT_TRUE(vctest::waitUntil([&] { return t.Calls.load() == 1; }, 60000));
    t.Terminate();
    t.WaitFor();
    // Terminate ends the hold in the first of three tracks. A job that did not look at the flag
    // between tracks would bring the count to 3.
    EXPECT_EQ(t.Calls.load(), 1);
    EXPECT_LT(t.GetProgress(), 100.0f);
}

TEST_P(Cleanup, WithoutADatabaseSaysSoAtOnce)
{
    DoneAdditionalInfoStorage();
    TCleanupFrm f(-1, TCleanupType::ctNonExistent);
    f.show();
    Boxes.clear();
    f.btStartClick();
    EXPECT_FALSE(f.Running());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "The track database is not connected; nothing can be cleaned up.");
    EXPECT_TRUE(f.btStart->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Db, Cleanup, ::testing::Values(Backend::SQLite, Backend::MySQL), dbtest::BackendName);

} // namespace
