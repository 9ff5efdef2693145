/*
 * Runs ParseCommandLine over a table of argument lists and compares the four fields it fills;
 * arguments are recognised by position as well as by spelling.
 */
#include "spotwright/sw_program.h"

#include <gtest/gtest.h>

TEST(SpotwrightCommandLine, FixedPositions)
{
    struct Case
    {
        QStringList Args;
        uint64_t Player;
        bool Hidden, Skip, Remote;
    };
    // The second row holds the largest uint64_t, so parsing through a signed or narrower type
    // would fail. A player value that is not a number gives 0, but -hidden in second place still
    // counts.
    const Case cases[] = {
        {{"-player=1234", "-hidden"}, 1234, true, false, false},
        {{"-player=18446744073709551615", "-HIDDEN", "-SkipEvents"}, 18446744073709551615ull, true, true, false},
        {{"-player=1234", "-hidden", "-remote"}, 1234, true, false, true},
        {{"-player=1234", "-hidden", "-Remote"}, 1234, true, false, false}, // exact spelling only
        {{"-hidden"}, 0, false, false, false},                              // the option must be second
        {{"-player=abc", "-hidden"}, 0, true, false, false},
        {{"-PLAYER=5", "-hidden"}, 0, true, false, false}, // the prefix is exact
        {{}, 0, false, false, false},
    };
    for (const Case &c : cases) {
        const vc::sw::TCommandLine l = vc::sw::ParseCommandLine(c.Args);
        const std::string what = c.Args.join(u' ').toStdString();
        EXPECT_EQ(l.Player, c.Player) << what;
        EXPECT_EQ(l.Hidden, c.Hidden) << what;
        EXPECT_EQ(l.Skip, c.Skip) << what;
        EXPECT_EQ(l.Remote, c.Remote) << what;
    }
}
