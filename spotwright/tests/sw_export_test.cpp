/*
 * Runs the export against a scratch work folder and checks what is left on disk: playlists, the
 * events file and the list of written files. A test marks advertisements on days at 8:00, calls
 * RunAdsExport, and compares its result and the files with literal expectations. The events file
 * is read back through Python, so its syntax is judged by an independent parser. The last test
 * needs no export; it checks the byte layout and the length limit of the record that hands the
 * events path to the player.
 */
#include "core/eventshandover.h"
#include "spotwright/sw_export.h"
#include "spotwright/tests/sw_testutil.h"

#include <QDir>
#include <QLocale>

using swtest::SpotwrightTest;

namespace {

// Every section of an events file as Python's configparser reads it, keys in file order.
const char *kReadEvents = R"(
import configparser, json, sys
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(sys.argv[1], encoding='utf-8-sig')
print(json.dumps([[s, list(c[s].items())] for s in c.sections()]))
)";

} // namespace

// The tests share the current settings, reached through S(), and the folder in Work. SetUp leaves
// a single block time, 8:00, so a day gives at most one block and the expected counts equal the
// number of marked days.
class Export : public SpotwrightTest
{
protected:
    void SetUp() override
    {
        SpotwrightTest::SetUp();
        // The expected file names hold English day names such as "Sun", so the locale must not
        // depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Work = Path(QStringLiteral("out"));
        S()->WorkFolder = Work; // without its trailing slash
        // Hour 8 and minute 0 must both be checked to make 8:00 a block time, the one Ad() sets
        // its marks on.
        S()->SetHours(8, true);
        S()->SetMinutes(0, true);
        S()->Second = 15;
        ASSERT_TRUE(vctest::writeFile(Path("ad.wav"), "not audio")); // durations are not needed here
    }
    // Days count from 1 for Sunday, so {1, 2} means Sunday and Monday. The object returned belongs
    // to the settings' collection; don't use it after that collection is cleared.
    TAdTrackPar *Ad(std::initializer_list<int> ADays)
    {
        TAdTrackPar *ad = S()->GetAdTracks()->AddNew();
        ad->AltTracks = {Path(QStringLiteral("ad.wav"))};
        for (int d : ADays)
            ad->GetMarks()->Add(8, 0, d);
        return ad;
    }
    // Key case and order survive the reading, so whole results can be compared as text.
    // configparser skips a file it cannot open, so "[]" alone doesn't prove that the file exists.
    QString Events() { return swtest::RunPython(QString::fromLatin1(kReadEvents), {Work + QStringLiteral("/Events.sdl")}); }
    // Looks at the top level only, hidden files included and folders left out. The sort gives
    // plain code order, which the literal lists rely on: "." before "E" before "k".
    QStringList Files()
    {
        QStringList l = QDir(Work).entryList(QDir::Files | QDir::Hidden);
        l.sort();
        return l;
    }
    QString Work;
};

