// The options dialog on real settings objects: the tree and its cards, the conversions
// between shown and stored values, OK saving through the store (read back by Python) and
// Cancel leaving files and objects as they were; the keyboard and the layout at larger
// fonts with longer texts.
#include "player/settings/frm_settings.h"
#include "player/settings/frm_settings_style.h"
#include "player/settings/settings_values.h"
#include "controls/suaccessible.h"
#include "player/settings/tests/settings_testutil.h"

#include "core/interfacestyle.h"
#include "core/playerini.h"
#include "core/profile.h"
#include "core/settingscollections.h"
#include "core/settingsstore.h"
#include "core/sounddevices.h"
#include "core/systemini.h"
#include "testsupport/testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <iostream>

#include "testsupport/accessibilitycheck.h"

#include <cmath>
#include <functional>

namespace {

using settingstest::FirstDifference;
using settingstest::SavedKeys;

// Holds what each test starts from: a temporary folder and new player, system and profile objects,
// which the dialog reads on showing and writes on OK. The members are public because the table of
// conversions below reaches them through a plain Settings reference, and C++ refuses protected
// access from a derived test class by way of its base type.
class Settings : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        vc::InstallAccessibleControls(); // as the program does before its first window
        // Tops the list up to seven devices, so that indexes 0 to 6 exist; a list that already has
        // seven or more is left alone.
        while (System.OutputDevice->Count() < 7)
            System.OutputDevice->Add();
    }
    // Comes back by value and is built anew on each call, so a test may change a path in its own
    // copy without moving the files of the others. The objects behind it are the fixture's.
    TSettingsTargets Targets() { return settingstest::TargetsIn(Dir, Player, System, Prof); }
    // Opens the dialog on row ARow of the tree, counted over the whole tree with sub-categories
    // included, or on sub-category ASub of that row; -1 means none. The two selection fields must
    // be set before FormShow(), which acts on them. The window itself stays hidden: a test that
    // clicks or measures calls show() on its own.
    std::unique_ptr<TfrmSettings> Open(int ARow = 0, int ASub = -1)
    {
        auto f = std::make_unique<TfrmSettings>(nullptr, Targets());
        f->ItemSel = ARow;
        f->ItemSelSub = ASub;
        f->FormShow();
        return f;
    }
    // The profile is the one settings file that OK does not write, so tests save it here
    // themselves.
    QString Prf() const { return Dir.filePath(QStringLiteral("test.prf")); }

protected:

public:
    QTemporaryDir Dir;
    TPlayerIni Player;
    TSystemIni System;
    TProfileStd Prof;
    // Collects the texts of message boxes in Texts, where a test can look for them after the call
    // that raised them.
    settingstest::BoxRecorder Boxes;
};

// Types AText into the one-line query that opens next, and presses OK.
void AnswerQuery(const QString &AText)
{
    // The query is modal and blocks whoever opens it, so the answer has to be queued before the
    // button is clicked. The zero timer fires inside the event loop of the query; if no dialog
    // with a line edit is active by then, the function queues itself again and keeps trying. Call
    // it directly before the one action that opens the query.
    QTimer::singleShot(0, [AText] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QLineEdit *e = d ? d->findChild<QLineEdit *>() : nullptr;
        if (!e) {
            AnswerQuery(AText);
            return;
        }
        e->setText(AText);
        d->accept();
    });
}

// Reads any number control by name, whatever its kind, by trying one type after the other;
// Control() gives null when the name belongs to another type. A drop-down yields its index and not
// its text, with -1 for no selection.
double Shown(TfrmSettings &AForm, const char *AName)
{
    if (auto *d = AForm.Control<QDoubleSpinBox>(AName))
        return d->value();
    if (auto *i = AForm.Control<QSpinBox>(AName))
        return i->value();
    if (auto *s = AForm.Control<QSlider>(AName))
        return s->value();
    if (auto *c = AForm.Control<QComboBox>(AName))
        return c->currentIndex();
    // The added failure names the missing control. NAN then fails a nearness check too, because it
    // compares false with every number.
    ADD_FAILURE() << "no number control " << AName;
    return NAN;
}

} // namespace

TEST(SettingsValues, TimeZoneFormsAndPercentEntries)
{
    struct Case
    {
        // Stored is the text that formatting the parsed parts must give back; it is null for the
        // input that does not parse, and the loop leaves before reading it.
        const char *Text;
        bool Parsed;
        bool Negative;
        int H, M, S;
        const char *Stored;
    };
    // Seconds may be left out, and the stored form is padded and signed: "+5:30" becomes
    // "+05:30:00". A bare "0" parses as zero hours and is written with a plus sign.
    const Case cases[] = {{"-05:30:00", true, true, 5, 30, 0, "-05:30:00"},
                          {"+5:30", true, false, 5, 30, 0, "+05:30:00"},
                          {"-10:00", true, true, 10, 0, 0, "-10:00:00"},
                          {"0", true, false, 0, 0, 0, "+00:00:00"},
                          {"x", false, false, 0, 0, 0, nullptr}};
    for (const Case &c : cases) {
        vc::TTimeZoneParts t;
        ASSERT_EQ(vc::ParseTimeZoneOffset(QLatin1String(c.Text), t), c.Parsed) << c.Text;
        if (!c.Parsed)
            continue;
        EXPECT_EQ(t.Negative, c.Negative) << c.Text;
        EXPECT_EQ(t.Hours, c.H) << c.Text;
        EXPECT_EQ(t.Minutes, c.M) << c.Text;
        EXPECT_EQ(t.Seconds, c.S) << c.Text;
        EXPECT_EQ(vc::FormatTimeZoneOffset(t), QLatin1String(c.Stored)) << c.Text;
    }
    // The percent sign is dropped from an entry, and an empty entry counts as 100, the unscaled
    // size.
    EXPECT_EQ(vc::PercentEntryValue(QStringLiteral("115%")), 115);
    EXPECT_EQ(vc::PercentEntryValue(QString()), 100);
    // These need rounding, not truncation. 2.01 has no exact double and 2.01 * 1000 comes out just
    // below 2010, so a plain cast to int would store 2009.
    EXPECT_EQ(vc::SecondsToMs(2.01), 2010);
    EXPECT_EQ(vc::SecondsToMs(0.35), 350);
}

TEST(SettingsValues, StyleNames)
{
    // The reserved check ignores case but compares the whole name, so "DARK" is taken while
    // "Darker", and even "Dark " with its trailing space, are not.
    for (const char *n : {"dark", "DARK", "Light", "flat", "Black"})
        EXPECT_TRUE(IsReservedStyleName(QLatin1String(n))) << n;
    for (const char *n : {"Darker", "Dark ", "Lights"})
        EXPECT_FALSE(IsReservedStyleName(QLatin1String(n))) << n;
    // A style name becomes a file name in the Style folder. Separators and ".." would lead out of
    // that folder or into another, an empty name leaves nothing to call the file, and "dark" is
    // reserved.
    for (const char *n : {"../x", "a/b", "a\\b", "..", "", "dark"})
        EXPECT_FALSE(vc::IsUsableStyleName(QLatin1String(n))) << n;
    EXPECT_TRUE(vc::IsUsableStyleName(QStringLiteral("Darker")));
}

