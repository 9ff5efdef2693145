// The properties dialog and the bulk edit offscreen: priorities both ways, the new-group
// entry, dropped folders, the track editor's command line through a recording stand-in,
// and files sent to a private trash.
#include "spotwright/tests/sw_testutil.h"
#include "spotwright/ui/frm_adparams.h"
#include "spotwright/ui/tests/swui_testutil.h"

#include "controls/suaccessible.h"
#include "core/trackfilehandover.h"
#include "testsupport/accessibilitycheck.h"
#include "player/panels/frm_additem.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

using swtest::SpotwrightTest;
using namespace vc::sw;

namespace {

// Checks how the two editing dialogs write into advertisement records. TAdParamsFrm is given the
// address of one record, which therefore has to outlive the form, and changes are read from that
// record after btOkClick. TBulkEditFrm holds no record and receives the targets with each call of
// Apply. The editor program is replaced by a shell script, and messages between dialog and editor
// are real window messages, so those tests wait in the event loop until an answer has arrived. The
// editor path, the environment and the message box answer outlast a single form, so a test that
// changes the first two puts them back.
class AdParams : public SpotwrightTest
{
protected:
    // Answers the next one-line entry dialog with AText (or Cancel when null).
    void AnswerInput(const char *AText)
    {
        // The timer fires inside the event loop of the entry dialog, so this must be called before
        // the call that opens it. The lambda keeps just the pointer, so AText has to live until
        // then; a string literal does.
        QTimer::singleShot(0, [AText] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<QDialog *>(w);
                // Forms that a test has built but not shown are top-level widgets too. Skipping
                // them keeps Cancel from hitting the wrong dialog.
                if (!d || !d->isVisible())
                    continue;
                if (!AText) {
                    d->reject();
                    return;
                }
                // A visible dialog without a line edit is passed over and the search goes on.
                if (auto *e = d->findChild<QLineEdit *>()) {
                    e->setText(QString::fromUtf8(AText));
                    d->accept();
                    return;
                }
            }
        });
    }
};

// A screen reader meets every focusable control of the dialog named, each after the caption
// beside it: the dates after their boxes, the hours after "Hour:", the colour and the tracks
// after their rows.
TEST_F(AdParams, EveryFocusableControlIsNamedForAReader)
{
    vc::InstallAccessibleControls(); // as the program does before its first window
    TAdTrackPar ad;
    TAdParamsFrm f(&ad, {QStringLiteral("News")});
    // The general check comes first and reports each fault as a line of text; the table below then
    // pins the exact names. Both hour boxes share the caption "Hour:".
    const std::vector<vctest::TAccFinding> found = vctest::AccessibilityFindings(&f);
    EXPECT_TRUE(found.empty()) << vctest::FindingLines(found).join(u'\n').toStdString();
    const std::pair<QWidget *, const char *> names[] = {
        {f.dtStart, "Start"}, {f.dtEnd, "End"},         {f.cbStartH, "Hour:"}, {f.cbEndH, "Hour:"},
        {f.cbPriority, "Priority"}, {f.cbType, "Type"}, {f.cbGroup, "Display group"}, {f.btColor, "Bg color"},
        {f.lbTracks, "Tracks"},
    };
    // Qt owns the interface returned here, so it is not deleted.
    for (const auto &[w, name] : names)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), QString::fromUtf8(name)) << name;
}