TEST_F(Export, EventsFileReadByConfigparser)
{
    Ad({1, 2});
    S()->EvGroup = QStringLiteral("Ads");
    S()->EvQueue = true;
    EXPECT_EQ(vc::sw::RunAdsExport(true, false, false), 2);
    EXPECT_EQ(S()->WorkFolder, Work + QLatin1Char('/')); // stored back with its slash
    const QString sun = Work + QStringLiteral("/7 Sun_08-00.m3u8"), mon = Work + QStringLiteral("/1 Mon_08-00.m3u8");
    // The seconds of 08:00:15 come from the Second setting and don't show in the file name. The
    // two colours are the defaults, clWindowText and clWindow, written as signed integers.
    const auto section = [](const QString &AName, const QString &AFile, const QString &ADays) {
        return QStringLiteral(
                   "[\"%1\", [[\"FileName\", \"%2\"], [\"DateTime\", \"1899-12-30 08:00:15\"], [\"UseDate\", \"0\"], "
                   "[\"UseDaysOfWeek\", \"1\"], [\"Days\", \"%3\"], [\"TaskName\", \"[Spotwright]\"], [\"Enqueue\", \"1\"], "
                   "[\"Immediately\", \"0\"], [\"DelPrev\", \"0\"], [\"AddToPlaylistEnd\", \"0\"], [\"ClearPlaylist\", \"0\"], "
                   "[\"DoNotMarkAsScheduled\", \"0\"], [\"Above\", \"0\"], [\"StartEarlier\", \"0\"], [\"OverrideRelay\", \"0\"], "
                   "[\"PausePlaylist\", \"0\"], [\"MuteLev\", \"0\"], [\"FontColor\", \"-16777208\"], [\"BackColor\", "
                   "\"-16777211\"], [\"GroupName\", \"Ads\"], [\"DoNotRunIfStopped\", \"0\"], [\"UseFillers\", \"0\"], "
                   "[\"FillersRecurse\", \"1\"], [\"FillersSource\", \"\"], [\"FillerMaxAmount\", \"120\"], [\"FillerAllowMax\", "
                   "\"0\"], [\"DTMFOn\", \"0\"], [\"DTMFString\", \"\"], [\"DTMFExitOn\", \"0\"], [\"DTMFExitString\", \"\"], "
                   "[\"DTMFOnly\", \"0\"], [\"MaxTimeWaitOn\", \"0\"], [\"MaxTimeWaitSec\", \"0\"], [\"WaitAction\", \"0\"]]]")
            .arg(AName, AFile, ADays);
    };
    // Days has one digit per weekday starting at Sunday, while %n in the file name counts from
    // Monday: Sunday is "1000000" but file 7, Monday is "0100000" but file 1.
    EXPECT_EQ(Events(), QStringLiteral("[%1, %2]").arg(section("event0", sun, "1000000"), section("event1", mon, "0100000")));
    EXPECT_TRUE(QFile::exists(sun));
    EXPECT_TRUE(QFile::exists(mon));
}

TEST_F(Export, SectionNumbersFollowTheBlocksAndEmptyExportsWriteAnEmptyFile)
{
    // Monday has no advertisement and GenerateEmpty is off, so its block is skipped but still uses
    // up its number: Sunday is event0, Tuesday event2.
    Ad({1, 3});
    EXPECT_EQ(vc::sw::RunAdsExport(true, false, false), 2);
    const QString ev = Events();
    EXPECT_TRUE(ev.contains(QStringLiteral("[\"event0\"")));
    EXPECT_TRUE(ev.contains(QStringLiteral("[\"event2\"")));
    EXPECT_FALSE(ev.contains(QStringLiteral("[\"event1\"")));

    S()->GetAdTracks()->Clear();
    EXPECT_EQ(vc::sw::RunAdsExport(true, false, false), 0);
    EXPECT_EQ(Events(), QStringLiteral("[]"));
    EXPECT_EQ(Files(), (QStringList{".spotwright-export.lst", "Events.sdl"})); // last run's playlists gone
}

TEST_F(Export, UpdateEvent)
{
    S()->CreateUpdateEvent = true;
    S()->UpdateEventGroup = QStringLiteral("Sys");
    struct Case
    {
        int Period;
        bool NoUpdate;
        QString Want;
    };
    // A period of 60 starts at 00:55 and carries the repeat keys; 1440 starts at 03:00 without
    // them. In the last case the second argument of RunAdsExport suppresses the event although the
    // setting is on.
    const Case cases[] = {
        {60, false,
         "[[\"event_ads_update\", [[\"FileName\", \"adsupdate\"], [\"DateTime\", \"1899-12-30 00:55:00\"], [\"UseDate\", \"0\"], "
         "[\"UseDaysOfWeek\", \"0\"], [\"TaskName\", \"[Spotwright]\"], [\"GroupName\", \"Sys\"], [\"RepeatPeriod\", \"60\"], "
         "[\"Repeat\", \"1\"]]]]"},
        {1440, false,
         "[[\"event_ads_update\", [[\"FileName\", \"adsupdate\"], [\"DateTime\", \"1899-12-30 03:00:00\"], [\"UseDate\", \"0\"], "
         "[\"UseDaysOfWeek\", \"0\"], [\"TaskName\", \"[Spotwright]\"], [\"GroupName\", \"Sys\"]]]]"},
        {60, true, "[]"},
    };
    for (const Case &c : cases) {
        S()->UpdateEventPeriod = c.Period;
        // The update event isn't counted in the result, which stays 0 without advertisements.
        EXPECT_EQ(vc::sw::RunAdsExport(true, c.NoUpdate, false), 0);
        EXPECT_EQ(Events(), c.Want);
    }
}

