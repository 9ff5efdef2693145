// The next track's artwork read on worker threads from files with covers made by ffmpeg,
// handed to an export of the test on the main thread; a real main playback names the file.
#include "core/playerini.h"
#include "playback/tests/playout_fixture.h"
#include "player/playout/tests/tagstorage_testutil.h"
#include "player/playout/vc_artworkupdate.h"
#include "testsupport/testutil.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

namespace {

// The now-playing export's side, keeping what it is handed.
struct TKeptExport : vc::INextArtworkExport
{
    // Holds one element for each SetNextArtwork call, empty pictures included, so its size tells
    // how many results were handed over.
    QList<QByteArray> Pictures;
    QList<QByteArray> Uploads;
    void SetNextArtwork(const QByteArray &APicture) override { Pictures << APicture; }
    // The count in the text ties an upload to the moment it was prepared: "prepared 1" can only
    // appear when exactly one picture had been handed over before this call.
    QByteArray DoExportNext() override { return "prepared " + QByteArray::number(Pictures.size()); }
    void UploadArtwork(const QByteArray &APicture) override { Uploads << APicture; }
};

// Each test starts a real playback over files with known covers, starts artwork updates and
// compares what Export was given with the bytes ffprobe reads from the same files. Export is
// registered as a plain pointer, so TearDown has to withdraw it before the fixture is destroyed.
class ArtworkUpdate : public vctest::PlayoutFixture
{
protected:
    static inline playouttest::TTagStorage Store;
    TKeptExport Export;
    QString Plain, CoverA, CoverB;
    QByteArray PictureA, PictureB; // as ffmpeg extracts them

