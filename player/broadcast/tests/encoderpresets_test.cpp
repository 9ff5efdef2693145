// The converter's preset file: records as the file holds them (texts with stray bytes
// behind them), read, saved and read back by an independent reader (Python).
#include "player/broadcast/encoderpresets.h"
#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vc;

namespace {

// One record as written by a program that reuses its record buffer: the bytes after each
// text are whatever was there before.
QByteArray Record(const QByteArray &AName, const QByteArray &ACommand, const QByteArray &AExt, char AStray)
{
    // A record is 366 bytes: a length byte and 100 bytes of name at 0, a length byte and 255 of
    // command at 101, a length byte and 8 of extension at 357. Filling it with AStray first leaves
    // that byte behind each text.
    QByteArray r(EncoderPresetRecordSize, AStray);
    auto put = [&](int AAt, const QByteArray &AText) {
        r[AAt] = char(AText.size());
        // As many bytes are replaced as are put in, so r keeps its size; the text must fit its
        // field.
        r.replace(AAt + 1, AText.size(), AText);
    };
    put(0, AName);
    put(101, ACommand);
    put(357, AExt);
    return r;
}

// E9 and 80 are é and € in Windows code page 1252.
const QByteArray ThreeRecords = Record("MP3 128", "lame --quiet -b 128 - ::s", "mp3", 'x') +
                                Record("Ogg \xE9t\xE9 \x80", "oggenc -Q -o ::s -", "ogg", '\x07') +
                                Record("FLAC", "flac -s -o ::s -", "flac", '\0');

TEST(EncoderPresets, ReadsRecordsInOrderAndSavesThemByteForByte)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Presets/Encoder.prs");
    ASSERT_EQ(ThreeRecords.size(), 1098);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Presets")));
    ASSERT_TRUE(vctest::writeFile(file, ThreeRecords));
    QList<TEncoderPreset> list;
    ASSERT_EQ(LoadEncoderPresets(file, list), TPresetLoadResult::plOk);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].Name, "MP3 128");
    EXPECT_EQ(list[0].Command, "lame --quiet -b 128 - ::s");
    EXPECT_EQ(list[0].Ext, "mp3");
    EXPECT_EQ(list[1].Name, QStringLiteral("Ogg été €"));
    EXPECT_EQ(list[2].Ext, "flac");

    QString error;
    ASSERT_TRUE(SaveEncoderPresets(file, list, &error)) << error.toStdString();
    // The stray bytes count here too, so a loaded preset has to carry its old record along with
    // the three texts.
    EXPECT_EQ(vctest::readFile(file), ThreeRecords);

    // A changed text is written whole with its field cleared; the others keep their bytes.
    list[1].Ext = "oga";
    const QByteArray changed = EncodeEncoderPresets(list);
    EXPECT_EQ(changed.left(366 + 357), ThreeRecords.left(366 + 357));
    // Offset 723 is the second record's extension field: ogg and the 07 bytes behind it become the
    // length 3, oga and five zeros. The size is given because the literal holds zeros.
    EXPECT_EQ(changed.mid(366 + 357, 9), QByteArray("\x03oga\0\0\0\0\0", 9));
    EXPECT_EQ(changed.mid(2 * 366), ThreeRecords.mid(2 * 366));
}

TEST(EncoderPresets, NoFileIsAnEmptyList)
{
    QTemporaryDir dir;
    // The list has an entry to begin with, so that the load is seen to clear it.
    QList<TEncoderPreset> list{MakeEncoderPreset("x", "y", "z")};
    EXPECT_EQ(LoadEncoderPresets(dir.filePath("Presets/Encoder.prs"), list), TPresetLoadResult::plOk);
    EXPECT_TRUE(list.isEmpty());
}

