// The statistics frame offscreen over real stream-output settings, the outputs' own minute
// samples and a real statistics database; its CSV read back with Python's csv module.
#include "controls/suchart.h"
#include "core/broadcastsettings.h"
#include "core/formatting.h"
#include "player/broadcast/broadcast_stats.h"
#include "player/reports/dm_stats.h"
#include "player/reports/ui/fr_stats.h"
#include "testsupport/testutil.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Samples are stamped on the system's clock; the station runs two hours ahead of it.
const QDateTime GLocal(QDate(2026, 3, 7), QTime(14, 20, 30));
const QDateTime GStation = GLocal.addSecs(2 * 3600);

class StatsView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        vc::SetStatsClock([] { return GLocal; });
        Stats.Init(&Settings, [] { return GStation; }, Dir.path() + QLatin1Char('/'));
        Stats.Start();
        dm_stats = &Stats;
        Settings.bEnableBroadcast = true;
        vc::SetTotalListeners(0);
        vc::SetPeakListeners(0);
    }
    void TearDown() override
    {
        dm_stats = nullptr;
        vc::SetStatsClock({});
        vc::SetTotalListeners(0);
        vc::SetPeakListeners(0);
    }
    TBroadcastOutput *AddOutput(const QString &AServer, int AFormat = 0, const QString &AName = QString())
    {
        TBroadcastOutput *o = Settings.BOutputs->Add();
        o->sServer = AServer;
        o->iFormat = AFormat;
        o->sDisplayName = AName;
        o->bEnabled = true;
        return o;
    }
    // A sample AMinutesBack minutes before now on the samples' clock.
    static void Sample(TBroadcastOutput *AOutput, int AMinutesBack, int AListeners)
    {
        TBroadcastLock lock;
        AOutput->Q.Add(TBOListeners{AListeners, vc::ToTDateTime(GLocal.addSecs(-60 * AMinutesBack))});
    }
    std::unique_ptr<TStatsFr> Frame()
    {
        auto f = std::make_unique<TStatsFr>();
        f->resize(700, 500);
        f->Init(QString(), &Settings, {});
        f->SetStatPeriodIdx(0);
        return f;
    }
    static std::vector<int32_t> Series(const TStatsFr &F, int ALine)
    {
        std::vector<int32_t> v;
        for (int i = 0; i < F.C->FValueCount; ++i) {
            int32_t x = -2;
            F.C->OnGetData(ALine, i, x);
            v.push_back(x);
        }
        return v;
    }
    QString Label(const TStatsFr &F, int AIdx)
    {
        QString s;
        F.C->OnGetLabel(AIdx, s);
        return s;
    }
    QStringList ReadCsv(const QString &AFile)
    {
        QByteArray out;
        EXPECT_EQ(vctest::runProgram(QStringLiteral("python3"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("import csv,sys\n"
                                                     "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                                     "    for r in csv.reader(f): print('|'.join(r))"),
                                      AFile},
                                     &out),
                  0);
        return QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir Dir;
    TBroadcastSettings Settings;
    Tdm_stats Stats;
};

TEST_F(StatsView, ScaleLeavesRoomAboveTheLargestValue)
{
    const struct
    {
        int Max, MaxY;
    } cases[] = {{0, 25}, {20, 25}, {105, 150}, {21, 50}};
    TBroadcastOutput *o = AddOutput(QString());
    auto f = Frame();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Max);
        Sample(o, 0, c.Max);
        f->tmrUpdateChartTimer();
        EXPECT_EQ(f->C->MaxY(), c.MaxY);
        EXPECT_EQ(TStatsFr::ScaleFor(c.Max), c.MaxY);
    }
}

TEST_F(StatsView, PeriodsOutsideTheListSelectTheLastHour)
{
    auto f = Frame();
    for (int idx : {-1, 9, 8}) {
        SCOPED_TRACE(idx);
        f->SetStatPeriodIdx(3);
        EXPECT_FALSE(f->HourStats);
        EXPECT_EQ(f->Resolution, TStatsResolution::srDay);
        EXPECT_EQ(f->StatFrom, GStation.addSecs(-168 * 3600));
        f->SetStatPeriodIdx(idx);
        EXPECT_EQ(f->StatPeriodIdx(), 0);
        EXPECT_EQ(f->cbStatPeriod->currentIndex(), 0);
        EXPECT_TRUE(f->HourStats);
        EXPECT_EQ(f->C->FValueCount, 60);
    }
    f->SetStatPeriodIdx(2);
    EXPECT_EQ(f->Resolution, TStatsResolution::srHour);
    EXPECT_EQ(f->StatTo, GStation);
    EXPECT_EQ(f->StatFrom, GStation.addSecs(-48 * 3600));
}