    static void SetUpTestSuite() { Store.Start(); }
    static void TearDownTestSuite() { Store.Stop(); }
    void ConfigurePlayback() override
    {
        // StartNextArtworkUpdate refuses to start while this flag is off, so the tests that expect
        // true depend on it.
        PlayerIni()->ArtworkExport = true;
        vc::SetNextArtworkExport(&Export);
        Plain = Track(QStringLiteral("plain.wav"), 3, 400);
        CoverA = WithCover(QStringLiteral("a"), QStringLiteral("red"), 32);
        CoverB = WithCover(QStringLiteral("b"), QStringLiteral("blue"), 48);
        PictureA = Extracted(CoverA);
        PictureB = Extracted(CoverB);
        // Without these two checks a failed extraction could leave both pictures empty or equal,
        // and the later comparisons would prove nothing about which cover was read.
        ASSERT_TRUE(PictureA.startsWith("\x89PNG"));
        ASSERT_NE(PictureA, PictureB);
    }
    void TearDown() override
    {
        // Updates are finished first, while Export is still registered, so that no thread or
        // waiting result is left when the pointer is withdrawn. The flag is set back because the
        // settings object is shared by the process and OffStartsNoThread clears it.
        vc::FinishArtworkUpdates();
        vc::SetNextArtworkExport(nullptr);
        PlayerIni()->ArtworkExport = true;
        PlayoutFixture::TearDown();
    }
    static int Ffmpeg(const QStringList &AArgs)
    {
        return vctest::runProgram(QStringLiteral("ffmpeg"),
                                  QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + AArgs);
    }
    // An MP3 with a square PNG cover of AColor embedded.
    QString WithCover(const QString &AName, const QString &AColor, int ASize)
    {
        const QString png = Dir.filePath(AName + QStringLiteral(".png"));
        const QString mp3 = Dir.filePath(AName + QStringLiteral(".mp3"));
        // %2 is used for both sides of the picture: red with 32 becomes "color=c=red:s=32x32".
        EXPECT_EQ(Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("color=c=%1:s=%2x%2").arg(AColor).arg(ASize), QStringLiteral("-frames:v"),
                          QStringLiteral("1"), png}),
                  0);
        // The video stream is copied, not encoded again, so the MP3 carries the PNG's own bytes
        // and the extracted picture keeps its PNG signature.
        EXPECT_EQ(Ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=d=1"),
                          QStringLiteral("-i"), png, QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-map"),
                          QStringLiteral("1:v"), QStringLiteral("-c:v"), QStringLiteral("copy"),
                          QStringLiteral("-id3v2_version"), QStringLiteral("3"), QStringLiteral("-disposition:v"),
                          QStringLiteral("attached_pic"), mp3}),
                  0);
        return mp3;
    }
    // The embedded picture's bytes as ffprobe dumps its packet.
    static QByteArray Extracted(const QString &AFile)
    {
        QByteArray out;
        EXPECT_EQ(vctest::runProgram(QStringLiteral("ffprobe"),
                                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                      QStringLiteral("v"), QStringLiteral("-show_packets"), QStringLiteral("-show_data"),
                                      AFile},
                                     &out),
                  0);
        // "00000010: 0000 0020 0000 0020 0802 0000 00fc 18ed  ... ... ........"
        static const QRegularExpression dumpLine(QStringLiteral("^[0-9a-f]{8}: (.{39})"));
        // The 39 characters captured from a dump line are eight groups of four hex digits and
        // seven spaces, that is 16 bytes. The text column after them is left out, and a short last
        // line is padded with spaces, which are removed before decoding.
        QByteArray bytes;
        int size = -1;
        for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("size=")))
                size = line.mid(5).toInt();
            const QRegularExpressionMatch m = dumpLine.match(line);
            if (m.hasMatch())
                bytes += QByteArray::fromHex(m.captured(1).remove(QLatin1Char(' ')).toLatin1());
        }
        // Starting from -1, size stays unequal to any byte count when ffprobe printed no size
        // line, so an MP3 without a picture fails here and does not pass as an empty cover.
        EXPECT_EQ(bytes.size(), size);
        return bytes;
    }
    // Waits for every update thread and lets the main thread take their results.
    void Settle()
    {
        // A count of zero only means that the reads are over. The results still wait in the main
        // thread's event queue, so events are processed afterwards; the other order could miss the
        // last one.
        ASSERT_TRUE(vctest::waitUntil([] { return vc::RunningArtworkUpdates() == 0; }, 30000));
        QCoreApplication::processEvents();
    }
    TPlaylistItem *PlayFirstOf(std::initializer_list<QString> AFiles)
    {
        for (const QString &f : AFiles)
            Add(f);
        Start();
        // Evaluated directly, so that NextTrack() is settled before the test looks at it.
        Pb->EvaluateNextTrack(0);
        return Pl.GetPlaylistItem(0);
    }
};

TEST_F(ArtworkUpdate, OffStartsNoThread)
{
    PlayFirstOf({Plain, CoverA});
    PlayerIni()->ArtworkExport = false;
    EXPECT_FALSE(vc::StartNextArtworkUpdate(Pb.get()));
    EXPECT_EQ(vc::RunningArtworkUpdates(), 0);
    // Settling even though nothing should run gives a stray result the chance to reach Export and
    // fail the next check.
    Settle();
    EXPECT_TRUE(Export.Pictures.isEmpty());
}

TEST_F(ArtworkUpdate, NextItemsCoverIsHandedOverAndUploaded)
{
    PlayFirstOf({Plain, CoverA});
    ASSERT_EQ(Pb->NextTrack(), Pl.GetPlaylistItem(1));
    EXPECT_EQ(vc::NextArtworkFileName(Pb.get()), CoverA);
    ASSERT_TRUE(vc::StartNextArtworkUpdate(Pb.get()));
    Settle();
    ASSERT_EQ(Export.Pictures.size(), 1);
    EXPECT_EQ(Export.Pictures[0], PictureA);
    // The uploaded bytes are those DoExportNext returned, and the 1 in them shows that the picture
    // was set before the export was prepared.
    EXPECT_EQ(Export.Uploads, QList<QByteArray>{"prepared 1"});
}

