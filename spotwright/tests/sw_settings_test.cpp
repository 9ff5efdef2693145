/*
 * Checks that settings profiles, ads and grid presets survive saving and reading, and that old or
 * damaged files are handled without losing data. Most tests change an object, save it and read the
 * file into a new TSpotwrightIni, so nothing left in memory can hide a value that was not written.
 * Where the text itself matters, a Python script reads the top-level keys separately from the
 * program's own reader. The current profile name is held outside the settings object, so the test
 * that changes it has to put it back.
 */
#include "spotwright/tests/sw_testutil.h"

#include <QDir>

using swtest::SpotwrightTest;

namespace {

// The top-level "Key = value" lines of a settings text file, read by Python.
const char *kReadTopKeys = R"(
import re, sys, json
keys = {}
for line in open(sys.argv[1], encoding='utf-8'):
    m = re.match(r'^  (\w+) = (.*)$', line.rstrip('\r\n'))
    if m: keys[m.group(1)] = m.group(2)
print(json.dumps(keys))
)";

} // namespace

// Adds nothing to the shared fixture except a suite name of its own.
class Profiles : public SpotwrightTest
{
};

TEST_F(Profiles, SavedKeysAreReadBackByAnIndependentReaderAndThePasswordIsNotInClear)
{
    S()->SetHours(8, true);
    S()->SetMinutes(30, true);
    S()->Second = 15;
    S()->RemotePort = 9100;
    S()->RemotePassword = QStringLiteral("op:s3cret");
    S()->PlaylistFormat = 0;
    S()->EvGroup = QStringLiteral("Ads");
    TAdTrackPar *ad = S()->GetAdTracks()->AddNew();
    ad->GetMarks()->Add(8, 30, 2);
    ad->AltTracks = {QStringLiteral("/ads/a.mp3"), QStringLiteral("/ads/b.mp3")};
    const QString file = vc::sw::GetDefaultSettingsFileName();
    ASSERT_TRUE(S()->Save(file));
    EXPECT_TRUE(QFile::exists(file + QStringLiteral(".bak")));

    const QString json = swtest::RunPython(QString::fromLatin1(kReadTopKeys), {file});
    // One character per hour, counted from 0, so hour 8 is the ninth.
    EXPECT_TRUE(json.contains(QStringLiteral("\"SHours\": \"'000000001000000000000000'\""))) << json.toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral("\"Second\": \"15\""))) << json.toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral("\"RemotePort\": \"9100\""))) << json.toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral("\"PlaylistFormat\": \"0\""))) << json.toStdString();
    EXPECT_FALSE(json.contains(QStringLiteral("s3cret")));
    // The script sees only top-level keys; this looks through the whole file.
    EXPECT_FALSE(vctest::readFile(file).contains("s3cret"));

    // A new object, so the values below can only come from the file. The password must be readable
    // again although the file does not show it.
    TSpotwrightIni back;
    ASSERT_TRUE(back.Read(file));
    EXPECT_EQ(back.RemotePassword, QStringLiteral("op:s3cret"));
    EXPECT_EQ(back.Second, 15);
    EXPECT_TRUE(back.GetHours(8));
    EXPECT_TRUE(back.GetMinutes(30));
    ASSERT_EQ(back.GetAdTracks()->Count(), 1);
    const TAdTrackPar *b = back.GetAdTracks()->GetItem(0)->GetValue();
    EXPECT_TRUE(b->HasMark(8, 30, 2));
    EXPECT_EQ(b->AltTracks, ad->AltTracks);
    EXPECT_EQ(b->Priority, 49); // made by the program: not upgraded again
}

