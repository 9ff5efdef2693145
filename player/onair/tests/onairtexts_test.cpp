// The on-air display's rules on their own: counter texts, the finishing-track warning, the
// hour label, the caption, the status panels' texts and the countdown values.
#include "player/onair/vc_onairtexts.h"

#include <gtest/gtest.h>

namespace {

TEST(OnAirTexts, FinishingTrackWarning)
{
    struct
    {
        // Both are in milliseconds, and the time left is End minus Pos. Exclude is held against
        // End, the item's whole length here, and not against the time left.
        int64_t End, Pos;
        // With Flash at 10000 the switch falls between 10399 and 10400 left, so the warning starts
        // 400 ms earlier than the bare setting. An Exclude of 0 spares nothing by length.
        int Flash, Exclude;
        bool Flashes;
    } cases[] = {
        {30000, 19601, 10000, 0, true},      // 10399 left: flashes
        {30000, 19600, 10000, 0, false},     // 10400 left: not yet
        {12000, 11000, 10000, 15000, false}, // a 12 s jingle is spared
        {12000, 11000, 10000, 0, true},      // without the exclusion every item flashes
        {15000, 14000, 10000, 15000, false}, // ending at the exclusion: spared
        {15001, 14000, 10000, 15000, true},
        {0, 0, 10000, 0, false},             // no end
    };
    // The inputs are streamed because all rows fail on the same source line.
    for (const auto &c : cases)
        EXPECT_EQ(vc::FinishingTrackFlashes(c.End, c.Pos, c.Flash, c.Exclude), c.Flashes)
            << c.End << " " << c.Pos << " " << c.Exclude;
}

TEST(OnAirTexts, CountersAndHourLabel)
{
    // 83456 ms is 83 s and 456 ms: 01:23, then tenths cut to 4, where rounding would give 5.
    EXPECT_EQ(vc::RemainingCounterText(83456, QString()), QStringLiteral("\u2013 01:23.4"));
    // The suffix for true is a narrow no-break space, invisible in a failure message, so it is
    // written as an escape.
    EXPECT_EQ(vc::RemainingCounterText(0, vc::CounterSuffix(true)), QStringLiteral("\u2013 00:00.0\u202F"));
    EXPECT_TRUE(vc::CounterSuffix(false).isEmpty());
    // A full hour reads 60:00, not 00:00: the label is 3600 s less the minutes and seconds past
    // the hour. At 13:30:15 that is 3600 - 1815 = 1785 s, or 29:45.
    EXPECT_EQ(vc::ThisHourText(QTime(13, 0, 0)), QStringLiteral("60:00"));
    EXPECT_EQ(vc::ThisHourText(QTime(13, 59, 59)), QStringLiteral("00:01"));
    EXPECT_EQ(vc::ThisHourText(QTime(13, 30, 15)), QStringLiteral("29:45"));
    // The unit follows the placeholder with no separator, so names must be matched as known words.
    // Since ?wind_speed also begins ?wind_speed_km, replacing the shorter one first would leave
    // "--_kmkm/h"; ?temp and ?temp_f overlap in the same way.
    EXPECT_EQ(vc::WeatherDashes(QStringLiteral("?temp\u00B0C ?humidity% ?wind_speed_kmkm/h")),
              QStringLiteral("--\u00B0C --% --km/h"));
    EXPECT_EQ(vc::WeatherDashes(QStringLiteral("?temp_f\u00B0F ?humidity% ?wind_speedmph")),
              QStringLiteral("--\u00B0F --% --mph"));
}

TEST(OnAirTexts, CaptionFromItsParts)
{
    struct
    {
        // Empty parts drop out with their " - " separators, but the space before the event stays,
        // hence the trailing blank in captions without one. Of the playlist path only the file
        // name is shown.
        const char *Now, *Playlist, *Event, *Caption;
    } cases[] = {
        {"", "", "", "Vellacast "},
        {"", "", "[News]", "Vellacast [News]"},
        {"", "/home/x/Morning.m3u8", "", "Vellacast - Morning.m3u8 "},
        {"Artist - Song", "/pl/Morning.m3u8", "[day.sdl/News]", "Artist - Song - Vellacast - Morning.m3u8 [day.sdl/News]"},
        {"Song", "", "", "Song - Vellacast "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vc::FormCaptionText(QString::fromUtf8(c.Now), QStringLiteral("Vellacast"), QString::fromUtf8(c.Playlist),
                                      QString::fromUtf8(c.Event)),
                  QString::fromUtf8(c.Caption))
            << c.Caption;
    // The schedule file is named only when its base name differs from the profile's: "day" against
    // "Work" here. In the next check both are "Work", so it is left out although the folders
    // differ.
    EXPECT_EQ(vc::EventCaptionPart(QStringLiteral("News"), QStringLiteral("/p/Schedule/day.sdl"), QStringLiteral("/p/Work.prf")),
              QStringLiteral("[day.sdl/News]"));
    EXPECT_EQ(vc::EventCaptionPart(QStringLiteral("News"), QStringLiteral("/p/Schedule/Work.sdl"), QStringLiteral("/p/Work.prf")),
              QStringLiteral("[News]"));
    // The base names are compared exactly.
    EXPECT_EQ(vc::EventCaptionPart(QStringLiteral("News"), QStringLiteral("/p/work.sdl"), QStringLiteral("/p/Work.prf")),
              QStringLiteral("[work.sdl/News]"));
    // Without an event name the part is empty, even though the two base names differ.
    EXPECT_TRUE(vc::EventCaptionPart(QString(), QStringLiteral("/p/a.sdl"), QStringLiteral("/p/b.prf")).isEmpty());
}

TEST(OnAirTexts, StatusPanels)
{
    // Hours appear only from 3600 s on: 3599 gives 59:59, while 3723 = 3600 + 2 * 60 + 3 gives
    // 1:02:03.
    EXPECT_EQ(vc::RecordingPanelText(true, 3599, false, 0, QStringLiteral("Recording")), QStringLiteral("Recording: 59:59"));
    EXPECT_EQ(vc::RecordingPanelText(true, 3723, false, 0, QStringLiteral("Recording")), QStringLiteral("Recording: 1:02:03"));
    // The caption belongs to the first timer alone; the second shows a bare time, joined by " | "
    // when both run.
    EXPECT_EQ(vc::RecordingPanelText(false, 0, true, 61, QStringLiteral("Recording")), QStringLiteral("01:01"));
    EXPECT_EQ(vc::RecordingPanelText(true, 5, true, 61, QStringLiteral("Recording")), QStringLiteral("Recording: 00:05 | 01:01"));

    const QString listeners = vc::ListenersPanelText(QStringLiteral("Current"), 5, QStringLiteral("Peak"), 9);
    EXPECT_EQ(listeners, QStringLiteral("Current: |5|  Peak: |9|"));
    // The bars are markers that switch bold on and off. They vanish from the runs, and the empty
    // piece after the closing bar yields no run.
    const QList<QPair<QString, bool>> runs = vc::BoldRuns(listeners);
    const QList<QPair<QString, bool>> want = {{QStringLiteral("Current: "), false},
                                              {QStringLiteral("5"), true},
                                              {QStringLiteral("  Peak: "), false},
                                              {QStringLiteral("9"), true}};
    EXPECT_EQ(runs, want);
    // Text without any bar comes back as a single bold run, not a plain one.
    EXPECT_EQ(vc::BoldRuns(QStringLiteral("plain")), (QList<QPair<QString, bool>>{{QStringLiteral("plain"), true}}));

    QString hint;
    EXPECT_EQ(vc::DTMFStatusText(false, 1, QString(), hint), QStringLiteral("error"));
    EXPECT_TRUE(vc::DTMFStatusText(true, 0, QStringLiteral("undefined"), hint).isEmpty());
    EXPECT_TRUE(vc::DTMFStatusText(true, 1, QStringLiteral("[OK] playing"), hint).isEmpty());
    // The panel gets just the first word, while the full message goes out through hint.
    EXPECT_EQ(vc::DTMFStatusText(true, 1, QStringLiteral("connecting to x"), hint), QStringLiteral("connecting"));
    EXPECT_EQ(hint, QStringLiteral("connecting to x"));

    using S = vc::TSchedulerOnState;
    const QString on = QStringLiteral("On"), off = QStringLiteral("Off"), cap = QStringLiteral("Schedule");
    EXPECT_EQ(vc::SchedulePanelText(cap, S::cbChecked, true, on, off), QStringLiteral("Schedule: On [MAN]"));
    // The grayed state still reads On and is told apart by its [OFF] mark.
    EXPECT_EQ(vc::SchedulePanelText(cap, S::cbGrayed, false, on, off), QStringLiteral("Schedule: On [OFF]"));
    EXPECT_EQ(vc::SchedulePanelText(cap, S::cbUnchecked, false, on, off), QStringLiteral("Schedule: Off"));
}

TEST(OnAirTexts, CountdownSeekAndFocus)
{
    // The position is taken from the end: 20000 - 1500 = 18500. A negative third argument
    // lengthens the countdown by its size, giving 20500 for -2000; a positive one changes nothing.
    EXPECT_EQ(vc::AfterPlayCountdown(20000, 1500, 0), 18500);
    EXPECT_EQ(vc::AfterPlayCountdown(1800, 1500, 0), 300);
    EXPECT_EQ(vc::AfterPlayCountdown(20000, 1500, -2000), 20500); // the auto intro's lead counts
    EXPECT_EQ(vc::AfterPlayCountdown(20000, 1500, 2000), 18500);
    // The 12000 is added to what is left: 15000 - 3000 + 12000 = 24000.
    EXPECT_EQ(vc::OutroCountdown(15000, 3000, 12000, 0, 0), 24000);
    // A click at 200 of 400 is half the bar, so half of 180000.
    EXPECT_EQ(vc::SeekPosition(180000, 200, 400), 90000);
    EXPECT_EQ(vc::SeekPosition(0, 200, 400), 0); // an empty bar reads length 1
    EXPECT_EQ(vc::NextVisMode(TNPVisMode::visNone), TNPVisMode::visWave);
    EXPECT_EQ(vc::NextVisMode(TNPVisMode::visWave), TNPVisMode::visSpectrum);
    EXPECT_EQ(vc::NextVisMode(TNPVisMode::visSpectrum), TNPVisMode::visNone);
    // 95500 ms is cut to 95 whole seconds, then split into 1 minute and 35 seconds.
    EXPECT_EQ(vc::RemainingFocusText(95500, 12), QStringLiteral("Remaining: 1 minutes 35 seconds. 12 listeners"));
}

} // namespace
