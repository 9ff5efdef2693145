// The conversion of additional information between storage kinds on MP3 files made by
// ffmpeg, with the program's storage opened from the system settings as the program opens
// it: SQLite to side files to APE tags (read by mutagen) and back, failures counted, Stop,
// a failing worker, and the MySQL password kept out of every message and log.
#include "core/datafolder.h"
#include "core/settingsstartup.h"
#include "core/sysutils.h"
#include "core/systemini.h"
#include "data/db_sqlite.h"
#include "data/tags_init.h"
#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "testsupport/testutil.h"
#include "trackvault/frm_convertinfo.h"
#include "trackvault/tests/tv_testutil.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <deque>

namespace {

// One message box as the test presenter received it. The tests compare the text, the caption and
// the flags, so the three are kept exactly as they came.
struct Box
{
    QString Text, Caption;
    int Flags;
};

// Each test starts with SQLite as the configured storage, a new track database and a temporary
// media folder. Message boxes are answered by a presenter and collected in Boxes. Forms are locals
// of the tests, so they are gone before TearDown takes the storage down.
class ConvertInfo : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tvtest::EnsurePrivateSettings(); }
    void SetUp() override
    {
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        TSystemIni *sys = SystemIni();
        // The braces fill OldSys by position, so this order must match the order of its members.
        OldSys = {sys->AdditionalInfoStorage, sys->SQLitePathDedicated, sys->MySqlHost, sys->MySqlUser,
                  sys->MySqlPass, sys->MySqlDatabase};
        // Set before the database is opened, because the parameters are built from these settings
        // at that moment.
        sys->AdditionalInfoStorage = TAddInfoStorageType::aiSQLite;
        sys->SQLitePathDedicated = true;
        // Removed before opening, so that no rows of an earlier test are found.
        QFile::remove(GetTracksDBFileName(false));
        OpenTrackDatabaseFromSettings(vc::TrackDatabaseParams(*sys));
        ASSERT_TRUE(dmSQLite && dmSQLite->PingResult());
        // The low four bits of the flags hold the button set. With the usual Win32 values, a
        // yes/no question with an icon, 0x24, gives 4 and is answered with IDYES; a warning with
        // OK, 0x30, gives 0 and is answered with IDOK. So the question before a conversion is
        // always accepted.
        OldPresenter = vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int F) {
            Boxes.push_back({T, C, F});
            return (F & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
    }
    void TearDown() override
    {
        // The presenter captures this fixture, so it is replaced before anything else and cannot
        // outlive it.
        vc::SetMessageBoxPresenter(OldPresenter);
        TSystemIni *sys = SystemIni();
        sys->AdditionalInfoStorage = OldSys.Storage;
        sys->SQLitePathDedicated = OldSys.Dedicated;
        sys->MySqlHost = OldSys.Host;
        sys->MySqlUser = OldSys.User;
        sys->MySqlPass = OldSys.Pass;
        sys->MySqlDatabase = OldSys.Database;
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
        QFile::remove(GetTracksDBFileName(false));
    }
    // Makes a one-second tone with an artist tag in the temporary folder. ffmpeg is not told to
    // overwrite, so a name can be used only once per test. The check is an EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    QString Mp3(const QString &AName)
    {
        const QString fn = Media.filePath(AName);
        EXPECT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=1", "-b:a", "64k",
                                                "-metadata", "artist=A", fn}),
                  0);
        return fn;
    }
    // Reads the whole entry first and changes two fields, so that the rest is saved as it was
    // read. It writes to whatever storage is active, which is SQLite where the tests call it.
    static void Store(const QString &AFile, int32_t ACueOut, int32_t ARating)
    {
        TPlaylistEntry e;
        GetTrackInfo(AFile, e, rfAddInfo, nullptr);
        e.CueOut = ACueOut;
        e.Rating = ARating;
        // Only this bit of the result counts: 3 & 2 is non-zero and passes, 1 & 2 is zero and
        // fails. A failing ASSERT leaves this helper only, the calling test goes on.
        ASSERT_TRUE(TagManager().SaveTrackInfo(AFile, -1, e, sfInfoOnly) & 2) << AFile.toStdString();
    }
    static TPlaylistEntry Stored(const QString &AFile)
    {
        TPlaylistEntry e;
        GetTrackInfo(AFile, e, rfAddInfoOnly, nullptr);
        return e;
    }
    // The APE tag's keys as mutagen reads them.
    static QString MutagenApe(const QString &AFile, const char *AKey)
    {
        // A missing tag or key raises in Python, which ends with a non-zero exit code. The fixed
        // text returned then makes a comparison fail with a readable message.
        QByteArray out;
        const int rc = vctest::runProgram(tvtest::Python(),
                                          {"-c",
                                           "import sys\nfrom mutagen.apev2 import APEv2\n"
                                           "t=APEv2(sys.argv[1])\nsys.stdout.write(str(t[sys.argv[2]]))\n",
                                           AFile, AKey},
                                          &out);
        return rc == 0 ? QString::fromUtf8(out) : QStringLiteral("(no tag)");
    }
    // The box that ends a run (the storage's own reports come before it).
    const Box *Result() const
    {
        // Takes the first match and returns null while the run has not ended. The pointer goes
        // into Boxes, so it is valid only until the next box is added or the list is cleared.
        for (const Box &b : Boxes)
            if (b.Caption == "Finished" || b.Text.startsWith("The conversion stopped"))
                return &b;
        return nullptr;
    }
    // Runs the dialog from AFrom to ATo (list positions) until its result box.
    void Convert(TConvertAddInfoFrm &AForm, int AFrom, int ATo)
    {
        AForm.show();
        AForm.cbFrom->setCurrentIndex(AFrom);
        AForm.cbTo->setCurrentIndex(ATo);
        // Cleared just before the start, so that Boxes[0] is this run's question and Result cannot
        // find the box of an earlier run on the same fixture.
        Boxes.clear();
        AForm.btStartClick();
        // Waits for both the end of the worker and the result box, since either alone could be
        // seen before the other.
        ASSERT_TRUE(vctest::waitUntil([&] { return !AForm.Busy() && Result(); }, 60000))
            << (Boxes.empty() ? "no box" : Boxes.back().Text.toStdString());
        EXPECT_EQ(Boxes[0].Caption, "Convert"); // the question first
        // Whatever storages the run went through, the configured one must be active again
        // afterwards.
        EXPECT_EQ(GetAdditionalInfoStorage(), TAddInfoStorageType::aiSQLite);
    }

    struct
    {
        TAddInfoStorageType Storage;
        bool Dedicated;
        QString Host, User, Pass, Database;
    } OldSys;
    QTemporaryDir Media;
    std::vector<Box> Boxes;
    vc::TMessageBoxPresenter OldPresenter;
};