TEST_F(StatsView, LastHourAddsOutputsAndBreaksWhereNoneHasASample)
{
    TBroadcastOutput *a = AddOutput(QString());
    TBroadcastOutput *b = AddOutput(QString());
    for (int back = 12; back >= 1; --back) {
        Sample(a, back, 10 + back);
        if (back != 4)
            Sample(b, back, 100);
    }
    // This minute has no sample yet.
    auto f = Frame();
    std::vector<int32_t> total = Series(*f, 0);
    ASSERT_EQ(total.size(), 60u);
    EXPECT_EQ(total[59 - 3], 113);
    EXPECT_EQ(total[59 - 4], 14); // only the first output has this minute
    EXPECT_EQ(total[59 - 12], 122);
    EXPECT_EQ(total[59 - 13], -1);
    // The last minute's counts stand for the current one until it is read.
    EXPECT_EQ(total[59], 111);
    // Each point is named by its own minute, on the station clock.
    EXPECT_EQ(Label(*f, 59), QStringLiteral("16:20"));
    EXPECT_EQ(Label(*f, 0), QStringLiteral("15:21"));
    EXPECT_EQ(f->C->LineCount(), 1);

    // A gap in both outputs breaks the total too.
    {
        TBroadcastLock lock;
        for (TBroadcastOutput *o : {a, b}) {
            o->Q.SetSize(0);
            o->Q.SetSize(60);
        }
    }
    Sample(a, 3, 5);
    Sample(a, 1, 6);
    Sample(b, 3, 7);
    f->Showindividualencoders1->setChecked(true);
    f->Showindividualencoders1Click();
    total = Series(*f, 0);
    EXPECT_EQ(total[59 - 3], 12);
    EXPECT_EQ(total[59 - 2], -1);
    EXPECT_EQ(total[59 - 1], 6);
    EXPECT_EQ(f->C->LineCount(), 3);
    EXPECT_EQ(Series(*f, 2)[59 - 1], -1);
    EXPECT_EQ(Series(*f, 2)[59 - 3], 7);
    EXPECT_EQ(Series(*f, 3)[0], -1); // beyond the series: no value
}