TEST_F(Settings, EveryBoundRowNamesAPropertyOfItsObject)
{
    auto f = Open();
    // The lower bound keeps the loop below from passing on a list that is empty or mostly
    // unfilled.
    ASSERT_GT(f->BoundProperties.size(), 150);
    // Properties are bound by their names as strings, which the compiler cannot check.
    // indexOfProperty() gives -1 for a name the class does not declare, whereas Qt's setProperty()
    // would quietly attach a dynamic property under a misspelt name and the setting would be lost.
    for (const auto &[obj, prop] : f->BoundProperties)
        EXPECT_GE(obj->metaObject()->indexOfProperty(prop.constData()), 0)
            << obj->metaObject()->className() << "." << prop.constData();
}

// Every row of the tree opens its card, inner card and title.
TEST_F(Settings, EveryRowOpensItsCardAndTitle)
{
    struct Row
    {
        int Card;
        const char *Inner; // the inner panel, or null
        int InnerCard;
        const char *Title;
    };
    // The index is the row number in the tree. Sizing the array by RowCount makes surplus entries
    // a compile error, and a new row without an entry here gets card 0 and no title, which the
    // title check then reports.
    const Row rows[TfrmSettings::RowCount] = {
        {0, nullptr, 0, "General"},
        {1, nullptr, 0, "File Types"},
        {2, "PageControl1", 0, "Playback"},
        {2, "PageControl1", 1, "Playback - Miscellaneous"},
        {2, "PageControl1", 2, "Playback - Fading"},
        {2, "PageControl1", 3, "Playback - Voice Tracking"},
        {4, nullptr, 0, "Recording"},
        {5, "SuPageControl1", 0, "View"},
        {5, "SuPageControl1", 1, "View - Style"},
        {6, nullptr, 0, "Silence Detector"},
        {7, "SuPageControl2", 0, "Broadcast"},
        {7, "SuPageControl2", 1, "Broadcast - Metadata"},
        {8, "CardPanel1", 0, "Report"},
        {8, "CardPanel1", 1, "Report - Notifications"},
        {9, nullptr, 0, "Video"},
        {10, nullptr, 0, "Controls"},
        {11, nullptr, 0, "DTMF"},
        {12, nullptr, 0, "API"},
        {13, nullptr, 0, "Scheduler"},
        {14, nullptr, 0, "Relay"},
    };
    // Indexed by card and not by row, so rows that share a card share a help topic: row 13
    // (notifications) is on card 8 and gets "log_files___reports.htm". The entry for card 3 is a
    // place holder that keeps the later ones aligned, since no row opens that card.
    const char *topics[] = {"general.htm", "file_types.htm", "playback.htm", "fx.htm", "microphone___line-in.htm",
                            "view.htm", "silence_detector.htm", "broadcast.htm", "log_files___reports.htm", "video.htm",
                            "controls.htm", "dtmf.htm", "remote_control_api.htm", "schedule_settings.htm", "relay.htm"};
    for (int r = 0; r < TfrmSettings::RowCount; ++r) {
        // A new dialog for each row shows that opening on the row is enough, without a visit to
        // other cards first.
        auto f = Open(r);
        ASSERT_EQ(f->TreeView1->currentItem(), f->RowNode(r)) << r;
        EXPECT_EQ(f->pcSettings->currentIndex(), rows[r].Card) << r;
        if (rows[r].Inner) {
            EXPECT_EQ(f->Control<QStackedWidget>(rows[r].Inner)->currentIndex(), rows[r].InnerCard) << r;
        }
        EXPECT_EQ(f->GroupBox8->text(), QLatin1String(rows[r].Title)) << r;
        // Metadata is the exception to the topic by card: it shares card 7 with Broadcast but has
        // a help page of its own.
        const bool metadata = r == 11;
        EXPECT_EQ(f->HelpTopic(), QLatin1String(metadata ? "metadata.htm" : topics[rows[r].Card])) << r;
    }
    // Row 2 with sub-category 1 is Fading; going back to Playback shows the Devices card.
    auto f = Open(2, 1);
    // Sub-categories count from 0 below their parent: under Playback, 0 is Miscellaneous, 1 is
    // Fading and 2 is Voice Tracking. The inner card is therefore 2, because the parent row itself
    // takes inner card 0.
    EXPECT_EQ(f->GroupBox8->text(), QStringLiteral("Playback - Fading"));
    EXPECT_EQ(f->PageControl1->currentIndex(), 2);
    f->TreeView1->setCurrentItem(f->RowNode(2));
    EXPECT_EQ(f->PageControl1->currentIndex(), 0);
    // Out of range selects nothing; no row leads to the spare card.
    EXPECT_EQ(Open(2, 5)->TreeView1->currentItem(), nullptr);
    // Valid rows end at 19. The case after this one asks for the first sub-category of File Types,
    // which has none.
    EXPECT_EQ(Open(20)->TreeView1->currentItem(), nullptr);
    EXPECT_EQ(Open(1, 0)->TreeView1->currentItem(), nullptr);
    for (int r = 0; r < TfrmSettings::RowCount; ++r)
        EXPECT_NE(f->RowNode(r)->data(0, Qt::UserRole).toInt(), 3);
}

