// The player's request to the helper to scale a picture, as both ends read and write it.
#include "core/picturescale.h"

#include <gtest/gtest.h>

namespace {

// The head is four 32-bit numbers: id, width, height and picture length. For id 7, 83 by 84 and
// "abc" they are 07, 53, 54 and 03 in hex, each followed by three zero bytes.
TEST(PictureScale, TheRequestReadsBackAndHasTheHeadItNames)
{
    // 70008 bytes in all, so the length does not fit in 16 bits.
    const QByteArray picture = QByteArray::fromHex("89504e470d0a1a0a") + QByteArray(70000, '\x7f');
    struct TCase
    {
        const char *What;
        vc::TPictureScaleRequest Request;
    };
    const TCase cases[] = {
        {"a picture", {7, 83, 84, picture}},
        {"no bytes", {1, 1, 1, {}}},
        {"the last number", {0xFFFFFFFFu, 4096, 4096, QByteArray("abc")}},
    };
    for (const TCase &c : cases) {
        const QByteArray rec = vc::EncodePictureScaleRequest(c.Request);
        ASSERT_EQ(rec.size(), vc::kPictureScaleHeadSize + c.Request.Picture.size()) << c.What;
        const auto back = vc::DecodePictureScaleRequest(rec.constData(), rec.size());
        ASSERT_TRUE(back) << c.What;
        EXPECT_EQ(back->Id, c.Request.Id) << c.What;
        EXPECT_EQ(back->Width, c.Request.Width) << c.What;
        EXPECT_EQ(back->Height, c.Request.Height) << c.What;
        EXPECT_EQ(back->Picture, c.Request.Picture) << c.What;
    }
    // The head as the helper has always read it: little-endian 32-bit numbers.
    EXPECT_EQ(vc::EncodePictureScaleRequest({7, 83, 84, QByteArray("abc")}),
              QByteArray::fromHex("07000000" "53000000" "54000000" "03000000") + "abc");
}

// The length in the head must match the bytes that follow exactly. The whole record is 16 + 100 =
// 116 bytes, and blocks of 115, 16, 15, 117 and 0 bytes are refused.
TEST(PictureScale, ARecordThatIsNotWholeIsNoRequest)
{
    const QByteArray rec = vc::EncodePictureScaleRequest({3, 10, 10, QByteArray(100, 'p')});
    struct TCase
    {
        const char *What;
        QByteArray Block;
    };
    const TCase cases[] = {
        {"one byte short", rec.left(rec.size() - 1)},
        {"the head only", rec.left(vc::kPictureScaleHeadSize)},
        {"less than a head", rec.left(vc::kPictureScaleHeadSize - 1)},
        {"a byte after the picture", rec + 'x'},
        {"nothing", QByteArray()},
    };
    for (const TCase &c : cases)
        EXPECT_FALSE(vc::DecodePictureScaleRequest(c.Block.constData(), c.Block.size())) << c.What;
    // 16 bytes would be enough for a head, so the null pointer itself has to be noticed before
    // anything is read.
    EXPECT_FALSE(vc::DecodePictureScaleRequest(nullptr, 16));
}

} // namespace
