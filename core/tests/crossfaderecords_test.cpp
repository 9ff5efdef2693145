// The transition records both programs exchange: byte layout, bounds of the text fields
// and the records the reader refuses.
#include "core/crossfaderecords.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using namespace vc;

namespace {

// Writes the UTF-16 units at a byte offset, without a closing zero. The buffer must already be
// large enough and, where the text should end early, zeroed.
void PutUtf16(QByteArray &AB, int AOffset, const QString &AText)
{
    for (qsizetype i = 0; i < AText.size(); ++i)
        qToLittleEndian<uint16_t>(AText.at(i).unicode(), AB.data() + AOffset + 2 * i);
}

} // namespace

TEST(CrossfadeRecords, ResultReadsTheFieldsAtTheirOffsets)
{
    // The record is a count of 4 bytes, five groups of three integers from 4 to 63, three floats
    // from 64 to 75, three names of 602 bytes each from 76, and 2 spare bytes: 76 + 3 * 602 + 2 =
    // 1884.
    QByteArray b(1884, '\0');
    qToLittleEndian<int32_t>(2, b.data());
    const int offsets[] = {4, 16, 28, 40, 52};
    // Gives each slot its own value, so a swapped field or index shows: group 1, index 1 holds
    // -(10 + 1) - 1 = -12, which is FadeIn[1].
    for (int f = 0; f < 5; ++f)
        for (int i = 0; i < 3; ++i)
            qToLittleEndian<int32_t>(-(f * 10 + i) - 1, b.data() + offsets[f] + 4 * i);
    const float lv = -3.5f;
    uint32_t bits;
    std::memcpy(&bits, &lv, 4);
    // The bits of the float travel as an integer so that their byte order can be fixed. Offset 68
    // is Level[1].
    qToLittleEndian<uint32_t>(bits, b.data() + 64 + 4);
    PutUtf16(b, 76, QStringLiteral("/m/a.mp3"));
    PutUtf16(b, 76 + 602, QStringLiteral("/m/Ä b.flac"));
    b[1882] = 'x'; // not read
    b[1883] = 'y';

    const auto d = DecodeCrossfadeResult(b.constData(), b.size());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Count, 2);
    EXPECT_EQ(d->CueIn[0], -1);
    EXPECT_EQ(d->FadeIn[1], -12);
    EXPECT_EQ(d->FadeOut[2], -23);
    EXPECT_EQ(d->CueOut[0], -31);
    EXPECT_EQ(d->Mix[2], -43);
    EXPECT_FLOAT_EQ(d->Level[1], -3.5f);
    EXPECT_EQ(d->FileName[0], QStringLiteral("/m/a.mp3"));
    EXPECT_EQ(d->FileName[1], QStringLiteral("/m/Ä b.flac"));
    EXPECT_TRUE(d->FileName[2].isEmpty());

    // The writer puts every field back where the reader found it.
    QByteArray again = EncodeCrossfadeResult(*d);
    // The writer leaves the two spare bytes zero, so they are cleared here before the records are
    // compared.
    b[1882] = b[1883] = '\0';
    EXPECT_EQ(again, b);
}

TEST(CrossfadeRecords, ResultOfTheWrongSizeOrCountIsRefused)
{
    TCrossfadeResultData d;
    d.FileName[0] = QStringLiteral("/a");
    struct Case { int32_t count; qsizetype size; bool taken; };
    // A count from 1 to 3 is taken, and only with exactly 1884 bytes. The 2412 bytes in the last
    // row are the size of the files record.
    const Case cases[] = {{1, 1884, true}, {2, 1884, true}, {3, 1884, true}, {0, 1884, false},
                          {4, 1884, false}, {-1, 1884, false}, {0x7fffffff, 1884, false},
                          {2, 1883, false}, {2, 1885, false}, {2, 2412, false}};
    for (const Case &c : cases) {
        d.Count = c.count;
        QByteArray b = EncodeCrossfadeResult(d);
        // Cuts the record or pads it with zeros, so that in the size rows nothing but the length
        // is wrong.
        b.resize(c.size, '\0');
        EXPECT_EQ(DecodeCrossfadeResult(b.constData(), b.size()).has_value(), c.taken)
            << "count " << c.count << " size " << c.size;
    }
    EXPECT_FALSE(DecodeCrossfadeResult(nullptr, 1884));
}

TEST(CrossfadeRecords, FilesRecordLayoutAndTextBounds)
{
    TCrossfadeFilesData d;
    d.File0 = QStringLiteral("/m/one.mp3");
    d.File1 = QString(400, QLatin1Char('b')); // cut to 300 and still ended by a zero
    d.Params = QStringLiteral("-deffi=0 -defmx=1500");
    const QByteArray b = EncodeCrossfadeFiles(d);
    // Four texts of 602 bytes at 0, 602, 1204 and 1806, then 4 zero bytes: 2408 + 4.
    ASSERT_EQ(b.size(), 2412);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(b.constData() + 0), u'/');
    // A field has 301 units. Unit 299 is the last of the 300 letters kept, and unit 300 is the
    // closing zero.
    EXPECT_EQ(qFromLittleEndian<uint16_t>(b.constData() + 602 + 2 * 299), u'b');
    EXPECT_EQ(qFromLittleEndian<uint16_t>(b.constData() + 602 + 2 * 300), 0);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(b.constData() + 1204), 0);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(b.constData() + 1806), u'-');
    EXPECT_EQ(b.mid(2408), QByteArray(4, '\0'));

    const auto r = DecodeCrossfadeFiles(b.constData(), b.size());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->File0, d.File0);
    EXPECT_EQ(r->File1, QString(300, QLatin1Char('b')));
    EXPECT_TRUE(r->File2.isEmpty());
    EXPECT_EQ(r->Params, d.Params);
    EXPECT_FALSE(DecodeCrossfadeFiles(b.constData(), 2411));
}

TEST(CrossfadeRecords, FullFieldWithoutZeroIsReadWithinTheField)
{
    // A sender may fill all 301 units; the next field must not run into the name.
    TCrossfadeResultData one;
    one.Count = 1;
    QByteArray b = EncodeCrossfadeResult(one);
    PutUtf16(b, 76, QString(301, QLatin1Char('a')));
    // This field starts right behind the full one. A reader that looked for a zero without a limit
    // would return the 301 letters with "zz" attached.
    PutUtf16(b, 76 + 602, QStringLiteral("zz"));
    const auto d = DecodeCrossfadeResult(b.constData(), b.size());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->FileName[0], QString(301, QLatin1Char('a')));
    EXPECT_EQ(d->FileName[1], QStringLiteral("zz"));
}

// The limit counts UTF-16 units, not characters: 299 letters and one emoji are 300 characters but
// 301 units, so that text is refused.
TEST(CrossfadeRecords, ATextFitsItsFieldOnlyWhole)
{
    EXPECT_TRUE(CrossfadeTextFits(QString()));
    EXPECT_TRUE(CrossfadeTextFits(QString(300, QLatin1Char('a')))); // the longest that fits
    EXPECT_FALSE(CrossfadeTextFits(QString(301, QLatin1Char('a'))));
    // A character outside the basic plane takes two units; it is never split.
    EXPECT_FALSE(CrossfadeTextFits(QString(299, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F3B5")));
}