// One table of stored value -> shown value -> stored after OK.
TEST_F(Settings, ConversionsBetweenShownAndStoredValues)
{
    struct Case
    {
        // Store prepares the objects before the dialog opens, and null leaves them as they are.
        // Shown is the number expected in Control, with NAN for a case where it is not compared.
        // Check looks at the objects once OK has stored them.
        const char *Name;
        std::function<void(Settings &)> Store;
        const char *Control;
        double Shown;
        std::function<void(TfrmSettings &)> Edit; // null: OK with what is shown
        std::function<void(Settings &)> Check;    // after OK
        // Proves that showing alone changes nothing: a value the dialog corrects on screen must
        // still be the old one in the object until OK.
        std::function<void(Settings &)> BeforeOk; // after showing, before OK
    };
    // Turns a linear level into decibels: 0.01 gives 20 * -2 = -40. Zero has no finite logarithm,
    // which is why the threshold 0 case expects the fixed floor of -60 instead.
    auto db = [](double A) { return 20 * std::log10(A); };
    // Many cases show that OK stores what is on screen and not what was there before. Threshold 0
    // is shown as -60 dB and stored as 10^(-60/20) = 0.001; a mute level of -40 is shown and
    // stored as -31; 2500 ms is shown as 2 whole seconds and stored as 2000. Others hold the
    // opposite: DTMF source 7 passes through OK unchanged. The fade-out expected in the cart case
    // is read while the table is built, when Prof still has its starting values.
    const Case cases[] = {
        {"threshold 0", [](Settings &s) { s.Player.Threshold = 0; }, "uThreshold", -60, nullptr,
         [](Settings &s) { EXPECT_NEAR(s.Player.Threshold, 0.001, 1e-12); },
         [](Settings &s) { EXPECT_EQ(s.Player.Threshold, 0.0); }},
        {"threshold 0.01", [](Settings &s) { s.Prof.QThreshold = 0.01; }, "uQThreshold", db(0.01), nullptr,
         [](Settings &s) { EXPECT_NEAR(s.Prof.QThreshold, 0.01, 1e-12); }, nullptr},
        {"mute -40", [](Settings &s) { s.Prof.MuteLevel = -40; }, "mutelev", -31, nullptr,
         [](Settings &s) { EXPECT_EQ(s.Prof.MuteLevel, -31); }, nullptr},
        {"flash 2500", [](Settings &s) { s.Prof.FlashFinishingTrackMs = 2500; }, "uFlashFinishingTrack", 2, nullptr,
         [](Settings &s) { EXPECT_EQ(s.Prof.FlashFinishingTrackMs, 2000); }, nullptr},
        {"stop fade 0.35", nullptr, "uStopFadeOut", NAN,
         [](TfrmSettings &f) { f.Control<QDoubleSpinBox>("uStopFadeOut")->setValue(0.35); },
         [](Settings &s) { EXPECT_EQ(s.Prof.StopFadeDuration, 350); }, nullptr},
        {"relay fade 2.01", [](Settings &s) { s.Player.RelayFadeIn = 0; }, "uRelayFadeIn", 0.0,
         [](TfrmSettings &f) { f.Control<QDoubleSpinBox>("uRelayFadeIn")->setValue(2.01); },
         [](Settings &s) { EXPECT_EQ(s.Player.RelayFadeIn, 2010); }, nullptr},
        {"cart delay follows the fade-out", nullptr, "uCPPlFO", vc::MsToSeconds(Prof.CPPlaylistFadeOut),
         [](TfrmSettings &f) {
             // The delay has no number of its own here: ticking the box makes OK store the
             // fade-out of 1.5 s as the delay too, so both end at 1500 ms.
             f.Control<QDoubleSpinBox>("uCPPlFO")->setValue(1.5);
             f.Control<QCheckBox>("chCPDelayStart")->setChecked(true);
         },
         [](Settings &s) {
             EXPECT_EQ(s.Prof.CPPlaylistFadeOut, 1500);
             EXPECT_EQ(s.Prof.CPDelayStart, 1500);
         },
         nullptr},
        {"sweeper 2500", [](Settings &s) { s.Player.SweeperDelta = 2500; }, "uSweeperDelta", 2, nullptr,
         [](Settings &s) { EXPECT_EQ(s.Player.SweeperDelta, 2000); }, nullptr},
        {"storage not set", [](Settings &s) { s.System.AdditionalInfoStorage = TAddInfoStorageType::aiNotSet; },
         "cbAddInfoStorage", 0, nullptr,
         [](Settings &s) { EXPECT_EQ(s.System.AdditionalInfoStorage, TAddInfoStorageType::aiAPE); }, nullptr},
        {"DTMF source 7", [](Settings &s) { s.Player.DTMFSource = 7; }, "cbDTMFChannelMode", NAN, nullptr,
         [](Settings &s) { EXPECT_EQ(s.Player.DTMFSource, 7); }, nullptr},
        {"volume control off", [](Settings &s) { s.Prof.Volume = 300; }, "cbPlayFunction", NAN,
         [](TfrmSettings &f) { f.Control<QCheckBox>("cbcvolume")->setChecked(false); },
         [](Settings &s) { EXPECT_EQ(s.Prof.Volume, 1000); }, nullptr},
        {"silence action 0", [](Settings &s) { s.Prof.QAction = 0; }, "cbPlayFunction", NAN, nullptr,
         [](Settings &s) { EXPECT_EQ(s.Prof.QAction, 1); }, nullptr},
        {"old export format 1", [](Settings &s) {
             // The old format is a single number, the new one a format and an encoding. Both new
             // fields are zeroed so that the values checked after OK must come from converting the
             // old number.
             s.Player.iExportFormat = 1;
             s.Player.ExportFormat = 0;
             s.Player.ExportEncoding = 0;
         },
         "rgExportFormat", 1, nullptr,
         [](Settings &s) {
             // Old format 1 becomes format 1 with encoding 2. The old field then goes to -1, so it
             // no longer stands for a format that has still to be converted.
             EXPECT_EQ(s.Player.ExportFormat, 1);
             EXPECT_EQ(s.Player.ExportEncoding, 2);
             EXPECT_EQ(s.Player.iExportFormat, -1);
         },
         [](Settings &s) { EXPECT_EQ(s.Player.iExportFormat, 1); }},
        {"time zone -05:30:00", [](Settings &s) { s.Player.TimeZoneS = QStringLiteral("-05:30:00"); }, "nbMin", 30,
         nullptr, [](Settings &s) { EXPECT_EQ(s.Player.TimeZoneS, QStringLiteral("-05:30:00")); }, nullptr},
        {"time zone +5:30", [](Settings &s) { s.Player.TimeZoneS = QStringLiteral("+5:30"); }, "nbHour", 5, nullptr,
         [](Settings &s) { EXPECT_EQ(s.Player.TimeZoneS, QStringLiteral("+05:30:00")); }, nullptr},
        {"time zone 0", [](Settings &s) { s.Player.TimeZoneS = QStringLiteral("0"); }, "nbHour", 0, nullptr,
         [](Settings &s) { EXPECT_EQ(s.Player.TimeZoneS, QStringLiteral("+00:00:00")); }, nullptr},
        {"icon 133", [](Settings &s) { s.Prof.IconScalePercent = 133; }, "cbIconSize", 0, nullptr,
         [](Settings &s) { EXPECT_EQ(s.Prof.IconScalePercent, 100); }, nullptr},
        {"zoom 140", [](Settings &s) { s.Prof.SecondaryFormScalePercent = 140; }, "cbSecondaryZoom", -1, nullptr,
         [](Settings &s) { EXPECT_EQ(s.Prof.SecondaryFormScalePercent, 100); }, nullptr},
        {"zoom 115", [](Settings &s) { s.Prof.SecondaryFormScalePercent = 115; }, "cbSecondaryZoom", 2, nullptr,
         [](Settings &s) { EXPECT_EQ(s.Prof.SecondaryFormScalePercent, 115); }, nullptr},
        {"remote port", [](Settings &s) { s.Player.RemotePort = 70000; }, "uRemotePort", 65535, nullptr,
         [](Settings &s) { EXPECT_EQ(s.Player.RemotePort, 65535); }, nullptr},
    };
    for (const Case &c : cases) {
        // A case's OK leaves its results in the fixture's objects, so each case first loads the
        // text form of new ones into them. The objects themselves stay, because the dialog's
        // targets and the lambdas refer to them.
        SCOPED_TRACE(c.Name);
        TPlayerIni player;
        TSystemIni system;
        TProfileStd prof;
        vc::TextToComponent(&Player, vc::ComponentToText(&player));
        vc::TextToComponent(&System, vc::ComponentToText(&system));
        vc::TextToComponent(&Prof, vc::ComponentToText(&prof));
        if (c.Store)
            c.Store(*this);
        // Opened after Store, because the dialog takes its values from the objects when it is
        // shown.
        auto f = Open();
        // With NAN the control is not even looked up, so the name given in such a case has no
        // effect. The tolerance of 0.05 allows for decimals rounded by a spin box; between whole
        // numbers and list indexes it still demands equality.
        if (c.Control && !std::isnan(c.Shown)) {
            EXPECT_NEAR(Shown(*f, c.Control), c.Shown, 0.05);
        }
        if (c.BeforeOk)
            c.BeforeOk(*this);
        if (c.Edit)
            c.Edit(*f);
        // Button1Click() is OK without the click. It must report success before the objects are
        // worth checking, so a failure here ends the test.
        ASSERT_TRUE(f->Button1Click());
        c.Check(*this);
    }
}