TEST_F(AdParams, PriorityStoredAndShownInBothRanges)
{
    // In the normal range each of the nine entries covers ten values and stores the highest: index
    // 2 gives 2 * 10 + 9 = 29, index 8 gives 89. In the extended range the index itself is stored,
    // so 36 stays 36.
    const struct
    {
        bool Ext;
        int Index, Stored;
    } cases[] = {{false, 2, 29}, {false, 0, 9}, {false, 8, 89}, {true, 36, 36}, {true, 98, 98}, {true, 0, 0}};
    for (const auto &c : cases) {
        // The range has to be set before the form is built, because the number of entries in the
        // box depends on it: 9 or 99.
        S()->ExtendedPriorityRange = c.Ext;
        TAdTrackPar ad;
        {
            TAdParamsFrm f(&ad, {});
            EXPECT_EQ(f.cbPriority->count(), c.Ext ? 99 : 9);
            f.cbPriority->setCurrentIndex(c.Index);
            f.btOkClick();
        }
        EXPECT_EQ(ad.Priority, c.Stored) << c.Ext << " " << c.Index;
        EXPECT_TRUE(ad.PriorityUpdated);
        TAdParamsFrm again(&ad, {});
        // Back from the record: 29 must lead to index 2 in the normal range and 36 to index 36 in
        // the extended one.
        EXPECT_EQ(again.cbPriority->currentIndex(), c.Index);
        // The entries are numbered from 1, so index 2 starts with "3" and index 36 with "37".
        EXPECT_TRUE(again.cbPriority->currentText().startsWith(QString::number(c.Index + 1)));
    }
}

TEST_F(AdParams, FieldsRoundTripAndPickersKeepTheStationDateForNoDate)
{
    TAdTrackPar ad;
    ad.DisplayName = QStringLiteral("Spot");
    ad.DisplayGroup = QStringLiteral("News");
    // Only the end is given. The start keeps its defaults, which is the case the date pickers have
    // to cope with.
    ad.IsEnd = true;
    ad.End2 = DayNumber(QDate(2027, 1, 31));
    ad.EndH = 18;
    TAdParamsFrm f(&ad, {QStringLiteral("news2"), QStringLiteral("News")});
    // The group box has an empty entry on top and the dots at the bottom, with the names passed in
    // between. The new-group test counts on this layout.
    EXPECT_EQ(f.cbGroup->itemText(0), QString());
    EXPECT_EQ(f.cbGroup->itemText(f.cbGroup->count() - 1), QStringLiteral("..."));
    EXPECT_EQ(f.cbGroup->currentText(), QStringLiteral("News"));
    EXPECT_EQ(f.dtStart->date(), NowInTimeZone().date()); // start day 0, unchecked
    EXPECT_FALSE(f.dtStart->isEnabled());
    EXPECT_EQ(f.dtEnd->date(), QDate(2027, 1, 31));
    EXPECT_EQ(f.cbEndH->currentIndex(), 18);
    f.btOkClick();
    EXPECT_EQ(ad.DisplayGroup, QStringLiteral("News"));
    EXPECT_EQ(ad.End2, DayNumber(QDate(2027, 1, 31)));
    // OK also writes the date of the disabled picker. The day number alone therefore does not say
    // that a start is set; IsStart does.
    EXPECT_EQ(ad.Start, DayNumber(NowInTimeZone().date()));
}

TEST_F(AdParams, NewGroupLandsAboveTheDotsAndCancelKeepsThePreviousGroup)
{
    TAdTrackPar ad;
    ad.DisplayGroup = QStringLiteral("A");
    TAdParamsFrm f(&ad, {QStringLiteral("A"), QStringLiteral("B")});
    // The last entry is the dots. Selecting it here is only the preparation; NewGroupChosen,
    // called directly, opens the entry dialog.
    f.cbGroup->setCurrentIndex(f.cbGroup->count() - 1);
    AnswerInput(nullptr);
    f.NewGroupChosen();
    // After Cancel the box must not stay on the dots, or OK could store "..." as the group.
    EXPECT_EQ(f.cbGroup->currentText(), QStringLiteral("A"));
    f.cbGroup->setCurrentIndex(f.cbGroup->count() - 1);
    AnswerInput("Morning");
    f.NewGroupChosen();
    QApplication::processEvents();
    // Empty entry, A, B, Morning and the dots make five. The new name took index 3, where the dots
    // had been, and pushed them to 4.
    ASSERT_EQ(f.cbGroup->count(), 5);
    EXPECT_EQ(f.cbGroup->itemText(3), QStringLiteral("Morning"));
    EXPECT_EQ(f.cbGroup->currentIndex(), 3);
    EXPECT_EQ(f.cbGroup->itemText(4), QStringLiteral("..."));
    f.btOkClick();
    EXPECT_EQ(ad.DisplayGroup, QStringLiteral("Morning"));
}

