// Media a station has beside its music files, on the real player: a MIDI song written by a
// small Python sequencer, loaded through the remote API, listed with its length and played.
#include "tests/player_program_env.h"

#include <QUrl>

namespace {

using namespace programtest;

const char Password[] = "mediapw";

// Eight half-second notes at 120 beats a minute, as a sequencer writes a format-0 file.
const char *const MidiWriter =
    "import struct,sys\n"
    "t=b'\\x00\\xff\\x51\\x03'+(500000).to_bytes(3,'big')+b'\\x00\\xc0\\x00'\n"
    "for i in range(8):\n"
    "  t+=bytes([0,0x90,60+i,100])+b'\\x83\\x60'+bytes([0x80,60+i,0])\n"
    "t+=b'\\x00\\xff\\x2f\\x00'\n"
    "open(sys.argv[1],'wb').write(b'MThd'+struct.pack('>IHHH',6,0,1,480)+b'MTrk'+struct.pack('>I',len(t))+t)\n";

// The test goes from writing the song to listing it to playing it. Setup failures stop it at once
// through ASSERT, while the listing and playback checks use EXPECT, so a wrong listed length still
// lets the playback part run and report.
TEST_F(PlayerProgram, AMidiSongIsListedWithItsLengthAndPlays)
{
    for (const char *p : {"curl", "python3"})
        if (!vctest::haveProgram(QLatin1String(p)))
            GTEST_SKIP() << p << " missing";
    // A MIDI file holds notes and no sound, so rendering it needs a soundfont; with neither of
    // these two present the test is skipped, not failed.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2")) &&
        !QFileInfo::exists(QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2")))
        GTEST_SKIP() << "no General MIDI soundfont";
    ASSERT_TRUE(QDir().mkpath(D + QStringLiteral("Playlist")));
    const QString song = D + QStringLiteral("Playlist/song.mid");
    QByteArray out;
    // With "-c", the argument after the script text arrives as sys.argv[1], the file the script
    // writes.
    ASSERT_EQ(vctest::runProgram(QStringLiteral("python3"), {"-c", MidiWriter, song}, &out, 30000), 0) << out.constData();
    const QString list = D + QStringLiteral("Playlist/midi.m3u");
    ASSERT_TRUE(vctest::writeFile(list, "#EXTM3U\r\n" + QFile::encodeName(song) + "\r\n"));

    int port = 0;
    HWND wnd = 0;
    StartRemotePlayer(Password, port, wnd);
    // The port is captured by reference and starts at 0, so requests make sense only after
    // StartRemotePlayer.
    const auto ask = [&](const QString &AQuery) {
        return AskRemote(port, QLatin1String(Password), AQuery);
    };
    EXPECT_EQ(ask(QStringLiteral("cmd=") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("load ") + list))),
              QByteArray("OK"));
    // Four seconds of notes and the last one's release.
    QString duration;
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            const std::vector<TAttrs> t = Tracks(ask(QStringLiteral("action=getplaylist")));
            // Kept outside the lambda so that a timeout reports the last length seen, empty if
            // none was listed.
            duration = t.empty() || !t.front().count(QStringLiteral("DURATION")) ? QString() : t.front().at(QStringLiteral("DURATION"));
            double seconds = 0;
            // Folds hours, minutes and seconds alike: "1:05" gives 1, then 1 * 60 + 5 = 65, and
            // "00:04" gives 4.
            for (const QString &part : duration.split(u':'))
                seconds = seconds * 60 + part.toDouble();
            return !t.empty() && t.front().at(QStringLiteral("FILENAME")) == song && seconds >= 4 && seconds < 6;
        },
        30000))
        << "listed length: " << duration.toStdString();

    ask(QStringLiteral("cmd=play"));
    int len = 0, firstPos = -1, lastPos = -1;
    EXPECT_TRUE(vctest::waitUntil(
        [&] {
            const QByteArray info = ask(QStringLiteral("action=playbackinfo"));
            const std::vector<TAttrs> t = Tracks(info);
            if (t.empty() || t.front().at(QStringLiteral("FILENAME")) != song)
                return false;
            static const QRegularExpression re(QStringLiteral("<Playback pos=\"(\\d+)\" len=\"(\\d+)\""));
            const QRegularExpressionMatch m = re.match(QString::fromUtf8(info));
            if (!m.hasMatch())
                return false;
            len = m.captured(2).toInt();
            lastPos = m.captured(1).toInt();
            // The first position seen is the baseline, with -1 meaning none yet. If it is 300, the
            // wait ends at 1300 or later, so a position that stands still never passes.
            if (firstPos < 0)
                firstPos = lastPos;
            return lastPos >= firstPos + 1000; // it plays on
        },
        30000))
        << "len " << len << " pos " << firstPos << " -> " << lastPos;
    // Milliseconds: eight notes of 500 make 4000. Without any matching answer the length stays 0
    // and fails here.
    EXPECT_GE(len, 4000);
    EXPECT_LT(len, 5500);
}

} // namespace