TEST_F(Profiles, DefaultsOfAFreshProfile)
{
    // A local object rather than S(), so nothing the fixture may have set can get in the way.
    TSpotwrightIni s;
    EXPECT_EQ(s.FileNameTemplate, QStringLiteral("%n %d_%h-%m"));
    EXPECT_EQ(s.PlaylistFormat, 1);
    EXPECT_EQ(s.WorkFolder, vc::sw::SettingsFolder() + QStringLiteral("AdPlaylists/"));
    EXPECT_TRUE(s.ResolveTypeConflicts);
    EXPECT_EQ(s.SweeperMargin, 2000);
    EXPECT_EQ(s.MaxSweepers, 2);
    EXPECT_EQ(s.SeparatorProbability, 100);
    EXPECT_TRUE(s.EvFillersRecurse);
    EXPECT_EQ(s.EvFillerMaxAmount, 120);
    // The top byte is set, so the colours are compared as unsigned numbers to avoid a negative
    // value on one side.
    EXPECT_EQ(uint32_t(s.EvFontColor), 0xFF000008u);
    EXPECT_EQ(uint32_t(s.EvBackColor), 0xFF000005u);
    EXPECT_EQ(s.RemotePort, 9000);
    EXPECT_TRUE(s.RemoteExportAudio);
    EXPECT_EQ(s.State, -1);
    EXPECT_EQ(s.Style, QStringLiteral("Windows"));
    EXPECT_EQ(s.ColorFontUnchecked, 0x808080u);
    EXPECT_TRUE(s.FirstRun);
    TAdTrackPar ad;
    EXPECT_EQ(ad.Priority, 49);
    EXPECT_FALSE(ad.PriorityUpdated);
    EXPECT_TRUE(ad.Active);
    // The end hour counts as played in full, so 23 reaches to the end of the day.
    EXPECT_EQ(ad.EndH, 23);
    EXPECT_EQ(ad.BgColor, clWindow);
    TMarkItem m;
    // Unset is -1 because 0 is a real hour and a real minute.
    EXPECT_EQ(m.Hour, -1);
    EXPECT_EQ(m.Minute, -1);
    EXPECT_EQ(m.Day, -1);
}

TEST_F(Profiles, HoursAndMinutesRules)
{
    TSpotwrightIni s;
    EXPECT_FALSE(s.GetHours(0)); // empty: no block hour
    // Setting an hour on an empty string first brings it to the full 24 characters.
    s.SetHours(5, true);
    EXPECT_EQ(s.SHours, QStringLiteral("000001000000000000000000"));
    s.SHours = QString(23, QLatin1Char('1')); // wrong length loses its selection
    // Reading is enough to repair the string: after this call it holds 24 zeros, and the old
    // selection is gone.
    EXPECT_FALSE(s.GetHours(3));
    EXPECT_EQ(s.SHours, QString(24, QLatin1Char('0')));
    s.SetHours(24, true); // outside: writes nothing
    s.SetHours(-1, true);
    EXPECT_EQ(s.SHours, QString(24, QLatin1Char('0')));
    EXPECT_FALSE(s.GetHours(24));
    // Minutes and hours are set in descending order here, yet the lists must come out ascending
    // and without leading zeros.
    s.SetMinutes(59, true);
    s.SetMinutes(0, true);
    QStringList h, m;
    s.SetHours(9, true);
    s.SetHours(8, true);
    s.GetHoursAndMinutesList(h, m);
    EXPECT_EQ(h, (QStringList{"8", "9"}));
    EXPECT_EQ(m, (QStringList{"0", "59"}));
}

TEST_F(Profiles, OldPrioritiesUpgradeOnceAndProgramMadeAdsKeepTheirs)
{
    struct Case
    {
        int Stored;
        bool Updated;
        int Want;
    };
    // An old value v becomes 10 * v + 9, limited to 98: 3 gives 39, 0 gives 9, while 9 would give
    // 99 and 12 would give 129, so both end at 98. With the flag set the value is left alone, even
    // 0.
    const Case cases[] = {{3, false, 39}, {12, false, 98}, {0, false, 9}, {5, false, 59}, {9, false, 98},
                          {49, true, 49}, {98, true, 98}, {0, true, 0}};
    for (const Case &c : cases) {
        TAdTrackPar *ad = S()->GetAdTracks()->Add()->GetValue();
        ad->Priority = c.Stored;
        ad->PriorityUpdated = c.Updated;
    }
    const QString file = Path(QStringLiteral("p.adsprofile"));
    ASSERT_TRUE(S()->Save(file));
    // The first round saves what it upgraded, flag included. Without the flag the second read
    // would turn 39 into 399 and so into 98.
    for (int round = 0; round < 2; ++round) { // the second read keeps the upgraded values
        TSpotwrightIni back;
        ASSERT_TRUE(back.Read(file));
        ASSERT_EQ(back.GetAdTracks()->Count(), int(std::size(cases)));
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const TAdTrackPar *ad = back.GetAdTracks()->GetItem(i)->GetValue();
            EXPECT_EQ(ad->Priority, cases[i].Want) << "case " << i << " round " << round;
            EXPECT_TRUE(ad->PriorityUpdated);
        }
        ASSERT_TRUE(back.Save(file));
    }
}

