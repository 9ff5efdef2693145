#include "core/datafolder.h"
#include "player/scheduler/vc_sweepers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vc;

namespace {

class SweeperSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Data.isValid());
        SetupDataFolder(Data.path() + QLatin1Char('/'), {});
    }
    void AddSweeper(const QString &AName, int ADurationMs, const QString &AArtist = QString())
    {
        TPlaylistEntry e;
        e.Filename = Data.path() + QLatin1Char('/') + AName;
        e.Duration = ADurationMs;
        e.Artist = AArtist;
        Event.FillerData.D.append(e);
    }
    QStringList LogLines()
    {
        QFile f(SweeperLogFileName());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (QString l : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (l.startsWith(QChar(0xFEFF)))
                l.remove(0, 1);
            const int at = l.indexOf(QStringLiteral("] "));
            out << (at >= 0 ? l.mid(at + 2) : l);
        }
        return out;
    }
    QTemporaryDir Data;
    TSchedule Event;
};

} // namespace

TEST_F(SweeperSearch, TenSecondGapWithAndWithoutPairs)
{
    AddSweeper(QStringLiteral("6.wav"), 6000);
    AddSweeper(QStringLiteral("12.wav"), 12000);
    AddSweeper(QStringLiteral("45.wav"), 45000);
    struct Case
    {
        bool Multiple;
        QList<QList<int>> Expected;
    };
    for (const Case &c : {Case{false, {{1}}}, Case{true, {{0, 1}, {1}}}}) {
        Event.FillerMultiple = c.Multiple;
        {
            TSweeperInsert ins(Event, 10000);
            ins.RepeatCheck = [](const TPlaylistEntry &) { return true; };
            ins.FindSweeperCombinations();
            EXPECT_EQ(ins.Combinations(), c.Expected) << c.Multiple;
        }
        EXPECT_EQ(LogLines(), QStringList{QStringLiteral("M = 1, MFc = %1, MT = 2000, RptSkip = 0")
                                              .arg(c.Expected.size())})
            << c.Multiple;
    }
}

TEST_F(SweeperSearch, RepeatProtectionAndNothingLongEnough)
{
    AddSweeper(QStringLiteral("6.wav"), 6000);
    AddSweeper(QStringLiteral("12.wav"), 12000);
    {
        TSweeperInsert ins(Event, 10000);
        ins.RepeatCheck = [](const TPlaylistEntry &e) { return !e.Filename.endsWith(QStringLiteral("12.wav")); };
        ins.FindSweeperCombinations();
        // Nothing is longer than the gap: the one candidate is "none".
        EXPECT_EQ(ins.Combinations(), (QList<QList<int>>{{-1}}));
    }
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("M = -1, MFc = 0, MT = 2147483647, RptSkip = 1")});
}

TEST_F(SweeperSearch, InsertWithoutPlaylistInsertsNothingAndLogsWholeRun)
{
    AddSweeper(QStringLiteral("12.wav"), 12000);
    {
        TSweeperInsert ins(Event, 10000);
        ins.RepeatCheck = [](const TPlaylistEntry &) { return true; };
        ins.Insert();
    }
    EXPECT_FALSE(Event.FillerData.FillerInserted);
    EXPECT_EQ(LogLines(), (QStringList{QStringLiteral("S----------------------------"), QStringLiteral("F = 10.00"),
                                       QStringLiteral("M = 0, MFc = 1, MT = 2000, RptSkip = 0"),
                                       QStringLiteral("E----------------------------")}));
}
