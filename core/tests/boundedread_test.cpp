/*
 * Checks ReadRegularFile, which loads a file only if it is a regular one and no larger than a
 * given cap. One table runs through sizes around the cap and paths that must be refused, and a
 * second test reads through a symbolic link. A refusal has to leave the caller's buffer alone and
 * name the path in the error text.
 */
#include "core/boundedread.h"
#include "testsupport/testutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using vc::ReadRegularFile;
using vc::TFileReadResult;

TEST(ReadRegularFile, ReadsUpToTheCapAndRefusesWhatIsNotARegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = dir.filePath("a.cue");
    ASSERT_TRUE(vctest::writeFile(small, QByteArray(100, 'x')));
    const QString fifo = dir.filePath("x.cue");
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A sparse 1 GiB file: refused by its size, nothing is loaded.
    const QString huge = dir.filePath("huge.cue");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(1) << 30));
    }

    struct Case
    {
        QString Name;
        qint64 Cap;
        TFileReadResult Want;
        qsizetype Size;
    };
    // The cap is inclusive: 100 bytes pass with a cap of 100 and are refused with 99. The size of
    // -1 marks refused rows, where it is not compared.
    const Case cases[] = {
        {small, 100, TFileReadResult::frOk, 100},
        {small, 1000, TFileReadResult::frOk, 100},
        {small, 99, TFileReadResult::frTooLarge, -1},
        {fifo, vc::MaxCueSheetBytes, TFileReadResult::frNotRegular, -1},
        {dir.path(), vc::MaxCueSheetBytes, TFileReadResult::frNotRegular, -1},
        {huge, vc::MaxCueSheetBytes, TFileReadResult::frTooLarge, -1},
        {dir.filePath("missing.cue"), vc::MaxCueSheetBytes, TFileReadResult::frNotFound, -1},
        {QString(), vc::MaxCueSheetBytes, TFileReadResult::frNotFound, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name.toStdString() + " cap " + std::to_string(c.Cap));
        // Filled beforehand so that a refused read which clears the buffer is noticed. A
        // successful one replaces the content: 100 bytes, not 109.
        QByteArray data("untouched");
        QString error;
        EXPECT_EQ(ReadRegularFile(c.Name, c.Cap, data, &error), c.Want);
        if (c.Want == TFileReadResult::frOk) {
            EXPECT_EQ(data.size(), c.Size);
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_EQ(data, QByteArray("untouched"));
            EXPECT_TRUE(error.contains(c.Name)) << error.toStdString();
        }
    }
}

TEST(ReadRegularFile, FollowsALinkToARegularFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("t.txt");
    ASSERT_TRUE(vctest::writeFile(target, "abc"));
    ASSERT_TRUE(QFile::link(target, dir.filePath("l.txt")));
    QByteArray data;
    EXPECT_EQ(ReadRegularFile(dir.filePath("l.txt"), 10, data), TFileReadResult::frOk);
    EXPECT_EQ(data, QByteArray("abc"));
}