TEST_F(Profiles, CleanMarksDropsSlotsThatAreNoLongerBlockTimes)
{
    S()->SetHours(7, true);
    S()->SetMinutes(30, true);
    S()->SetMinutes(0, true);
    TAdTrackPar *ad = S()->GetAdTracks()->AddNew();
    ad->GetMarks()->Add(7, 30, 1);
    ad->GetMarks()->Add(7, 0, 1);
    ad->GetMarks()->Add(8, 0, 1);
    // Hour 8 is not checked, so the 8:00 mark goes and the two marks at hour 7 stay.
    ad->GetMarks()->CleanMarks();
    EXPECT_EQ(ad->GetMarks()->Count(), 2);
    EXPECT_TRUE(ad->HasMark(7, 30, 1)); // a Sunday slot
    // Unchecking a minute does not by itself touch the marks; they go with the next CleanMarks().
    S()->SetMinutes(30, false);
    ad->GetMarks()->CleanMarks();
    EXPECT_EQ(ad->GetMarks()->Count(), 1);
    EXPECT_FALSE(ad->HasMark(7, 30, 1));
    // Indexes move up when a mark is removed: 7:00 was at 1 and is now at 0.
    EXPECT_EQ(ad->GetMarkIdx(7, 0, 1), 0);
}

TEST_F(Profiles, IndexOfFindsTheObjectNotAnEqualCopy)
{
    TAdTrackPar *ad = S()->GetAdTracks()->AddNew();
    ad->DisplayName = QStringLiteral("Car dealer");
    TAdTrackPar copy;
    // The copy has the same contents, so only a comparison by address can tell the two apart.
    copy.Assign(*ad);
    EXPECT_EQ(copy.DisplayName, ad->DisplayName);
    EXPECT_EQ(S()->GetAdTracks()->IndexOf(ad), 0);
    EXPECT_EQ(S()->GetAdTracks()->IndexOf(&copy), -1);
}

TEST_F(Profiles, LegacyAdvertisementFiles)
{
    // Audio gone: defaults, flagged as upgraded.
    auto gone = vc::sw::LoadLegacyAdFile(Path(QStringLiteral("gone.mp3")));
    EXPECT_EQ(gone->Priority, 49);
    EXPECT_TRUE(gone->PriorityUpdated);
    EXPECT_TRUE(gone->Active);
    EXPECT_EQ(gone->GetMarks()->Count(), 0);

    // An old parameter file beside its audio file: its priority upgraded.
    const QString audio = Path(QStringLiteral("spot.mp3"));
    // One byte is enough, as the audio only has to exist beside its parameter file.
    ASSERT_TRUE(vctest::writeFile(audio, "x"));
    // Built on the parameter file's name, so Save() writes there. The upgraded flag is still off,
    // which is why 3 is read back as 39.
    TAdTrackPar old(vc::sw::GetLegacyAdFileName(audio));
    old.Priority = 3;
    old.GetMarks()->Add(8, 0, 2);
    old.Save();
    auto ad = vc::sw::LoadLegacyAdFile(audio);
    EXPECT_EQ(ad->Priority, 39);
    EXPECT_TRUE(ad->PriorityUpdated);
    EXPECT_TRUE(ad->HasMark(8, 0, 2));
    // The loaded ad refers to the audio file, not to the parameter file it was read from.
    EXPECT_EQ(ad->AdFN, audio);
}