TEST(EncoderPresets, DamagedFilesAreRecognised)
{
    QByteArray badLength = ThreeRecords;
    badLength[366 + 101] = char(200); // a command of 200 fits, ...
    badLength[366] = char(101);       // ... a name of 101 does not
    const struct
    {
        const char *Name;
        QByteArray Bytes;
        // Loading stops at the first bad record, so badLength keeps one although its third record
        // is whole. The first case is 3 * 366 + 10 bytes long, the last 366 + 200.
        int Kept;
    } Cases[] = {
        {"part of a record at the end", ThreeRecords + QByteArray(10, 'x'), 3},
        {"a name longer than its field", badLength, 1},
        {"a record cut short", ThreeRecords.left(366 + 200), 1},
    };
    QTemporaryDir dir;
    for (const auto &c : Cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.filePath("Encoder.prs");
        ASSERT_TRUE(vctest::writeFile(file, c.Bytes));
        QList<TEncoderPreset> list;
        EXPECT_EQ(LoadEncoderPresets(file, list), TPresetLoadResult::plDamaged);
        EXPECT_EQ(list.size(), c.Kept);
    }
}

TEST(EncoderPresets, AFileThatCannotBeReadIsAReadError)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Encoder.prs");
    ASSERT_TRUE(QDir().mkpath(file)); // a folder where the file should be
    QList<TEncoderPreset> list;
    // Unlike a missing file, which loads as plOk, a path that exists and cannot be opened as a
    // file is an error.
    EXPECT_EQ(LoadEncoderPresets(file, list), TPresetLoadResult::plReadError);
    EXPECT_TRUE(list.isEmpty());
}

TEST(EncoderPresets, TextsAreCutToTheirFields)
{
    const TEncoderPreset p = MakeEncoderPreset(QString(150, 'n'), QString(300, 'c'), "extension1");
    EXPECT_EQ(p.Name.size(), 100);
    EXPECT_EQ(p.Command.size(), 255);
    EXPECT_EQ(p.Ext, "extensio");
    const QByteArray rec = EncodeEncoderPresets({p});
    ASSERT_EQ(rec.size(), 366);
    EXPECT_EQ(uint8_t(rec[0]), 100);
    // 255 fills the length byte, which read as a signed char would be -1.
    EXPECT_EQ(uint8_t(rec[101]), 255);
    EXPECT_EQ(uint8_t(rec[357]), 8);
}

TEST(EncoderPresets, CharactersTheCodePageLacksAreRefused)
{
    EXPECT_TRUE(EncoderPresetTextError(QStringLiteral("Été €"), "lame - ::s", "mp3").isEmpty());
    // Each text has something the code page lacks, and the one message must name all of it. The
    // last is a surrogate pair in UTF-16 and must come back whole.
    const QString error = EncoderPresetTextError(QStringLiteral("Ωmega"), QStringLiteral("enc 日本 ::s"),
                                                 QStringLiteral("m\U0001F600"));
    EXPECT_TRUE(error.contains(QStringLiteral("Ω")));
    EXPECT_TRUE(error.contains(QStringLiteral("日本")));
    EXPECT_TRUE(error.contains(QStringLiteral("\U0001F600")));
}

TEST(EncoderPresets, SavedFileReadByAnIndependentReader)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Presets/Encoder.prs");
    QList<TEncoderPreset> list{MakeEncoderPreset(QStringLiteral("Vorbis été"), "oggenc -Q -o ::s -", "ogg"),
                               MakeEncoderPreset("Opus", "opusenc - ::s", "opus")};
    // The folder Presets was not made here, so the save creates it; null means that no error text
    // is wanted.
    ASSERT_TRUE(SaveEncoderPresets(file, list, nullptr));
    // The offsets are spelled out again here, so the check shares no layout constants with the
    // writer. A failed assert gives a non-zero exit code.
    const QString script = QStringLiteral(
        "import sys\n"
        "b = open(sys.argv[1], 'rb').read()\n"
        "assert len(b) % 366 == 0\n"
        "for i in range(0, len(b), 366):\n"
        "    r = b[i:i + 366]\n"
        "    f = [r[o + 1:o + 1 + r[o]].decode('cp1252') for o in (0, 101, 357)]\n"
        "    sys.stdout.write('|'.join(f) + '\\n')\n");
    QByteArray out;
    ASSERT_EQ(vctest::runProgram("python3", {"-c", script, file}, &out), 0) << out.constData();
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("Vorbis été|oggenc -Q -o ::s -|ogg\nOpus|opusenc - ::s|opus\n"));
}

} // namespace