TEST_F(StatsView, TableNamesOutputsAndPublishesTotals)
{
    TBroadcastOutput *stats = AddOutput(QStringLiteral("   "), 0, QStringLiteral("   "));
    stats->iBitrate = 128;
    stats->TitlesRefused = QStringLiteral("Mountpoint will not accept URL updates");
    TBroadcastOutput *flac = AddOutput(QStringLiteral("http://source:secret@host2:8000/live"), 4);
    TBroadcastOutput *named = AddOutput(QStringLiteral("host3:8000"), 1, QStringLiteral("Night stream"));
    TBroadcastOutput *off = AddOutput(QStringLiteral("host4:8000"), 0);
    off->bEnabled = false;
    Settings.BOutputs->Items(0)->SetListeners(4);
    flac->SetListeners(3);
    flac->SetPeakListeners(9);
    named->StatsError = QStringLiteral("Timeout");
    named->SetListeners(2);
    auto f = Frame();
    ASSERT_EQ(f->ListView1->topLevelItemCount(), 4);
    const auto cell = [&](int ARow, int ACol) { return f->ListView1->topLevelItem(ARow)->text(ACol); };
    EXPECT_EQ(cell(0, 1), QStringLiteral("1. MP3 128k (   )"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("2. FLAC  (http://host2:8000/live)")); // no bitrate, no credentials
    EXPECT_EQ(cell(2, 1), QStringLiteral("3. Night stream"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("active, titles not sent")); // statistics only; its server takes no titles
    EXPECT_EQ(cell(1, 2), QStringLiteral("connecting")); // no reader yet
    EXPECT_EQ(cell(3, 2), QStringLiteral("off"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("3"));
    EXPECT_EQ(cell(1, 4), QStringLiteral("9"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("Timeout"));
    EXPECT_EQ(cell(0, 6), QStringLiteral("\u2022"));
    EXPECT_EQ(f->ListView1->topLevelItem(1)->foreground(2).color(), QColor(Qt::red));
    EXPECT_EQ(f->Label2->text(), QStringLiteral("Total listeners:  9"));
    EXPECT_EQ(vc::GetTotalListeners(), 9);
    EXPECT_EQ(vc::GetPeakListeners(), 9);
    EXPECT_EQ(f->lbtotalpeak->text(), QStringLiteral("Peak listeners:  9"));
    // Fewer listeners keep the peak.
    flac->SetListeners(0);
    f->ListView1->setCurrentItem(f->ListView1->topLevelItem(2));
    f->tmrUpdateTableTimer();
    EXPECT_EQ(vc::GetTotalListeners(), 6);
    EXPECT_EQ(f->lbtotalpeak->text(), QStringLiteral("Peak listeners:  9"));
    EXPECT_EQ(f->ListView1->currentItem(), f->ListView1->topLevelItem(2));
}

TEST_F(StatsView, CsvOfTheDatabaseAndTheLastHour)
{
    ASSERT_TRUE(vctest::haveProgram(QStringLiteral("sqlite3")));
    const qint64 day = QDate(1899, 12, 30).daysTo(GStation.date());
    const QString db = Dir.filePath(QStringLiteral("EncoderStats.db"));
    ASSERT_EQ(vctest::runProgram(QStringLiteral("sqlite3"),
                                 {db, QStringLiteral("INSERT INTO stats VALUES ('AAAA', 12, %1, 7, 0);"
                                                     "INSERT INTO stats VALUES ('AAAA', 3, %1, 15, 0);")
                                          .arg(day)}),
              0);
    TBroadcastOutput *o = AddOutput(QString());
    Sample(o, 2, 4);
    auto f = Frame();
    const QString file = Dir.filePath(QStringLiteral("out.csv"));

    f->SetStatPeriodIdx(1);
    EXPECT_EQ(Label(*f, 0), QStringLiteral("7"));
    ASSERT_TRUE(f->SaveCSV(file));
    EXPECT_EQ(ReadCsv(file), (QStringList{"Hour/Time|Date|Listeners", "07|2026-03-07|12", "15|2026-03-07|3"}));
    const QByteArray bytes = vctest::readFile(file);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFHour/Time,Date,Listeners\r\n07,2026-03-07,12\r\n"));
    EXPECT_TRUE(bytes.endsWith("15,2026-03-07,3\r\n"));

    f->SetStatPeriodIdx(0);
    ASSERT_TRUE(f->SaveCSV(file));
    const QStringList rows = ReadCsv(file);
    ASSERT_EQ(rows.size(), 61);
    EXPECT_EQ(rows[1], QStringLiteral("15:21|2026-03-07|0")); // no value: 0
    EXPECT_EQ(rows[58], QStringLiteral("16:18|2026-03-07|4"));
    EXPECT_EQ(rows[60], QStringLiteral("16:20|2026-03-07|0"));

    // A database that cannot answer gives an empty series: the header alone.
    Stats.Stop();
    f->SetStatPeriodIdx(4);
    ASSERT_TRUE(f->SaveCSV(file));
    EXPECT_EQ(vctest::readFile(file), QByteArray("\xEF\xBB\xBFHour/Time,Date,Listeners\r\n"));
    // A file that cannot be written leaves the old one.
    EXPECT_FALSE(f->SaveCSV(Dir.filePath(QStringLiteral("missing/out.csv"))));
}

TEST_F(StatsView, DemonstrationDataStaysAndShowsItsPeak)
{
    AddOutput(QString());
    auto f = Frame();
    f->CreateFakeData();
    EXPECT_TRUE(f->FFakeData);
    EXPECT_FALSE(f->tmrUpdateTable.isActive());
    f->tmrUpdateChartTimer();
    const std::vector<int32_t> v = Series(*f, 0);
    ASSERT_EQ(v.size(), 40u);
    const int32_t peak = *std::max_element(v.begin(), v.end());
    for (int32_t x : v) {
        EXPECT_GE(x, 50);
        EXPECT_LE(x, 57);
    }
    EXPECT_EQ(vc::GetPeakListeners(), peak);
    EXPECT_EQ(f->lbtotalpeak->text(), QStringLiteral("Peak listeners:  %1").arg(peak));
    EXPECT_EQ(f->Label2->text(), QStringLiteral("Total listeners:  %1").arg(v.back()));
    EXPECT_EQ(f->ListView1->topLevelItem(0)->text(3), QString::number(peak));
    EXPECT_FALSE(Label(*f, 39).isEmpty());
}

TEST_F(StatsView, OkButtonOnlyWithItsEvent)
{
    auto f = Frame();
    f->show();
    EXPECT_FALSE(f->btOK->isVisible());
    int clicks = 0;
    f->SetOnButtonClick([&] { ++clicks; });
    EXPECT_TRUE(f->btOK->isVisible());
    f->btOK->click();
    EXPECT_EQ(clicks, 1);
    f->SetOnButtonClick(nullptr);
    EXPECT_FALSE(f->btOK->isVisible());
}

TEST_F(StatsView, TranslatedPeriodsAndColumns)
{
    const QString lang = Dir.filePath(QStringLiteral("lang.ini"));
    ASSERT_TRUE(vctest::writeFile(lang, "[BroadcastStats.Captions]\nsPeriod0=Eine Stunde\nsColumn0=Sender\nbtSave=Sichern...\n"));
    TStatsFr f;
    f.Init(lang, &Settings, {});
    EXPECT_EQ(f.cbStatPeriod->itemText(0), QStringLiteral("Eine Stunde"));
    EXPECT_EQ(f.cbStatPeriod->itemText(1), QStringLiteral("24 hours"));
    EXPECT_EQ(f.ListView1->headerItem()->text(1), QStringLiteral("Sender"));
    EXPECT_EQ(f.ListView1->headerItem()->text(2), QStringLiteral("Status"));
    EXPECT_EQ(f.btSave->text(), QStringLiteral("Sichern..."));
}

} // namespace
