// The track check's tests of single files made by sox and ffmpeg, and its worker split.
#include "trackvault/thrd_validate.h"

#include "data/tags_manager.h"
#include "data/tags_tagger.h"
#include "platform/audiolib/audiolib.h"
#include "testsupport/testutil.h"
#include "trackvault/tests/tv_testutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace vc::tv;

// Each test gets its own tag loader and an SQLite track database in a fresh folder. The temporary
// folders are members, so they go only after TearDown has shut the storage down.
class ValidateFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { tvtest::EnsurePrivateSettings(); }
    void SetUp() override
    {
        SetTagLibUseHelper(false);
        CreateTagLibLoader();
        TDatabaseParams p;
        p.UsrDir = Data.path() + QLatin1Char('/');
        p.DBPath = Data.filePath("tracks.db");
        InitAdditionalInfoStorage(TAddInfoStorageType::aiSQLite, p);
    }
    void TearDown() override
    {
        DoneAdditionalInfoStorage();
        FreeTagLibLoader();
    }
    static QStringList Tagged() { return {"-metadata", "artist=Band", "-metadata", "title=Song"}; }
    // A file made by ffmpeg from a lavfi source, with the given options before the name.
    QString Ffmpeg(const QString &AName, const QString &ASource, const QStringList &AOptions)
    {
        // An ASSERT cannot be used in a function that returns a value, so a failed run is recorded
        // by EXPECT and the name is returned all the same.
        const QString fn = Media.filePath(AName);
        EXPECT_EQ(vctest::runProgram("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                           ASource} +
                                                   AOptions + QStringList{fn}),
                  0)
            << AName.toStdString();
        return fn;
    }
    // The first AFraction of the file, as `head -c` cuts it.
    QString Cut(const QString &AFN, double AFraction)
    {
        // The extension is put at the end again: good.mp3 becomes good.mp3.cut.mp3 and is still an
        // MP3 by its name.
        const QString out = AFN + QStringLiteral(".cut.") + QFileInfo(AFN).suffix();
        const qint64 bytes = qint64(QFileInfo(AFN).size() * AFraction);
        EXPECT_EQ(vctest::runProgram("sh", {"-c", QStringLiteral("head -c %1 \"$0\" > \"$1\"").arg(bytes), AFN, out}), 0);
        return out;
    }
    // 5 is the silence limit in seconds; an empty result means nothing was found wrong.
    QString Check(const QString &AFN) { return ValidateTrack(AFN, 5, TValidateReasons(), {}); }

    QTemporaryDir Data, Media;
};

TEST_F(ValidateFiles, ReasonsOfEachFixture)
{
    const QString tone = QStringLiteral("sine=frequency=440:duration=20");
    const QString good = Ffmpeg("good.mp3", tone, QStringList{"-c:a", "libmp3lame", "-b:a", "128k"} + Tagged());
    const QString noTitle =
        Ffmpeg("notitle.mp3", tone, {"-c:a", "libmp3lame", "-b:a", "128k", "-metadata", "artist=Band"});
    const QString wav = Ffmpeg("long.wav", tone, {"-c:a", "pcm_s16le"});
    const QString mp3 = Ffmpeg("header.mp3", tone, QStringList{"-c:a", "libmp3lame", "-b:a", "128k"} + Tagged());
    // VBR without an encoder header: its length is only a guess from the first frames.
    const QString vbr = Ffmpeg("vbr.mp3", QStringLiteral("anoisesrc=d=20:a=0.3,volume=enable='lt(t,4)':volume=0.001"),
                               QStringList{"-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0"} + Tagged());
    const QString text = Media.filePath("notes.mp3");
    ASSERT_TRUE(vctest::writeFile(text, "this is no audio\n"));
    // 3 s of tone, 8 s of silence, 3 s of tone, 8 s of silence.
    const QString gap = Media.filePath("gap.wav");
    // "repeat 1" plays the tone and its pad a second time. Each pause of 8 s is over the limit of
    // 5.
    ASSERT_EQ(vctest::runProgram("sox", {"-n", "-r", "44100", "-c", "2", gap, "synth", "3", "sine", "440", "pad", "0",
                                         "8", "repeat", "1"}),
              0);

    // The trailing blank belongs to the text, because reasons are joined end to end: the cut WAV
    // gets "Corrupted. " followed by this one.
    const QString noTag = QStringLiteral("Incomplete or missing tag. ");
    struct TCase
    {
        QString File, Expected;
    };
    // A cut WAV still has a header that states the full data size, and header.mp3 one that states
    // the full length, so half a file gives itself away. Without that header the cut VBR file
    // passes. The cut MP3 keeps its tag, which stands at the front, while the WAV and text files
    // have no artist and title.
    const std::vector<TCase> cases = {
        {Media.filePath("missing.mp3"), QStringLiteral("File does not exist")},
        {good, QString()},
        {noTitle, noTag},
        {text, QStringLiteral("Not playable (%1) ").arg(BASS_ERROR_FILEFORM) + noTag},
        {gap, QStringLiteral("More than 5 seconds of silence. ") + noTag},
        {Cut(wav, 0.5), QStringLiteral("Corrupted. ") + noTag},
        {Cut(mp3, 0.5), QStringLiteral("Corrupted. ")},
        {vbr, QString()},
        {Cut(vbr, 0.5), QString()},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Check(c.File).toStdString(), c.Expected.toStdString()) << QFileInfo(c.File).fileName().toStdString();
}

TEST_F(ValidateFiles, WorkersReportOnlyProblemFilesAndStopAddsNoRows)
{
    QStringList files;
    for (int i = 0; i < 25; ++i)
        files << Media.filePath(QStringLiteral("gone%1.mp3").arg(i));
    TScanWorkers w;
    auto run = w.Start(files, ValidateWorkerCount(int(files.size())),
                       [] { return new TValidateThread(5, TValidateReasons()); });
    // The 25 files are shared among four workers.
    EXPECT_EQ(w.Count(), 4);
    ASSERT_TRUE(vctest::waitUntil([&] { return run->Processed() == run->Total(); }, 60000));
    // Joined before the rows are taken, so no worker is still running then.
    w.JoinAll();
    const auto rows = run->TakeErrors();
    ASSERT_EQ(rows.size(), 25u);
    QStringList seen;
    for (const TErrorItem &r : rows) {
        EXPECT_EQ(r.Err, QStringLiteral("File does not exist"));
        seen << r.FN;
    }
    // The workers finish in any order, so both lists are sorted before they are compared. Sorting
    // files is needed as well: as text, gone10.mp3 comes before gone2.mp3.
    seen.sort();
    files.sort();
    EXPECT_EQ(seen, files);
}

} // namespace