TEST_F(Settings, AChangedDtmfDelayResizesTheDetectorFirst)
{
    Player.DTMFDelay = 2;
    QList<std::pair<int, double>> calls;
    auto f = Open(16);
    // Stands in for the detector and notes two things at each call: the size asked for, and the
    // delay stored in Player at that moment. The second is what reveals the order of the two
    // steps.
    f->ResizeDtmfBuffer = [&](int AMs) { calls.append({AMs, Player.DTMFDelay}); };
    f->Control<QSpinBox>("flDTMFDelay")->setValue(3);
    // The flag is already up before OK is pressed.
    EXPECT_TRUE(f->NeedReinitDtmf);
    ASSERT_TRUE(f->Button1Click());
    ASSERT_EQ(calls.size(), 1);
    // The box holds seconds and the buffer is sized in milliseconds: 3 becomes 3000.
    EXPECT_EQ(calls[0].first, 3000);
    EXPECT_EQ(calls[0].second, 2.0); // resized before the new value is stored
    EXPECT_EQ(Player.DTMFDelay, 3.0);
    // The second round opens with the delay that was just stored and presses OK without an edit.
    // An unchanged delay must not touch the detector.
    calls.clear();
    auto again = Open(16);
    again->ResizeDtmfBuffer = [&](int AMs) { calls.append({AMs, 0}); };
    ASSERT_TRUE(again->Button1Click());
    EXPECT_TRUE(calls.isEmpty());
}

// The DTMF page lists the station's file types under its "Skip DTMF exit" switch: the
// stored ones ticked, the ticked ones stored, one identifier a line.
TEST_F(Settings, TheDtmfPageListsTheFileTypesThatSkipTheExit)
{
    // Written in capitals although the type's identifier is "stationid": matching must ignore
    // case.
    Player.DTMFSkipExitFTSelected = QStringLiteral("STATIONID");
    auto f = Open(16);
    auto *list = f->Control<QListWidget>("lvFT2");
    ASSERT_TRUE(list);
    const TFileTypesArray *types = Prof.GetFileTypes();
    // The first two file types are left out of the list, so list item i stands for type i + 2. The
    // same shift is needed wherever the two are compared.
    ASSERT_EQ(list->count(), types->Count() - 2);
    for (int i = 0; i < list->count(); ++i) {
        EXPECT_EQ(list->item(i)->text(), types->GetItem(i + 2)->Name) << i;
        EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, types->GetItem(i + 2)->Id == "stationid") << i;
    }
    EXPECT_EQ(list->currentRow(), 0);
    list->item(0)->setCheckState(Qt::Checked); // "Commercial"
    ASSERT_TRUE(f->Button1Click());
    // The lines follow the order of the list and not the order of ticking, use the identifiers as
    // the types spell them, and are joined by CR LF with none after the last. The stored
    // "STATIONID" therefore comes back in lower case.
    EXPECT_EQ(Player.DTMFSkipExitFTSelected, QStringLiteral("commercial\r\nstationid"));
}