TEST_F(Profiles, ADamagedProfileComesBackFromItsBackupAndIsNeverSavedOver)
{
    const QString file = vc::sw::GetDefaultSettingsFileName();
    S()->Second = 42;
    ASSERT_TRUE(S()->Save(file)); // file and .bak
    // Only the main file is damaged; the .bak written by the save above still holds 42.
    ASSERT_TRUE(vctest::writeFile(file, "object TSpotwrightIni\n  Second = \n  garbage <<<\n"));
    TSpotwrightIni back;
    // Recovery from the backup counts as a successful read, so the message box is the only sign of
    // it.
    EXPECT_TRUE(back.Read(file));
    EXPECT_EQ(back.Second, 42);
    EXPECT_FALSE(Boxes.isEmpty()); // the user is told

    // Neither readable: defaults, and the file is not replaced by them.
    const QByteArray damaged = "object TSpotwrightIni\n  <<<\n";
    ASSERT_TRUE(vctest::writeFile(file, damaged));
    ASSERT_TRUE(vctest::writeFile(file + QStringLiteral(".bak"), damaged));
    TSpotwrightIni none;
    EXPECT_FALSE(none.Read(file));
    EXPECT_EQ(none.Second, 0);
    // After a failed read the object holds mere defaults, and Save() to that file refuses, so the
    // damaged text stays on disk for a later rescue.
    EXPECT_FALSE(none.Save(file));
    EXPECT_EQ(vctest::readFile(file), damaged);
}

TEST_F(Profiles, ProfileNamesAndFiles)
{
    EXPECT_TRUE(vc::sw::IsDefaultProfile());
    EXPECT_EQ(vc::sw::GetCurrentSettingsFileName(), Path(QStringLiteral("spotwright.ini")));
    // The default profile is recognised by its file name whatever the case of the letters.
    vc::sw::SetCurrentProfile(vc::sw::GetDefaultSettingsFileName().toUpper());
    EXPECT_TRUE(vc::sw::IsDefaultProfile());
    vc::sw::SetCurrentProfile(QStringLiteral("Weekend"));
    EXPECT_FALSE(vc::sw::IsDefaultProfile());
    EXPECT_EQ(vc::sw::GetCurrentSettingsFileName(), Path(QStringLiteral("Profile/Spotwright/Weekend.adsprofile")));
    QDir().mkpath(vc::sw::GetProfileFolder());
    ASSERT_TRUE(vctest::writeFile(vc::sw::GetProfileFileName(QStringLiteral("Weekend")), ""));
    // A file with another extension, which must not appear in the list; profile names are listed
    // without theirs.
    ASSERT_TRUE(vctest::writeFile(vc::sw::GetProfileFolder() + QStringLiteral("notes.txt"), ""));
    EXPECT_EQ(vc::sw::GetProfileList(), QStringList{QStringLiteral("Weekend")});
    EXPECT_EQ(vc::sw::GetGridPresetFileName(QStringLiteral("Mornings")), Path(QStringLiteral("Presets/Spotwright/Mornings.grid")));
    // An empty name means the default profile. Without this, tests that run later in the same
    // process would start in Weekend.
    vc::sw::SetCurrentProfile(QString());
}

TEST_F(Profiles, GridPresetsKeepTheMarks)
{
    TAdTrackPar ad;
    ad.GetMarks()->Add(8, 30, 2);
    ad.GetMarks()->Add(17, 0, 6);
    // Differs from the default of 49, so it would show up in the preset if ads were saved whole.
    ad.Priority = 9;
    ASSERT_TRUE(vc::sw::SaveGridPreset(QStringLiteral("Rush hours"), ad));
    EXPECT_EQ(vc::sw::GetGridPresetList(), QStringList{QStringLiteral("Rush hours")});
    const QString json = swtest::RunPython(QString::fromLatin1(kReadTopKeys), {vc::sw::GetGridPresetFileName(QStringLiteral("Rush hours"))});
    EXPECT_FALSE(json.contains(QStringLiteral("\"Priority\": \"9\""))); // only the marks matter

    TAdTrackPar other;
    // Loading replaces the marks rather than adding to them: the count below is 2, not 3.
    other.GetMarks()->Add(1, 1, 1);
    ASSERT_TRUE(vc::sw::LoadGridPreset(QStringLiteral("Rush hours"), other));
    EXPECT_EQ(other.GetMarks()->Count(), 2);
    EXPECT_TRUE(other.HasMark(8, 30, 2));
    EXPECT_TRUE(other.HasMark(17, 0, 6));
    EXPECT_FALSE(vc::sw::LoadGridPreset(QStringLiteral("missing"), other));
    // A preset that cannot be loaded leaves the ad's marks as they were.
    EXPECT_EQ(other.GetMarks()->Count(), 2);
}