// Positions in the two combo boxes, not values of TAddInfoStorageType; the order here must follow
// the order of the lists.
constexpr int kApe = 0, kSQLite = 1, kMySQL = 2, kFile = 3;

TEST_F(ConvertInfo, SQLiteToSideFilesToTagsAndBack)
{
    const QString a = Mp3("a.mp3"), b = Mp3("b.mp3");
    Store(a, 61000, 4);
    Store(b, 42000, 2);
    {
        TConvertAddInfoFrm f({a, b});
        Convert(f, kSQLite, kFile);
        EXPECT_EQ(Result()->Text, "Operation completed. 2 files processed.");
        EXPECT_EQ(Result()->Caption, "Finished");
    }
    // The side file itself holds an APE tag, which is why mutagen can read it in the same way as
    // the MP3.
    const QString side = GetSideFileName(a, TAddInfoStorageType::aiFile);
    ASSERT_TRUE(QFile::exists(side)) << side.toStdString();
    EXPECT_EQ(MutagenApe(side, "CueOut"), "61000");
    {
        TConvertAddInfoFrm f({a, b});
        Convert(f, kFile, kApe);
        EXPECT_EQ(Result()->Text, "Operation completed. 2 files processed.");
    }
    EXPECT_EQ(MutagenApe(a, "CueOut"), "61000");
    EXPECT_EQ(MutagenApe(b, "CueOut"), "42000");

    // Back into the database over other values there.
    Store(a, 1, 1);
    {
        TConvertAddInfoFrm f({a});
        Convert(f, kApe, kSQLite);
        EXPECT_EQ(Result()->Text, "Operation completed. 1 files processed.");
    }
    // The database held 1 and 1 just before, so 61000 and 4 can only have come from the tag:
    // existing values are overwritten, not skipped.
    EXPECT_EQ(Stored(a).CueOut, 61000);
    EXPECT_EQ(Stored(a).Rating, 4);

    // An empty selection ends at once with nothing done.
    TConvertAddInfoFrm f(QStringList{});
    Convert(f, kSQLite, kFile);
    EXPECT_EQ(Result()->Text, "Operation completed. 0 files processed.");
}

// Of three files, a is converted, b fails at the target and the third has no source file: 1
// processed and 2 failed, split by reason.
TEST_F(ConvertInfo, AFailedWriteIsCountedNotDone)
{
    const QString a = Mp3("a.mp3"), b = Mp3("b.mp3");
    Store(a, 61000, 4);
    Store(b, 42000, 2);
    // A folder where b's side file should go: it cannot be written, whoever runs the test.
    ASSERT_TRUE(QDir().mkpath(GetSideFileName(b, TAddInfoStorageType::aiFile)));
    TConvertAddInfoFrm f({a, b, Media.filePath("missing.mp3")});
    Convert(f, kSQLite, kFile);
    EXPECT_EQ(Result()->Text, "Operation completed. 1 files processed. 2 failed: 1 could not be read from the source, "
                             "1 could not be written to the target.");
    EXPECT_EQ(Result()->Flags, MB_OK | MB_ICONWARNING);
}

// The storage a held worker saw while reading (outlives the worker).
std::atomic<int> GStorageSeen{-1};