// OK writes one control of each kind per page; fresh objects read the files back, and
// Python reads the same keys.
TEST_F(Settings, OkSavesEveryPageAndFreshObjectsReadItBack)
{
    // One dialog takes all the edits although it was opened on General: controls of cards that are
    // not in front can be reached by name, and one OK stores them all.
    auto f = Open();
    f->Control<QCheckBox>("chAskOnclose")->setChecked(!Player.AskOnExit);              // General
    f->Control<QComboBox>("cbPriority")->setCurrentIndex(0);                           // General list
    f->Control<QCheckBox>("chJinMixer")->setChecked(true);                             // Devices
    f->Control<QSpinBox>("uNetBuffer")->setValue(12345);                               // Miscellaneous
    f->Control<QSlider>("PreampRG")->setValue(-7);                                     // bar
    f->Control<QDoubleSpinBox>("uNextFadeOut")->setValue(1.25);                        // Fading
    f->Control<QLineEdit>("mVTBed")->setText(QStringLiteral("/music/bed.wav"));        // Voice tracking
    f->Control<QSlider>("tbMicMusicLev")->setValue(-20);                               // Recording
    f->Control<QLineEdit>("edPlaylistTitleFormat")->setText(QStringLiteral("%title")); // View
    f->Control<QComboBox>("cbIconSize")->setCurrentIndex(3);                           // Style
    f->Control<QRadioButton>("RadioButton3")->setChecked(true);                        // Silence
    f->Control<QComboBox>("cbEncSrc")->setCurrentIndex(2);                             // Broadcast
    f->Control<QLineEdit>("ed_genre")->setText(QStringLiteral("Jazz"));                // Metadata
    f->Control<QComboBox>("cbExportEncoding")->setCurrentIndex(1);                     // Report
    f->Control<QCheckBox>("cbUseHttp")->setChecked(true);                              // Notifications
    f->Control<QCheckBox>("chVideoWindowTop")->setChecked(true);                       // Video
    f->Control<QComboBox>("cbMouseDblFunction")->setCurrentIndex(4);                   // Controls
    f->Control<QRadioButton>("chDTMFUrl")->setChecked(true);                           // DTMF
    // Typed key by key as a user would. Unlike setText(), key presses make QLineEdit emit
    // textEdited.
    QTest::keyClicks(f->Control<QLineEdit>("edRemotePassword"), QStringLiteral("s3cret")); // API
    f->Control<QSpinBox>("uGenerateTimeout")->setValue(77);                            // Scheduler
    f->Control<QDoubleSpinBox>("uRelaySilenceThreshold")->setValue(-33.5);             // Relay
    // Taken from a new object, because OK is about to change Player.AskOnExit and the expected
    // value must not move with it.
    const bool askOnExit = !TPlayerIni().AskOnExit;
    ASSERT_TRUE(f->Button1Click());
    // Each title format has its own flag. Only the playlist's was edited above, so the encoder's
    // must stay down.
    EXPECT_FALSE(f->EncoderTitleFormatChanged);
    EXPECT_TRUE(f->PlaylistTitleFormatChanged);
    ASSERT_TRUE(Prof.Save(Prf(), false)); // the caller saves the profile

    // New objects rule out values that are merely still in memory: what they hold beyond their
    // starting values comes from the files. The status must be Loaded, or the checks below would
    // compare defaults.
    TPlayerIni player;
    TSystemIni system;
    TProfileStd prof;
    ASSERT_EQ(vc::LoadSettingsFile(&player, Targets().PlayerFile).Status, vc::TSettingsLoadStatus::Loaded);
    ASSERT_EQ(vc::LoadSettingsFile(&system, Targets().SystemFile).Status, vc::TSettingsLoadStatus::Loaded);
    prof.Read(Prf());
    EXPECT_EQ(player.AskOnExit, askOnExit);
    EXPECT_EQ(system.GetPriority(), 0);
    // The ticked chJinMixer is not read back as a switch. It shows as the output device at index 3
    // being marked as not used.
    EXPECT_EQ(system.OutputDevice->GetItem(3)->DevType, TOutputDevType::odNotUsed);
    EXPECT_EQ(player.NetBuffer, 12345);
    EXPECT_EQ(player.ReplayGainPreampRG, -7);
    // Several stored values differ from what was set on screen: 1.25 s is stored as 1250 ms, entry
    // 3 of the icon sizes as 150 percent, and the third radio button as action 3.
    EXPECT_EQ(prof.NextTrackFadeOut, 1250);
    EXPECT_EQ(player.VTBed, QStringLiteral("/music/bed.wav"));
    EXPECT_EQ(system.MicMusicVol, -20);
    EXPECT_EQ(prof.TitleFormat, QStringLiteral("%title"));
    EXPECT_EQ(prof.IconScalePercent, 150);
    EXPECT_EQ(prof.QAction, 3);
    EXPECT_EQ(player.BroadcastSource, 2);
    EXPECT_EQ(player.sStreamGenre, QStringLiteral("Jazz"));
    EXPECT_EQ(player.ExportEncoding, 1);
    EXPECT_TRUE(player.bHTTPOn);
    EXPECT_TRUE(player.bVideoWindowAlwaysTop);
    EXPECT_EQ(prof.PlaylistDoubleClickFunction, 4);
    EXPECT_EQ(player.DTMFSource, 1);
    EXPECT_EQ(player.RemotePassword, QStringLiteral("s3cret"));
    EXPECT_EQ(player.GenerationTimeout, 77);
    EXPECT_DOUBLE_EQ(player.RelaySilenceThreshold, -33.5);

    // Python's reading of the same files; the password never lies there in the clear.
    const auto pk = SavedKeys(Targets().PlayerFile);
    // The values are compared as text in the form the file has them, so strings carry their quotes
    // and numbers do not.
    EXPECT_EQ(pk.at(QStringLiteral("NetBuffer")), QStringLiteral("12345"));
    EXPECT_EQ(pk.at(QStringLiteral("sStreamGenre")), QStringLiteral("'Jazz'"));
    EXPECT_EQ(pk.at(QStringLiteral("GenerationTimeout")), QStringLiteral("77"));
    // Searches the raw bytes of the whole file and not just one key, so the password may not turn
    // up under another name either.
    EXPECT_FALSE(vctest::readFile(Targets().PlayerFile).contains("s3cret"));
    EXPECT_EQ(SavedKeys(Targets().SystemFile).at(QStringLiteral("MicMusicVol")), QStringLiteral("-20"));
    const auto rk = SavedKeys(Prf());
    EXPECT_EQ(rk.at(QStringLiteral("QAction")), QStringLiteral("3"));
    EXPECT_EQ(rk.at(QStringLiteral("NextTrackFadeOut")), QStringLiteral("1250"));
    // Saving also leaves a .bak file beside the player file.
    EXPECT_TRUE(QFile::exists(Targets().PlayerFile + QStringLiteral(".bak")));
}

TEST_F(Settings, CancelAfterEditsLeavesFilesAndObjectsAsTheyWere)
{
    // Values the dialog would put right on showing: a zero threshold, an old export format.
    Player.Threshold = 0;
    // Together with the other values set here, this makes the test strict: if showing the dialog
    // wrote its corrections straight into the objects, the comparisons at the end would find them
    // even though Cancel was pressed.
    Prof.QThreshold = 0;
    Player.DTMFThreshold = 0;
    Player.iExportFormat = 3;
    // The files have to exist before the dialog opens, so that there are bytes to compare with
    // afterwards.
    vc::SaveSettingsFile(&Player, Targets().PlayerFile, false);
    vc::SaveSettingsFile(&System, Targets().SystemFile, false);
    ASSERT_TRUE(Prof.Save(Prf(), false));
    const QByteArray p0 = vctest::readFile(Targets().PlayerFile), s0 = vctest::readFile(Targets().SystemFile),
                     r0 = vctest::readFile(Prf());
    // Files and objects are recorded separately: Cancel could leave the files alone and still have
    // changed an object, which would reach the file at the next save.
    const QByteArray op = vc::ComponentToText(&Player), os = vc::ComponentToText(&System), orr = vc::ComponentToText(&Prof);
    {
        // The inner block destroys the dialog before anything is compared, so a write made while
        // it closes or is torn down would be noticed as well.
        auto f = Open(7);
        f->show();
        f->Control<QCheckBox>("chForce24h")->setChecked(!Prof.ForceClock24h);
        f->Control<QSpinBox>("uNetBuffer")->setValue(9999);
        f->Control<QComboBox>("cbVolumeType")->setCurrentIndex(1);
        f->Control<QLineEdit>("ed_url")->setText(QStringLiteral("http://x"));
        // A real click on the button, and not a call of its handler, so the connection from Cancel
        // to the rejected result is tested too.
        QTest::mouseClick(f->Button3, Qt::LeftButton);
        EXPECT_EQ(f->result(), int(QDialog::Rejected));
    }
    // An empty result means that the two texts are equal.
    EXPECT_EQ(FirstDifference(vctest::readFile(Targets().PlayerFile), p0), "");
    EXPECT_EQ(FirstDifference(vctest::readFile(Targets().SystemFile), s0), "");
    EXPECT_EQ(FirstDifference(vctest::readFile(Prf()), r0), "");
    // Player's text is compared with the sealed values taken out on both sides; the other two
    // objects are compared whole.
    EXPECT_EQ(FirstDifference(settingstest::WithoutSealed(vc::ComponentToText(&Player)), settingstest::WithoutSealed(op)), "");
    EXPECT_EQ(FirstDifference(vc::ComponentToText(&System), os), "");
    EXPECT_EQ(FirstDifference(vc::ComponentToText(&Prof), orr), "");
}