TEST_F(AdParams, DroppedFolderAddsEverySupportedFileBelowIt)
{
    const QString root = Tmp.filePath(QStringLiteral("drop"));
    // Two levels down, so that a search of the direct subfolders alone would miss the second file.
    QDir().mkpath(root + QStringLiteral("/deep/deeper"));
    const QString a = swuitest::Tone(root, QStringLiteral("a.wav"), 0.1);
    const QString b = swuitest::Tone(root + QStringLiteral("/deep/deeper"), QStringLiteral("b.flac"), 0.1);
    // An unsupported file halfway down must be left out without ending the search below it.
    vctest::writeFile(root + QStringLiteral("/deep/readme.txt"), "x");
    EXPECT_EQ(SupportedFilesOf(root), (QStringList{a, b}));
    EXPECT_EQ(SupportedFilesOf(root + QStringLiteral("/deep/readme.txt")), QStringList());
    TAdTrackPar ad;
    TAdParamsFrm f(&ad, {});
    // The missing file is appended by hand, since searching the folder cannot find it. AddTracks
    // keeps such an entry and shows it in red instead of dropping it.
    f.AddTracks(SupportedFilesOf(root) + QStringList{Tmp.filePath(QStringLiteral("missing.mp3"))});
    ASSERT_EQ(f.lbTracks->count(), 3);
    // The record had no name, so the first file gives it one, without the extension.
    EXPECT_EQ(f.edName->text(), QStringLiteral("a"));
    EXPECT_EQ(f.lbTracks->item(2)->foreground().color(), QColor(Qt::red));
    EXPECT_NE(f.lbTracks->item(0)->foreground().color(), QColor(Qt::red));
    // Indexes count from 0: 1 is the second file. With three rows the last index is 2, so 3 yields
    // no track.
    int32_t i = 1;
    QString file;
    EXPECT_TRUE(f.PrelistenGetNextTrack(i, false, file));
    EXPECT_EQ(file, b);
    EXPECT_EQ(f.PrelistenGetInitialIndex(), 1);
    i = 3;
    EXPECT_FALSE(f.PrelistenGetNextTrack(i, false, file));
}

