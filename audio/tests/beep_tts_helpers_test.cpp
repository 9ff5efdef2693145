/*
 * Checks the tone frequency taken from a "beep." entry, the gain derived from a speech level, and
 * the lookup of time announcement files. For the last, AnnouncementNames turns hour and minute
 * into two name parts, and FindAnnouncementFile searches a folder for each. The files hold a
 * single byte, as only their names and kind decide the match.
 */
#include "audio/beep_frequency.h"
#include "audio/tts_levels.h"

#include "testsupport/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using namespace vc;

// Text after the digits is ignored, and an entry without digits falls back to 200 Hz.
TEST(BeepFrequency, ToneFromTheEntry)
{
    struct Case
    {
        const char *Entry;
        int Hz;
    } cases[] = {{"beep.1000 #5", 1000}, {"beep.1000#5", 1000}, {"beep.440", 440}, {"beep.x", 200}, {"beep.", 200}};
    for (const Case &c : cases)
        EXPECT_EQ(BeepFrequency(c.Entry), c.Hz) << c.Entry;
}

TEST(TTSLevels, GainIsCapped)
{
    EXPECT_DOUBLE_EQ(SpeechLevelGain(-6.0), 6.0);
    EXPECT_DOUBLE_EQ(SpeechLevelGain(-50.0), 20.0); // near-silent speech is not boosted by 50 dB
    // Minus infinity is the level of pure silence; negating and capping it would give 20 dB, so it
    // must be handled apart.
    EXPECT_DOUBLE_EQ(SpeechLevelGain(-INFINITY), 0.0);
    EXPECT_DOUBLE_EQ(SpeechLevelGain(0.0), 0.0);
}

TEST(TimeAnnouncement, FirstNameContainingItInASortedListing)
{
    QTemporaryDir dir;
    for (const char *n : {"h07o.mp3", "h07.mp3", "zz-h07-m05.mp3", "m05.wav", "h070.mp3", "H08.MP3"})
        ASSERT_TRUE(vctest::writeFile(dir.filePath(n), "x"));
    QString a, b;
    AnnouncementNames(7, 5, a, b);
    EXPECT_EQ(a, "h07");
    EXPECT_EQ(b, "m05");
    // "h07o" and "h070" contain "h07" too; the sorted listing puts "h07.mp3" first.
    EXPECT_EQ(FindAnnouncementFile(dir.path(), a), dir.filePath("h07.mp3"));
    // "zz-h07-m05.mp3" contains "m05" too but sorts after "m05.wav".
    EXPECT_EQ(FindAnnouncementFile(dir.path(), b), dir.filePath("m05.wav"));
    // At minute 0 the hour name gains an "o" and "-" stands in for the minute.
    AnnouncementNames(7, 0, a, b);
    EXPECT_EQ(a, "h07o");
    EXPECT_EQ(b, "-");
    EXPECT_EQ(FindAnnouncementFile(dir.path(), a), dir.filePath("h07o.mp3"));
    // The match ignores case, and the result keeps the spelling on disk.
    EXPECT_EQ(FindAnnouncementFile(dir.path(), "h08"), dir.filePath("H08.MP3"));
    EXPECT_EQ(FindAnnouncementFile(dir.path(), "m06"), ""); // error 3003 for the engine
}

// Folders of announcements recorded with a prefix: "voice_h07.mp3" is the hour file; a
// FIFO or folder whose name fits is no announcement.
TEST(TimeAnnouncement, PrefixedNamesAreFound)
{
    QTemporaryDir dir;
    for (const char *n : {"voice_m05.mp3", "voice_h07o.mp3", "voice_h07.mp3"})
        ASSERT_TRUE(vctest::writeFile(dir.filePath(n), "x"));
    // Opening a FIFO for reading normally blocks until a writer appears, so it must not be picked
    // by name alone.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("a_h09.mp3")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a_h10.mp3")));
    EXPECT_EQ(FindAnnouncementFile(dir.path(), "h07"), dir.filePath("voice_h07.mp3"));
    EXPECT_EQ(FindAnnouncementFile(dir.path(), "h07o"), dir.filePath("voice_h07o.mp3"));
    EXPECT_EQ(FindAnnouncementFile(dir.path(), "m05"), dir.filePath("voice_m05.mp3"));
    EXPECT_EQ(FindAnnouncementFile(dir.path(), "h09"), "");
    EXPECT_EQ(FindAnnouncementFile(dir.path(), "h10"), "");
}
