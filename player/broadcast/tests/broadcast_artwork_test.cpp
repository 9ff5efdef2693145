// Artwork helpers on pictures made at test time by ffmpeg and read back by ffprobe.
#include "player/broadcast/broadcast_artwork.h"
#include "player/broadcast/broadcast_title.h"

#include "testsupport/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vc;

namespace {

// Checks that the format is told from the first bytes, and that a bare signature is not enough for
// a picture to load.
TEST(Artwork, Signatures)
{
    struct Case
    {
        QByteArray Data;
        TArtworkFormat Kind;
    };
    // The first literal is split because the hex escape would otherwise swallow "abcdef", which
    // are all hex digits. The recognised samples have at least 9 bytes; the last one shows that 8
    // are too few.
    const Case Cases[] = {
        {QByteArray("\xFF\xD8\xFF\xE0" "abcdef", 10), afJPEG},
        {QByteArray("\x89PNG\r\n\x1A\n" "x", 9), afPNG},
        {QByteArray("BMxxxxxxx"), afBMP},
        {QByteArray("GIF89axxx"), afGIF},
        {QByteArray("RIFFxxxxx"), afUnknown},
        {QByteArray("\x89PNG\r\n\x1A\n", 8), afUnknown}, // 8 bytes: too short
    };
    for (const Case &C : Cases)
        EXPECT_EQ(DetectArtworkFormat(C.Data), C.Kind) << C.Data.toHex().toStdString();
    // Nine bytes of PNG signature: a PNG that does not load.
    EXPECT_TRUE(CreateGraphicFromStream(QByteArray("\x89PNG\r\n\x1A\n" "x", 9)).isNull());
}

// A 1000 x 500 picture scales to 400 x 200, which leaves (400 - 200) / 2 = 100 black rows above
// and below.
TEST(Artwork, LandscapeResizedOntoBlackSquare)
{
    if (!vctest::haveProgram("ffmpeg") || !vctest::haveProgram("ffprobe"))
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir D;
    const QString In = D.filePath("in.jpg");
    ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "color=c=white:s=1000x500", "-frames:v",
                                            "1", In}),
              0);
    const QByteArray Jpeg = vctest::readFile(In);
    EXPECT_EQ(DetectArtworkFormat(Jpeg), afJPEG);
    EXPECT_FALSE(CreateGraphicFromStream(Jpeg).isNull());
    const std::optional<QByteArray> Png = ResizeArtworkStream(Jpeg, 0, 400);
    ASSERT_TRUE(Png.has_value()) << GetArtworkError().toStdString();
    EXPECT_TRUE(GetArtworkError().isEmpty());
    vctest::writeFile(D.filePath("out.png"), *Png);
    QByteArray Probe;
    vctest::runProgram("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0",
                                   D.filePath("out.png")},
                       &Probe);
    EXPECT_EQ(Probe.trimmed(), "png,400,400");
    // Rows 100-299 hold the picture, the rest is black.
    QByteArray Gray;
    vctest::runProgram("ffmpeg", {"-v", "error", "-i", D.filePath("out.png"), "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                       &Gray);
    ASSERT_EQ(Gray.size(), 400 * 400);
    // One byte per pixel, row by row; the cast keeps white at 255 where a signed char would give
    // -1.
    auto Px = [&](int X, int Y) { return uchar(Gray[Y * 400 + X]); };
    // The probes keep clear of rows 99, 100, 299 and 300, where scaling may blend white into
    // black.
    for (int Y : {0, 50, 98, 301, 399})
        EXPECT_LT(Px(200, Y), 16) << Y;
    for (int Y : {101, 200, 298})
        EXPECT_GT(Px(200, Y), 240) << Y;
}

// Covers the three size ranges of ArtworkMeta: resized, emptied and passed through.
TEST(Artwork, ShoutcastPictureMeta)
{
    if (!vctest::haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir D;
    // Noise does not compress: a large JPEG.
    const QString In = D.filePath("big.jpg");
    ASSERT_EQ(vctest::runProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "nullsrc=s=1200x1200,geq=random(1)*255:128:128",
                                            "-frames:v", "1", "-q:v", "1", In}),
              0);
    const QByteArray Jpeg = vctest::readFile(In);
    // Both bounds make sure the picture falls in the range that is resized; outside it the checks
    // below would test another branch.
    ASSERT_GT(Jpeg.size(), 523679);
    ASSERT_LT(Jpeg.size(), 12 * 1024 * 1024);
    const TArtworkMeta Big = ArtworkMeta(Jpeg, 0x4100);
    EXPECT_EQ(Big.Type, 0x4101u);
    EXPECT_EQ(CreateGraphicFromStream(Big.Data).size(), QSize(400, 400));
    // The content does not matter at 20 MiB: the size alone leads to empty data marked as PNG,
    // 0x4100 + 1.
    const TArtworkMeta Huge = ArtworkMeta(QByteArray(20 * 1024 * 1024, '\xFF'), 0x4100);
    EXPECT_EQ(Huge.Type, 0x4101u);
    EXPECT_TRUE(Huge.Data.isEmpty());
    const TArtworkMeta Small = ArtworkMeta(QByteArray("GIF89a-small"), 0x4000);
    // A small GIF keeps its bytes, and its kind 3 is added to the logo base 0x4000.
    EXPECT_EQ(Small.Type, 0x4003u);
    EXPECT_EQ(Small.Data, QByteArray("GIF89a-small"));
}

// Unusable input has to come back as an empty optional or a null image, which callers can test,
// while the placeholder is a real image of the size asked for.
TEST(Artwork, NonPictureGivesNothingWithoutThrowing)
{
    EXPECT_FALSE(ResizeArtworkStream(QByteArray("not a picture at all"), 0, 400).has_value());
    EXPECT_TRUE(DrawArtworkToBitmap(QByteArray(), 400).isNull());
    const QImage G = CreatePlaceholderArtwork(30, 20);
    ASSERT_FALSE(G.isNull());
    EXPECT_EQ(G.size(), QSize(30, 20));
    EXPECT_EQ(G.pixelColor(10, 10), QColor(120, 120, 120));
}

} // namespace