TEST_F(Export, AFailingWriteLeavesThePreviousExportWholeAndForeignFilesStay)
{
    Ad({1, 2});
    ASSERT_TRUE(QDir().mkpath(Work));
    ASSERT_TRUE(vctest::writeFile(Work + QStringLiteral("/keep.m3u"), "#EXTM3U\r\nmine.mp3\r\n"));
    ASSERT_EQ(vc::sw::RunAdsExport(true, false, false), 2);
    QHash<QString, QByteArray> before;
    for (const QString &f : Files())
        before.insert(f, vctest::readFile(Work + QLatin1Char('/') + f));

    // Monday's playlist cannot be written: a plain file stands where its folder would be.
    S()->FileNameTemplate = QStringLiteral("%n/%h");
    ASSERT_TRUE(vctest::writeFile(Work + QStringLiteral("/1"), "in the way"));
    // This file was made after the snapshot, so it is added by hand to keep the comparison
    // complete.
    before.insert(QStringLiteral("1"), "in the way");
    Boxes.clear();
    EXPECT_EQ(vc::sw::RunAdsExport(true, false, false), -1);
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes.first().startsWith(QStringLiteral("Spotwright: Export error: "))) << Boxes.first().toStdString();
    QStringList names = before.keys();
    names.sort();
    EXPECT_EQ(Files(), names);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(vctest::readFile(Work + QLatin1Char('/') + it.key()), it.value()) << it.key().toStdString();
    // Files() doesn't list folders, so a leftover "7" needs its own check.
    EXPECT_FALSE(QFileInfo::exists(Work + QStringLiteral("/7"))); // Sunday's new file did not stay either

    // The next good export replaces the old playlists; the foreign one stays.
    QFile::remove(Work + QStringLiteral("/1"));
    EXPECT_EQ(vc::sw::RunAdsExport(true, false, false), 2);
    // The playlists now lie in the subfolders "7" and "1", which leaves just these three at the
    // top.
    EXPECT_EQ(Files(), (QStringList{".spotwright-export.lst", "Events.sdl", "keep.m3u"}));
    EXPECT_TRUE(QFile::exists(Work + QStringLiteral("/1/08.m3u8")));
}

TEST_F(Export, HandOverRecordBytes)
{
    const auto r = vc::EncodeEventsHandOver({QStringLiteral("C:\\A\\Events.sdl"), true});
    ASSERT_TRUE(r.has_value());
    // 1025 UTF-16 units, room for 1024 characters and a closing zero, take 2050 bytes. The Clear
    // flag is byte 2050 and a zero byte ends the record.
    ASSERT_EQ(r->size(), 2052);
    QByteArray want(2052, '\0');
    const QString p = QStringLiteral("C:\\A\\Events.sdl");
    // Low byte first; the high bytes stay zero because the path is plain ASCII.
    for (int i = 0; i < p.size(); ++i)
        want[2 * i] = char(p.at(i).unicode());
    want[2050] = 1;
    EXPECT_EQ(*r, want);
    const auto back = vc::DecodeEventsHandOver(r->constData(), r->size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Path, p);
    EXPECT_TRUE(back->Clear);
    EXPECT_FALSE(vc::DecodeEventsHandOver(r->constData(), 2051).has_value());

    // The limit is inclusive: 1024 units still leave the closing zero its place, 1025 don't.
    EXPECT_TRUE(vc::EncodeEventsHandOver({QString(1024, QLatin1Char('x')), false}).has_value());
    EXPECT_FALSE(vc::EncodeEventsHandOver({QString(1025, QLatin1Char('x')), false}).has_value());
    QString why;
    EXPECT_FALSE(vc::sw::SendEventsToPlayer(QString(1025, QLatin1Char('x')), false, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("longer than 1024"))) << why.toStdString();
    vc::sw::SetPlayerWindow(0);
    EXPECT_FALSE(vc::sw::SendEventsToPlayer(QStringLiteral("/x/Events.sdl"), false, &why)); // nobody takes it
}
