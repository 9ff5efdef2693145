/*
 * Checks the fixed-size library update record in both directions. Each good event is encoded, read
 * once by Python and once by the matching decoder, so a layout mistake shared by encoder and
 * decoder still shows. The second test feeds in events and blocks that have to be refused, and one
 * full block without a terminating zero.
 */
#include "core/libraryupdate.h"

#include "testsupport/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Python's struct reads the record as the player's layout gives it: seven day bytes, a pad
// byte, a little-endian double, 4098 bytes of UTF-16LE, six unused bytes.
QString PythonRead(const QByteArray &ARecord)
{
    QTemporaryDir dir;
    const QString fn = dir.filePath(QStringLiteral("r.bin"));
    QFile f(fn);
    // An empty answer cannot pass for a good one, since the texts expected by the caller are not
    // empty.
    if (!f.open(QIODevice::WriteOnly) || f.write(ARecord) != ARecord.size())
        return {};
    // Closing writes out what QFile still buffers, so Python finds all the bytes.
    f.close();
    QByteArray out;
    const int rc = vctest::runProgram(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import struct,sys\n"
                        "b=open(sys.argv[1],'rb').read()\n"
                        "assert len(b)==4120\n"
                        "d,t,c=struct.unpack('<7sxd4098s6x',b)\n"
                        "c=c.decode('utf-16-le').split('\\0')[0]\n"
                        "sys.stdout.buffer.write(('%s|%r|%s' % (d.decode('ascii'),t,c)).encode('utf-8'))\n"),
         fn},
        &out);
    return rc == 0 ? QString::fromUtf8(out) : QStringLiteral("python failed");
}

} // namespace

// The parts add up to 7 + 1 + 8 + 4098 + 6 = 4120 bytes. The longest command has 2049 UTF-16
// units, which fill the 4098 bytes with no room for a zero.
TEST(LibraryUpdateRecord, WrittenAsTheLayoutSaysAndReadBack)
{
    struct
    {
        const char *Name;
        vc::TLibraryUpdateEvent Event;
        QString Python;
    } cases[] = {
        {"a usual update", {"0111110", 0.125, "makelibrary <bpm> \"Rock\"|\"/m\""}, "0111110|0.125|makelibrary <bpm> \"Rock\"|\"/m\""},
        {"beyond Latin-1", {"1000001", 0.75, QString::fromUtf8("makelibrary \"Ölçü ♫\"|\"/m\"")},
         QString::fromUtf8("1000001|0.75|makelibrary \"Ölçü ♫\"|\"/m\"")},
        {"the longest command", {"0000000", 0, QString(2049, u'x')}, "0000000|0.0|" + QString(2049, u'x')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto r = vc::EncodeLibraryUpdateEvent(c.Event);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->size(), 4120);
        EXPECT_EQ(PythonRead(*r), c.Python);
        const auto back = vc::DecodeLibraryUpdateEvent(r->constData(), r->size());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.Event);
    }
}

TEST(LibraryUpdateRecord, RefusesWhatWouldNotArriveWhole)
{
    // 2050 units would take 4100 bytes, two more than the field holds.
    EXPECT_FALSE(vc::EncodeLibraryUpdateEvent({"0111110", 0.5, QString(2050, u'x')}));
    EXPECT_FALSE(vc::EncodeLibraryUpdateEvent({"011111", 0.5, "makelibrary \"A\""}));
    EXPECT_FALSE(vc::EncodeLibraryUpdateEvent({"01111102", 0.5, "makelibrary \"A\""}));
    EXPECT_FALSE(vc::EncodeLibraryUpdateEvent({"0111x10", 0.5, "makelibrary \"A\""}));

    const QByteArray whole = *vc::EncodeLibraryUpdateEvent({"0111110", 0.5, "makelibrary \"A\""});
    EXPECT_FALSE(vc::DecodeLibraryUpdateEvent(whole.constData(), 4119));
    EXPECT_FALSE(vc::DecodeLibraryUpdateEvent(nullptr, 4120));
    // The length must match exactly: 4121 is refused just like 4119.
    QByteArray longer = whole + '\0';
    EXPECT_FALSE(vc::DecodeLibraryUpdateEvent(longer.constData(), longer.size()));
    // A command without its zero ends with the field, never in the unused bytes after it.
    QByteArray full(4120, 'y');
    // The day bytes here are 'y': the decoder takes them, though the encoder refuses a day that is
    // not 0 or 1.
    const auto e = vc::DecodeLibraryUpdateEvent(full.constData(), full.size());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Command.size(), 2049);
}