TEST_F(Settings, AFileThatCannotBeWrittenKeepsTheDialogOpen)
{
    auto t = Targets();
    // The folders in this path do not exist, so the file cannot be created. The test relies on
    // saving not making them.
    t.PlayerFile = Dir.filePath(QStringLiteral("missing/folder/player.ini"));
    TfrmSettings f(nullptr, t);
    f.FormShow();
    // False tells the caller that nothing may close yet. The user must also learn which file
    // failed, hence the search for its name among the recorded boxes.
    EXPECT_FALSE(f.Button1Click());
    EXPECT_TRUE(Boxes.Texts.join(QLatin1Char('\n')).contains(QStringLiteral("player.ini"))) << Boxes.Texts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(Settings, StartAtLogInFollowsTheAutostartEntry)
{
    // Set before the dialog opens, because the number is part of the entry's file name: two
    // installations with different numbers have separate entries.
    Player.UID = 42;
    auto f = Open();
    EXPECT_FALSE(f->Control<QCheckBox>("cbAutostart")->isChecked());
    EXPECT_TRUE(f->AutostartFile().endsWith(QStringLiteral("/autostart/Vellacast_42.desktop")));
    // Opening a file for writing does not create its folder, so the folder comes first.
    QDir().mkpath(Dir.filePath(QStringLiteral("autostart")));
    QFile entry(f->AutostartFile());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // The entry is left empty: its existence alone ticks the box, and its contents do not count.
    entry.close();
    // A second dialog is needed, since the box takes its state when the dialog is shown and the
    // first one was open before the entry existed.
    EXPECT_TRUE(Open()->Control<QCheckBox>("cbAutostart")->isChecked());
}

TEST_F(Settings, TheLanguageFileFillsListsCategoriesAndSharedCaptions)
{
    const QString lang = Dir.filePath(QStringLiteral("lang.ini"));
    QFile file(lang);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Deliberately incomplete, so that the checks below see both a text that is given and one that
    // is absent. Keys are a short prefix and the index of the entry: vl1 is the second entry of
    // the volume list.
    file.write("[Settings.Other]\r\nvl0=Lineal\r\nvl1=Logaritmica\r\nrg0=Apagado\r\nai1=Base SQLite\r\n"
               "cfshape1=Parabola abajo\r\n"
               "[Settings.Captions]\r\nGroupName0=Generales\r\nGroupName13=Agenda\r\ngbInput2=Entrada 2\r\n");
    file.close();
    auto f = std::make_unique<TfrmSettings>(nullptr, Targets());
    // Must come before TranslateLists(), which hands this caption on to the other buttons with the
    // same text; they are checked at the end.
    f->Control<QPushButton>("Button16")->setText(QStringLiteral("Cambiar..."));
    f->TranslateLists(lang, QStringLiteral("&Programa&ción"));
    auto items = [&](const char *AName) {
        QStringList r;
        auto *c = f->Control<QComboBox>(AName);
        for (int i = 0; i < c->count(); ++i)
            r << c->itemText(i);
        return r;
    };
    EXPECT_EQ(items("cbVolumeType"), (QStringList{QStringLiteral("Lineal"), QStringLiteral("Logaritmica")}));
    // Two kinds of list meet here. Some get all their entries from the language file and show "-"
    // for a missing key, as this one does; others, such as cbAddInfoStorage and cbCFShape, keep
    // their own text for a missing entry. The extra parentheses stop the commas in the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(items("cbClose"), (QStringList{QStringLiteral("-"), QStringLiteral("-")}));
    EXPECT_EQ(items("cbReplayGain"), (QStringList{QStringLiteral("Apagado"), QStringLiteral("-"), QStringLiteral("-")}));
    EXPECT_EQ(items("cbAddInfoStorage").value(1), QStringLiteral("Base SQLite"));
    EXPECT_EQ(items("cbAddInfoStorage").value(0), QStringLiteral("Tag (APEv2)"));
    EXPECT_EQ(items("cbCFShape"),
              (QStringList{QStringLiteral("Line"), QStringLiteral("Parabola abajo"), QStringLiteral("Parabola Up")}));
    // One key, gbInput2, serves two places: the third entry of this list and a radio button on the
    // DTMF card.
    EXPECT_EQ(items("cbEncSrc").value(2), QStringLiteral("Entrada 2"));
    EXPECT_EQ(f->Control<QRadioButton>("chDtmfInput2")->text(), QStringLiteral("Entrada 2"));
    EXPECT_EQ(f->RowNode(0)->text(0), QStringLiteral("Generales"));
    // The scheduler row takes the caption passed as the second argument, with its ampersands
    // removed, since a tree does not turn them into shortcut marks as a menu does.
    EXPECT_EQ(f->RowNode(18)->text(0), QStringLiteral("Programación"));
    for (const char *b : {"Button21", "btAUX2", "btLine3Input"})
        EXPECT_EQ(f->Control<QPushButton>(b)->text(), QStringLiteral("Cambiar...")) << b;
}

// Every control of every card is named for a reader: the drop-downs after their label or
// the name the options give them ("Encoding", not "UTF8 BOM").
TEST_F(Settings, EveryControlIsNamedForAReader)
{
    auto f = Open(0);
    const std::vector<vctest::TAccFinding> found = vctest::AccessibilityFindings(f.get());
    // Printed on success as well, so the counts can be read from the log of any run.
    std::cout << "options dialog: " << vctest::CountFindings(found, QStringLiteral("no name")) << " unnamed, "
              << vctest::CountFindings(found, QStringLiteral("neither")) << " unreadable" << std::endl;
    EXPECT_TRUE(found.empty()) << vctest::FindingLines(found).join(QLatin1Char('\n')).toStdString();
    const std::pair<const char *, const char *> named[] = {
        {"rgExportFormat", "Format"}, {"cbExportEncoding", "Encoding"}, {"cbVideoMonitors", "Monitor"}};
    for (const auto &[object, name] : named) {
        SCOPED_TRACE(object);
        auto *c = f->findChild<QComboBox *>(QLatin1String(object));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(c)->text(QAccessible::Name), QLatin1String(name));
    }
    int combos = 0;
    for (QComboBox *c : f->findChildren<QComboBox *>()) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
        // A drop-down without a label of its own may be announced by its current value, which
        // tells a listener nothing about its purpose. The comparison also fails when both the name
        // and the current text are empty.
        EXPECT_NE(a->text(QAccessible::Name), c->currentText()) << c->objectName().toStdString();
        ++combos;
    }
    // Guards against a search that finds few or no drop-downs, which would let the loop above pass
    // without checking much.
    EXPECT_GT(combos, 25);
}

TEST_F(Settings, EveryCardIsNamedAndReachedByTab)
{
    for (int r = 0; r < TfrmSettings::RowCount; ++r) {
        // Each row gets its own dialog, and the faults of a card are joined into one message with
        // the row number, so one run lists them all.
        auto f = Open(r);
        const QStringList faults = settingstest::KeyboardFaults(f.get());
        EXPECT_TRUE(faults.isEmpty()) << "row " << r << ": " << faults.join(QLatin1Char('\n')).toStdString();
    }
}