TEST_F(AdParams, CuebenchStandInReceivesItsArguments)
{
    const QString out = Tmp.filePath(QStringLiteral("args.txt"));
    const QString stub = Tmp.filePath(QStringLiteral("Cuebench"));
    // The script writes each argument on a line of its own, into a ".part" file that it renames at
    // the end. The wait below asks only whether the file exists, so the final name must not appear
    // before the content is complete. The quoted "$@" keeps a path with a space in one piece.
    vctest::writeFile(stub, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\nmv '%1.part' '%1'\n")
                                .arg(out)
                                .toUtf8());
    // Without the execute permission the system would refuse to start the script.
    QFile::setPermissions(stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetCuebenchProgram(stub);
    SetCuebenchProfile(QStringLiteral("/p/Profile 1.ini"));
    // Both the path and the profile contain a space and must arrive as one argument each. The
    // number is handed over with a minus sign in front: 1234 becomes "--handle=-1234".
    ASSERT_TRUE(StartCuebench(QStringLiteral("/ads/spot one.mp3"), 1234));
    ASSERT_TRUE(vctest::waitUntil([&] { return QFile::exists(out); }, 30000));
    EXPECT_EQ(QString::fromUtf8(vctest::readFile(out)),
              QStringLiteral("/ads/spot one.mp3\n--profile=/p/Profile 1.ini\n--handle=-1234\n"));
    // A program that cannot be started has to give false and a message box, not just silence.
    SetCuebenchProgram(Tmp.filePath(QStringLiteral("nowhere/Cuebench")));
    EXPECT_FALSE(StartCuebench(QStringLiteral("/x.mp3"), 1));
    ASSERT_FALSE(Boxes.isEmpty());
    EXPECT_TRUE(Boxes.last().startsWith(QStringLiteral("Error: Cuebench error: ")));
    // The path is set by a free function and would outlast this test, so it is cleared again.
    SetCuebenchProgram(QString());
}

// "Cuebench" of the track list hands the editor the dialog's message endpoint, and that
// endpoint answers the editor's Next and Prev from the list; a name the record cannot hold
// is refused with a box, not cut.
TEST_F(AdParams, TheTrackEditorGetsTheDialogsEndpointAndItsNeighbours)
{
    const QString out = Tmp.filePath(QStringLiteral("args.txt"));
    const QString stub = Tmp.filePath(QStringLiteral("Cuebench"));
    vctest::writeFile(stub, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\nmv '%1.part' '%1'\n")
                                .arg(out)
                                .toUtf8());
    QFile::setPermissions(stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    SetCuebenchProgram(stub);
    TAdTrackPar ad;
    // One character over the limit: the slash plus kTrackFileMaxName letters. The message expected
    // below counts 1025, so 1024 still fit.
    const QString tooLong = QStringLiteral("/") + QString(vc::kTrackFileMaxName, u'z');
    ad.AltTracks << QStringLiteral("/ads/a.mp3") << QStringLiteral("/ads/b.mp3") << tooLong;
    TAdParamsFrm f(&ad, {});
    ASSERT_EQ(f.lbTracks->count(), 3);
    ASSERT_NE(f.Handle(), 0u);
    EXPECT_TRUE(IsWindow(f.Handle())) << "an endpoint other programs reach";
    f.lbTracks->setCurrentRow(0);
    f.CuebenchSelected();
    ASSERT_TRUE(vctest::waitUntil([&] { return QFile::exists(out); }, 30000));
    // value(2) is the third line, after the file and the profile, and gives an empty string
    // instead of failing when the line is absent.
    EXPECT_EQ(QString::fromUtf8(vctest::readFile(out)).split(u'\n').value(2),
              QStringLiteral("--handle=-%1").arg(f.Handle()));
    SetCuebenchProgram(QString());

    QList<QString> names;
    int none = 0;
    // A window of the test's own plays the editor: it collects the names it is sent and counts the
    // "none" replies. The data of WM_COPYDATA is valid only while the message is handled, so it is
    // decoded into a QString at once.
    const HWND editor = AllocateHWnd([&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_COPYDATA) {
            const auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(lp);
            if (const auto n = vc::DecodeTrackFile(cds->dwData, cds->lpData, cds->cbData))
                names << *n;
            return 1;
        }
        if (m == vc::kTrackFileNone) {
            ++none;
            return 0;
        }
        return DefWindowProc(w, m, wp, lp);
    });
    // The step travels in wParam and the window to answer in lParam. WPARAM is unsigned, so -1 is
    // widened through int64_t first to keep its sign. The message is posted, so its answer arrives
    // only while a wait runs the event loop.
    const auto ask = [&](int AStep) { ASSERT_TRUE(PostMessage(f.Handle(), vc::kTrackFileRequest, WPARAM(int64_t(AStep)), LPARAM(editor))); };
    ask(1);
    ASSERT_TRUE(vctest::waitUntil([&] { return names.size() == 1; }, 20000));
    EXPECT_EQ(names.last(), QStringLiteral("/ads/b.mp3"));
    EXPECT_EQ(f.lbTracks->currentRow(), 1);
    // The next row is the overlong name. The editor is told "none", the user gets a box, and both
    // are waited for separately because their order is not fixed here.
    ask(1);
    ASSERT_TRUE(vctest::waitUntil([&] { return none == 1; }, 20000));
    ASSERT_TRUE(vctest::waitUntil([&] { return !Boxes.isEmpty(); }, 20000));
    EXPECT_TRUE(Boxes.last().startsWith(QStringLiteral("Error: The file name is too long for the track editor (1025 characters")))
        << Boxes.last().toStdString();
    EXPECT_EQ(f.lbTracks->currentRow(), 1) << "the row stays";
    // The refused step left the selection on row 1, so one step back gives row 0 and not the row
    // just asked for.
    ask(-1);
    ASSERT_TRUE(vctest::waitUntil([&] { return names.size() == 2; }, 20000));
    EXPECT_EQ(names.last(), QStringLiteral("/ads/a.mp3"));
    // Row 0 has no predecessor. The list does not wrap round to its end but answers "none" for the
    // second time.
    ask(-1);
    ASSERT_TRUE(vctest::waitUntil([&] { return none == 2; }, 20000));
    // The handler refers to names and none on this stack frame, so the window has to go before
    // they do.
    DeallocateHWnd(editor);
}

TEST_F(AdParams, DeleteFromDiskPutsTheFileInTheTrash)
{
    QTemporaryDir home;
    // The old values are kept for the restore. No ASSERT may stand between here and there, because
    // it would leave the test with the changed environment.
    const QByteArray oldHome = qgetenv("HOME"), oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // The trash on a desktop Linux lies under XDG_DATA_HOME. A value inherited from the user's
    // session would outrank HOME, so both are redirected.
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    const QString file = swuitest::Tone(Tmp.path(), QStringLiteral("old spot.wav"), 0.1);
    TAdTrackPar ad;
    ad.AltTracks << file;
    {
        TAdParamsFrm f(&ad, {});
        f.lbTracks->setCurrentRow(0);
        // Deleting asks first, so the presenter has to answer Yes here. It still records the box
        // as "caption: text", the form the last check compares.
        vc::SetMessageBoxPresenter([this](const QString &T, const QString &C, int) {
            Boxes << C + QStringLiteral(": ") + T;
            return IDYES;
        });
        f.DeleteSelectedFromDisk();
        EXPECT_EQ(f.lbTracks->count(), 0);
    }
    qputenv("HOME", oldHome);
    // qgetenv gives a null array for a variable that was not set. It is then removed again, since
    // setting it to an empty string would not be the same state.
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral(".local/share/Trash/files/old spot.wav"))));
    EXPECT_EQ(Boxes.value(0), QStringLiteral("Delete file: Are you sure?"));
}