TEST_F(ArtworkUpdate, WithoutANextItemTheExportGetsNoPicture)
{
    PlayFirstOf({CoverA});
    ASSERT_EQ(Pb->NextTrack(), nullptr);
    EXPECT_EQ(vc::NextArtworkFileName(Pb.get()), QString());
    ASSERT_TRUE(vc::StartNextArtworkUpdate(Pb.get()));
    Settle();
    // One empty picture is expected, which is not the same as an empty list: the export is still
    // called, so it does not keep the picture of an earlier track.
    EXPECT_EQ(Export.Pictures, QList<QByteArray>{QByteArray()});
}

TEST_F(ArtworkUpdate, TheCurrentItemsLookAheadEntryGivesTheFile)
{
    TPlaylistItem *cur = PlayFirstOf({CoverB});
    // Repeating makes the playing item its own next track, the case in which its look-ahead entry
    // decides the file.
    Pb->Options().SetRepeatTrack(true);
    Pb->EvaluateNextTrack(0);
    ASSERT_EQ(Pb->NextTrack(), cur);
    EXPECT_EQ(vc::NextArtworkFileName(Pb.get()), CoverB); // no look-ahead: the item's own file
    cur->NextTrackT = std::make_unique<TPlaylistEntry>();
    cur->NextTrackT->Filename = CoverA;
    EXPECT_EQ(vc::NextArtworkFileName(Pb.get()), CoverA);
    ASSERT_TRUE(vc::StartNextArtworkUpdate(Pb.get()));
    Settle();
    EXPECT_EQ(Export.Pictures, QList<QByteArray>{PictureA});
}

TEST_F(ArtworkUpdate, QuickStartsLeaveTheNewestPicture)
{
    TPlaylistItem *cur = PlayFirstOf({Plain});
    Pb->Options().SetRepeatTrack(true);
    Pb->EvaluateNextTrack(0);
    ASSERT_EQ(Pb->NextTrack(), cur);
    cur->NextTrackT = std::make_unique<TPlaylistEntry>();
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Export.Pictures.clear();
        const bool bLast = round % 2 == 0;
        for (int i = 0; i < 5; ++i) {
            // The fifth start (i = 4) asks for CoverB in even rounds and CoverA in odd ones, with
            // the other cover asked for just before it. A slow older read that overtook the newest
            // would therefore leave the wrong picture last.
            cur->NextTrackT->Filename = (i % 2 == 0) == bLast ? CoverB : CoverA;
            ASSERT_TRUE(vc::StartNextArtworkUpdate(Pb.get()));
        }
        Settle();
        ASSERT_FALSE(Export.Pictures.isEmpty());
        // How many of the five pictures arrive is left open; only the last one handed over counts.
        EXPECT_EQ(Export.Pictures.last(), bLast ? PictureB : PictureA);
    }
}

TEST_F(ArtworkUpdate, FinishWaitsAndDropsWhatIsNotHandedOver)
{
    PlayFirstOf({Plain, CoverA});
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(vc::StartNextArtworkUpdate(Pb.get()));
    // No events are handled between the starts and this call, so none of the four results has
    // reached Export yet. Processing events afterwards shows that nothing was left in the queue.
    vc::FinishArtworkUpdates();
    EXPECT_EQ(vc::RunningArtworkUpdates(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Export.Pictures.isEmpty());

    // Reads already done and waiting for the main thread are dropped too.
    ASSERT_TRUE(vc::StartNextArtworkUpdate(Pb.get()));
    // Sleeps for up to 3000 times 10 ms, 30 s in all. Settle cannot be used here, since it would
    // deliver the very result that must still be waiting.
    for (int i = 0; i < 3000 && vc::RunningArtworkUpdates() > 0; ++i) // no events handled meanwhile
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(vc::RunningArtworkUpdates(), 0);
    vc::FinishArtworkUpdates();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Export.Pictures.isEmpty());
}

} // namespace