// Larger fonts and texts twice as long: controls of a card never overlap and keep their
// texts whole (a card scrolls instead).
TEST_F(Settings, LongTextsAtLargerFontsNeitherOverlapNorClip)
{
    for (double factor : {1.0, 1.5, 2.0}) {
        for (int r = 0; r < TfrmSettings::RowCount; ++r) {
            // A new dialog for each factor and row, because font and texts are changed in place:
            // reusing one would multiply the factors, 1.5 and then 2.0 giving 3.0, and double the
            // texts again each time.
            auto f = Open(r);
            QFont font = f->font();
            font.setPointSizeF(font.pointSizeF() * factor);
            f->setFont(font);
            for (QAbstractButton *b : f->findChildren<QAbstractButton *>())
                b->setText(b->text() + b->text());
            for (QLabel *l : f->findChildren<QLabel *>())
                l->setText(l->text() + l->text());
            // Asked for only now, so that the size hint already counts the larger font and the
            // doubled texts.
            f->resize(f->sizeHint());
            f->show();
            // Layouts settle through events; without this the positions read below could still be
            // the old ones.
            QApplication::processEvents();
            QWidget *card = f->pcSettings->currentWidget();
            QList<QWidget *> shown;
            for (QWidget *w : card->findChildren<QWidget *>()) {
                // Keeps only the controls a user sees on this card. isVisibleTo() drops those on
                // inner cards that are not in front. Scroll areas, group boxes and other
                // containers are left out because they cover their own children and would count as
                // overlaps.
                if (!w->isVisibleTo(f.get()) || qobject_cast<QScrollArea *>(w) || w->inherits("QScrollBar")
                    || !(qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w) || qobject_cast<QAbstractSpinBox *>(w)
                         || qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QSlider *>(w)))
                    continue;
                // Spin boxes and editable drop-downs contain a line edit of their own, which lies
                // inside them by design; it would be reported as overlapping its parent.
                if (qobject_cast<QLineEdit *>(w) && w->parentWidget() && !w->parentWidget()->inherits("QGroupBox")
                    && (qobject_cast<QAbstractSpinBox *>(w->parentWidget()) || qobject_cast<QComboBox *>(w->parentWidget())))
                    continue;
                shown << w;
            }
            // File Types is exempt, since its card need not hold any of these kinds of control.
            // Elsewhere an empty list would mean that nothing was measured.
            if (r != 1) {
                EXPECT_GE(shown.size(), 1) << r;
            }
            for (int i = 0; i < shown.size(); ++i) {
                // Mapped to the dialog's coordinates, because positions within different parents
                // cannot be compared.
                const QRect a(shown[i]->mapTo(f.get(), QPoint()), shown[i]->size());
                // A text is whole when its control is at least as large as the text asks.
                if (qobject_cast<QAbstractButton *>(shown[i]) || qobject_cast<QLabel *>(shown[i])) {
                    const QSize need = shown[i]->minimumSizeHint();
                    EXPECT_GE(shown[i]->width(), need.width()) << factor << " row " << r << " " << shown[i]->objectName().toStdString();
                    EXPECT_GE(shown[i]->height(), need.height()) << factor << " row " << r << " " << shown[i]->objectName().toStdString();
                }
                // Starting at i + 1 checks each pair once. Neighbours that merely touch are fine:
                // columns 0 to 9 and 10 to 19 share no pixel, so intersects() is false.
                for (int j = i + 1; j < shown.size(); ++j) {
                    const QRect b(shown[j]->mapTo(f.get(), QPoint()), shown[j]->size());
                    EXPECT_FALSE(a.intersects(b)) << "factor " << factor << " row " << r << ": "
                                                  << shown[i]->objectName().toStdString() << " / "
                                                  << shown[j]->objectName().toStdString();
                }
            }
        }
    }
}

TEST_F(Settings, StylesAreSavedListedLoadedAndDeletedInTheStyleFolder)
{
    // clNone marks a colour that follows another: the active tab follows the tabs colour, the
    // playing font the playlist's font. All of this is set before Open(), which fills the samples.
    Prof.TabsColor = 0x112233;
    Prof.TabsActivePlaylistColor = clNone;
    Prof.PlayingFont->Color = clNone;
    Prof.MainFont->Color = 0x0000FF;
    Prof.SecondaryFormScalePercent = 115;
    auto f = Open(8);
    TStylePage &st = *f->StylePage;
    // The active tab shows the tabs colour, the playing font the playlist font's colour.
    EXPECT_EQ(st.Sample("pnActivePlaylistTabColor")->Color(), 0x112233u);
    EXPECT_EQ(st.Sample("pnTrackPreview")->Font().Color, 0x0000FFu);

    // A second recorder that answers Yes. The question asked before deleting, at the end of the
    // test, depends on that answer.
    settingstest::BoxRecorder boxes(IDYES);
    for (const char *bad : {"dark", "../x", "a/b"}) {
        AnswerQuery(QLatin1String(bad));
        st.btSaveVcStyleClick();
    }
    EXPECT_TRUE(boxes.Texts.first().contains(QStringLiteral("reserved"))) << boxes.Texts.join(QLatin1Char('\n')).toStdString();
    // SaveStyleAs() refuses the name itself, so the check also holds for callers that do not come
    // through the query.
    EXPECT_FALSE(st.SaveStyleAs(QStringLiteral("../x")));
    // Seen from the Style folder, "../x" would have landed here, one level up, and "a/b" in a
    // subfolder. Both places are checked, then the Style folder itself.
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("x.vcstyle"))));
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("Style/a/b.vcstyle"))));
    EXPECT_TRUE(QDir(Dir.filePath(QStringLiteral("Style"))).entryList(QDir::Files).isEmpty());

    AnswerQuery(QStringLiteral("Darker"));
    st.btSaveVcStyleClick();
    ASSERT_TRUE(QFile::exists(Dir.filePath(QStringLiteral("Style/Darker.vcstyle"))));
    // Button styles are subfolders of the same Style folder, while window styles are files in it.
    // "Round" must be listed among the button styles and "ui" must not.
    QDir().mkpath(Dir.filePath(QStringLiteral("Style/Round")));
    QDir().mkpath(Dir.filePath(QStringLiteral("Style/ui")));
    ASSERT_TRUE(st.SaveStyleAs(QStringLiteral("alpha")));
    st.FillStyleList();
    st.FillButtonStyleList();
    QStringList names;
    for (int i = 0; i < st.cbStyle->count(); ++i)
        names << st.cbStyle->itemText(i);
    // Sorted without regard to case: by character code "Darker" would come before "alpha". The
    // file extension is not shown.
    EXPECT_EQ(names, (QStringList{QStringLiteral("alpha"), QStringLiteral("Darker")}));
    EXPECT_EQ(st.cbBtnStyle->count(), 1);
    EXPECT_EQ(st.cbBtnStyle->itemText(0), QStringLiteral("Round"));

    // Colours that follow another are stored as "none"; the zoom entry round-trips.
    TVcStyle saved(Targets().DataFolder);
    // Read from disk by an object of its own, so the checks see what was written and not what the
    // page still shows.
    ASSERT_TRUE(saved.Read(QStringLiteral("Darker")));
    EXPECT_EQ(saved.TabsActivePlaylistColor, clNone);
    EXPECT_EQ(saved.PlayingFont->Color, clNone);
    EXPECT_EQ(saved.SecondaryFormScalePercent, 115);
    EXPECT_TRUE(vctest::readFile(Dir.filePath(QStringLiteral("Style/Darker.vcstyle"))).contains("SecondaryFormScalePercent = 115"));

    // Loading into a page that shows other values brings them back.
    saved.SecondaryFormScalePercent = 105;
    // "Odd" holds two values the page has no exact entry for: a zoom of 105 and an older name for
    // the window style. They are used further down.
    saved.WindowStyle = QStringLiteral("Windows10");
    ASSERT_TRUE(saved.Save(QStringLiteral("Odd")));
    auto g = Open(8);
    // Zoom, tab colour and window style are first moved away from the saved values; otherwise a
    // load that did nothing would pass.
    g->Control<QComboBox>("cbSecondaryZoom")->setCurrentIndex(0);
    g->StylePage->Sample("Panel8")->SetColor(0x445566);
    g->StylePage->cbControlsStyle->setCurrentIndex(-1);
    g->StylePage->LoadStyleIntoPage(QStringLiteral("Darker"));
    EXPECT_EQ(g->Control<QComboBox>("cbSecondaryZoom")->currentText(), QStringLiteral("115%"));
    EXPECT_EQ(g->StylePage->Sample("Panel8")->Color(), 0x112233u);
    EXPECT_EQ(g->StylePage->Sample("pnActivePlaylistTabColor")->Color(), 0x112233u);
    // Loading a style also asks for the clock colours to be reset, which takes effect at OK.
    EXPECT_TRUE(g->FResetClockLabelColor);
    g->NeedRestart = false;
    g->StylePage->LoadStyleIntoPage(QStringLiteral("Odd"));
    // 105 has no entry, so the selection is cleared; keeping the 115% of the previous style would
    // be wrong. "Windows10" on the other hand is shown as the entry "Windows".
    EXPECT_EQ(g->Control<QComboBox>("cbSecondaryZoom")->currentIndex(), -1);
    EXPECT_EQ(g->StylePage->cbControlsStyle->currentText(), QStringLiteral("Windows"));

    // Delete asks, then removes the file and its entry.
    st.FillStyleList();
    // Back in the first dialog, whose list is filled again from the folder because files were
    // added since.
    st.cbStyle->setCurrentIndex(st.cbStyle->findText(QStringLiteral("Darker")));
    st.BitBtn10Click();
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("Style/Darker.vcstyle"))));
    EXPECT_EQ(st.cbStyle->findText(QStringLiteral("Darker")), -1);
}

