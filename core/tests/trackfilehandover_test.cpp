// The records the track editor's starters answer Next and Prev with, and the names of the
// track-list hand-over.
#include "core/datafolder.h"
#include "core/trackfilehandover.h"
#include "core/tracklisthandover.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

TEST(TrackFileHandOver, NamesRoundTripUpToTheLongestThatFits)
{
    struct TCase
    {
        const char *What;
        QString Name;
    };
    // 1022 units and a surrogate pair: 1024 units, the last two one character.
    const QString longest = QString(1022, u'x') + QStringLiteral("\U0001F3B5");
    // The surrogate pair at the very end checks that the limit counts UTF-16 units and that the
    // last character is not split.
    const TCase cases[] = {
        {"plain", QStringLiteral("/m/a b.mp3")},
        {"accents and a pair", QStringLiteral("/m/\u00e9t\u00e9 \U0001F3B5.flac")},
        {"empty", QString()},
        {"the longest", longest},
    };
    for (const TCase &c : cases) {
        const std::optional<QByteArray> rec = vc::EncodeTrackFile(c.Name);
        // Asserts rather than expects, because the lines below dereference the result.
        ASSERT_TRUE(rec) << c.What;
        ASSERT_EQ(rec->size(), vc::kTrackFileSize) << c.What;
        // Each unit takes two bytes and the rest of the record must be zero. The longest name uses
        // 2048 of 2050 bytes, leaving one zero unit; an empty name gives a record of zeros.
        EXPECT_EQ(rec->mid(c.Name.size() * 2), QByteArray(vc::kTrackFileSize - c.Name.size() * 2, '\0')) << c.What;
        const std::optional<QString> back = vc::DecodeTrackFile(vc::kTrackFileKind, rec->constData(), rec->size());
        ASSERT_TRUE(back) << c.What;
        EXPECT_EQ(*back, c.Name) << c.What;
    }
    // Little endian from byte 0.
    EXPECT_EQ(vc::EncodeTrackFile(QStringLiteral("\u00e9A"))->left(4), QByteArray("\xE9\x00\x41\x00", 4));
}

TEST(TrackFileHandOver, ANameOneUnitTooLongIsRefusedNotCut)
{
    // The slash plus 1024 letters makes 1025 units, one over the limit.
    const QString name = QStringLiteral("/") + QString(vc::kTrackFileMaxName, u'y');
    EXPECT_FALSE(vc::EncodeTrackFile(name));
    QString err;
    // Refused before anything is sent: no window is needed for it.
    EXPECT_FALSE(vc::SendTrackFile(0, 0, name, err));
    EXPECT_EQ(err, QStringLiteral("The file name is too long for the track editor (1025 characters, at most 1024): ") + name);
}

TEST(TrackFileHandOver, TheReaderTakesOnlyWholeRecordsOfItsKind)
{
    const QByteArray rec = *vc::EncodeTrackFile(QStringLiteral("/m/a.mp3"));
    EXPECT_FALSE(vc::DecodeTrackFile(vc::kTrackFileKind, rec.constData(), rec.size() - 1)) << "truncated";
    EXPECT_FALSE(vc::DecodeTrackFile(vc::kTrackFileKind, (rec + '\0').constData(), rec.size() + 1)) << "longer";
    EXPECT_FALSE(vc::DecodeTrackFile(2, rec.constData(), rec.size())) << "another kind";
    // A null pointer is refused even when the stated size is right.
    EXPECT_FALSE(vc::DecodeTrackFile(vc::kTrackFileKind, nullptr, rec.size()));
    // A record without any zero gives all 1025 units.
    const QByteArray full(vc::kTrackFileSize, 'z');
    // The decoder stops at the end of the record instead of searching on for a terminator, so the
    // result can be one unit longer than any name the encoder accepts.
    EXPECT_EQ(vc::DecodeTrackFile(vc::kTrackFileKind, full.constData(), full.size())->size(), 1025);
}

TEST(TrackListHandOver, TheListFileOfEachSource)
{
    EXPECT_EQ(vc::TrackListFileName(int(vc::TTrackListSource::tlLibrary)), GetLibraryTempPlaylistFileName());
    EXPECT_TRUE(vc::TrackListFileName(int(vc::TTrackListSource::tlLibrary)).endsWith(QStringLiteral("Temp/TVTemp.m3u8")));
    EXPECT_EQ(vc::TrackListFileName(int(vc::TTrackListSource::tlGenerator)), GetGeneratorTempFileName(0));
    // Numbers that match no source give an empty name, which lets a receiver pass on an unchecked
    // integer.
    EXPECT_TRUE(vc::TrackListFileName(2).isEmpty());
    EXPECT_TRUE(vc::TrackListFileName(-1).isEmpty());
    // With window 0 there is no receiver, so the query and the send both report false.
    EXPECT_FALSE(vc::TrackListReceiverReady(0));
    EXPECT_FALSE(vc::SendTrackListInsert(0, vc::TTrackListSource::tlLibrary, vc::tpEnd, false));
}

} // namespace