TEST_F(AdParams, BulkEditChangesOnlyWhatIsChecked)
{
    TAdTrackPar a, b;
    a.Priority = 49;
    b.Active = false;
    b.AType = QStringLiteral("keep");
    // The type box offers the types found in the advertisement list, so this entry has to exist
    // before the form is built. It becomes index 0 of that box.
    S()->GetAdTracks()->AddNew()->AType = QStringLiteral("Car");
    {
        TBulkEditFrm f;
        f.Apply({&a, &b}); // all grey: nothing
    }
    EXPECT_TRUE(a.Active);
    EXPECT_FALSE(b.Active);
    EXPECT_EQ(a.Priority, 49);
    EXPECT_EQ(b.AType, QStringLiteral("keep"));
    TBulkEditFrm f;
    f.chActive->setCheckState(Qt::Checked);
    // The start is switched on without choosing a day or an hour, the end with a day but no hour,
    // to see which values fill the gaps.
    f.chStart->setCheckState(Qt::Checked);
    f.chEnd->setCheckState(Qt::Checked);
    f.dtEnd->setDate(QDate(2027, 3, 1));
    f.cbPriority->setCurrentIndex(0);
    // The text matches no entry of the list, so Apply must treat the type as not chosen.
    f.cbType->setCurrentText(QStringLiteral("typed only"));
    f.Apply({&a, &b});
    EXPECT_TRUE(b.Active);
    EXPECT_TRUE(a.IsStart && b.IsEnd);
    EXPECT_EQ(a.StartH, 0); // no hour chosen: the day's first and last hour
    EXPECT_EQ(a.EndH, 23);
    EXPECT_EQ(b.End2, DayNumber(QDate(2027, 3, 1)));
    // Index 0 stores 9, the same rule as in the properties dialog.
    EXPECT_EQ(a.Priority, 9);
    EXPECT_EQ(b.AType, QStringLiteral("keep"));
    // Now a real entry is picked, and the same form is applied again. Nothing ties it to the first
    // two records, so this time it can work on b alone.
    f.cbType->setCurrentIndex(0);
    f.Apply({&b});
    EXPECT_EQ(b.AType, QStringLiteral("Car"));
}

} // namespace