TEST_F(Settings, SamplesOpenTheirPickersFromTheKeyboardAndOkStoresThem)
{
    Prof.CustomColors = {QStringLiteral("#010203")};
    Prof.ClockFontColor = 0x00FF00;
    auto f = Open(8);
    f->show();
    TStylePage &st = *f->StylePage;
    // Loading a style that does not exist is not ignored: the page goes to the defaults, and the
    // clock colours are marked for reset as with any load. The last check of this test depends on
    // it.
    st.LoadStyleIntoPage(QStringLiteral("none-such")); // defaults for what cannot be read
    EXPECT_EQ(st.Sample("Panel4")->Color(), TVcStyle(QString()).WindowColor);
    QStringList seenCustom;
    // Replaces the colour dialog, which would block the test. It receives the current colour and
    // the custom colours by reference, changes both, and returns true as if the user had accepted.
    st.PickColor = [&](QColor &AColor, QStringList &ACustom) {
        seenCustom = ACustom;
        AColor = QColor(0x10, 0x20, 0x30);
        ACustom = {QStringLiteral("#aabbcc")};
        return true;
    };
    QList<bool> effects;
    // The same for the font dialog. It notes the AEffects flag of each call, because the two font
    // samples opened below must pass different values.
    st.PickFont = [&](QFont &AFont, bool AEffects) {
        effects << AEffects;
        AFont.setFamily(QStringLiteral("DejaVu Serif"));
        AFont.setUnderline(true);
        return true;
    };
    // Four ways in from the keyboard are tried in turn: Space, Return, Enter on the keypad, and
    // the Menu key.
    QTest::keyClick(st.Sample("Panel3"), Qt::Key_Space);
    EXPECT_EQ(seenCustom, QStringList{QStringLiteral("#010203")});
    EXPECT_EQ(st.Sample("Panel2")->Color(), st.Sample("Panel3")->Color()); // the font sample follows
    QTest::keyClick(st.Sample("Panel15"), Qt::Key_Return);
    QTest::keyClick(st.Sample("Panel5"), Qt::Key_Enter);
    EXPECT_EQ(effects, (QList<bool>{false, true}));
    QTest::keyClick(st.Sample("Panel13"), Qt::Key_Menu);
    // The menu remembers which sample it was opened for; its commands have no other way to know
    // which colour to change.
    EXPECT_EQ(st.FColorChangeControl, st.Sample("Panel13"));
    EXPECT_TRUE(st.PopupMenu2->isVisible());
    st.PopupMenu2->hide();
    // Called after the menu is hidden, so the remembered sample must outlast the menu.
    st.Changebackgroundcolor1Click();
    EXPECT_EQ(Prof.CustomColors, QStringList{QStringLiteral("#010203")}); // held until OK
    // Overrides the picked colour, so the value found after OK must come from the sample as it
    // stands at that moment.
    st.Sample("Panel3")->SetColor(0x303030);
    ASSERT_TRUE(f->Button1Click());
    EXPECT_EQ(Prof.PlaylistBg, 0x303030u);
    EXPECT_EQ(Prof.WindowFont->Name, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(Prof.CustomColors, QStringList{QStringLiteral("#aabbcc")});
    // Was 0x00FF00 at the start.
    EXPECT_EQ(Prof.ClockFontColor, 0u); // a loaded style resets the clock colours
}

// The shipped English file fills every list the language file alone supplies.
TEST_F(Settings, TheShippedEnglishFileFillsTheReplacedLists)
{
    auto f = std::make_unique<TfrmSettings>(nullptr, Targets());
    // The folder is a macro that expands to a string literal, joined with the rest of the path by
    // the compiler.
    f->TranslateLists(QStringLiteral(VC_LANG_DIR "/En/lang.ini"), QString());
    for (const char *list : {"cbClose", "cbVolumeType", "cbFNColumn", "cbPlayFunction", "cbMouseDblFunction",
                             "cbMouseDoubleOtherLists", "cbReplayGain", "cbDTMFChannelMode", "cbTitleUpdatePeriod"}) {
        auto *c = f->Control<QComboBox>(list);
        ASSERT_TRUE(c) << list;
        // Makes sure the loop below has entries to look at. It searches for "-", the filler that
        // stands where the language file has no text for an entry.
        EXPECT_GE(c->count(), 2) << list;
        for (int i = 0; i < c->count(); ++i)
            EXPECT_NE(c->itemText(i), QStringLiteral("-")) << list << " " << i;
    }
}