// A worker that waits after its first read for Stop, or raises.
class HeldThread : public TConvertThread
{
public:
    HeldThread(const QStringList &T, TAddInfoStorageType S, TAddInfoStorageType D, bool AThrow)
        : TConvertThread(T, S, D), FThrow(AThrow)
    {
    }
    // The wait has to happen here and not only in the base class: the running thread uses
    // ReadRecord, Holding and FThrow of this class, which no longer exist once the base destructor
    // runs.
    ~HeldThread() override { TerminateAndWait(); }
    std::atomic<bool> Holding{false};

protected:
    bool ReadRecord(const QString &AFileName, TPlaylistEntry &AEntry) override
    {
        // Recorded before the throw, so that both kinds of run report the storage.
        GStorageSeen = int(GetAdditionalInfoStorage());
        if (FThrow)
            throw Exception(QStringLiteral("disk gone"));
        // The real read is done before holding, so Stop arrives when a record has been read but
        // nothing written yet.
        const bool ok = TConvertThread::ReadRecord(AFileName, AEntry);
        Holding = true;
        // The limit keeps a lost Stop from hanging the test for good.
        const QDeadlineTimer limit(60000);
        while (!Terminated() && !limit.hasExpired())
            QThread::msleep(2);
        return ok;
    }

private:
    bool FThrow;
};

TEST_F(ConvertInfo, StopAndFailureLeaveTheConfiguredStorage)
{
    const QString a = Mp3("a.mp3"), b = Mp3("b.mp3");
    Store(a, 61000, 4);
    Store(b, 42000, 2);
    for (const bool raise : {false, true}) {
        SCOPED_TRACE(raise ? "raised" : "stopped");
        HeldThread *held = nullptr;
        // No storage kind has been seen yet; without the reset the second round would take the
        // value of the first for its own.
        GStorageSeen = -1;
        TConvertAddInfoFrm f({a, b});
        // The form gets the ownership of the worker, held only looks at it and is used while the
        // form still keeps the worker.
        f.MakeThread = [&](const QStringList &T, TAddInfoStorageType S, TAddInfoStorageType D) {
            auto t = std::make_unique<HeldThread>(T, S, D, raise);
            held = t.get();
            return std::unique_ptr<TConvertThread>(std::move(t));
        };
        f.show();
        // From side files when it raises: the worker had switched the program's storage.
        f.cbFrom->setCurrentIndex(raise ? kFile : kSQLite);
        f.cbTo->setCurrentIndex(kFile);
        Boxes.clear();
        f.btStartClick();
        ASSERT_TRUE(held);
        ASSERT_TRUE(vctest::waitUntil([&] { return GStorageSeen.load() != -1; }, 60000));
        EXPECT_EQ(GStorageSeen.load(), int(raise ? TAddInfoStorageType::aiFile : TAddInfoStorageType::aiSQLite));
        if (raise) {
            ASSERT_TRUE(vctest::waitUntil([&] { return !f.Busy() && Result(); }, 60000));
            EXPECT_EQ(Result()->Text, "The conversion stopped: disk gone. The configured storage is in use again.");
        } else {
            ASSERT_TRUE(vctest::waitUntil([&] { return held->Holding.load(); }, 60000));
            f.btStop->click(); // waits for the worker
            EXPECT_FALSE(f.Busy());
            EXPECT_FALSE(Result()); // no completion box
            // Stop came between the read and the write of the first file, so not even that file
            // has a target.
            EXPECT_FALSE(QFile::exists(GetSideFileName(a, TAddInfoStorageType::aiFile)));
        }
        EXPECT_EQ(GetAdditionalInfoStorage(), TAddInfoStorageType::aiSQLite);
        EXPECT_TRUE(dmSQLite && dmSQLite->PingResult());
        EXPECT_EQ(Stored(a).CueOut, 61000);
        EXPECT_TRUE(f.btStart->isEnabled());
    }
}

TEST_F(ConvertInfo, ThePasswordStaysOutOfMessagesAndLogs)
{
    const QString a = Mp3("a.mp3");
    Store(a, 61000, 4);
    const QString marker = QStringLiteral("pw-7Hq2-marker");
    TSystemIni *sys = SystemIni();
    sys->MySqlHost = Media.filePath("no-server.sock");
    sys->MySqlUser = QStringLiteral("nobody");
    sys->MySqlPass = marker;
    sys->MySqlDatabase = QStringLiteral("none");
    TConvertAddInfoFrm f({a});
    Convert(f, kSQLite, kMySQL);
    // Proves that the run did try the MySQL target and failed; otherwise the checks below would
    // pass with nothing to look for.
    EXPECT_TRUE(Result()->Text.contains("1 could not be written to the target")) << Result()->Text.toStdString();
    for (const Box &b : Boxes)
        EXPECT_FALSE(b.Text.contains(marker));
    // Searches each listed file below the data folder, whatever its name, so a new log file is
    // covered too.
    QDirIterator it(UsrDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString fn = it.next();
        EXPECT_FALSE(vctest::readFile(fn).contains(marker.toUtf8())) << fn.toStdString();
    }
}

} // namespace
